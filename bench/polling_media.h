#pragma once
// What the polling benchmarks share: the process's CPU clock and zrv-sim with a running motor on
// loopback TCP and on a 19200-baud socat pty, each handed to the benchmark as link settings with
// the delays a user gets: the link's default settings (a 100 ms pause before every request, a
// time-out of 1000 ms on TCP and 500 ms on the serial line), not the client's built-in ones.
#include "link_settings.h"
#include "link_test_support.h"
#include "serial_setup.h"
#include "signal_table.h"

#include <QString>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace zrv::bench {

// The pause, time-out and retry pause of the link's default settings for the page (Ethernet or
// serial) put into `s`.
inline void useLinkDefaults(TVexModbus_Settings& s, bool serial)
{
    SerialSetupFields fields;
    fields.page = serial ? spSerial : spEthernet;
    const TVexModbus_Settings d = ModbusSettingsOfFields(fields);
    s.Delay = d.Delay;
    s.Timeout.Response = d.Timeout.Response;
}

// `count` signals, two from each of the first blocks that have two signals of their own (the
// trend recorder's six channels in three requests); *mask gets those blocks.
inline std::vector<int> signalsInBlocks(SignalTable& t, int count, int* mask)
{
    std::vector<int> rows;
    *mask = 0;
    for (int b = 1; b <= kSignalBlockCount && static_cast<int>(rows.size()) < count; ++b) {
        const SignalBlock* block = t.signalBlock(b);
        if (!block || block->FirstRow <= 0)
            continue;
        std::vector<int> found;
        for (int row = block->FirstRow; row <= block->LastRow && found.size() < 2; ++row) {
            const PRM_REC* r = t.row(row);
            if (r && r->EDIT_TYPE != scNotUsed && !SignalTable::isListValued(*r) && t.blockMaskOfRow(row) == (1 << b))
                found.push_back(row);
        }
        if (found.size() < 2)
            continue;
        rows.insert(rows.end(), found.begin(), found.end());
        *mask |= 1 << b;
    }
    rows.resize(static_cast<std::size_t>(count));
    return rows;
}

inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs `medium` once on TCP (identifier 4) and once on the pty (identifier 1, serial) when socat
// is there. Returns 1 when a simulator or the pty does not start.
inline int onTcpAndPty(const char* bench,
                       const std::function<void(const char* label, const TVexModbus_Settings& settings,
                                                int identifier, bool serial)>& medium)
{
    using linktest::PtyPair;
    using linktest::Sim;
    {
        Sim sim;
        if (!sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                        QStringLiteral("running")})) {
            std::fprintf(stderr, "%s: %s\n", bench, qPrintable(sim.error()));
            return 1;
        }
        TVexModbus_Settings s;
        s.Medium = vmmModbusTcp;
        s.TcpHost = QStringLiteral("127.0.0.1");
        s.TcpPort = sim.port(QStringLiteral("tcp"));
        useLinkDefaults(s, false);
        medium("Modbus TCP:", s, 4, false);
    }
    if (!linktest::socatAvailable()) {
        std::printf("  RTU on a pty: skipped (socat missing)\n");
        return 0;
    }
    PtyPair pty;
    Sim sim;
    if (!pty.start()
        || !sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("19200"),
                       QStringLiteral("--motor"), QStringLiteral("running")})) {
        std::fprintf(stderr, "%s: no pty: %s\n", bench, qPrintable(sim.error()));
        return 1;
    }
    TVexModbus_Settings s;
    s.Medium = vmmModbusRtu;
    s.SerialDevice = pty.programEnd();
    s.SerialBaud = 19200;
    useLinkDefaults(s, true);
    medium("RTU, pty 19200 baud:", s, 1, true);
    return 0;
}

} // namespace zrv::bench

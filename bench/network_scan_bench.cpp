// The quick scan beside the full scan for the same network, against zrv-sim with one starter
// (node 7): 16 addresses over loopback Modbus TCP and 254 addresses on a socat pty pair at 19200
// baud, both with the program's default link settings (TCP: 100 ms pause, 1000 ms time-out; serial:
// 100 ms pause, 500 ms time-out; 5 attempts, a retry pause of twice the time-out). The full scan of
// 254 serial addresses takes over half an hour: it is timed over its first 16 addresses and
// scaled to 254 (each absent address costs the same), unless ZRV_BENCH_FULL=1 asks for all of it.
// Prints the times, the goals (16 TCP addresses under 3 s, 254 serial addresses under 60 s) and
// the ratio full / quick.
// Usage: network_scan_bench [rounds]
#include "identification.h"
#include "link_test_support.h"
#include "network_scan.h"
#include "serial_setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zrv;
using namespace zrv::linktest;

namespace {

constexpr int kBaud = 19200;
constexpr int kNode = 7;

struct Rig {
    Rig() { selection.FormCreate(); }
    Project project;
    QuietPrompter prompter;
    TSerialSetup link{project, prompter};
    ModelSelection selection{project, prompter, link};
};

// The program's defaults of a medium (as zrv-cli gives them).
TVexModbus_Settings defaults(TVexModbus_Settings s, bool serial)
{
    s.Delay.BetweenCommands = 100;
    s.Timeout.Response = serial ? 500 : 1000;
    s.Delay.TransientError = static_cast<std::uint16_t>(2 * s.Timeout.Response);
    s.MaxAttempts = 5;
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of one scan of `addresses` addresses; found receives the nodes found. -1 when the
// link does not open.
double scanOnce(const TVexModbus_Settings& settings, bool serial, int addresses, bool quick, int* found)
{
    Rig rig;
    rig.project.flags.NodesToScan = addresses;
    if (!rig.link.OpenDirect(settings, serial ? 13 : 14, false)) {
        std::fprintf(stderr, "network_scan_bench: cannot open the link: %s\n", qPrintable(rig.link.client().LastOpenError()));
        return -1;
    }
    NetworkScan scan(rig.link);
    scan.setQuick(quick);
    QElapsedTimer t;
    t.start();
    *found = RunNetworkScan(rig.link, scan);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void line(const char* what, int addresses, double ms, int found, const char* note = "")
{
    std::printf("%-28s %3d addresses  %10.1f ms  %d node(s) found%s\n", what, addresses, ms, found, note);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool fullSerial = qEnvironmentVariable("ZRV_BENCH_FULL") == QLatin1String("1");
    const QStringList network{QStringLiteral("--nodes"), QString::number(kNode)};

    double tcpQuick = 0, tcpFull = 0;
    {
        Sim sim;
        if (!sim.start(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + network)) {
            std::fprintf(stderr, "network_scan_bench: zrv-sim: %s\n", qPrintable(sim.error()));
            return 1;
        }
        TVexModbus_Settings s;
        s.Clear();
        s.Medium = vmmModbusTcp;
        s.TcpHost = QStringLiteral("127.0.0.1");
        s.TcpPort = sim.port(QStringLiteral("tcp"));
        s = defaults(s, false);
        std::vector<double> quick;
        int found = 0;
        for (int r = 0; r < rounds; ++r)
            quick.push_back(scanOnce(s, false, 16, true, &found));
        tcpQuick = median(quick);
        line("tcp quick scan (median)", 16, tcpQuick, found);
        tcpFull = scanOnce(s, false, 16, false, &found);
        line("tcp full scan", 16, tcpFull, found);
    }

    if (!socatAvailable()) {
        std::printf("socat is not installed: no serial figures\n");
        return 0;
    }
    double serialQuick = 0, serialFull = 0;
    {
        PtyPair pty;
        Sim sim;
        if (!pty.start()
            || !sim.start(QStringList{QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QString::number(kBaud)}
                          + network)) {
            std::fprintf(stderr, "network_scan_bench: serial line: %s\n", qPrintable(sim.error()));
            return 1;
        }
        TVexModbus_Settings s;
        s.Clear();
        s.Medium = vmmModbusRtu;
        s.SerialDevice = pty.programEnd();
        s.SerialBaud = kBaud;
        s.SerialInterface = msiRs485;
        s = defaults(s, true);
        std::vector<double> quick;
        int found = 0;
        for (int r = 0; r < rounds; ++r)
            quick.push_back(scanOnce(s, true, 254, true, &found));
        serialQuick = median(quick);
        line("rtu 19200 pty quick (median)", 254, serialQuick, found);
        if (fullSerial) {
            serialFull = scanOnce(s, true, 254, false, &found);
            line("rtu 19200 pty full scan", 254, serialFull, found);
        } else {
            const double first = scanOnce(s, true, 16, false, &found);
            // Node 7 answers at once; the other 15 addresses each cost the full cycle.
            serialFull = first / 15.0 * 253.0;
            line("rtu 19200 pty full scan", 16, first, found);
            line("rtu 19200 pty full scan", 254, serialFull, found, "  (scaled from 16 addresses)");
        }
    }

    std::printf("\n%-18s %12s %12s %8s %14s\n", "network", "quick ms", "full ms", "ratio", "goal (quick)");
    std::printf("%-18s %12.1f %12.1f %8.1f %14s\n", "tcp, 16", tcpQuick, tcpFull, tcpQuick > 0 ? tcpFull / tcpQuick : 0,
                tcpQuick < 3000 ? "< 3 s: met" : "< 3 s: MISSED");
    std::printf("%-18s %12.1f %12.1f %8.1f %14s\n", "rtu 19200, 254", serialQuick, serialFull,
                serialQuick > 0 ? serialFull / serialQuick : 0, serialQuick < 60000 ? "< 60 s: met" : "< 60 s: MISSED");
    return 0;
}

// Monitoring rounds per second against the wire's floor: the monitor loop with four meters on one
// starter (zrv-sim over loopback Modbus TCP and RTU on a socat pty at 19200 baud, at the link's
// default settings: a 100 ms pause before every request) against the least time the same
// requests need: the pause before every request, plus on the serial line every request and answer
// character at 11 bits. Also the program's CPU while monitoring, as a share of one core.
// Usage: monitor_bench [seconds per medium]
#include "link_test_support.h"
#include "polling_media.h"
#include "monitor_loop.h"
#include "sample_source.h"
#include "serial_setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace zrv;
using zrv::bench::cpuSeconds;
using namespace zrv::linktest;

namespace {

struct Result {
    double roundsPerSecond = 0;
    double floorRoundsPerSecond = 0;
    double rigFloorRoundsPerSecond = 0; // a pty carries the requests at once: only the answers take wire time
    double cpuShare = 0;
    int registers = 0;
};

Result run(const TVexModbus_Settings& settings, int identifier, bool serial, double seconds)
{
    Project project;
    QuietPrompter prompter;
    TSerialSetup link(project, prompter);
    link.setNodeAddress(247);
    if (!link.OpenDirect(settings, identifier, false)) {
        std::fprintf(stderr, "monitor_bench: the link did not open\n");
        std::exit(1);
    }
    SignalTable& t = project.signalTable;
    const int a = t.roleRow(deiPhaseACurrent), v = t.roleRow(deiAverageVoltage), c = t.roleRow(deiAverageCurrent),
              l = t.roleRow(deiMotorLoadPercentOfFla);
    int mask = 0;
    for (int row : {a, v, c, l})
        mask |= t.blockMaskOfRow(row);
    Result r;
    int requests = 0;
    for (int b = 1; b <= kSignalBlockCount; ++b) {
        if (mask & (1 << b)) {
            ++requests;
            r.registers += t.signalBlock(b)->registerCount();
        }
    }
    // One round: per block one request (8 bytes) and its answer (5 + 2 x count bytes).
    double floorMs = requests * settings.Delay.BetweenCommands;
    if (serial)
        floorMs += (requests * 8.0 + requests * 5.0 + 2.0 * r.registers) * 11.0 * 1000.0 / settings.SerialBaud;
    r.floorRoundsPerSecond = 1000.0 / floorMs;
    double rigFloorMs = requests * settings.Delay.BetweenCommands;
    if (serial)
        rigFloorMs += (requests * 5.0 + 2.0 * r.registers) * 11.0 * 1000.0 / settings.SerialBaud;
    r.rigFloorRoundsPerSecond = 1000.0 / rigFloorMs;

    LiveSampleSource source(project, link);
    MonitorLoop loop(t);
    QElapsedTimer wall;
    double cpuStart = 0;
    std::uint64_t startRounds = 0;
    bool started = false;
    loop.passStarted = [&] {
        // Timing starts with the first full round, after the rating reads.
        if (!started && loop.rounds() >= 1) {
            started = true;
            startRounds = loop.rounds();
            wall.start();
            cpuStart = cpuSeconds();
        }
        if (started && wall.elapsed() >= seconds * 1000.0) {
            const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
            r.roundsPerSecond = static_cast<double>(loop.rounds() - startRounds) / elapsed;
            r.cpuShare = (cpuSeconds() - cpuStart) / elapsed;
            loop.requestStop();
        }
    };
    const auto result = loop.run(source, {247, 247, 247, 247}, {a, v, c, l});
    if (result != MonitorLoop::Result::Stopped) {
        std::fprintf(stderr, "monitor_bench: the loop ended early (%d)\n", static_cast<int>(result));
        std::exit(1);
    }
    link.Close_Communications();
    return r;
}

void print(const char* what, const Result& r)
{
    const double ratio = r.roundsPerSecond / r.floorRoundsPerSecond;
    std::printf("  %-22s %d registers/round | %7.2f rounds/s, floor %7.2f rounds/s: ratio %.3f (goal >= 0.95: %s) | "
                "against the rig's floor %.3f | CPU %.1f %% of one core\n",
                what, r.registers, r.roundsPerSecond, r.floorRoundsPerSecond, ratio, ratio >= 0.95 ? "met" : "missed",
                r.roundsPerSecond / r.rigFloorRoundsPerSecond, 100.0 * r.cpuShare);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 10.0;
    std::printf("monitor_bench: four meters on one starter, %.0f s per medium, at the link's default settings (pause %d ms)\n", seconds,
                int(ModbusSettingsOfFields(SerialSetupFields()).Delay.BetweenCommands));

    return bench::onTcpAndPty("monitor_bench", [seconds](const char* label, const TVexModbus_Settings& s, int identifier,
                                                 bool serial) { print(label, run(s, identifier, serial, seconds)); });
}


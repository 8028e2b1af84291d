// Trend acquisition rounds per second against the wire's floor: the recorder's loop with six
// channels whose signals lie in three register blocks of one starter (zrv-sim over loopback
// Modbus TCP and RTU on a socat pty at 19200 baud, at the link's default settings: a 100 ms pause
// before every request), recording every round into a trend file, against the least time the
// same three requests need: the pause before every request, plus on the serial line every request
// and answer character at 11 bits. Also the program's CPU while recording at that rate, as a share
// of one core.
// Usage: trend_acquisition_bench [seconds per medium]
#include "link_test_support.h"
#include "polling_media.h"
#include "sample_source.h"
#include "serial_setup.h"
#include "trend_file_writer.h"
#include "trend_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

using namespace zrv;
using zrv::bench::cpuSeconds;
using namespace zrv::linktest;

namespace {

std::array<int, kTrendChannels> sixSignalsInThreeBlocks(SignalTable& t, int* mask)
{
    const std::vector<int> found = bench::signalsInBlocks(t, kTrendChannels, mask);
    std::array<int, kTrendChannels> rows{};
    std::copy(found.begin(), found.end(), rows.begin());
    return rows;
}

struct Result {
    double roundsPerSecond = 0;
    double floorRoundsPerSecond = 0;
    double rigFloorRoundsPerSecond = 0; // a pty carries the requests at once: only the answers take wire time
    double cpuShare = 0;
    int requests = 0;
    int registers = 0;
    int records = 0;
};

Result run(const TVexModbus_Settings& settings, int identifier, bool serial, double seconds)
{
    Project project;
    QuietPrompter prompter;
    TSerialSetup link(project, prompter);
    link.setNodeAddress(247);
    if (!link.OpenDirect(settings, identifier, false)) {
        std::fprintf(stderr, "trend_acquisition_bench: the link did not open\n");
        std::exit(1);
    }
    SignalTable& t = project.signalTable;
    int mask = 0;
    const std::array<int, kTrendChannels> rows = sixSignalsInThreeBlocks(t, &mask);
    Result r;
    for (int b = 1; b <= kSignalBlockCount; ++b) {
        if (mask & (1 << b)) {
            ++r.requests;
            r.registers += t.signalBlock(b)->registerCount();
        }
    }
    // One round: per block one request (8 bytes) and its answer (5 + 2 x count bytes).
    double floorMs = r.requests * settings.Delay.BetweenCommands;
    if (serial)
        floorMs += (r.requests * 8.0 + r.requests * 5.0 + 2.0 * r.registers) * 11.0 * 1000.0 / settings.SerialBaud;
    r.floorRoundsPerSecond = 1000.0 / floorMs;
    double rigFloorMs = r.requests * settings.Delay.BetweenCommands;
    if (serial)
        rigFloorMs += (r.requests * 5.0 + 2.0 * r.registers) * 11.0 * 1000.0 / settings.SerialBaud;
    r.rigFloorRoundsPerSecond = 1000.0 / rigFloorMs;

    // Recording at the highest rate: a record every round, each flushed as it is written.
    QTemporaryDir dir;
    TrendFileWriter writer;
    writer.setLongTerm(true, dir.filePath(QStringLiteral("bench.ZRVO")), kLongTermBufferFull);
    TrendFileSetup setup;
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        setup.saveIds[k] = t.row(rows[k])->SaveId;
        setup.selectorTexts[k] = t.row(rows[k])->Title;
    }
    if (!writer.BeginTrendFile(writer.LongTermFileName(), setup)) {
        std::fprintf(stderr, "trend_acquisition_bench: %s\n", qPrintable(writer.errorString()));
        std::exit(1);
    }
    TrendScaling scaling;
    SampleDivider divider;
    TrendLoop loop(t);
    loop.state().divider = &divider;
    loop.record = [&](const TrendValues& values, TrendTriggerFlags& flags) {
        ++r.records;
        return writer.WriteTrendRecord(values, flags, scaling) == TrendFileWriter::WriteResult::Written;
    };
    LiveSampleSource source(project, link);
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
    const auto result = loop.run(source, {247, 247, 247, 247, 247, 247}, rows, [&](int n, std::uint8_t node) {
        return LoadRatingBasis(project, link.link(), node, n, true, &loop.stopRequest());
    });
    writer.CloseTrendFile();
    if (result != TrendLoop::Result::Stopped) {
        std::fprintf(stderr, "trend_acquisition_bench: the loop ended early (%d)\n", static_cast<int>(result));
        std::exit(1);
    }
    link.Close_Communications();
    return r;
}

void print(const char* what, const Result& r)
{
    const double ratio = r.roundsPerSecond / r.floorRoundsPerSecond;
    std::printf("  %-22s %d requests, %d registers/round | %7.2f rounds/s, floor %7.2f rounds/s: ratio %.3f "
                "(goal >= 0.95: %s) | against the rig's floor %.3f | %d records | CPU %.1f %% of one core "
                "(goal < 5 %%: %s)\n",
                what, r.requests, r.registers, r.roundsPerSecond, r.floorRoundsPerSecond, ratio,
                ratio >= 0.95 ? "met" : "missed", r.roundsPerSecond / r.rigFloorRoundsPerSecond, r.records,
                100.0 * r.cpuShare, r.cpuShare < 0.05 ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 10.0;
    {
        Project project;
        int mask = 0;
        const auto rows = sixSignalsInThreeBlocks(project.signalTable, &mask);
        std::printf("trend_acquisition_bench: six channels in three blocks, recording every round, %.0f s per "
                    "medium, at the link's default settings (pause %d ms)\n  signals:",
                    seconds, int(ModbusSettingsOfFields(SerialSetupFields()).Delay.BetweenCommands));
        for (int row : rows)
            std::printf(" \"%s\"", qPrintable(project.signalTable.row(row)->Title));
        std::printf("\n");
    }
    return bench::onTcpAndPty("trend_acquisition_bench", [seconds](const char* label, const TVexModbus_Settings& s, int identifier,
                                                 bool serial) { print(label, run(s, identifier, serial, seconds)); });
}


// The live reading against the real zrv-sim: poll entries, rating bases, block reads shared per
// node, each meter's own node's value, a dropped link, and the loop's refusal to start twice.
#include "link_rig.h"
#include "project.h"
#include "live_reading.h"
#include "monitor_loop.h"
#include "sample_source.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

namespace zrv {
namespace {

using linktest::LinkRig;
using linktest::PtyPair;
using linktest::Sim;

// Finds a parameter role's Modbus register, its row's PRMADDR. The tests use it to aim the
// simulator's --param at the motor FLA and line voltage.
int registerOf(const ParameterTable& t, TDependencyIndex role) { return t.row(t.roleRow(role))->PRMADDR; }

// A loop run that stops itself after `rounds` rounds and records every meter's last value.
struct LoopRun {
    // Binds the loop to the project's signal table. The callbacks are set only when run is called.
    explicit LoopRun(Project& p) : loop(p.signalTable) {}
    // rounds defaults to 3. The callbacks capture this object by reference, so it must outlive the
    // call to run.
    MonitorLoop::Result run(SampleSource& source, std::array<std::uint8_t, kMeterCount> nodes,
                            std::array<int, kMeterCount> rows, std::uint64_t rounds = 3)
    {
        // Meters are numbered from 1 and stored from index 0. onUpdate runs after the value and
        // its count are recorded, so it sees the new count.
        loop.meterUpdated = [&](int meter, const MeterValue& v) {
            last[static_cast<std::size_t>(meter - 1)] = v;
            ++updates[static_cast<std::size_t>(meter - 1)];
            if (onUpdate)
                onUpdate(meter);
        };
        // Checked at the start of every pass. Once rounds() reaches `rounds`, a stop is requested
        // and run returns Stopped.
        loop.passStarted = [&, rounds] {
            if (loop.rounds() >= rounds)
                loop.requestStop();
        };
        return loop.run(source, nodes, rows);
    }
    MonitorLoop loop;
    // Both arrays keep their values across run calls. Only the callbacks are replaced on each
    // call.
    std::array<MeterValue, kMeterCount> last{};
    std::array<int, kMeterCount> updates{};
    std::function<void(int)> onUpdate;
};

TEST(RoundMeterMaximum, WholeTensUpward)
{
    // Most values go up to whole tens: 58.5 gives 60 and 101 gives 110. Yet 100.4 gives 100, 0
    // gives 10, 0.4 gives 0, and -15 gives -10.
    const std::pair<double, double> cases[] = {{0, 10}, {58.5, 60}, {100, 100}, {100.4, 100}, {101, 110},
                                               {4160, 4160}, {173, 180}, {1, 10}, {0.4, 0}, {-15, -10}};
    for (auto [in, want] : cases)
        EXPECT_EQ(RoundMeterMaximum(in), want) << in;
}

TEST(PollEntries, NodeSlotsShareReadsAndCollectBlocks)
{
    Project p;
    SignalTable& t = p.signalTable;
    const int current = t.roleRow(deiPhaseACurrent);
    const int voltage = t.roleRow(deiAverageVoltage);
    // Uses the first row of the last-trip block, or the current row when the table has no such
    // block.
    const int trip = t.LastTripBlock() ? t.signalBlock(t.LastTripBlock())->FirstRow : current;
    // Meters 1 and 3 on node 2, meter 2 on node 5, meter 4 without a node.
    const PollEntries e = BuildPollEntries(t, {2, 5, 2, 0}, {current, voltage, trip, current});
    EXPECT_TRUE(e[0].Active);
    EXPECT_TRUE(e[1].Active);
    EXPECT_TRUE(e[2].Active);
    EXPECT_FALSE(e[3].Active);
    // Meters on the same node share the slot of the first meter with that node, so meter 3 takes
    // slot 1. A meter with no node keeps its own number, 4.
    EXPECT_EQ(e[0].NodeSlot, 1);
    EXPECT_EQ(e[1].NodeSlot, 2);
    EXPECT_EQ(e[2].NodeSlot, 1);
    EXPECT_EQ(e[3].NodeSlot, 4);
    // Node 2's first meter collects the blocks of every row read from node 2, current and trip.
    // Meter 3 gets mask 0 because its data comes from that same read.
    EXPECT_EQ(e[0].BlockMask, t.blockMaskOfRow(current) | t.blockMaskOfRow(trip));
    EXPECT_EQ(e[2].BlockMask, 0);
    EXPECT_EQ(e[3].BlockMask, 0);
    // The not-used row is no signal.
    EXPECT_FALSE(BuildPollEntries(t, {2, 2, 2, 2}, {1, 0, 0, 0})[0].Active);
}

TEST(RatingBasis, ResetGivesTheModelsRatings)
{
    Project p;
    SignalTable& t = p.signalTable;
    // Max_Rpm is set first to show that the reset leaves it alone.
    t.SetRatingBasisValue(3, Max_Rpm, fx(1780));
    ResetRatingBasis(p, 3);
    EXPECT_EQ(t.RatingBasisValue(3, Max_Ct), fx(40));
    EXPECT_EQ(t.RatingBasisValue(3, Max_Freq), fx(60));
    EXPECT_EQ(t.RatingBasisValue(3, Max_Volt), fx(4160));
    EXPECT_EQ(t.RatingBasisValue(3, Max_Temp), fx(240));
    EXPECT_EQ(t.RatingBasisValue(3, Scaling_Hz), fx(10));
    EXPECT_EQ(t.RatingBasisValue(3, Max_AIn1), 0);
    EXPECT_EQ(t.RatingBasisValue(3, Max_Rpm), fx(1780)); // kept
    const fixed_t fla = t.RatingBasisValue(3, Max_Curr);
    // The current rating is the motor FLA parameter's maximum.
    EXPECT_EQ(fla, p.parameters.ValueMaximum(p.parameters.roleRow(deiMotorFla)));
    // sqrt(3) x 4160 x 173 = 1246522.3
    if (fla == fx(173)) {
        // sqrt(3) × 4160 V × 173 A = 1246522.3, stored as 1246522. It is checked only when the FLA
        // maximum is 173.
        EXPECT_EQ(t.RatingBasisValue(3, Max_Powr), fx(1246522));
    }
}

class LiveReading : public ::testing::Test {
protected:
    // Two nodes with their own motor ratings and a held phase A current each.
    bool startNetwork()
    {
        const int fla = registerOf(rig.project.parameters, deiMotorFla);
        const int volts = registerOf(rig.project.parameters, deiLineVoltage);
        // Nodes 2 and 5. FLA is 150 on node 2 and 90 on node 5, and node 5's line voltage is 2300.
        // Register 2000, phase A current, holds 111 on node 2 and 77 on node 5.
        return sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                          QStringLiteral("2,5"), QStringLiteral("--param"), QStringLiteral("2:%1=150").arg(fla),
                          QStringLiteral("--param"), QStringLiteral("5:%1=90").arg(fla), QStringLiteral("--param"),
                          QStringLiteral("5:%1=2300").arg(volts), QStringLiteral("--signal"),
                          QStringLiteral("2:2000=111"), QStringLiteral("--signal"), QStringLiteral("5:2000=77")});
    }
    bool openNetwork()
    {
        // Node 2 is set as the address before the link opens. The link is opened with the fast TCP
        // settings on the simulator's chosen port.
        rig.link.setNodeAddress(2);
        return rig.link.OpenDirect(linktest::fastTcp(sim.port(QStringLiteral("tcp"))), 14, false);
    }
    LinkRig rig;
    Sim sim;
};

TEST_F(LiveReading, EachMeterShowsItsOwnNodesValue)
{
    ASSERT_TRUE(startNetwork()) << qPrintable(sim.error());
    ASSERT_TRUE(openNetwork());
    // The link reports more than one node, so each meter's node is addressed on its own.
    ASSERT_TRUE(rig.link.IsMultiDrop());
    SignalTable& t = rig.project.signalTable;
    const int current = t.roleRow(deiPhaseACurrent);
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    // Meters 1 and 3 share node 2's read; 2 and 4 node 5's. Meter 3 is evaluated right after
    // node 5 was read into the same table: it must still show node 2's current.
    ASSERT_EQ(r.run(source, {2, 5, 2, 5}, {current, current, current, current}), MonitorLoop::Result::Stopped);
    for (int m = 0; m < kMeterCount; ++m)
        ASSERT_TRUE(r.last[static_cast<std::size_t>(m)].hasValue) << m;
    EXPECT_EQ(r.last[0].value, fx(111));
    EXPECT_EQ(r.last[1].value, fx(77));
    EXPECT_EQ(r.last[2].value, fx(111));
    EXPECT_EQ(r.last[3].value, fx(77));
    // Each meter is scaled against its own node's motor: FLA 150 and 90, shown as 150 and 90.
    EXPECT_EQ(r.last[0].maximum, 150.0);
    EXPECT_EQ(r.last[1].maximum, 90.0);
    // Rating basis slot 2, node 5's slot, took node 5's 2300 V. Slot 1 kept the model's 4160 V
    // because node 2 sets no voltage.
    EXPECT_EQ(t.RatingBasisValue(2, Max_Volt), fx(2300));
    EXPECT_EQ(t.RatingBasisValue(1, Max_Volt), fx(4160));
    // After the stop, neither the loop nor the monitor state is left active.
    EXPECT_FALSE(r.loop.running());
    EXPECT_FALSE(r.loop.MonitorActive());
}

TEST_F(LiveReading, AMeterWithoutANodeShowsNoValue)
{
    ASSERT_TRUE(startNetwork()) << qPrintable(sim.error());
    ASSERT_TRUE(openNetwork());
    const int current = rig.project.signalTable.roleRow(deiPhaseACurrent);
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    // A stale text is planted so the test can see the loop overwrite it.
    r.last[1].text = QStringLiteral("stale");
    // Meter 2 has a signal but no node. Meters 3 and 4 have no signal at all.
    ASSERT_EQ(r.run(source, {2, 0, 0, 0}, {current, current, 0, 0}), MonitorLoop::Result::Stopped);
    EXPECT_TRUE(r.last[0].hasValue);
    EXPECT_FALSE(r.last[1].hasValue);
    // With no node the meter shows "-" and hasValue is false.
    EXPECT_EQ(r.last[1].text, QStringLiteral("-"));
    EXPECT_EQ(r.updates[2], 0); // no signal: not touched
}

TEST_F(LiveReading, OneBlockReadPerNodeAndRound)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    SignalTable& t = rig.project.signalTable;
    const int a = t.roleRow(deiPhaseACurrent), b = t.roleRow(deiPhaseBCurrent);
    // Phases A and B lie in one block, so one read covers all four meters.
    ASSERT_EQ(t.blockMaskOfRow(a), t.blockMaskOfRow(b));
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    const auto before = sim.counters(247).value(QStringLiteral("requests")).toULongLong();
    // All four meters are on node 247 for 10 rounds. The simulator's own request count is what the
    // test measures.
    ASSERT_EQ(r.run(source, {247, 247, 247, 247}, {a, b, a, b}, 10), MonitorLoop::Result::Stopped);
    const auto after = sim.counters(247).value(QStringLiteral("requests")).toULongLong();
    // Four rating reads per meter, then one request per round (the round in progress may add one).
    const auto perRun = after - before;
    // 4 meters × 4 rating reads = 16, plus one block read for each of the 10 rounds. The stop may
    // come after an 11th read has started.
    EXPECT_GE(perRun, 16u + 10u);
    EXPECT_LE(perRun, 16u + 11u);
}

TEST_F(LiveReading, DroppedLinkEndsWithLinkLost)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    const int a = rig.project.signalTable.roleRow(deiPhaseACurrent);
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    // The simulator is killed after meter 1's third update, mid-run.
    r.onUpdate = [&](int) {
        if (r.updates[0] == 3)
            sim.kill();
    };
    // The 1000 rounds are never reached. The lost link ends the run with LinkLost.
    EXPECT_EQ(r.run(source, {247, 0, 0, 0}, {a, 0, 0, 0}, 1000), MonitorLoop::Result::LinkLost);
    EXPECT_FALSE(rig.link.Online());
    EXPECT_TRUE(rig.errors.shown.isEmpty()); // requests ignore their errors; the caller says it once
}

TEST_F(LiveReading, RatingBasisOnASilentNodeFails)
{
    ASSERT_TRUE(startNetwork()) << qPrintable(sim.error());
    ASSERT_TRUE(openNetwork());
    const int a = rig.project.signalTable.roleRow(deiPhaseACurrent);
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    // Node 9 is not served by the simulator, so its rating basis read fails. The run ends
    // PrepareFailed before any meter is updated.
    EXPECT_EQ(r.run(source, {2, 9, 0, 0}, {a, a, 0, 0}), MonitorLoop::Result::PrepareFailed);
    EXPECT_EQ(r.updates[0], 0);
    // With no signal on any meter the run does not start: NoSignal.
    EXPECT_EQ(r.run(source, {0, 0, 0, 0}, {0, 0, 0, 0}), MonitorLoop::Result::NoSignal);
}

TEST_F(LiveReading, ARunningLoopRefusesASecondStart)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    const int a = rig.project.signalTable.roleRow(deiPhaseACurrent);
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    // Preset to Stopped so the check below shows that the nested run set Refused.
    MonitorLoop::Result inner = MonitorLoop::Result::Stopped;
    r.onUpdate = [&](int) {
        // Acts only on meter 1's second update. Later updates, if any, do nothing.
        if (r.updates[0] != 2)
            return;
        // Stop, then Start again from inside the running loop (a click handled during a wait).
        r.loop.requestStop();
        // The stop is already requested, but the outer run is still active, so this second run
        // must be refused.
        inner = r.loop.run(source, {247, 0, 0, 0}, {a, 0, 0, 0});
    };
    EXPECT_EQ(r.run(source, {247, 0, 0, 0}, {a, 0, 0, 0}, 1000), MonitorLoop::Result::Stopped);
    EXPECT_EQ(inner, MonitorLoop::Result::Refused);
    // The outer loop honored the stop before another update, so the count stays at 2.
    EXPECT_EQ(r.updates[0], 2); // the outer loop saw its stop and ended
    // Once it has ended a new start runs.
    r.onUpdate = nullptr;
    // With the outer run over and the hook cleared, a 2-round run runs normally.
    EXPECT_EQ(r.run(source, {247, 0, 0, 0}, {a, 0, 0, 0}, 2), MonitorLoop::Result::Stopped);
}

TEST(LiveReadingPty, MonitorsOverASerialLine)
{
    // The test needs socat to make the pseudo-terminal pair.
    if (!linktest::socatAvailable())
        GTEST_SKIP() << "socat missing";
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    Sim sim;
    // The simulator talks RTU on the pty's far end at 19200 baud. Register 2007 is set to 42, read
    // below as average current.
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("19200"),
                           QStringLiteral("--signal"), QStringLiteral("2007=42")}))
        << qPrintable(sim.error());
    LinkRig rig;
    TVexModbus_Settings s;
    s.Medium = vmmModbusRtu;
    s.SerialDevice = pty.programEnd();
    s.SerialBaud = 19200;
    // A 500 ms response timeout allows for the serial speed. The node address is 247.
    s.Timeout.Response = 500;
    rig.link.setNodeAddress(247);
    ASSERT_TRUE(rig.link.OpenDirect(s, 1, false));
    const int avg = rig.project.signalTable.roleRow(deiAverageCurrent);
    LiveSampleSource source(rig.project, rig.link);
    LoopRun r(rig.project);
    ASSERT_EQ(r.run(source, {247, 0, 0, 0}, {avg, 0, 0, 0}, 2), MonitorLoop::Result::Stopped);
    // The raw 42 shows as the number 42, the text "42" and the unit "A".
    EXPECT_EQ(r.last[0].value, fx(42));
    EXPECT_EQ(r.last[0].text, QStringLiteral("42"));
    EXPECT_EQ(r.last[0].units, QStringLiteral("A"));
}

// A clock that moves only when the source sleeps.
class StepClock : public WaitClock {
public:
    // Time advances only when sleepMs is called, so update times depend on the source's sleeps,
    // not on the real clock.
    qint64 nowMs() override { return now; }
    void sleepMs(int ms) override { now += ms; }
    qint64 now = 0;
};

TEST(DemoSource, EveryMeterChangesEveryFourTicks)
{
    Project p;
    // A fixed seed makes the demonstration values the same on every run.
    p.signalTable.setRandomSource(SignalTable::seededRandomSource(7));
    SignalTable& t = p.signalTable;
    StepClock clock;
    DemoSampleSource demo(p, &clock);
    LoopRun r(p);
    std::array<std::vector<qint64>, kMeterCount> times;
    // Records the step clock's time at each update. Spacing between updates is measured from these
    // times.
    r.onUpdate = [&](int m) { times[static_cast<std::size_t>(m - 1)].push_back(clock.now); };
    // A demonstration role without a row leaves its meter without a signal.
    std::array<int, kMeterCount> rows{};
    const TDependencyIndex roles[] = {deiDemoMode1, deiDemoMode2, deiDemoMode3, deiDemoMode4};
    for (int m = 0; m < kMeterCount; ++m)
        rows[static_cast<std::size_t>(m)] = std::max(t.roleRow(roles[m]), 0);
    ASSERT_GT(rows[0], 0);
    ASSERT_EQ(r.run(demo, {1, 2, 3, 4}, rows, 5), MonitorLoop::Result::Stopped);
    EXPECT_FALSE(r.loop.DemoRunning());
    for (int m = 0; m < kMeterCount; ++m) {
        const auto& ts = times[static_cast<std::size_t>(m)];
        if (rows[static_cast<std::size_t>(m)] == 0) {
            EXPECT_TRUE(ts.empty());
            continue;
        }
        // Each meter with a signal gets at least 4 updates, exactly 400 ms apart on the step
        // clock.
        ASSERT_GE(ts.size(), 4u) << m;
        for (std::size_t k = 1; k < ts.size(); ++k)
            EXPECT_EQ(ts[k] - ts[k - 1], 400) << m;
        const MeterValue& v = r.last[static_cast<std::size_t>(m)];
        EXPECT_TRUE(v.hasValue);
        // Each demonstration value stays within its meter's minimum and maximum.
        EXPECT_GE(v.number(), v.minimum);
        EXPECT_LE(v.number(), v.maximum);
    }
}

} // namespace
} // namespace zrv

namespace zrv {
namespace {

// zrv-cli watch: the same reading without windows, against the real zrv-sim.
TEST(CliWatch, PrintsOneLinePerRoundForEachNode)
{
    linktest::Sim sim;
    // Nodes 2 and 5 hold 123 and 45 in register 2000, phase A current. Average voltage is not set.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("2,5"), QStringLiteral("--signal"), QStringLiteral("2:2000=123"),
                           QStringLiteral("--signal"), QStringLiteral("5:2000=45")}))
        << qPrintable(sim.error());
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("cli.ini"));
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp")));
    // One signal is named by title and one by short name, for 3 rounds. The ini file keeps the
    // tool's settings inside the temporary directory.
    auto r = linktest::runCli({QStringLiteral("watch"), QStringLiteral("--link"), link, QStringLiteral("--nodes"),
                               QStringLiteral("2,5"), QStringLiteral("--signals"),
                               QStringLiteral("Phase A Current,AvgVlt"), QStringLiteral("--count"), QStringLiteral("3")},
                              ini);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // One heading line plus one line per round.
    ASSERT_EQ(lines.size(), 4) << qPrintable(r.out);
    // Columns go node by node and, within a node, signal by signal, each headed with title and
    // short name.
    EXPECT_EQ(lines[0], QStringLiteral("Time\tNode 2 Phase A Current (IphaseA)\tNode 2 Average Voltage (Vavg)\t"
                                       "Node 5 Phase A Current (IphaseA)\tNode 5 Average Voltage (Vavg)"));
    for (int k = 1; k < 4; ++k) {
        const QStringList f = lines[k].split(u'\t');
        ASSERT_EQ(f.size(), 5) << qPrintable(lines[k]);
        EXPECT_TRUE(QTime::fromString(f[0], QStringLiteral("HH:mm:ss.zzz")).isValid()) << qPrintable(f[0]);
        EXPECT_EQ(f[1], QStringLiteral("123 A"));
        // Average voltage is not set on the simulator, so only its unit is checked.
        EXPECT_TRUE(f[2].endsWith(QStringLiteral(" V")));
        EXPECT_EQ(f[3], QStringLiteral("45 A"));
    }

    // A single --node drops the node from the heading. With --csv the unit moves into the heading
    // in brackets, and values are plain numbers.
    r = linktest::runCli({QStringLiteral("watch"), QStringLiteral("--link"), link, QStringLiteral("--node"),
                          QStringLiteral("5"), QStringLiteral("--signals"), QStringLiteral("Phase A Current"),
                          QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--csv")},
                         ini);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Time,Phase A Current (IphaseA) [A]"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",45")));

    // Bad input is named, with exit status 2.
    r = linktest::runCli({QStringLiteral("watch"), QStringLiteral("--link"), link, QStringLiteral("--signals"),
                          QStringLiteral("No Such Signal"), QStringLiteral("--count"), QStringLiteral("1"),
                          QStringLiteral("--node"), QStringLiteral("2")},
                         ini);
    // An unknown signal name exits with 2 and quotes the name.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no signal \"No Such Signal\""))) << qPrintable(r.err);
    // With no --link and a count of 0, the command also exits with 2.
    r = linktest::runCli({QStringLiteral("watch"), QStringLiteral("--signals"), QStringLiteral("kW"),
                          QStringLiteral("--count"), QStringLiteral("0")},
                         ini);
    EXPECT_EQ(r.exitCode, 2);
}

// Relay states and other list-valued signals are watched as their texts.
TEST(CliWatch, ListValuedSignalsShowTheirTexts)
{
    linktest::Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--signal"),
                           QStringLiteral("2119=5")}))
        << qPrintable(sim.error());
    QTemporaryDir dir;
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp")));
    // The same watch runs twice, once with tabs and once with --csv, and the expected text is the
    // same in both.
    for (const bool csv : {false, true}) {
        QStringList args = {QStringLiteral("watch"), QStringLiteral("--link"), link, QStringLiteral("--signals"),
                            QStringLiteral("Relay #1,Rly2Sta,Relay #3"), QStringLiteral("--count"), QStringLiteral("1")};
        if (csv)
            args << QStringLiteral("--csv");
        const auto r = linktest::runCli(args, dir.filePath(QStringLiteral("cli.ini")));
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << qPrintable(r.out);
        const QChar sep = csv ? u',' : u'\t';
        // Headings use titles, so "Rly2Sta" is headed "Relay #2".
        EXPECT_EQ(lines[0], QStringList({QStringLiteral("Time"), QStringLiteral("Relay #1"), QStringLiteral("Relay #2"),
                                         QStringLiteral("Relay #3")})
                                .join(sep));
        // section(sep, 1) drops the time field, leaving only the relay texts.
        EXPECT_EQ(lines[1].section(sep, 1), QStringList({QStringLiteral("Closed"), QStringLiteral("Open"),
                                                         QStringLiteral("Closed")})
                                                .join(sep));
    }
}

// Timers count in units of their own (seconds, minutes, milliseconds); the CSV gives them all in
// seconds, as plain numbers, with the unit in the heading.
TEST(CliWatch, CsvTimersAreSecondsWithTheUnitInTheHeading)
{
    Project project;
    const SignalTable& t = project.signalTable;
    // Turns a role into its register address as text, for the simulator's --signal option.
    auto reg = [&](TDependencyIndex role) { return QString::number(t.row(t.roleRow(role))->PRMADDR); };
    linktest::Sim sim;
    // The motor is stopped. The three timers hold raw 75, 3 and 2500 in their own units.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("stopped"), QStringLiteral("--signal"), reg(deiOlTimeLeftToTrip) + "=75",
                           QStringLiteral("--signal"), reg(deiThermInhTimeLeft) + "=3", QStringLiteral("--signal"),
                           reg(deiCoastDownTimerTimeLeft) + "=2500"}))
        << qPrintable(sim.error());
    QTemporaryDir dir;
    const auto r = linktest::runCli(
        {QStringLiteral("watch"), QStringLiteral("--link"), QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp"))),
         QStringLiteral("--signals"), QStringLiteral("O/L Time Left to Trip,Therm Inh Time Left,Coast Down Timer Time Left"),
         QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--csv")},
        dir.filePath(QStringLiteral("cli.ini")));
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << qPrintable(r.out);
    // In CSV every timer heading carries [s], whatever the timer's own unit.
    EXPECT_EQ(lines[0], QStringLiteral("Time,O/L Time Left to Trip [s],Therm Inh Time Left [s],Coast Down Timer Time Left [s]"));
    // 75 s stays 75, 3 minutes becomes 180, and 2500 ms becomes 2.500.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",75,180,2.500"))) << qPrintable(lines[1]);
}

} // namespace
} // namespace zrv

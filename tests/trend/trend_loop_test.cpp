// The acquisition loop without a link: a counting source stands in for the starter so that the
// rounds, the reads per node, the chart's 50,000-point limit and the stop flag can be checked
// pass by pass. The same loop against the real zrv-sim is tested with the recorder window.
#include "long_term_schedule.h"
#include "project.h"
#include "signal_table.h"
#include "trend_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zrv {
namespace {

class CountingSource final : public SampleSource {
public:
    bool prepare(const PollEntries&, const CancelFlag*) override { return true; }
    ReadResult readNode(std::uint8_t node, int, const CancelFlag*) override
    {
        ++reads[node];
        return failNode == node ? failResult : ReadResult::Read;
    }
    fixed_t value(int) override { return fx(12); }
    bool generated() const override { return false; }
    void pace(const CancelFlag*) override
    {
        if (++passes >= stopAfter && loop)
            loop->requestStop();
    }
    std::uint8_t singleNode(int) const override { return 1; }

    std::map<int, int> reads;
    int passes = 0;
    int stopAfter = 60;
    std::uint8_t failNode = 0;
    ReadResult failResult = ReadResult::Failed;
    TrendLoop* loop = nullptr;
};

class TrendLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TDependencyIndex roles[] = {deiPhaseACurrent, deiPhaseBCurrent, deiPhaseCCurrent,
                                          deiAverageCurrent, deiAverageVoltage, deiMotorLoadPercentOfFla};
        for (std::size_t k = 0; k < kTrendChannels; ++k) {
            rows[k] = project.signalTable.roleRow(roles[k]);
            ASSERT_GT(rows[k], 0);
        }
        source.loop = &loop;
        loop.state().divider = &divider;
    }
    Project project;
    TrendLoop loop{project.signalTable};
    SampleDivider divider;
    CountingSource source;
    std::array<int, kTrendChannels> rows{};
};

TEST_F(TrendLoopTest, SixChannelsOnOneNodeReadTheNodeOncePerRound)
{
    int plots = 0;
    loop.plot = [&](int, fixed_t v, fixed_t, fixed_t) {
        ++plots;
        EXPECT_EQ(v, fx(12));
    };
    const auto r = loop.run(source, {7, 7, 7, 7, 7, 7}, rows, {});
    EXPECT_EQ(r, TrendLoop::Result::Stopped);
    EXPECT_EQ(source.reads.size(), 1u);
    EXPECT_EQ(source.reads[7], static_cast<int>(loop.rounds()));
    EXPECT_GE(plots, 6 * (static_cast<int>(loop.rounds()) - 1));

    // Channels on two nodes: each node once per round.
    source.reads.clear();
    source.passes = 0;
    loop.run(source, {7, 9, 7, 9, 7, 9}, rows, {});
    EXPECT_EQ(source.reads[7], static_cast<int>(loop.rounds()));
    EXPECT_EQ(source.reads[9], static_cast<int>(loop.rounds()));
}

// The chart is cleared at its 50,000th time point and goes on; the recording is not affected.
TEST_F(TrendLoopTest, TheChartStartsAgainAfter50000PointsAndRecordingGoesOn)
{
    source.stopAfter = 6 * 50005 + 1;
    int points = 0, fullAt = 0, records = 0;
    loop.pointOpened = [&](const QDateTime&, bool full) {
        ++points;
        if (full && !fullAt)
            fullAt = points;
    };
    loop.record = [&](const TrendValues& values, TrendTriggerFlags&) {
        ++records;
        return values[0] == fx(12);
    };
    loop.run(source, {1, 1, 1, 1, 1, 1}, rows, {});
    EXPECT_EQ(fullAt, AcquisitionState::kChartPoints);
    EXPECT_GT(points, AcquisitionState::kChartPoints);
    // One record per round of six channels (the last round may be cut short by the stop).
    EXPECT_GE(records, static_cast<int>(loop.rounds()) - 1);
    EXPECT_LE(records, static_cast<int>(loop.rounds()));
    EXPECT_GT(records, AcquisitionState::kChartPoints);
}

// A stop ends the run; the next run clears the flag and runs again. A failed read ends it with
// the reason; rating bases that cannot be read stop it before the first pass.
TEST_F(TrendLoopTest, StopFailureAndASecondRun)
{
    loop.requestStop();
    EXPECT_EQ(loop.run(source, {1, 1, 1, 1, 1, 1}, rows, {}), TrendLoop::Result::Stopped);
    EXPECT_GT(loop.rounds(), 5u);

    source.passes = 0;
    source.failNode = 1;
    source.failResult = SampleSource::ReadResult::LinkLost;
    EXPECT_EQ(loop.run(source, {1, 1, 1, 1, 1, 1}, rows, {}), TrendLoop::Result::LinkLost);
    source.failResult = SampleSource::ReadResult::Failed;
    EXPECT_EQ(loop.run(source, {1, 1, 1, 1, 1, 1}, rows, {}), TrendLoop::Result::ReadFailed);

    source.failNode = 0;
    source.passes = 0;
    int loaded = 0;
    EXPECT_EQ(loop.run(source, {1, 1, 1, 1, 1, 1}, rows,
                       [&](int, std::uint8_t) { return ++loaded < 3; }),
              TrendLoop::Result::PrepareFailed);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(source.passes, 0);
    EXPECT_EQ(loop.run(source, {1, 1, 1, 1, 1, 1}, {}, {}), TrendLoop::Result::NoSignal);
}

// The automatic start and stop of long-term trending, with a clock that steps 50 ms at every
// pass from 23:59:58 on New Year's Eve: only passes inside the window are sampled, across
// midnight too; a stop that is not after the start leaves the window open.
TEST_F(TrendLoopTest, LongTermWindowOpensAndClosesAcrossMidnight)
{
    const QDateTime t0(QDate(2026, 12, 31), QTime(23, 59, 58));
    const QDateTime beforeMidnight = t0.addSecs(1), afterMidnight = t0.addSecs(3);
    struct Case {
        const char* name;
        bool longTerm;
        LongTermStart mode;
        QDateTime start, stop;
        QDateTime firstFrom, firstBefore; // the first point lies in [from, before)
        QDateTime lastFrom, lastBefore;   // and the last one
    };
    const QDateTime end = t0.addMSecs(50 * 150); // the clock's last pass: 00:00:05.5
    const Case cases[] = {
        {"start and stop over midnight", true, LongTermStart::AutomaticStartAndStop, beforeMidnight, afterMidnight,
         beforeMidnight, beforeMidnight.addMSecs(400), afterMidnight.addMSecs(-400), afterMidnight},
        {"start only, after midnight", true, LongTermStart::AutomaticStart, t0.addSecs(2), afterMidnight,
         t0.addSecs(2), t0.addMSecs(2400), end.addMSecs(-400), end.addMSecs(1)},
        {"stop before start: open", true, LongTermStart::AutomaticStartAndStop, afterMidnight, beforeMidnight,
         t0, t0.addMSecs(400), end.addMSecs(-400), end.addMSecs(1)},
        {"disabled", true, LongTermStart::Disabled, beforeMidnight, afterMidnight, t0, t0.addMSecs(400),
         end.addMSecs(-400), end.addMSecs(1)},
        {"not long-term", false, LongTermStart::AutomaticStartAndStop, beforeMidnight, afterMidnight, t0,
         t0.addMSecs(400), end.addMSecs(-400), end.addMSecs(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime clock = t0;
        loop.clock = [&] {
            const QDateTime at = clock;
            clock = clock.addMSecs(50);
            return at;
        };
        const LongTermDates window = LongTermWindow(c.longTerm, c.mode, {c.start, c.stop});
        loop.longTerm = c.longTerm;
        loop.windowStart = window.start;
        loop.windowStop = window.stop;
        std::vector<QDateTime> points;
        int records = 0, idle = 0;
        loop.pointOpened = [&](const QDateTime& at, bool) { points.push_back(at); };
        loop.record = [&](const TrendValues&, TrendTriggerFlags&) {
            ++records;
            return true;
        };
        loop.outsideWindow = [&] { ++idle; };
        source.passes = 0;
        source.stopAfter = 151;
        source.reads.clear();
        EXPECT_EQ(loop.run(source, {1, 1, 1, 1, 1, 1}, rows, {}), TrendLoop::Result::Stopped);
        ASSERT_FALSE(points.empty());
        EXPECT_GE(points.front(), c.firstFrom) << qPrintable(points.front().toString(Qt::ISODateWithMs));
        EXPECT_LT(points.front(), c.firstBefore) << qPrintable(points.front().toString(Qt::ISODateWithMs));
        EXPECT_GE(points.back(), c.lastFrom) << qPrintable(points.back().toString(Qt::ISODateWithMs));
        EXPECT_LT(points.back(), c.lastBefore) << qPrintable(points.back().toString(Qt::ISODateWithMs));
        if (window.stop.isValid()) {
            EXPECT_LT(points.back(), window.stop);
        }
        // Outside the window nothing is read or recorded, and every idle round lets time pass.
        EXPECT_LE(source.reads[1], static_cast<int>(points.size()) + 1);
        // A window that opens or closes inside a round costs or adds that round's record.
        EXPECT_NEAR(records, static_cast<int>(points.size()), 1);
        const bool closedSomewhere = window.start.isValid() || window.stop.isValid();
        EXPECT_EQ(idle > 0, closedSomewhere);
    }
}

// The date edits keep start and stop in order.
TEST(LongTermSchedule, DateRules)
{
    const QDateTime now(QDate(2026, 12, 31), QTime(23, 59, 30));
    const QDateTime later = now.addSecs(3600), earlier = now.addSecs(-3600);
    LongTermDates d;
    LongTermModeChosen(d, LongTermStart::AutomaticStart, now);
    EXPECT_EQ(d.start, now);
    EXPECT_EQ(d.stop, now.addSecs(60)); // the stop follows the start, into the next day
    EXPECT_EQ(d.stop.date(), QDate(2027, 1, 1));
    // Set dates stay when the mode changes; "Disabled" clears both.
    d.stop = later;
    LongTermModeChosen(d, LongTermStart::AutomaticStartAndStop, now.addSecs(5));
    EXPECT_EQ(d.start, now);
    EXPECT_EQ(d.stop, later);
    LongTermModeChosen(d, LongTermStart::Disabled, now);
    EXPECT_FALSE(d.start.isValid());
    EXPECT_FALSE(d.stop.isValid());

    struct Edit {
        const char* name;
        bool startEdited;
        QDateTime start, stop;
        QDateTime wantStart, wantStop;
    };
    const Edit edits[] = {
        {"start before stop: kept", true, now, later, now, later},
        {"start after stop: stop follows", true, later, now, later, later.addSecs(60)},
        {"start set, stop unset", true, now, {}, now, now.addSecs(60)},
        {"start unset clears stop", true, {}, later, {}, {}},
        {"stop after start: kept", false, now, later, now, later},
        {"stop before start: moved", false, now, earlier, now, now.addSecs(60)},
        {"stop unset clears start", false, now, {}, {}, {}},
        {"stop set, start unset: kept", false, {}, later, {}, later},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        LongTermDates x{e.start, e.stop};
        if (e.startEdited)
            LongTermStartChanged(x);
        else
            LongTermStopChanged(x);
        EXPECT_EQ(x.start, e.wantStart);
        EXPECT_EQ(x.stop, e.wantStop);
    }
}

} // namespace
} // namespace zrv

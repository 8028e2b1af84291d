// The acquisition loop without a link: a counting source stands in for the starter so that the
// rounds, the reads per node, the chart's 50,000-point limit and the stop flag can be checked
// pass by pass. The same loop against the real zrv-sim is tested with the recorder window.
#include "project.h"
#include "signal_table.h"
#include "trend_loop.h"

#include <gtest/gtest.h>

#include <map>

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

} // namespace
} // namespace zrv

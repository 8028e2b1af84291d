// The recorder's settings, time base, sample divider, trigger gate and chart scaling.
#include "project.h"
#include "settings_store.h"
#include "trend_acquisition.h"
#include "trend_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;

namespace {

// Each test gets its own ini file inside a temporary directory, so reads start from a store with
// no values.
struct SettingsTest : ::testing::Test {
    QTemporaryDir dir;
    // Members are built in the order they are declared, so dir must stay above reg for
    // dir.filePath to work here.
    TReg reg{kTrendSettingsKeyPath, dir.filePath("s.ini")};
};

TEST_F(SettingsTest, DefaultsOnAnEmptyStore)
{
    const TrendSettings s = ReadTrendSettings(reg);
    EXPECT_FALSE(s.legend);
    EXPECT_FALSE(s.ampm);
    EXPECT_EQ(s.timeBase, 1);
    EXPECT_EQ(s.knob, 50);
    EXPECT_TRUE(s.autoY);
    EXPECT_TRUE(s.maxY);
    EXPECT_FALSE(s.minY);
    // The parentheses keep the commas inside the braces from splitting the macro arguments.
    EXPECT_EQ(s.colors, (std::array<std::uint32_t, 6>{255, 16711680, 0, 32768, 8388736, 16776960}));
    EXPECT_EQ(s.scaleMax[5], fx(100));
    EXPECT_EQ(s.lineWidth[0], 1);
    // A stored width of 1 is drawn 4 wide.
    EXPECT_EQ(TrendSettings::drawnWidth(s.lineWidth[0]), 4);
}

TEST_F(SettingsTest, OutOfRangeValuesAreReplacedAndSomeWrittenBack)
{
    // Every value written here is out of range or cannot be parsed. The expected results below
    // show how each is read back: grid and y scale fall back to 0, a knob of 0 resets the knob and
    // the time base, a text colour and a width of 4 fall back to their defaults, the minimum is
    // clamped to -2000, and a long-term file in a missing folder is dropped.
    reg.WriteString("OSC", "Grid", "9");
    reg.WriteString("OSC", "YSCALE", "3");
    reg.WriteString("OSC", "TIMEBASE", "7");
    reg.WriteString("OSC", "TIMEBASE_KNB", "0");
    reg.WriteString("COLORS", "COLORSIG2", "blue");
    // Keys count from 1 and arrays from 0, so CHANNELLW3 sets lineWidth[2] and OSCALE1 sets index
    // 0.
    reg.WriteString("SIGNAL3", "CHANNELLW3", "4");
    reg.WriteString("SCALE", "OSCALE1MIN", "-3000.50");
    reg.WriteString("SCALE", "OSCALE1MAX", "250.5");
    reg.WriteString("OSC", "LongTermFile", dir.filePath("gone/Pump.ZRVO"));
    reg.WriteString("OSC", "LongTermFrequency", "15");
    const TrendSettings s = ReadTrendSettings(reg);
    EXPECT_EQ(s.grid, 0);
    EXPECT_EQ(s.yScale, 0);
    // Of the corrected values, only the y scale and the knob are checked as written back to the
    // store.
    EXPECT_EQ(reg.ReadString("OSC", "YSCALE", ""), "0");
    EXPECT_EQ(s.knob, 50) << "a knob of 0 resets the knob to 50";
    EXPECT_EQ(s.timeBase, 1) << "and the time base to \"20 s\"";
    EXPECT_EQ(reg.ReadString("OSC", "TIMEBASE_KNB", ""), "50");
    EXPECT_EQ(s.colors[1], 16711680u);
    EXPECT_EQ(s.lineWidth[2], 1);
    EXPECT_EQ(s.scaleMin[0], -2000 * kFixedOne);
    EXPECT_EQ(s.scaleMax[0], fx(250.5));
    EXPECT_TRUE(s.longTermFile.isEmpty());
    EXPECT_EQ(s.longTermFrequency, 0);

    // Round trip: the changed copy is written out and then read back.
    TrendSettings changed = s;
    changed.realValues = true;
    changed.colors[4] = 123456;
    changed.scaleUnit[2] = QStringLiteral("kVAr");
    changed.longTermFile = dir.filePath("Pump.ZRVO");
    WriteTrendSettings(reg, changed);
    const TrendSettings back = ReadTrendSettings(reg);
    EXPECT_TRUE(back.realValues);
    EXPECT_EQ(back.colors[4], 123456u);
    EXPECT_EQ(back.scaleUnit[2], QStringLiteral("kVAr"));
    EXPECT_EQ(back.longTermFile, dir.filePath("Pump.ZRVO"));
    // Scale values are written with two decimals, so 250.5 is stored as "250.50".
    EXPECT_EQ(reg.ReadString("SCALE", "OSCALE1MAX", ""), "250.50");
}

TEST(TimeBase, SpanAndLabels)
{
    const NumberFormat f = NumberFormat::file();
    // A span is the full span of the time base scaled by the knob percent. Time base 1 is 20 s, so
    // a knob of 50 gives 10 000 ms, and time base 19 at 100 gives one day.
    EXPECT_EQ(TimeSpanMs(1, 50), 10000);
    EXPECT_EQ(TimeSpanMs(19, 100), 86400000);
    // One hour expressed in days.
    EXPECT_NEAR(TimeSpanDays(13, 100), 3600 * 0.000011574, 1e-12);
    EXPECT_EQ(TimeBaseLabel(0, 50, f), QStringLiteral("5.00 s"));
    EXPECT_EQ(TimeBaseLabel(3, 50, f), QStringLiteral("0.50 min"));
    // Time base 12 is 50 min at full knob, so a knob of 33 gives 16.50 min.
    EXPECT_EQ(TimeBaseLabel(12, 33, f), QStringLiteral("16.50 min"));
    EXPECT_EQ(TimeBaseLabel(19, 100, f), QStringLiteral("24.00 hr"));
    EXPECT_EQ(MinTimeLabel(0, f), QStringLiteral("0.10 s"));
    EXPECT_EQ(MinTimeLabel(13, f), QStringLiteral("0.01 hr"));
}

TEST(SampleRate, DividerAndCustomRate)
{
    SampleDivider d;
    EXPECT_EQ(d.divider(), 1);
    // With item 1, 4 of 20 rounds are recorded, one round in five.
    d.select(1);
    int recorded = 0;
    for (int i = 0; i < 20; ++i)
        recorded += d.countRound();
    EXPECT_EQ(recorded, 4);
    EXPECT_FALSE(d.customRateEnabled());
    d.select(kCustomRateItem);
    EXPECT_TRUE(d.customRateEnabled());
    // Choosing the custom item gives a divider of 10 before any text is set.
    EXPECT_EQ(d.divider(), 10);
    const struct {
        const char* text;
        int rate;
    } cases[] = {{"4", 4}, {"0", 1}, {"abc", 1}, {"-3", 1}, {"9999", 9999}, {"10000", 9999}, {"123456789012", 9999}};
    for (const auto& c : cases) {
        d.setCustomRateText(QLatin1String(c.text));
        EXPECT_EQ(d.divider(), c.rate) << c.text;
    }
}

TEST(Trigger, LevelGate)
{
    const std::array<bool, 6> withSignal{true, true, false, false, false, false};
    TriggerGate g;
    TrendTriggerFlags flags;
    // A trigger on a channel with no signal is refused. Channel 0 means free running, and that
    // samples every time.
    EXPECT_EQ(g.begin({3, false, fx(10), false}, withSignal), TriggerGate::Arm::ChannelWithoutSignal);
    EXPECT_EQ(g.begin({0, false, fx(10), false}, withSignal), TriggerGate::Arm::Free);
    EXPECT_TRUE(g.evaluate(fx(0), flags)) << "Auto samples always";

    ASSERT_EQ(g.begin({1, false, fx(10), false}, withSignal), TriggerGate::Arm::Armed);
    // A rising trigger holds at exactly the level; a falling one does not hold above it, so 10.01
    // fails a level of 10.
    EXPECT_TRUE(g.holds(fx(10))) << "Rise at exactly the level samples";
    ASSERT_EQ(g.begin({1, true, fx(10), false}, withSignal), TriggerGate::Arm::Armed);
    EXPECT_FALSE(g.holds(fx(10.01))) << "Fall at 10.01 does not";

    // A repeated trigger samples only while it holds and clears both flags when it does not.
    g.begin({2, false, fx(10.5), false}, withSignal);
    flags = TrendTriggerFlags{};
    EXPECT_FALSE(g.evaluate(fx(10.4), flags));
    EXPECT_FALSE(flags.now);
    EXPECT_FALSE(flags.before);
    EXPECT_TRUE(g.evaluate(fx(10.5), flags));
    EXPECT_TRUE(flags.now);
    // A repeated trigger stays armed after it holds, unlike the single shot below.
    EXPECT_TRUE(g.armed());
    EXPECT_TRUE(g.evaluate(std::nullopt, flags)) << "a failed read samples";

    // Single shot: free after the first hold, whatever the value does.
    g.begin({2, false, fx(10.5), true}, withSignal);
    EXPECT_FALSE(g.evaluate(fx(1), flags));
    EXPECT_TRUE(g.evaluate(fx(11), flags));
    EXPECT_FALSE(g.armed());
    EXPECT_TRUE(g.evaluate(fx(1), flags));

    // The gate was armed on channel 2; calling channelChanged(0, false) leaves it disarmed.
    g.begin({2, false, 0, false}, withSignal);
    g.channelChanged(0, false);
    EXPECT_FALSE(g.armed());
}

TEST(Trigger, LevelWithDecimals)
{
    // The first character is the decimal sign and the second is the group separator.
    const NumberFormat us{u'.', u','};
    const NumberFormat de{u',', u'.'};
    // Group separators are skipped when parsing, so "1,250.75" reads as 1250.75.
    EXPECT_EQ(ParseTriggerLevel(QStringLiteral("1,250.75"), us), fx(1250.75));
    EXPECT_EQ(ParseTriggerLevel(QStringLiteral("-10,5"), de), fx(-10.5));
    EXPECT_FALSE(ParseTriggerLevel(QStringLiteral("ten"), us));
    EXPECT_EQ(TriggerLevelText(fx(10.5), de), QStringLiteral("10,50"));
    // Only the decimal sign of the format, digits and the minus sign pass; the other format's
    // decimal sign and letters are refused.
    EXPECT_TRUE(TriggerLevelKeyAccepted(u',', de));
    EXPECT_FALSE(TriggerLevelKeyAccepted(u'.', de));
    EXPECT_TRUE(TriggerLevelKeyAccepted(u'-', us));
    EXPECT_FALSE(TriggerLevelKeyAccepted(u'e', us));
}

TEST(Acquisition, StartClearsTheStopFlagAndTheChartWraps)
{
    SampleDivider d;
    d.select(2);
    AcquisitionState a;
    a.divider = &d;
    a.requestStop();
    // begin clears an earlier stop request and sets trigger.before.
    a.begin();
    EXPECT_FALSE(a.stopRequested()) << "a second Trender On runs";
    EXPECT_TRUE(a.trigger.before);
    // With this divider, nextChannel is true on every sixth call: true, then five false, then true
    // again.
    EXPECT_TRUE(a.nextChannel());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(a.nextChannel());
    EXPECT_TRUE(a.nextChannel());

    bool cleared = false;
    // openTimePoint returns true once the chart wraps within kChartPoints points. After the wrap
    // the point index is 1.
    for (int i = 0; i < AcquisitionState::kChartPoints && !cleared; ++i)
        cleared = a.openTimePoint();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(a.pointIndex(), 1);

    TrendTriggerFlags flags{true, true};
    const QDateTime now = QDateTime::currentDateTime();
    // With false the window is always open. With true it is half open: the start counts as inside,
    // the end as outside, and a time before the start clears both trigger flags.
    EXPECT_TRUE(a.insideWindow(false, now, now.addSecs(10), now.addSecs(20), flags));
    EXPECT_FALSE(a.insideWindow(true, now, now.addSecs(10), now.addSecs(20), flags));
    EXPECT_FALSE(flags.now || flags.before);
    EXPECT_TRUE(a.insideWindow(true, now.addSecs(10), now.addSecs(10), now.addSecs(20), flags));
    EXPECT_FALSE(a.insideWindow(true, now.addSecs(20), now.addSecs(10), now.addSecs(20), flags));
}

TEST(ChartScaling, PercentagesAndBack)
{
    EXPECT_EQ(DisplayedChartChannel(1, true), 0);
    EXPECT_EQ(DisplayedChartChannel(1, false), 6);
    EXPECT_EQ(HiddenChartChannel(6, true), 11);
    EXPECT_EQ(HiddenChartChannel(6, false), 5);

    // With min = -max the percent is rounded to a whole number, 33.3 becoming 33. A zero full
    // scale gives 0 rather than dividing by zero.
    EXPECT_DOUBLE_EQ(PercentOfFullScale(fx(33.3), fx(100), fx(-100)), 33) << "whole percent when min = -max";
    EXPECT_DOUBLE_EQ(PercentOfFullScale(fx(33.3), fx(100), 0), 33.3);
    EXPECT_DOUBLE_EQ(PercentOfFullScale(fx(5), 0, 0), 0);
    EXPECT_DOUBLE_EQ(PercentOfFullScale(fx(150), fx(200), fx(100)), 150);

    // Going from a percent back to a value depends on the minimum: 50 % of 200 gives 100 with a
    // minimum of -200 or 0, gives 50 with a minimum of 100, and gives 0 when maximum and minimum
    // are equal.
    EXPECT_DOUBLE_EQ(ValueOfPercent(50, fx(200), fx(-200)), 100);
    EXPECT_DOUBLE_EQ(ValueOfPercent(50, fx(200), 0), 100);
    EXPECT_DOUBLE_EQ(ValueOfPercent(50, fx(200), fx(100)), 50);
    EXPECT_DOUBLE_EQ(ValueOfPercent(50, fx(7), fx(7)), 0);
}

TEST(ChartScaling, YAxisResetAndAutomaticRange)
{
    YAxisScaler y;
    YAxisScaler::Options o;
    o.yScale = 1;
    // A reset puts the percentage axis at -120 to 120.
    AxisRange a = y.apply(true, o);
    EXPECT_EQ(a.maximum, 120);
    EXPECT_EQ(a.minimum, -120);
    EXPECT_EQ(y.axisTitle(o), QStringLiteral("%"));

    o.realValues = true;
    o.minAdjust = true;
    // With real values and min adjust on, widening takes in both 400 and -50, and apply(false)
    // keeps them inside the axis.
    y.widen(400, false, o);
    y.widen(-50, false, o);
    a = y.apply(false, o);
    EXPECT_GE(a.maximum, 400);
    EXPECT_LE(a.minimum, -50);
    // Without automatic scaling the axis stays where the percentages left it.
    o.autoScaling = false;
    a = y.apply(false, o);
    EXPECT_EQ(a.maximum, 120);
    EXPECT_EQ(y.axisTitle(o), QStringLiteral("Actual Values"));
    // A reset forgets the actual-value range.
    y.apply(true, o);
    EXPECT_TRUE(y.actual().empty());
}

TEST(ChartScaling, FullScaleFollowsTheRatingBasis)
{
    Project p;
    SignalTable& t = p.signalTable;
    const int row = t.roleRow(deiPhaseACurrent);
    // The basis is indexed by rating role minus kFirstRatingRole. The phase A current row on
    // channel 3 takes its maximum from the Max_Curr entry, starts at 0 and follows the basis when
    // it changes.
    std::array<fixed_t, kRatingRoleCount> basis{};
    basis[Max_Curr - kFirstRatingRole] = fx(350);
    FullScale f = ChannelFullScale(t, 3, basis, row);
    EXPECT_EQ(f.maximum, fx(350));
    EXPECT_EQ(f.minimum, 0);
    EXPECT_EQ(f.units, QStringLiteral("A"));
    basis[Max_Curr - kFirstRatingRole] = fx(800);
    f = ChannelFullScale(t, 3, basis, row);
    EXPECT_EQ(f.maximum, fx(800));
}

} // namespace

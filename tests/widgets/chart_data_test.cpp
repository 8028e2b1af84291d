// Chart sample store: the per-column summaries the strip chart draws from must equal a plain scan
// of the samples, whatever the window, the column count, gaps, trimming and compaction.
#include "chart_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using zrv::ChartData;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Sample {
    double t;
    double v;
};

std::vector<Sample> samples(const ChartData& d, int ch)
{
    std::vector<Sample> out;
    for (qsizetype i = 0; i < d.size(ch); ++i)
        out.push_back({d.time(ch, i), d.value(ch, i)});
    return out;
}

// The column rule written out plainly: every sample tested against every column's edges.
void expectColumnsMatchScan(const ChartData& d, int ch, double t0, double t1, int count)
{
    const std::vector<Sample> all = samples(d, ch);
    std::vector<ChartData::Bucket> got;
    d.columns(ch, t0, t1, count, got);
    ASSERT_EQ(got.size(), static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        const double lo = t0 + (t1 - t0) * c / count;
        const double hi = t0 + (t1 - t0) * (c + 1) / count;
        qsizetype n = 0;
        double mn = std::numeric_limits<double>::infinity();
        double mx = -mn;
        double first = kNaN;
        double last = kNaN;
        for (const Sample& s : all) {
            const bool in = s.t >= lo && (s.t < hi || (c + 1 == count && s.t <= t1));
            if (!in)
                continue;
            if (n == 0)
                first = s.v;
            last = s.v;
            ++n;
            if (!std::isnan(s.v)) {
                mn = std::min(mn, s.v);
                mx = std::max(mx, s.v);
            }
        }
        const ChartData::Bucket& b = got[static_cast<size_t>(c)];
        SCOPED_TRACE(testing::Message() << "column " << c << " of " << count << " over [" << t0 << ", " << t1 << "]");
        ASSERT_EQ(b.count(), n);
        if (n == 0)
            continue;
        EXPECT_TRUE(std::isnan(first) ? std::isnan(b.first) : b.first == first);
        EXPECT_TRUE(std::isnan(last) ? std::isnan(b.last) : b.last == last);
        if (mn <= mx) {
            EXPECT_EQ(b.min, mn);
            EXPECT_EQ(b.max, mx);
        } else {
            EXPECT_FALSE(b.hasNumber());
        }
    }
}

} // namespace

// Random walks with repeated times, gaps (NaN) and spikes, summarised over random windows, at the
// edges of the data and past them, at column counts from one to a screen's width.
TEST(ChartDataColumns, EqualAPlainScanOverRandomData)
{
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> step(0.0, 0.02);
    std::normal_distribution<double> walk(0.0, 1.0);
    std::uniform_int_distribution<int> rare(0, 999);
    for (const int n : {1, 33, 1025, 40000}) {
        ChartData d(2);
        double t = 1000;
        double v = 0;
        for (int i = 0; i < n; ++i) {
            t += rare(rng) < 100 ? 0.0 : step(rng); // one in ten shares its time with the one before
            v += walk(rng);
            const int r = rare(rng);
            const double value = r < 5 ? kNaN : r < 8 ? v * 1000 : v;
            d.append(0, t, value);
        }
        const double first = d.firstTime(0);
        const double last = d.lastTime(0);
        const double span = last - first;
        std::uniform_real_distribution<double> pick(first - span * 0.1, last + span * 0.1);
        for (int round = 0; round < 12; ++round) {
            double a = pick(rng);
            double b = pick(rng);
            if (a > b)
                std::swap(a, b);
            for (const int count : {1, 7, 640})
                expectColumnsMatchScan(d, 0, a, b, count);
        }
        // The whole range, exactly at the first and last sample, and a window ending on a sample.
        expectColumnsMatchScan(d, 0, first, last, 100);
        expectColumnsMatchScan(d, 0, first, first, 3);
        expectColumnsMatchScan(d, 0, d.time(0, n / 2), last, 13);
        // The empty second channel has empty columns.
        std::vector<ChartData::Bucket> empty;
        d.columns(1, first, last, 5, empty);
        for (const auto& b : empty)
            EXPECT_EQ(b.count(), 0);
    }
}

// The same after trimming has dropped and compacted the front many times: the summary levels are
// rebuilt on the remaining samples and must not keep values that are gone.
TEST(ChartDataColumns, EqualAPlainScanAfterTrimming)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-50, 50);
    ChartData capped(1);
    capped.setCapacity(50000);
    ChartData spanned(1);
    spanned.setKeepSpan(600);
    for (int i = 0; i < 300000; ++i) {
        // A huge early spike must disappear from the summaries once it is trimmed.
        const double v = i == 10 ? 1e9 : value(rng);
        capped.append(0, i * 0.01, v);
        spanned.append(0, i * 0.01, v);
    }
    EXPECT_EQ(capped.size(0), 50000);
    EXPECT_DOUBLE_EQ(capped.firstTime(0), 250000 * 0.01);
    EXPECT_LT(capped.summarize(0, 0, capped.size(0)).max, 1e9);
    expectColumnsMatchScan(capped, 0, capped.firstTime(0) - 1, capped.lastTime(0) + 1, 37);
    expectColumnsMatchScan(spanned, 0, spanned.firstTime(0), spanned.lastTime(0), 640);
}

// Index lookups at the edges: before the first, on the first, between, on repeated times, on and
// after the last, and on an empty channel.
TEST(ChartDataLookup, EdgesAndRepeatedTimes)
{
    ChartData d(2);
    for (double t : {1.0, 2.0, 2.0, 2.0, 5.0})
        d.append(0, t, t * 10);
    struct Case {
        double t;
        qsizetype lower, upper, nearest;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0},  {1.0, 0, 1, 0}, {1.5, 1, 1, 0}, // a tie takes the earlier sample
        {1.6, 1, 1, 1},  {2.0, 1, 4, 1}, {3.4, 4, 4, 3}, {3.6, 4, 4, 4},
        {5.0, 4, 5, 4},  {9.0, 5, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(d.lowerBound(0, c.t), c.lower);
        EXPECT_EQ(d.upperBound(0, c.t), c.upper);
        EXPECT_EQ(d.nearestIndex(0, c.t), c.nearest);
    }
    EXPECT_EQ(d.lowerBound(1, 3.0), 0);
    EXPECT_EQ(d.nearestIndex(1, 3.0), -1);
    EXPECT_EQ(d.nearestIndex(0, kNaN), -1);
    EXPECT_TRUE(std::isnan(d.firstTime(1)));
    EXPECT_DOUBLE_EQ(d.firstTime(), 1.0);
    EXPECT_DOUBLE_EQ(d.lastTime(), 5.0);
    // Index summaries are clamped to the channel.
    const ChartData::Bucket b = d.summarize(0, -5, 99);
    EXPECT_EQ(b.count(), 5);
    EXPECT_EQ(b.min, 10);
    EXPECT_EQ(b.max, 50);
    EXPECT_EQ(d.summarize(0, 3, 2).count(), 0);
}

TEST(ChartDataAppend, RefusesBadTimesAndKeepsOrderWhenTheClockStepsBack)
{
    ChartData d(1);
    EXPECT_FALSE(d.append(0, kNaN, 1));
    EXPECT_FALSE(d.append(0, std::numeric_limits<double>::infinity(), 1));
    EXPECT_FALSE(d.append(1, 1, 1));
    EXPECT_FALSE(d.append(-1, 1, 1));
    EXPECT_EQ(d.size(0), 0);
    const quint64 before = d.revision();
    EXPECT_TRUE(d.append(0, 10, 1));
    EXPECT_GT(d.revision(), before);
    EXPECT_TRUE(d.append(0, 5, 2)); // an earlier time is filed at the newest time
    EXPECT_TRUE(d.append(0, 11, std::numeric_limits<double>::infinity()));
    ASSERT_EQ(d.size(0), 3);
    EXPECT_EQ(d.time(0, 1), 10);
    EXPECT_EQ(d.value(0, 1), 2);
    EXPECT_EQ(d.summarize(0, 0, 3).max, std::numeric_limits<double>::infinity());

    // A row fills the channels it has values for; extra values are ignored.
    ChartData rows(2);
    const double row[] = {1, 2, 3};
    rows.appendRow(4, row);
    EXPECT_EQ(rows.size(0), 1);
    EXPECT_EQ(rows.value(1, 0), 2);
}

// A file handed over at once must give the chart exactly what sample-by-sample appends give:
// the same samples (bad times dropped, earlier times filed at the newest) and the same summaries,
// whether the channel held samples before, a batch ends inside a block, or trimming applies.
TEST(ChartDataAppend, ManySamplesAtOnceEqualOneByOne)
{
    std::mt19937_64 rng(51);
    std::uniform_int_distribution<int> rare(0, 999);
    std::normal_distribution<double> walk(0.0, 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (const qsizetype capacity : {qsizetype(0), qsizetype(70000)}) {
        ChartData single(1), batched(1);
        single.setCapacity(capacity);
        batched.setCapacity(capacity);
        double t = 0, v = 0;
        // Batches of odd sizes: across block edges of every level, and past the capacity.
        for (const int n : {1, 31, 33, 1000, 40000, 5, 40000}) {
            std::vector<double> ts, vs;
            for (int i = 0; i < n; ++i) {
                const int r = rare(rng);
                t += r < 50 ? -0.5 : r < 150 ? 0.0 : 0.02; // steps back and repeated times
                v += walk(rng);
                const double time = r == 999 ? kNaN : r == 998 ? inf : t;
                const double value = r < 10 ? kNaN : r < 12 ? (r % 2 ? inf : -inf) : r < 14 ? -0.0 : v;
                ts.push_back(time);
                vs.push_back(value);
                single.append(0, time, value);
            }
            batched.appendSamples(0, ts, vs);
            ASSERT_EQ(batched.size(0), single.size(0));
        }
        for (qsizetype i = 0; i < single.size(0); ++i) {
            ASSERT_EQ(batched.time(0, i), single.time(0, i)) << i;
            const double a = batched.value(0, i), b = single.value(0, i);
            ASSERT_TRUE(std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b)) << i;
        }
        // Runs of every length class from every position: each level's blocks are looked at.
        for (qsizetype from = 0; from < single.size(0); from += 7)
            for (const qsizetype length : {qsizetype(40), qsizetype(1100), qsizetype(34000)}) {
                const ChartData::Bucket x = batched.summarize(0, from, from + length);
                const ChartData::Bucket y = single.summarize(0, from, from + length);
                ASSERT_EQ(x.hasNumber(), y.hasNumber()) << from << "+" << length;
                if (y.hasNumber()) {
                    ASSERT_EQ(x.min, y.min) << from << "+" << length;
                    ASSERT_EQ(x.max, y.max) << from << "+" << length;
                }
            }
        std::vector<ChartData::Bucket> a, b;
        for (const int count : {1, 9, 640}) {
            batched.columns(0, batched.firstTime(0), batched.lastTime(0), count, a);
            single.columns(0, single.firstTime(0), single.lastTime(0), count, b);
            for (int c = 0; c < count; ++c) {
                const auto& x = a[static_cast<size_t>(c)];
                const auto& y = b[static_cast<size_t>(c)];
                ASSERT_EQ(x.count(), y.count()) << c;
                if (y.hasNumber()) {
                    EXPECT_EQ(x.min, y.min) << c;
                    EXPECT_EQ(x.max, y.max) << c;
                } else {
                    EXPECT_FALSE(x.hasNumber()) << c;
                }
            }
            expectColumnsMatchScan(batched, 0, batched.firstTime(0), batched.lastTime(0), count);
        }
    }
    // An unknown channel takes nothing.
    ChartData d(1);
    const double one[] = {1};
    d.appendSamples(1, one, one);
    d.appendSamples(-1, one, one);
    EXPECT_TRUE(d.isEmpty());
}

// Channels handed one shared time axis must hold what copying the samples gives, whatever the
// axis (steps back, bad times), the channel before (empty or not) and the count of values; and a
// channel changed later (appended to, compacted) must leave the others sharing the axis as they were.
TEST(ChartDataAppend, SharedTimeAxisEqualsCopiedSamples)
{
    const double inf = std::numeric_limits<double>::infinity();
    auto ramp = [](int n, double step) {
        std::vector<double> t;
        for (int i = 0; i < n; ++i)
            t.push_back(100 + i * step);
        return t;
    };
    std::vector<double> stepsBack = ramp(3000, 0.02);
    stepsBack[1200] = 90;
    std::vector<double> badTimes = ramp(3000, 0.02);
    badTimes[7] = kNaN;
    badTimes[2900] = inf;
    struct Case {
        const char* name;
        std::vector<double> times;
        int valuesMore; // values given beyond (or short of) one per time
        bool filledBefore;
    };
    const Case cases[] = {
        {"in order", ramp(3000, 0.02), 0, false},
        {"in order, more values than times", ramp(3000, 0.02), 5, false},
        {"in order, fewer values than times", ramp(3000, 0.02), -40, false},
        {"a step back", stepsBack, 0, false},
        {"bad times", badTimes, 0, false},
        {"after samples already there", ramp(3000, 0.02), 0, true},
        {"after samples, times before them", ramp(3000, -0.02), 0, true},
        {"no times", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartData shared(2), copied(1);
        if (c.filledBefore)
            for (int i = 0; i < 50; ++i) {
                shared.append(0, 50 + i, i);
                shared.append(1, 50 + i, i);
                copied.append(0, 50 + i, i);
            }
        std::vector<double> values;
        for (std::size_t i = 0; i < c.times.size() + static_cast<std::size_t>(std::max(c.valuesMore, 0)); ++i)
            values.push_back(i % 97 == 3 ? kNaN : std::sin(static_cast<double>(i) / 50) * 400);
        if (c.valuesMore < 0)
            values.resize(values.size() - static_cast<std::size_t>(-c.valuesMore));
        copied.appendSamples(0, c.times, values);
        const ChartData::TimeAxis axis(c.times);
        const quint64 revision = shared.revision();
        shared.appendSamples(0, axis, std::vector<double>(values));
        shared.appendSamples(1, axis, std::vector<double>(values));
        EXPECT_GT(shared.revision(), revision);
        for (int ch : {0, 1}) {
            ASSERT_EQ(shared.size(ch), copied.size(0)) << ch;
            for (qsizetype i = 0; i < copied.size(0); ++i) {
                ASSERT_EQ(shared.time(ch, i), copied.time(0, i)) << ch << " " << i;
                const double a = shared.value(ch, i), b = copied.value(0, i);
                ASSERT_TRUE(std::isnan(a) ? std::isnan(b) : a == b) << ch << " " << i;
            }
            for (qsizetype from = 0; from < copied.size(0); from += 61) {
                const ChartData::Bucket x = shared.summarize(ch, from, from + 1500);
                const ChartData::Bucket y = copied.summarize(0, from, from + 1500);
                ASSERT_EQ(x.hasNumber(), y.hasNumber()) << from;
                if (y.hasNumber()) {
                    ASSERT_EQ(x.min, y.min) << from;
                    ASSERT_EQ(x.max, y.max) << from;
                }
            }
        }
    }

    // One channel appended to and then compacted (dropping more than the compaction floor): the
    // other channel on the axis keeps every sample and time it had.
    const std::vector<double> times = ramp(150000, 0.02);
    std::vector<double> values(times.size(), 1.0);
    ChartData d(2);
    {
        const ChartData::TimeAxis axis(times);
        d.appendSamples(0, axis, std::vector<double>(values));
        d.appendSamples(1, axis, std::move(values));
    }
    ASSERT_TRUE(d.append(0, times.back() + 1, 2.0));
    EXPECT_EQ(d.size(0), 150001);
    EXPECT_EQ(d.size(1), 150000);
    EXPECT_EQ(d.lastTime(1), times.back());
    d.setKeepSpan(100);
    EXPECT_EQ(d.lastTime(0), times.back() + 1);
    EXPECT_EQ(d.summarize(0, 0, d.size(0)).max, 2.0);
    d.setKeepSpan(0);
    d.append(1, times.back() + 5, 3.0);
    EXPECT_EQ(d.lastTime(1), times.back() + 5);
    EXPECT_EQ(d.lastTime(0), times.back() + 1);
    EXPECT_EQ(d.size(0), d.upperBound(0, times.back() + 1));
}

// -0 and 0 compare equal, but the summaries keep the first of them, as adding the samples one by
// one does, wherever in a block of 32 they lie.
TEST(ChartDataAppend, ZerosOfEitherSignSummarizeAsOneByOne)
{
    struct Case {
        const char* name;
        int positive; // where 0 lies in the block, -1 for nowhere
        int negative; // where -0 lies
        double others;
    };
    const Case cases[] = {
        {"0 first, -0 in another run", 1, 4, 5.0},
        {"-0 first, 0 in another run", 2, 7, 5.0},
        {"0 first, -0 in the same run", 0, 4, -5.0},
        {"-0 first, as largest", 3, 30, -5.0},
        {"0 in the short tail", 33, 34, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> t, v;
        for (int i = 0; i < 35; ++i) {
            t.push_back(i);
            v.push_back(i == c.positive ? 0.0 : i == c.negative ? -0.0 : c.others);
        }
        ChartData batched(1), single(1);
        batched.appendSamples(0, t, v);
        for (std::size_t i = 0; i < t.size(); ++i)
            single.append(0, t[i], v[i]);
        for (const auto& [from, to] : {std::pair<qsizetype, qsizetype>{0, 32}, {0, 35}, {32, 35}}) {
            const ChartData::Bucket a = batched.summarize(0, from, to), b = single.summarize(0, from, to);
            EXPECT_EQ(std::signbit(a.min), std::signbit(b.min)) << from << ".." << to;
            EXPECT_EQ(std::signbit(a.max), std::signbit(b.max)) << from << ".." << to;
            EXPECT_EQ(a.min, b.min);
            EXPECT_EQ(a.max, b.max);
        }
    }
}

// Capacity keeps the newest samples; the span keeps the newest span plus the sample just before
// it, so a window of that span still starts with a line. Both apply at once when set later.
TEST(ChartDataTrim, CapacityAndSpan)
{
    ChartData d(1);
    for (int i = 0; i < 12; ++i)
        d.append(0, i, i);
    d.setCapacity(5);
    ASSERT_EQ(d.size(0), 5);
    EXPECT_EQ(d.time(0, 0), 7);
    d.append(0, 12, 12);
    EXPECT_EQ(d.size(0), 5);
    EXPECT_EQ(d.time(0, 0), 8);

    ChartData s(1);
    for (int i = 0; i <= 100; ++i)
        s.append(0, i, i);
    s.setKeepSpan(10);
    EXPECT_EQ(s.firstTime(0), 89);
    EXPECT_EQ(s.lastTime(0), 100);
    s.append(0, 100.5, 0);
    EXPECT_EQ(s.firstTime(0), 90);
    // A long pause: the last sample before the span stays even when it is far back.
    s.append(0, 1000, 1);
    EXPECT_EQ(s.size(0), 2);
    EXPECT_EQ(s.firstTime(0), 100.5);
    s.setKeepSpan(0);
    s.append(0, 5000, 1);
    EXPECT_EQ(s.size(0), 3);

    d.clear();
    EXPECT_TRUE(d.isEmpty());
    EXPECT_TRUE(std::isnan(d.lastTime()));
}

// Mean, minimum and maximum between two measure cursors skip gaps.
TEST(ChartDataStats, SkipGaps)
{
    ChartData d(1);
    const double values[] = {4, kNaN, -2, 10, kNaN};
    for (int i = 0; i < 5; ++i)
        d.append(0, i, values[i]);
    const ChartData::Stats s = d.stats(0, 0, 5);
    EXPECT_EQ(s.numbers, 3);
    EXPECT_EQ(s.min, -2);
    EXPECT_EQ(s.max, 10);
    EXPECT_DOUBLE_EQ(s.mean, 4);
    const ChartData::Stats gap = d.stats(0, 1, 2);
    EXPECT_EQ(gap.numbers, 0);
    EXPECT_TRUE(std::isnan(gap.mean));
}

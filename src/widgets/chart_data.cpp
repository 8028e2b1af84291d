/*
 * Holds time-stamped samples per channel for charting, with times kept non-decreasing and each
 * channel's values summarised in kLevels levels of block minima and maxima, so the extremes of a
 * range come from a few summary entries instead of a full scan. Samples arrive singly, by row or
 * in batches. A sample-count capacity and a keep span drop old samples by advancing the channel's
 * begin offset. The dropped front is erased only once it outnumbers the live part, and the
 * summaries are then rebuilt. A TimeAxis lets several channels share one times vector, copied on a
 * channel's first write. Each call that changes samples or limits increments m_revision. columns
 * and stats read the summaries to give min/max buckets over a time range.
 */
#include "chart_data.h"

#include <algorithm>

namespace zrv {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Dropped samples are kept until they outnumber the live ones (and this floor), so trimming a
// sliding window costs O(1) per sample on average.
constexpr qsizetype kCompactFloor = 65536;

// Smallest and largest of x[0..n), NaN skipped: (a < m ? a : m) keeps m for a NaN a, and the first
// of equal values. Four runs side by side, each its own chain of comparisons, for speed; a zero
// found that way may be the other zero of the block (-0 and 0 are equal), so a block whose
// smallest or largest is zero is looked at again in order.
void blockMinMax(const double* x, qsizetype n, double& mn, double& mx)
{
    // Starting at +inf and -inf means an all-NaN block ends with mn > mx, which summarize treats
    // as holding no number.
    double lo[4] = {kInf, kInf, kInf, kInf};
    double hi[4] = {-kInf, -kInf, -kInf, -kInf};
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; ++l) {
            lo[l] = x[i + l] < lo[l] ? x[i + l] : lo[l];
            hi[l] = hi[l] < x[i + l] ? x[i + l] : hi[l];
        }
    for (; i < n; ++i) {
        lo[0] = x[i] < lo[0] ? x[i] : lo[0];
        hi[0] = hi[0] < x[i] ? x[i] : hi[0];
    }
    mn = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    mx = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    if (mn == 0 || mx == 0) {
        mn = kInf;
        mx = -kInf;
        for (i = 0; i < n; ++i) {
            mn = x[i] < mn ? x[i] : mn;
            mx = mx < x[i] ? x[i] : mx;
        }
    }
}
} // namespace

ChartData::ChartData(int channels)
{
    setChannelCount(channels);
}

void ChartData::setChannelCount(int channels)
{
    // A negative count gives no channels; growing adds empty channels after the existing ones,
    // shrinking discards those past the new end.
    m_channels.resize(static_cast<size_t>(std::max(0, channels)));
    ++m_revision;
}

const ChartData::Channel* ChartData::channel(int ch) const
{
    if (ch < 0 || ch >= channelCount())
        return nullptr;
    return &m_channels[static_cast<size_t>(ch)];
}

void ChartData::addToLevels(Channel& c, qsizetype at, double v)
{
    // NaN takes part as "no number": fmin/fmax return the other operand.
    qsizetype block = kBlock;
    // Level k has one entry per kBlock^(k+1) stored samples; samples must arrive in stored order,
    // so each one lands in the last block of a level or opens the next.
    for (int k = 0; k < kLevels; ++k, block *= kBlock) {
        auto& mins = c.mins[k];
        auto& maxs = c.maxs[k];
        const auto j = static_cast<size_t>(at / block);
        // A NaN opens its block empty (+inf, -inf), so a block of only NaNs keeps min above max.
        if (j == mins.size()) {
            mins.push_back(std::isnan(v) ? kInf : v);
            maxs.push_back(std::isnan(v) ? -kInf : v);
        } else if (!std::isnan(v)) {
            mins[j] = std::min(mins[j], v);
            maxs[j] = std::max(maxs[j], v);
        }
    }
}

void ChartData::rebuildLevels(Channel& c)
{
    for (int k = 0; k < kLevels; ++k) {
        c.mins[k].clear();
        c.maxs[k].clear();
    }
    // Dropped samples before begin are replayed too, because level entries are indexed by stored
    // position from 0.
    for (size_t i = 0; i < c.v.size(); ++i)
        addToLevels(c, static_cast<qsizetype>(i), c.v[i]);
}

std::vector<double>& ChartData::Channel::ownTimes()
{
    // The shared vector is copied only while another channel or TimeAxis still holds it, so
    // writing here never changes times seen elsewhere.
    if (times.use_count() > 1)
        times = std::make_shared<std::vector<double>>(*times);
    return *times;
}

ChartData::TimeAxis::TimeAxis(std::vector<double> times)
    : m_times(std::make_shared<std::vector<double>>(std::move(times)))
{
    const std::vector<double>& t = *m_times;
    // The axis counts as ordered only when every time is finite and none is below the one before;
    // the loop stops at the first failure.
    for (std::size_t i = 0; i < t.size() && m_ordered; ++i)
        m_ordered = std::isfinite(t[i]) && (i == 0 || t[i] >= t[i - 1]);
}

std::span<const double> ChartData::TimeAxis::times() const
{
    // A default-constructed axis has no vector and reads as empty.
    return m_times ? std::span<const double>(*m_times) : std::span<const double>();
}

bool ChartData::append(int ch, double t, double v)
{
    // A non-finite time is refused; a NaN value is accepted and stored as a gap.
    if (ch < 0 || ch >= channelCount() || !std::isfinite(t))
        return false;
    Channel& c = m_channels[static_cast<size_t>(ch)];
    // An earlier time is raised to the newest live one, keeping times sorted for the binary
    // searches: after 5.0, appending 4.0 stores 5.0. Times before begin are not consulted.
    if (!c.t().empty() && t < c.t().back() && static_cast<qsizetype>(c.t().size()) > c.begin)
        t = c.t().back();
    c.ownTimes().push_back(t);
    c.v.push_back(v);
    addToLevels(c, static_cast<qsizetype>(c.v.size()) - 1, v);
    // Trimming after the append lets the new time move the keep-span window.
    trim(c);
    ++m_revision;
    return true;
}

void ChartData::appendRow(double t, std::span<const double> values)
{
    // Values beyond the channel count are ignored, and channels without a value get nothing; each
    // append raises and trims its channel separately.
    const int n = std::min(channelCount(), static_cast<int>(values.size()));
    for (int ch = 0; ch < n; ++ch)
        append(ch, t, values[static_cast<size_t>(ch)]);
}

void ChartData::appendSamples(int ch, std::span<const double> t, std::span<const double> v)
{
    if (ch < 0 || ch >= channelCount())
        return;
    Channel& c = m_channels[static_cast<size_t>(ch)];
    std::vector<double>& times = c.ownTimes();
    // from marks where the new samples start, so the summaries are rebuilt only from that block
    // on.
    const auto from = static_cast<qsizetype>(c.v.size());
    const std::size_t n = std::min(t.size(), v.size());
    times.reserve(times.size() + n);
    c.v.reserve(c.v.size() + n);
    // The usual case, finite times in order after the newest: copied as they are.
    bool inOrder = true;
    // The first new time is compared with the newest stored one only when live samples exist.
    for (std::size_t i = 0; i < n && inOrder; ++i)
        inOrder = std::isfinite(t[i]) && (i > 0 ? t[i] >= t[i - 1] : times.size() <= static_cast<size_t>(c.begin) || t[i] >= times.back());
    if (inOrder) {
        times.insert(times.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
        c.v.insert(c.v.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Otherwise each sample is handled as append would: non-finite times are skipped with their
    // values and earlier times are raised, so 3, NaN, 2 after 4 store 4, 4.
    for (std::size_t i = 0; i < n && !inOrder; ++i) {
        double at = t[i];
        if (!std::isfinite(at))
            continue;
        if (static_cast<qsizetype>(times.size()) > c.begin && at < times.back())
            at = times.back();
        times.push_back(at);
        c.v.push_back(v[i]);
    }
    rebuildLevelsFrom(c, from);
    trim(c);
    ++m_revision;
}

void ChartData::appendSamples(int ch, const TimeAxis& t, std::vector<double>&& v)
{
    if (ch < 0 || ch >= channelCount())
        return;
    Channel& c = m_channels[static_cast<size_t>(ch)];
    const std::size_t n = t.m_times ? t.m_times->size() : 0;
    // The no-copy path needs an empty channel, an ordered non-empty axis and at least as many
    // values as times; every other case goes through the copying overload.
    if (size(ch) > 0 || !t.m_ordered || v.size() < n || n == 0) {
        appendSamples(ch, t.times(), std::span<const double>(v));
        return;
    }
    // What appending would give, without a copy: the same samples, the summaries made anew.
    c = Channel{};
    // The channel now shares the axis's vector; a later write copies it through ownTimes.
    c.times = t.m_times;
    // Extra values are cut so values and times have equal length.
    v.resize(n);
    c.v = std::move(v);
    rebuildLevelsFrom(c, 0);
    trim(c);
    ++m_revision;
}

void ChartData::rebuildLevelsFrom(Channel& c, qsizetype from)
{
    // Level 0 from the samples, each higher level from the one below: a block's minimum is the
    // first smallest of its parts, exactly what adding the samples one by one keeps.
    const auto size = static_cast<qsizetype>(c.v.size());
    qsizetype span = kBlock;
    for (int k = 0; k < kLevels; ++k, span *= kBlock) {
        auto& mins = c.mins[k];
        auto& maxs = c.maxs[k];
        // The block holding from may be partial, so it and everything after are remade: with
        // kBlock of 8 and from 20, level 0 keeps blocks 0 and 1 and rebuilds from block 2.
        const auto first = static_cast<std::size_t>(from / span);
        mins.resize(std::min(mins.size(), first));
        maxs.resize(std::min(maxs.size(), first));
        // A level is built from the one below it, so levels must be rebuilt lowest first.
        const qsizetype parts = k == 0 ? size : static_cast<qsizetype>(c.mins[k - 1].size());
        // The loop also emits a final partial block, so a level ends with ceil(parts / kBlock)
        // entries.
        for (auto j = static_cast<qsizetype>(mins.size()); j * kBlock < parts; ++j) {
            double mn = kInf, mx = -kInf;
            const qsizetype end = std::min(parts, (j + 1) * kBlock);
            if (k == 0) {
                blockMinMax(c.v.data() + j * kBlock, end - j * kBlock, mn, mx);
            } else {
                for (qsizetype i = j * kBlock; i < end; ++i) {
                    mn = std::min(mn, c.mins[k - 1][static_cast<size_t>(i)]);
                    mx = std::max(mx, c.maxs[k - 1][static_cast<size_t>(i)]);
                }
            }
            mins.push_back(mn);
            maxs.push_back(mx);
        }
    }
}

void ChartData::clear()
{
    for (int ch = 0; ch < channelCount(); ++ch)
        clearChannel(ch);
}

void ChartData::reserve(int ch, qsizetype samples)
{
    if (ch < 0 || ch >= channelCount() || samples <= 0)
        return;
    Channel& c = m_channels[static_cast<std::size_t>(ch)];
    // Room for samples more beyond everything stored, the dropped front included, plus one entry
    // per level for a partial block.
    const auto n = static_cast<std::size_t>(static_cast<qsizetype>(c.t().size()) + samples);
    c.ownTimes().reserve(n);
    c.v.reserve(n);
    std::size_t block = kBlock;
    for (int k = 0; k < kLevels; ++k, block *= kBlock) {
        c.mins[k].reserve(n / block + 1);
        c.maxs[k].reserve(n / block + 1);
    }
}

void ChartData::clearChannel(int ch)
{
    if (ch < 0 || ch >= channelCount())
        return;
    Channel& c = m_channels[static_cast<size_t>(ch)];
    // Resetting the whole Channel also releases shared times, begin and every summary level.
    c = Channel{};
    ++m_revision;
}

void ChartData::setCapacity(qsizetype samplesPerChannel)
{
    // Zero or less means no sample-count limit.
    m_capacity = std::max<qsizetype>(0, samplesPerChannel);
    for (auto& c : m_channels)
        trim(c);
    ++m_revision;
}

void ChartData::setKeepSpan(double seconds)
{
    // A zero, negative, NaN or infinite span turns the time limit off.
    m_keepSpan = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    for (auto& c : m_channels)
        trim(c);
    ++m_revision;
}

void ChartData::dropFront(Channel& c, qsizetype count)
{
    c.begin += count;
    const auto stored = static_cast<qsizetype>(c.t().size());
    // With 100000 dropped and 90000 live both tests hold, and 100000 values are erased from each
    // vector.
    if (c.begin >= kCompactFloor && c.begin >= stored - c.begin) {
        std::vector<double>& times = c.ownTimes();
        times.erase(times.begin(), times.begin() + c.begin);
        c.v.erase(c.v.begin(), c.v.begin() + c.begin);
        c.begin = 0;
        // Erasing shifts every stored position by the old begin, so the levels are rebuilt from
        // scratch, not adjusted.
        rebuildLevels(c);
    }
}

void ChartData::trim(Channel& c)
{
    const auto stored = static_cast<qsizetype>(c.t().size());
    qsizetype live = stored - c.begin;
    if (live <= 0)
        return;
    qsizetype drop = 0;
    // With a capacity of 1000 and 1200 live samples, 200 are dropped.
    if (m_capacity > 0 && live > m_capacity)
        drop = live - m_capacity;
    if (m_keepSpan > 0) {
        // Keep the last sample before the span too: the line must reach the window's left edge.
        const double from = c.t().back() - m_keepSpan;
        // With times 0 to 10 in steps of 1 and a span of 3.5, from is 6.5 and first is 7, so
        // samples 0 to 5 go and 6 stays; a negative count drops nothing.
        const auto first = std::lower_bound(c.t().begin() + c.begin, c.t().end(), from) - c.t().begin();
        drop = std::max(drop, first - 1 - c.begin);
    }
    if (drop > 0)
        dropFront(c, drop);
}

qsizetype ChartData::size(int ch) const
{
    const Channel* c = channel(ch);
    return c ? static_cast<qsizetype>(c->t().size()) - c->begin : 0;
}

bool ChartData::isEmpty() const
{
    for (int ch = 0; ch < channelCount(); ++ch)
        if (size(ch) > 0)
            return false;
    return true;
}

double ChartData::time(int ch, qsizetype i) const
{
    const Channel* c = channel(ch);
    Q_ASSERT(c && i >= 0 && i < size(ch));
    // i counts within the live range; adding begin gives the stored position.
    return c->t()[static_cast<size_t>(c->begin + i)];
}

double ChartData::value(int ch, qsizetype i) const
{
    const Channel* c = channel(ch);
    Q_ASSERT(c && i >= 0 && i < size(ch));
    return c->v[static_cast<size_t>(c->begin + i)];
}

double ChartData::firstTime(int ch) const
{
    return size(ch) > 0 ? time(ch, 0) : kNaN;
}

double ChartData::lastTime(int ch) const
{
    return size(ch) > 0 ? time(ch, size(ch) - 1) : kNaN;
}

double ChartData::firstTime() const
{
    double t = kNaN;
    for (int ch = 0; ch < channelCount(); ++ch)
        if (size(ch) > 0 && !(time(ch, 0) >= t))
            t = time(ch, 0);
    return t;
}

double ChartData::lastTime() const
{
    double t = kNaN;
    for (int ch = 0; ch < channelCount(); ++ch)
        if (size(ch) > 0 && !(lastTime(ch) <= t))
            t = lastTime(ch);
    return t;
}

qsizetype ChartData::lowerBound(int ch, double t) const
{
    const Channel* c = channel(ch);
    if (!c)
        return 0;
    // The result counts within the live range, 0 to size(ch); an invalid channel gives 0.
    return std::lower_bound(c->t().begin() + c->begin, c->t().end(), t) - c->t().begin() - c->begin;
}

qsizetype ChartData::upperBound(int ch, double t) const
{
    const Channel* c = channel(ch);
    if (!c)
        return 0;
    return std::upper_bound(c->t().begin() + c->begin, c->t().end(), t) - c->t().begin() - c->begin;
}

qsizetype ChartData::nearestIndex(int ch, double t) const
{
    const qsizetype n = size(ch);
    // An empty channel or a NaN time gives -1.
    if (n == 0 || std::isnan(t))
        return -1;
    const qsizetype i = lowerBound(ch, t);
    if (i == 0)
        return 0;
    if (i == n)
        return n - 1;
    // A tie goes to the earlier sample: at 2.5 between samples at 2 and 3, the one at 2 wins.
    return t - time(ch, i - 1) <= time(ch, i) - t ? i - 1 : i;
}

void ChartData::rangeMinMax(const Channel& c, qsizetype lo, qsizetype hi, double& mn, double& mx) const
{
    // lo/hi are stored positions. Walk up the levels: the ragged ends are scanned at the finer
    // level, the whole blocks between them are taken from the next coarser one.
    auto scanRaw = [&](qsizetype a, qsizetype b) {
        for (qsizetype i = a; i < b; ++i) {
            const double v = c.v[static_cast<size_t>(i)];
            // Plain comparisons are false for NaN, so NaN samples leave mn and mx unchanged.
            if (v < mn)
                mn = v;
            if (v > mx)
                mx = v;
        }
    };
    auto scanLevel = [&](int k, qsizetype a, qsizetype b) {
        const auto& mins = c.mins[k];
        const auto& maxs = c.maxs[k];
        for (qsizetype j = a; j < b; ++j) {
            mn = std::min(mn, mins[static_cast<size_t>(j)]);
            mx = std::max(mx, maxs[static_cast<size_t>(j)]);
        }
    };
    int level = -1; // -1 = the samples themselves
    while (lo < hi) {
        // lb is the first whole block at or after lo, hb the end of the whole blocks before hi:
        // with kBlock of 8, lo 5 and hi 30, samples 5 to 8 and 24 to 30 are scanned and level 0
        // blocks 1 and 2 cover 8 to 24.
        const qsizetype lb = (lo + kBlock - 1) / kBlock;
        const qsizetype hb = hi / kBlock;
        // When no whole block fits or no coarser level exists, the rest is scanned at the current
        // level and the walk ends.
        if (level + 1 >= kLevels || lb >= hb) {
            if (level < 0)
                scanRaw(lo, hi);
            else
                scanLevel(level, lo, hi);
            break;
        }
        if (level < 0) {
            scanRaw(lo, lb * kBlock);
            scanRaw(hb * kBlock, hi);
        } else {
            scanLevel(level, lo, lb * kBlock);
            scanLevel(level, hb * kBlock, hi);
        }
        lo = lb;
        hi = hb;
        ++level;
    }
}

ChartData::Bucket ChartData::summarize(int ch, qsizetype from, qsizetype to) const
{
    Bucket b;
    const Channel* c = channel(ch);
    const qsizetype n = size(ch);
    // Indices are clamped to the live range, so a range outside it gives a shorter or empty
    // bucket.
    from = std::clamp<qsizetype>(from, 0, n);
    to = std::clamp<qsizetype>(to, from, n);
    b.begin = from;
    b.end = to;
    if (!c || from == to)
        return b;
    double mn = kInf;
    double mx = -kInf;
    rangeMinMax(*c, c->begin + from, c->begin + to, mn, mx);
    // mn > mx means every sample in range was NaN; min and max then keep Bucket's defaults.
    if (mn <= mx) {
        b.min = mn;
        b.max = mx;
    }
    // first and last are the stored values and may be NaN.
    b.first = value(ch, from);
    b.last = value(ch, to - 1);
    return b;
}

void ChartData::columns(int ch, double t0, double t1, int count, std::vector<Bucket>& out) const
{
    // out always holds count buckets; they stay default for a missing channel, t1 below t0, or a
    // NaN bound.
    out.assign(static_cast<size_t>(std::max(0, count)), Bucket{});
    const Channel* c = channel(ch);
    if (!c || count <= 0 || !(t1 >= t0))
        return;
    using It = std::vector<double>::const_iterator;
    const It first = c->t().begin() + c->begin;
    const It last = c->t().end();
    // Column edges are found by galloping from the previous edge: the next one is usually a few
    // hundred samples on, and a search over all samples per column would miss the cache each step.
    auto gallop = [&](It from, auto before) {
        qsizetype step = 1;
        It lo = from;
        // The step doubles while the sample that far ahead still satisfies before; a binary search
        // then finishes inside the last bracket, about 2 log k comparisons for an edge k samples
        // on.
        while (last - lo > step && before(*(lo + step))) {
            lo += step;
            step *= 2;
        }
        const It hi = last - lo > step ? lo + step + 1 : last;
        return std::partition_point(lo, hi, before);
    };
    It at = std::lower_bound(first, last, t0);
    for (int col = 0; col < count; ++col) {
        const It begin = at;
        // Only the last column takes samples exactly at t1; the others stop before their right
        // edge, so each sample falls in one column.
        if (col + 1 == count) {
            at = gallop(begin, [t1](double t) { return t <= t1; });
        } else {
            // Each edge is computed from t0 rather than accumulated, so rounding does not drift:
            // t0 0, t1 10 and 4 columns give edges 2.5, 5 and 7.5.
            const double edge = t0 + (t1 - t0) * (col + 1) / count;
            at = gallop(begin, [edge](double t) { return t < edge; });
        }
        // Iterator differences from first are live-range indices, as summarize expects.
        out[static_cast<size_t>(col)] = summarize(ch, begin - first, at - first);
    }
}

ChartData::Stats ChartData::stats(int ch, qsizetype from, qsizetype to) const
{
    Stats s;
    const qsizetype n = size(ch);
    from = std::clamp<qsizetype>(from, 0, n);
    to = std::clamp<qsizetype>(to, from, n);
    double sum = 0;
    // NaN values are skipped, so numbers and the mean count real values only.
    for (qsizetype i = from; i < to; ++i) {
        const double v = value(ch, i);
        if (std::isnan(v))
            continue;
        sum += v;
        ++s.numbers;
    }
    // min and max come from the level summaries, not from this loop.
    if (s.numbers > 0) {
        const Bucket b = summarize(ch, from, to);
        s.min = b.min;
        s.max = b.max;
        s.mean = sum / static_cast<double>(s.numbers);
    }
    return s;
}

} // namespace zrv

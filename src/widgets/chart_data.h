#pragma once
// Samples of a chart, kept without widgets: per channel a time-sorted array of (time, value) with
// min/max summaries over blocks of 32, 1024, 32768 and 1048576 samples, so that any time range of
// millions of samples is reduced to one min/max per pixel column in well under a microsecond per
// column.
// Times are seconds on any scale the owner picks (the charts use seconds since the epoch).
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace zrv {

class ChartData {
public:
    // Summary of a run of samples. min/max skip NaN (a NaN value is a gap in the line); both are
    // NaN when the run holds no number. first/last are the values at the run's ends (NaN included).
    struct Bucket {
        qsizetype begin = 0; // index of the first sample of the run
        qsizetype end = 0;   // one past the last
        double min = std::numeric_limits<double>::quiet_NaN();
        double max = std::numeric_limits<double>::quiet_NaN();
        double first = std::numeric_limits<double>::quiet_NaN();
        double last = std::numeric_limits<double>::quiet_NaN();
        qsizetype count() const { return end - begin; }
        bool hasNumber() const { return !std::isnan(min); }
    };
    // Figures of a run for the measure cursors; NaN values are skipped, `numbers` counts the rest.
    struct Stats {
        qsizetype numbers = 0;
        double min = std::numeric_limits<double>::quiet_NaN();
        double max = std::numeric_limits<double>::quiet_NaN();
        double mean = std::numeric_limits<double>::quiet_NaN();
    };

    // Times that several channels share: every channel of a file loaded into the chart has the
    // same times, kept once instead of once per channel.
    class TimeAxis {
    public:
        TimeAxis() = default;
        explicit TimeAxis(std::vector<double> times);
        std::span<const double> times() const;

    private:
        friend class ChartData;
        std::shared_ptr<std::vector<double>> m_times;
        bool m_ordered = true; // every time finite and none before the one before it
    };

    explicit ChartData(int channels = 1);

    // Number of channels; new ones start empty, channels dropped lose their samples.
    void setChannelCount(int channels);
    int channelCount() const { return static_cast<int>(m_channels.size()); }

    // Adds a sample to channel ch. A time before the channel's newest sample is taken as that
    // newest time, so the array stays sorted when a clock steps back. A NaN or infinite time and
    // an unknown channel are refused (false). Values may be NaN (a gap) or infinite.
    bool append(int ch, double t, double v);
    // One sample per channel at time t, for channels 0 .. values.size() - 1.
    void appendRow(double t, std::span<const double> values);
    // The samples (t[i], v[i]) appended to channel ch at once, with the rules of append() for each
    // (a file loaded into the chart): the summaries are made block by block instead of sample by
    // sample.
    void appendSamples(int ch, std::span<const double> t, std::span<const double> v);
    // The same, but an empty channel given finite times in order and a value for each takes `v`
    // as it is and shares the axis instead of copying either.
    void appendSamples(int ch, const TimeAxis& t, std::vector<double>&& v);

    void clear();
    void clearChannel(int ch);
    // Room for `samples` more samples in channel ch, so a file loaded into the chart fills it
    // without growing its arrays again and again.
    void reserve(int ch, qsizetype samples);

    // At most this many samples per channel, the oldest dropped first; 0 keeps everything.
    void setCapacity(qsizetype samplesPerChannel);
    qsizetype capacity() const { return m_capacity; }
    // Keeps only the samples within `seconds` of each channel's newest one, plus the one just
    // before them so a line still enters a window of that span from its left edge; 0 keeps all.
    void setKeepSpan(double seconds);
    double keepSpan() const { return m_keepSpan; }

    qsizetype size(int ch) const;
    bool isEmpty() const;
    // Sample i (0 .. size - 1) of channel ch; no range check beyond an assertion.
    double time(int ch, qsizetype i) const;
    double value(int ch, qsizetype i) const;
    // Oldest and newest time of one channel or of all channels; NaN when there is none.
    double firstTime(int ch) const;
    double lastTime(int ch) const;
    double firstTime() const;
    double lastTime() const;

    // Index of the first sample at or after t (size when none).
    qsizetype lowerBound(int ch, double t) const;
    // Index of the first sample after t (size when none).
    qsizetype upperBound(int ch, double t) const;
    // Index of the sample nearest to t, the earlier one on a tie; -1 when the channel is empty.
    qsizetype nearestIndex(int ch, double t) const;

    // Summary of the samples with index in [from, to) (clamped to the channel).
    Bucket summarize(int ch, qsizetype from, qsizetype to) const;
    // Splits the time range [t0, t1] into `count` equal columns and summarises each: column c holds
    // the samples with t0 + (t1 - t0) * c / count <= t < t0 + (t1 - t0) * (c + 1) / count, the
    // last column also those at exactly t1. `out` is resized to count.
    void columns(int ch, double t0, double t1, int count, std::vector<Bucket>& out) const;
    // Count, min, max and mean of the samples with index in [from, to) (clamped to the channel).
    Stats stats(int ch, qsizetype from, qsizetype to) const;

    // Grows with every change of the samples; a view compares it to skip needless repaints.
    quint64 revision() const { return m_revision; }

private:
    static constexpr int kLevels = 4;
    static constexpr qsizetype kBlock = 32;
    struct Channel {
        // Shared with the other channels of a time axis until one of them changes: a shared
        // vector is never changed in place (ownTimes gives the channel a copy of its own first).
        std::shared_ptr<std::vector<double>> times = std::make_shared<std::vector<double>>();
        std::vector<double> v;
        qsizetype begin = 0; // samples before it were dropped and wait for the next compaction
        std::vector<double> mins[kLevels];
        std::vector<double> maxs[kLevels];
        const std::vector<double>& t() const { return *times; }
        std::vector<double>& ownTimes();
    };
    void addToLevels(Channel& c, qsizetype at, double v);
    // The summaries again from sample `from` on (the blocks that hold it summed anew).
    void rebuildLevelsFrom(Channel& c, qsizetype from);
    void rebuildLevels(Channel& c);
    void trim(Channel& c);
    void dropFront(Channel& c, qsizetype count);
    void rangeMinMax(const Channel& c, qsizetype lo, qsizetype hi, double& mn, double& mx) const;
    const Channel* channel(int ch) const;

    std::vector<Channel> m_channels;
    qsizetype m_capacity = 0;
    double m_keepSpan = 0;
    quint64 m_revision = 0;
};

} // namespace zrv

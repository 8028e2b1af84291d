#pragma once
// The trend recorder's acquisition loop: it runs inside "Trender On", reads each node once per
// round of six channels (one request per signal block its channels need), gates sampling by the
// trigger and the long-term window, and hands every sampled value to the chart, the export ring
// and the recording. Stop, close and a failed read act through the stop flag, which the loop
// tests once per pass and the link tests inside every wait. No widgets: the window plots what
// the callbacks give it.
#include "live_reading.h"
#include "sample_source.h"
#include "trend_acquisition.h"

#include <QDateTime>
#include <functional>

namespace zrv {

class SignalTable;

using TrendPollEntries = std::array<PollEntry, kTrendChannels>;

class TrendLoop {
public:
    enum class Result {
        Stopped,       // stop flag seen
        LinkLost,      // the link went offline during a read ("Communication has been lost.")
        ReadFailed,    // a read failed on a link that is still there
        RecordStopped, // the recording asked to stop (full, or a write error it has reported)
        Refused,       // a loop is still running
        NoSignal,      // no channel has a signal
        PrepareFailed, // a rating basis could not be read
    };

    explicit TrendLoop(SignalTable& table);

    // The rating bases are loaded and the loop is about to start (the channels are set up).
    std::function<void()> prepared;
    // Called at every pass after the user interface's events were processed.
    std::function<void()> passStarted;
    // A new time point at channel 1 of a sampling pass; full: the chart reached its 50,000 points
    // and is to be cleared first.
    std::function<void(const QDateTime& at, bool full)> pointOpened;
    // Channel n (1..6) sampled: value, signal maximum and minimum (scaled by slot n).
    std::function<void(int channel, fixed_t value, fixed_t maximum, fixed_t minimum)> plot;
    // Every sampling pass: the six last values (the export ring).
    std::function<void(const QDateTime& at, const TrendValues& values)> sampled;
    // Recording: one record every divider rounds; false stops the loop (the recording has said why).
    std::function<bool(const TrendValues& values, TrendTriggerFlags& trigger)> record;
    // End of a round of six channels (repaint).
    std::function<void()> roundEnded;
    // A round ended outside the long-term window: nothing to read until it opens, so the caller
    // lets some time pass (processing events) rather than spin through empty passes for hours.
    std::function<void()> outsideWindow;
    // The clock (tests); empty: the system's.
    std::function<QDateTime()> clock;

    // The long-term recording window (invalid ends: open); outside it nothing is sampled.
    bool longTerm = false;
    QDateTime windowStart;
    QDateTime windowStop;

    // "Trender On": nodes and signal rows of channels 1..6 (row 0: no signal). loadRating reads
    // the rating basis of channel n from its node into slot n; a demonstration source needs none.
    Result run(SampleSource& source, const std::array<std::uint8_t, kTrendChannels>& nodes,
               const std::array<int, kTrendChannels>& rows,
               const std::function<bool(int channel, std::uint8_t node)>& loadRating);

    void requestStop();
    bool running() const { return m_running; }
    // Acquisition is under way (cleared at once by requestStop).
    bool active() const { return m_active; }
    CancelFlag& stopRequest() { return m_stop; }

    TriggerGate& trigger() { return m_gate; }
    AcquisitionState& state() { return m_state; }
    const TrendPollEntries& entries() const { return m_entries; }
    const TrendValues& lastValues() const { return m_last; }
    // Completed rounds of six channels since the start.
    std::uint64_t rounds() const { return m_rounds; }

private:
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    // Reads the node of channel c unless read in this round, caching every channel of its slot.
    SampleSource::ReadResult readChannelNode(SampleSource& source, int c);

    SignalTable& m_table;
    TrendPollEntries m_entries{};
    TriggerGate m_gate;
    AcquisitionState m_state;
    TrendValues m_last{};
    CancelFlag m_stop{false};
    bool m_running = false;
    bool m_active = false;
    std::uint64_t m_rounds = 0;
    std::array<bool, 256> m_readThisRound{};
};

} // namespace zrv

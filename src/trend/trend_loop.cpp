/*
 * Runs the trend recorder's acquisition as one blocking loop that handles one channel per pass, in
 * the order AcquisitionState gives, with six passes to a round. Each node is read at most once per
 * round. The first channel that needs a node reads it and stores the value of every channel
 * sharing its slot in the poll entries, and later channels take those stored values. The trigger
 * gate and the long-term window decide whether a pass samples. The stop flag, set by requestStop,
 * a failed read or the recording, ends the loop at its next check.
 */
#include "trend_loop.h"

#include "signal_table.h"

#include <optional>

namespace zrv {

TrendLoop::TrendLoop(SignalTable& table) : m_table(table) {}

// This can be called from a callback inside run. The flag is tested after each wait and each read,
// and m_active drops at once, so active() reports false before the loop returns.
void TrendLoop::requestStop()
{
    m_stop.store(true);
    m_state.requestStop();
    m_active = false;
}

SampleSource::ReadResult TrendLoop::readChannelNode(SampleSource& source, int c)
{
    const PollEntry& e = m_entries[static_cast<std::size_t>(c - 1)];
    // If the node was already read in this round, the values stored at that read stand, and Read
    // is reported without a new request. The cache is cleared when a new round starts.
    if (m_readThisRound[e.NodeAddress])
        return SampleSource::ReadResult::Read;
    // The block mask comes from the entry that NodeSlot names, not from channel c's own entry.
    const PollEntry& slot = m_entries[static_cast<std::size_t>(e.NodeSlot - 1)];
    const auto r = source.readNode(e.NodeAddress, slot.BlockMask, &m_stop);
    if (r != SampleSource::ReadResult::Read)
        return r;
    m_readThisRound[e.NodeAddress] = true;
    // Every channel of this node takes its value now, scaled by its own slot, so that a later
    // read of another node cannot change it.
    const std::uint8_t previous = m_table.ScalingSlot;
    for (int j = 1; j <= kTrendChannels; ++j) {
        PollEntry& other = m_entries[static_cast<std::size_t>(j - 1)];
        if (!other.Active || other.NodeSlot != e.NodeSlot)
            continue;
        m_table.ScalingSlot = static_cast<std::uint8_t>(j);
        other.Value = source.value(other.SignalRow);
        other.HasValue = true;
    }
    m_table.ScalingSlot = previous;
    return r;
}

TrendLoop::Result TrendLoop::run(SampleSource& source, const std::array<std::uint8_t, kTrendChannels>& nodes,
                                 const std::array<int, kTrendChannels>& rows,
                                 const std::function<bool(int, std::uint8_t)>& loadRating)
{
    if (m_running)
        return Result::Refused;
    bool anySignal = false;
    for (int r : rows)
        anySignal = anySignal || r > 0;
    if (!anySignal)
        return Result::NoSignal;

    // Sets m_running for the call and clears both m_running and m_active on every return,
    // PrepareFailed included.
    struct Running {
        TrendLoop& l;
        explicit Running(TrendLoop& loop) : l(loop) { l.m_running = true; }
        ~Running()
        {
            l.m_running = false;
            l.m_active = false;
        }
    } running(*this);

    // A second "Trender On" must run: the flag the last stop left is cleared here.
    m_stop.store(false);
    m_state.begin();
    m_rounds = 0;
    m_last = TrendValues{};
    m_entries = BuildPollEntriesOf<kTrendChannels>(m_table, nodes, rows);
    m_active = true;

    // A rating basis that cannot be read leaves the stop flag set and returns before any pass.
    if (loadRating) {
        for (int n = 1; n <= kTrendChannels; ++n) {
            const PollEntry& e = m_entries[static_cast<std::size_t>(n - 1)];
            if (e.Active && !loadRating(n, e.NodeAddress)) {
                m_stop.store(true);
                return Result::PrepareFailed;
            }
        }
    }
    if (prepared)
        prepared();
    std::optional<ViewPollingScope> polling;
    if (!source.generated())
        polling.emplace();

    Result result = Result::Stopped;
    for (;;) {
        source.pace(&m_stop);
        if (passStarted)
            passStarted();
        if (m_stop.load() || m_state.stopRequested())
            break;
        // True when the round restarts at channel 1: the per-round node cache is emptied and the
        // round counter grows.
        if (m_state.nextChannel()) {
            m_readThisRound.fill(false);
            ++m_rounds;
        }
        const int s = m_state.channel();
        bool sampling = true;

        // An armed gate needs the trigger channel's current value, so every active channel's node
        // is read first, stopping at the first failure. The gate gets no value if a read failed,
        // if the trigger channel is outside 1..6, or if it has no value. These reads also serve
        // the sampling below, which then finds each node already read.
        if (m_gate.armed()) {
            bool ok = true;
            for (int n = 1; n <= kTrendChannels && ok; ++n) {
                if (m_entries[static_cast<std::size_t>(n - 1)].Active)
                    ok = readChannelNode(source, n) == SampleSource::ReadResult::Read;
            }
            std::optional<fixed_t> v;
            const int tc = m_gate.channel();
            if (ok && tc >= 1 && tc <= kTrendChannels && m_entries[static_cast<std::size_t>(tc - 1)].HasValue)
                v = m_entries[static_cast<std::size_t>(tc - 1)].Value;
            sampling = m_gate.evaluate(v, m_state.trigger);
        }
        const QDateTime at = now();
        const bool inside = m_state.insideWindow(longTerm, at, windowStart, windowStop, m_state.trigger);
        if (!inside)
            sampling = false;

        // A time point opens only at channel 1, so the six values of a round belong to one point.
        if (sampling && s == 1) {
            const bool full = m_state.openTimePoint();
            if (pointOpened)
                pointOpened(at, full);
        }

        if (sampling) {
            PollEntry& e = m_entries[static_cast<std::size_t>(s - 1)];
            if (!e.Active) {
                m_last[static_cast<std::size_t>(s - 1)] = 0;
            } else {
                m_table.ScalingSlot = static_cast<std::uint8_t>(s);
                const auto r = readChannelNode(source, s);
                // A failure after the stop flag was set leaves the result Stopped instead of a
                // link or read error.
                if (r != SampleSource::ReadResult::Read) {
                    if (m_stop.load())
                        break;
                    result = r == SampleSource::ReadResult::LinkLost ? Result::LinkLost : Result::ReadFailed;
                    m_stop.store(true);
                    break;
                }
                if (m_stop.load())
                    break;
                const fixed_t maximum = m_table.SignalMaximum(e.SignalRow);
                const fixed_t minimum = m_table.SignalMinimum(e.SignalRow);
                m_last[static_cast<std::size_t>(s - 1)] = e.Value;
                if (plot)
                    plot(s, e.Value, maximum, minimum);
            }
            if (sampled)
                sampled(at, m_last);
            // A record is written only at channel 6 and only when the divider's countRound gives
            // true.
            if (record && s == kTrendChannels && m_state.divider && m_state.divider->countRound()) {
                if (!record(m_last, m_state.trigger)) {
                    result = Result::RecordStopped;
                    m_stop.store(true);
                }
            }
        }
        if (s == kTrendChannels && roundEnded)
            roundEnded();
        if (s == kTrendChannels && !inside && outsideWindow)
            outsideWindow();
        if (m_stop.load())
            break;
    }
    return result;
}

} // namespace zrv

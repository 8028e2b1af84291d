#include "monitor_loop.h"

#include "signal_table.h"

#include <bitset>

namespace zrv {

void MonitorLoop::requestStop()
{
    m_stop.store(true);
    m_active = false;
    m_demo = false;
}

MonitorLoop::Result MonitorLoop::run(SampleSource& source, const std::array<std::uint8_t, kMeterCount>& nodes,
                                     const std::array<int, kMeterCount>& rows)
{
    // A stop followed by a start while a nested request still waits would otherwise start a
    // second loop inside the first and clear the first one's stop flag.
    if (m_running)
        return Result::Refused;
    bool anySignal = false;
    for (int r : rows)
        anySignal = anySignal || r > 0;
    if (!anySignal)
        return Result::NoSignal;

    struct Running {
        MonitorLoop& l;
        explicit Running(MonitorLoop& loop) : l(loop) { l.m_running = true; }
        ~Running()
        {
            l.m_running = false;
            l.m_active = false;
            l.m_demo = false;
        }
    } running(*this);

    m_stop.store(false);
    m_rounds = 0;
    const bool demo = source.generated();
    m_demo = demo;
    m_active = !demo;
    m_entries = BuildPollEntries(m_table, nodes, rows);

    if (!source.prepare(m_entries, &m_stop)) {
        m_stop.store(true);
        return Result::PrepareFailed;
    }
    std::optional<ViewPollingScope> polling;
    if (!demo)
        polling.emplace();

    // Meters that will get no value show none from the start, never an old one.
    for (int i = 0; i < kMeterCount; ++i) {
        if (rows[i] > 0 && !m_entries[i].Active && meterUpdated) {
            m_table.ScalingSlot = static_cast<std::uint8_t>(i + 1);
            meterUpdated(i + 1, NoMeterValue(m_table, rows[i]));
        }
    }

    int c = 0;
    std::bitset<256> readThisRound;
    Result result = Result::Stopped;
    for (;;) {
        source.pace(&m_stop);
        if (passStarted)
            passStarted();
        if (c >= kMeterCount) {
            c = 1;
            readThisRound.reset();
            ++m_rounds;
        } else {
            ++c;
        }
        if (m_stop.load())
            break;

        PollEntry& e = m_entries[c - 1];
        if (e.Active) {
            m_table.ScalingSlot = static_cast<std::uint8_t>(c);
            if (!readThisRound.test(e.NodeAddress)) {
                const PollEntry& slot = m_entries[e.NodeSlot - 1];
                const auto r = source.readNode(e.NodeAddress, slot.BlockMask, &m_stop);
                if (r != SampleSource::ReadResult::Read) {
                    if (m_stop.load())
                        break;
                    result = r == SampleSource::ReadResult::LinkLost ? Result::LinkLost : Result::ReadFailed;
                    m_stop.store(true);
                    break;
                }
                readThisRound.set(e.NodeAddress);
                // Every meter of this node takes its value now, scaled by its own slot, so that
                // a later read of another node cannot change what it shows.
                for (int j = 0; j < kMeterCount; ++j) {
                    PollEntry& other = m_entries[j];
                    if (!other.Active || other.NodeSlot != e.NodeSlot)
                        continue;
                    m_table.ScalingSlot = static_cast<std::uint8_t>(j + 1);
                    other.Value = source.value(other.SignalRow);
                    other.HasValue = true;
                }
                m_table.ScalingSlot = static_cast<std::uint8_t>(c);
            }
            if (meterUpdated) {
                meterUpdated(c, e.HasValue ? ComputeMeterValue(m_table, e.SignalRow, e.Value, demo)
                                           : NoMeterValue(m_table, e.SignalRow));
            }
        }
        if (m_stop.load())
            break;
    }
    return result;
}

} // namespace zrv

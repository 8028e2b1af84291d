/*
 * Runs one heartbeat tick of the link. It expires access marks and, when online and nothing else
 * holds the link, reads the node's relay status into lamps shared with the display. A good answer
 * toggles the heartbeat lamp and sets the trip and alarm lamps from bits 0 and 1. A failure either
 * marks the tick failed or, when the port is gone or never answered, closes communications and
 * calls the went-offline callback.
 */
#include "heartbeat.h"

#include "busy_counter.h"

namespace zrv {

void LinkHeartbeat::changed()
{
    if (m_changed)
        m_changed();
}

LinkHeartbeat::TickResult LinkHeartbeat::Tick()
{
    m_link.ExpireAccessMarks();
    if (!m_link.Online()) {
        m_lamps.heartbeatOn = false;
        changed();
        return TickResult::Skipped;
    }
    // Multi-drop, a running scan, a read already in progress, a busy counter or a polling view
    // each skip the tick without calling changed.
    if (m_link.IsMultiDrop() || m_link.ScanRunning || m_link.HeartbeatReading || BusyCounter::busy()
        || (m_viewPolling && m_viewPolling()))
        return TickResult::Skipped;

    TickResult result = TickResult::Read;
    {
        BusyScope busy;
        m_link.HeartbeatReading = true;
        m_lamps.heartbeatVisible = true;
        fixed_t value = 0;
        const std::uint8_t node = m_link.NodeAddress();
        const bool ok = m_link.link().ReadDependencyValue(node, deiRelayStatus, value, nullptr, vmoAutoIgnoreError);
        // Cleared right after the read, whatever its result.
        m_link.HeartbeatReading = false;
        if (ok) {
            // The lamp blinks with answers, not with attempts.
            m_lamps.heartbeatOn = !m_lamps.heartbeatOn;
            const auto bits = Fixed(value).wholePart();
            m_lamps.lastTripVisible = (bits & 1) != 0;
            m_lamps.lastAlarmVisible = (bits & 2) != 0;
            m_lamps.node = node;
        } else if (!m_link.IsConnected() || !m_link.Answered()) {
            // The port is gone, or nothing behind it has ever answered: not online to a starter.
            result = TickResult::WentOffline;
        } else {
            m_lamps.heartbeatOn = false;
            result = TickResult::Failed;
        }
    }
    // Closing happens after the busy scope has ended.
    if (result == TickResult::WentOffline) {
        m_link.Close_Communications();
        m_lamps.heartbeatOn = false;
        if (m_wentOffline)
            m_wentOffline();
    }
    changed();
    return result;
}

} // namespace zrv

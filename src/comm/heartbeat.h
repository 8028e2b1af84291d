#pragma once
// The periodic link check of the main window: every 2500 ms it expires the access-code marks and,
// on a single link that nothing else is using, reads the starter's relay status to blink the
// heartbeat lamp and to show the last-trip and last-alarm lamps; when the port or connection has
// gone it takes the program offline. The main window drives Tick() from its timer and draws
// lamps().
#include "serial_setup.h"

#include <functional>

namespace zrv {

inline constexpr int kHeartbeatIntervalMs = 2500;

// The three lamps of the main window as data.
struct HeartbeatLamps {
    bool heartbeatVisible = false; // "Serial Heartbeat"
    bool heartbeatOn = false;      // toggles on every read while the link is healthy
    bool lastTripVisible = false;  // red: relay status bit 0
    bool lastAlarmVisible = false; // yellow: relay status bit 1
    std::uint8_t node = 0;         // the node both lamps belong to (their click opens its last trip)
    friend bool operator==(const HeartbeatLamps&, const HeartbeatLamps&) = default;
};

class LinkHeartbeat {
public:
    enum class TickResult {
        Skipped,  // multi-drop, offline or the link in use
        Read,     // the relay status was read
        Failed,   // the read failed, the link is still there
        WentOffline,
    };

    explicit LinkHeartbeat(TSerialSetup& link) : m_link(link) {}

    // Whether a view polls the link now (monitor panel running, trend recorder recording, status
    // window polling). Unset: none does.
    void setViewPolling(std::function<bool()> polling) { m_viewPolling = std::move(polling); }
    // Called after the heartbeat took the program offline (the main window hides its network
    // toolbar and refreshes the online button, as its own online button would).
    void setWentOffline(std::function<void()> wentOffline) { m_wentOffline = std::move(wentOffline); }
    // Called whenever the lamps changed (and when offline, for the status bar).
    void setLampsChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    TickResult Tick();
    const HeartbeatLamps& lamps() const { return m_lamps; }

private:
    void changed();

    TSerialSetup& m_link;
    HeartbeatLamps m_lamps;
    std::function<bool()> m_viewPolling;
    std::function<void()> m_wentOffline;
    std::function<void()> m_changed;
};

} // namespace zrv

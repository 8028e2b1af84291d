#pragma once
// The polling loop of the monitor panel: it runs inside the start command, reads each node once
// per round of four meters (one request per signal block the node's meters need) and hands every
// meter its value. Stop, close and the demonstration act through the stop flag, which the loop
// tests once per pass and the link tests inside every wait.
#include "live_reading.h"
#include "sample_source.h"

#include <functional>

namespace zrv {

class SignalTable;

class MonitorLoop {
public:
    enum class Result {
        Stopped,       // stop flag seen
        LinkLost,      // the link went offline during a read
        ReadFailed,    // a read failed on a link that is still there
        Refused,       // a loop is still running (it has to end first)
        NoSignal,      // no meter has a signal selected
        PrepareFailed, // the rating bases could not be read
    };

    explicit MonitorLoop(SignalTable& table) : m_table(table) {}

    // Called for meter 1..4 whenever the meter's value was evaluated (and once at the start with
    // "-" for a meter without a value).
    std::function<void(int meter, const MeterValue&)> meterUpdated;
    // Called at the start of every pass, after the user interface's events were processed.
    std::function<void()> passStarted;

    // Runs until stopped. nodes: each meter's node address (0 none); rows: each meter's signal
    // row (0 when the selector shows no signal).
    Result run(SampleSource& source, const std::array<std::uint8_t, kMeterCount>& nodes,
               const std::array<int, kMeterCount>& rows);

    // Ends the loop at its next pass (and any request under way at its next wait).
    void requestStop();
    // Live monitoring is under way (cleared at once by requestStop).
    bool MonitorActive() const { return m_active; }
    // Generated values are being shown.
    bool DemoRunning() const { return m_demo; }
    // The loop has not returned yet (a stop was requested but its pass has not come).
    bool running() const { return m_running; }
    CancelFlag& stopRequest() { return m_stop; }
    const PollEntries& entries() const { return m_entries; }
    // Completed rounds of four meters since the start (for benchmarks and tests).
    std::uint64_t rounds() const { return m_rounds; }

private:
    SignalTable& m_table;
    PollEntries m_entries{};
    CancelFlag m_stop{false};
    bool m_active = false;
    bool m_demo = false;
    bool m_running = false;
    std::uint64_t m_rounds = 0;
};

} // namespace zrv

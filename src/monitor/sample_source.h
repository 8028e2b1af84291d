#pragma once
// Where live values come from: the starter over the link, or generated values for a
// demonstration without a starter. The polling loops (monitor panel, trend recorder, status view)
// read through this interface and do not care which one they have.
#include "live_reading.h"

#include <QString>
#include <functional>

namespace zrv {

class Project;
class TSerialSetup;
class WaitClock;

class SampleSource {
public:
    enum class ReadResult { Read, Failed, LinkLost };

    virtual ~SampleSource() = default;

    // Makes the rating bases of the active entries ready (slot n for meter n). False when a
    // node did not answer; the caller says so.
    virtual bool prepare(const PollEntries& entries, const CancelFlag* cancel) = 0;
    // Reads the blocks of the mask from the node into the signal table. Failed: this read did
    // not succeed; LinkLost: the link went offline (the caller tells the user).
    virtual ReadResult readNode(std::uint8_t node, int blockMask, const CancelFlag* cancel) = 0;
    // The value of a row as the last read left it (scaled by the current slot); a demonstration
    // source generates a new one each call.
    virtual fixed_t value(int row) = 0;
    // True for generated values (their units and limits are the demonstration's).
    virtual bool generated() const = 0;
    // Waits before the next pass, processing the user interface's events. The link's sources
    // return at once (the request times pace the loop); the demonstration waits its tick.
    virtual void pace(const CancelFlag* cancel) = 0;
    // Node address of a meter when the link is not a network (the configured address); a
    // demonstration gives each meter a node of its own.
    virtual std::uint8_t singleNode(int meter) const = 0;
};

// The starter over the program's link (requests with vmoAutoIgnoreError; no error window).
class LiveSampleSource final : public SampleSource {
public:
    LiveSampleSource(Project& project, TSerialSetup& link) : m_project(project), m_link(link) {}
    bool prepare(const PollEntries& entries, const CancelFlag* cancel) override;
    ReadResult readNode(std::uint8_t node, int blockMask, const CancelFlag* cancel) override;
    fixed_t value(int row) override;
    bool generated() const override { return false; }
    void pace(const CancelFlag* cancel) override;
    std::uint8_t singleNode(int meter) const override;

private:
    Project& m_project;
    TSerialSetup& m_link;
};

// Generated values of the catalogue's demonstration rules: one meter per 100 ms tick, so each
// of four meters changes every 400 ms.
class DemoSampleSource final : public SampleSource {
public:
    static constexpr int kTickMs = 100;
    explicit DemoSampleSource(Project& project, WaitClock* clock = nullptr) : m_project(project), m_clock(clock) {}
    bool prepare(const PollEntries& entries, const CancelFlag* cancel) override;
    ReadResult readNode(std::uint8_t, int, const CancelFlag*) override { return ReadResult::Read; }
    fixed_t value(int row) override;
    bool generated() const override { return true; }
    void pace(const CancelFlag* cancel) override;
    std::uint8_t singleNode(int meter) const override { return static_cast<std::uint8_t>(meter); }
    void setTickMs(int ms) { m_tickMs = ms; }

private:
    Project& m_project;
    WaitClock* m_clock;
    int m_tickMs = kTickMs;
};

} // namespace zrv

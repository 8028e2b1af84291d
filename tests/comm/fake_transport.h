#pragma once
// A byte-scripted port for the client's tests, on a virtual clock: every write takes the next
// scripted reply, whose segments arrive at set times after the write. Waiting advances the clock,
// so delays and time-outs are exact and cost no real time.
#include "transport.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zrv::test {

class FakeClock final : public WaitClock {
public:
    qint64 now = 0;
    qint64 nowMs() override { return now; }
    void sleepMs(int ms) override { now += ms; }
};

struct Segment {
    qint64 afterMs = 0; // after the write
    QByteArray bytes;
};

// The line the client's port talks to; the test keeps it, the client owns a FakePort on it.
class FakeLine {
public:
    explicit FakeLine(FakeClock& clock) : m_clock(clock) {}

    // The reply to the next write that has none yet: one segment, several, or none at all.
    void reply(const QByteArray& bytes, qint64 afterMs = 1) { m_replies.push_back({{afterMs, bytes}}); }
    void replySegments(std::vector<Segment> segments) { m_replies.push_back(std::move(segments)); }
    void noReply() { m_replies.push_back({}); }
    // Bytes that arrive at an absolute time, whatever is written (late or stray data).
    void inject(const QByteArray& bytes, qint64 atMs) { m_pending.push_back({atMs, bytes}); }

    bool echo = false;          // the line echoes every write at once
    bool openResult = true;
    bool connected = true;
    bool reconnectResult = true; // what a reconnect achieves
    int failWrites = 0;         // that many writes fail
    bool failWaits = false;     // a wait reports the connection broken
    std::function<void(int)> onWrite; // after write n (0-based)

    std::vector<QByteArray> writes;
    std::vector<qint64> writeTimes;
    std::vector<qint64> readSizes; // maxBytes of every read
    int opens = 0;
    int closes = 0;
    int reconnects = 0;
    int clears = 0;
    qint64 bytesRead = 0;
    int repliesLeft() const { return static_cast<int>(m_replies.size()); }

    // ---- what FakePort forwards ----
    bool write(const QByteArray& bytes);
    qint64 bytesWaiting() const;
    Transport::WaitResult waitForBytes(qint64 count, int timeoutMs);
    QByteArray read(qint64 maxBytes);
    void clearInput();
    void dropAll() { m_pending.clear(); }

private:
    struct Pending {
        qint64 at;
        QByteArray bytes;
    };
    FakeClock& m_clock;
    std::deque<std::vector<Segment>> m_replies;
    std::vector<Pending> m_pending; // kept in arrival order
};

class FakePort final : public Transport {
public:
    explicit FakePort(FakeLine& line) : m_line(line) {}
    bool open() override
    {
        ++m_line.opens;
        m_open = m_line.openResult;
        return m_open;
    }
    bool close() override
    {
        ++m_line.closes;
        m_open = false;
        return true;
    }
    bool isOpen() const override { return m_open; }
    bool isConnected() const override { return m_open && m_line.connected; }
    bool write(const QByteArray& bytes) override { return m_open && m_line.write(bytes); }
    qint64 bytesWaiting() override { return m_line.bytesWaiting(); }
    WaitResult waitForBytes(qint64 count, int timeoutMs) override { return m_line.waitForBytes(count, timeoutMs); }
    QByteArray read(qint64 maxBytes) override { return m_line.read(maxBytes); }
    void clearInput() override { m_line.clearInput(); }
    bool reconnect() override
    {
        ++m_line.reconnects;
        m_line.dropAll();
        m_line.connected = m_line.reconnectResult;
        return m_line.reconnectResult;
    }
    QString errorString() const override { return m_open ? QString() : QStringLiteral("fake port refused"); }

private:
    FakeLine& m_line;
    bool m_open = false;
};

// Hex text "01 03 00 00" to bytes.
QByteArray hex(const char* text);
// Frames for the scripted replies.
QByteArray rtu(const QByteArray& body, bool invert = false);
QByteArray mbap(std::uint16_t tid, std::uint8_t unit, const QByteArray& pdu, int lengthOverride = -1);
QByteArray asciiFrame(const QByteArray& body);
// Register values as the data of a read response: byte count and big-endian words.
QByteArray registerData(const std::vector<std::uint16_t>& values);

} // namespace zrv::test

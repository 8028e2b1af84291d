/*
 * Scripted line behind FakePort, plus helpers that build frames for its scripts. write records
 * each write and schedules the next scripted reply relative to the current virtual time.
 * bytesWaiting, read and clearInput see only bytes whose time has come, and waitForBytes moves the
 * clock forward to the moment enough bytes exist, or by the whole time-out. The helpers build RTU,
 * MBAP and ASCII frames and register payloads.
 */
#include "fake_transport.h"

#include "modbus_checksum.h"
#include "modbus_frame.h"

#include <algorithm>

namespace zrv::test {

bool FakeLine::write(const QByteArray& bytes)
{
    // A failed write is not recorded and uses up no scripted reply.
    if (failWrites > 0) {
        --failWrites;
        return false;
    }
    const qint64 now = m_clock.now;
    writes.push_back(bytes);
    writeTimes.push_back(now);
    // The echo is queued at the write time itself, so it arrives no later than any reply.
    if (echo)
        m_pending.push_back({now, bytes});
    if (!m_replies.empty()) {
        for (const Segment& s : m_replies.front())
            m_pending.push_back({now + s.afterMs, s.bytes});
        m_replies.pop_front();
    }
    // The stable sort keeps bytes with equal times in queue order, so an echo stays ahead of a
    // reply due at the same time, and injected bytes merge in by time.
    std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    if (onWrite)
        onWrite(static_cast<int>(writes.size()) - 1);
    return true;
}

qint64 FakeLine::bytesWaiting() const
{
    qint64 n = 0;
    for (const Pending& p : m_pending)
        if (p.at <= m_clock.now)
            n += p.bytes.size();
    return n;
}

Transport::WaitResult FakeLine::waitForBytes(qint64 count, int timeoutMs)
{
    if (failWaits)
        return Transport::WaitResult::Failed;
    qint64 n = 0;
    // Counts bytes in arrival order, including ones not yet due. Example: at now 10, a 5-byte
    // segment due at 12 and a 100 ms time-out give Ready and set now to 12; if the segment is due
    // at 200 the result is TimedOut and now becomes 110.
    for (const Pending& p : m_pending) {
        n += p.bytes.size();
        if (n >= count) {
            if (p.at <= m_clock.now + timeoutMs) {
                m_clock.now = std::max(m_clock.now, p.at);
                return Transport::WaitResult::Ready;
            }
            break;
        }
    }
    m_clock.now += timeoutMs;
    return Transport::WaitResult::TimedOut;
}

QByteArray FakeLine::read(qint64 maxBytes)
{
    readSizes.push_back(maxBytes);
    QByteArray out;
    // Takes only segments that have arrived. A segment cut short by maxBytes keeps its remainder
    // at the front for the next read.
    while (!m_pending.empty() && m_pending.front().at <= m_clock.now && out.size() < maxBytes) {
        Pending& p = m_pending.front();
        const qint64 take = std::min<qint64>(maxBytes - out.size(), p.bytes.size());
        out += p.bytes.first(take);
        p.bytes.remove(0, take);
        if (p.bytes.isEmpty())
            m_pending.erase(m_pending.begin());
    }
    bytesRead += out.size();
    return out;
}

void FakeLine::clearInput()
{
    ++clears;
    // Only bytes that have already arrived are discarded; bytes scheduled for later still arrive.
    std::erase_if(m_pending, [this](const Pending& p) { return p.at <= m_clock.now; });
}

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QByteArray rtu(const QByteArray& body, bool invert) { return body + crcBytes(body, invert); }

QByteArray mbap(std::uint16_t tid, std::uint8_t unit, const QByteArray& pdu, int lengthOverride)
{
    QByteArray b;
    // The MBAP length counts the unit byte plus the PDU unless overridden, so a 5-byte PDU gives
    // 6; the two zero bytes after the transaction id are the protocol id.
    const int len = lengthOverride >= 0 ? lengthOverride : static_cast<int>(pdu.size()) + 1;
    b.append(static_cast<char>(tid >> 8)).append(static_cast<char>(tid & 0xFF));
    b.append('\0').append('\0');
    b.append(static_cast<char>((len >> 8) & 0xFF)).append(static_cast<char>(len & 0xFF));
    b.append(static_cast<char>(unit));
    return b + pdu;
}

QByteArray asciiFrame(const QByteArray& body)
{
    return encodeAsciiAdu(body + QByteArray(1, static_cast<char>(modbusLrc(body))));
}

QByteArray registerData(const std::vector<std::uint16_t>& values)
{
    QByteArray b;
    b.append(static_cast<char>(values.size() * 2));
    for (auto v : values)
        b.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
    return b;
}

} // namespace zrv::test

/*
 * Keeps a durable first-in first-out queue of outgoing messages in an append-only file. open
 * replays the valid records into m_entries and cuts off a damaged tail. push appends a record and
 * an entry, making room mostly at the expense of readings. nextToSend, markSent, acknowledge and
 * resendOlderThan move entries through in flight (with a message id) to done, and popDone drops
 * finished entries from the front. Removed entries leave dead records in the file, counted by
 * m_deadInFile; rewriteFile compacts the file, and an empty queue truncates it. m_liveBytes sums
 * costOf over unfinished entries and is checked against m_limit.
 */
#include "store_queue.h"

#include "private_file.h"

#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zrv::gateway {

namespace {

// A record: "ZQ", the length of what follows up to the check, kind, retain, topic length (16
// bits), topic, payload, then FNV-1a of kind..payload. A record cut short by a crash fails its
// check and ends what is read.
constexpr char kMagic[2] = {'Z', 'Q'};
// Magic plus the 32-bit big-endian body length.
constexpr int kHeaderBytes = 2 + 4;
constexpr int kCheckBytes = 4;
// Caps one body on reading, and bounds the accepted file size in open.
constexpr quint32 kMaxRecordBytes = 16 * 1024 * 1024;

// 32-bit FNV-1a with its standard offset basis and prime.
quint32 fnv1a(const char* data, qsizetype n)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i) {
        h ^= static_cast<quint8>(data[i]);
        h *= 16777619u;
    }
    return h;
}

// Relies on Reading and Gateway being the lowest and highest values of the enum.
bool validKind(quint8 k) { return k >= static_cast<quint8>(MessageKind::Reading) && k <= static_cast<quint8>(MessageKind::Gateway); }

} // namespace

StoreQueue::~StoreQueue() { close(); }

QByteArray StoreQueue::encode(const OutMessage& m)
{
    // Cut to 65535 bytes so the length fits 16 bits.
    const QByteArray topic = m.topic.toUtf8().left(0xFFFF);
    QByteArray body;
    body.reserve(4 + topic.size() + m.payload.size());
    body.append(static_cast<char>(m.kind));
    body.append(m.retain ? '\1' : '\0');
    char len16[2];
    qToBigEndian<quint16>(static_cast<quint16>(topic.size()), len16);
    body.append(len16, 2);
    body.append(topic);
    body.append(m.payload);
    QByteArray record;
    record.reserve(kHeaderBytes + body.size() + kCheckBytes);
    record.append(kMagic, 2);
    char len32[4];
    // Example: topic "a/b" and a 5-byte payload give a body of 1+1+2+3+5 = 12 bytes and a record
    // of 2+4+12+4 = 22 bytes.
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), len32);
    record.append(len32, 4);
    record.append(body);
    char check[4];
    qToBigEndian<quint32>(fnv1a(body.constData(), body.size()), check);
    record.append(check, 4);
    return record;
}

bool StoreQueue::open(const QString& path, qint64 limitBytes, QString* error, QString* note)
{
    close();
    m_path = path;
    m_limit = limitBytes;
    m_fd = OpenPrivateAppend(path, error);
    if (m_fd < 0)
        return false;
    struct stat st {};
    ::fstat(m_fd, &st);
    // A queue file larger than twice the queue and a margin is not one this program wrote.
    const qint64 maxFile = 2 * m_limit + 2 * kMaxRecordBytes;
    if (st.st_size > maxFile) {
        *error = QStringLiteral("%1 is larger than twice the queue size; not taken in (move it away to start empty)").arg(path);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    QByteArray all;
    // The whole file is read again by path into memory while m_fd stays open for appending.
    if (!ReadPrivateFile(path, maxFile, all, nullptr, error)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    qsizetype pos = 0;
    while (pos < all.size()) {
        // The first malformed record ends the scan; everything from there counts as the damaged
        // tail.
        if (all.size() - pos < kHeaderBytes + kCheckBytes || all[pos] != kMagic[0] || all[pos + 1] != kMagic[1])
            break;
        const quint32 len = qFromBigEndian<quint32>(all.constData() + pos + 2);
        // At least 4 bytes are needed for kind, retain and topic length.
        if (len < 4 || len > kMaxRecordBytes || all.size() - pos < kHeaderBytes + qsizetype(len) + kCheckBytes)
            break;
        const char* body = all.constData() + pos + kHeaderBytes;
        if (qFromBigEndian<quint32>(body + len) != fnv1a(body, len))
            break;
        const quint8 kind = static_cast<quint8>(body[0]);
        const quint16 topicLen = qFromBigEndian<quint16>(body + 2);
        // A topic length that runs past the body rejects the record.
        if (!validKind(kind) || 4u + topicLen > len)
            break;
        Entry e;
        // Ids are not stored in the file; they are given afresh in file order.
        e.id = m_nextId++;
        e.message.kind = static_cast<MessageKind>(kind);
        e.message.retain = body[1] != 0;
        e.message.topic = QString::fromUtf8(body + 4, topicLen);
        e.message.payload = QByteArray(body + 4 + topicLen, len - 4 - topicLen);
        m_liveBytes += costOf(e.message);
        m_entries.push_back(std::move(e));
        pos += kHeaderBytes + len + kCheckBytes;
    }
    // The file now counts only its valid prefix.
    m_fileBytes = pos;
    if (pos < all.size()) {
        if (note)
            *note = QStringLiteral("%1: a damaged end of %2 bytes was cut off after %3 queued messages")
                        .arg(path)
                        .arg(all.size() - pos)
                        .arg(m_entries.size());
        // Cut so that new records follow the last good one instead of garbage that would stop the
        // next replay.
        if (::ftruncate(m_fd, pos) != 0) {
            *error = QStringLiteral("%1 cannot be cut: %2").arg(path, ErrnoText(errno));
            return false;
        }
    }
    return true;
}

void StoreQueue::close()
{
    if (m_fd < 0)
        return;
    // With nothing left to send the file is emptied; otherwise dead records are compacted away.
    if (m_fileBytes != 0 && (m_entries.empty() || size() == 0)) {
        if (::ftruncate(m_fd, 0) == 0) {
            m_fileBytes = 0;
            m_deadInFile = 0;
        }
    } else if (m_deadInFile > 0) {
        QString ignored;
        // close cannot report a failure, so the reason is discarded.
        rewriteFile(&ignored);
    }
    ::close(m_fd);
    m_fd = -1;
}

bool StoreQueue::appendToFile(const QByteArray& record, QString* error)
{
    qint64 done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(m_fd, record.constData() + done, static_cast<size_t>(record.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = QStringLiteral("%1 cannot be written: %2").arg(m_path, ErrnoText(errno));
            // A record written in part fails its check when read; cut it off now.
            if (done > 0 && ::ftruncate(m_fd, m_fileBytes) != 0) {
            }
            return false;
        }
        done += n;
    }
    m_fileBytes += record.size();
    return true;
}

// Only unfinished entries are written, in order, to a new file. The old descriptor still refers to
// the replaced file, so it is swapped for one on the new file.
bool StoreQueue::rewriteFile(QString* error)
{
    QByteArray all;
    for (const Entry& e : m_entries)
        if (!e.done)
            all += encode(e.message);
    if (!WritePrivateFile(m_path, all, error))
        return false;
    // The file is new: append to it from now on.
    QString why;
    const int fd = OpenPrivateAppend(m_path, &why);
    if (fd < 0) {
        if (error)
            *error = why;
        return false;
    }
    ::close(m_fd);
    m_fd = fd;
    m_fileBytes = all.size();
    m_deadInFile = 0;
    return true;
}

bool StoreQueue::push(const OutMessage& message, QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("the queue is not open");
        return false;
    }
    const qint64 cost = costOf(message);
    // Make room: the oldest readings not handed over give way.
    for (std::size_t i = 0; m_liveBytes + cost > m_limit && i < m_entries.size();) {
        const Entry& e = m_entries[i];
        if (!e.done && !e.inFlight && e.message.kind == MessageKind::Reading) {
            if (m_dropped == 0)
                m_droppedSince = QDateTime::currentDateTime();
            ++m_dropped;
            removeEntryAt(i);
            continue;
        }
        ++i;
    }
    // Still no room: a new reading is dropped itself and counted rather than queued.
    if (m_liveBytes + cost > m_limit) {
        if (message.kind == MessageKind::Reading) {
            if (m_dropped == 0)
                m_droppedSince = QDateTime::currentDateTime();
            ++m_dropped;
            return false;
        }
        // Nothing but trips, events and digests left: they stay up to twice the size, then the
        // oldest of them give way too, so that the disk is never filled.
        for (std::size_t i = 0; m_liveBytes + cost > 2 * m_limit && i < m_entries.size();) {
            if (!m_entries[i].done && !m_entries[i].inFlight) {
                ++m_forcedDrops;
                removeEntryAt(i);
                continue;
            }
            ++i;
        }
    }
    // File first, memory second: a failed write leaves no entry behind.
    if (!appendToFile(encode(message), error))
        return false;
    Entry e;
    e.id = m_nextId++;
    e.message = message;
    m_liveBytes += cost;
    m_entries.push_back(std::move(e));
    // Entries removed from the middle leave dead records behind: rewrite before the file doubles.
    if (m_fileBytes > 2 * m_limit + 1024 * 1024) {
        QString why;
        rewriteFile(&why);
    }
    return true;
}

StoreQueue::Entry* StoreQueue::nextToSend()
{
    // The oldest entry not yet handed over; every entry before it is done or in flight.
    for (Entry& e : m_entries)
        if (!e.done && !e.inFlight)
            return &e;
    return nullptr;
}

void StoreQueue::markSent(Entry* e, int mid, qint64 nowMs)
{
    // Null and entries already in flight are ignored, so m_inFlight counts each entry once.
    if (!e || e->inFlight)
        return;
    e->inFlight = true;
    e->mid = mid;
    e->sentAtMs = nowMs;
    ++m_inFlight;
}

void StoreQueue::acknowledge(int mid)
{
    for (Entry& e : m_entries) {
        // Only an entry in flight matches; once resendOlderThan has cleared the flag, a late
        // acknowledgement of the old id finds nothing.
        if (e.inFlight && !e.done && e.mid == mid) {
            e.done = true;
            e.inFlight = false;
            --m_inFlight;
            ++m_doneCount;
            m_liveBytes -= costOf(e.message);
            break;
        }
    }
    // Only done entries at the front are popped; a done entry behind an unfinished one waits.
    popDone();
    afterRemoval();
}

int StoreQueue::resendOlderThan(qint64 nowMs, qint64 ms)
{
    int n = 0;
    for (Entry& e : m_entries) {
        // E.g. sentAtMs 1000, now 7000, ms 5000: 6000 > 5000, so the entry is sent again by
        // nextToSend.
        if (e.inFlight && !e.done && nowMs - e.sentAtMs > ms) {
            e.inFlight = false;
            --m_inFlight;
            ++n;
        }
    }
    return n;
}

void StoreQueue::removeEntryAt(std::size_t index)
{
    Entry& e = m_entries[index];
    if (!e.done)
        m_liveBytes -= costOf(e.message);
    else
        --m_doneCount;
    if (e.inFlight)
        --m_inFlight;
    // Every removed entry leaves its record in the file until the next rewrite.
    ++m_deadInFile;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void StoreQueue::popDone()
{
    while (!m_entries.empty() && m_entries.front().done) {
        m_entries.pop_front();
        --m_doneCount;
        ++m_deadInFile;
    }
}

void StoreQueue::afterRemoval()
{
    // Everything taken: the file starts again from nothing.
    if (m_entries.empty() && m_fileBytes > 0 && m_fd >= 0 && ::ftruncate(m_fd, 0) == 0) {
        m_fileBytes = 0;
        m_deadInFile = 0;
    }
}

} // namespace zrv::gateway

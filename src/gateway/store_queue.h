#pragma once
// The store-and-forward queue: every message is appended to a private file before it is handed
// to the broker, and leaves the queue when the broker has taken it (QoS 1 and 2: its
// acknowledgement; QoS 0: once sent). While the broker is away the queue grows up to its size;
// then the oldest readings give way (counted), never trips, events or the parameter digest. What a
// run leaves in the file is sent first by the next run, in order.
#include "gateway_messages.h"

#include <QDateTime>
#include <QString>
#include <deque>
#include <functional>

namespace zrv::gateway {

class StoreQueue {
public:
    StoreQueue() = default;
    ~StoreQueue();
    StoreQueue(const StoreQueue&) = delete;
    StoreQueue& operator=(const StoreQueue&) = delete;

    // Opens (or creates) the file and takes in what a previous run left; a damaged end (a write cut
    // short) is cut off and reported in *note. False and why when the file cannot be used.
    bool open(const QString& path, qint64 limitBytes, QString* error, QString* note = nullptr);
    // Writes the file anew with what is still queued, and closes it.
    void close();
    void setLimit(qint64 limitBytes) { m_limit = limitBytes; }

    // Appends a message. False when the message itself could not be kept (a reading in a queue
    // that is full of what cannot give way) or the file could not be written (then *error).
    bool push(const OutMessage& message, QString* error = nullptr);

    struct Entry {
        quint64 id = 0;
        OutMessage message;
        bool inFlight = false;
        bool done = false;
        int mid = 0;
        qint64 sentAtMs = 0;
    };
    // The oldest message not yet handed over, or nullptr.
    Entry* nextToSend();
    void markSent(Entry* e, int mid, qint64 nowMs);
    // The broker has taken message mid: it leaves the queue.
    void acknowledge(int mid);
    // Messages handed over but not taken for longer than ms are handed over again (a connection
    // lost without the client sending them again).
    int resendOlderThan(qint64 nowMs, qint64 ms);
    int inFlight() const { return m_inFlight; }

    qint64 size() const { return static_cast<qint64>(m_entries.size()) - m_doneCount; }
    qint64 bytes() const { return m_liveBytes; }
    qint64 fileBytes() const { return m_fileBytes; }
    // Readings that gave way since the count was last taken, and when the first did.
    qint64 dropped() const { return m_dropped; }
    QDateTime droppedSince() const { return m_droppedSince; }
    void clearDropped()
    {
        m_dropped = 0;
        m_droppedSince = QDateTime();
    }
    // Non-readings that had to give way beyond twice the size (a queue of nothing but events).
    qint64 forcedDrops() const { return m_forcedDrops; }

private:
    static qint64 costOf(const OutMessage& m) { return m.topic.size() * 2 + m.payload.size() + 32; }
    static QByteArray encode(const OutMessage& m);
    bool appendToFile(const QByteArray& record, QString* error);
    bool rewriteFile(QString* error);
    void removeEntryAt(std::size_t index);
    void popDone();
    void afterRemoval();

    QString m_path;
    int m_fd = -1;
    qint64 m_limit = 64LL * 1024 * 1024;
    std::deque<Entry> m_entries;
    quint64 m_nextId = 1;
    qint64 m_liveBytes = 0;
    qint64 m_fileBytes = 0;
    qint64 m_doneCount = 0;
    qint64 m_deadInFile = 0; // records in the file whose message has left the queue
    int m_inFlight = 0;
    qint64 m_dropped = 0;
    QDateTime m_droppedSince;
    qint64 m_forcedDrops = 0;
};

} // namespace zrv::gateway

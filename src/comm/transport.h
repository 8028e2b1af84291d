#pragma once
// What the Modbus client needs of a port: a serial port or a TCP connection, or a scripted fake in
// the tests. A transport only moves bytes; framing, checks and retries live in the client.
#include "modbus_types.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace zrv {

class Transport {
public:
    enum class WaitResult { Ready, TimedOut, Failed };

    virtual ~Transport() = default;

    // Opens with the settings the transport was made with. On failure errorString() says why.
    virtual bool open() = 0;
    // False only when a disconnect failed; the transport is closed either way.
    virtual bool close() = 0;
    virtual bool isOpen() const = 0;
    // The port or the connection is really there (a serial port not unplugged, a TCP connection
    // not dropped by the peer).
    virtual bool isConnected() const = 0;
    // Writes all bytes; false when the port or socket failed.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual qint64 bytesWaiting() = 0;
    // Waits at most timeoutMs until at least count bytes are waiting; wakes as soon as they have
    // arrived; 0 takes in what has arrived without waiting. Failed when the port or socket broke
    // while waiting.
    virtual WaitResult waitForBytes(qint64 count, int timeoutMs) = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    // Discards everything pending in the input.
    virtual void clearInput() = 0;
    // Drops the connection and makes it again to the same peer, with an empty input.
    virtual bool reconnect() = 0;

    virtual QString errorString() const = 0;
    // Something that works but not as asked (RS-485 mode refused by the driver...). Empty if none.
    virtual QString warningString() const { return {}; }
    // After a failed open: what the user can do about it (join the device's group...). Empty if
    // there is nothing to add to errorString().
    virtual QString adviceString() const { return {}; }
};

using TransportFactory = std::function<std::unique_ptr<Transport>(const TVexModbus_Settings&)>;

// Time source and sleeping of the client's waits; tests replace it with a virtual clock.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual qint64 nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};
WaitClock& systemWaitClock();

// Lets the user interface process its pending events while a request waits.
using EventPump = std::function<void()>;
// QCoreApplication::processEvents when an application object exists.
EventPump defaultEventPump();

} // namespace zrv

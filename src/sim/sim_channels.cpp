/*
 * Turns incoming bytes into Modbus requests and sends the simulated answers back, one request at a
 * time. FrameChannel collects bytes in m_input, cuts whole requests off its front by framing
 * (MBAP, RTU or ASCII), hands each to the network's handle and turns the Reply and its faults into
 * a queue of steps: bytes to write, waits and a close. runSteps walks that queue; a write resumes
 * it only when the subclass calls stepDone, and only an empty queue clears m_busy and lets the
 * next buffered request through. TcpConnection writes to a socket, SerialChannel paces bytes over
 * a serial port at the baud rate and reopens it after a resource error, and TcpListener makes one
 * TcpConnection per accepted socket.
 */
#include "sim_channels.h"

#include "modbus_checksum.h"

#include <algorithm>
#include <cmath>

namespace zrv::sim {

// ---------------------------------------------------------------------------------------------
FrameChannel::FrameChannel(SimNetwork& network, Medium medium, Framing framing, CheckWordOrder order, QObject* parent)
    : QObject(parent), m_network(network), m_medium(medium), m_framing(framing), m_order(order)
{
    // Single-shot and restarted on every received chunk for RTU and ASCII, so it fires only after
    // m_silenceMs with no new bytes.
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        // While an answer is going out, leftover input is kept; runSteps restarts this timer once
        // the channel is idle again.
        if (m_busy || m_closing)
            return;
        // One more pass over the buffer before whatever is left is treated as noise.
        processNext();
        // What is left after a pause on the line can never become a frame: a slave starts afresh.
        if (!m_busy && !m_input.isEmpty()) {
            // Copied before clearing so discard can log the bytes and, on an echoing serial line,
            // send them back.
            const QByteArray rest = m_input;
            m_input.clear();
            discard(rest, QStringLiteral("dropped %1 bytes that formed no request: %2")
                              .arg(rest.size())
                              .arg(QString::fromLatin1(rest.toHex(' '))));
        }
    });
}

void FrameChannel::received(const QByteArray& bytes)
{
    // After a close has begun, further bytes are ignored.
    if (m_closing)
        return;
    m_input.append(bytes);
    // MBAP frames carry their own length, so Modbus TCP never uses the silence timer.
    if (m_framing != Framing::Mbap)
        m_silence.start(m_silenceMs);
    processNext();
}

void FrameChannel::resetInput()
{
    m_input.clear();
}

// Takes whole requests from the front of m_input while idle; answer sets m_busy, so at most one
// request is in flight, and a NeedMore result leaves a partial frame in place for the next chunk.
void FrameChannel::processNext()
{
    while (!m_busy && !m_closing && !m_input.isEmpty()) {
        switch (m_framing) {
        case Framing::Mbap: {
            const MbapSplit s = splitMbapRequest(m_input);
            if (s.status == MbapSplit::NeedMore)
                return;
            // A header that cannot be Modbus TCP ends the connection; nothing after it is parsed.
            if (s.status == MbapSplit::ProtocolError) {
                m_network.log(QStringLiteral("%1 %2: not a Modbus TCP request (protocol %3, length %4); closing")
                                  .arg(mediumName(m_medium), peerName())
                                  .arg(s.header.protocol)
                                  .arg(s.header.length));
                // Set before closeChannel so received and this loop stop at once.
                m_closing = true;
                closeChannel();
                return;
            }
            // Removed before answer: if the reply produces no steps, runSteps calls processNext
            // again right away, and a request still in the buffer would be answered twice.
            m_input.remove(0, s.length);
            answer(s.header.unit, s.pdu, QByteArray(), &s.header);
            break;
        }
        case Framing::Rtu: {
            const RtuSplit s = splitRtuRequest(m_input, m_order);
            if (s.status == RtuSplit::NeedMore)
                return;
            // Copied out before removal, for the discard log and for an echo of the raw request.
            const QByteArray raw = m_input.left(s.length);
            m_input.remove(0, s.length);
            // A frame with a bad check word is consumed and parsing goes on with the bytes behind
            // it.
            if (s.status == RtuSplit::Garbage) {
                discard(raw, QStringLiteral("bad check word, ignored: %1").arg(QString::fromLatin1(raw.toHex(' '))));
                break;
            }
            // The address is the first byte and the PDU lies between it and the two-byte check
            // word: an 8-byte read request gives a 5-byte PDU from offset 1.
            answer(static_cast<std::uint8_t>(raw[0]), raw.mid(1, raw.size() - 3), raw, nullptr);
            break;
        }
        case Framing::Ascii: {
            const AsciiSplit s = splitAsciiRequest(m_input);
            if (s.status == AsciiSplit::NeedMore)
                return;
            const QByteArray raw = m_input.left(s.length);
            m_input.remove(0, s.length);
            // Fewer than two decoded bytes cannot hold an address and a function code.
            if (s.status == AsciiSplit::Garbage || s.message.size() < 2) {
                discard(raw, QStringLiteral("not an ASCII request, ignored: %1").arg(QString::fromLatin1(raw)));
                break;
            }
            // The decoded message starts with the address; the rest is passed on as the PDU, and
            // raw is kept for a possible echo.
            answer(static_cast<std::uint8_t>(s.message[0]), s.message.mid(1), raw, nullptr);
            break;
        }
        }
    }
}

void FrameChannel::discard(const QByteArray& bytes, const QString& why)
{
    if (m_network.trace())
        m_network.log(QStringLiteral("%1 %2: %3").arg(mediumName(m_medium), peerName(), why));
    // Only a serial line with an unconditional echo fault returns noise; m_busy is held until
    // those bytes are written.
    if (m_medium == Medium::Serial && m_network.echoesEverything() && !bytes.isEmpty()) {
        m_busy = true;
        m_steps.push_back({bytes, 0, false});
        runSteps();
    }
}

QByteArray FrameChannel::frame(const Reply& r, const Mbap* mbap) const
{
    QByteArray pdu = r.pdu;
    // Shortened only when more than one byte is left, so the function code survives; the check
    // word below is built on the shortened PDU and stays valid.
    if (r.faults.shortAnswer && pdu.size() > 1)
        pdu.chop(1);
    // The cast wraps, so a wrong address from 255 gives 0.
    const auto address = static_cast<std::uint8_t>(r.faults.wrongAddress ? r.address + 1 : r.address);
    switch (m_framing) {
    case Framing::Mbap: {
        // Without the request's header a default one is used.
        Mbap h = mbap ? *mbap : Mbap{};
        if (r.faults.wrongTransaction)
            ++h.transaction;
        h.protocol = r.faults.wrongProtocol ? 1 : 0;
        h.unit = address;
        QByteArray f = buildMbapFrame(h, pdu);
        // Byte 5 is the low byte of the big-endian MBAP length field, so the length reads one too
        // high; a low byte of 0xFF wraps to 0 with no carry.
        if (r.faults.wrongLength)
            f[5] = static_cast<char>(f[5] + 1);
        return f;
    }
    case Framing::Rtu: {
        QByteArray f = buildRtuFrame(address, pdu, m_order);
        // Flipping bits of the last check byte guarantees the CRC no longer matches.
        if (r.faults.wrongCheck)
            f[f.size() - 1] = static_cast<char>(f[f.size() - 1] ^ 0x5A);
        return f;
    }
    case Framing::Ascii: {
        QByteArray bin;
        bin.append(static_cast<char>(address));
        bin.append(pdu);
        // The LRC covers address and PDU in binary; wrong-check XORs it the same way as the RTU
        // case.
        bin.append(static_cast<char>(modbusLrc(bin) ^ (r.faults.wrongCheck ? 0x5A : 0)));
        // ASCII framing: a colon, the binary bytes as upper-case hex, then CR LF.
        QByteArray out(":");
    out.append(bin.toHex().toUpper());
    out.append("\r\n");
    return out;
    }
    }
    return {};
}

void FrameChannel::answer(std::uint8_t address, const QByteArray& pdu, const QByteArray& rawRequest, const Mbap* mbap)
{
    // A Modbus TCP client that talks to "the device" uses unit 255; with one starter that is it.
    std::uint8_t target = address;
    // Unit 255 reaches the only node, but r.address is set back below so the answer carries the
    // unit the client asked for.
    if (m_medium == Medium::Tcp && address == 255 && m_network.hasSingleNode())
        target = m_network.singleNodeAddress();
    Reply r = m_network.handle(m_medium, target, pdu, peerName());
    r.address = address;
    ++m_requests;
    // Set before any step runs, so the next request can only be taken when runSteps drains the
    // queue.
    m_busy = true;
    m_steps.clear();
    const bool serial = m_medium == Medium::Serial;
    // An echo is only meaningful on a serial line; the raw request goes out ahead of the answer.
    if (r.faults.echo && serial)
        m_steps.push_back({rawRequest, 0, false});
    // Drop applies only to TCP: one close step replaces the whole answer.
    if (r.faults.drop && !serial) {
        m_steps.push_back({{}, 0, true});
    } else if (!r.silent) {
        const QByteArray f = frame(r, mbap);
        if (r.faults.delayMs > 0)
            m_steps.push_back({{}, r.faults.delayMs, false});
        // The frame is cut at half its length (8 bytes give 4 and 4); a split of 0 ms still waits
        // 1 ms because runSteps skips zero waits. A negative splitMs means no split.
        if (r.faults.splitMs >= 0 && f.size() > 1) {
            const qsizetype half = f.size() / 2;
            m_steps.push_back({f.left(half), 0, false});
            m_steps.push_back({{}, std::max(1, r.faults.splitMs), false});
            m_steps.push_back({f.mid(half), 0, false});
        } else {
            m_steps.push_back({f, 0, false});
        }
        // A converter that repeats its answers: the copy goes out before the next request is
        // taken, so it reaches the client just ahead of the next answer.
        if (r.faults.repeatMs >= 0) {
            // A repeat of 0 ms sends the copy straight after the answer.
            if (r.faults.repeatMs > 0)
                m_steps.push_back({{}, r.faults.repeatMs, false});
            m_steps.push_back({f, 0, false});
        }
    }
    // m_requests counts every request on this connection including this one; with dropAfter 40 the
    // 40th request is answered first, then the close step runs.
    if (!serial && r.dropAfter > 0 && m_requests >= r.dropAfter) {
        m_network.log(QStringLiteral("%1 %2: closing after %3 requests").arg(mediumName(m_medium), peerName()).arg(m_requests));
        m_steps.push_back({{}, 0, true});
    }
    runSteps();
}

// Each step is a close, a wait or a write; a close drops everything after it, a wait re-enters via
// a timer, and a write returns until stepDone. Steps with neither bytes nor wait are skipped.
void FrameChannel::runSteps()
{
    while (!m_steps.empty()) {
        const Step s = m_steps.front();
        m_steps.pop_front();
        if (s.close) {
            m_closing = true;
            m_steps.clear();
            closeChannel();
            return;
        }
        if (s.waitMs > 0) {
            // With this as context the callback is dropped if the channel is deleted first.
            QTimer::singleShot(s.waitMs, Qt::PreciseTimer, this, [this] { runSteps(); });
            return;
        }
        if (!s.bytes.isEmpty()) {
            writeBytes(s.bytes);
            return;
        }
    }
    // Only an empty queue ends the busy state; a partial frame left over gets the silence timer
    // again, since its timeout was ignored while busy.
    m_busy = false;
    processNext();
    if (!m_busy && !m_input.isEmpty() && m_framing != Framing::Mbap)
        m_silence.start(m_silenceMs);
}

void FrameChannel::stepDone()
{
    runSteps();
}

// ---------------------------------------------------------------------------------------------
TcpConnection::TcpConnection(SimNetwork& network, Medium medium, CheckWordOrder order, QTcpSocket* socket, QObject* parent)
    : FrameChannel(network, medium, medium == Medium::Tcp ? Framing::Mbap : Framing::Rtu, order, parent), m_socket(socket)
{
    // Reparented so the socket is deleted with the connection.
    m_socket->setParent(this);
    // Turns off send coalescing so each half of a split answer leaves as its own write.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QHostAddress a = m_socket->peerAddress();
    m_peer = (a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString()) : a.toString())
        + u':' + QString::number(m_socket->peerPort());
    // Only RTU over TCP uses this; MBAP never starts the timer.
    setSilenceMs(50);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { received(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (this->network().trace())
            this->network().log(QStringLiteral("%1 %2: disconnected").arg(mediumName(this->medium()), m_peer));
        // The connection frees itself on disconnect even though the listener is its parent.
        deleteLater();
    });
    if (network.trace())
        network.log(QStringLiteral("%1 %2: connected").arg(mediumName(medium), m_peer));
}

void TcpConnection::writeBytes(const QByteArray& bytes)
{
    // Bytes are written only while connected, but stepDone is always queued so the step queue
    // never stalls.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Deferred by one event-loop turn so runSteps returns before it is re-entered.
    QTimer::singleShot(0, this, [this] { stepDone(); });
}

void TcpConnection::closeChannel()
{
    // Disconnecting leads to the disconnected handler, which deletes the connection.
    m_socket->disconnectFromHost();
}

TcpListener::TcpListener(SimNetwork& network, Medium medium, CheckWordOrder order, QObject* parent)
    : QObject(parent), m_network(network), m_medium(medium), m_order(order)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending socket; each connection becomes a child of the listener.
        while (QTcpSocket* s = m_server.nextPendingConnection())
            new TcpConnection(m_network, m_medium, m_order, s, this);
    });
}

bool TcpListener::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (m_server.listen(address, port))
        return true;
    // The error text is filled only when a pointer is given.
    if (error)
        *error = m_server.errorString();
    return false;
}

QString TcpListener::listeningText() const
{
    const QHostAddress a = m_server.serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString()) : a.toString();
    QString text = QStringLiteral("listening %1 %2:%3").arg(mediumName(m_medium), host).arg(m_server.serverPort());
    // The check-word order is shown only for RTU over TCP, the one medium here where it applies.
    if (m_medium == Medium::RtuTcp && m_order == CheckWordOrder::Inverted)
        text += QStringLiteral(" inverted");
    return text;
}

// ---------------------------------------------------------------------------------------------
SerialChannel::SerialChannel(SimNetwork& network, const SerialSettings& settings, QObject* parent)
    : FrameChannel(network, Medium::Serial, settings.ascii ? Framing::Ascii : Framing::Rtu, settings.order, parent),
      m_settings(settings)
{
    // A pause of 3.5 characters ends a frame; a pty delivers bursts late, so allow at least 20 ms.
    const double charMs = 11000.0 / std::max(1, settings.baud);
    // 11 bits per character; at 9600 baud 3.5 characters are about 4.01 ms, so the 20 ms floor
    // wins, while at 1200 baud 3.5 × 9.17 ms rounds up to 33 ms.
    setSilenceMs(std::max(20, static_cast<int>(std::ceil(3.5 * charMs))));
    // Ticks every millisecond to release bytes as the baud rate allows.
    m_pacer.setInterval(1);
    m_pacer.setTimerType(Qt::PreciseTimer);
    connect(&m_pacer, &QTimer::timeout, this, &SerialChannel::pace);
    // Retries every second after a resource error until open succeeds, then stops.
    m_reopen.setInterval(1000);
    connect(&m_reopen, &QTimer::timeout, this, [this] {
        QString e;
        if (open(&e)) {
            m_reopen.stop();
            this->network().log(QStringLiteral("serial %1: open again").arg(m_settings.device));
        }
    });
    connect(&m_port, &QSerialPort::readyRead, this, [this] { received(m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialChannel::portError);
}

bool SerialChannel::open(QString* error)
{
    m_port.setPortName(m_settings.device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (error)
            *error = m_port.errorString();
        return false;
    }
    // A pty takes no line settings (7 data bits, parity ...); the pacing and framing stay as given,
    // so a setting the device refuses is reported and the device used as it is.
    auto setting = [&](bool ok, const QString& what) {
        if (!ok)
            network().log(QStringLiteral("serial %1: cannot set %2 (%3); going on without it")
                              .arg(m_settings.device, what, m_port.errorString()));
        // Cleared after each attempt so a refused setting does not linger as the port's error for
        // the next one.
        m_port.clearError();
    };
    setting(m_port.setBaudRate(m_settings.baud), QStringLiteral("%1 baud").arg(m_settings.baud));
    // ASCII runs on 7 data bits, RTU on 8.
    setting(m_port.setDataBits(m_settings.ascii ? QSerialPort::Data7 : QSerialPort::Data8),
            QStringLiteral("%1 data bits").arg(m_settings.ascii ? 7 : 8));
    setting(m_port.setParity(m_settings.parity), QStringLiteral("the parity"));
    setting(m_port.setStopBits(m_settings.stopBits), QStringLiteral("the stop bits"));
    setting(m_port.setFlowControl(QSerialPort::NoFlowControl), QStringLiteral("no flow control"));
    // Stale bytes in the port and a half frame from before the (re)open are both dropped.
    m_port.clear();
    resetInput();
    return true;
}

void SerialChannel::portError(QSerialPort::SerialPortError e)
{
    // Only a resource error on an open port (for example a device that went away) leads to a
    // reopen; other errors are ignored.
    if (e != QSerialPort::ResourceError || !m_port.isOpen())
        return;
    network().log(QStringLiteral("serial %1: %2; trying to open it again every second").arg(m_settings.device, m_port.errorString()));
    // Read before stopping the pacer: a send in progress must still end its step.
    const bool sending = m_pacer.isActive();
    m_port.close();
    // Unsent output is lost along with the closed port.
    m_output.clear();
    m_pacer.stop();
    m_reopen.start();
    if (sending)
        stepDone(); // whatever was being sent is lost with the port
}

QString SerialChannel::listeningText() const
{
    // Parity as one letter for the usual 8N1-style text, for example "9600 8N1 rtu standard".
    const char parity = m_settings.parity == QSerialPort::EvenParity ? 'E'
        : m_settings.parity == QSerialPort::OddParity                ? 'O'
        : m_settings.parity == QSerialPort::MarkParity               ? 'M'
        : m_settings.parity == QSerialPort::SpaceParity              ? 'S'
                                                                     : 'N';
    return QStringLiteral("listening serial %1 %2 %3%4%5 %6 %7")
        .arg(m_settings.device)
        .arg(m_settings.baud)
        .arg(m_settings.ascii ? 7 : 8)
        .arg(QChar::fromLatin1(parity))
        .arg(m_settings.stopBits == QSerialPort::TwoStop ? 2 : 1)
        .arg(m_settings.ascii ? QStringLiteral("ascii") : QStringLiteral("rtu"))
        .arg(m_settings.order == CheckWordOrder::Inverted ? QStringLiteral("inverted") : QStringLiteral("standard"));
}

void SerialChannel::writeBytes(const QByteArray& bytes)
{
    // A closed port swallows the bytes but the step still completes, so the channel does not stay
    // busy.
    if (!m_port.isOpen()) {
        QTimer::singleShot(0, this, [this] { stepDone(); });
        return;
    }
    m_output.append(bytes);
    if (!m_pacer.isActive()) {
        // A new burst restarts the clock and the count that pace measures against.
        m_burst.start();
        m_sent = 0;
        m_pacer.start();
        // Called at once so the first character does not wait for the first tick.
        pace();
    }
}

void SerialChannel::pace()
{
    // 11 bits per character: start, 8 data, parity or second stop, stop.
    const qint64 due = m_burst.nsecsElapsed() * m_settings.baud / (11LL * 1000000000LL) + 1;
    const qint64 n = std::min<qint64>(due - m_sent, m_output.size());
    if (n > 0) {
        m_port.write(m_output.left(n));
        m_output.remove(0, n);
        m_sent += n;
    }
    // The step ends once all output is handed to the port, deferred so runSteps is not re-entered
    // from inside a tick.
    if (m_output.isEmpty()) {
        m_pacer.stop();
        QTimer::singleShot(0, this, [this] { stepDone(); });
    }
}

} // namespace zrv::sim

#include "tcp_transport.h"

#include <QElapsedTimer>

namespace zrv {

namespace {
// Bounded: a peer that keeps sending cannot make the buffer grow without end.
constexpr qint64 kReadBufferSize = 65536;
constexpr int kDisconnectWaitMs = 1000;
} // namespace

TcpTransport::TcpTransport(const TVexModbus_Settings& settings) : m_settings(settings) {}

TcpTransport::~TcpTransport() { close(); }

bool TcpTransport::connectSocket()
{
    m_error.clear();
    auto socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(kReadBufferSize);
    const QString host = m_settings.GetTcpHost();
    socket->connectToHost(host, m_settings.GetTcpPort());
    if (!socket->waitForConnected(m_settings.Timeout.Connect)) {
        m_error = QStringLiteral("Unable to connect to %1 port %2: %3")
                      .arg(host)
                      .arg(m_settings.GetTcpPort())
                      .arg(socket->errorString());
        socket->abort();
        return false;
    }
    // Requests are small and answered one at a time: send each at once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket = std::move(socket);
    return true;
}

bool TcpTransport::open()
{
    close();
    return connectSocket();
}

bool TcpTransport::close()
{
    if (!m_socket)
        return true;
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState && !m_socket->waitForDisconnected(kDisconnectWaitMs))
        m_socket->abort(); // the peer did not answer the close: drop the connection
    m_socket.reset();
    return true;
}

bool TcpTransport::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpTransport::write(const QByteArray& bytes)
{
    if (!isConnected())
        return false;
    if (m_socket->write(bytes) != bytes.size())
        return false;
    const int budget = std::max<int>(m_settings.Timeout.Connect, 1000);
    QElapsedTimer t;
    t.start();
    while (m_socket->bytesToWrite() > 0) {
        const qint64 left = budget - t.elapsed();
        if (left <= 0 || !m_socket->waitForBytesWritten(static_cast<int>(left)))
            return false;
    }
    return true;
}

qint64 TcpTransport::bytesWaiting() { return m_socket ? m_socket->bytesAvailable() : 0; }

Transport::WaitResult TcpTransport::waitForBytes(qint64 count, int timeoutMs)
{
    if (!m_socket)
        return WaitResult::Failed;
    QElapsedTimer t;
    t.start();
    bool polled = false;
    while (m_socket->bytesAvailable() < count) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return WaitResult::Failed;
        // A time-out of 0 still takes in what the system holds.
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 && polled)
            return WaitResult::TimedOut;
        polled = true;
        if (!m_socket->waitForReadyRead(static_cast<int>(std::max<qint64>(left, 0)))) {
            if (m_socket->bytesAvailable() >= count)
                return WaitResult::Ready;
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return WaitResult::Failed;
            return m_socket->error() == QAbstractSocket::SocketTimeoutError ? WaitResult::TimedOut : WaitResult::Failed;
        }
    }
    return WaitResult::Ready;
}

QByteArray TcpTransport::read(qint64 maxBytes) { return m_socket ? m_socket->read(maxBytes) : QByteArray(); }

void TcpTransport::clearInput()
{
    if (!m_socket)
        return;
    m_socket->readAll();
    // Also what the system has received but the socket not yet taken in; bounded, so a peer
    // that never stops sending cannot hold us here.
    for (int i = 0; i < 16 && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->waitForReadyRead(0); ++i)
        m_socket->readAll();
}

bool TcpTransport::reconnect()
{
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
    return connectSocket();
}

} // namespace zrv

/*
 * Declares a Transport that owns one QTcpSocket at a time: open() and reconnect() build a fresh
 * socket through connectSocket(), close() drops it, and host, port and connect time-out come from
 * the settings kept by value.
 */
#pragma once
// Transport over a TCP connection (QTcpSocket): Modbus TCP or RTU frames carried over TCP.
#include "transport.h"

#include <QTcpSocket>
#include <memory>

namespace zrv {

class TcpTransport final : public Transport {
public:
    explicit TcpTransport(const TVexModbus_Settings& settings);
    ~TcpTransport() override;

    bool open() override;
    bool close() override;
    // True while a socket object exists, even one the peer has closed; isConnected() also checks
    // the socket's state.
    bool isOpen() const override { return m_socket != nullptr; }
    bool isConnected() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    WaitResult waitForBytes(qint64 count, int timeoutMs) override;
    QByteArray read(qint64 maxBytes) override;
    void clearInput() override;
    bool reconnect() override;
    QString errorString() const override { return m_error; }

private:
    bool connectSocket();

    TVexModbus_Settings m_settings;
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_error;
};

} // namespace zrv

#pragma once
// Transport over a serial port (QSerialPort), named by its device path. RS-485 direction control
// by RTS goes through the kernel's RS-485 mode where the driver offers it.
#include "transport.h"

#include <QSerialPort>
#include <memory>

namespace zrv {

class SerialTransport final : public Transport {
public:
    explicit SerialTransport(const TVexModbus_Settings& settings);
    ~SerialTransport() override;

    bool open() override;
    bool close() override;
    bool isOpen() const override;
    bool isConnected() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    WaitResult waitForBytes(qint64 count, int timeoutMs) override;
    QByteArray read(qint64 maxBytes) override;
    void clearInput() override;
    bool reconnect() override;
    QString errorString() const override { return m_error; }
    QString warningString() const override { return m_warning; }

    // Data bits of a medium: 7 for ASCII, 8 otherwise.
    static QSerialPort::DataBits dataBitsFor(TVexModbus_Medium medium);
    static QSerialPort::Parity parityFor(TVexModbus_SerialParity parity);
    static QSerialPort::StopBits stopBitsFor(TVexModbus_SerialStopBits stopBits);

private:
    bool setRs485(bool enable);

    TVexModbus_Settings m_settings;
    std::unique_ptr<QSerialPort> m_port;
    QString m_error;
    QString m_warning;
    bool m_rs485Set = false;
    bool m_broken = false;
};

} // namespace zrv

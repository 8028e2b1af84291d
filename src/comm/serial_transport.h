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
    QString adviceString() const override { return m_advice; }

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
    QString m_advice;
    bool m_rs485Set = false;
    bool m_broken = false;
};

// A serial device is opened by members of the group that owns it (on Debian "dialout" for
// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*). What to tell a user who is refused: the device's group
// (stat + the group database) and how to join it, or, for a member whose session began before
// joining, that logging in again is what is left.
QString SerialPermissionAdvice(const QString& devicePath);
// The text itself, for a device of group `group` (empty: unknown or root, which no user joins);
// memberOnRecord: the group database lists the user though the running session lacks the group.
QString SerialPermissionAdviceText(const QString& devicePath, const QString& group, bool memberOnRecord);

} // namespace zrv

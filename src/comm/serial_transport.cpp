#include "serial_transport.h"

#include "modbus_trace.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace zrv {

SerialTransport::SerialTransport(const TVexModbus_Settings& settings) : m_settings(settings) {}

SerialTransport::~SerialTransport() { close(); }

QSerialPort::DataBits SerialTransport::dataBitsFor(TVexModbus_Medium medium)
{
    return medium == vmmModbusAscii ? QSerialPort::Data7 : QSerialPort::Data8;
}

QSerialPort::Parity SerialTransport::parityFor(TVexModbus_SerialParity parity)
{
    switch (parity) {
    case mspNone: return QSerialPort::NoParity;
    case mspEven: return QSerialPort::EvenParity;
    case mspMark: return QSerialPort::MarkParity;
    case mspOdd: return QSerialPort::OddParity;
    case mspSpace: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits SerialTransport::stopBitsFor(TVexModbus_SerialStopBits stopBits)
{
    switch (stopBits) {
    case msbOne: return QSerialPort::OneStop;
    case msbOneAndOneHalf: return QSerialPort::OneAndHalfStop;
    case msbTwo: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

bool SerialTransport::open()
{
    close();
    m_error.clear();
    m_warning.clear();
    m_advice.clear();
    m_broken = false;
    const QString path = m_settings.serialDevicePath();
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    // Bounded: a peer that keeps sending cannot make the buffer grow without end.
    port->setReadBufferSize(16384);
    if (!port->open(QIODevice::ReadWrite)) {
        m_error = QStringLiteral("Unable to open the serial port %1: %2").arg(path, port->errorString());
        // PermissionError also stands for a device locked by another program; only a device the
        // user may not open gets the advice about its group.
        if (port->error() == QSerialPort::PermissionError
            && ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) != 0
            && errno == EACCES)
            m_advice = SerialPermissionAdvice(path);
        return false;
    }
    const bool ok = port->setBaudRate(static_cast<qint32>(m_settings.SerialBaud))
        && port->setDataBits(dataBitsFor(m_settings.Medium)) && port->setParity(parityFor(m_settings.SerialParity))
        && port->setStopBits(stopBitsFor(m_settings.SerialStopBits))
        && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        m_error = QStringLiteral("Unable to set up the serial port %1: %2").arg(path, port->errorString());
        port->close();
        return false;
    }
    port->clear(QSerialPort::AllDirections);
    port->clearError();
    m_port = std::move(port);
    if (m_settings.GetSerialInterface() && !setRs485(true)) {
        m_warning = QStringLiteral("The serial port %1 does not offer the kernel's RS-485 mode (%2): the line "
                                   "direction is not switched by RTS. Use an adapter with automatic direction "
                                   "control, or clear \"RTS Control\".")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcModbus).noquote() << m_warning;
    }
    return true;
}

// Kernel RS-485 mode: the driver raises RTS while it sends and drops it after the last bit.
bool SerialTransport::setRs485(bool enable)
{
    if (!m_port)
        return false;
    const int fd = static_cast<int>(m_port->handle());
    struct serial_rs485 conf;
    std::memset(&conf, 0, sizeof conf);
    if (::ioctl(fd, TIOCGRS485, &conf) < 0)
        return false;
    if (enable) {
        conf.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        conf.flags &= ~static_cast<__u32>(SER_RS485_RTS_AFTER_SEND);
    } else {
        conf.flags &= ~static_cast<__u32>(SER_RS485_ENABLED);
    }
    if (::ioctl(fd, TIOCSRS485, &conf) < 0)
        return false;
    m_rs485Set = enable;
    return true;
}

bool SerialTransport::close()
{
    if (!m_port)
        return true;
    m_port->clear(QSerialPort::AllDirections); // failures do not matter here
    if (m_rs485Set)
        setRs485(false);
    m_port->close();
    m_port.reset();
    m_rs485Set = false;
    return true;
}

bool SerialTransport::isOpen() const { return m_port && m_port->isOpen(); }

bool SerialTransport::isConnected() const
{
    return isOpen() && !m_broken && m_port->error() != QSerialPort::ResourceError;
}

bool SerialTransport::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // Long enough for the bytes at the chosen baud rate (11 bits a character) plus a margin.
    const qint64 budget = 1000 + bytes.size() * 11000LL / std::max<std::uint32_t>(m_settings.SerialBaud, 50);
    QElapsedTimer t;
    t.start();
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = budget - t.elapsed();
        if (left <= 0 || !m_port->waitForBytesWritten(static_cast<int>(left))) {
            if (m_port->error() == QSerialPort::ResourceError)
                m_broken = true;
            m_port->clearError();
            return false;
        }
    }
    // The response time-out counts from the end of the request on the line, not from when it was
    // queued: at low baud rates a long block takes a good part of the time-out to go out.
    ::tcdrain(static_cast<int>(m_port->handle()));
    return true;
}

qint64 SerialTransport::bytesWaiting() { return isOpen() ? m_port->bytesAvailable() : 0; }

Transport::WaitResult SerialTransport::waitForBytes(qint64 count, int timeoutMs)
{
    if (!isOpen())
        return WaitResult::Failed;
    QElapsedTimer t;
    t.start();
    bool polled = false;
    while (m_port->bytesAvailable() < count) {
        // A time-out of 0 still takes in what the system holds.
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 && polled)
            return WaitResult::TimedOut;
        polled = true;
        if (!m_port->waitForReadyRead(static_cast<int>(std::max<qint64>(left, 0)))) {
            const auto e = m_port->error();
            m_port->clearError();
            if (e == QSerialPort::ResourceError) {
                m_broken = true;
                return WaitResult::Failed;
            }
            if (e != QSerialPort::TimeoutError && e != QSerialPort::NoError)
                return WaitResult::Failed;
            return m_port->bytesAvailable() >= count ? WaitResult::Ready : WaitResult::TimedOut;
        }
    }
    return WaitResult::Ready;
}

QByteArray SerialTransport::read(qint64 maxBytes) { return isOpen() ? m_port->read(maxBytes) : QByteArray(); }

void SerialTransport::clearInput()
{
    if (!isOpen())
        return;
    m_port->readAll();
    m_port->clear(QSerialPort::Input);
    m_port->clearError();
}

bool SerialTransport::reconnect()
{
    close();
    return open();
}

namespace {
// The running process holds the group (it was in the user's groups at login, or is the primary).
bool sessionHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

// The group database lists the user as a member (what the next login will give).
bool userListedInGroup(gid_t gid)
{
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw)
        return false;
    int n = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) {
        groups.resize(static_cast<std::size_t>(n));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0)
            return false;
    }
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}
} // namespace

QString SerialPermissionAdviceText(const QString& devicePath, const QString& group, bool memberOnRecord)
{
    if (group.isEmpty())
        return QStringLiteral("You have no permission to use %1; ask the administrator of this computer for "
                              "access to it.")
            .arg(devicePath);
    if (memberOnRecord)
        return QStringLiteral("You have no permission to use %1: it belongs to the group \"%2\". You are a member "
                              "of \"%2\", but this session began before you joined it: log out and log in again.")
            .arg(devicePath, group);
    return QStringLiteral("You have no permission to use %1: it belongs to the group \"%2\". Join that group "
                          "(on Debian: sudo adduser $USER %2), then log out and log in again.")
        .arg(devicePath, group);
}

QString SerialPermissionAdvice(const QString& devicePath)
{
    // A link such as /dev/serial/by-id/... is judged by the device it names.
    struct stat st {};
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0)
        return SerialPermissionAdviceText(devicePath, {}, false);
    QString groupName;
    if (st.st_gid != 0)
        if (const struct group* g = ::getgrgid(st.st_gid))
            groupName = QString::fromLocal8Bit(g->gr_name);
    // Already in the group and still refused: the device's own permissions are at fault.
    if (!groupName.isEmpty() && sessionHasGroup(st.st_gid))
        return QStringLiteral("You have no permission to use %1, although you are in its group \"%2\": ask the "
                              "administrator of this computer to check the permissions of the device.")
            .arg(devicePath, groupName);
    return SerialPermissionAdviceText(devicePath, groupName, !groupName.isEmpty() && userListedInGroup(st.st_gid));
}

} // namespace zrv

/*
 * Drives the zrv-sim binary as a child process for tests and talks Modbus to it byte by byte.
 * SimProcess starts the binary, waits for its "ready" line and learns listener ports from its
 * "listening" lines. It also keeps all stderr read so far in one string, which waitForStderr and
 * counters search. PtyPair links two pseudo-terminals through socat for serial tests. The byte
 * helpers build PDUs and frames for tcpExchange, tcpRaw and serialRaw, and expectedDefaults
 * computes a firmware row's default register values from the project catalogue.
 */
#include "sim_process.h"

#include "modbus_checksum.h"
#include "project.h"
#include "simulated_starter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace zrv::simtest {

QString simBinary()
{
    // Uses ZRV_BIN_DIR when set, otherwise the directory of the running test binary.
    const QString dir = qEnvironmentVariable("ZRV_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/zrv-sim");
}

SimProcess::~SimProcess()
{
    // Kills outright rather than sending SIGTERM, so a hung simulator cannot stall teardown.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool SimProcess::start(const QStringList& args)
{
    m_process = std::make_unique<QProcess>();
    m_process->start(simBinary(), args);
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(simBinary(), m_process->errorString());
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // Collects stdout until "ready\n" appears. If 15 s pass or the process exits first, stdout and
    // stderr together become the error text.
    while (!out.contains("ready\n")) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning) {
            m_process->waitForFinished(1000);
            m_error = QString::fromLocal8Bit(out + m_process->readAllStandardError());
            return false;
        }
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
    }
    static const QRegularExpression re(QStringLiteral("^listening (tcp|rtu-tcp) \\S+:(\\d+)"), QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromLocal8Bit(out)); it.hasNext();) {
        const auto m = it.next();
        m_ports[m.captured(1)] = static_cast<quint16>(m.captured(2).toUInt());
    }
    return true;
}

quint16 SimProcess::port(const QString& kind) const
{
    // 0 when no listener of that kind was announced.
    return m_ports.value(kind, 0);
}

void SimProcess::sendSignal(int sig)
{
    // Never kill(0, ...): that would reach the test's own process group.
    if (m_process && m_process->state() == QProcess::Running && m_process->processId() > 0)
        ::kill(static_cast<pid_t>(m_process->processId()), sig);
}

int SimProcess::terminate()
{
    sendSignal(SIGTERM);
    // -1 when the process does not end within 5 s or ends by a signal.
    return waitForExit(5000);
}

int SimProcess::waitForExit(int timeoutMs)
{
    if (!m_process)
        return -1;
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeoutMs))
        return -1;
    // Collects stderr before the exit status is read, so stderrText() still has it afterwards.
    m_stderr += QString::fromLocal8Bit(m_process->readAllStandardError());
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void SimProcess::signalUsr1()
{
    sendSignal(SIGUSR1);
}

QString SimProcess::stderrText()
{
    // Appends only newly available bytes, so m_stderr grows into the whole stderr over repeated
    // calls and stays readable after exit.
    if (m_process)
        m_stderr += QString::fromLocal8Bit(m_process->readAllStandardError());
    return m_stderr;
}

bool SimProcess::waitForStderr(const QString& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls about every 55 ms, and gives up early if the process has already exited.
    while (!stderrText().contains(text)) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
            return false;
        m_process->waitForReadyRead(50);
        QThread::msleep(5);
    }
    return true;
}

QMap<QString, QString> SimProcess::counters(int node)
{
    QMap<QString, QString> result;
    // Only lines holding "counters node=N " count, with the trailing space, so node 1 does not
    // match node 12.
    const QString key = QStringLiteral("counters node=%1 ").arg(node);
    const QStringList lines = stderrText().split(u'\n');
    // Walks from the end, so the most recent counter line for the node wins.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const int at = static_cast<int>(it->indexOf(key));
        if (at < 0)
            continue;
        // Skipping 9 characters drops "counters ", so "counters node=2 reads=5" yields node=2 and
        // reads=5.
        for (const QString& pair : it->mid(at + 9).split(u' ', Qt::SkipEmptyParts)) {
            const int eq = static_cast<int>(pair.indexOf(u'='));
            // Tokens with no "=", or starting with one, are ignored.
            if (eq > 0)
                result[pair.left(eq)] = pair.mid(eq + 1);
        }
        break;
    }
    return result;
}

bool socatAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

PtyPair::~PtyPair()
{
    if (m_socat && m_socat->state() != QProcess::NotRunning) {
        // Asks socat to stop first, and kills it only after 2 s.
        m_socat->terminate();
        if (!m_socat->waitForFinished(2000)) {
            m_socat->kill();
            m_socat->waitForFinished(2000);
        }
    }
}

bool PtyPair::start()
{
    if (!m_dir.isValid())
        return false;
    m_socat = std::make_unique<QProcess>();
    // socat creates the two ptys and places symlinks at simEnd() and testEnd(). Raw mode with echo
    // off passes bytes unchanged.
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + simEnd(),
                                              QStringLiteral("pty,raw,echo=0,link=") + testEnd()});
    if (!m_socat->waitForStarted(3000))
        return false;
    QDeadlineTimer deadline(5000);
    // The links appear only some time after socat starts, so this waits up to 5 s for both.
    while (!(QFileInfo::exists(simEnd()) && QFileInfo::exists(testEnd()))) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

QByteArray tcpRaw(quint16 port, const QByteArray& request, int expected, int timeoutMs)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(2000))
        return {};
    s.write(request);
    s.waitForBytesWritten(1000);
    QByteArray in;
    QElapsedTimer t;
    t.start();
    // Stops once expected bytes have arrived, the time is up, or the peer has closed; the last
    // readAll picks up anything left.
    while (in.size() < expected && t.elapsed() < timeoutMs) {
        // The wait is clamped to at least 1 ms so a nearly spent budget never becomes zero or
        // negative.
        if (s.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - t.elapsed()))))
            in += s.readAll();
        else if (s.state() != QAbstractSocket::ConnectedState)
            break;
    }
    in += s.readAll();
    return in;
}

std::optional<QByteArray> tcpExchange(quint16 port, quint8 unit, const QByteArray& pdu, int timeoutMs, quint16 transaction)
{
    QByteArray req;
    // MBAP header: big-endian transaction id, a zero protocol id, a length, then the unit.
    req.append(static_cast<char>(transaction >> 8));
    req.append(static_cast<char>(transaction & 0xFF));
    req.append(2, '\0');
    // The length counts the unit byte plus the PDU, so a 5-byte PDU gives 00 06.
    req.append(static_cast<char>((pdu.size() + 1) >> 8));
    req.append(static_cast<char>((pdu.size() + 1) & 0xFF));
    req.append(static_cast<char>(unit));
    req.append(pdu);
    QByteArray in;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(2000))
        return std::nullopt;
    s.write(req);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (in.size() >= 6) {
            // Bytes 4-5 of the reply give the bytes that follow them; the frame is complete at 6 +
            // length, so a length of 7 means 13 bytes.
            const int length = (static_cast<quint8>(in[4]) << 8) | static_cast<quint8>(in[5]);
            if (in.size() >= 6 + length)
                break;
        }
        if (!s.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - t.elapsed()))))
            break;
        in += s.readAll();
    }
    // A reply needs at least 8 bytes and the same transaction id and unit as the request; the PDU
    // starts after the 7-byte header.
    if (in.size() < 8 || in.left(2) != req.left(2) || in[6] != req[6])
        return std::nullopt;
    return in.mid(7);
}

QByteArray serialRaw(const QString& device, int baud, const QByteArray& request, int expected, int timeoutMs)
{
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite))
        return {};
    port.setBaudRate(baud);
    // Drops bytes already buffered on the device so the reply is not mixed with earlier traffic.
    port.clear();
    port.write(request);
    port.waitForBytesWritten(1000);
    QByteArray in;
    QElapsedTimer t;
    t.start();
    while (in.size() < expected && t.elapsed() < timeoutMs) {
        if (port.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - t.elapsed()))))
            in += port.readAll();
    }
    in += port.readAll();
    return in;
}

QByteArray readPdu(int first, int count)
{
    QByteArray p;
    // Function 3 with start and count, both big-endian: readPdu(1000, 2) gives 03 03 E8 00 02.
    p.append(char(3));
    p.append(static_cast<char>(first >> 8));
    p.append(static_cast<char>(first & 0xFF));
    p.append(static_cast<char>(count >> 8));
    p.append(static_cast<char>(count & 0xFF));
    return p;
}

QByteArray writePdu(int first, const QList<quint16>& values)
{
    QByteArray p;
    // Function 16 with start, register count, a byte count of twice that, then each value
    // big-endian.
    p.append(char(16));
    p.append(static_cast<char>(first >> 8));
    p.append(static_cast<char>(first & 0xFF));
    p.append(static_cast<char>(values.size() >> 8));
    p.append(static_cast<char>(values.size() & 0xFF));
    p.append(static_cast<char>(2 * values.size()));
    for (quint16 v : values) {
        p.append(static_cast<char>(v >> 8));
        p.append(static_cast<char>(v & 0xFF));
    }
    return p;
}

QByteArray commandPdu(quint16 command, const QList<quint16>& args)
{
    QByteArray p;
    // Unlike the other helpers, the command and its arguments go low byte first:
    // commandPdu(0x0102, {}) gives 05 02 01.
    p.append(char(5));
    p.append(static_cast<char>(command & 0xFF));
    p.append(static_cast<char>(command >> 8));
    for (quint16 a : args) {
        p.append(static_cast<char>(a & 0xFF));
        p.append(static_cast<char>(a >> 8));
    }
    return p;
}

QByteArray rtuFrame(quint8 address, const QByteArray& pdu, bool inverted)
{
    QByteArray f;
    f.append(static_cast<char>(address));
    f.append(pdu);
    // The CRC covers the address and the PDU and is normally appended low byte first; inverted
    // swaps the two bytes.
    const quint16 crc = modbusCrc16(f);
    const char lo = static_cast<char>(crc & 0xFF), hi = static_cast<char>(crc >> 8);
    f.append(inverted ? hi : lo);
    f.append(inverted ? lo : hi);
    return f;
}

QList<quint16> wordsOf(const QByteArray& pdu)
{
    QList<quint16> w;
    // Only a function-3 reply yields words; byte 1 (the byte count) is skipped.
    if (pdu.size() < 2 || pdu[0] != 3)
        return w;
    // Words are big-endian pairs from byte 2, and an odd last byte is ignored: 03 04 00 0A 01 00
    // gives {10, 256}.
    for (int k = 2; k + 1 < pdu.size(); k += 2)
        w << static_cast<quint16>((static_cast<quint8>(pdu[k]) << 8) | static_cast<quint8>(pdu[k + 1]));
    return w;
}

std::vector<std::uint16_t> expectedDefaults(int firmwareRow)
{
    Project p;
    ProgramFlags f;
    f.CustomMode = true;
    p.applyFlags(f);
    p.selectFirmware(firmwareRow);
    // One slot per register from kParameterFirst to kParameterLast, all 0 until filled.
    std::vector<std::uint16_t> regs(sim::kParameterLast - sim::kParameterFirst + 1, 0);
    // Parameter numbers run from 1 to count(). Rows missing from the firmware or addressed outside
    // the range leave their slot at 0.
    for (int n = 1; n <= p.parameters.count(); ++n) {
        const int a = p.parameters.row(n)->PRMADDR;
        if (p.parameters.ExistsInFirmware(n) && a >= sim::kParameterFirst && a <= sim::kParameterLast)
            regs[static_cast<std::size_t>(a - sim::kParameterFirst)] = p.parameters.ToRegister(n, DefaultColumn);
    }
    return regs;
}

} // namespace zrv::simtest

/*
 * Starts and stops an external simulator process, by default "zrv-sim" in the application's
 * directory. The process is told to serve a set of nodes on a loopback TCP port, and the port it
 * reports is kept in m_port. start first stops any earlier process. It then reads the simulator's
 * stdout line by line under one deadline until a "listening" line gives the port, and records the
 * reason in m_error on failure. Output after that line is copied to stderr with a prefix. stop
 * terminates the process, kills it if it does not end, and clears the port.
 */
#include "embedded_simulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace zrv {

EmbeddedSimulator::EmbeddedSimulator(QObject* parent) : QObject(parent) {}

EmbeddedSimulator::~EmbeddedSimulator() { stop(); }

QString EmbeddedSimulator::defaultProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zrv-sim"); }

quint16 EmbeddedSimulator::parseListeningLine(const QString& line)
{
    static const QRegularExpression re(QStringLiteral("^listening tcp 127\\.0\\.0\\.1:(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return 0;
    const uint port = m.captured(1).toUInt();
    return port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

bool EmbeddedSimulator::isRunning() const { return m_process && m_process->state() == QProcess::Running; }

bool EmbeddedSimulator::start(const QString& program, int timeoutMs)
{
    // Calling start again replaces the earlier process and clears the port and any earlier error.
    stop();
    m_error.clear();
    const QFileInfo fi(program);
    // Checked before launching, so the error names the missing or non-executable path.
    if (!fi.isFile() || !fi.isExecutable()) {
        m_error = QStringLiteral("the simulator %1 is not there").arg(program);
        return false;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program);
    // The starter the program goes online to sits at the default address 247; three more at
    // 1 to 3 make a network that the default scan range (nodes 1 to 16) finds at once.
    m_process->setArguments({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                             kEmbeddedSimulatorNodes});
    // Its messages go where ours go; its stdout is read for the port and then passed on.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The simulator must not outlive the program, even when the program is killed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    // If the process cannot be launched within the timeout, its error text is kept and the process
    // is cleaned up.
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("the simulator did not start: ") + m_process->errorString();
        stop();
        return false;
    }
    // One deadline covers the whole wait, so a run of unmatched lines cannot stretch it past
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    while (m_port == 0) {
        // Only complete lines are parsed. Lines that do not match are read and dropped, not
        // forwarded.
        while (m_process->canReadLine()) {
            const QString line = QString::fromLocal8Bit(m_process->readLine()).trimmed();
            m_port = parseListeningLine(line);
            if (m_port != 0)
                break;
        }
        if (m_port != 0)
            break;
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("the simulator ended before it was listening");
            stop();
            return false;
        }
        // The wait is for the remaining time, but at least 1 ms. When the wait runs out or fails,
        // a complete line that may already have arrived is still checked before giving up.
        if (deadline.hasExpired() || !m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            if (m_process->canReadLine())
                continue;
            m_error = QStringLiteral("the simulator did not say on which port it listens");
            stop();
            return false;
        }
    }
    // From here on, output is forwarded. The direct call passes on lines already buffered after
    // the "listening" line, which would not raise the signal again.
    connect(m_process, &QProcess::readyReadStandardOutput, this, &EmbeddedSimulator::forwardOutput);
    forwardOutput();
    return true;
}

void EmbeddedSimulator::forwardOutput()
{
    if (!m_process)
        return;
    // Only complete lines are written. A partial line waits for the next readyReadStandardOutput.
    // readLine keeps the newline, so the format string has none.
    while (m_process->canReadLine()) {
        const QByteArray line = m_process->readLine();
        std::fprintf(stderr, "zrv-sim: %s", line.constData());
    }
}

void EmbeddedSimulator::stop()
{
    if (!m_process)
        return;
    // m_process is cleared before the wait, so isRunning() reports false and forwardOutput does
    // nothing while the process shuts down. Disconnecting stops any further calls into this
    // object.
    QProcess* p = m_process;
    m_process = nullptr;
    m_port = 0;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        // The process gets 3 seconds to end after terminate(). It is then killed and waited on for
        // 1 more second.
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    // The process object is deleted at once.
    delete p;
}

} // namespace zrv

/*
 * Starts, watches and stops the external programs the link tests run against. Sim launches zrv-sim
 * from binDir(), reads its standard output line by line, and records each "listening" line as a
 * port per listener kind until the simulator prints "ready". Afterwards stop, kill and counters
 * reach the simulator by the process id saved at start, with signals. Every stderr read is
 * appended to one buffer, which counters searches for its answer. PtyPair runs socat to join two
 * ptys whose links sit in a temporary folder. runCli runs zrv-cli to completion with its own
 * settings file and the C locale.
 */
#include "link_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace zrv::linktest {

// A set, non-empty ZRV_BIN_DIR wins; an unset or empty variable falls back to the folder of the
// running test binary.
QString binDir()
{
    const QString d = qEnvironmentVariable("ZRV_BIN_DIR");
    return d.isEmpty() ? QCoreApplication::applicationDirPath() : d;
}

// An empty path from findExecutable means socat is not on PATH, so the pty tests can tell they
// have nothing to run with.
bool socatAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(); }

// ---- zrv-sim ----------------------------------------------------------------------------------

Sim::~Sim() { stop(); }

bool Sim::start(const QStringList& args)
{
    // Each call replaces the previous QProcess; the unique_ptr destroys the old object when the
    // new one is assigned.
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binDir() + QStringLiteral("/zrv-sim"));
    m_process->setArguments(args);
    m_process->start();
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("zrv-sim did not start: ") + m_process->errorString();
        return false;
    }
    m_pid = m_process->processId();
    static const QRegularExpression listening(QStringLiteral("^listening (\\S+) \\S+:(\\d+)$"));
    QString out;
    // One overall limit of 10 s covers start-up, while each wait below lasts at most 100 ms so an
    // exited simulator is noticed quickly.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Only when no whole line is buffered and none arrives within 100 ms does the loop check
        // whether the process has ended; otherwise it keeps polling until the deadline.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(100)) {
            if (m_process->state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            out += line + u'\n';
            const auto m = listening.match(line);
            if (m.hasMatch())
                m_ports.insert(m.captured(1), static_cast<quint16>(m.captured(2).toUInt()));
            // Reaching "ready" ends start at once; any listening lines printed before it have
            // already been recorded in m_ports.
            if (line == QLatin1String("ready"))
                return true;
        }
    }
    // On timeout or early exit, the error holds everything printed so far plus stderr, so the
    // failed ASSERT in the tests shows why.
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    m_error = QStringLiteral("zrv-sim did not get ready:\n") + out + m_stderr;
    return false;
}

void Sim::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    if (!m_process->waitForFinished(5000)) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        m_process->waitForFinished(2000);
    }
    // stderr is kept after the stop so stderrText() can still return it once the process has gone.
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
}

// Unlike stop there is no SIGTERM, so the peer sees its connection cut without an orderly close;
// the heartbeat test relies on this.
void Sim::kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    m_process->waitForFinished(5000);
}

// readAllStandardError consumes what it returns, so the text is appended to m_stderr rather than
// replacing it; repeated calls therefore return the whole history.
QString Sim::stderrText()
{
    if (m_process)
        m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    return m_stderr;
}

QMap<QString, QString> Sim::counters(int node)
{
    QMap<QString, QString> values;
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return values;
    // The current length marks where new output starts, so a counters line from an earlier request
    // is never matched.
    const qsizetype from = stderrText().size();
    ::kill(static_cast<pid_t>(m_pid), SIGUSR1);
    // For node 247 the marker is "counters node=247 "; the trailing space keeps node 24 from
    // matching node 247's line.
    const QString marker = QStringLiteral("counters node=%1 ").arg(node);
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        m_process->waitForReadyRead(50);
        const QString text = stderrText().mid(from);
        const qsizetype at = text.indexOf(marker);
        // The loop waits until the whole line, up to its newline, has arrived; a partial line
        // would give missing or cut values.
        const qsizetype end = at < 0 ? -1 : text.indexOf(u'\n', at);
        if (end < 0)
            continue;
        const QString line = text.mid(at, end - at);
        // Example: "counters node=247 requests=0" yields node=247 and requests=0. "counters" has
        // no '=' and is skipped, and eq > 0 also skips parts that begin with '='.
        for (const QString& part : line.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype eq = part.indexOf(u'=');
            if (eq > 0)
                values.insert(part.left(eq), part.mid(eq + 1));
        }
        break;
    }
    return values;
}

// ---- socat ------------------------------------------------------------------------------------

PtyPair::~PtyPair() { kill(); }

bool PtyPair::start()
{
    // The temporary folder holds both pty links, so an invalid folder or a missing socat means no
    // pair can be made.
    if (!m_dir.isValid() || !socatAvailable())
        return false;
    m_socat = std::make_unique<QProcess>();
    m_socat->setProgram(QStringLiteral("socat"));
    // Each end is a raw pty with echo off, so bytes pass unchanged in both directions. The link
    // options place the two symlinks at simEnd() and programEnd().
    m_socat->setArguments({QStringLiteral("pty,raw,echo=0,link=") + simEnd(),
                           QStringLiteral("pty,raw,echo=0,link=") + programEnd()});
    m_socat->start();
    if (!m_socat->waitForStarted(5000))
        return false;
    m_pid = m_socat->processId();
    const QDeadlineTimer deadline(5000);
    // socat creates the links some time after it starts, so both paths are polled every 10 ms for
    // up to 5 s before start reports success.
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(simEnd()) && QFileInfo::exists(programEnd()))
            return true;
        QThread::msleep(10);
    }
    return false;
}

void PtyPair::kill()
{
    if (!m_socat || m_socat->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    m_socat->waitForFinished(5000);
}

// ---- zrv-cli ----------------------------------------------------------------------------------

CliResult runCli(const QStringList& args, const QString& settingsFile, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZRV_SETTINGS_FILE"), settingsFile);
    // LC_ALL=C keeps the program's output text independent of the test machine's locale, so tests
    // can compare it.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/zrv-cli"), args);
    CliResult r;
    if (!p.waitForStarted(5000)) {
        r.err = p.errorString();
        return r;
    }
    // On timeout the process is killed, exitCode stays -1 and err begins with the timeout note; a
    // crash (not NormalExit) also leaves exitCode at -1.
    if (!p.waitForFinished(timeoutMs)) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(2000);
        r.err = QStringLiteral("zrv-cli did not finish in time\n");
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
    }
    // Output is collected in every case, including after a kill, so the caller sees whatever the
    // program printed before it stopped.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace zrv::linktest

/*
 * Formats each log line and writes it to standard error with raw write calls, either with a "<N>"
 * priority prefix for the journal or with a local timestamp and a level word. Qt's messages reach
 * the same output through messageHandler, which maps Qt's message types onto LogLevel and drops
 * debug lines unless verbose. SetVerbose sets the shared atomic flag and also switches the
 * zrv.modbus debug category, so the Modbus trace is produced only when it would be printed.
 */
#include "gateway_log.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace zrv::gateway {

namespace {

std::atomic<bool> g_verbose{false};

// systemd connects standard error to the journal and says so in JOURNAL_STREAM; the journal reads
// the priority from a "<N>" prefix and stamps the time itself.
bool toJournal()
{
    // Static, so the environment is read once, on the first line logged.
    static const bool journal = !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
    return journal;
}

const char* levelWord(LogLevel l)
{
    switch (l) {
    case LogLevel::Error: return "error: ";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Debug: return "debug: ";
    default: return "";
    }
}

void writeLine(const QByteArray& line)
{
    // write may take only part of the line; the loop resumes at the first unwritten byte, retries
    // on EINTR and drops the rest on any other error or a zero-byte write.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogLevel level = LogLevel::Info;
    switch (type) {
    case QtDebugMsg: level = LogLevel::Debug; break;
    case QtWarningMsg: level = LogLevel::Warning; break;
    case QtCriticalMsg:
    case QtFatalMsg: level = LogLevel::Error; break;
    default: break;
    }
    if (level == LogLevel::Debug && !g_verbose.load())
        return;
    const QString thread = QThread::currentThread() ? QThread::currentThread()->objectName() : QString();
    QString line = text;
    // A debug line from a named category is prefixed with the current thread's object name, when
    // it has one.
    if (context.category && qstrcmp(context.category, "default") != 0 && level == LogLevel::Debug)
        line = (thread.isEmpty() ? QString() : thread + QStringLiteral(": ")) + line;
    LogLine(level, line);
}

} // namespace

void LogLine(LogLevel level, const QString& text)
{
    QString t = text;
    // Embedded line breaks become blanks, so one event stays one journal entry.
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    QByteArray line;
    if (toJournal())
        line = '<' + QByteArray::number(static_cast<int>(level)) + '>' + t.toUtf8() + '\n';
    else
        line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
            + " zrv-gateway: " + levelWord(level) + t.toUtf8() + '\n';
    writeLine(line);
}

void SetVerbose(bool on)
{
    g_verbose.store(on);
    QLoggingCategory::setFilterRules(on ? QStringLiteral("zrv.modbus.debug=true") : QStringLiteral("zrv.modbus.debug=false"));
}

bool Verbose() { return g_verbose.load(); }

void InstallLogMessageHandler() { qInstallMessageHandler(&messageHandler); }

} // namespace zrv::gateway

/*
 * Helpers for the report tests. runTool starts a program, waits for it and collects its exit code
 * and UTF-8 output. StubMailProgram puts a script named xdg-email at the front of PATH and steers
 * it through environment variables that answer() sets; arguments() and ran() read back the log the
 * script writes. These process-wide variables stay changed from construction until destruction.
 */
#pragma once
// Running the independent readers of the written files.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zrv::report::test {

struct ToolResult {
    // Stays -1 when the program did not start, timed out or did not exit normally.
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolResult runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ToolResult r;
    // Allows 10 s to start and 60 s to finish; on either failure only err is set, to the program
    // name and Qt's error text.
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        r.err = program + QStringLiteral(": ") + p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace zrv::report::test

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zrv::report::test {

// A stand-in for xdg-email, first on PATH while it lives: it records its arguments (NUL
// separated) and answers with the exit code, error text and delay it is given.
class StubMailProgram {
public:
    StubMailProgram()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
        m_log = m_dir.filePath(QStringLiteral("arguments"));
        QFile script(m_dir.filePath(QStringLiteral("bin/xdg-email")));
        script.open(QIODevice::WriteOnly);
        // Each argument is printed with a NUL after it, so arguments holding spaces or line breaks
        // survive; the redirect creates the log only when the script runs.
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$STUB_MAIL_LOG\"\n"
                     "[ -n \"$STUB_MAIL_STDERR\" ] && echo \"$STUB_MAIL_STDERR\" >&2\n"
                     "[ -n \"$STUB_MAIL_SLEEP\" ] && sleep \"$STUB_MAIL_SLEEP\"\n"
                     "exit ${STUB_MAIL_EXIT:-0}\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))) + ':' + m_oldPath);
        qputenv("STUB_MAIL_LOG", QFile::encodeName(m_log));
        answer(0);
    }
    ~StubMailProgram()
    {
        // Restores PATH and clears all four variables, which would otherwise outlive the object.
        qputenv("PATH", m_oldPath);
        for (const char* name : {"STUB_MAIL_LOG", "STUB_MAIL_EXIT", "STUB_MAIL_STDERR", "STUB_MAIL_SLEEP"})
            qunsetenv(name);
    }
    void answer(int exitCode, const QString& stderrText = {}, int sleepSeconds = 0)
    {
        qputenv("STUB_MAIL_EXIT", QByteArray::number(exitCode));
        qputenv("STUB_MAIL_STDERR", stderrText.toUtf8());
        qputenv("STUB_MAIL_SLEEP", sleepSeconds > 0 ? QByteArray::number(sleepSeconds) : QByteArray());
    }
    bool ran() const { return QFile::exists(m_log); }
    QStringList arguments() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The NUL after the last argument leaves an empty final piece, which is dropped: a run
        // with a and b logs a\0b\0, split into a, b and an empty string.
        QStringList out = QString::fromUtf8(f.readAll()).split(QChar(u'\0'));
        out.removeLast();
        return out;
    }
    QString folder() const { return m_dir.path(); }

private:
    // Declared first, so the folder exists before the constructor body writes into it.
    QTemporaryDir m_dir;
    QString m_log;
    QByteArray m_oldPath;
};

} // namespace zrv::report::test

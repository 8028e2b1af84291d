#pragma once
// The real programs for the link's tests: zrv-sim started on loopback ports (port 0) or on a
// socat pty pair and stopped by its process id, and zrv-cli run with its own settings file.
#include "prompter.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zrv::linktest {

// The folder of the built programs (ZRV_BIN_DIR).
QString binDir();
bool socatAvailable();

class Sim {
public:
    ~Sim();
    // Starts zrv-sim with args and waits for "ready"; false with the reason in error().
    bool start(const QStringList& args);
    // The port of a listener kind ("tcp", "rtu-tcp"), 0 when there is none.
    quint16 port(const QString& kind) const { return m_ports.value(kind, 0); }
    qint64 pid() const { return m_pid; }
    // SIGTERM by process id, then SIGKILL if it does not end.
    void stop();
    // SIGKILL by process id: the starter is gone at once.
    void kill();
    // The counters of a node (SIGUSR1), as key=value pairs; empty when they did not come.
    QMap<QString, QString> counters(int node);
    QString stderrText();
    QString error() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    QMap<QString, quint16> m_ports;
    QString m_stderr;
    QString m_error;
};

// Two linked ptys made by socat: the simulator opens one end, the program the other.
class PtyPair {
public:
    ~PtyPair();
    bool start();
    QString simEnd() const { return m_dir.path() + QStringLiteral("/sim"); }
    QString programEnd() const { return m_dir.path() + QStringLiteral("/zrv"); }
    // SIGKILL by process id: the line is cut.
    void kill();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_socat;
    qint64 m_pid = 0;
};

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs zrv-cli with the settings file given (an empty one by default, so that no saved settings
// leak into the test).
CliResult runCli(const QStringList& args, const QString& settingsFile, int timeoutMs = 60000);

// A Prompter that answers every question "yes" and records the texts (for setting up files).
class QuietPrompter : public Prompter {
public:
    MsgButton message(MsgKind, const QString& text, MsgButtons buttons, MsgButton) override
    {
        texts << text;
        for (MsgButton b : {mbYes, mbOk})
            if (buttons & b)
                return b;
        return mbNone;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QStringList texts;
};

} // namespace zrv::linktest

#pragma once
// A zrv-sim child process on loopback, so the program has a starter to talk to on a PC without one.
#include <QObject>
#include <QProcess>
#include <QString>

namespace zrv {

// The nodes of the built-in simulated network: the single starter at 247 and a small network
// within the default scan range.
inline const QString kEmbeddedSimulatorNodes = QStringLiteral("1,2,3,247");

class EmbeddedSimulator : public QObject {
    Q_OBJECT
public:
    explicit EmbeddedSimulator(QObject* parent = nullptr);
    ~EmbeddedSimulator() override;

    // zrv-sim beside the executable.
    static QString defaultProgram();

    // Starts the simulator on 127.0.0.1 with a port of its choosing and waits until it says
    // which. False (with errorText) when the program is missing, fails, or stays silent.
    bool start(const QString& program = defaultProgram(), int timeoutMs = 5000);
    // SIGTERM, then a wait; a simulator that ignores it is killed.
    void stop();

    bool isRunning() const;
    quint16 port() const { return m_port; }
    QString errorText() const { return m_error; }

    // "listening tcp 127.0.0.1:PORT" -> PORT, 0 for any other line.
    static quint16 parseListeningLine(const QString& line);

private:
    void forwardOutput();

    QProcess* m_process = nullptr;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace zrv

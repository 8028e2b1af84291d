#pragma once
// What the gateway's tests run for real: a mosquitto broker on a free port with a generated
// configuration (ended by its process id), a subscriber that records what the broker delivers,
// and zrv-gateway itself as a process.
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace zrv::gwtest {

quint16 freePort();
QString gatewayBinary();

class Broker {
public:
    ~Broker();
    // Starts mosquitto with the configuration lines given (listeners, TLS, passwords...); the
    // plain listener on port() is always there. Waits until it accepts connections.
    bool start(const QStringList& extraLines = {}, QString* error = nullptr, bool anonymous = true);
    // SIGTERM to its process, waiting for its end (it saves its persistent state then).
    void stop();
    quint16 port() const { return m_port; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QStringList m_lines;
    std::unique_ptr<QProcess> m_process;
};

struct Received {
    QString topic;
    QByteArray payload;
    bool retained = false;
    qint64 arrivedMs = 0; // ms since the epoch
    QJsonObject json() const;
};

// A subscriber through libmosquitto: QoS 1, a session the broker keeps (clean session off), and
// reconnects, so that what the broker stores for it while it is away comes later.
class Recorder {
public:
    ~Recorder();
    bool start(quint16 port, const QString& clientId, const QString& filter, QString* error = nullptr);
    void stop();
    std::vector<Received> messages(const QString& topic = {}) const;
    // Waits (events processed) until the condition holds on what has arrived.
    bool waitFor(const std::function<bool(const std::vector<Received>&)>& condition, int timeoutMs = 20000) const;
    bool waitForTopic(const QString& topic, int count = 1, int timeoutMs = 20000) const;

private:
    static void onConnect(struct mosquitto*, void*, int);
    static void onMessage(struct mosquitto*, void*, const ::mosquitto_message*);
    static void onSubscribe(struct mosquitto*, void*, int, int, const int*);
    std::atomic<bool> m_subscribed{false};
    struct mosquitto* m_mosq = nullptr;
    QString m_filter;
    mutable std::mutex m_mutex;
    std::vector<Received> m_messages;
};

class GatewayProcess {
public:
    ~GatewayProcess();
    bool start(const QStringList& args);
    bool waitForStderr(const QString& text, int timeoutMs = 20000);
    QString stderrText();
    void signal(int sig);
    // SIGTERM and the exit code (-1 when it did not end in time).
    int terminate(int timeoutMs = 15000);
    int waitForExit(int timeoutMs = 15000);
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_stderr;
};

// Runs zrv-gateway to its end (for --check and start-up failures): exit code, stdout, stderr.
struct RunResult {
    int code = -1;
    QString out, err;
};
RunResult runGateway(const QStringList& args, int timeoutMs = 20000);

// A file with text, mode as given.
QString writeFile(const QString& path, const QByteArray& text, int mode = 0600);

} // namespace zrv::gwtest

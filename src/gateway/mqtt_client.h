#pragma once
// One connection to the MQTT broker through libmosquitto. Its network loop runs on a thread of its
// own (connect, reconnect with back-off, keep-alive); publish() may be called from the gateway's
// thread at any time. What the broker says comes back as Qt signals on the thread the client
// lives in.
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

struct mosquitto;

namespace zrv::gateway {

struct MqttOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    bool tls = false;
    QString caFile, certFile, keyFile;
    QString user;
    QString password; // never logged
    QString clientId;
    int keepAliveSeconds = 30;
    int retryMaxSeconds = 30;
    QString willTopic; // empty: no last will
    QByteArray willPayload;
    int willQos = 1;
    bool willRetain = true;
};

// Once per process, before the first client.
void MqttLibraryInit();

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(QObject* parent = nullptr);
    ~MqttClient() override;

    enum class Outcome {
        Connected,   // the broker took the login
        Unreachable, // no broker answered (yet): the client goes on trying
        Refused,     // the broker refused the login, or its certificate did not verify
    };
    // Starts the network thread and waits up to timeoutMs for the first connection's outcome.
    // Refused: *why is the broker's reason or the TLS error, and the client has stopped.
    Outcome start(const MqttOptions& options, int timeoutMs, QString* why);
    // Ends the connection cleanly (no last will) and the thread.
    void stop();

    bool isConnected() const { return m_connected.load(); }
    // Hands a message to the client; the message id, or -1 when not connected or refused.
    int publish(const QString& topic, const QByteArray& payload, int qos, bool retain);
    // Waits until the broker has taken message mid (or the time is up).
    bool waitForPublished(int mid, int timeoutMs);

Q_SIGNALS:
    void connected();
    void disconnected(const QString& reason);
    void published(int mid);
    // A refusal or a failed connection attempt, once per change of reason.
    void problem(const QString& reason);

private:
    static void onConnect(struct mosquitto*, void* self, int rc);
    static void onDisconnect(struct mosquitto*, void* self, int rc);
    static void onPublish(struct mosquitto*, void* self, int mid);
    static void onLog(struct mosquitto*, void* self, int level, const char* text);
    void threadMain();
    void reportProblem(const QString& reason);
    void firstOutcome(Outcome o, const QString& why);
    void pause(int ms);
    QString lastTlsError();

    MqttOptions m_options;
    struct mosquitto* m_mosq = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_firstDone = false;
    Outcome m_first = Outcome::Unreachable;
    QString m_firstWhy;
    QString m_lastProblem;
    QString m_tlsError;
    std::set<int> m_acked; // recent acknowledgements, for waitForPublished
};

} // namespace zrv::gateway

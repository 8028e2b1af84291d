#pragma once
// The gateway: its links (one worker thread each), the broker connection that carries the queue,
// one small connection per node whose last will says "offline" for it, the queue, the state files,
// and the signals that end it or make it read its configuration again.
#include "gateway_config.h"
#include "gateway_state.h"
#include "link_worker.h"
#include "mqtt_client.h"
#include "store_queue.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class QSocketNotifier;

namespace zrv::gateway {

class Gateway : public QObject {
    Q_OBJECT
public:
    Gateway(GatewayConfig config, QStringList args);
    ~Gateway() override;

    // Starts everything; false and an exit code when the gateway cannot run (2: configuration or
    // state folder, 1: the broker refused the login or its certificate).
    bool start(int* exitCode);
    // The exit code once the event loop has ended.
    int exitCode() const { return m_exitCode; }

    // SIGTERM, SIGINT and SIGHUP come through a pipe into the event loop.
    static bool installSignalHandlers(QString* error);

private:
    struct NodeLink {
        std::unique_ptr<MqttClient> client;
        bool online = false;
    };

    MqttOptions brokerOptions() const;
    void startWorkers();
    void stopWorkers();
    void onOutput(const WorkerOutput& out);
    void onNodeState(const QString& nodeName, bool online, const QString& reason);
    void onFatal(const QString& reason);
    void onSignal();
    void reload();
    void shutdown(int code);
    void enqueue(const OutMessage& m);
    void pump();
    void publishNodeState(NodeLink& n, const QString& nodeName);
    NodeMemory& memoryOf(const QString& nodeName);
    bool nodeConfigured(const QString& nodeName) const;

    GatewayConfig m_config;
    QStringList m_args;
    Topics m_topics;
    QString m_password;
    StateStore m_store;
    std::unique_ptr<QLockFile> m_lock;
    StoreQueue m_queue;
    std::unique_ptr<MqttClient> m_mqtt;
    std::map<QString, NodeLink> m_nodes;
    std::map<QString, NodeMemory> m_memory;
    std::vector<std::unique_ptr<LinkWorker>> m_workers;
    QSocketNotifier* m_signalNotifier = nullptr;
    QTimer m_resendTimer;
    QElapsedTimer m_clock;
    bool m_stopping = false;
    int m_exitCode = 0;
    QString m_queueProblem;
};

} // namespace zrv::gateway

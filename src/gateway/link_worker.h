#pragma once
// One link of the gateway, polled on a thread of its own so that a slow serial line or a silent
// node holds up no other link. Each node has its own catalogue (its firmware's) and its own rating
// basis; the link's session identifies the nodes, scans and reads the parameter sets. What is to be
// published goes to the gateway's thread as WorkerOutput; the worker never talks to the broker.
#include "gateway_config.h"
#include "gateway_messages.h"
#include "gateway_state.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <memory>

namespace zrv::gateway {

// What one pass over one node produced, with what the gateway is to remember once the messages are
// queued.
struct WorkerOutput {
    QString nodeName;
    std::vector<OutMessage> messages;
    std::optional<EventRecord> newestEvent;
    std::optional<ParameterSnapshot> parameters;
    QDateTime parametersTime;
};

struct WorkerSettings {
    LinkConfig link;
    Topics topics;
    int intervalMs = 1000;
    int eventsEverySeconds = 10;
    int parametersEveryHours = 24;
    int retryMaxSeconds = 60;
    bool haDiscovery = false;
    QString haPrefix;
};

class LinkWorker : public QObject {
    Q_OBJECT
public:
    // store: read-only here (the node memories at the start of a node); the gateway writes it.
    LinkWorker(const WorkerSettings& settings, const StateStore* store, QObject* parent = nullptr);
    ~LinkWorker() override;

    void start();
    // Ends after the current request; returns once the thread has ended.
    void stop();
    // Sets the stop flag (and the running transfer's abort flag) without waiting.
    void requestStop();
    // For the SIGTERM handler: the flag every request of the link watches.
    CancelFlag& stopFlag() { return m_stop; }
    const WorkerSettings& settings() const { return m_settings; }

Q_SIGNALS:
    void output(const zrv::gateway::WorkerOutput& out);
    void nodeState(const QString& nodeName, bool online, const QString& reason);
    // A configuration that cannot work with what the starters are (a signal name unknown to a
    // node's firmware): the gateway ends with it.
    void fatal(const QString& reason);

private:
    void run();

    WorkerSettings m_settings;
    const StateStore* m_store;
    CancelFlag m_stop{false};
    std::unique_ptr<QThread> m_thread;
    friend class LinkSession;
    // The abort flag of the running session's parameter transfer: a stop ends a digest too.
    std::mutex m_abortMutex;
    CancelFlag* m_transferAbort = nullptr;
};

} // namespace zrv::gateway

Q_DECLARE_METATYPE(zrv::gateway::WorkerOutput)

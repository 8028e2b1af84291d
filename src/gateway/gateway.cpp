/*
 * Runs the gateway on the main thread. Link workers hand their output through queued signals to
 * onOutput, which puts the messages in the persistent queue and saves the node memory. pump then
 * publishes queued entries over the main broker connection, keeping at most a window of them
 * unacknowledged, and each published acknowledgement removes its entry. Each node gets its own
 * small broker connection whose last will marks it offline. Unix signals reach the event loop
 * through a socket pair, where SIGHUP reloads the configuration and SIGTERM or SIGINT call
 * shutdown, which drains the queue briefly and ends the event loop.
 */
#include "gateway.h"

#include "gateway_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zrv::gateway {

namespace {

// The handler writes to [1] and the event loop reads [0]; both stay -1 unless
// installSignalHandlers succeeds, and then start creates no notifier.
int g_signalPipe[2] = {-1, -1};

void onUnixSignal(int sig)
{
    const char c = static_cast<char>(sig);
    // The handler only calls write(), which may be used inside a signal handler; it has nowhere to
    // report a failure, so the result is ignored.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// Messages handed to the broker and not yet acknowledged, at most; the queue keeps the rest.
constexpr int kPublishWindow = 200;
// A message handed over and not acknowledged after this long is handed over again.
constexpr qint64 kResendAfterMs = 30000;
// Retained payloads of the gateway and node state topics; kOffline is also every connection's last
// will.
const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

} // namespace

bool Gateway::installSignalHandlers(QString* error)
{
    // SOCK_CLOEXEC keeps both descriptors out of any child process.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        *error = QStringLiteral("socketpair: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = onUnixSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals restart instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, writing to a closed socket returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

Gateway::Gateway(GatewayConfig config, QStringList args) : m_config(std::move(config)), m_args(std::move(args))
{
    // m_clock supplies the millisecond times that markSent records and resendOlderThan compares.
    m_clock.start();
}

Gateway::~Gateway()
{
    // The workers end first, and their last posted outputs are delivered while the queue and the
    // broker connection still exist.
    stopWorkers();
    for (auto& [name, n] : m_nodes)
        if (n.client)
            n.client->stop();
    if (m_mqtt)
        m_mqtt->stop();
    m_queue.close();
}

MqttOptions Gateway::brokerOptions() const
{
    const BrokerConfig& b = m_config.broker;
    MqttOptions o;
    o.host = b.host;
    o.port = b.port;
    o.tls = b.tls;
    o.caFile = b.caFile;
    o.certFile = b.certFile;
    o.keyFile = b.keyFile;
    o.user = b.user;
    o.password = m_password;
    o.clientId = b.effectiveClientId();
    o.keepAliveSeconds = b.keepAliveSeconds;
    // The reconnect delay is capped at 30 s: a configured 120 gives 30.
    o.retryMaxSeconds = std::min(m_config.retryMaxSeconds, 30);
    o.willQos = b.qos;
    return o;
}

bool Gateway::start(int* exitCode)
{
    m_topics = Topics{m_config.broker.prefix, m_config.broker.site};
    QString why;
    if (!m_config.broker.passwordFile.isEmpty() && !ReadPasswordFile(m_config.broker.passwordFile, m_password, &why)) {
        LogError(why);
        *exitCode = 2;
        return false;
    }
    const QString folder = DefaultStateFolder(m_config.stateDir);
    if (!m_store.open(folder, &why)) {
        LogError(QStringLiteral("state folder: %1").arg(why));
        *exitCode = 2;
        return false;
    }
    // Two gateways on one state folder would send each other's queue.
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/lock"));
    // A stale time of 0 means the lock is never treated as stale because of its age; tryLock(0)
    // returns at once instead of waiting.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        LogError(QStringLiteral("another zrv-gateway (process %1) uses the state folder %2").arg(pid).arg(folder));
        *exitCode = 2;
        return false;
    }
    QString note;
    if (!m_queue.open(m_store.queueFile(), m_config.queueBytes, &why, &note)) {
        LogError(QStringLiteral("queue: %1").arg(why));
        *exitCode = 2;
        return false;
    }
    if (!note.isEmpty())
        LogWarning(note);
    if (m_queue.size() > 0)
        LogInfo(QStringLiteral("%1 messages left queued by the last run are sent first").arg(m_queue.size()));

    QSocketNotifier* notifier = nullptr;
    // Without installed handlers there is no notifier, and the signals keep their default action.
    if (g_signalPipe[0] >= 0) {
        notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Gateway::onSignal);
    }
    m_signalNotifier = notifier;

    MqttOptions o = brokerOptions();
    // If this connection breaks without a clean end, the broker publishes "offline" on the gateway
    // state topic; each connect replaces it with a retained "online".
    o.willTopic = m_topics.gateway("state");
    o.willPayload = kOffline;
    m_mqtt = std::make_unique<MqttClient>();
    connect(m_mqtt.get(), &MqttClient::connected, this, [this] {
        LogInfo(QStringLiteral("broker %1 connected").arg(m_config.broker.url));
        m_mqtt->publish(m_topics.gateway("state"), kOnline, m_config.broker.qos, true);
        pump();
    });
    connect(m_mqtt.get(), &MqttClient::disconnected, this, [this](const QString& reason) {
        if (!m_stopping)
            LogWarning(QStringLiteral("broker %1 lost (%2); queueing until it is back").arg(m_config.broker.url, reason));
    });
    // An acknowledgement frees a place in the publish window, so pump runs again.
    connect(m_mqtt.get(), &MqttClient::published, this, [this](int mid) {
        m_queue.acknowledge(mid);
        pump();
    });
    connect(m_mqtt.get(), &MqttClient::problem, this, [this](const QString& reason) {
        if (!m_stopping)
            LogWarning(reason);
    });
    const MqttClient::Outcome outcome = m_mqtt->start(o, 10000, &why);
    if (outcome == MqttClient::Outcome::Refused) {
        LogError(QStringLiteral("broker %1: %2").arg(m_config.broker.url, why));
        *exitCode = 1;
        return false;
    }
    // An unreachable broker does not stop the gateway: the workers still start and readings go to
    // the queue.
    if (outcome == MqttClient::Outcome::Unreachable)
        LogWarning(QStringLiteral("%1; polling goes on and readings are queued").arg(why));

    // Every 5 s, while connected, entries handed over more than 30 s ago without an
    // acknowledgement are made sendable again, and pump runs when there are any.
    m_resendTimer.setInterval(5000);
    connect(&m_resendTimer, &QTimer::timeout, this, [this] {
        if (m_mqtt && m_mqtt->isConnected() && m_queue.resendOlderThan(m_clock.elapsed(), kResendAfterMs) > 0)
            pump();
    });
    m_resendTimer.start();

    startWorkers();
    LogInfo(QStringLiteral("started: %1 link%2, topics %3/%4/..., state in %5")
                .arg(m_config.links.size())
                .arg(m_config.links.size() == 1 ? "" : "s")
                .arg(m_topics.prefix, m_topics.site, folder));
    return true;
}

void Gateway::startWorkers()
{
    for (const LinkConfig& l : m_config.links) {
        WorkerSettings s;
        s.link = l;
        s.topics = m_topics;
        s.intervalMs = m_config.intervalMs;
        s.eventsEverySeconds = m_config.eventsEverySeconds;
        s.parametersEveryHours = m_config.parametersEveryHours;
        s.retryMaxSeconds = m_config.retryMaxSeconds;
        s.haDiscovery = m_config.haDiscovery;
        s.haPrefix = m_config.haPrefix;
        auto w = std::make_unique<LinkWorker>(s, &m_store);
        // Queued connections make these slots run in this object's thread, so only that thread
        // touches the queue, the store and the node connections.
        connect(w.get(), &LinkWorker::output, this, &Gateway::onOutput, Qt::QueuedConnection);
        connect(w.get(), &LinkWorker::nodeState, this, &Gateway::onNodeState, Qt::QueuedConnection);
        connect(w.get(), &LinkWorker::fatal, this, &Gateway::onFatal, Qt::QueuedConnection);
        w->start();
        m_workers.push_back(std::move(w));
    }
}

void Gateway::stopWorkers()
{
    // Every worker is asked to stop before any of them is waited for.
    for (auto& w : m_workers)
        w->requestStop();
    for (auto& w : m_workers)
        w->stop();
    // What the workers handed over before they ended is still queued for this thread.
    QCoreApplication::sendPostedEvents(this);
    m_workers.clear();
}

NodeMemory& Gateway::memoryOf(const QString& nodeName)
{
    // The memory is loaded from the store on first use; a load error text is dropped and whatever
    // load returned is used.
    auto it = m_memory.find(nodeName);
    if (it == m_memory.end()) {
        QString why;
        it = m_memory.emplace(nodeName, m_store.load(nodeName, &why)).first;
    }
    return it->second;
}

void Gateway::enqueue(const OutMessage& m)
{
    QString why;
    // A queue error is logged only when its text differs from the last one logged, so a queue that
    // keeps failing writes one line, not one per message.
    if (!m_queue.push(m, &why) && !why.isEmpty() && why != m_queueProblem) {
        m_queueProblem = why;
        LogError(QStringLiteral("queue: %1").arg(why));
    }
}

void Gateway::onOutput(const WorkerOutput& out)
{
    for (const OutMessage& m : out.messages)
        enqueue(m);
    if (out.newestEvent || out.parameters) {
        // Remembered once the messages are in the queue file: a restart neither repeats nor loses them.
        NodeMemory& mem = memoryOf(out.nodeName);
        if (out.newestEvent)
            mem.newestEvent = out.newestEvent;
        if (out.parameters) {
            mem.parameters = out.parameters;
            mem.parametersTime = out.parametersTime;
        }
        QString why;
        if (!m_store.save(out.nodeName, mem, &why))
            LogError(QStringLiteral("%1: %2").arg(out.nodeName, why));
    }
    pump();
}

void Gateway::pump()
{
    // Without a broker connection, messages simply stay in the queue.
    if (!m_mqtt || !m_mqtt->isConnected())
        return;
    if (m_queue.dropped() > 0) {
        const qint64 dropped = m_queue.dropped();
        LogWarning(QStringLiteral("%1 readings gave way in the full queue").arg(dropped));
        OutMessage m{m_topics.gateway("queue"), DroppedPayload(dropped, m_queue.droppedSince(), QDateTime::currentDateTime()),
                     false, MessageKind::Gateway};
        // The counter is reset before the report is queued, so each drop is reported once.
        m_queue.clearDropped();
        enqueue(m);
    }
    // With 200 messages in flight, nothing new is handed over until an acknowledgement arrives.
    while (m_queue.inFlight() < kPublishWindow) {
        StoreQueue::Entry* e = m_queue.nextToSend();
        if (!e)
            break;
        const int mid = m_mqtt->publish(e->message.topic, e->message.payload, m_config.broker.qos, e->message.retain);
        // A negative id means the client did not take the message; the entry stays for the next
        // pump.
        if (mid < 0)
            break;
        m_queue.markSent(e, mid, m_clock.elapsed());
    }
}

void Gateway::publishNodeState(NodeLink& n, const QString& nodeName)
{
    // While the node's connection is down nothing is sent; its connected handler publishes the
    // state later.
    if (n.client && n.client->isConnected())
        n.client->publish(m_topics.node(nodeName, "state"), n.online ? kOnline : kOffline, m_config.broker.qos, true);
}

void Gateway::onNodeState(const QString& nodeName, bool online, const QString& reason)
{
    Q_UNUSED(reason);
    if (m_stopping)
        return;
    // operator[] creates the entry on the node's first report.
    NodeLink& n = m_nodes[nodeName];
    n.online = online;
    if (!n.client) {
        // Each node's own connection carries its last will: a gateway that dies leaves every node
        // "offline" on the broker, not only itself.
        MqttOptions o = brokerOptions();
        // A gateway client id "gw" and node "A-5" give "gw-A-5", so each node's connection has its
        // own id.
        o.clientId = m_config.broker.effectiveClientId() + u'-' + nodeName;
        o.willTopic = m_topics.node(nodeName, "state");
        o.willPayload = kOffline;
        n.client = std::make_unique<MqttClient>();
        connect(n.client.get(), &MqttClient::connected, this, [this, nodeName] {
            // The node is looked up again because reload may have removed it before the connection
            // came up.
            auto it = m_nodes.find(nodeName);
            if (it != m_nodes.end())
                publishNodeState(it->second, nodeName);
        });
        QString why;
        // The start outcome is not checked here; the state goes out from the connected handler.
        n.client->start(o, 0, &why);
        return;
    }
    publishNodeState(n, nodeName);
}

void Gateway::onFatal(const QString& reason)
{
    LogError(reason);
    shutdown(2);
}

void Gateway::onSignal()
{
    char c = 0;
    if (::read(g_signalPipe[0], &c, 1) != 1)
        return;
    // Read back as unsigned char, so it matches the value the handler stored.
    const int sig = static_cast<unsigned char>(c);
    if (sig == SIGHUP) {
        reload();
        return;
    }
    LogInfo(QStringLiteral("%1: ending after the current request").arg(sig == SIGINT ? "SIGINT" : "SIGTERM"));
    shutdown(0);
}

bool Gateway::nodeConfigured(const QString& nodeName) const
{
    for (const LinkConfig& l : m_config.links) {
        // Node names start with the link name and "-": link "A" matches "A-5" but not "AB-5". A
        // scanning link owns each such node, otherwise only its listed addresses do.
        if (!nodeName.startsWith(l.name + u'-'))
            continue;
        if (l.scan)
            return true;
        for (int a : l.nodes)
            if (NodeTopicName(l.name, a) == nodeName)
                return true;
    }
    return false;
}

void Gateway::reload()
{
    GatewayConfig fresh;
    CommandLine command;
    QStringList errors;
    // With an invalid configuration nothing has been stopped yet, so the gateway keeps running
    // unchanged.
    if (!LoadConfiguration(m_args, fresh, command, errors)) {
        for (const QString& e : errors)
            LogError(QStringLiteral("SIGHUP: %1").arg(e));
        LogError(QStringLiteral("SIGHUP: the configuration was not taken; the gateway goes on as it was"));
        return;
    }
    LogInfo(QStringLiteral("SIGHUP: reading the configuration again"));
    stopWorkers();
    // This is compared before m_config is replaced; retryMaxSeconds counts because brokerOptions
    // uses it.
    const bool brokerChanged = !(fresh.broker == m_config.broker) || fresh.retryMaxSeconds != m_config.retryMaxSeconds;
    QString password;
    QString why;
    if (!fresh.broker.passwordFile.isEmpty() && !ReadPasswordFile(fresh.broker.passwordFile, password, &why)) {
        LogError(QStringLiteral("SIGHUP: %1; the gateway goes on as it was").arg(why));
        // The old workers come back with the old configuration, which is still in m_config.
        startWorkers();
        return;
    }
    m_config = fresh;
    m_password = password;
    m_queue.setLimit(m_config.queueBytes);
    if (brokerChanged) {
        for (auto& [name, n] : m_nodes)
            if (n.client)
                n.client->stop();
        m_nodes.clear();
        m_topics = Topics{m_config.broker.prefix, m_config.broker.site};
        m_mqtt->stop();
        // Removing the connections drops the lambdas, so the old client's signals no longer reach
        // the gateway.
        m_mqtt->disconnect(this);
        m_mqtt.reset();
        int code = 0;
        // The new broker is connected as at the start; a refusal now ends the gateway.
        m_resendTimer.stop();
        // Everything start sets up again is undone first: without this the timer would get a
        // second lambda, a second notifier would be created, and the queue and lock could not be
        // opened again.
        m_resendTimer.disconnect(this);
        if (m_signalNotifier) {
            m_signalNotifier->disconnect(this);
            m_signalNotifier->deleteLater();
            m_signalNotifier = nullptr;
        }
        m_queue.close();
        m_lock->unlock();
        // A failed start ends the gateway through shutdown with start's exit code.
        if (!start(&code))
            shutdown(code);
        return;
    }
    // Nodes that are no longer polled say so before their connections end.
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (nodeConfigured(it->first)) {
            ++it;
            continue;
        }
        if (it->second.client) {
            // The retained "offline" is waited for up to 1 s, so it leaves before the connection
            // ends; erase returns the next entry.
            const int mid = it->second.client->publish(m_topics.node(it->first, "state"), kOffline, m_config.broker.qos, true);
            if (mid >= 0)
                it->second.client->waitForPublished(mid, 1000);
            it->second.client->stop();
        }
        it = m_nodes.erase(it);
    }
    startWorkers();
}

void Gateway::shutdown(int code)
{
    // onFatal and a signal can both call this; only the first call acts.
    if (m_stopping)
        return;
    m_stopping = true;
    m_exitCode = code;
    stopWorkers();
    // Every node says "offline" before its connection ends cleanly (a clean end sends no will).
    std::vector<std::pair<MqttClient*, int>> waits;
    for (auto& [name, n] : m_nodes) {
        if (!n.client)
            continue;
        const int mid = n.client->publish(m_topics.node(name, "state"), kOffline, m_config.broker.qos, true);
        if (mid >= 0)
            waits.emplace_back(n.client.get(), mid);
    }
    if (m_mqtt) {
        const int mid = m_mqtt->publish(m_topics.gateway("state"), kOffline, m_config.broker.qos, true);
        if (mid >= 0)
            waits.emplace_back(m_mqtt.get(), mid);
    }
    // What is queued goes out while the broker is there, for a short while.
    QDeadlineTimer deadline(3000);
    // For up to 3 s, pump runs and events are handled in 50 ms slices, so acknowledgements arrive.
    // The loop stops when nothing is in flight or left to send, or when the broker goes.
    while (m_mqtt && m_mqtt->isConnected() && (m_queue.inFlight() > 0 || m_queue.nextToSend()) && !deadline.hasExpired()) {
        pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    for (const auto& [client, mid] : waits)
        client->waitForPublished(mid, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 500)));
    for (auto& [name, n] : m_nodes)
        if (n.client)
            n.client->stop();
    if (m_mqtt)
        m_mqtt->stop();
    // Acknowledgements that came in meanwhile leave the queue before it is written.
    QCoreApplication::sendPostedEvents(m_mqtt.get());
    if (m_queue.size() > 0)
        LogInfo(QStringLiteral("%1 messages stay queued for the next run").arg(m_queue.size()));
    m_queue.close();
    LogInfo(QStringLiteral("ended"));
    // This ends the event loop; exitCode() then returns code.
    QCoreApplication::exit(code);
}

} // namespace zrv::gateway

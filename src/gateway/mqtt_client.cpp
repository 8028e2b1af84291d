/*
 * Wraps one libmosquitto client whose network loop runs on its own thread. start configures the
 * handle, launches threadMain and blocks on m_cv until firstOutcome records how the first
 * connection went or the timeout passes. threadMain connects, runs the loop and reconnects with a
 * doubling pause. The library callbacks run on that thread; they touch shared state only under
 * m_mutex or through atomics, and they hand events to Qt by queued invokeMethod so the signals are
 * emitted in the object's own thread. The one condition variable serves three waits: start's first
 * outcome, pause's back-off that stop can cut short, and waitForPublished's acknowledgement set.
 */
#include "mqtt_client.h"

#include <QFile>
#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zrv::gateway {

namespace {

// Messages handed to the broker before its acknowledgements are awaited; the queue keeps the rest.
constexpr int kMaxInflight = 200;
// First back-off pause; each failure doubles it up to retryMaxSeconds, e.g. with 3 seconds: 500,
// 1000, 2000, 3000, 3000 ms.
constexpr int kFirstRetryMs = 500;

QString connackText(int rc) { return QString::fromUtf8(mosquitto_connack_string(rc)); }

// Connection refusals a retry will not mend: the login or the client's identity.
bool refusalIsFinal(int rc) { return rc == 1 || rc == 2 || rc == 4 || rc == 5; }

} // namespace

void MqttLibraryInit()
{
    // A function-local static initializer runs once even when several threads call at the same
    // time, so mosquitto_lib_init is never repeated.
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(done);
}

MqttClient::MqttClient(QObject* parent) : QObject(parent) {}

MqttClient::~MqttClient()
{
    // The thread must be joined before the handle it loops on is destroyed.
    stop();
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

// Runs on the network thread; self is the pointer given to mosquitto_new in start.
void MqttClient::onConnect(struct mosquitto*, void* self, int rc)
{
    auto* c = static_cast<MqttClient*>(self);
    if (rc == 0) {
        c->m_connected.store(true);
        {
            std::lock_guard<std::mutex> lock(c->m_mutex);
            // Forgetting the last problem lets the same failure be reported again after a
            // successful connection.
            c->m_lastProblem.clear();
        }
        // Matters only for the first connection: firstOutcome ignores every later call.
        c->firstOutcome(Outcome::Connected, {});
        QMetaObject::invokeMethod(c, [c] { Q_EMIT c->connected(); }, Qt::QueuedConnection);
        return;
    }
    const QString why = QStringLiteral("the broker refused the connection: %1").arg(connackText(rc));
    // Login and identity refusals count as Refused, which makes start stop the client; any other
    // code is Unreachable, so start returns while the thread keeps trying.
    c->firstOutcome(refusalIsFinal(rc) ? Outcome::Refused : Outcome::Unreachable, why);
    c->reportProblem(why);
}

void MqttClient::onDisconnect(struct mosquitto*, void* self, int rc)
{
    auto* c = static_cast<MqttClient*>(self);
    // The exchange makes sure disconnected is emitted once per connection, since threadMain's
    // loop-error path clears the same flag and whichever sees true first emits.
    if (!c->m_connected.exchange(false))
        return;
    const QString why = rc == 0 ? QStringLiteral("disconnected") : QString::fromUtf8(mosquitto_strerror(rc));
    QMetaObject::invokeMethod(c, [c, why] { Q_EMIT c->disconnected(why); }, Qt::QueuedConnection);
}

void MqttClient::onPublish(struct mosquitto*, void* self, int mid)
{
    auto* c = static_cast<MqttClient*>(self);
    {
        std::lock_guard<std::mutex> lock(c->m_mutex);
        // The set is ordered, so erasing from begin() drops the smallest ids and keeps at most
        // 1024.
        c->m_acked.insert(mid);
        // Only the newest few are ever waited for.
        while (c->m_acked.size() > 1024)
            c->m_acked.erase(c->m_acked.begin());
    }
    // Wakes waitForPublished callers, which each recheck whether their own id arrived.
    c->m_cv.notify_all();
    QMetaObject::invokeMethod(c, [c, mid] { Q_EMIT c->published(mid); }, Qt::QueuedConnection);
}

void MqttClient::onLog(struct mosquitto*, void* self, int level, const char* text)
{
    // The TLS library's reason ("certificate verify failed") comes only through the log.
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    auto* c = static_cast<MqttClient*>(self);
    std::lock_guard<std::mutex> lock(c->m_mutex);
    // Keeps only the latest error-level line, cut to 300 characters; threadMain clears it before
    // each connection attempt so an older reason is not reported.
    c->m_tlsError = QString::fromUtf8(text).left(300);
}

QString MqttClient::lastTlsError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tlsError;
}

void MqttClient::reportProblem(const QString& reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A broker that stays down fails each retry with the same reason, yet problem is emitted
        // once until the reason changes or a connection succeeds.
        if (reason == m_lastProblem)
            return;
        m_lastProblem = reason;
    }
    QMetaObject::invokeMethod(this, [this, reason] { Q_EMIT problem(reason); }, Qt::QueuedConnection);
}

void MqttClient::firstOutcome(Outcome o, const QString& why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first outcome wins; nothing in this class resets m_firstDone.
    if (m_firstDone)
        return;
    m_firstDone = true;
    m_first = o;
    m_firstWhy = why;
    m_cv.notify_all();
}

void MqttClient::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate ends the wait early once stop has set m_stop; stop sets it under this mutex
    // before notifying, so the wake-up cannot fall between the check and the wait.
    m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

MqttClient::Outcome MqttClient::start(const MqttOptions& options, int timeoutMs, QString* why)
{
    MqttLibraryInit();
    m_options = options;
    const QByteArray id = options.clientId.toUtf8();
    // Clean session on; this is passed as the user data every callback receives as self.
    m_mosq = mosquitto_new(id.constData(), true, this);
    if (!m_mosq) {
        *why = QStringLiteral("cannot create an MQTT client: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Refused;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // publish runs on the caller's thread while threadMain runs the loop, so the library is told
    // it is used from several threads.
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_max_inflight_messages_set(m_mosq, kMaxInflight);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
    mosquitto_log_callback_set(m_mosq, &MqttClient::onLog);
    if (!options.user.isEmpty()) {
        const QByteArray u = options.user.toUtf8(), p = options.password.toUtf8();
        // An empty password sends the login with a user name only.
        mosquitto_username_pw_set(m_mosq, u.constData(), options.password.isEmpty() ? nullptr : p.constData());
    }
    if (!options.willTopic.isEmpty()) {
        const QByteArray t = options.willTopic.toUtf8();
        mosquitto_will_set(m_mosq, t.constData(), static_cast<int>(options.willPayload.size()),
                           options.willPayload.constData(), options.willQos, options.willRetain);
    }
    if (options.tls) {
        // encodeName gives the local file-system encoding of each path.
        const QByteArray ca = QFile::encodeName(options.caFile), cert = QFile::encodeName(options.certFile),
                         key = QFile::encodeName(options.keyFile);
        // Without a CA file the system's trusted CAs verify the broker.
        const int rc = mosquitto_tls_set(m_mosq, options.caFile.isEmpty() ? nullptr : ca.constData(),
                                         options.caFile.isEmpty() ? "/etc/ssl/certs" : nullptr,
                                         options.certFile.isEmpty() ? nullptr : cert.constData(),
                                         options.keyFile.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *why = QStringLiteral("TLS settings refused: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return Outcome::Refused;
        }
        // Peer verification on, and insecure mode off so the broker's host name is checked against
        // its certificate.
        mosquitto_tls_opts_set(m_mosq, 1 /* SSL_VERIFY_PEER */, nullptr, nullptr);
        mosquitto_tls_insecure_set(m_mosq, false);
    }
    m_stop.store(false);
    // The callbacks may fire before the lock below is taken; firstOutcome stores the result under
    // the mutex and the predicate checks m_firstDone, so an early result is still seen.
    m_thread = std::thread([this] { threadMain(); });

    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_firstDone; });
    const Outcome o = m_firstDone ? m_first : Outcome::Unreachable;
    *why = m_firstDone ? m_firstWhy : QStringLiteral("no answer from the broker within %1 ms").arg(timeoutMs);
    // The lock is released before stop, which takes the same mutex and joins a thread that needs
    // it.
    lock.unlock();
    if (o == Outcome::Refused)
        stop();
    return o;
}

// socketUp tracks the TCP socket, while m_connected is set only once the broker accepts the login.
// The first attempt uses mosquitto_connect; later ones use mosquitto_reconnect, which reuses the
// stored host and port.
void MqttClient::threadMain()
{
    bool socketUp = false;
    bool everTried = false;
    int retryMs = kFirstRetryMs;
    const QByteArray host = m_options.host.toUtf8();
    while (!m_stop.load()) {
        if (!socketUp) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_tlsError.clear();
            }
            const int rc = everTried ? mosquitto_reconnect(m_mosq)
                                     : mosquitto_connect(m_mosq, host.constData(), m_options.port, m_options.keepAliveSeconds);
            everTried = true;
            if (rc != MOSQ_ERR_SUCCESS) {
                QString why;
                if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE) {
                    const QString tls = lastTlsError();
                    why = QStringLiteral("TLS with the broker %1:%2 failed%3").arg(m_options.host).arg(m_options.port)
                              .arg(tls.isEmpty() ? QString() : QStringLiteral(": ") + tls);
                    // A TLS failure counts as Refused, the same as a certificate that does not
                    // verify.
                    firstOutcome(Outcome::Refused, why);
                } else {
                    const QString sys = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                                             : QString::fromUtf8(mosquitto_strerror(rc));
                    why = QStringLiteral("cannot reach the broker %1:%2: %3").arg(m_options.host).arg(m_options.port).arg(sys);
                    firstOutcome(Outcome::Unreachable, why);
                }
                reportProblem(why);
                pause(retryMs);
                // The back-off never drops below 1 second of cap, even when retryMaxSeconds is 0
                // or negative.
                retryMs = std::min(retryMs * 2, std::max(1, m_options.retryMaxSeconds) * 1000);
                continue;
            }
            socketUp = true;
        }
        // A 200 ms timeout means m_stop is checked at least that often.
        const int rc = mosquitto_loop(m_mosq, 200, 1);
        // Once the broker has accepted the login, the next failure starts again from the first
        // pause.
        if (m_connected.load())
            retryMs = kFirstRetryMs;
        if (rc != MOSQ_ERR_SUCCESS) {
            socketUp = false;
            const QString why = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                                     : QString::fromUtf8(mosquitto_strerror(rc));
            // Losing a live connection only announces the loss; losing the socket before the login
            // was accepted counts as a failed attempt.
            if (m_connected.exchange(false)) {
                QMetaObject::invokeMethod(this, [this, why] { Q_EMIT disconnected(why); }, Qt::QueuedConnection);
            } else {
                // The TLS handshake may end only here, after the socket was connected.
                const QString tls = lastTlsError();
                const QString failed = !tls.isEmpty() || rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE
                    ? QStringLiteral("TLS with the broker %1:%2 failed: %3").arg(m_options.host).arg(m_options.port).arg(tls.isEmpty() ? why : tls)
                    : QStringLiteral("the broker %1:%2 closed the connection: %3").arg(m_options.host).arg(m_options.port).arg(why);
                // Any TLS evidence, whether a logged TLS error or a TLS return code, makes it
                // Refused; otherwise it is Unreachable.
                firstOutcome(tls.isEmpty() && rc != MOSQ_ERR_TLS && rc != MOSQ_ERR_TLS_HANDSHAKE ? Outcome::Unreachable : Outcome::Refused,
                             failed);
                reportProblem(failed);
            }
            // stop's mosquitto_disconnect makes the loop return an error; breaking here avoids a
            // pause on the way out.
            if (m_stop.load())
                break;
            pause(retryMs);
            retryMs = std::min(retryMs * 2, std::max(1, m_options.retryMaxSeconds) * 1000);
        }
    }
}

void MqttClient::stop()
{
    // A second call, or a call on a client that never started, does nothing.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a thread in pause cannot miss it between its check and its
        // wait.
        m_stop.store(true);
    }
    m_cv.notify_all();
    if (m_mosq)
        mosquitto_disconnect(m_mosq);
    m_thread.join();
    m_connected.store(false);
}

int MqttClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retain)
{
    // Also -1 while the socket is up but the broker has not accepted the login.
    if (!m_mosq || !m_connected.load())
        return -1;
    const QByteArray t = topic.toUtf8();
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, t.constData(), static_cast<int>(payload.size()), payload.constData(),
                                     qos, retain);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

bool MqttClient::waitForPublished(int mid, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True only while the id is still in m_acked; an id trimmed out after more than 1024 newer
    // acknowledgements waits until the timeout.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, mid] { return m_acked.count(mid) > 0; });
}

} // namespace zrv::gateway

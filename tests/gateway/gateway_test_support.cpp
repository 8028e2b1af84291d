/*
 * Runs the gateway tests' real processes: a mosquitto broker with a generated configuration in its
 * own temporary directory, a libmosquitto subscriber, and zrv-gateway as a child process. The
 * subscriber's network thread appends each message to a list under a mutex, and the test thread
 * polls copies of that list. Broker::start must come before Recorder::start, since the recorder
 * connects to the broker's port. Stopping the broker does not stop the recorder, which reconnects
 * every second and resubscribes on each connection. GatewayProcess gathers stderr into one growing
 * string each time it is read.
 */
#include "gateway_test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <mosquitto.h>

#include <csignal>
#include <unistd.h>
#include <sys/stat.h>

namespace zrv::gwtest {

// Listening on port 0 lets the OS pick a free loopback port; it is read, then released for the
// caller to bind. If listen fails, serverPort is 0.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

QString gatewayBinary()
{
    // ZRV_BIN_DIR, when set, overrides the directory of the test executable.
    const QString dir = qEnvironmentVariable("ZRV_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/zrv-gateway");
}

// Truncates or creates the file, then applies mode with chmod after writing. The path is returned
// even when opening fails.
QString writeFile(const QString& path, const QByteArray& text, int mode)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return path;
}

// ---- broker -----------------------------------------------------------------------------------

Broker::~Broker() { stop(); }

bool Broker::start(const QStringList& extraLines, QString* error, bool anonymous)
{
    // Only the first start picks a port and writes the configuration. Later starts reuse the port,
    // the file and the persistence directory, so clients reconnect to the same address and
    // persisted sessions are restored.
    if (m_port == 0) {
        m_port = freePort();
        // With anonymous false, only clients named in a password_file passed among extraLines can
        // log in.
        m_lines = QStringList{QStringLiteral("listener %1 127.0.0.1").arg(m_port), anonymous ? QStringLiteral("allow_anonymous true") : QStringLiteral("allow_anonymous false"),
                              QStringLiteral("persistence true"),
                              QStringLiteral("persistence_location %1/").arg(m_dir.path()),
                              QStringLiteral("log_dest stderr")}
            + extraLines;
        // Started as root, mosquitto would become the user mosquitto, who cannot read this test's
        // private folders; the test's broker stays the test's user.
        if (::geteuid() == 0)
            m_lines << QStringLiteral("user root");
        writeFile(m_dir.path() + QStringLiteral("/mosquitto.conf"), m_lines.join(u'\n').toUtf8() + '\n');
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The log file is appended across restarts and read below when the broker does not come up.
    m_process->setStandardOutputFile(m_dir.path() + QStringLiteral("/mosquitto.log"), QIODevice::Append);
    m_process->start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), m_dir.path() + QStringLiteral("/mosquitto.conf")});
    if (!m_process->waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("mosquitto did not start: %1").arg(m_process->errorString());
        return false;
    }
    // Ready means a TCP connection succeeds. Each try waits 200 ms plus a 20 ms pause, for up to
    // 10 s. The loop stops early once mosquitto has exited, for example on a bad configuration.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (s.waitForConnected(200))
            return true;
        if (m_process->state() != QProcess::Running)
            break;
        QThread::msleep(20);
    }
    if (error) {
        QFile log(m_dir.path() + QStringLiteral("/mosquitto.log"));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("mosquitto on port %1 did not come up: %2").arg(m_port).arg(QString::fromLocal8Bit(log.readAll()));
    }
    // Reached on a timeout or an early exit; the error message includes the whole log.
    return false;
}

void Broker::stop()
{
    // Does nothing if never started or already ended, so the destructor after an explicit stop is
    // harmless.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
    // Up to 10 s for a clean exit after SIGTERM, then SIGKILL.
    if (!m_process->waitForFinished(10000)) {
        ::kill(static_cast<pid_t>(m_process->processId()), SIGKILL);
        m_process->waitForFinished(5000);
    }
}

// ---- recorder ---------------------------------------------------------------------------------

QJsonObject Received::json() const { return QJsonDocument::fromJson(payload).object(); }

Recorder::~Recorder() { stop(); }

void Recorder::onConnect(struct mosquitto* m, void* self, int rc)
{
    // Runs on libmosquitto's thread on every connection, reconnects included. A nonzero rc means
    // the broker refused, so nothing is subscribed.
    if (rc != 0)
        return;
    auto* r = static_cast<Recorder*>(self);
    const QByteArray f = r->m_filter.toUtf8();
    // Subscribes at QoS 1 with the filter stored in start.
    mosquitto_subscribe(m, nullptr, f.constData(), 1);
}

void Recorder::onSubscribe(struct mosquitto*, void* self, int, int, const int*)
{
    // The subscription acknowledgement; start polls this flag.
    static_cast<Recorder*>(self)->m_subscribed.store(true);
}

void Recorder::onMessage(struct mosquitto*, void* self, const struct mosquitto_message* msg)
{
    auto* r = static_cast<Recorder*>(self);
    Received rec;
    rec.topic = QString::fromUtf8(msg->topic);
    // Copies topic, payload, retain flag and arrival time before locking, so the lock is held only
    // for the push.
    rec.payload = QByteArray(static_cast<const char*>(msg->payload), msg->payloadlen);
    rec.retained = msg->retain;
    rec.arrivedMs = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(r->m_mutex);
    r->m_messages.push_back(std::move(rec));
}

bool Recorder::start(quint16 port, const QString& clientId, const QString& filter, QString* error)
{
    mosquitto_lib_init();
    m_filter = filter;
    const QByteArray id = clientId.toUtf8();
    // clean_session false gives a session the broker keeps, so QoS 1 messages wait for the
    // recorder while it is away. this becomes the userdata that each callback casts back.
    m_mosq = mosquitto_new(id.constData(), false, this);
    mosquitto_connect_callback_set(m_mosq, &Recorder::onConnect);
    mosquitto_message_callback_set(m_mosq, &Recorder::onMessage);
    mosquitto_subscribe_callback_set(m_mosq, &Recorder::onSubscribe);
    // Reconnects every second, with no growing backoff.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    // A 30 s keepalive. loop_start runs the network thread that calls the callbacks.
    if (mosquitto_connect(m_mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS || mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
        if (error)
            *error = QStringLiteral("the test subscriber cannot connect to port %1").arg(port);
        return false;
    }
    QDeadlineTimer deadline(10000);
    // Polls for up to 10 s until onSubscribe has run.
    while (!m_subscribed.load() && !deadline.hasExpired())
        QThread::msleep(10);
    if (!m_subscribed.load() && error)
        *error = QStringLiteral("the test subscriber got no answer to its subscription");
    return m_subscribed.load();
}

void Recorder::stop()
{
    if (!m_mosq)
        return;
    // Disconnects, waits for the network thread to end, then frees the handle; m_mosq is reset so
    // a second stop returns at once.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
}

std::vector<Received> Recorder::messages(const QString& topic) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty topic returns every message; otherwise only exact matches, with no wildcards.
    // Either way the result is a copy taken under the lock.
    if (topic.isEmpty())
        return m_messages;
    std::vector<Received> out;
    for (const Received& r : m_messages)
        if (r.topic == topic)
            out.push_back(r);
    return out;
}

// The condition runs at least once, even with a zero timeout, and once more after the deadline
// passes. processEvents lets Qt objects in the test thread work during the wait, and each try
// copies every message.
bool Recorder::waitFor(const std::function<bool(const std::vector<Received>&)>& condition, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (condition(messages()))
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

// Counts exact topic matches over everything received, including retained copies.
bool Recorder::waitForTopic(const QString& topic, int count, int timeoutMs) const
{
    return waitFor(
        [&](const std::vector<Received>& all) {
            int n = 0;
            for (const Received& r : all)
                n += r.topic == topic;
            return n >= count;
        },
        timeoutMs);
}

// ---- the gateway ------------------------------------------------------------------------------

GatewayProcess::~GatewayProcess()
{
    // SIGKILL, not SIGTERM, so a test that ends early never leaves a gateway running.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool GatewayProcess::start(const QStringList& args)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the test's environment minus JOURNAL_STREAM, the variable systemd sets when
    // stderr goes to the journal.
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    m_process->setProcessEnvironment(env);
    m_process->start(gatewayBinary(), args);
    return m_process->waitForStarted(5000);
}

QString GatewayProcess::stderrText()
{
    // Drains what is pending and appends it, so the text keeps growing and survives the process's
    // end. stdout is never read here.
    if (m_process)
        m_stderr += QString::fromLocal8Bit(m_process->readAllStandardError());
    return m_stderr;
}

bool GatewayProcess::waitForStderr(const QString& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Requires start to have run. Waits in steps of up to 50 ms for output; at the deadline or the
    // process's end, a last check decides.
    while (!stderrText().contains(text)) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
            return stderrText().contains(text);
        m_process->waitForReadyRead(50);
    }
    return true;
}

void GatewayProcess::signal(int sig)
{
    // Sends only while the process runs with a valid id; otherwise it does nothing.
    if (m_process && m_process->state() == QProcess::Running && m_process->processId() > 0)
        ::kill(static_cast<pid_t>(m_process->processId()), sig);
}

// Returns 0 before start.
qint64 GatewayProcess::pid() const { return m_process ? m_process->processId() : 0; }

int GatewayProcess::waitForExit(int timeoutMs)
{
    if (!m_process)
        return -1;
    // -1 when never started, when still running at the timeout, or on a crash or signal death.
    // Otherwise the exit code, after stderr has been collected.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeoutMs))
        return -1;
    stderrText();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

int GatewayProcess::terminate(int timeoutMs)
{
    signal(SIGTERM);
    return waitForExit(timeoutMs);
}

RunResult runGateway(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(gatewayBinary(), args);
    RunResult r;
    // When start or finish times out, the process is killed and code stays -1. err starts with the
    // timeout and out stays empty.
    if (!p.waitForStarted(5000) || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        r.err = QStringLiteral("(killed after %1 ms) ").arg(timeoutMs) + QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace zrv::gwtest

/*
 * Runs real peers for the client's tests: a libmodbus holding-register server on a thread of its
 * own, over loopback TCP or a serial device, a socat process linking two ptys, and a zrv-sim child
 * whose listening ports are read from its output. Both server loops hand each request to handle(),
 * which checks the refused and silent register sets that refuse() and silence() fill from the test
 * thread, all under m_mutex. PtyPair and SimProcess wait a bounded time for their peer and record
 * an error string when it does not come up. The destructors stop the loop thread, or terminate and
 * then kill a child still running.
 */
#include "peer_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace zrv::test {

namespace {
// Number of holding registers served, addresses 0..9999.
constexpr int kRegisters = 10000;
// The header keeps the libmodbus context and mapping as void*; these two helpers cast them back.
modbus_t* ctxOf(void* p) { return static_cast<modbus_t*>(p); }
modbus_mapping_t* mapOf(void* p) { return static_cast<modbus_mapping_t*>(p); }
} // namespace

LibmodbusServer::~LibmodbusServer()
{
    // The stop flag goes first. Both loops wait at most 100 ms per pass, so the join returns soon
    // after. Only then are the socket, the context and the mapping freed, since the thread uses
    // all three.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
    if (m_ctx) {
        modbus_close(ctxOf(m_ctx));
        modbus_free(ctxOf(m_ctx));
    }
    if (m_mapping)
        modbus_mapping_free(mapOf(m_mapping));
}

std::unique_ptr<LibmodbusServer> LibmodbusServer::tcp()
{
    std::unique_ptr<LibmodbusServer> s(new LibmodbusServer);
    // Only holding registers are mapped, from address 0. Each register starts at its own address,
    // so a read of register 500 returns 500 without any prior write.
    s->m_mapping = modbus_mapping_new_start_address(0, 0, 0, 0, 0, kRegisters, 0, 0);
    for (int i = 0; i < kRegisters; ++i)
        mapOf(s->m_mapping)->tab_registers[i] = static_cast<std::uint16_t>(i);
    // Port 0 lets the system choose a free port; getsockname below reads back which one was
    // chosen.
    s->m_ctx = modbus_new_tcp("127.0.0.1", 0);
    s->m_listen = modbus_tcp_listen(ctxOf(s->m_ctx), 1);
    // On a failed listen, the server comes back with ok() false and an error, and no thread is
    // started.
    if (s->m_listen < 0) {
        s->m_error = QString::fromLocal8Bit(modbus_strerror(errno));
        return s;
    }
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(s->m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    s->m_port = ntohs(addr.sin_port);
    s->m_ok = true;
    // The thread keeps a raw pointer. It stays valid because the object never moves and the
    // destructor joins before anything is freed.
    s->m_thread = std::thread([p = s.get()] { p->runTcp(); });
    return s;
}

std::unique_ptr<LibmodbusServer> LibmodbusServer::rtu(const QString& device, int baud, int slave)
{
    std::unique_ptr<LibmodbusServer> s(new LibmodbusServer);
    s->m_mapping = modbus_mapping_new_start_address(0, 0, 0, 0, 0, kRegisters, 0, 0);
    for (int i = 0; i < kRegisters; ++i)
        mapOf(s->m_mapping)->tab_registers[i] = static_cast<std::uint16_t>(i);
    s->m_ctx = modbus_new_rtu(device.toLocal8Bit().constData(), baud, 'N', 8, 1);
    // A null context, a refused slave number or a failed connect all end here, with the reason
    // taken from errno.
    if (!s->m_ctx || modbus_set_slave(ctxOf(s->m_ctx), slave) != 0 || modbus_connect(ctxOf(s->m_ctx)) != 0) {
        s->m_error = QString::fromLocal8Bit(modbus_strerror(errno));
        return s;
    }
    s->m_ok = true;
    s->m_thread = std::thread([p = s.get()] { p->runRtu(); });
    return s;
}

void LibmodbusServer::refuse(std::uint16_t reg)
{
    // Called from the test thread while the server thread runs. The change applies from the next
    // request that touches the register.
    std::lock_guard lock(m_mutex);
    m_refused.insert(reg);
}

void LibmodbusServer::silence(std::uint16_t reg)
{
    std::lock_guard lock(m_mutex);
    m_silent.insert(reg);
}

std::uint16_t LibmodbusServer::registerValue(std::uint16_t reg) const
{
    // Read under the same lock that handle() holds while modbus_reply may write registers for
    // function codes 6 and 16.
    std::lock_guard lock(m_mutex);
    return mapOf(m_mapping)->tab_registers[reg];
}

void LibmodbusServer::handle(const std::uint8_t* q, int length)
{
    ++m_requests;
    modbus_t* ctx = ctxOf(m_ctx);
    const int h = modbus_get_header_length(ctx);
    // The function code follows the header, whose length libmodbus gives for the backend in use.
    // The length checks make sure the address and count bytes are present before they are read.
    const int fc = q[h];
    int first = -1, count = 0;
    if ((fc == 3 || fc == 16) && length >= h + 5) {
        first = (q[h + 1] << 8) | q[h + 2];
        count = (q[h + 3] << 8) | q[h + 4];
    } else if (fc == 6 && length >= h + 3) {
        first = (q[h + 1] << 8) | q[h + 2];
        count = 1;
    }
    std::lock_guard lock(m_mutex);
    // Registers are checked from the lowest up, and the first listed one decides. For a read of
    // 10..14 with 12 refused, the whole request gets exception 2. A silent register sends no reply
    // at all, so the client times out.
    for (int r = first; first >= 0 && r < first + count; ++r) {
        if (m_silent.count(static_cast<std::uint16_t>(r)))
            return;
        if (m_refused.count(static_cast<std::uint16_t>(r))) {
            modbus_reply_exception(ctx, q, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            return;
        }
    }
    modbus_reply(ctx, q, length, mapOf(m_mapping));
}

// Serves any number of connections at once, as a gateway would.
void LibmodbusServer::runTcp()
{
    // One context serves every client: its socket is switched to each ready client before
    // modbus_receive.
    modbus_t* ctx = ctxOf(m_ctx);
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    std::vector<int> clients;
    while (!m_stop) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_listen, &set);
        int maxFd = m_listen;
        for (int c : clients) {
            FD_SET(c, &set);
            maxFd = std::max(maxFd, c);
        }
        timeval tv{0, 100000};
        // A timeout or an error just loops again, which rechecks m_stop.
        if (::select(maxFd + 1, &set, nullptr, nullptr, &tv) <= 0)
            continue;
        if (FD_ISSET(m_listen, &set)) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c >= 0)
                clients.push_back(c);
        }
        for (auto it = clients.begin(); it != clients.end();) {
            if (!FD_ISSET(*it, &set)) {
                ++it;
                continue;
            }
            modbus_set_socket(ctx, *it);
            const int rc = modbus_receive(ctx, query);
            if (rc > 0) {
                handle(query, rc);
                ++it;
            } else if (rc < 0) {
                ::close(*it); // the client went away
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int c : clients)
        ::close(c);
    // Detaches the last client socket from the context, so the destructor's modbus_close does not
    // close a descriptor already closed above.
    modbus_set_socket(ctx, -1);
}

void LibmodbusServer::runRtu()
{
    modbus_t* ctx = ctxOf(m_ctx);
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    // A 100 ms indication timeout makes modbus_receive return with ETIMEDOUT, so m_stop is checked
    // regularly.
    modbus_set_indication_timeout(ctx, 0, 100000);
    while (!m_stop) {
        const int rc = modbus_receive(ctx, query);
        if (rc > 0)
            handle(query, rc);
        else if (rc < 0 && errno != ETIMEDOUT)
            modbus_flush(ctx); // a broken frame: start afresh
    }
}

// ---- socat ------------------------------------------------------------------------------------

PtyPair::PtyPair()
{
    static std::atomic<int> counter{0};
    // Process id plus counter keeps link names apart between pairs in one process and between test
    // processes run at once.
    const QString base = QDir::tempPath() + QStringLiteral("/zrv-comm-%1-%2").arg(::getpid()).arg(counter++);
    m_a = base + QStringLiteral("-a");
    m_b = base + QStringLiteral("-b");
    // Merged channels let readAll() return socat's -d -d diagnostics for the error text.
    m_socat.setProcessChannelMode(QProcess::MergedChannels);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                            QStringLiteral("pty,raw,echo=0,link=") + m_a,
                                            QStringLiteral("pty,raw,echo=0,link=") + m_b});
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return;
    }
    QElapsedTimer t;
    t.start();
    // socat makes the links after it starts, so both paths are polled for up to 5 s.
    while (t.elapsed() < 5000) {
        if (QFileInfo::exists(m_a) && QFileInfo::exists(m_b)) {
            m_ok = true;
            return;
        }
        QThread::msleep(10);
    }
    m_error = QStringLiteral("socat made no pty links: ") + QString::fromLocal8Bit(m_socat.readAll());
}

PtyPair::~PtyPair()
{
    if (m_socat.state() != QProcess::NotRunning) {
        // Asks politely first; kill follows only when socat has not finished within 3 s.
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000))
            m_socat.kill();
        m_socat.waitForFinished(1000);
    }
}

// ---- zrv-sim ----------------------------------------------------------------------------------

QString SimProcess::binary()
{
    // The test binaries land beside the programs; ZRV_BIN_DIR names that folder when set.
    const QString dir = qEnvironmentVariable("ZRV_BIN_DIR", QCoreApplication::applicationDirPath());
    const QString path = dir + QStringLiteral("/zrv-sim");
    // An empty result makes the constructor fail with "no zrv-sim".
    return QFileInfo(path).isExecutable() ? path : QString();
}

SimProcess::SimProcess(const QStringList& arguments)
{
    const QString bin = binary();
    if (bin.isEmpty()) {
        m_error = QStringLiteral("no zrv-sim");
        return;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(bin, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("zrv-sim did not start: ") + m_process.errorString();
        return;
    }
    QElapsedTimer t;
    t.start();
    QByteArray out;
    // Output is gathered for up to 10 s. The loop stops early once the process has exited and
    // nothing more came.
    while (t.elapsed() < 10000) {
        if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
            break;
        out += m_process.readAllStandardOutput();
        // The whole gathered output is split again on each pass, so a "ready" line cut across two
        // reads is found once it is complete. Only "listening" lines printed before it are kept.
        for (const QByteArray& line : out.split('\n')) {
            if (line.trimmed() == "ready") {
                m_ok = true;
                for (const QByteArray& l : out.split('\n'))
                    if (l.startsWith("listening "))
                        m_listening << QString::fromLocal8Bit(l.trimmed());
                return;
            }
        }
    }
    // Both stdout and stderr go into the error, to show why startup failed.
    m_error = QStringLiteral("zrv-sim did not get ready: ") + QString::fromLocal8Bit(out + m_process.readAllStandardError());
}

SimProcess::~SimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

std::uint16_t SimProcess::port(const QString& kind) const
{
    static const QRegularExpression re(QStringLiteral("^listening (\\S+) .*:(\\d+)"));
    for (const QString& l : m_listening) {
        const auto m = re.match(l);
        if (m.hasMatch() && m.captured(1) == kind)
            return static_cast<std::uint16_t>(m.captured(2).toUInt());
    }
    return 0;
}

} // namespace zrv::test

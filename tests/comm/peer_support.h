#pragma once
// Real peers for the client's tests: a libmodbus server on loopback TCP or on a serial device,
// a socat pty pair, and a zrv-sim process.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace zrv::test {

// A libmodbus server in a thread of its own. Holding registers 0..9999 start with their own
// address as value. Registers can be made to refuse (exception 2) or to stay silent.
class LibmodbusServer {
public:
    ~LibmodbusServer();
    // Modbus TCP on 127.0.0.1, a free port.
    static std::unique_ptr<LibmodbusServer> tcp();
    // RTU on a serial device (a pty), answering as node `slave`.
    static std::unique_ptr<LibmodbusServer> rtu(const QString& device, int baud, int slave);

    std::uint16_t port() const { return m_port; }
    void refuse(std::uint16_t reg);
    void silence(std::uint16_t reg);
    std::uint16_t registerValue(std::uint16_t reg) const;
    int requests() const { return m_requests.load(); }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    LibmodbusServer() = default;
    void runTcp();
    void runRtu();
    void handle(const std::uint8_t* query, int length);

    void* m_ctx = nullptr;     // modbus_t
    void* m_mapping = nullptr; // modbus_mapping_t
    int m_listen = -1;
    std::uint16_t m_port = 0;
    bool m_ok = false;
    QString m_error;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::set<std::uint16_t> m_refused, m_silent;
};

// Two linked ptys made by socat; each end is a serial device path.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool ok() const { return m_ok; }
    QString a() const { return m_a; }
    QString b() const { return m_b; }
    QString error() const { return m_error; }

private:
    QProcess m_socat;
    QString m_a, m_b, m_error;
    bool m_ok = false;
};

// zrv-sim from $ZRV_BIN_DIR, started with arguments; waits for "ready" and collects the
// "listening ..." lines.
class SimProcess {
public:
    static QString binary(); // empty when there is no zrv-sim
    explicit SimProcess(const QStringList& arguments);
    ~SimProcess();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // Port of the first listener of a kind ("tcp", "rtu-tcp"), 0 when none.
    std::uint16_t port(const QString& kind) const;

private:
    QProcess m_process;
    QStringList m_listening;
    QString m_error;
    bool m_ok = false;
};

} // namespace zrv::test

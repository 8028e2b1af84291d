#pragma once
// Runs the real zrv-sim binary for a test, a socat pty pair, and hand-written Modbus exchanges.
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace zrv::simtest {

QString simBinary();

class SimProcess {
public:
    ~SimProcess();
    // Starts zrv-sim and waits for its "ready" line. False (with the output in error()) otherwise.
    bool start(const QStringList& args);
    // Port of the listener of a kind ("tcp", "rtu-tcp"), or 0.
    quint16 port(const QString& kind) const;
    // SIGTERM, then the exit code (-1 when it did not end in time or crashed).
    int terminate();
    // The exit code once the process has ended by itself (-1 on a crash or time-out).
    int waitForExit(int timeoutMs);
    void sendSignal(int sig);
    void signalUsr1();
    // Waits until stderr contains text (or the time is up); the stderr collected so far.
    bool waitForStderr(const QString& text, int timeoutMs = 3000);
    QString stderrText();
    QString error() const { return m_error; }
    // The counter line of a node printed last ("counters node=N ..."), as key=value pairs.
    QMap<QString, QString> counters(int node);

private:
    std::unique_ptr<QProcess> m_process;
    QMap<QString, quint16> m_ports;
    QString m_stderr;
    QString m_error;
};

// Two linked ptys made by socat: the simulator opens one end, the test the other.
class PtyPair {
public:
    ~PtyPair();
    bool start();
    QString simEnd() const { return m_dir.path() + QStringLiteral("/sim"); }
    QString testEnd() const { return m_dir.path() + QStringLiteral("/test"); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_socat;
};
bool socatAvailable();

// Modbus TCP request with a hand-written MBAP header; returns the response PDU or nullopt.
std::optional<QByteArray> tcpExchange(quint16 port, quint8 unit, const QByteArray& pdu, int timeoutMs = 3000,
                                      quint16 transaction = 1);
// Raw bytes out, whatever comes back within the time (stops early once `expected` bytes arrived).
QByteArray tcpRaw(quint16 port, const QByteArray& request, int expected, int timeoutMs = 3000);
// The same on a serial device.
QByteArray serialRaw(const QString& device, int baud, const QByteArray& request, int expected, int timeoutMs = 3000);

// PDU helpers.
QByteArray readPdu(int first, int count);
QByteArray writePdu(int first, const QList<quint16>& values);
QByteArray commandPdu(quint16 command, const QList<quint16>& args); // function 5, words low byte first
QByteArray rtuFrame(quint8 address, const QByteArray& pdu, bool inverted = false);
QList<quint16> wordsOf(const QByteArray& readResponsePdu);

// Registers 1000..1957 as the catalogue's defaults of a firmware row (0 where no row exists).
std::vector<std::uint16_t> expectedDefaults(int firmwareRow);

} // namespace zrv::simtest

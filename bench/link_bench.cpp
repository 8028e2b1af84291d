// Times a full parameter read and a 16-node network scan against zrv-sim, over loopback Modbus TCP
// and over RTU on a socat pty pair, and prints each against its floor: the time on the wire at the
// line's speed (11 bits a character on the serial line, none over TCP), the configured pauses
// before every request and at the end of the read, and for every absent node its attempts, each
// with its response time-out and retry pause.
// Usage: link_bench [rounds]
#include "identification.h"
#include "link_test_support.h"
#include "network_scan.h"
#include "serial_setup.h"
#include "transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zrv;
using namespace zrv::linktest;

namespace {

constexpr int kDelayMs = 10;
constexpr int kTimeoutMs = 50;
// A block of 123 registers takes 72 ms to arrive at 38400 baud.
constexpr int kSerialTimeoutMs = 200;
constexpr int kRetryPauseMs = 20;
constexpr int kAttempts = 2;
constexpr int kBaud = 38400;
constexpr int kNodes = 16;
const std::vector<int> kPresent{2, 5, 7};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The program's logic on one link.
struct Rig {
    Rig() { selection.FormCreate(); }
    Project project;
    QuietPrompter prompter;
    TSerialSetup link{project, prompter};
    ModelSelection selection{project, prompter, link};
    ParameterTransfer transfer{link, selection};
};

struct Line {
    const char* name;
    bool serial;
    TVexModbus_Settings settings;
    int timeoutMs() const { return settings.Timeout.Response; }
};

TVexModbus_Settings timing(TVexModbus_Settings s, int timeoutMs = kTimeoutMs)
{
    s.Delay.BetweenCommands = kDelayMs;
    s.Timeout.Response = static_cast<std::uint16_t>(timeoutMs);
    s.Delay.TransientError = kRetryPauseMs;
    s.MaxAttempts = kAttempts;
    return s;
}

TVexModbus_Settings tcp(quint16 port)
{
    TVexModbus_Settings s;
    s.Clear();
    s.Medium = vmmModbusTcp;
    s.TcpHost = QStringLiteral("127.0.0.1");
    s.TcpPort = port;
    return timing(s);
}

TVexModbus_Settings serial(const QString& device)
{
    TVexModbus_Settings s;
    s.Clear();
    s.Medium = vmmModbusRtu;
    s.SerialDevice = device;
    s.SerialBaud = kBaud;
    s.SerialInterface = msiRs232;
    return timing(s, kSerialTimeoutMs);
}

// Milliseconds a frame of n bytes takes on the line. Only the simulator's answers count: it paces
// them at the baud rate, while a pty passes the requests on at once.
double wire(const Line& line, int bytes) { return line.serial ? bytes * 11.0 * 1000.0 / kBaud : 0.0; }
double request(const Line&) { return 0.0; }

void report(const char* what, const Line& line, const QString& detail, const std::vector<double>& times, double floor)
{
    const double m = median(times);
    std::printf("%-10s %-14s %-34s median %8.1f ms  floor %8.1f ms  ratio %5.2f\n", what, line.name,
                qPrintable(detail), m, floor, floor > 0 ? m / floor : 0.0);
    std::fflush(stdout);
}

void benchRead(const Line& line, int rounds)
{
    Rig rig;
    rig.project.selectFirmware(13);
    if (!rig.link.OpenDirect(line.settings, line.serial ? 1 : 4, false)) {
        std::fprintf(stderr, "link_bench: cannot open %s: %s\n", line.name, qPrintable(rig.link.client().LastOpenError()));
        return;
    }
    const std::vector<int> rows = rig.transfer.ReadList();
    const auto blocks = ParameterTransfer::Blocks(rig.project.parameters, rows);
    double floor = 250; // the read's closing pause
    for (const TransferBlock& b : blocks)
        floor += kDelayMs + request(line) + wire(line, 5 + 2 * b.count);
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        if (!rig.transfer.ReadAllParameters(0)) {
            std::fprintf(stderr, "link_bench: read failed on %s\n", line.name);
            return;
        }
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    report("full read", line, QStringLiteral("%1 parameters, %2 blocks").arg(rows.size()).arg(blocks.size()), times, floor);
}

void benchScan(const Line& line, int rounds)
{
    Rig rig;
    rig.project.flags.NodesToScan = kNodes;
    if (!rig.link.OpenDirect(line.settings, line.serial ? 13 : 14, false)) {
        std::fprintf(stderr, "link_bench: cannot open %s\n", line.name);
        return;
    }
    // A present node: one exchange of a one-register read; an absent one: every attempt waits
    // out its time-out and its retry pause.
    double floor = 0;
    for (int a = 1; a <= kNodes; ++a) {
        const bool present = std::find(kPresent.begin(), kPresent.end(), a) != kPresent.end();
        floor += present ? kDelayMs + request(line) + wire(line, 7)
                         : kAttempts * (kDelayMs + request(line) + line.timeoutMs() + kRetryPauseMs);
    }
    std::vector<double> times;
    int found = 0;
    for (int r = 0; r < rounds; ++r) {
        NetworkScan scan(rig.link);
        QElapsedTimer t;
        t.start();
        found = RunNetworkScan(rig.link, scan);
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    report("scan", line, QStringLiteral("%1 of %2 nodes found").arg(found).arg(kNodes), times, floor);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("pause %d ms, time-out %d ms (serial %d ms), retry pause %d ms, %d attempts; serial %d baud; %d rounds\n",
                kDelayMs, kTimeoutMs, kSerialTimeoutMs, kRetryPauseMs, kAttempts, kBaud, rounds);

    const QStringList network{QStringLiteral("--nodes"), QStringLiteral("2,5,7")};
    {
        Sim single, many;
        if (!single.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})
            || !many.start(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + network)) {
            std::fprintf(stderr, "link_bench: zrv-sim: %s%s\n", qPrintable(single.error()), qPrintable(many.error()));
            return 1;
        }
        benchRead({"tcp", false, tcp(single.port(QStringLiteral("tcp")))}, rounds);
        benchScan({"tcp", false, tcp(many.port(QStringLiteral("tcp")))}, rounds);
    }
    if (!socatAvailable()) {
        std::printf("socat is not installed: no serial figures\n");
        return 0;
    }
    for (bool scan : {false, true}) {
        PtyPair pty;
        Sim sim;
        QStringList args{QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QString::number(kBaud),
                         QStringLiteral("--check-word"), QStringLiteral("standard")};
        if (scan)
            args += network;
        if (!pty.start() || !sim.start(args)) {
            std::fprintf(stderr, "link_bench: serial line: %s\n", qPrintable(sim.error()));
            return 1;
        }
        const Line line{"rtu 38400 pty", true, serial(pty.programEnd())};
        if (scan)
            benchScan(line, rounds);
        else
            benchRead(line, rounds);
    }
    return 0;
}

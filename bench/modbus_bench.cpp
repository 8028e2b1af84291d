// Reads the 958 parameter registers (1000..1957) in blocks of at most 123 over loopback TCP from
// a libmodbus server, with the client of the program and with a libmodbus client on the same
// schedule, and prints the times against the floor (the pauses before each request) and as a
// ratio. Also prints the CPU time the client uses while a request waits.
// Usage: modbus_bench [rounds]
#include "modbus_link.h"
#include "peer_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <modbus/modbus.h>
#include <sys/resource.h>
#include <vector>

using namespace zrv;

namespace {

constexpr int kFirst = 1000;
constexpr int kCount = 958;
constexpr int kBlock = 123;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int blocks() { return (kCount + kBlock - 1) / kBlock; }

// One round with the program's client; returns ms, or -1 on a failed read.
double roundOurs(ModbusLink& link)
{
    QElapsedTimer t;
    t.start();
    for (int first = kFirst; first < kFirst + kCount; first += kBlock) {
        std::vector<std::uint16_t> values(static_cast<std::size_t>(std::min(kBlock, kFirst + kCount - first)));
        if (!link.ReadHoldingRegisters(247, static_cast<std::uint16_t>(first), values, {vmoAutoIgnoreError}))
            return -1;
        if (values.front() != first)
            return -1;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double roundLibmodbus(modbus_t* ctx, int delayMs)
{
    QElapsedTimer t;
    t.start();
    std::uint16_t buf[kBlock];
    for (int first = kFirst; first < kFirst + kCount; first += kBlock) {
        QThread::msleep(static_cast<unsigned long>(delayMs)); // the same pause before each request
        const int n = std::min(kBlock, kFirst + kCount - first);
        if (modbus_read_registers(ctx, first, n, buf) != n || buf[0] != first)
            return -1;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    auto server = test::LibmodbusServer::tcp();
    if (!server->ok()) {
        std::fprintf(stderr, "modbus_bench: libmodbus server: %s\n", qPrintable(server->error()));
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("modbus_bench: %d registers from %d in %d blocks of at most %d, loopback TCP, %d rounds\n", kCount,
                kFirst, blocks(), kBlock, rounds);

    modbus_t* ctx = modbus_new_tcp("127.0.0.1", server->port());
    if (!ctx || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "modbus_bench: libmodbus client: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_slave(ctx, 247);

    // 100 ms is the shortest pause the link's settings allow (10 x 10 ms); 1 ms shows the cost of
    // the client itself.
    for (int delay : {100, 1}) {
        ModbusLink link;
        TVexModbus_Settings s;
        s.Medium = vmmModbusTcp;
        s.TcpPort = server->port();
        s.Delay.BetweenCommands = static_cast<std::uint16_t>(delay);
        s.Timeout.Response = 1000;
        if (!link.OpenClient(s)) {
            std::fprintf(stderr, "modbus_bench: open: %s\n", qPrintable(link.client().LastOpenError()));
            return 1;
        }
        std::vector<double> ours, theirs;
        for (int r = 0; r < rounds; ++r) {
            const double a = roundOurs(link);
            const double b = roundLibmodbus(ctx, delay);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "modbus_bench: a read failed (%s)\n", a < 0 ? "TVexModbus" : modbus_strerror(errno));
                return 1;
            }
            ours.push_back(a);
            theirs.push_back(b);
        }
        const double floor = blocks() * delay;
        const double mo = median(ours), mt = median(theirs);
        std::printf("  pause %3d ms: floor %7.1f ms | TVexModbus %7.1f ms (+%.1f ms over the floor) | "
                    "libmodbus %7.1f ms (+%.1f ms) | ratio %.3f\n",
                    delay, floor, mo, mo - floor, mt, mt - floor, mt > 0 ? mo / mt : 0.0);
    }
    modbus_close(ctx);
    modbus_free(ctx);

    // CPU time while waiting: a response that never comes, and the pause before a request.
    {
        server->silence(1500);
        ModbusLink link;
        TVexModbus_Settings s;
        s.Medium = vmmModbusTcp;
        s.TcpPort = server->port();
        s.Delay.BetweenCommands = 1;
        s.Timeout.Response = 2000;
        s.MaxAttempts = 1;
        link.OpenClient(s);
        std::uint16_t v = 0;
        QElapsedTimer t;
        double cpu = threadCpuMs();
        t.start();
        link.ReadHoldingRegister(247, 1500, v, {vmoAutoIgnoreError});
        double wall = static_cast<double>(t.elapsed());
        cpu = threadCpuMs() - cpu;
        std::printf("  CPU while a request waits %.0f ms for a silent peer: %.1f ms (%.2f %%)\n", wall, cpu,
                    100.0 * cpu / std::max(wall, 1.0));

        cpu = threadCpuMs();
        t.restart();
        link.client().CancellableWait(2000, nullptr);
        wall = static_cast<double>(t.elapsed());
        cpu = threadCpuMs() - cpu;
        std::printf("  CPU during a %.0f ms pause before a request: %.1f ms (%.2f %%)\n", wall, cpu,
                    100.0 * cpu / std::max(wall, 1.0));
    }
    return 0;
}

// Reads the 958 parameter registers (1000..1957) in blocks of at most 123 from a zrv-sim started
// here, over loopback Modbus TCP and over RTU on a socat pty pair paced at 19200 baud, with the
// program's client (ModbusLink/TVexModbus) and with a libmodbus client on the same schedule. Prints
// each time against its floor (the pauses before the requests, plus on the serial line the wire
// time of every request and response character at 11 bits), the ratio of the two clients, and
// the CPU time used while requests wait. Then the full read once more at 4800 baud with the
// program's defaults, where an answer takes longer on the line than the response time-out.
// Usage: modbus_sim_bench [rounds] [baud]
#include "link_settings.h"
#include "modbus_link.h"
#include "peer_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <modbus/modbus.h>
#include <optional>
#include <sys/resource.h>
#include <vector>

using namespace zrv;

namespace {

constexpr int kFirst = 1000;
constexpr int kCount = 958;
constexpr int kBlock = 123;
constexpr int kNode = 247;
constexpr int kSilentRegister = 9001; // zrv-sim's trigger: this request gets no answer
constexpr int kSlowBaud = 4800;

struct Block {
    int first = 0;
    int count = 0;
};

std::vector<Block> schedule()
{
    std::vector<Block> out;
    for (int first = kFirst; first < kFirst + kCount; first += kBlock)
        out.push_back({first, std::min(kBlock, kFirst + kCount - first)});
    return out;
}

// RTU read of n registers: request address, function, first, count, CRC (8 characters); response
// address, function, byte count, 2n data, CRC.
constexpr int kRtuRequestChars = 8;
constexpr int rtuResponseChars(int n) { return 5 + 2 * n; }

double serialWireMs(int baud)
{
    double chars = 0;
    for (const Block& b : schedule())
        chars += kRtuRequestChars + rtuResponseChars(b.count);
    return chars * 11.0 * 1000.0 / baud;
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

// Times fn (which reads the whole schedule into values); nullopt when a read failed.
std::optional<Sample> timed(const std::function<bool()>& fn)
{
    QElapsedTimer t;
    const double cpu0 = processCpuMs();
    t.start();
    if (!fn())
        return std::nullopt;
    Sample s;
    s.wallMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    s.cpuMs = processCpuMs() - cpu0;
    return s;
}

// What the cycle's wait costs when no pause is asked for: it always sleeps once (1 ms) and then
// lets the events through; the system's sleep adds its timer slack and wake-up on top. Also the
// plain 1 ms sleep, to tell the two apart.
struct MinimumWait {
    double cycleMs = 0;
    double sleepMs = 0;
};

MinimumWait minimumWait()
{
    TVexModbus client;
    constexpr int n = 300;
    MinimumWait w;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        QThread::msleep(1);
    w.sleepMs = static_cast<double>(t.nsecsElapsed()) / 1e6 / n;
    t.restart();
    for (int i = 0; i < n; ++i)
        client.CancellableWait(0, nullptr);
    w.cycleMs = static_cast<double>(t.nsecsElapsed()) / 1e6 / n;
    return w;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using Values = std::vector<std::uint16_t>;

// ---- the two clients ----------------------------------------------------------------------------

class NoSleepClock final : public WaitClock {
public:
    NoSleepClock() { m_timer.start(); }
    qint64 nowMs() override { return m_timer.elapsed(); }
    void sleepMs(int) override {}

private:
    QElapsedTimer m_timer;
};

// The program's client, opened with the settings the link builds from its setup fields.
class OurClient {
public:
    explicit OurClient(const TVexModbus_Settings& s) : m_settings(s) {}
    bool open()
    {
        if (m_link.OpenClient(m_settings))
            return true;
        std::fprintf(stderr, "modbus_sim_bench: open: %s\n", qPrintable(m_link.client().LastOpenError()));
        return false;
    }
    void close() { m_link.CloseClient(); }
    bool readAll(Values& out)
    {
        out.assign(kCount, 0);
        for (const Block& b : schedule()) {
            Values v(static_cast<std::size_t>(b.count), 0);
            if (!m_link.ReadHoldingRegisters(kNode, static_cast<std::uint16_t>(b.first), v, {vmoAutoIgnoreError}))
                return false;
            std::copy(v.begin(), v.end(), out.begin() + (b.first - kFirst));
        }
        return true;
    }
    bool readSilent()
    {
        std::uint16_t v = 0;
        return m_link.ReadHoldingRegister(kNode, kSilentRegister, v, {vmoAutoIgnoreError});
    }
    // Requests only, many times over: the cycle's waits end at once (no sleep, no events).
    double requestPathUs(int n)
    {
        NoSleepClock clock;
        m_link.client().setWaitClock(&clock);
        m_link.client().setEventPump({});
        Values v(kBlock, 0);
        QElapsedTimer t;
        t.start();
        int done = 0;
        for (int i = 0; i < n; ++i)
            done += m_link.ReadHoldingRegisters(kNode, kFirst, v, {vmoAutoIgnoreError}) ? 1 : 0;
        const double us = static_cast<double>(t.nsecsElapsed()) / 1e3 / n;
        m_link.client().setWaitClock(nullptr);
        m_link.client().setEventPump(defaultEventPump());
        return done == n ? us : -1;
    }
    const TVexModbus_Settings& settings() const { return m_settings; }
    TVexModbus_Settings& settings() { return m_settings; }

private:
    TVexModbus_Settings m_settings;
    ModbusLink m_link;
};

// libmodbus on the same schedule: the same pause (a sleep) before every request.
class LibmodbusClient {
public:
    // TCP when device is empty.
    LibmodbusClient(QString device, int baud, std::uint16_t port, int pauseMs, int responseMs)
        : m_device(std::move(device)), m_baud(baud), m_port(port), m_pauseMs(pauseMs), m_responseMs(responseMs)
    {
    }
    ~LibmodbusClient() { close(); }
    bool open()
    {
        close();
        m_ctx = m_device.isEmpty() ? modbus_new_tcp("127.0.0.1", m_port)
                                   : modbus_new_rtu(m_device.toLocal8Bit().constData(), m_baud, 'N', 8, 1);
        if (!m_ctx || modbus_set_slave(m_ctx, kNode) != 0 || modbus_connect(m_ctx) != 0) {
            std::fprintf(stderr, "modbus_sim_bench: libmodbus: %s\n", modbus_strerror(errno));
            close();
            return false;
        }
        modbus_set_response_timeout(m_ctx, static_cast<std::uint32_t>(m_responseMs / 1000),
                                    static_cast<std::uint32_t>(m_responseMs % 1000) * 1000);
        return true;
    }
    void close()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
    }
    bool readAll(Values& out)
    {
        out.assign(kCount, 0);
        for (const Block& b : schedule()) {
            if (m_pauseMs > 0)
                QThread::msleep(static_cast<unsigned long>(m_pauseMs));
            if (modbus_read_registers(m_ctx, b.first, b.count, out.data() + (b.first - kFirst)) != b.count) {
                std::fprintf(stderr, "modbus_sim_bench: libmodbus read at %d: %s\n", b.first, modbus_strerror(errno));
                return false;
            }
        }
        return true;
    }
    double requestPathUs(int n)
    {
        std::uint16_t v[kBlock];
        QElapsedTimer t;
        t.start();
        int done = 0;
        for (int i = 0; i < n; ++i)
            done += modbus_read_registers(m_ctx, kFirst, kBlock, v) == kBlock ? 1 : 0;
        const double us = static_cast<double>(t.nsecsElapsed()) / 1e3 / n;
        return done == n ? us : -1;
    }
    bool readSilent()
    {
        std::uint16_t v = 0;
        if (m_pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_pauseMs));
        return modbus_read_registers(m_ctx, kSilentRegister, 1, &v) == 1;
    }

private:
    QString m_device;
    int m_baud;
    std::uint16_t m_port;
    int m_pauseMs;
    int m_responseMs;
    modbus_t* m_ctx = nullptr;
};

// ---- one comparison -----------------------------------------------------------------------------

struct Result {
    double ours = 0, theirs = 0, other = 0; // median ms of a full read
    double oursCpu = 0, theirsCpu = 0;      // CPU ms of that read (median)
    bool ok = false;
};

// Each round opens one client, reads, closes it, then the next: a serial device takes one owner
// at a time, and alternating keeps a slow moment of the machine from favouring either. `other`
// (optional) is a second libmodbus variant timed in the same rounds.
Result compare(OurClient& ours, LibmodbusClient& theirs, int rounds, Values& reference,
               LibmodbusClient* other = nullptr)
{
    Result r;
    std::vector<double> a, b, c, ac, bc;
    auto run = [&](auto& client, const char* name, std::vector<double>& wall, std::vector<double>* cpu) {
        Values v;
        if (!client.open())
            return false;
        const auto sample = timed([&] { return client.readAll(v); });
        client.close();
        if (!sample) {
            std::fprintf(stderr, "modbus_sim_bench: a read failed (%s)\n", name);
            return false;
        }
        if (!reference.empty() && v != reference) {
            std::fprintf(stderr, "modbus_sim_bench: %s read other values than before\n", name);
            return false;
        }
        reference = v;
        wall.push_back(sample->wallMs);
        if (cpu)
            cpu->push_back(sample->cpuMs);
        return true;
    };
    for (int i = 0; i < rounds; ++i) {
        if (!run(ours, "TVexModbus", a, &ac) || !run(theirs, "libmodbus", b, &bc)
            || (other && !run(*other, "libmodbus", c, nullptr)))
            return r;
    }
    r.ours = median(a);
    r.theirs = median(b);
    r.other = median(c);
    r.oursCpu = median(ac);
    r.theirsCpu = median(bc);
    r.ok = true;
    return r;
}

void printRow(const char* what, double floor, const Result& r)
{
    std::printf("  %-26s floor %7.1f ms | TVexModbus %7.1f ms (x%.3f of the floor) | libmodbus %7.1f ms "
                "(x%.3f) | TVexModbus/libmodbus %.3f\n",
                what, floor, r.ours, r.ours / floor, r.theirs, r.theirs / floor, r.ours / r.theirs);
}

void printCpu(const char* what, const Result& r)
{
    std::printf("  CPU over wall during a full read (%s): TVexModbus %.1f ms of %.0f ms (%.2f %%) | libmodbus "
                "%.1f ms of %.0f ms (%.2f %%)\n",
                what, r.oursCpu, r.ours, 100.0 * r.oursCpu / r.ours, r.theirsCpu, r.theirs,
                100.0 * r.theirsCpu / r.theirs);
}

// A request the simulator leaves unanswered: the whole wait is time-out (and the pauses).
void silentWait(const char* what, OurClient& ours, LibmodbusClient& theirs)
{
    TVexModbus_Settings& s = ours.settings();
    const std::uint8_t attempts = s.MaxAttempts;
    s.MaxAttempts = 1;
    if (ours.open()) {
        const auto x = timed([&] { return !ours.readSilent(); });
        ours.close();
        if (theirs.open()) {
            const auto y = timed([&] { return !theirs.readSilent(); });
            theirs.close();
            if (x && y)
                std::printf("  CPU over wall while a request waits for a silent starter (%s): TVexModbus %.1f ms of "
                            "%.0f ms (%.2f %%) | libmodbus %.1f ms of %.0f ms (%.2f %%)\n",
                            what, x->cpuMs, x->wallMs, 100.0 * x->cpuMs / x->wallMs, y->cpuMs, y->wallMs,
                            100.0 * y->cpuMs / y->wallMs);
        }
    }
    s.MaxAttempts = attempts;
}

bool fail(const QString& why)
{
    std::fprintf(stderr, "modbus_sim_bench: %s\n", qPrintable(why));
    return false;
}

// ---- the two media ------------------------------------------------------------------------------

bool benchTcp(int rounds, Values& reference)
{
    test::SimProcess sim({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    if (!sim.ok())
        return fail(sim.error());
    const std::uint16_t port = sim.port(QStringLiteral("tcp"));

    // The program's defaults for the Ethernet page: 100 ms before each request, 1000 ms time-out.
    SerialSetupFields f;
    f.page = spEthernet;
    f.ipAddress = QStringLiteral("127.0.0.1");
    f.tcpPort = QString::number(port);
    OurClient ours(ModbusSettingsOfFields(f));
    const TVexModbus_Settings& s = ours.settings();
    std::printf("loopback Modbus TCP, zrv-sim port %u; pause %u ms, time-out %u ms (the program's defaults)\n",
                port, s.Delay.BetweenCommands, s.Timeout.Response);

    const int blocks = static_cast<int>(schedule().size());
    LibmodbusClient theirs({}, 0, port, s.Delay.BetweenCommands, s.Timeout.Response);
    Result r = compare(ours, theirs, rounds, reference);
    if (!r.ok)
        return false;
    printRow("default pauses:", blocks * s.Delay.BetweenCommands, r);
    printCpu("TCP, default pauses", r);

    // No pause: what each client costs per request. The cycle always sleeps once (1 ms) before
    // sending; libmodbus sends at once, and once more after the same 1 ms sleep, which shows what
    // that sleep costs here (the system's timer slack and wake-up, on both sides of the loopback).
    ours.settings().Delay.BetweenCommands = 0;
    LibmodbusClient bare({}, 0, port, 0, s.Timeout.Response);
    LibmodbusClient slept({}, 0, port, 1, s.Timeout.Response);
    // A few ms a round, against a noise of tens of microseconds a request: many more rounds.
    r = compare(ours, bare, std::max(50, 20 * rounds), reference, &slept);
    if (!r.ok)
        return false;
    const double po = r.ours / blocks, pt = r.theirs / blocks, ps = r.other / blocks;
    std::printf("  %-26s TVexModbus %.3f ms/request | libmodbus %.3f ms/request, %.3f with a 1 ms sleep before "
                "each | TVexModbus/libmodbus %.3f, /libmodbus with the sleep %.3f\n",
                "no pause:", po, pt, ps, r.ours / r.theirs, r.ours / r.other);
    const MinimumWait w = minimumWait();
    std::printf("  %-26s overhead over libmodbus %+.3f ms/request, of which the 1 ms sleep costs %.3f ms between "
                "requests (a 1 ms sleep alone %.3f ms, the cycle's wait of 0 ms with its event processing %.3f ms)\n",
                "", po - pt, ps - pt, w.sleepMs, w.cycleMs);
    std::printf("  %-26s target at most libmodbus + the 1 ms minimum wait (libmodbus with the sleep): %s (%+.3f "
                "ms/request)\n",
                "", po <= ps ? "met" : "missed", po - ps);

    // The request path alone, without any wait: where the two clients differ in their own work.
    constexpr int n = 2000;
    double uo = -1, ut = -1;
    if (ours.open()) {
        uo = ours.requestPathUs(n);
        ours.close();
    }
    if (bare.open()) {
        ut = bare.requestPathUs(n);
        bare.close();
    }
    if (uo < 0 || ut < 0)
        return fail(QStringLiteral("a request without waits failed"));
    std::printf("  %-26s %d reads of %d registers back to back, no wait: TVexModbus %.1f us/request | libmodbus "
                "%.1f us/request | TVexModbus/libmodbus %.3f\n",
                "request path only:", n, kBlock, uo, ut, uo / ut);

    ours.settings() = ModbusSettingsOfFields(f);
    silentWait("TCP", ours, theirs);
    return true;
}

// defaultsOnly: only the full read with the program's defaults (the slow line's figure).
bool benchSerial(int rounds, int baud, Values& reference, bool defaultsOnly = false)
{
    test::PtyPair pty;
    if (!pty.ok())
        return fail(pty.error());
    test::SimProcess sim({QStringLiteral("--serial"), pty.a(), QStringLiteral("--baud"), QString::number(baud)});
    if (!sim.ok())
        return fail(sim.error());

    // The program's defaults for the serial page (100 ms before each request, 500 ms time-out),
    // at the baud rate asked for. The RS485 direct link sends the standard check word, which the
    // libmodbus client speaks too; RTS control is off because a pty has no RS-485 mode.
    SerialSetupFields f;
    f.page = spSerial;
    f.serialType = 3;
    f.rtsControl = false;
    f.serialDevice = pty.b();
    f.baudIndex = static_cast<int>(BaudRateItems().indexOf(QString::number(baud)));
    if (f.baudIndex < 0)
        return fail(QStringLiteral("%1 baud is not one of the program's rates").arg(baud));
    OurClient ours(ModbusSettingsOfFields(f));
    const TVexModbus_Settings& s = ours.settings();
    const int blocks = static_cast<int>(schedule().size());
    const double wire = serialWireMs(baud);
    std::printf("RTU on a socat pty pair paced by zrv-sim at %d baud 8N1 (11 bits a character); pause %u ms, "
                "time-out %u ms (the program's defaults); wire time %.1f ms\n",
                baud, s.Delay.BetweenCommands, s.Timeout.Response, wire);

    LibmodbusClient theirs(pty.b(), baud, 0, s.Delay.BetweenCommands, s.Timeout.Response);
    Result r = compare(ours, theirs, rounds, reference);
    if (!r.ok)
        return false;
    const double floor = wire + blocks * s.Delay.BetweenCommands;
    // A pty hands the request over at once (tcdrain has no line to wait for) and zrv-sim paces only
    // its answers, so this rig cannot show the requests' wire time: its own floor lacks it.
    const double requestsMs = blocks * kRtuRequestChars * 11.0 * 1000.0 / baud;
    printRow("default pauses:", floor, r);
    std::printf("  %-26s TVexModbus %+.1f %% against the floor (target at most +5 %%: %s); the pty carries the "
                "requests (%.1f ms of the floor) without delay, so against the rig's floor of %.1f ms: TVexModbus "
                "x%.3f, libmodbus x%.3f\n",
                "", 100.0 * (r.ours / floor - 1), r.ours <= 1.05 * floor ? "met" : "missed", requestsMs,
                floor - requestsMs, r.ours / (floor - requestsMs), r.theirs / (floor - requestsMs));
    printCpu("serial, default pauses", r);
    if (defaultsOnly)
        return true;

    ours.settings().Delay.BetweenCommands = 0;
    LibmodbusClient bare(pty.b(), baud, 0, 0, s.Timeout.Response);
    LibmodbusClient slept(pty.b(), baud, 0, 1, s.Timeout.Response);
    r = compare(ours, bare, rounds, reference, &slept);
    if (!r.ok)
        return false;
    printRow("no pause (floor: wire):", wire, r);
    const double rig = wire - requestsMs;
    std::printf("  %-26s against the rig's floor of %.1f ms: TVexModbus x%.3f (%+.2f ms/request) | libmodbus x%.3f "
                "(%+.2f ms/request), with a 1 ms sleep before each x%.3f (%+.2f ms/request) | TVexModbus/libmodbus "
                "with the sleep %.3f\n",
                "", rig, r.ours / rig, (r.ours - rig) / blocks, r.theirs / rig, (r.theirs - rig) / blocks, r.other / rig,
                (r.other - rig) / blocks, r.ours / r.other);

    ours.settings() = ModbusSettingsOfFields(f);
    silentWait("serial", ours, theirs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int baud = argc > 2 ? std::atoi(argv[2]) : 19200;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (test::SimProcess::binary().isEmpty()) {
        std::fprintf(stderr, "modbus_sim_bench: no zrv-sim beside the benchmark (or in ZRV_BIN_DIR)\n");
        return 1;
    }
    std::printf("modbus_sim_bench: %d registers from %d in %d blocks of at most %d from zrv-sim, %d rounds, "
                "medians\n",
                kCount, kFirst, static_cast<int>(schedule().size()), kBlock, rounds);
    Values reference;
    if (!benchTcp(rounds, reference))
        return 1;
    if (!benchSerial(rounds, baud, reference))
        return 1;
    // A slow line: a block of 123 registers takes longer on it (575 ms) than the default response
    // time-out (500 ms), which counts to the first byte of the answer.
    if (baud != kSlowBaud && !benchSerial(rounds, kSlowBaud, reference, true))
        return 1;
    return 0;
}

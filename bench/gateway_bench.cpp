// The plant gateway under load: 8 nodes x the standard signal set over Modbus TCP against zrv-sim.
// Polling rounds per second against the wire's floor (as monitor_bench counts it: every request
// waits the link's pause before it goes), the latency from the end of a node's read to the broker's
// delivery, CPU and resident memory of the gateway over the run, and the drain of 100,000 queued
// readings after a broker outage. Usage: gateway_bench [SECONDS [QUEUED]] (default 60 s, about a
// dozen rounds, and 100,000; a long run: 600).
#include "gateway_messages.h"
#include "gateway_test_support.h"
#include "live_reading.h"
#include "project.h"
#include "sim_process.h"
#include "store_queue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <unistd.h>

using namespace zrv;
using namespace zrv::gateway;
using namespace zrv::gwtest;

namespace {

constexpr int kNodes = 8;
// The link's default pause before every request, as monitor_bench runs: the same floor.
constexpr int kDelayMs = 100;
int kDrainMessages = 100000;

// CPU seconds (user + system) and resident kB of a process.
struct ProcessUse {
    double cpuSeconds = 0;
    long rssKb = 0;
};
ProcessUse processUse(qint64 pid)
{
    ProcessUse u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> f = stat.readAll().split(')').last().trimmed().split(' ');
        if (f.size() > 13)
            u.cpuSeconds = (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                u.rssKb = line.mid(6).trimmed().split(' ').first().toLong();
    return u;
}

qint64 lastRound(const Recorder& r, int node)
{
    const auto m = r.messages(QStringLiteral("zrv/bench/line1-%1/readings").arg(node));
    return m.empty() ? 0 : m.back().json()[QStringLiteral("round")].toInteger();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    // A second argument: another number of queued readings to drain.
    if (argc > 2)
        kDrainMessages = std::max(1000, atoi(argv[2]));
    Broker broker;
    QString why;
    // The subscriber of the drain takes 100,000 messages at once: the broker queues them all for it
    // (its default keeps 1000 and drops the rest).
    if (!broker.start({QStringLiteral("max_queued_messages 0")}, &why)) {
        std::fprintf(stderr, "gateway_bench: %s\n", qPrintable(why));
        return 1;
    }
    Recorder recorder;
    if (!recorder.start(broker.port(), QStringLiteral("bench"), QStringLiteral("zrv/#"), &why)) {
        std::fprintf(stderr, "gateway_bench: %s\n", qPrintable(why));
        return 1;
    }
    zrv::simtest::SimProcess sim;
    if (!sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"), QStringLiteral("1-8"),
                    QStringLiteral("--motor"), QStringLiteral("running"), QStringLiteral("--speed"), QStringLiteral("10")})) {
        std::fprintf(stderr, "gateway_bench: %s\n", qPrintable(sim.error()));
        return 1;
    }
    // The requests of one round: the blocks of the standard set and of the trip topic, per node.
    Project p;
    std::vector<int> rows;
    ResolveSignals(p.signalTable, QStringLiteral("standard"), rows, &why);
    int mask = p.signalTable.blockMaskOfRow(p.signalTable.roleRow(deiRelay1Status))
        | p.signalTable.blockMaskOfRow(p.signalTable.roleRow(deiLastTripCause));
    for (int row : rows)
        mask |= p.signalTable.blockMaskOfRow(row);
    const int requests = kNodes * std::popcount(static_cast<unsigned>(mask));
    const double floorRoundsPerSecond = 1000.0 / (requests * kDelayMs);

    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    const QString config = writeFile(dir.filePath(QStringLiteral("gw.conf")),
                                     QStringLiteral("[gateway]\ninterval = 100\nevents-every = 86400\nparameters-every = 0\n"
                                                    "queue-size = 256M\nstate-dir = %1\n[broker]\nurl = mqtt://127.0.0.1:%2\nsite = bench\n"
                                                    "[link line1]\nurl = tcp://127.0.0.1:%3\nnodes = 1-8\ndelay = %4\n")
                                         .arg(state)
                                         .arg(broker.port())
                                         .arg(sim.port(QStringLiteral("tcp")))
                                         .arg(kDelayMs)
                                         .toUtf8());
    GatewayProcess gw;
    gw.start({QStringLiteral("--config"), config});
    // Warm: every node identified, its events and its digest read.
    QElapsedTimer warm;
    warm.start();
    while (gw.stderrText().count(QStringLiteral("parameter digest")) < kNodes && warm.elapsed() < 120000)
        QThread::msleep(100);
    // The starters run steadily (no new trips or events to read), and the first event reads and
    // digests are done: from now on a round is the polling alone. One more round settles it.
    recorder.waitFor([](const std::vector<Received>&) { return false; }, 1500 + kNodes * 6 * kDelayMs);

    const qint64 startRound = lastRound(recorder, kNodes);
    const std::size_t startCount = recorder.messages().size();
    const ProcessUse before = processUse(gw.pid());
    QElapsedTimer clock;
    clock.start();
    long rssAtQuarter = 0;
    while (clock.elapsed() < seconds * 1000) {
        recorder.waitFor([](const std::vector<Received>&) { return false; }, 500);
        if (!rssAtQuarter && clock.elapsed() > seconds * 250)
            rssAtQuarter = processUse(gw.pid()).rssKb;
    }
    const double elapsed = clock.elapsed() / 1000.0;
    const ProcessUse after = processUse(gw.pid());
    // The rate from the arrivals of the last node's readings (first and last of the run): whole
    // rounds between two arrivals, so a window that ends mid-round does not count against it.
    double rounds = double(lastRound(recorder, kNodes) - startRound) / elapsed;
    {
        const auto last = recorder.messages(QStringLiteral("zrv/bench/line1-%1/readings").arg(kNodes));
        qint64 firstMs = 0, lastMs = 0, firstRound = 0, lastRoundSeen = 0;
        for (const Received& m : last) {
            const qint64 r = m.json()[QStringLiteral("round")].toInteger();
            if (r <= startRound)
                continue;
            if (!firstMs) {
                firstMs = m.arrivedMs;
                firstRound = r;
            }
            lastMs = m.arrivedMs;
            lastRoundSeen = r;
        }
        if (lastRoundSeen > firstRound && lastMs > firstMs)
            rounds = double(lastRoundSeen - firstRound) * 1000.0 / double(lastMs - firstMs);
    }

    // Latency: a reading's time is taken at the end of its node's read; the subscriber notes its arrival.
    std::vector<double> latencies;
    const auto all = recorder.messages();
    for (std::size_t i = startCount; i < all.size(); ++i)
        if (all[i].topic.endsWith(QLatin1String("/readings")))
            latencies.push_back(double(all[i].arrivedMs
                                       - QDateTime::fromString(all[i].json()[QStringLiteral("time")].toString(), Qt::ISODateWithMs)
                                             .toMSecsSinceEpoch()));
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? -1 : latencies[latencies.size() / 2];
    gw.terminate();

    // The drain: 100,000 readings left in the queue by a run that met no broker.
    {
        StoreQueue q;
        q.open(state + QStringLiteral("/queue"), 256LL * 1024 * 1024, &why);
        const QByteArray payload = all.empty() ? QByteArray(300, 'x') : all.back().payload;
        for (int n = 0; n < kDrainMessages; ++n)
            q.push(OutMessage{QStringLiteral("zrv/bench/drain/readings"), payload, false, MessageKind::Reading});
        q.close();
    }
    Recorder drain;
    drain.start(broker.port(), QStringLiteral("bench-drain"), QStringLiteral("zrv/bench/drain/#"), &why);
    GatewayProcess second;
    QElapsedTimer drainClock;
    drainClock.start();
    second.start({QStringLiteral("--config"), config});
    drain.waitForTopic(QStringLiteral("zrv/bench/drain/readings"), kDrainMessages, 120000);
    const double drainSeconds = drainClock.elapsed() / 1000.0;
    const std::size_t drained = drain.messages().size();
    second.terminate();
    if (drained < std::size_t(kDrainMessages))
        std::fprintf(stderr, "gateway_bench: %zu of %d queued readings arrived; the gateway said:\n%s\n", drained, kDrainMessages,
                     qPrintable(second.stderrText().right(2000)));

    const double cpu = (after.cpuSeconds - before.cpuSeconds) / elapsed;
    std::printf("gateway_bench: %d nodes x standard over Modbus TCP, %d requests/round at %d ms each, %.0f s\n", kNodes,
                requests, kDelayMs, elapsed);
    std::printf("  rounds %.3f/s, floor %.3f/s: ratio %.3f (goal >= 0.95: %s)\n", rounds, floorRoundsPerSecond,
                rounds / floorRoundsPerSecond, rounds / floorRoundsPerSecond >= 0.95 ? "met" : "missed");
    std::printf("  publish latency median %.1f ms over %zu readings (goal < 20 ms: %s)\n", median, latencies.size(),
                median >= 0 && median < 20 ? "met" : "missed");
    std::printf("  CPU %.2f %% of one core (goal < 2 %%: %s); resident %ld kB at a quarter, %ld kB at the end (%s)\n",
                100 * cpu, cpu < 0.02 ? "met" : "missed", rssAtQuarter, after.rssKb,
                after.rssKb <= rssAtQuarter + 1024 ? "flat" : "grew");
    std::printf("  drain of %d queued readings: %.2f s (goal < 10 s: %s)\n", kDrainMessages, drainSeconds,
                drainSeconds < 10 ? "met" : "missed");
    return 0;
}

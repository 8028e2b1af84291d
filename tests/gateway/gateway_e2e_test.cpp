// zrv-gateway end to end: a real mosquitto broker on a free port, zrv-sim on Modbus TCP, RTU over
// TCP and a pty, and a subscriber that records what the broker delivers.
#include "gateway_test_support.h"
#include "sim_process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using namespace zrv::gwtest;
using zrv::simtest::PtyPair;
using zrv::simtest::SimProcess;

namespace {

// Builds "zrv/plant1/<node>/<leaf>", matching prefix zrv and site plant1 in gatewayConfig; for
// example topic("tcp-3", "readings") gives "zrv/plant1/tcp-3/readings". Node names take the form
// "<link name>-<node number>", as in the expected table below.
QString topic(const QString& node, const char* leaf) { return QStringLiteral("zrv/plant1/%1/%2").arg(node, QLatin1String(leaf)); }

// Takes the newest message recorded on t. Before any message arrives it returns an empty string,
// so a comparison with a state word stays false until the first one comes.
QString lastPayload(const Recorder& r, const QString& t)
{
    const auto all = r.messages(t);
    return all.empty() ? QString() : QString::fromUtf8(all.back().payload);
}

// Polls the recorder until the node's newest state payload equals the word. Only the last message
// counts, so "offline" followed by "online" reads as online.
bool waitForState(const Recorder& r, const QString& node, const char* state, int timeoutMs = 20000)
{
    return r.waitFor([&](const std::vector<Received>&) { return lastPayload(r, topic(node, "state")) == QLatin1String(state); },
                     timeoutMs);
}

// What the broker keeps retained on a topic, as a new subscriber gets it ("" when nothing).
QString retained(quint16 port, const QString& t)
{
    // Starts mosquitto_sub as a fresh client: --retained-only prints only retained messages, -C 1
    // stops after one, and -W 5 gives up after 5 s. A topic with nothing retained therefore
    // returns "" after about 5 s, and waitForFinished bounds the whole run at 10 s.
    QProcess p;
    p.start(QStringLiteral("mosquitto_sub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                                              QStringLiteral("-t"), t, QStringLiteral("--retained-only"), QStringLiteral("-C"),
                                              QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("5")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

double readingValue(const Received& m, const char* key)
{
    return m.json()[QStringLiteral("values")].toObject()[QLatin1String(key)].toObject()[QStringLiteral("value")].toDouble(-1);
}

// An event as the starter holds it: date, time and text.
QString eventKey(const QJsonObject& e)
{
    // Joins date, clock and text with single spaces, the same form starterHistory builds from the
    // CSV, so the two can be compared directly.
    return e[QStringLiteral("date")].toString() + u' ' + e[QStringLiteral("clock")].toString() + u' '
        + e[QStringLiteral("event")].toString();
}

// Keeps order and duplicates, so the restart test can detect an event that was published twice.
std::vector<QString> publishedEvents(const Recorder& r, const QString& node)
{
    std::vector<QString> keys;
    for (const Received& m : r.messages(topic(node, "events")))
        keys.push_back(eventKey(m.json()));
    return keys;
}

// The starter's history now, read by zrv-cli events as "date time text" keys.
std::set<QString> starterHistory(quint16 port, int node)
{
    QProcess p;
    // zrv-cli is taken from the directory that holds zrv-gateway. It reads node's event log over
    // Modbus TCP as CSV.
    p.start(QFileInfo(gatewayBinary()).absolutePath() + QStringLiteral("/zrv-cli"),
            {QStringLiteral("events"), QStringLiteral("--csv"), QStringLiteral("--link"),
             QStringLiteral("tcp://127.0.0.1:%1").arg(port), QStringLiteral("--node"), QString::number(node),
             QStringLiteral("--delay"), QStringLiteral("2")});
    // If zrv-cli fails or runs past 30 s, stdout may be empty or partial, and the set comes back
    // empty or short.
    p.waitForFinished(30000);
    std::set<QString> keys;
    // Rows end in CRLF. The loop starts at 1 to skip the header row.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        // No.,Date,Time,Event,...: the date holds a comma and comes quoted.
        static const QRegularExpression re(QStringLiteral("^\\d+,\"([^\"]*)\",([^,]*),(\"[^\"]*\"|[^,]*),"));
        const auto m = re.match(lines[i]);
        if (m.hasMatch()) {
            QString text = m.captured(3);
            // Drops the surrounding quotes, e.g. "\"Overload\"" becomes "Overload", so the key
            // matches the JSON text.
            if (text.startsWith(u'"'))
                text = text.mid(1, text.size() - 2);
            keys.insert(m.captured(1) + u' ' + m.captured(2) + u' ' + text);
        }
    }
    return keys;
}

// The gateway has published every event the starter holds now.
bool waitForHistoryPublished(const Recorder& r, quint16 port, int node, const QString& nodeName)
{
    // Reads the history once, at the start. An empty history, including a failed zrv-cli run,
    // returns false at once, so the caller's assertion cannot pass with nothing compared.
    const std::set<QString> held = starterHistory(port, node);
    if (held.empty())
        return false;
    return r.waitFor(
        [&](const std::vector<Received>&) {
            const std::vector<QString> got = publishedEvents(r, nodeName);
            const std::set<QString> published(got.begin(), got.end());
            // std::includes needs both ranges sorted, which std::set gives. It is true when every
            // held key is among the published ones; extra published events are allowed.
            return std::includes(published.begin(), published.end(), held.begin(), held.end());
        },
        30000);
}

// %1 takes stateDir and %2 the broker port. The last .arg(links, extra) fills the lowest remaining
// markers in order: links goes to %3 after [broker], and extra goes to %4 inside [gateway].
QString gatewayConfig(const QString& stateDir, quint16 brokerPort, const QString& links, const QString& extra = {})
{
    return QStringLiteral("[gateway]\ninterval = 200\nevents-every = 1\nretry-max = 1\nstate-dir = %1\n%4\n"
                          "[broker]\nurl = mqtt://127.0.0.1:%2\nprefix = zrv\nsite = plant1\nclient-id = gw-test\n\n%3")
        .arg(stateDir)
        .arg(brokerPort)
        .arg(links, extra);
}

// .arg(name, scheme) fills %1 and %2, then the port fills %3 and nodes fills %4. nodes is inserted
// as raw text, so a caller can add further lines, as the RTU link does with "scan\nscan-max = 6".
QString tcpLink(const QString& name, quint16 port, const QString& nodes, const QString& scheme = QStringLiteral("tcp"))
{
    return QStringLiteral("[link %1]\nurl = %2://127.0.0.1:%3\nnodes = %4\ndelay = 2\ntimeout = 300\nattempts = 2\n\n")
        .arg(name, scheme)
        .arg(port)
        .arg(nodes);
}

// Each test gets a fresh broker on a free port and a recorder subscribed to zrv/# before the body
// runs. Members are destroyed in reverse order: the recorder stops first, then the broker, then
// the temporary directory.
class GatewayE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(broker.start({}, &why)) << why.toStdString();
        // zrv/# records everything under the gateway's prefix. Home Assistant discovery topics lie
        // outside it, so they are read with retained() instead.
        ASSERT_TRUE(recorder.start(broker.port(), QStringLiteral("rec-%1").arg(::testing::UnitTest::GetInstance()->random_seed()),
                                   QStringLiteral("zrv/#"), &why))
            << why.toStdString();
    }
    // Writes gw.conf into the test's temporary directory with writeFile's default mode 0600 and
    // returns its path for --config.
    QString writeConfig(const QString& text) { return writeFile(dir.filePath(QStringLiteral("gw.conf")), text.toUtf8()); }
    // The broker outage test reads the gateway's queue file from this directory.
    QString stateDir() const { return dir.filePath(QStringLiteral("state")); }

    QTemporaryDir dir;
    Broker broker;
    Recorder recorder;
};

TEST_F(GatewayE2E, EveryMediumPublishesScaledReadingsAndALostStarterComesBack)
{
    SimProcess tcp;
    // One simulator serves nodes 3 and 9 over Modbus TCP on a port the OS picks (port 0), read
    // back through port("tcp"). Each node gets its own value for parameter 1001 (150 and 90),
    // which the current-scale checks below expect.
    ASSERT_TRUE(tcp.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"), QStringLiteral("3,9"),
                           QStringLiteral("--motor"), QStringLiteral("running"), QStringLiteral("--param"), QStringLiteral("3:1001=150"),
                           QStringLiteral("--param"), QStringLiteral("9:1001=90"), QStringLiteral("--signal"), QStringLiteral("3:2000=84"),
                           QStringLiteral("--signal"), QStringLiteral("9:2000=55"), QStringLiteral("--signal"), QStringLiteral("2003=150"),
                           QStringLiteral("--signal"), QStringLiteral("2802=85")}))
        << tcp.error().toStdString();
    // The RTU-over-TCP simulator gets a fixed port picked in advance, because it is restarted
    // later and must come back on the same address; rtuArgs is kept for that restart.
    const quint16 rtuPort = freePort();
    const QStringList rtuArgs{QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:%1").arg(rtuPort), QStringLiteral("--nodes"),
                              QStringLiteral("5"), QStringLiteral("--motor"), QStringLiteral("running"), QStringLiteral("--signal"),
                              QStringLiteral("2000=42")};
    // Held through a unique_ptr so it can be replaced by a new process after terminate.
    auto rtu = std::make_unique<SimProcess>();
    ASSERT_TRUE(rtu->start(rtuArgs)) << rtu->error().toStdString();
    // A pseudo-terminal pair: the simulator opens one end at 115200 baud and the gateway's serial
    // link opens the other.
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    SimProcess serial;
    ASSERT_TRUE(serial.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("115200"),
                              QStringLiteral("--nodes"), QStringLiteral("7"), QStringLiteral("--motor"), QStringLiteral("running"),
                              QStringLiteral("--signal"), QStringLiteral("2000=33")}))
        << serial.error().toStdString();

    // Three link sections are concatenated, giving nodes tcp-3, tcp-9, rtu-5 and pty-7. The pty
    // section is written out by hand because its URL is serial: with query options rather than
    // host and port.
    const QString links = tcpLink(QStringLiteral("tcp"), tcp.port(QStringLiteral("tcp")), QStringLiteral("3,9"))
        // The RTU-over-TCP starter is found by the quick scan.
        + tcpLink(QStringLiteral("rtu"), rtuPort, QStringLiteral("scan\nscan-max = 6"), QStringLiteral("rtu-tcp"))
        + QStringLiteral("[link pty]\nurl = serial:%1?baud=115200&if=rs485\nnodes = 7\ndelay = 2\ntimeout = 300\n").arg(pty.testEnd());
    GatewayProcess gw;
    // "ha-discovery = true" lands in the [gateway] section through %4.
    ASSERT_TRUE(gw.start({QStringLiteral("--config"),
                          writeConfig(gatewayConfig(stateDir(), broker.port(), links, QStringLiteral("ha-discovery = true")))}));

    // For each node, the phase A current its simulator was given as signal 2000.
    const struct {
        const char* node;
        double phaseA;
    } expected[] = {{"tcp-3", 84}, {"tcp-9", 55}, {"rtu-5", 42}, {"pty-7", 33}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.node);
        const QString node = QLatin1String(e.node);
        // On a timeout, the gateway's stderr is printed with the failure.
        ASSERT_TRUE(recorder.waitForTopic(topic(node, "readings"))) << gw.stderrText().toStdString();
        // The newest reading is the one checked.
        const Received r = recorder.messages(topic(node, "readings")).back();
        EXPECT_EQ(readingValue(r, "PhsACur"), e.phaseA);
        EXPECT_EQ(r.json()[QStringLiteral("values")].toObject()[QStringLiteral("PhsACur")].toObject()[QStringLiteral("unit")].toString(),
                  QStringLiteral("A"));
        // By the time readings arrive, the node's latest state must already be online.
        EXPECT_EQ(lastPayload(recorder, topic(node, "state")), QStringLiteral("online"));
        ASSERT_TRUE(recorder.waitForTopic(topic(node, "identity")));
        // The identity must be retained: a fresh client asking the broker must receive it.
        EXPECT_TRUE(retained(broker.port(), topic(node, "identity")).contains(QStringLiteral("\"firmware\"")));
        EXPECT_EQ(recorder.messages(topic(node, "identity")).back().json()[QStringLiteral("firmware")].toString(),
                  QStringLiteral("7.46"));
    }
    const Received r3 = recorder.messages(topic(QStringLiteral("tcp-3"), "readings")).back();
    EXPECT_EQ(readingValue(r3, "GndFltCur"), 1.5);
    EXPECT_EQ(readingValue(r3, "PowerFactor"), 0.85);
    // Each node is scaled by its own motor: the current's full scale is that node's FLA.
    auto currentScale = [&](const char* node) {
        return recorder.messages(topic(QLatin1String(node), "identity")).back().json()[QStringLiteral("signals")].toObject()
            [QStringLiteral("PhsACur")].toObject()[QStringLiteral("max")].toDouble();
    };
    EXPECT_EQ(currentScale("tcp-3"), 150.0);
    EXPECT_EQ(currentScale("tcp-9"), 90.0);
    // Home Assistant finds each signal as a sensor with its unit and device class.
    const QString discovery = retained(broker.port(), QStringLiteral("homeassistant/sensor/zrv_plant1_tcp-3/PhsACur/config"));
    const QJsonObject sensor = QJsonDocument::fromJson(discovery.toUtf8()).object();
    EXPECT_EQ(sensor[QStringLiteral("unit_of_measurement")].toString(), QStringLiteral("A")) << discovery.toStdString();
    EXPECT_EQ(sensor[QStringLiteral("device_class")].toString(), QStringLiteral("current"));
    EXPECT_EQ(sensor[QStringLiteral("state_topic")].toString(), topic(QStringLiteral("tcp-3"), "readings"));
    ASSERT_TRUE(recorder.waitForTopic(topic(QStringLiteral("tcp-3"), "trip")));
    // The trip message must be retained and carry last_trip.
    EXPECT_TRUE(retained(broker.port(), topic(QStringLiteral("tcp-3"), "trip")).contains(QStringLiteral("\"last_trip\"")));
    EXPECT_EQ(retained(broker.port(), topic(QStringLiteral("tcp-3"), "state")), QStringLiteral("online"));

    // The RTU-over-TCP starter goes away: offline, while the others go on.
    rtu->terminate();
    // Waits until rtu-5's newest state is offline; the gateway's stderr is printed if it never is.
    ASSERT_TRUE(waitForState(recorder, QStringLiteral("rtu-5"), "offline")) << gw.stderrText().toStdString();
    // tcp-3 must publish three readings beyond those counted here. pty-7 needs three in all, which
    // may already be true.
    const std::size_t before = recorder.messages(topic(QStringLiteral("tcp-3"), "readings")).size();
    EXPECT_TRUE(recorder.waitForTopic(topic(QStringLiteral("tcp-3"), "readings"), int(before) + 3));
    EXPECT_TRUE(recorder.waitForTopic(topic(QStringLiteral("pty-7"), "readings"), 3));

    // It comes back on the same port: the link is reopened and the node is online again.
    rtu = std::make_unique<SimProcess>();
    // Same arguments, and so the same port. The gateway must reopen the link by itself.
    ASSERT_TRUE(rtu->start(rtuArgs)) << rtu->error().toStdString();
    ASSERT_TRUE(waitForState(recorder, QStringLiteral("rtu-5"), "online")) << gw.stderrText().toStdString();

    // SIGTERM; a clean stop must exit with 0.
    EXPECT_EQ(gw.terminate(), 0) << gw.stderrText().toStdString();
    // After the stop, each node's newest state must be offline within 5 s. The gateway's own state
    // topic must end offline too.
    for (const auto& e : expected)
        EXPECT_TRUE(waitForState(recorder, QLatin1String(e.node), "offline", 5000)) << e.node;
    EXPECT_TRUE(recorder.waitFor([&](const std::vector<Received>&) {
        return lastPayload(recorder, QStringLiteral("zrv/plant1/gateway/state")) == QLatin1String("offline");
    }));
}

TEST_F(GatewayE2E, BrokerOutageLosesNoQueuedReadingAndNoEvent)
{
    SimProcess sim;
    // A single node. The simulator's stderr lines "overload trip" are counted below as events on
    // the starter.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"), QStringLiteral("3"),
                           QStringLiteral("--motor"), QStringLiteral("cycle"), QStringLiteral("--speed"), QStringLiteral("100")}))
        << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("tcp"));
    GatewayProcess gw;
    ASSERT_TRUE(gw.start({QStringLiteral("--config"),
                          writeConfig(gatewayConfig(stateDir(), broker.port(), tcpLink(QStringLiteral("line1"), port, QStringLiteral("3"))))}));
    const QString readings = topic(QStringLiteral("line1-3"), "readings");
    // Three readings must arrive before the broker is stopped.
    ASSERT_TRUE(recorder.waitForTopic(readings, 3)) << gw.stderrText().toStdString();

    // SIGTERM lets mosquitto persist the recorder's session. After the restart, the QoS 1 messages
    // the gateway then sends reach the recorder as well.
    broker.stop();
    // Waits until the gateway reports on stderr that it is queueing.
    ASSERT_TRUE(gw.waitForStderr(QStringLiteral("queueing until it is back")));
    // Readings and events pile up in the queue file meanwhile.
    const QString queueFile = stateDir() + QStringLiteral("/queue");
    // waitFor is used only as a timed poll here; the condition ignores the messages and waits for
    // the queue file to pass 8000 bytes.
    ASSERT_TRUE(recorder.waitFor([&](const std::vector<Received>&) { return QFileInfo(queueFile).size() > 8000; }, 30000));
    // Trips seen so far. Waiting for one more ensures at least one event happens while the broker
    // is away.
    const int trips = static_cast<int>(sim.stderrText().count(QStringLiteral("overload trip")));
    ASSERT_TRUE(recorder.waitFor(
        [&](const std::vector<Received>&) { return sim.stderrText().count(QStringLiteral("overload trip")) > trips; }, 30000))
        << "no event while the broker was away";

    QString why;
    // Restarts on the same port with the same configuration, because m_port is already set.
    ASSERT_TRUE(broker.start({}, &why)) << why.toStdString();
    // The queue file must drain to size 0. QFileInfo also reports 0 for a missing file.
    ASSERT_TRUE(recorder.waitFor([&](const std::vector<Received>&) { return QFileInfo(queueFile).size() == 0; }, 30000))
        << gw.stderrText().toStdString();
    // Every event in the starter's history must have been published once the queue is flushed.
    ASSERT_TRUE(waitForHistoryPublished(recorder, port, 3, QStringLiteral("line1-3"))) << gw.stderrText().toStdString();

    // A set removes duplicate rounds. The first round must be 1 and the count must equal the
    // largest round, so none is missing; for example {1,2,4} has size 3 against a maximum of 4 and
    // fails.
    std::set<qint64> rounds;
    for (const Received& m : recorder.messages(readings))
        rounds.insert(m.json()[QStringLiteral("round")].toInteger());
    ASSERT_FALSE(rounds.empty());
    EXPECT_EQ(*rounds.begin(), 1);
    EXPECT_EQ(qint64(rounds.size()), *rounds.rbegin()) << "a round is missing between 1 and " << *rounds.rbegin();
    EXPECT_EQ(gw.terminate(), 0);
}

TEST_F(GatewayE2E, RestartPublishesNoEventTwiceAndDigestShowsDrift)
{
    SimProcess sim;
    // Parameter 1001 starts at 150, the old value the digest check looks for.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"), QStringLiteral("3"),
                           QStringLiteral("--motor"), QStringLiteral("cycle"), QStringLiteral("--speed"), QStringLiteral("100"),
                           QStringLiteral("--param"), QStringLiteral("1001=150")}))
        << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("tcp"));
    const QString config =
        writeConfig(gatewayConfig(stateDir(), broker.port(), tcpLink(QStringLiteral("line1"), port, QStringLiteral("3"))));
    const QString node = QStringLiteral("line1-3");
    {
        // The first gateway lives in its own scope, so its process is gone before the second
        // starts with the same state directory.
        GatewayProcess first;
        ASSERT_TRUE(first.start({QStringLiteral("--config"), config}));
        ASSERT_TRUE(waitForHistoryPublished(recorder, port, 3, node)) << first.stderrText().toStdString();
        ASSERT_TRUE(recorder.waitForTopic(topic(node, "parameters")));
        EXPECT_EQ(first.terminate(), 0);
    }
    // The starter logs a trip while no gateway watches.
    const int trips = static_cast<int>(sim.stderrText().count(QStringLiteral("overload trip")));
    // A trip logged while no gateway runs, to be picked up by the second one.
    ASSERT_TRUE(recorder.waitFor(
        [&](const std::vector<Received>&) { return sim.stderrText().count(QStringLiteral("overload trip")) > trips; }, 30000));

    GatewayProcess second;
    ASSERT_TRUE(second.start({QStringLiteral("--config"), config}));
    // ... and while the second one watches.
    const int tripsNow = static_cast<int>(sim.stderrText().count(QStringLiteral("overload trip")));
    // Another trip, logged while the second gateway runs.
    ASSERT_TRUE(recorder.waitFor(
        [&](const std::vector<Received>&) { return sim.stderrText().count(QStringLiteral("overload trip")) > tripsNow; }, 30000));
    ASSERT_TRUE(waitForHistoryPublished(recorder, port, 3, node)) << second.stderrText().toStdString();
    // Across both runs, every published event must be distinct; a duplicate means the second run
    // republished something the first had already sent.
    const std::vector<QString> events = publishedEvents(recorder, node);
    const std::set<QString> distinct(events.begin(), events.end());
    EXPECT_EQ(distinct.size(), events.size()) << "an event was published twice";

    // A parameter changed on the starter shows in the next digest, with its old and new value.
    const auto access = zrv::simtest::tcpExchange(port, 3, zrv::simtest::readPdu(1811, 1));
    ASSERT_TRUE(access);
    const QList<quint16> code = zrv::simtest::wordsOf(*access);
    ASSERT_EQ(code.size(), 1);
    ASSERT_TRUE(zrv::simtest::tcpExchange(port, 3, zrv::simtest::commandPdu(1, {code[0]})));
    const auto written = zrv::simtest::tcpExchange(port, 3, zrv::simtest::writePdu(1001, {160}));
    ASSERT_TRUE(written && written->at(0) == 16);
    // After SIGHUP, the test waits for a parameters message that lists the change.
    second.signal(SIGHUP);
    // Scans every parameters message for an entry in changed with old starting "150", new starting
    // "160" and a non-empty title. startsWith lets text such as "150 A" or "150.0" match.
    ASSERT_TRUE(recorder.waitFor([&](const std::vector<Received>&) {
        for (const Received& m : recorder.messages(topic(node, "parameters"))) {
            for (const QJsonValue& c : m.json()[QStringLiteral("changed")].toArray()) {
                const QJsonObject o = c.toObject();
                if (o[QStringLiteral("old")].toString().startsWith(QStringLiteral("150"))
                    && o[QStringLiteral("new")].toString().startsWith(QStringLiteral("160")) && !o[QStringLiteral("title")].toString().isEmpty())
                    return true;
            }
        }
        return false;
    })) << second.stderrText().toStdString();
    EXPECT_EQ(second.terminate(), 0);
}

} // namespace

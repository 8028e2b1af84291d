// The gateway's pieces without a broker or a starter: the configuration and its errors (through
// zrv-gateway --check), the store-and-forward queue, what the messages say, and the state file.
#include "gateway_config.h"
#include "gateway_messages.h"
#include "gateway_state.h"
#include "gateway_test_support.h"
#include "live_reading.h"
#include "project.h"
#include "store_queue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zrv;
using namespace zrv::gateway;
using namespace zrv::gwtest;

namespace {

const QByteArray kGoodConfig = "[gateway]\n"
                               "interval = 500\n"
                               "[broker]\n"
                               "url = mqtt://127.0.0.1:1883\n"
                               "prefix = zrv\n"
                               "site = plant1\n"
                               "[link line1]\n"
                               "url = tcp://127.0.0.1:1502\n"
                               "nodes = 3,9\n"
                               "signals = standard\n";

// ---- configuration ------------------------------------------------------------------------

TEST(GatewayConfig, CheckNamesTheFileAndLineOfWhatCannotWork)
{
    // Holds the bad configuration files and the password files they name. QTemporaryDir removes it
    // all when the test ends.
    QTemporaryDir dir;
    // The file exists but has mode 0644, so every user can read it. The "world-readable password
    // file" case is therefore refused for its mode, not for being missing.
    const QString worldReadable = writeFile(dir.filePath(QStringLiteral("open.pw")), "secret\n", 0644);
    // One configuration that cannot work. line is the 1-based line the error must name, and
    // message is a substring the error must contain.
    struct Case {
        const char* name;
        QByteArray text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"unknown key", "[gateway]\nintervall = 5\n", 2, "unknown key \"intervall\" in [gateway]"},
        {"unknown section", "[gateway]\n[brokers]\n", 2, "unknown section"},
        {"bad link string", "[link a]\nurl = udp://x:1\nnodes = 3\n", 2, "url: not tcp://HOST:PORT"},
        {"bad port", "[link a]\nurl = tcp://127.0.0.1:99999\nnodes = 3\n", 2, "port \"99999\" is not 1..65535"},
        {"bad node", "[link a]\nurl = tcp://127.0.0.1:1502\nnodes = 3,300\n", 3, "\"300\" is not a node"},
        {"password in the file", "[broker]\npassword = hunter2\n", 2, "the password is never kept in the configuration"},
        {"bad broker", "[broker]\nurl = http://x\n", 2, "is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
        {"topic wildcard", "[broker]\nsite = plant/+\n", 2, "is not a topic level"},
        {"key twice", "[gateway]\ninterval = 500\n\ninterval = 600\n", 4, "given twice"},
        {"no section", "interval = 500\n", 1, "before any section"},
        {"unknown signal", kGoodConfig.left(kGoodConfig.lastIndexOf("signals")) + "signals = standard,Torque\n", 10,
         "no signal \"Torque\""},
        {"world-readable password file",
         "[broker]\nuser = gw\npassword-file = " + worldReadable.toUtf8() + "\n[link a]\nurl = tcp://h:1\nnodes = 1\n", 3,
         "can be read by every user"},
        {"missing password file",
         "[broker]\nuser = gw\npassword-file = " + dir.filePath(QStringLiteral("none.pw")).toUtf8()
             + "\n[link a]\nurl = tcp://h:1\nnodes = 1\n",
         3, "cannot be read"},
    };
    // Every case writes the same bad.conf path again. SCOPED_TRACE puts the case name into any
    // failure report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(dir.filePath(QStringLiteral("bad.conf")), c.text);
        const RunResult r = runGateway({QStringLiteral("--config"), file, QStringLiteral("--check")});
        // Status 2 is how --check reports a configuration that cannot work.
        EXPECT_EQ(r.code, 2);
        // The error is prefixed "FILE:LINE: ". For "bad node" that is ".../bad.conf:3: ", the
        // nodes line holding 300.
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1:%2: ").arg(file).arg(c.line))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

TEST(GatewayConfig, GoodFileChecksAndTheCommandLineWins)
{
    QTemporaryDir dir;
    // The file is first checked as a whole through the program: status 0 and "configuration good"
    // on standard output.
    const QString file = writeFile(dir.filePath(QStringLiteral("good.conf")), kGoodConfig);
    const RunResult r = runGateway({QStringLiteral("--config"), file, QStringLiteral("--check")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("configuration good"))) << r.out.toStdString();

    GatewayConfig c;
    CommandLine cmd;
    QStringList errors;
    // --site plant2 and --interval=250 override the file's plant1 and 500. The value may come as
    // the next argument or after "=".
    ASSERT_TRUE(LoadConfiguration({QStringLiteral("--config"), file, QStringLiteral("--site"), QStringLiteral("plant2"),
                                   QStringLiteral("--interval=250")},
                                  c, cmd, errors))
        << errors.join(u'\n').toStdString();
    EXPECT_EQ(c.broker.site, QStringLiteral("plant2"));
    EXPECT_EQ(c.intervalMs, 250);
    // The file's single link is kept, with its nodes in the order written.
    ASSERT_EQ(c.links.size(), 1u);
    EXPECT_EQ(c.links[0].nodes, (std::vector<int>{3, 9}));

    // Links on the command line stand for the file's; their options follow each --link.
    ASSERT_TRUE(LoadConfiguration({QStringLiteral("--config"), file, QStringLiteral("--link"),
                                   QStringLiteral("rtu-tcp://127.0.0.1:1503"), QStringLiteral("--nodes"),
                                   QStringLiteral("scan"), QStringLiteral("--timeout"), QStringLiteral("200")},
                                  c = GatewayConfig(), cmd, errors));
    // The --link given on the command line replaces the file's link, yet it still carries the name
    // line1.
    ASSERT_EQ(c.links.size(), 1u);
    EXPECT_EQ(c.links[0].name, QStringLiteral("line1"));
    // "--nodes scan" sets the link to scan rather than giving it a node list.
    EXPECT_TRUE(c.links[0].scan);
    // --timeout 200, placed after --link, lands in that link's Modbus response timeout.
    EXPECT_EQ(c.links[0].modbusSettings().Timeout.Response, 200);
    EXPECT_EQ(c.links[0].modbusSettings().Medium, vmmTcpIp);

    // Node options need their link; a password never comes on the command line.
    for (const QStringList& bad : {QStringList{QStringLiteral("--nodes"), QStringLiteral("3")},
                                   QStringList{QStringLiteral("--link"), QStringLiteral("tcp://h:1"),
                                               QStringLiteral("--nodes"), QStringLiteral("3"),
                                               QStringLiteral("--password"), QStringLiteral("x")}}) {
        // Cleared so that each bad command line is judged only by its own errors.
        errors.clear();
        // The first list has --nodes with no --link before it. The second gives --password. Each
        // load starts from a fresh GatewayConfig.
        EXPECT_FALSE(LoadConfiguration(bad, c = GatewayConfig(), cmd, errors)) << bad.join(u' ').toStdString();
        EXPECT_FALSE(errors.isEmpty());
        // The password value "x" must not appear in any error text.
        EXPECT_FALSE(errors.join(u' ').contains(QStringLiteral(" x"))) << "the password is not echoed";
    }
}

TEST(GatewayConfig, PasswordFileGivesItsFirstLineOnly)
{
    QTemporaryDir dir;
    QString pw, why;
    // Only the first line is taken, and its CRLF ending is stripped: "s3cret\r\nignored\n" gives
    // "s3cret".
    ASSERT_TRUE(ReadPasswordFile(writeFile(dir.filePath(QStringLiteral("a.pw")), "s3cret\r\nignored\n", 0600), pw, &why));
    EXPECT_EQ(pw, QStringLiteral("s3cret"));
    // Mode 0640 is accepted, since group read is allowed. The 0644 file above is refused because
    // every user can read it.
    EXPECT_TRUE(ReadPasswordFile(writeFile(dir.filePath(QStringLiteral("g.pw")), "x\n", 0640), pw, &why)) << "group may read";
    // A file whose first line is empty gives no password and fails.
    EXPECT_FALSE(ReadPasswordFile(writeFile(dir.filePath(QStringLiteral("e.pw")), "\n", 0600), pw, &why));
    // 2000 bytes of 'a' with no line end are refused.
    EXPECT_FALSE(ReadPasswordFile(writeFile(dir.filePath(QStringLiteral("big.pw")), QByteArray(2000, 'a'), 0600), pw, &why));
}

// ---- the queue ----------------------------------------------------------------------------

OutMessage message(MessageKind kind, int n, int bytes = 100)
{
    // The topic ends in n, so topic order shows queue order. The payload is `bytes` copies of one
    // letter, which sets the entry's size in the size-limit tests.
    return OutMessage{QStringLiteral("zrv/s/line1-3/%1").arg(n), QByteArray(bytes, char('a' + n % 26)), false, kind};
}

// Drains the queue in send order and returns the topics. Each entry is marked sent with id 1001,
// 1002, ... (1000 plus the count so far). resendOlderThan(1, 0) then makes the unacknowledged
// entries sendable again, so the queue still holds them and the caller can send them once more.
QStringList topicsOf(StoreQueue& q)
{
    QStringList t;
    std::vector<StoreQueue::Entry*> taken;
    while (StoreQueue::Entry* e = q.nextToSend()) {
        t << e->message.topic;
        q.markSent(e, 1000 + int(t.size()), 0);
    }
    q.resendOlderThan(1, 0);
    return t;
}

TEST(GatewayQueue, WhatIsNotAcknowledgedSurvivesARestartInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue"));
    {
        StoreQueue q;
        QString why;
        // The queue is opened with a limit of 1 MiB, far above five 100-byte messages, so nothing
        // is dropped here.
        ASSERT_TRUE(q.open(path, 1024 * 1024, &why)) << why.toStdString();
        for (int n = 1; n <= 5; ++n)
            ASSERT_TRUE(q.push(message(n == 3 ? MessageKind::Event : MessageKind::Reading, n)));
        // Message 1 is sent as id 7 and acknowledged, so it leaves the queue for good.
        StoreQueue::Entry* first = q.nextToSend();
        q.markSent(first, 7, 0);
        q.acknowledge(7); // taken by the broker
        // Message 2 is handed over as id 8 but never acknowledged. After the reopen it must be
        // offered again, and first.
        q.markSent(q.nextToSend(), 8, 0); // handed over, never acknowledged
        // Closing ends this queue's life, as a restart would.
        q.close();
    }
    // The queue file holds unsent messages and is created with mode 0600.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    StoreQueue q;
    QString why;
    // After the reopen the order is 2, 3, 4, 5 as pushed. Event 3 does not jump ahead of reading
    // 2.
    ASSERT_TRUE(q.open(path, 1024 * 1024, &why));
    EXPECT_EQ(topicsOf(q), (QStringList{QStringLiteral("zrv/s/line1-3/2"), QStringLiteral("zrv/s/line1-3/3"),
                                        QStringLiteral("zrv/s/line1-3/4"), QStringLiteral("zrv/s/line1-3/5")}));
    // Everything taken: the file is empty again.
    for (int mid = 1001; mid <= 1004; ++mid) {
        q.markSent(q.nextToSend(), mid, 0);
        q.acknowledge(mid);
    }
    // With every entry acknowledged, the queue has no entries and its file has been cut to zero
    // bytes.
    EXPECT_EQ(q.size(), 0);
    EXPECT_EQ(q.fileBytes(), 0);
}

TEST(GatewayQueue, FullQueueDropsOldestReadingsNeverEvents)
{
    QTemporaryDir dir;
    StoreQueue q;
    QString why;
    // The limit is 64 KiB. 301 messages of 1000 payload bytes are far more than fit, so readings
    // must be dropped.
    const qint64 limit = 64 * 1024;
    ASSERT_TRUE(q.open(dir.filePath(QStringLiteral("queue")), limit, &why));
    // The trip goes in first. The test expects it to survive all the pressure that follows.
    ASSERT_TRUE(q.push(message(MessageKind::Trip, 0, 1000)));
    int pushed = 0;
    // Every 50th message (50, 100, ... 300) is an event and the rest are readings. Push results
    // are ignored because readings may be refused or dropped.
    for (int n = 1; n <= 300; ++n, ++pushed)
        q.push(message(n % 50 == 0 ? MessageKind::Event : MessageKind::Reading, n, 1000));
    EXPECT_LE(q.bytes(), limit);
    EXPECT_GT(q.dropped(), 0);
    const QStringList kept = topicsOf(q);
    EXPECT_EQ(kept.front(), QStringLiteral("zrv/s/line1-3/0")) << "the trip stays";
    for (int n = 50; n <= 300; n += 50)
        EXPECT_TRUE(kept.contains(QStringLiteral("zrv/s/line1-3/%1").arg(n))) << "event " << n;
    // 300 is both the newest message and an event.
    EXPECT_TRUE(kept.contains(QStringLiteral("zrv/s/line1-3/300")));
    // Message 1 is the oldest reading and the first one to give way.
    EXPECT_FALSE(kept.contains(QStringLiteral("zrv/s/line1-3/1"))) << "the oldest reading gave way";
    // Each of the 301 pushes, the trip plus 300 more, is either still queued or counted in
    // dropped().
    EXPECT_EQ(q.dropped() + kept.size(), 301);

    // Nothing but events: the queue may pass its size, up to twice, and stays bounded.
    StoreQueue e;
    // A second queue of nothing but events, with the same 64 KiB limit.
    ASSERT_TRUE(e.open(dir.filePath(QStringLiteral("events")), limit, &why));
    for (int n = 0; n < 400; ++n)
        e.push(message(MessageKind::Event, n, 1000));
    // About 400 000 payload bytes are pushed, yet bytes() ends above the limit and no higher than
    // twice it.
    EXPECT_LE(e.bytes(), 2 * limit);
    EXPECT_GT(e.bytes(), limit);
    // Once only events fill the queue past its limit, a new reading is refused. push returns false
    // rather than evicting an event.
    EXPECT_FALSE(e.push(message(MessageKind::Reading, 999, 1000))) << "a reading does not push an event out";
}

TEST(GatewayQueue, DamagedEndIsCutAndALinkIsNotFollowed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue"));
    {
        StoreQueue q;
        QString why;
        ASSERT_TRUE(q.open(path, 1024 * 1024, &why));
        // Two events, so the size limit cannot remove either one.
        q.push(message(MessageKind::Event, 1));
        q.push(message(MessageKind::Event, 2));
        q.close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting 7 bytes leaves the second record incomplete.
    f.resize(f.size() - 7); // a crash in the middle of the second write
    f.close();
    StoreQueue q;
    QString why, note;
    // open still succeeds. The repair is reported through note, not through why.
    ASSERT_TRUE(q.open(path, 1024 * 1024, &why, &note));
    EXPECT_TRUE(note.contains(QStringLiteral("damaged end"))) << note.toStdString();
    // Only message 1 survives. The incomplete record is cut away, not delivered.
    EXPECT_EQ(topicsOf(q), QStringList{QStringLiteral("zrv/s/line1-3/1")});
    q.close();

    // The queue path is a symbolic link to "elsewhere", a path that does not exist yet.
    const QString link = dir.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), link));
    StoreQueue planted;
    // open refuses the link and does not create its target through it.
    EXPECT_FALSE(planted.open(link, 1024 * 1024, &why));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere"))));
}

// ---- messages -----------------------------------------------------------------------------

TEST(GatewayMessages, ReadingsAsTheMonitorShowsThem)
{
    Project p;
    SignalTable& t = p.signalTable;
    // Slot 1 gets the model's ratings. ScalingSlot 1 makes the table scale values against that
    // slot.
    ResetRatingBasis(p, 1);
    t.ScalingSlot = 1;
    std::vector<int> rows;
    QString why;
    // "standard" already holds phase A current. Naming it again by title and by short name still
    // adds its row only once.
    ASSERT_TRUE(ResolveSignals(t, QStringLiteral("standard, Phase A Current, PhsACur"), rows, &why)) << why.toStdString();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), t.roleRow(deiPhaseACurrent)), 1) << "each signal once";
    // Raw registers are stored as a read would leave them. The expectations below are the values
    // after scaling and list lookup.
    t.StoreRegisters(2000, {84, 0, 0, 150});
    t.StoreRegisters(2801, {1, 85, 0, 16, 1});
    t.StoreRegisters(2119, {261});
    // The payload is JSON, with a "values" object keyed by each signal's short name. A number
    // signal has "value" and "unit". A list-valued one has "text".
    const QJsonObject values =
        QJsonDocument::fromJson(ReadingsPayload(t, rows, QDateTime::currentDateTime(), 7)).object()[QStringLiteral("values")].toObject();
    auto value = [&](const char* key) { return values[QLatin1String(key)].toObject(); };
    EXPECT_EQ(value("PhsACur")[QStringLiteral("value")].toDouble(), 84.0);
    EXPECT_EQ(value("PhsACur")[QStringLiteral("unit")].toString(), QStringLiteral("A"));
    EXPECT_EQ(value("GndFltCur")[QStringLiteral("value")].toDouble(), 1.5);
    EXPECT_EQ(value("PowerFactor")[QStringLiteral("value")].toDouble(), 0.85);
    EXPECT_EQ(value("Kw")[QStringLiteral("value")].toDouble(), 65552.0);
    EXPECT_EQ(value("PowerStatus")[QStringLiteral("text")].toString(), QStringLiteral("Closed"));
    EXPECT_EQ(value("Rly2Sta")[QStringLiteral("text")].toString(), QStringLiteral("Open"));

    // An unknown name fails the whole list, and why names it in quotes.
    EXPECT_FALSE(ResolveSignals(t, QStringLiteral("standard,Torque"), rows, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("no signal \"Torque\"")));
}

TEST(GatewayMessages, DigestListsWhatChangedWithOldAndNew)
{
    // Only F001 changes, from 150 A to 160 A. F002 stays the same.
    const ParameterSnapshot before{{QStringLiteral("F001"), QStringLiteral("Motor FLA"), QStringLiteral("150 A")},
                                   {QStringLiteral("F002"), QStringLiteral("Service Factor"), QStringLiteral("1.15")}};
    ParameterSnapshot after = before;
    after[0].value = QStringLiteral("160 A");
    const QJsonObject o = QJsonDocument::fromJson(ParametersPayload(after, &before, QDateTime::currentDateTime(),
                                                                    QStringLiteral("7.46"), QDateTime::currentDateTime()))
                              .object();
    const QJsonArray changed = o[QStringLiteral("changed")].toArray();
    // Only the changed parameter is listed, with its title and its old and new text.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("Motor FLA"));
    EXPECT_EQ(changed[0].toObject()[QStringLiteral("old")].toString(), QStringLiteral("150 A"));
    EXPECT_EQ(changed[0].toObject()[QStringLiteral("new")].toString(), QStringLiteral("160 A"));
    // The digest of the new snapshot differs from the one given under "previous".
    EXPECT_NE(o[QStringLiteral("sha256")], o[QStringLiteral("previous")].toObject()[QStringLiteral("sha256")]);
    // With no previous snapshot, "previous" is JSON null.
    EXPECT_TRUE(QJsonDocument::fromJson(ParametersPayload(after, nullptr, {}, {}, QDateTime::currentDateTime()))
                    .object()[QStringLiteral("previous")]
                    .isNull());
}

TEST(GatewayState, NodeMemoryRoundTripAndDamagedFiles)
{
    QTemporaryDir dir;
    StateStore store;
    QString why;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("state")), &why));
    NodeMemory m;
    m.newestEvent = EventRecord{2025, 0x060F, 0x1E0C, 500, 7, 22, 84, 85, 86, 1, 4160, 4161, 4162, 85};
    m.parameters = ParameterSnapshot{{QStringLiteral("F001"), QStringLiteral("Motor FLA"), QStringLiteral("150 A")}};
    // The time has milliseconds and a +02:00 offset, and both must survive the round trip.
    m.parametersTime = QDateTime::fromString(QStringLiteral("2025-06-15T12:00:00.000+02:00"), Qt::ISODateWithMs);
    ASSERT_TRUE(store.save(QStringLiteral("line1-3"), m, &why)) << why.toStdString();
    QString loadWhy;
    // Loading gives back exactly what was saved, with no complaint in loadWhy.
    EXPECT_EQ(store.load(QStringLiteral("line1-3"), &loadWhy), m);
    EXPECT_TRUE(loadWhy.isEmpty());
    // Each node's state goes in its own file, fileOf, with mode 0600.
    struct stat st {};
    ::stat(QFile::encodeName(store.fileOf(QStringLiteral("line1-3"))).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Three damaged files: text that is not JSON, newest_event with 2 numbers where the saved
    // record has 14, and 14 numbers with a last value the loader refuses. Each loads as an empty
    // NodeMemory and gives a reason.
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("{\"version\":1,\"newest_event\":[1,2]}"),
                                  QByteArray("{\"version\":1,\"newest_event\":[1,2,3,4,5,6,7,8,9,10,11,12,13,70000]}")}) {
        writeFile(store.fileOf(QStringLiteral("line1-4")), bad);
        QString w;
        EXPECT_EQ(store.load(QStringLiteral("line1-4"), &w), NodeMemory()) << bad.toStdString();
        EXPECT_FALSE(w.isEmpty());
    }
}

} // namespace

namespace {

// The sample configuration shipped as /etc/zrv-gateway.conf: every key it shows, uncommented, is a
// key the gateway takes (the files it names aside, which exist only on a configured plant).
TEST(GatewayConfig, SampleConfigurationShowsOnlyKeysThatWork)
{
    // ZRV_SOURCE_DIR points the test at the sample file in the source tree.
    QFile sample(QStringLiteral(ZRV_SOURCE_DIR "/packaging/zrv-gateway.conf"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray text;
    int keys = 0;
    // Each "# key = value" line is uncommented, and so is each "# [link " header so that link keys
    // fall inside a section. The file keys and user stay commented. Other lines are copied
    // unchanged.
    for (QByteArray line : sample.readAll().split('\n')) {
        const QByteArray bare = line.startsWith("# ") ? line.mid(2) : line;
        const bool key = QRegularExpression(QStringLiteral("^[a-z][a-z0-9.-]* = ")).match(QString::fromUtf8(bare)).hasMatch();
        const bool fileKey = bare.startsWith("password-file") || bare.startsWith("ca-file") || bare.startsWith("cert-file")
            || bare.startsWith("key-file") || bare.startsWith("user");
        if ((key && !fileKey) || bare.startsWith("[link ")) {
            line = bare;
            // keys counts only the key lines that were uncommented, not the section headers.
            keys += key;
        }
        text += line + '\n';
    }
    // Requiring more than 20 uncommented keys keeps the check from passing on a sample that has
    // lost its keys.
    EXPECT_GT(keys, 20);
    QTemporaryDir dir;
    const RunResult r = runGateway({QStringLiteral("--config"), writeFile(dir.filePath(QStringLiteral("sample.conf")), text),
                                    QStringLiteral("--check")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

} // namespace

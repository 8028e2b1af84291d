// The network commands of zrv-cli end to end against a zrv-sim network of four starters, over
// Modbus TCP, RTU over TCP and RTU on a socat pty pair: the quick scan, backing up every node and
// auditing them, with a node that fails and nodes that answer late.
#include "file_header.h"
#include "link_rig.h"
#include "network_scan.h"
#include "parameter_file.h"
#include "value_presentation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace zrv;
using namespace zrv::linktest;

namespace {

enum class Medium { Tcp, RtuTcp, Pty };

// Gives each test instance a readable name suffix; the final return is reached only for a value
// outside the enum.
std::string mediumName(const ::testing::TestParamInfo<Medium>& info)
{
    switch (info.param) {
    case Medium::Tcp: return "Tcp";
    case Medium::RtuTcp: return "RtuOverTcp";
    case Medium::Pty: return "RtuOnPty";
    }
    return "?";
}

// The simulated network every test starts: nodes 2, 5, 7 and 12, with node 5 given firmware "686",
// which the scan test expects to see reported as "6.86".
const QStringList kNetwork = {QStringLiteral("--nodes"), QStringLiteral("2,5,7,12"), QStringLiteral("--firmware"),
                              QStringLiteral("5=686")};

// Splits the file on CRLF and drops each line that starts with kDatePrefix, so two files written
// on different days still compare equal; a file that cannot be opened yields an empty list, which
// the callers' size checks catch.
QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // The header's date is the day it was written.
    for (const QString& l : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")))
        if (!l.startsWith(kDatePrefix))
            lines << l;
    return lines;
}

// A parse failure is a non-fatal failure that prints the raw output, and the returned object is
// then empty, so later lookups fail visibly instead of crashing.
QJsonObject json(const CliResult& r)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(r.out.toUtf8(), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << qPrintable(r.out);
    return d.object();
}

// Keeps the JSON order of the "nodes" array, so comparisons check both which nodes were found and
// their order; an entry without "node" counts as 0.
std::vector<int> jsonNodes(const QJsonObject& o)
{
    std::vector<int> nodes;
    for (const QJsonValue& v : o.value(QStringLiteral("nodes")).toArray())
        nodes.push_back(v.toObject().value(QStringLiteral("node")).toInt());
    return nodes;
}

class CliFleet : public ::testing::TestWithParam<Medium> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own settings file inside the temporary directory, and every CLI run
        // is given that file.
        settings = dir.filePath(QStringLiteral("zrv.ini"));
        // Without socat the pty medium is skipped rather than failed.
        if (GetParam() == Medium::Pty && !socatAvailable())
            GTEST_SKIP() << "socat is not installed";
    }

    // Must run before cli(), because it sets url. For the TCP media the simulator binds port 0,
    // and the real port is read back afterwards, so the URL can only be built once the simulator
    // has started.
    void startSim(const QStringList& more = {})
    {
        QStringList args;
        switch (GetParam()) {
        case Medium::Tcp: args << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0"); break;
        case Medium::RtuTcp: args << QStringLiteral("--rtu-tcp") << QStringLiteral("127.0.0.1:0"); break;
        case Medium::Pty:
            // The pty pair must exist before the simulator can be given its end of it.
            ASSERT_TRUE(pty.start());
            args << QStringLiteral("--serial") << pty.simEnd() << QStringLiteral("--baud") << QStringLiteral("38400")
                 << QStringLiteral("--check-word") << QStringLiteral("inverted");
            break;
        }
        // Extra arguments such as faults come after the shared network.
        ASSERT_TRUE(sim.start(args + kNetwork + more)) << qPrintable(sim.error());
        switch (GetParam()) {
        case Medium::Tcp: url = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp"))); break;
        case Medium::RtuTcp: url = QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("rtu-tcp"))); break;
        case Medium::Pty:
            // The CLI opens the other end of the pair at the same 38400 baud, with no parity, one
            // stop bit and no echo.
            url = QStringLiteral("serial:%1?baud=38400&parity=none&stop=1&if=rs232&echo=0").arg(pty.programEnd());
            break;
        }
    }
    // The link's own settings are the program's defaults but for a short pause; scans stop at 16.
    CliResult cli(QStringList args)
    {
        // Every command gets the link URL and a 5 ms pause; the settings file and the 180000 limit
        // are passed to runCli.
        args << QStringLiteral("--link") << url << QStringLiteral("--delay") << QStringLiteral("5");
        return runCli(args, settings, 180000);
    }
    // Every file a test writes goes into the temporary directory and is removed with it.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Two numeric parameters of firmware 7.46 at their maximum, written into node 7; their codes.
    QStringList changeNode7()
    {
        // A local project with firmware row 13 selected; this step only builds the file, and the
        // CLI write below is what changes the node.
        LinkRig rig;
        rig.selectFirmwareRow(13);
        ParameterTable& t = rig.project.parameters;
        // Rows that hold these rating roles are skipped in the loop below.
        std::vector<int> ratings;
        for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt,
                                      deiServiceFactor, deiTemperatureUnits, deiMotorFla, deiMotorFla2})
            ratings.push_back(t.roleRow(role));
        QStringList codes;
        // Walks the rows in the transfer's write order and keeps the first two that qualify: not a
        // continuation, application bit 1 set, one register wide, edit type 0, not a rating row,
        // and a maximum that differs from the default, so the change is visible.
        for (int n : rig.transfer.WriteList(1, t.count(), 0)) {
            const PRM_REC* r = t.row(n);
            if (r->IsContinuation || !r->APPLICATION_ID.test(1) || t.registerSpan(n) != 1 || r->EDIT_TYPE != 0
                || std::find(ratings.begin(), ratings.end(), n) != ratings.end()
                || r->maximum() == t.GetValue(n, DefaultColumn))
                continue;
            // Column 0 takes the maximum. The code is recorded as the parameter number the audit
            // reports, so tests can compare the two directly.
            t.SetValue(n, 0, r->maximum(), true);
            codes << ParameterInfo(t, n, pvsWorking).Prm_Number;
            // Two changes give a known difference count; if fewer rows qualify, the caller's size
            // assertion fails.
            if (codes.size() == 2)
                break;
        }
        // The backup test later writes this same file to node 12.
        const QString file = path(QStringLiteral("changed.ZRVS"));
        QuietPrompter q;
        EXPECT_TRUE(WriteParameterFileContents(rig.project, q, file, false));
        // --yes answers the CLI's confirmation, so the write runs unattended.
        const CliResult w = cli({QStringLiteral("write"), QStringLiteral("--node"), QStringLiteral("7"),
                                 QStringLiteral("--in"), file, QStringLiteral("--yes")});
        EXPECT_EQ(w.exitCode, 0) << qPrintable(w.err);
        return codes;
    }

    // dir owns every file and the settings path; pty is started only for the pty medium; url stays
    // empty until startSim.
    QTemporaryDir dir;
    QString settings;
    PtyPair pty;
    Sim sim;
    QString url;
};

// A quick scan of 16 addresses must return exactly the four nodes, in ascending order.
TEST_P(CliFleet, QuickScanFindsExactlyTheNodes)
{
    startSim();
    const CliResult r = cli({QStringLiteral("scan"), QStringLiteral("--quick"), QStringLiteral("--max"),
                             QStringLiteral("16"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QJsonObject o = json(r);
    EXPECT_EQ(jsonNodes(o), (std::vector<int>{2, 5, 7, 12}));
    EXPECT_TRUE(o.value(QStringLiteral("quick")).toBool());
    const QJsonArray nodes = o.value(QStringLiteral("nodes")).toArray();
    ASSERT_EQ(nodes.size(), 4);
    // Index 1 is node 5 and index 0 is node 2, which relies on the order checked above.
    EXPECT_EQ(nodes[1].toObject().value(QStringLiteral("firmware")).toString(), QStringLiteral("6.86"));
    EXPECT_EQ(nodes[0].toObject().value(QStringLiteral("firmware")).toString(), QStringLiteral("7.46"));
}

// A node that answers within the link's own time-out but after the quick one is still found, also
// as the last address asked; a node that misses its one request is left to the full scan.
TEST_P(CliFleet, QuickScanFindsSlowNodesAndLeavesAMissedOneToTheFullScan)
{
    // Nodes 7 and 12 answer 250 ms late. Node 5 ignores one request (count=1), so the quick scan's
    // single probe of it gets no answer.
    startSim({QStringLiteral("--fault"), QStringLiteral("slow=250@node=7"), QStringLiteral("--fault"),
              QStringLiteral("slow=250@node=12"), QStringLiteral("--fault"), QStringLiteral("noanswer@node=5,count=1")});
    const CliResult quick = cli({QStringLiteral("scan"), QStringLiteral("--quick"), QStringLiteral("--max"),
                                 QStringLiteral("12"), QStringLiteral("--json")});
    ASSERT_EQ(quick.exitCode, 0) << qPrintable(quick.err);
    EXPECT_EQ(jsonNodes(json(quick)), (std::vector<int>{2, 7, 12})) << qPrintable(quick.err);

    // The full scan's second attempt finds node 5 (short time-outs keep the test short).
    const CliResult full = cli({QStringLiteral("scan"), QStringLiteral("--max"), QStringLiteral("12"), QStringLiteral("--json"),
                                QStringLiteral("--attempts"), QStringLiteral("2"), QStringLiteral("--timeout"),
                                QStringLiteral("400"), QStringLiteral("--retry-pause"), QStringLiteral("10")});
    ASSERT_EQ(full.exitCode, 0) << qPrintable(full.err);
    // All four nodes appear; the 400 ms time-out leaves room for the 250 ms delay of nodes 7 and
    // 12.
    EXPECT_EQ(jsonNodes(json(full)), (std::vector<int>{2, 5, 7, 12}));
}

TEST_P(CliFleet, BackupSavesWhatReadSavesAndAuditNamesTheDrift)
{
    startSim();
    // Node 7 gets two known changes before the backup, so the audit has a known drift to find.
    const QStringList changed = changeNode7();
    ASSERT_EQ(changed.size(), 2);

    const QString out = path(QStringLiteral("plant"));
    CliResult r = cli({QStringLiteral("backup"), QStringLiteral("--all"), QStringLiteral("--quick"),
                       QStringLiteral("--max"), QStringLiteral("16"), QStringLiteral("--out"), out, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QJsonObject b = json(r);
    EXPECT_EQ(jsonNodes(b), (std::vector<int>{2, 5, 7, 12}));
    // "failed" counts the nodes whose backup did not succeed.
    EXPECT_EQ(b.value(QStringLiteral("failed")).toInt(), 0);

    // Each file holds what "zrv-cli read" of that node writes, and its manifest line its hash.
    QFile manifest(b.value(QStringLiteral("manifest")).toString());
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // The manifest is CRLF-separated: one header line plus one line per node, so four nodes give
    // 5.
    const QStringList manifestLines = QString::fromUtf8(manifest.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(manifestLines.size(), 5);
    EXPECT_EQ(manifestLines[0], QStringLiteral("node,firmware,file,sha256,result"));
    for (const QJsonValue& v : b.value(QStringLiteral("nodes")).toArray()) {
        const QJsonObject n = v.toObject();
        const int node = n.value(QStringLiteral("node")).toInt();
        const QString file = n.value(QStringLiteral("file")).toString();
        // File names start with the node number padded to three digits; node 7 gives "node-007-".
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("node-%1-").arg(node, 3, 10, QLatin1Char('0'))));
        // Each node is read on its own with read --backup. The check of more than 500 lines keeps
        // two empty lists from comparing equal.
        const QString single = path(QStringLiteral("read-%1.ZRVB").arg(node));
        const CliResult read = cli({QStringLiteral("read"), QStringLiteral("--node"), QString::number(node),
                                    QStringLiteral("--backup"), QStringLiteral("--out"), single});
        ASSERT_EQ(read.exitCode, 0) << qPrintable(read.err);
        const QStringList want = fileLines(single);
        ASSERT_GT(want.size(), 500);
        EXPECT_EQ(fileLines(file), want) << node;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // SHA-256 of the raw file bytes, as lowercase hex, which is the form the manifest line
        // must contain.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        EXPECT_TRUE(manifestLines.contains(QStringLiteral("%1,%2,%3,%4,saved")
                                               .arg(node, 3, 10, QLatin1Char('0'))
                                               .arg(n.value(QStringLiteral("firmware")).toString(),
                                                    QFileInfo(file).fileName(), hash)))
            << qPrintable(manifestLines.join(u'\n'));
    }

    // Against node 2's backup (the defaults of 7.46): node 7 differs in exactly the two values,
    // node 5 runs other firmware, node 12 is alike.
    const QString reference = b.value(QStringLiteral("nodes")).toArray()[0].toObject().value(QStringLiteral("file")).toString();
    const QString html = path(QStringLiteral("audit.html"));
    r = cli({QStringLiteral("audit"), QStringLiteral("--reference"), reference, QStringLiteral("--quick"),
             QStringLiteral("--max"), QStringLiteral("16"), QStringLiteral("--json"), QStringLiteral("--out"), html});
    // The audit exits 1 here, where nodes differ, and 0 further down, when none do.
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
    const QJsonArray audits = json(r).value(QStringLiteral("nodes")).toArray();
    ASSERT_EQ(audits.size(), 4);
    // QMap keeps its keys sorted, so keys() can be compared with {5, 7}; nodes without differences
    // never get an entry.
    QMap<int, QStringList> differing;
    for (const QJsonValue& v : audits) {
        EXPECT_TRUE(v.toObject().value(QStringLiteral("audited")).toBool());
        for (const QJsonValue& d : v.toObject().value(QStringLiteral("differences")).toArray())
            differing[v.toObject().value(QStringLiteral("node")).toInt()] << d.toObject().value(QStringLiteral("number")).toString();
    }
    EXPECT_EQ(differing.keys(), (QList<int>{5, 7}));
    EXPECT_EQ(differing.value(7), changed);
    // A node on other firmware has a single "Firmware" difference rather than one per value.
    EXPECT_EQ(differing.value(5), QStringList{QStringLiteral("Firmware")});
    QFile report(html);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString reportText = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(reportText.contains(QLatin1String("Network Audit")));
    for (const QString& code : changed)
        EXPECT_TRUE(reportText.contains(code)) << qPrintable(code);

    // Against each node's own latest backup: nothing changed since; then node 12 is changed.
    r = cli({QStringLiteral("audit"), QStringLiteral("--against"), out, QStringLiteral("--max"), QStringLiteral("16"),
             QStringLiteral("--quick")});
    // With --against, each node is compared with its own latest backup in out. Nothing has changed
    // since the backup, so the exit code is 0.
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.out + r.err);
    EXPECT_TRUE(r.out.contains(QLatin1String("Node 012: no differences")));
    // Writing the same file gives node 12 the same two changes node 7 has.
    const CliResult w = cli({QStringLiteral("write"), QStringLiteral("--node"), QStringLiteral("12"), QStringLiteral("--in"),
                             path(QStringLiteral("changed.ZRVS")), QStringLiteral("--yes")});
    ASSERT_EQ(w.exitCode, 0) << qPrintable(w.err);
    r = cli({QStringLiteral("audit"), QStringLiteral("--against"), out, QStringLiteral("--max"), QStringLiteral("16"),
             QStringLiteral("--quick")});
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.out + r.err);
    QStringList lines12;
    // A difference line is tab-separated, with the padded node first and the parameter number
    // second; "012\t<code>\t…" yields <code>.
    for (const QString& l : r.out.split(u'\n'))
        if (l.startsWith(QLatin1String("012\t")))
            lines12 << l.section(u'\t', 1, 1);
    EXPECT_EQ(lines12, changed);
    EXPECT_TRUE(r.out.contains(QLatin1String("Node 012: 2 differences")));
    // Node 7 already held its changed values when it was backed up, so it shows no differences
    // against that backup.
    EXPECT_TRUE(r.out.contains(QLatin1String("Node 007: no differences")));
}

TEST_P(CliFleet, ANodeThatFailsIsRecordedAndTheOthersSaved)
{
    // Node 5 answers the scan but not the parameter read.
    startSim({QStringLiteral("--fault"), QStringLiteral("noanswer@node=5,reg=1000-1957")});
    const QString out = path(QStringLiteral("plant"));
    const CliResult r = cli({QStringLiteral("backup"), QStringLiteral("--all"), QStringLiteral("--quick"), QStringLiteral("--max"),
                             QStringLiteral("16"), QStringLiteral("--out"), out, QStringLiteral("--attempts"), QStringLiteral("1")});
    // With one attempt the failed read is not retried, and a single failed node makes the exit
    // code 1.
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
    // Sorting by name puts the files in node order, because the node numbers are zero-padded.
    const QStringList files = QDir(out).entryList({QStringLiteral("*.ZRVB")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << qPrintable(files.join(u' '));
    EXPECT_TRUE(files[0].startsWith(QLatin1String("node-002-")));
    EXPECT_TRUE(files[1].startsWith(QLatin1String("node-007-")));
    EXPECT_TRUE(files[2].startsWith(QLatin1String("node-012-")));
    // One run writes exactly one manifest.
    const QStringList manifests = QDir(out).entryList({QStringLiteral("manifest-*.csv")}, QDir::Files);
    ASSERT_EQ(manifests.size(), 1);
    QFile m(QDir(out).filePath(manifests[0]));
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(m.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // The failed node keeps its manifest line, with empty file and hash columns. It is lines[2]
    // because the header comes first, then node 2.
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("005,6.86,,,read failed"))) << qPrintable(lines[2]);
    // The text output uses tabs and writes "-" for the missing file.
    EXPECT_TRUE(r.out.contains(QLatin1String("Node 005\t6.86\t-\tread failed"))) << qPrintable(r.out);
}

// Runs every TEST_P on all three media; mediumName supplies the name suffixes.
INSTANTIATE_TEST_SUITE_P(Media, CliFleet, ::testing::Values(Medium::Tcp, Medium::RtuTcp, Medium::Pty), mediumName);

// The quick scan's time-out follows the line: request and answer on the wire plus the starter's
// answer time; over TCP a fixed short time.
TEST(QuickScanTiming, FollowsTheLine)
{
    // Settings of one link, together with the response time-out the quick scan must derive from
    // them.
    struct Case {
        TVexModbus_Medium medium;
        std::uint32_t baud;
        TVexModbus_SerialParity parity;
        int timeout;
    } cases[] = {
        {vmmModbusRtu, 19200, mspNone, 8 + kStarterAnswerMs},  // 15 bytes x 10 bits
        {vmmModbusRtu, 9600, mspEven, 18 + kStarterAnswerMs},  // 15 x 11 bits
        {vmmModbusAscii, 9600, mspNone, 30 + kStarterAnswerMs}, // 32 characters x 9 bits
        {vmmModbusTcp, 0, mspNone, kQuickScanTcpTimeoutMs},
        {vmmTcpIp, 0, mspNone, kQuickScanTcpTimeoutMs},
    };
    for (const Case& c : cases) {
        TVexModbus_Settings s;
        s.Clear();
        s.Medium = c.medium;
        s.SerialBaud = c.baud;
        s.SerialParity = c.parity;
        // With the link's pause at 100, the quick scan's pause is expected to be
        // kQuickScanPauseMs.
        s.Delay.BetweenCommands = 100;
        const QuickScanTiming t = QuickScanTimingOf(s);
        EXPECT_EQ(t.responseTimeoutMs, c.timeout) << c.medium << " " << c.baud;
        EXPECT_EQ(t.pauseMs, kQuickScanPauseMs);
    }
    // Default settings apart from a 5 ms pause, which the quick scan is expected to keep as it is.
    TVexModbus_Settings s;
    s.Clear();
    s.Delay.BetweenCommands = 5;
    EXPECT_EQ(QuickScanTimingOf(s).pauseMs, 5); // a shorter pause of the link stays
}

} // namespace

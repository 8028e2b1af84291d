// zrv-cli's device commands end to end against zrv-sim, over Modbus TCP, RTU over TCP and RTU on a
// socat pty pair: read, write, compare, scan, the firmware question and a link that drops.
#include "link_rig.h"
#include "parameter_file.h"
#include "parameter_file_commands.h"
#include "value_presentation.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// The three links every parameterised test runs over. Pty is RTU over a socat pair of
// pseudo-terminals.
enum class Medium { Tcp, RtuTcp, Pty };

// Gives the suffix of each test instance's name, e.g.
// Media/CliEndToEnd.ScanFindsTheNodesWithTheirFirmware/RtuOverTcp. "?" is returned only for a
// value outside the enum.
std::string mediumName(const ::testing::TestParamInfo<Medium>& info)
{
    switch (info.param) {
    case Medium::Tcp: return "Tcp";
    case Medium::RtuTcp: return "RtuOverTcp";
    case Medium::Pty: return "RtuOnPty";
    }
    return "?";
}

// A project loaded from a parameter file, with every question answered yes.
struct LoadedFile {
    // rig and prompter are constructed before this body runs, so the file is opened into an
    // existing project. hooks and files live only for the call; ok keeps OpenParameterFile's
    // result.
    explicit LoadedFile(const QString& path)
    {
        ParameterFileHooks hooks;
        ParameterFileCommands files(rig.project, prompter, hooks);
        ok = files.OpenParameterFile(path, OpenOrigin::CommandLine);
    }
    LinkRig rig;
    QuietPrompter prompter;
    bool ok = false;
};

class CliEndToEnd : public ::testing::TestWithParam<Medium> {
protected:
    // Each test has its own settings file, zrv.ini, in the temporary directory, and every run is
    // given that file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("zrv.ini"));
        // Skipping in SetUp keeps the test body from running at all, on the Pty medium only.
        if (GetParam() == Medium::Pty && !socatAvailable())
            GTEST_SKIP() << "socat is not installed";
    }

    // Starts the simulator on this medium with more arguments; the link URL for zrv-cli.
    void startSim(const QStringList& more = {})
    {
        QStringList args;
        switch (GetParam()) {
        // Port 0 lets the simulator choose a free port, which sim.port reports afterwards for the
        // URL.
        case Medium::Tcp: args << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0"); break;
        case Medium::RtuTcp: args << QStringLiteral("--rtu-tcp") << QStringLiteral("127.0.0.1:0"); break;
        case Medium::Pty:
            // An ASSERT inside this void helper records the failure and returns from startSim
            // only, leaving url empty.
            ASSERT_TRUE(pty.start());
            // The RS232 link sends the check word high byte first.
            args << QStringLiteral("--serial") << pty.simEnd() << QStringLiteral("--baud") << QStringLiteral("38400")
                 << QStringLiteral("--check-word") << QStringLiteral("inverted");
            break;
        }
        // The medium's arguments come first and the test's extra arguments follow.
        ASSERT_TRUE(sim.start(args + more)) << qPrintable(sim.error());
        switch (GetParam()) {
        case Medium::Tcp: url = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp"))); break;
        case Medium::RtuTcp: url = QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("rtu-tcp"))); break;
        case Medium::Pty:
            // The program end of the pty pair, at the simulator's 38400 baud. The interface is
            // rs232 and echo is off.
            url = QStringLiteral("serial:%1?baud=38400&parity=none&stop=1&if=rs232&echo=0").arg(pty.programEnd());
            break;
        }
    }
    // Appends --link url and the timing options to every command. The default timing is a 1 ms
    // delay, a 300 ms time-out and two attempts; tests that need other timing pass their own list.
    CliResult cli(QStringList args, const QStringList& timing = {QStringLiteral("--delay"), QStringLiteral("1"),
                                                               QStringLiteral("--timeout"), QStringLiteral("300"),
                                                               QStringLiteral("--attempts"), QStringLiteral("2")})
    {
        args << QStringLiteral("--link") << url << timing;
        return runCli(args, settings);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A parameter file of firmware 7.46 with three values changed from the defaults.
    QString changedFile(QStringList* codes)
    {
        // Builds the file offline from a fresh table at firmware row 13, without the simulator.
        // Only codes receives the parameter numbers changed, in the order the rows are visited.
        LinkRig rig;
        rig.selectFirmwareRow(13);
        ParameterTable& t = rig.project.parameters;
        // Caps on the changes: at most two numeric rows set to their maximum and one list row set
        // to another item, three in all when the table offers them.
        int numeric = 0, pick = 0;
        // Not the ratings other limits depend on: the file must hold exactly these three changes.
        std::vector<int> ratings;
        for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt,
                                      deiServiceFactor, deiTemperatureUnits, deiMotorFla, deiMotorFla2})
            ratings.push_back(t.roleRow(role));
        // Rows are taken in write order. A row is skipped if it is a continuation, has bit 1 of
        // APPLICATION_ID clear, spans more than one register, or is one of the rating rows above.
        for (int n : rig.transfer.WriteList(1, t.count(), 0)) {
            const PRM_REC* r = t.row(n);
            if (r->IsContinuation || !r->APPLICATION_ID.test(1) || t.registerSpan(n) != 1
                || std::find(ratings.begin(), ratings.end(), n) != ratings.end())
                continue;
            // Numeric rows (EDIT_TYPE 0) only count when the maximum differs from the default, so
            // the file really differs from the starter.
            if (r->EDIT_TYPE == 0 && r->maximum() != t.GetValue(n, DefaultColumn) && numeric < 2) {
                t.SetValue(n, 0, r->maximum(), true);
                *codes << ParameterInfo(t, n, pvsWorking).Prm_Number;
                ++numeric;
            } else if (r->EDIT_TYPE == 1 && r->ValueSTR.TOTAL > 1 && pick == 0) {
                // Picks item 1 when the current register value is item 0, and item 0 otherwise.
                // For example, a value at index 2 gives item 0, and a value at index 0 gives item
                // 1, so the value always changes.
                const int item = r->ValueSTR.indexOfValue(t.ToRegister(n, 0)) == 0 ? 1 : 0;
                // If the chosen item is disabled, the row is left as it is and the search goes on
                // to the next row.
                if (!r->ValueSTR.ENABLE_A[static_cast<std::size_t>(item)][0])
                    continue;
                t.SetValue(n, 0, fx(r->ValueSTR.TRVALUE[static_cast<std::size_t>(item)]), true);
                *codes << ParameterInfo(t, n, pvsWorking).Prm_Number;
                ++pick;
            }
        }
        const QString file = path("changed.ZRVS");
        QuietPrompter q;
        // EXPECT rather than ASSERT, since this function returns a value. The file name is
        // returned even if the write failed.
        EXPECT_TRUE(WriteParameterFileContents(rig.project, q, file, false));
        return file;
    }

    QTemporaryDir dir;
    QString settings;
    PtyPair pty;
    Sim sim;
    QString url;
};

// The codes in the first column of compare's listing.
QStringList listedCodes(const QString& out)
{
    QStringList codes;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("No.\t")))
            codes << line.section(u'\t', 0, 0);
    return codes;
}

TEST_P(CliEndToEnd, ReadGivesTheFirmwaresDefaults)
{
    startSim();
    // Given without an extension, the output is written as starter.ZRVS. Progress lines go to
    // stderr.
    const CliResult r = cli({QStringLiteral("read"), QStringLiteral("--out"), path("starter")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QLatin1String("Receiving data from the ZRV: 100 %")));
    LoadedFile file(path("starter.ZRVS"));
    ASSERT_TRUE(file.ok);
    // The simulator was started without --firmware, and the file it yields records firmware row
    // 13.
    EXPECT_EQ(file.rig.project.state.FirmwareIndex, 13);
    LinkRig defaults;
    defaults.selectFirmwareRow(13);
    const ParameterTable& got = file.rig.project.parameters;
    const ParameterTable& want = defaults.project.parameters;
    const std::vector<int> rows = defaults.transfer.ReadList();
    // Over 500 rows guards against an empty read list letting the loop below pass without checking
    // anything.
    ASSERT_GT(rows.size(), 500u);
    // Column 0 of the read file must equal the default column of a fresh table. ASSERT stops at
    // the first mismatch and names its title.
    for (int n : rows)
        ASSERT_EQ(got.ToRegister(n, 0), want.ToRegister(n, DefaultColumn)) << want.row(n)->Title.toStdString();

    // A recovery backup when asked; an existing file is replaced only when told so.
    const CliResult backup = cli({QStringLiteral("read"), QStringLiteral("--backup"), QStringLiteral("--out"), path("saved")});
    ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.err);
    // --backup gives the .ZRVB extension instead of .ZRVS.
    EXPECT_TRUE(QFileInfo::exists(path("saved.ZRVB")));
    // Here the name is given with its extension; it names the file from the first read, and
    // without --yes the read fails with 1.
    const CliResult again = cli({QStringLiteral("read"), QStringLiteral("--out"), path("starter.ZRVS")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QLatin1String("already exists!")));
}

TEST_P(CliEndToEnd, WriteThenReadAndCompare)
{
    startSim();
    QStringList changed;
    const QString file = changedFile(&changed);
    ASSERT_EQ(changed.size(), 3);

    // compare exits 1 when values differ. Its listing must hold exactly the changed codes, in the
    // order changedFile visited the rows.
    CliResult r = cli({QStringLiteral("compare"), QStringLiteral("--in"), file});
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
    EXPECT_EQ(listedCodes(r.out), changed);

    // Without --yes the write stops at its question and sends nothing.
    r = cli({QStringLiteral("write"), QStringLiteral("--in"), file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("stopped at \"Overwrite ZRV settings?\""))) << qPrintable(r.err);
    // Node 247 is the node the writes below reach. A count of 0 shows the refused write sent
    // nothing.
    EXPECT_EQ(sim.counters(247).value(QStringLiteral("writes")), QStringLiteral("0"));

    r = cli({QStringLiteral("write"), QStringLiteral("--in"), file, QStringLiteral("--yes")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    LoadedFile loaded(file);
    ASSERT_TRUE(loaded.ok);
    const ParameterTable& t = loaded.rig.project.parameters;
    // One commit for the whole range. Each rating row that exists and is written adds one more,
    // since ratings are committed one by one. For example, four such rows give five commits.
    int ranges = 1;
    for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                                  deiTemperatureUnits}) {
        const int row = t.roleRow(role);
        if (t.validRow(row) && !loaded.rig.transfer.WriteList(row, row, 0).empty())
            ++ranges;
    }
    const auto counters = sim.counters(247);
    // Exactly one access grant, and no changes left uncommitted after a full write.
    EXPECT_EQ(counters.value(QStringLiteral("access")), QStringLiteral("1"));
    EXPECT_EQ(counters.value(QStringLiteral("commits")), QString::number(ranges));
    EXPECT_EQ(counters.value(QStringLiteral("uncommitted")), QStringLiteral("0"));

    r = cli({QStringLiteral("read"), QStringLiteral("--out"), path("after")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    LoadedFile after(path("after.ZRVS"));
    ASSERT_TRUE(after.ok);
    // Reading back must give the file's value for every row of the read list.
    for (int n : loaded.rig.transfer.ReadList())
        ASSERT_EQ(after.rig.project.parameters.ToRegister(n, 0), t.ToRegister(n, 0)) << t.row(n)->Title.toStdString();

    r = cli({QStringLiteral("compare"), QStringLiteral("--in"), file});
    // After the write nothing differs, so compare exits 0 and prints nothing.
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.out + r.err);
    EXPECT_TRUE(r.out.isEmpty());
}

// report --compare-link: the file compared with the starter first, then the comparison report
// with both sides of every difference, read back by pdftotext.
TEST_P(CliEndToEnd, ComparisonReportOfAFileAgainstTheStarter)
{
    startSim();
    QStringList changed;
    const QString file = changedFile(&changed);
    const QString pdf = path("compare.pdf");
    // This runs runCli directly rather than cli, because the starter is named with --compare-link
    // instead of --link, together with an explicit --node 247.
    CliResult r = runCli({QStringLiteral("report"), QStringLiteral("--in"), file, QStringLiteral("--compare-link"), url,
                          QStringLiteral("--node"), QStringLiteral("247"), QStringLiteral("--delay"), QStringLiteral("1"),
                          QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("--out"), pdf},
                         settings);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out.trimmed(), pdf);
    EXPECT_EQ(sim.counters(247).value(QStringLiteral("writes")), QStringLiteral("0")); // compared, not written

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QLatin1String("Parameters Comparison")));
    EXPECT_TRUE(text.contains(QLatin1String("Compare to:"), Qt::CaseInsensitive));
    LoadedFile loaded(file);
    ASSERT_TRUE(loaded.ok);
    const ParameterTable& t = loaded.rig.project.parameters;
    int sides = 0;
    // For each changed, non-continuation row, finds one line holding the file's value and unit,
    // the starter's value and unit, and a '*'. The count must reach the number of changes.
    for (int n : loaded.rig.transfer.ReadList()) {
        const parameter_info work = ParameterInfo(t, n, pvsWorking);
        if (!changed.contains(work.Prm_Number) || t.row(n)->IsContinuation)
            continue;
        // The simulator was never written, so the starter holds the defaults.
        const parameter_info def = ParameterInfo(t, n, pvsDefault); // what the simulated starter holds
        for (const QString& line : text.split(u'\n'))
            if (line.contains(work.Prm_Value + work.Prm_Unit_wSp) && line.contains(def.Prm_Value + def.Prm_Unit_wSp)
                && line.contains(QLatin1Char('*'))) {
                ++sides;
                break;
            }
    }
    EXPECT_EQ(sides, changed.size()) << qPrintable(text.left(3000));

    // Bad combinations are refused with a reason before anything is sent.
    r = runCli({QStringLiteral("report"), QStringLiteral("--in"), file, QStringLiteral("--compare-link"), url,
                QStringLiteral("--view"), QStringLiteral("modified"), QStringLiteral("--out"), pdf},
               settings);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("--compare-link writes the comparison report"))) << qPrintable(r.err);
}

TEST_P(CliEndToEnd, ScanFindsTheNodesWithTheirFirmware)
{
    // Three nodes are simulated; node 5 runs firmware 686, which is shown as 6.86, and the others
    // run the default 7.46.
    startSim({QStringLiteral("--nodes"), QStringLiteral("2,5,7"), QStringLiteral("--firmware"), QStringLiteral("5=686")});
    const CliResult r = cli({QStringLiteral("scan"), QStringLiteral("--max"), QStringLiteral("16")},
                            {QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("--timeout"),
                             QStringLiteral("100"), QStringLiteral("--retry-pause"), QStringLiteral("10"),
                             QStringLiteral("--attempts"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // Node numbers are zero-padded to three digits, and the count follows the last node.
    EXPECT_EQ(r.out, QStringLiteral("Node 002: Firmware: 7.46\nNode 005: Firmware: 6.86\nNode 007: Firmware: 7.46\n"
                                    "Nodes Found: 3\n"));
    // --max 16 is inclusive: the progress reaches node 16 and never asks node 17.
    EXPECT_TRUE(r.err.contains(QLatin1String("scan: node 16 of 16")));
    EXPECT_FALSE(r.err.contains(QLatin1String("node 17")));
}

TEST_P(CliEndToEnd, AnOlderStarterGivesTheFirmwareQuestion)
{
    // The starter runs firmware 686, while the file is made for 7.46.
    startSim({QStringLiteral("--firmware"), QStringLiteral("686")});
    QStringList changed;
    const QString file = changedFile(&changed);
    const QString compareQuestion =
        QStringLiteral("Firmware Version does not match Firmware Version selected in Program! Proceed anyway?");
    // Without --yes, compare stops at the firmware question and exits 2.
    CliResult r = cli({QStringLiteral("compare"), QStringLiteral("--in"), file});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("stopped at \"") + compareQuestion + u'"')) << qPrintable(r.err);

    r = cli({QStringLiteral("write"), QStringLiteral("--in"), file, QStringLiteral("--yes"), QStringLiteral("--ignore-errors")});
    // With --yes the write answers its own wording of the firmware question. The wording differs
    // from compare's, and the text after it is "(answered yes".
    EXPECT_TRUE(r.err.contains(QLatin1String(
        "question: Firmware Version does not match active Firmware Version selected in program.\n\nProceed anyway?\n  (answered yes")))
        << qPrintable(r.err);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
}

TEST_P(CliEndToEnd, ADroppedLinkEndsTheReadWithoutAFile)
{
    if (GetParam() == Medium::Pty) {
        startSim();
        // The line is cut while the read runs.
        QProcess p;
        // Started by hand so that stderr can be watched while the read runs. The settings file is
        // passed through ZRV_SETTINGS_FILE.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZRV_SETTINGS_FILE"), settings);
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/zrv-cli"),
                {QStringLiteral("read"), QStringLiteral("--out"), path("cut"), QStringLiteral("--link"), url,
                 QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("--timeout"), QStringLiteral("200"),
                 QStringLiteral("--attempts"), QStringLiteral("2")});
        ASSERT_TRUE(p.waitForStarted(5000));
        QString err;
        const QDeadlineTimer deadline(20000);
        // Polls stderr in 20 ms steps, for at most 20 s, until a progress line starting with "1"
        // appears (e.g. 1 % or 10 %). Then the pty is killed, which cuts the line in mid-read.
        while (!deadline.hasExpired() && !err.contains(QLatin1String("Receiving data from the ZRV: 1"))) {
            p.waitForReadyRead(20);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        pty.kill();
        ASSERT_TRUE(p.waitForFinished(20000));
        err += QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << qPrintable(err);
        EXPECT_TRUE(err.contains(QLatin1String("information: Communication has been lost."))) << qPrintable(err);
    } else {
        startSim({QStringLiteral("--fault"), QStringLiteral("drop@after=6")});
        const CliResult r = cli({QStringLiteral("read"), QStringLiteral("--out"), path("cut")});
        EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
        // The loss must be reported exactly once, not once per failed request.
        EXPECT_EQ(r.err.count(QLatin1String("Communication has been lost.")), 1) << qPrintable(r.err);
    }
    // A read cut short leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(path("cut.ZRVS")));
}

// Every parameter of a file read from the starter holds the firmware's default.
void expectDefaults(const QString& file)
{
    LoadedFile loaded(file);
    ASSERT_TRUE(loaded.ok);
    LinkRig defaults;
    defaults.selectFirmwareRow(13);
    const ParameterTable& got = loaded.rig.project.parameters;
    const ParameterTable& want = defaults.project.parameters;
    for (int n : defaults.transfer.ReadList())
        ASSERT_EQ(got.ToRegister(n, 0), want.ToRegister(n, DefaultColumn)) << want.row(n)->Title.toStdString();
}

TEST_P(CliEndToEnd, ALateAnswerIsNeverTakenForAnotherBlock)
{
    // The block with register 1637 is answered after the time-out and again after its retry; the
    // next block has the same length.
    startSim({QStringLiteral("--fault"), QStringLiteral("slow=1100@reg=1637")});
    // A 300 ms time-out against a 1100 ms delay, with a 50 ms delay between requests. The read
    // must still succeed with every default, so each late answer is dropped rather than matched to
    // the next block of equal length.
    const CliResult r = cli({QStringLiteral("read"), QStringLiteral("--out"), path("late")},
                            {QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("--delay"), QStringLiteral("50")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    expectDefaults(path("late.ZRVS"));
}

TEST_P(CliEndToEnd, ASlowNodeDoesNotHideTheNodeAfterIt)
{
    // Node 5 answers after the time-out; its late answer comes while node 6 is asked.
    startSim({QStringLiteral("--nodes"), QStringLiteral("5,6"), QStringLiteral("--fault"), QStringLiteral("slow=150@node=5")});
    const CliResult r = cli({QStringLiteral("scan"), QStringLiteral("--max"), QStringLiteral("6")},
                            {QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("--timeout"),
                             QStringLiteral("100"), QStringLiteral("--retry-pause"), QStringLiteral("10"),
                             QStringLiteral("--attempts"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QLatin1String("Node 006: Firmware: 7.46\n"))) << qPrintable(r.out + r.err);
    // The late answer from node 5 must neither be reported as an error nor hide node 6.
    EXPECT_FALSE(r.err.contains(QLatin1String("communication error"))) << qPrintable(r.err);
}

TEST_P(CliEndToEnd, ATransferThatFailsSaysWhy)
{
    // The fourth block write after the ratings is confirmed for the wrong register.
    startSim({QStringLiteral("--fault"), QStringLiteral("wrong-echo@fc=16,after=9")});
    QStringList changed;
    const QString file = changedFile(&changed);
    CliResult r = cli({QStringLiteral("write"), QStringLiteral("--in"), file, QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 1);
    // The register numbers depend on the block layout, so the pattern matches any numbers while
    // requiring the full sentence.
    EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral(
        "warning: Invalid response from the ZRV while writing registers \\d+ to \\d+: the answer confirms \\d+ "
        "registers from \\d+ instead of \\d+ from \\d+\\.\n"))))
        << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QLatin1String("\nThe ZRV holds them as uncommitted changes, which are lost when it is "
                                             "switched off.")))
        << qPrintable(r.err);
}

TEST_P(CliEndToEnd, CtrlCStopsAWriteAndSaysWhatWasDone)
{
    // Each block write is answered after 300 ms. The 1000 ms time-out given below lets every slow
    // answer count, so the write only stops because of the signal.
    startSim({QStringLiteral("--fault"), QStringLiteral("slow=300@fc=16")});
    QStringList changed;
    const QString file = changedFile(&changed);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZRV_SETTINGS_FILE"), settings);
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/zrv-cli"),
            {QStringLiteral("write"), QStringLiteral("--in"), file, QStringLiteral("--yes"), QStringLiteral("--link"), url,
             QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("--timeout"), QStringLiteral("1000")});
    ASSERT_TRUE(p.waitForStarted(5000));
    // Into the blocks of the whole range (the ratings before it go one by one, 0 and 100 %).
    const QRegularExpression inTheBlocks(QStringLiteral("Transferring data to the ZRV: [1-9]\\d %\n"));
    QString err;
    const QDeadlineTimer deadline(60000);
    // The loop also stops if the process ends early; the ASSERT after it then fails with the
    // collected stderr.
    while (!deadline.hasExpired() && !err.contains(inTheBlocks) && p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(err.contains(inTheBlocks)) << qPrintable(err);
    const int commitsBefore = sim.counters(247).value(QStringLiteral("commits")).toInt();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(20000));
    err += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus SIGINT's number 2. NormalExit shows that the program caught the signal and
    // exited by itself.
    EXPECT_EQ(p.exitCode(), 130) << qPrintable(err);
    EXPECT_TRUE(err.contains(QRegularExpression(QStringLiteral(
        "zrv-cli write: interrupted by SIGINT \\(Ctrl-C\\); (\\d+) parameters written, (\\d+) of them committed to "
        "non-volatile memory \\(the starter holds the other \\d+ uncommitted\\)\n"))))
        << qPrintable(err);
    EXPECT_TRUE(err.contains(QLatin1String("The ZRV holds them as uncommitted changes"))) << qPrintable(err);
    // An interrupted write must not print the success summary on stdout.
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("Wrote")));
    // Nothing more was sent after the request that was waiting: no commit of the whole range.
    EXPECT_EQ(sim.counters(247).value(QStringLiteral("commits")).toInt(), commitsBefore);
}

// Every TEST_P above runs once per medium, with the names from mediumName.
INSTANTIATE_TEST_SUITE_P(Media, CliEndToEnd, ::testing::Values(Medium::Tcp, Medium::RtuTcp, Medium::Pty), mediumName);

TEST(CliSerial, AFullReadAt4800BaudWorksWithTheDefaultTimes)
{
    // 123 registers take 575 ms on this line, more than the default response time-out of 500 ms.
    if (!socatAvailable())
        GTEST_SKIP() << "socat is not installed";
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    Sim sim;
    // Only the baud rate is given in the URL, and no timing options are passed, so the program's
    // default times apply. The process itself may take up to 120 s.
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("4800"),
                           QStringLiteral("--check-word"), QStringLiteral("inverted")}))
        << qPrintable(sim.error());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("slow.ZRVS"));
    const CliResult r = runCli({QStringLiteral("read"), QStringLiteral("--out"), out, QStringLiteral("--link"),
                                QStringLiteral("serial:%1?baud=4800").arg(pty.programEnd())},
                               dir.filePath(QStringLiteral("zrv.ini")), 120000);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_FALSE(r.err.contains(QLatin1String("communication error"))) << qPrintable(r.err);
    expectDefaults(out);
}

TEST(CliOptions, BadLinksAndOptionsAreRefusedWithAReason)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("zrv.ini"));
    // Each case pairs a command line with a fragment its refusal must contain. Every case must
    // exit 2.
    const struct {
        QStringList args;
        const char* text;
    } cases[] = {
        {{QStringLiteral("identify"), QStringLiteral("--link"), QStringLiteral("udp://x:1")}, "not tcp://HOST:PORT"},
        {{QStringLiteral("identify"), QStringLiteral("--link"), QStringLiteral("tcp://127.0.0.1")}, "is not HOST:PORT"},
        {{QStringLiteral("identify"), QStringLiteral("--link"), QStringLiteral("serial:/dev/null?baud=x")}, "baud \"x\""},
        {{QStringLiteral("identify"), QStringLiteral("--link"), QStringLiteral("serial:/dev/null?if=rs422")}, "if \"rs422\""},
        {{QStringLiteral("identify"), QStringLiteral("--node"), QStringLiteral("0")}, "--node \"0\" is not 1..254"},
        {{QStringLiteral("scan"), QStringLiteral("--max"), QStringLiteral("255")}, "usage: zrv-cli scan"},
        {{QStringLiteral("read")}, "usage: zrv-cli read"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args, settings);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(c.args.join(u' ')) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.text))) << qPrintable(r.err);
    }
    // A link that cannot open says why.
    const CliResult r = runCli({QStringLiteral("identify"), QStringLiteral("--link"),
                                QStringLiteral("serial:") + dir.filePath(QStringLiteral("none"))},
                               settings);
    // The device file does not exist, so opening the port fails with 1 rather than the usage
    // refusal.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("Unable to open the selected communication port."))) << qPrintable(r.err);
}

// The settings the program starts with (Direct Link RS232, "RTS Control" checked) on a real pty:
// the setup window's test and zrv-cli open the port alike, neither of them in RS-485 mode.
TEST(CliOptions, TheProgramsDefaultSerialSettingsOpenInTheWindowAndOnTheCommandLine)
{
    if (!socatAvailable())
        GTEST_SKIP() << "socat is not installed";
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("9600"),
                           QStringLiteral("--check-word"), QStringLiteral("inverted")}))
        << qPrintable(sim.error());
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("zrv.ini"));
    {
        // The braces end reg before the window and zrv-cli read the same settings file.
        TReg reg(kComSettingsKeyPath, settings);
        SerialSetupFields f;
        // These fields start as the program's defaults: serialType 1 and rtsControl set.
        ASSERT_EQ(f.serialType, 1);
        ASSERT_TRUE(f.rtsControl);
        f.chooseSerialDevice(pty.programEnd());
        SaveSerialSetupFields(reg, f);
    }
    {
        LinkRig rig;
        TSerialSetup window(rig.project, rig.prompter, settings);
        window.FormShow();
        // The window's test must open the port in RS232 mode, with no open warning.
        EXPECT_TRUE(window.TestClick());
        EXPECT_EQ(window.client().Settings().SerialInterface, msiRs232);
        EXPECT_TRUE(window.client().LastOpenWarning().isEmpty()) << qPrintable(window.client().LastOpenWarning());
        window.Close_Communications();
    }
    // No --link is given, so the port comes from the saved settings.
    const CliResult r = runCli({QStringLiteral("identify")}, settings);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QLatin1String("Firmware:      7.46\n")));
    EXPECT_FALSE(r.err.contains(QLatin1String("RS-485"))) << qPrintable(r.err);

    // On the RS485 link "RTS Control" asks for the port's RS-485 mode, which a pty does not
    // offer: both say so and go on.
    const CliResult rs485 = runCli({QStringLiteral("identify"), QStringLiteral("--link"),
                                    QStringLiteral("serial:%1?if=rs485").arg(pty.programEnd()),
                                    QStringLiteral("--attempts"), QStringLiteral("1"), QStringLiteral("--timeout"),
                                    QStringLiteral("100")},
                                   settings);
    // The warning about RS-485 mode is only printed; the command still runs. With rts=0 the mode
    // is not asked for, so no warning appears.
    EXPECT_TRUE(rs485.err.contains(QLatin1String("does not offer the kernel's RS-485 mode"))) << qPrintable(rs485.err);
    const CliResult noRts = runCli({QStringLiteral("identify"), QStringLiteral("--link"),
                                    QStringLiteral("serial:%1?if=rs485&rts=0").arg(pty.programEnd()),
                                    QStringLiteral("--attempts"), QStringLiteral("1"), QStringLiteral("--timeout"),
                                    QStringLiteral("100")},
                                   settings);
    EXPECT_FALSE(noRts.err.contains(QLatin1String("RS-485"))) << qPrintable(noRts.err);
}

TEST(CliOptions, WithoutALinkTheSavedSettingsAreUsed)
{
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("9"), QStringLiteral("--firmware"), QStringLiteral("686")}))
        << qPrintable(sim.error());
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("zrv.ini"));
    {
        TReg reg(kComSettingsKeyPath, settings);
        SerialSetupFields f;
        // The Ethernet page with the simulator's host, port and node 9. identify must reach node 9
        // and report its 6.86 firmware.
        f.page = spEthernet;
        f.ipAddress = QStringLiteral("127.0.0.1");
        f.tcpPort = QString::number(sim.port(QStringLiteral("tcp")));
        f.address = QStringLiteral("9");
        SaveSerialSetupFields(reg, f);
    }
    const CliResult r = runCli({QStringLiteral("identify")}, settings);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QLatin1String("Node:          9\n")));
    EXPECT_TRUE(r.out.contains(QLatin1String("Firmware:      6.86\n")));
}

} // namespace

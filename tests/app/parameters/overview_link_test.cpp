// The page editor's single write, and the comparison view's "Write selected" and "Take selected"
// with the comparison report, on the real link and transfer against zrv-sim on loopback.
#include "link_rig.h"
#include "overview_model.h"
#include "page_editor.h"
#include "parameter_report.h"
#include "report_output.h"
#include "report_test_support.h"
#include "single_write_link.h"
#include "value_presentation.h"

#include <QTcpServer>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// Same fixture in this file: one simulator shared by the suite on node 1 at firmware 746, with a
// fresh rig, adapter and editor for each test.
class SingleWrite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The simulator lives from SetUpTestSuite to TearDownTestSuite, so every test's counters
        // start from what earlier tests left.
        sim = new Sim;
        ASSERT_TRUE(sim->start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                                QStringLiteral("1"), QStringLiteral("--firmware"), QStringLiteral("1=746")}))
            << qPrintable(sim->error());
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    static Sim* sim;

    void SetUp() override
    {
        SetScreenNumberFormat(NumberFormat{u'.', u','});
        rig.selectFirmwareRow(13);
        // Setup-window requests are only counted here, so a test can check that none or exactly
        // one happened.
        adapter.showSetupWindow = [this] { ++setupWindows; };
    }
    std::uint16_t starterRegister(int row)
    {
        std::uint16_t v = 0;
        // Reads what the starter holds at the row's PRMADDR on node 1, bypassing the project; a
        // failed read is recorded and gives 0.
        EXPECT_TRUE(rig.link.link().ReadHoldingRegister(1, rig.project.parameters.row(row)->PRMADDR, v));
        return v;
    }

    LinkRig rig;
    // Declaration order is the start order: the adapter uses rig.transfer, and the editor uses the
    // rig and the adapter.
    TransferSingleWriteLink adapter{rig.transfer};
    PageEditor editor{rig.project, rig.prompter, &adapter};
    int setupWindows = 0;
};
Sim* SingleWrite::sim = nullptr;

TEST_F(SingleWrite, TheEditedFlaReachesTheStarterAfterItsRatingRows)
{
    ASSERT_TRUE(rig.openTcp(sim->port(QStringLiteral("tcp")), 1));
    ParameterTable& t = rig.project.parameters;
    const int fla = t.roleRow(deiMotorFla);
    ASSERT_GT(fla, 0);
    // Baseline taken because earlier tests in the suite have already committed to the shared
    // simulator.
    const int commitsBefore = sim->counters(1).value(QStringLiteral("commits")).toInt();

    editor.FillControls(fla, false);
    EXPECT_TRUE(editor.writeButtonVisible());
    editor.editTextChanged(fla, QStringLiteral("150"));
    editor.CheckRange(fla);
    EXPECT_TRUE(editor.WriteToDriveClick());

    EXPECT_EQ(starterRegister(fla), 150);
    EXPECT_EQ(t.GetValue(fla, rig.project.state.ControlModeColumn), fx(150));
    EXPECT_EQ(t.GetValue(fla, ReadColumn), fx(150));
    // One commit for each row written: the rating rows that exist, then the FLA.
    int rows = 1;
    // The FLA always counts as one row; each rating role adds one only if its row exists and is
    // offered. For example, two offered rating rows give 3 commits.
    for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor})
        rows += t.roleRow(role) > 0 && t.Offered(t.roleRow(role)) ? 1 : 0;
    EXPECT_EQ(sim->counters(1).value(QStringLiteral("commits")).toInt() - commitsBefore, rows);
    EXPECT_TRUE(rig.prompter.messages.empty()) << rig.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(setupWindows, 0);
}

TEST_F(SingleWrite, OfflineWithoutStoredSettingsAsksToGoOnlineAndWritesNothingOnNo)
{
    // The stored settings name a loopback port where nothing listens.
    quint16 closedPort = 0;
    {
        // Listens on a free loopback port only inside this block; closing it leaves a stored port
        // where nothing answers.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    rig.link.fields().page = spEthernet;
    rig.link.fields().ipAddress = QStringLiteral("127.0.0.1");
    rig.link.fields().tcpPort = QString::number(closedPort);
    rig.link.Save_Baud();

    ParameterTable& t = rig.project.parameters;
    const int jog = t.roleRow(deiJogVoltage);
    ASSERT_GT(jog, 0);
    rig.project.state.Online = true; // shown as online when the editor opened; the link is gone
    editor.FillControls(jog, false);
    rig.project.state.Online = false;
    editor.editTextChanged(jog, QStringLiteral("45"));
    // Queued answer for the next prompt; No must leave the starter untouched while the project
    // keeps the typed value.
    rig.prompter.answer(mbNo);
    EXPECT_TRUE(editor.WriteToDriveClick());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?")});
    EXPECT_EQ(setupWindows, 0);
    EXPECT_EQ(t.GetValue(jog, rig.project.state.ControlModeColumn), fx(45)); // the project keeps it

    // Yes: the setup window; the link stays closed, so the starter check fails and nothing is sent.
    rig.prompter.answer(mbYes);
    // Asked again with Yes queued, which requests the setup window once.
    EXPECT_FALSE(editor.writeParameterToStarter(jog));
    EXPECT_EQ(setupWindows, 1);
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(rig.prompter.texts().value(1), QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?"));
}

// After "Compare to ZRV" with two parameters the project holds differently from the starter.
class ComparisonView : public ::testing::Test {
protected:
    // Each test starts its own simulator, because sim is a plain member here. The write link is
    // set and the catalogue rebuilt before the link opens, so the view is ready when the
    // comparison runs.
    void SetUp() override
    {
        SetScreenNumberFormat(NumberFormat{u'.', u','});
        ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                               QStringLiteral("1"), QStringLiteral("--firmware"), QStringLiteral("1=746")}))
            << qPrintable(sim.error());
        rig.selectFirmwareRow(13);
        overview.setWriteLink(&adapter);
        overview.catalogueRebuilt();
        ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp")), 1));

        // Two plain values the others do not depend on, changed in the project only.
        ParameterTable& t = rig.project.parameters;
        // Rating, temperature-unit and FLA rows are collected so they can be kept out of the
        // picked pair.
        std::vector<int> ratings;
        for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt,
                                      deiServiceFactor, deiTemperatureUnits, deiMotorFla, deiMotorFla2})
            ratings.push_back(t.roleRow(role));
        // Walks node 1's rows in write-list order and keeps the first two that qualify.
        // Continuation, non-overview, advanced and non-zero edit-type rows are skipped, as are
        // rows spanning more than one register, rows whose maximum equals the default and rating
        // rows.
        for (int n : rig.transfer.WriteList(1, t.count(), 0)) {
            const PRM_REC* r = t.row(n);
            if (changed.size() == 2)
                break;
            if (r->IsContinuation || !IsOverviewRow(t, n) || r->ADVANCED != 0 || r->EDIT_TYPE != 0
                || t.registerSpan(n) != 1 || r->maximum() == t.GetValue(n, DefaultColumn)
                || std::find(ratings.begin(), ratings.end(), n) != ratings.end())
                continue;
            // Column 0 is the project's working value. Setting it to the maximum makes it differ
            // from the default the starter holds, as the untouched register check in the first
            // test shows.
            t.SetValue(n, 0, r->maximum(), true);
            changed.push_back(n);
        }
        // If fewer than two rows qualify, the fixture fails here instead of running the tests on a
        // short list.
        ASSERT_EQ(changed.size(), 2u);
    }
    // "Compare to ZRV", then the view the program shows: every page, the differences only.
    void compare()
    {
        ASSERT_TRUE(rig.commands.Programsettingstodrive1Click()) << rig.prompter.texts().join(u'|').toStdString();
        overview.showStarterValues(ovkComparison);
        overview.ParameterGroupTreeClick(0);
        overview.setDifferencesOnly(true);
    }
    std::vector<int> shownRows() const
    {
        std::vector<int> out;
        // Maps each visible proxy row back to its parameter-table row, so the result can be
        // compared with changed.
        for (int r = 0; r < overview.proxy()->rowCount(); ++r)
            out.push_back(overview.proxy()->parameterRowAt(r));
        return out;
    }
    std::uint16_t starterRegister(int row)
    {
        std::uint16_t v = 0;
        EXPECT_TRUE(rig.link.link().ReadHoldingRegister(1, rig.project.parameters.row(row)->PRMADDR, v));
        return v;
    }
    // Reads a named counter for node 1 from the simulator, such as access, writes, commits or
    // uncommitted.
    int counter(const char* name) { return sim.counters(1).value(QString::fromLatin1(name)).toInt(); }

    // The simulator is declared before the rig that connects to it, and the overview is declared
    // after the rig whose project and prompter it uses.
    Sim sim;
    LinkRig rig;
    TransferSingleWriteLink adapter{rig.transfer};
    ParameterOverview overview{rig.project, rig.prompter};
    std::vector<int> changed;
};

TEST_F(ComparisonView, WriteSelectedSendsOnlyTheTickedValueWithOneAccessCodeAndOneCommit)
{
    compare();
    // Both picked rows are shown, and in write-list order, because changed was filled in that
    // order.
    EXPECT_EQ(shownRows(), changed);
    const int access = counter("access"), writes = counter("writes"), commits = counter("commits");

    ASSERT_TRUE(overview.model()->setTicked(changed[0], true));
    // With the confirmation setting on, Cancel sends nothing, not even the access code.
    rig.project.flags.ConfirmStarterWrite = true;
    rig.prompter.answer(mbCancel);
    // Cancel makes the click return false before anything is sent.
    EXPECT_FALSE(overview.WriteSelectedClick());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Change ZRV parameter values?")});
    EXPECT_EQ(counter("access"), access);
    EXPECT_EQ(counter("writes"), writes);
    // Confirmation turned off and messages cleared, so the next click needs no answer and the
    // final empty check covers only what follows.
    rig.project.flags.ConfirmStarterWrite = false;
    rig.prompter.messages.clear();

    EXPECT_TRUE(overview.WriteSelectedClick()) << rig.prompter.texts().join(u'|').toStdString();
    // Exactly one access code, one register write and one commit for the single ticked row, with
    // nothing left uncommitted.
    EXPECT_EQ(counter("access") - access, 1);
    EXPECT_EQ(counter("writes") - writes, 1);
    EXPECT_EQ(counter("commits") - commits, 1);
    EXPECT_EQ(counter("uncommitted"), 0);
    const ParameterTable& t = rig.project.parameters;
    // ToRegister with column 0 is the project's working value as the register holds it.
    EXPECT_EQ(starterRegister(changed[0]), t.ToRegister(changed[0], 0));
    EXPECT_EQ(starterRegister(changed[1]), t.ToRegister(changed[1], DefaultColumn)); // not ticked, not sent
    // The view knows at once what the starter now holds.
    EXPECT_EQ(shownRows(), std::vector<int>{changed[1]});
    EXPECT_TRUE(overview.model()->tickedRows().empty());

    // A new comparison agrees: one difference left.
    compare();
    EXPECT_EQ(shownRows(), std::vector<int>{changed[1]});
    EXPECT_TRUE(rig.prompter.messages.empty()) << rig.prompter.texts().join(u'|').toStdString();
}

TEST_F(ComparisonView, TakeSelectedMakesTheStartersValueTheProjectsEdit)
{
    compare();
    // Cleared first, so the check below proves that taking the value marks the project as changed.
    rig.project.state.ProjectModified = false;
    const int writes = counter("writes");
    ASSERT_TRUE(overview.model()->setTicked(changed[1], true));
    // Copies the starter's value into the project's working column for the ticked row only.
    EXPECT_TRUE(overview.TakeSelectedClick());
    const ParameterTable& t = rig.project.parameters;
    EXPECT_EQ(t.GetValue(changed[1], 0), t.GetValue(changed[1], DefaultColumn)); // what the starter holds
    EXPECT_EQ(t.GetValue(changed[0], 0), t.row(changed[0])->maximum());          // not ticked, kept
    EXPECT_TRUE(rig.project.state.ProjectModified);
    // After the take, only the untaken row is still a difference.
    EXPECT_EQ(shownRows(), std::vector<int>{changed[0]});
    EXPECT_EQ(counter("writes"), writes); // the starter is not touched
}

// The comparison report on paper: both sides of each difference, and the starter compared with.
TEST_F(ComparisonView, ComparisonReportShowsBothSidesOfEachDifference)
{
    compare();
    // The temporary folder and the PDF inside it are removed when the test ends.
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("compare.pdf"));
    report::ReportOutput output(rig.prompter);
    ASSERT_TRUE(output.exportTo(PrmReport(rig.project, ovkComparison), report::ReportFormat::Pdf, pdf));
    // The -layout option keeps each table row on one text line, so one line can be searched for
    // the title and both values.
    const auto text = report::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Parameters Comparison")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Compare to:"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Setting Info")));
    // The series name comes from the model number the selection identified on the starter, and
    // must match what the project stored for the comparison.
    const QString series = rig.project.models.modelName(rig.selection.identifiedModelNumber());
    EXPECT_FALSE(series.isEmpty());
    EXPECT_EQ(rig.project.state.CompareSeries, series);
    EXPECT_FALSE(rig.project.state.CompareFirmware.isEmpty());
    EXPECT_TRUE(text.out.contains(series)) << qPrintable(text.out.left(1500));
    EXPECT_TRUE(text.out.contains(rig.project.state.CompareFirmware)) << qPrintable(text.out.left(1500));
    const ParameterTable& t = rig.project.parameters;
    for (int n : changed) {
        // The working text is the project's side and the read text is the starter's side; each is
        // the value followed by its unit with a leading space.
        const parameter_info work = ParameterInfo(t, n, pvsWorking);
        const parameter_info read = ParameterInfo(t, n, pvsRead);
        const QString project = work.Prm_Value + work.Prm_Unit_wSp, starter = read.Prm_Value + read.Prm_Unit_wSp;
        ASSERT_NE(project, starter);
        bool found = false;
        // found is set when any single line holds the first 20 characters of the title together
        // with both the project and the starter text.
        for (const QString& line : text.out.split(u'\n'))
            if (line.contains(work.Prm_Title.left(20)) && line.contains(project) && line.contains(starter))
                found = true;
        EXPECT_TRUE(found) << work.Prm_Title.toStdString() << ": " << project.toStdString() << " / "
                           << starter.toStdString();
    }
}

} // namespace

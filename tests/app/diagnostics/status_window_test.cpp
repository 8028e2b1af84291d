// The "Status" page of the status window against the real zrv-sim: "Diagnostics On" shows the
// simulated motor, the RTD temperatures follow the starter's temperature units, the demonstration
// runs without a starter, and the offline and network messages.
#include "event_history.h"
#include "status_window.h"
#include "led_lamp.h"
#include "report_test_support.h"
#include "link_rig.h"
#include "scripted_prompter.h"
#include "status_display.h"
#include "value_presentation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// Saves a grab of the widget under `name` in the folder that ZRV_SCREENSHOT_DIR names. If the
// variable is unset or empty, nothing is written, so a normal test run leaves no files behind.
void shot(QWidget* w, const char* name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Finds the signal-table row registered for `role` and returns that row's PRMADDR. That is the
// register the simulator's --signal preset must address.
std::uint16_t signalRegister(LinkRig& rig, TDependencyIndex role)
{
    return rig.project.signalTable.row(rig.project.signalTable.roleRow(role))->PRMADDR;
}

// Builds the "register=word" text that follows a --signal argument. For example, register 300 with
// word 96 gives "300=96".
QString signalPreset(LinkRig& rig, TDependencyIndex role, int word)
{
    return QStringLiteral("%1=%2").arg(signalRegister(rig, role)).arg(word);
}

// Same form as signalPreset, but the register comes from the parameter table, so the text goes
// after --param.
QString paramPreset(LinkRig& rig, TDependencyIndex role, int word)
{
    const ParameterTable& t = rig.project.parameters;
    return QStringLiteral("%1=%2").arg(t.row(t.roleRow(role))->PRMADDR).arg(word);
}

// Runs "Diagnostics On" until `check` has seen a completed poll (or ms passed), then stops it.
void whilePolling(TStatFault& w, int ms, const std::function<void()>& check)
{
    // The timer is armed before StartStatClick, because the tests read what `check` captured only
    // after StartStatClick returns. `check` runs before STOPBClick so it sees the labels as the
    // poll left them.
    QTimer::singleShot(ms, &w, [&w, check] {
        check();
        w.STOPBClick();
    });
    w.StartStatClick();
}

// Each test gets its own rig and simulator. `w` holds a window built on rig.link, so TearDown
// destroys it first, while the link and the simulator still exist.
class StatusWindow : public ::testing::Test {
protected:
    void open(const QStringList& extra)
    {
        // Port 0 leaves the choice of a free port to the system; sim.port("tcp") reads back the
        // one chosen.
        QStringList args = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")};
        args << extra;
        // ASSERT inside a void helper only leaves open(), not the test. A failed start therefore
        // also shows up in the assertions that follow.
        ASSERT_TRUE(sim.start(args)) << qPrintable(sim.error());
        ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    }
    void makeWindow()
    {
        // No parent widget; the window writes its log into the rig's own folder.
        w = std::make_unique<TStatFault>(rig.link, nullptr, rig.dir.filePath(QStringLiteral("ZRVLOG.TXT")));
        w->resize(1240, 780);
        w->show();
    }
    void TearDown() override { w.reset(); }
    LinkRig rig;
    Sim sim;
    std::unique_ptr<TStatFault> w;
};

TEST_F(StatusWindow, DiagnosticsOnShowsTheMotorCurrentsAndRtds)
{
    // Row 13 is the project's firmware, which the history test below calls 7.46.
    rig.selectFirmwareRow(13);
    // Phase A current reads 96, RTD 1 reads 120 with a maximum of 131, and the RTD 1 type
    // parameter is set to 1. Only RTD 1 gets a type here, which is why RTD 2 later shows N/A.
    open({QStringLiteral("--motor"), QStringLiteral("running"), QStringLiteral("--signal"),
          signalPreset(rig, deiPhaseACurrent, 96), QStringLiteral("--signal"),
          signalPreset(rig, deiStatorPhaseA1Rtd1Temp, 120), QStringLiteral("--signal"),
          signalPreset(rig, deiMaxTempSinceClearRtd1, 131), QStringLiteral("--param"),
          paramPreset(rig, deiStatorPhaseA1Type, 1)});
    makeWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ZRV Status : ONLINE"));
    // Before Diagnostics On the window opens on the Status page. Without a network the node list
    // stays disabled and reads "No Network".
    EXPECT_EQ(w->currentPage(), TStatFault::StatusPage);
    EXPECT_EQ(w->nodeList()->currentText(), QStringLiteral("No Network"));
    EXPECT_FALSE(w->nodeList()->isEnabled());
    EXPECT_EQ(w->statusPanel2(),
              QStringLiteral(" STATUS: OFF (Click start button to activate real-time status and diagnostics)"));
    // The standard catalogue's descriptions name the RTDs.
    EXPECT_EQ(w->rtdNameLabel(1)->text(), QStringLiteral("RTD #1: STATOR PHAS A1"));

    // These are filled inside the poll and checked only after it has been stopped, when the labels
    // and buttons may already show the stopped state.
    QString panel, current, rtd1, rtd1Max, rtd2Max, hot, load;
    bool startLocked = false, statusRead = false;
    whilePolling(*w, 1500, [&] {
        panel = w->statusPanel2();
        current = w->motorLabel(2)->text();
        load = w->motorLabel(1)->text();
        rtd1 = w->rtdLabel(1)->text();
        rtd1Max = w->rtdMaxLabel(1)->text();
        rtd2Max = w->rtdMaxLabel(2)->text();
        hot = w->hotNumberLabel(1)->text();
        // True only if Start was greyed and Stop was live while the poll ran.
        startLocked = !w->startButton()->isEnabled() && w->stopButton()->isEnabled();
        statusRead = w->statusRead();
        shot(w.get(), "status_window.png");
    });
    EXPECT_TRUE(statusRead);
    EXPECT_EQ(panel, QStringLiteral(" STATUS: ACTIVE"));
    EXPECT_TRUE(startLocked);
    EXPECT_EQ(current, QStringLiteral("96"));
    EXPECT_FALSE(load.isEmpty());
    // The first number is Celsius and the one in brackets is Fahrenheit: 120 × 9 / 5 + 32 = 248.
    // For the maximum, 131 gives 267.8, shown as 268.
    EXPECT_EQ(rtd1, QStringLiteral("120 (248)"));
    EXPECT_EQ(rtd1Max, QStringLiteral("131 (268)"));
    // RTD 2 has no type on this starter; one RTD is enough for the hottest items.
    EXPECT_EQ(rtd2Max, QStringLiteral("N/A (N/A)"));
    // Only RTD 1 is typed, so it supplies the hottest item.
    EXPECT_NE(hot, QStringLiteral("N/A"));
    EXPECT_TRUE(w->powerLamp()->isOn());
    EXPECT_TRUE(w->relayLamp(3)->isOn()); // Run
    // Stopped: buttons back, nothing said.
    EXPECT_FALSE(w->polling());
    EXPECT_TRUE(w->startButton()->isEnabled());
    EXPECT_FALSE(w->stopButton()->isEnabled());
    // An empty messages list means the prompter was never asked to show anything; on failure its
    // texts are printed joined by '|'.
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

// The history is read at Diagnostics On without a Refresh, and its records decode with the
// firmware of the starter they came from (6.86 here), not with the project's (7.46).
TEST_F(StatusWindow, DiagnosticsOnReadsTheHistoryInTheStartersFirmware)
{
    rig.selectFirmwareRow(13);
    // The --firmware preset gives the starter the 6.86 firmware named above, and a full history.
    open({QStringLiteral("--firmware"), QStringLiteral("247=686"), QStringLiteral("--history"), QStringLiteral("full")});
    makeWindow();
    QStringList lines;
    std::vector<EventRecord> records;
    QString firmware;
    // Polled until the history is complete (or a generous deadline), then stopped.
    QTimer probe;
    QElapsedTimer since;
    since.start();
    QObject::connect(&probe, &QTimer::timeout, w.get(), [&] {
        // The history counts as complete once its last line is the "all events read" message and a
        // status read has also finished.
        const bool done = !w->historyLines().isEmpty() && w->historyLines().last() == evtmsg::AllEventsRead
            && w->statusRead();
        // Not finished and still within the deadline: wait for the next tick.
        if (!done && since.elapsed() < 60000)
            return;
        probe.stop();
        lines = w->historyLines();
        records = w->records();
        firmware = w->historyFirmware()->text();
        // Stopping the poll lets StartStatClick below return.
        w->STOPBClick();
    });
    probe.start(50);
    w->StartStatClick();
    // Fewer than two records would make the comparisons below weak; the lines are printed to help
    // find why.
    ASSERT_GE(records.size(), 2u) << qPrintable(lines.join(u'\n'));
    // A negative row means the catalogue has no 6.86 firmware, so the decoding checks cannot run.
    const int row686 = rig.project.firmware.findFlashNumber(86);
    ASSERT_GE(row686, 0);
    // The window's lines must equal what EventHistoryLines makes of the same records with the 6.86
    // row. With the project's row 13 they must differ.
    EXPECT_EQ(lines, EventHistoryLines(records, row686, true));
    EXPECT_NE(lines, EventHistoryLines(records, 13, true)); // the codes mean other trips in 7.46
    EXPECT_EQ(firmware, QStringLiteral("Event texts of firmware 6.86 (node 247)"));
    EXPECT_EQ(rig.project.state.FirmwareIndex, 13); // the project keeps its own selection
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

// Values left from a poll that failed stay on screen greyed, so they are not taken for live ones.
TEST_F(StatusWindow, ValuesLeftFromAFailedPollAreGreyed)
{
    // No firmware row is chosen here; only the motor state matters for this test.
    open({QStringLiteral("--motor"), QStringLiteral("running")});
    makeWindow();
    bool readBefore = false, staleBefore = true;
    QTimer probe;
    QElapsedTimer since;
    since.start();
    QObject::connect(&probe, &QTimer::timeout, w.get(), [&] {
        // Waits for the first successful read, then kills the simulator so the next poll fails.
        // The state captured just before the kill serves as the baseline.
        if (!w->statusRead() && since.elapsed() < 60000)
            return;
        probe.stop();
        readBefore = w->statusRead();
        staleBefore = w->valuesStale();
        sim.kill();
    });
    probe.start(50);
    // StartStatClick only comes back here after the failure has been reported, which is why a
    // message is expected.
    w->StartStatClick(); // returns when the poll has failed and said so
    EXPECT_TRUE(readBefore);
    EXPECT_FALSE(staleBefore);
    EXPECT_FALSE(w->polling());
    EXPECT_TRUE(w->valuesStale());
    // The staleness is also set as the "stale" dynamic property on each value label, checked here
    // on the current label.
    EXPECT_TRUE(w->motorLabel(2)->property("stale").toBool());
    EXPECT_FALSE(rig.prompter.messages.empty());
}

TEST_F(StatusWindow, TheTwoPageReportIsExportedAndMailed)
{
    rig.selectFirmwareRow(13);
    rig.project.state.ProjectName = QStringLiteral("Pump Station 4");
    open({QStringLiteral("--motor"), QStringLiteral("running"), QStringLiteral("--signal"),
          signalPreset(rig, deiPhaseACurrent, 96), QStringLiteral("--signal"),
          signalPreset(rig, deiStatorPhaseA1Rtd1Temp, 120)});
    makeWindow();
    // Refresh on the Event History page reads the history before any polling, so the report's
    // second page has fault records to print.
    w->showPage(TStatFault::EventHistoryPage);
    ASSERT_TRUE(w->RefreshClick());
    // A short poll fills the status values that page 1 of the report prints.
    whilePolling(*w, 800, [] {});
    ASSERT_TRUE(w->statusRead());

    using report::test::runTool;
    const QString pdf = rig.dir.filePath(QStringLiteral("status.pdf"));
    // Pre-answers the save dialog with this path; the one dialog recorded must have proposed the
    // status report name.
    rig.prompter.answerSave(pdf);
    w->exportClick(report::ReportFormat::Pdf);
    ASSERT_EQ(rig.prompter.dialogs.size(), 1u);
    // section takes the text before the first dot, so only the proposed base name is compared.
    EXPECT_EQ(rig.prompter.dialogs[0].fileName.section(u'.', 0, 0), kStatusReportName);
    if (const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR"); !folder.isEmpty())
        QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("status_report.pdf")));
    // pdfinfo and pdftotext are run as external programs; the report must have exactly two pages.
    const report::test::ToolResult info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << qPrintable(info.out);
    // Page 1 only, with -layout so that a value and its units stay on one line, as in "120 (248)
    // °C (°F)".
    const report::test::ToolResult page1 =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(page1.out.contains(QStringLiteral("Pump Station 4")));
    EXPECT_TRUE(page1.out.contains(QStringLiteral("ONLINE")));
    EXPECT_TRUE(page1.out.contains(QStringLiteral("96 A")));
    EXPECT_TRUE(page1.out.contains(QStringLiteral("120 (248) °C (°F)"))) << qPrintable(page1.out);
    EXPECT_TRUE(page1.out.contains(QStringLiteral("RTD #1: STATOR PHAS A1")));
    const report::test::ToolResult page2 =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                              QStringLiteral("2"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(page2.out.contains(QStringLiteral("Fault #001: ["))) << qPrintable(page2.out);
    // The history's closing message is kept out of the printed events.
    EXPECT_FALSE(page2.out.contains(QStringLiteral("All events read.")));

    // The spreadsheet export, read back with unzip.
    const QString xlsx = rig.dir.filePath(QStringLiteral("status.xlsx"));
    rig.prompter.answerSave(xlsx);
    w->exportClick(report::ReportFormat::Xlsx);
    const report::test::ToolResult sheet =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")});
    EXPECT_TRUE(sheet.out.contains(QStringLiteral("Phase Current A"))) << qPrintable(sheet.err);

    // "Create E-Mail": the PDF handed to the mail program with what was typed.
    report::test::StubMailProgram stub;
    MailSettings mail;
    // With the portal off, the mail goes to the local mail program that the stub stands in for,
    // and its command line can be inspected.
    mail.usePortal = false;
    w->setMailSettings(mail);
    w->mailAddress()->setText(QStringLiteral("service@example.com"));
    w->mailSubject()->setText(QStringLiteral("Status of pump 4"));
    w->mailText()->setPlainText(QStringLiteral("See attached."));
    w->CreateMailClick();
    const QStringList args = stub.arguments();
    EXPECT_TRUE(args.contains(QStringLiteral("service@example.com"))) << qPrintable(args.join(u'|'));
    EXPECT_TRUE(args.contains(QStringLiteral("Status of pump 4")));
    // indexOf gives a qsizetype, which is -1 when "--attach" is absent; the ASSERT stops before
    // args.value reads past it.
    const int attach = static_cast<int>(args.indexOf(QStringLiteral("--attach")));
    ASSERT_GE(attach, 0);
    // The argument after --attach is the path of the attached PDF, which must end in the status
    // report name.
    EXPECT_TRUE(args.value(attach + 1).endsWith(kStatusReportName + QStringLiteral(".pdf")));
    // After the hand-over the mail status line is back to its idle text.
    EXPECT_EQ(w->mailStatus()->text(), kStatusMailIdleText);
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

TEST_F(StatusWindow, AStarterWithoutRtdsShowsNotAvailable)
{
    rig.selectFirmwareRow(13);
    // A cause of 57 or more is no trip: the fault lamp stays off.
    open({QStringLiteral("--motor"), QStringLiteral("stopped"), QStringLiteral("--signal"),
          signalPreset(rig, deiLastTripCause, 57)});
    makeWindow();
    QString hot, hotTemp, max;
    bool fault = true;
    whilePolling(*w, 800, [&] {
        // Hottest item 3 and RTD 12: with no RTD typed on this starter, every temperature slot
        // reads N/A.
        hot = w->hotNumberLabel(3)->text();
        hotTemp = w->hotTemperatureLabel(3)->text();
        max = w->rtdMaxLabel(12)->text();
        fault = w->faultLamp()->isOn();
    });
    EXPECT_FALSE(fault);
    EXPECT_EQ(hot, QStringLiteral("N/A"));
    EXPECT_EQ(hotTemp, QStringLiteral("N/A (N/A)"));
    EXPECT_EQ(max, QStringLiteral("N/A (N/A)"));
}

// The starter reports temperatures in the unit its temperature units parameter names; the page
// shows degrees Celsius and Fahrenheit whatever that unit is.
TEST_F(StatusWindow, TemperaturesAreConvertedFromTheStartersUnit)
{
    // `item` is the list index written to the temperature units parameter; `word` is the RTD
    // reading in that unit.
    struct Case {
        int item;
        int word;
    };
    // 120 °C = 248 °F = 393 K (393.15).
    const Case cases[] = {{0, 120}, {1, 248}, {2, 393}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case builds its own rig, because registering a role and rewriting a list change
        // that project's parameter table.
        LinkRig caseRig;
        caseRig.selectFirmwareRow(13);
        // A catalogue that has a temperature units parameter: one of the list rows plays it here.
        ParameterTable& t = caseRig.project.parameters;
        int unitsRow = -1;
        // Takes the first list-edited row that is not a continuation, whose maximum reaches fx(2)
        // so items 0 to 2 fit, and whose title contains "Type". Rows whose titles mention RTD,
        // Stator or Bearing are passed over.
        for (int n = 1; n <= t.count() && unitsRow < 0; ++n) {
            const PRM_REC* r = t.row(n);
            if (r->EDIT_TYPE == 1 && !r->IsContinuation && r->maximum() >= fx(2) && r->Title.contains(QLatin1String("Type"))
                && !r->Title.contains(QLatin1String("RTD"), Qt::CaseInsensitive)
                && !r->Title.contains(QLatin1String("Stator"), Qt::CaseInsensitive)
                && !r->Title.contains(QLatin1String("Bearing"), Qt::CaseInsensitive))
                unitsRow = n;
        }
        ASSERT_GT(unitsRow, 0);
        // From here on that row answers to the temperature units role the window looks up.
        t.RegisterRole(unitsRow, deiTemperatureUnits);
        // The row's list is rebuilt with three items of values 0, 1 and 2, each tagged with its
        // unit. The simulator's --param preset then selects one of them by its value.
        t.beginList(unitsRow);
        t.AddListItem(unitsRow, QStringLiteral("Celsius"), 0, {true, true, true, true}, {}, tuCelsius);
        t.AddListItem(unitsRow, QStringLiteral("Fahrenheit"), 1, {true, true, true, true}, {}, tuFahrenheit);
        t.AddListItem(unitsRow, QStringLiteral("Kelvin"), 2, {true, true, true, true}, {}, tuKelvin);

        Sim caseSim;
        ASSERT_TRUE(caseSim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--param"),
                                   QStringLiteral("%1=%2").arg(t.row(unitsRow)->PRMADDR).arg(c.item),
                                   QStringLiteral("--signal"), signalPreset(caseRig, deiStatorPhaseA1Rtd5Temp, c.word)}))
            << qPrintable(caseSim.error());
        ASSERT_TRUE(caseRig.openTcp(caseSim.port(QStringLiteral("tcp"))));
        // Declared after caseSim, so the window is destroyed before the simulator and caseRig at
        // the end of each pass.
        TStatFault window(caseRig.link, nullptr, caseRig.dir.filePath(QStringLiteral("ZRVLOG.TXT")));
        window.show();
        QString rtd5;
        whilePolling(window, 800, [&] { rtd5 = window.rtdLabel(5)->text(); });
        // Whatever unit the starter reports in, the page shows 120 °C with 248 °F.
        EXPECT_EQ(rtd5, QStringLiteral("120 (248)"));
        EXPECT_TRUE(caseRig.prompter.messages.empty()) << qPrintable(caseRig.prompter.texts().join(u'|'));
    }
}

TEST_F(StatusWindow, OfflineSaysSoAndTheDemonstrationRuns)
{
    rig.selectFirmwareRow(13);
    // No open(): without a simulator the link is offline, as the title and panels show.
    makeWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ZRV Status : OFFLINE"));
    EXPECT_EQ(w->statusPanel1(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(w->statusPanel2(), QStringLiteral(" STATUS: OFF"));
    // Offline, Diagnostics On only shows the offline message, exactly once, and does not start
    // polling.
    w->StartStatClick();
    ASSERT_EQ(rig.prompter.texts().size(), 1);
    EXPECT_EQ(rig.prompter.texts().first(), statmsg::Offline);
    EXPECT_FALSE(w->polling());

    // The demonstration needs no starter; the wait gives it time to put values on the page.
    w->DemoClick();
    EXPECT_TRUE(w->demoRunning());
    QTest::qWait(1200);
    EXPECT_EQ(w->statusPanel2(), QStringLiteral(" STATUS: DEMO RUNNING"));
    EXPECT_NE(w->motorLabel(2)->text(), QStringLiteral("-"));
    // " (" shows the RTD text is in the "Celsius (Fahrenheit)" form.
    EXPECT_TRUE(w->rtdLabel(1)->text().contains(QLatin1String(" (")));
    shot(w.get(), "status_window_demo.png");
    // "Diagnostics Off" ends the demonstration.
    EXPECT_TRUE(w->stopButton()->isEnabled());
    w->STOPBClick();
    EXPECT_FALSE(w->demoRunning());
    EXPECT_EQ(w->statusPanel2(), QStringLiteral(" STATUS: OFF"));
}

// A tall window spreads the groups over its height: the last group of each column ends near the
// bottom of the page (they used to fill the top 55 % of a 1600 x 1000 window).
TEST_F(StatusWindow, GroupsShareTheWindowsHeight)
{
    rig.selectFirmwareRow(13);
    makeWindow();
    // Resized after show; processEvents lets the layouts take the new size before the geometry is
    // measured.
    w->resize(1600, 1000);
    QCoreApplication::processEvents();
    int columnsEnded = 0;
    // Only the last group of each of the three columns is checked. Its bottom must reach 85 % of
    // its page's height, for example 765 px on a 900 px page.
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) {
        if (!QStringList{"Currents and Voltages", "RTD Temperatures", "Relay Outputs"}.contains(g->title()))
            continue;
        const QWidget* page = g->parentWidget();
        EXPECT_GE(g->geometry().bottom(), page->height() * 85 / 100)
            << g->title().toStdString() << " ends at " << g->geometry().bottom() << " of " << page->height();
        ++columnsEnded;
    }
    EXPECT_EQ(columnsEnded, 3);
    // The value boxes keep their height while the rows spread out.
    EXPECT_LE(w->motorLabel(1)->height(), w->motorLabel(1)->sizeHint().height() + 2);
    // The gap between two value rows exceeds the box height by more than 8 px, so the extra height
    // went to the spacing.
    EXPECT_GT(w->motorLabel(2)->y() - w->motorLabel(1)->y(), w->motorLabel(1)->height() + 8);
    // Every row of a group takes its share, not the heading row alone.
    const int pitch = w->rtdLabel(2)->y() - w->rtdLabel(1)->y();
    // The pitch between the last two RTD rows matches that of the first two within 1 px, so the
    // rows share the space evenly.
    EXPECT_NEAR(w->rtdLabel(12)->y() - w->rtdLabel(11)->y(), pitch, 1);
    EXPECT_LT(w->rtdLabel(1)->y(), 2 * pitch + 30);
}

TEST_F(StatusWindow, OnANetworkTheChosenNodeIsPolled)
{
    rig.selectFirmwareRow(13);
    // Two simulated nodes with different phase A currents, 111 on node 2 and 44 on node 5. The
    // value read shows which node was polled.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("2,5"), QStringLiteral("--signal"),
                           QStringLiteral("2:") + signalPreset(rig, deiPhaseACurrent, 111), QStringLiteral("--signal"),
                           QStringLiteral("5:") + signalPreset(rig, deiPhaseACurrent, 44)}))
        << qPrintable(sim.error());
    // The link starts on node 2; the window must move it to node 5.
    rig.link.setNodeAddress(2);
    ASSERT_TRUE(rig.link.OpenDirect(fastTcp(sim.port(QStringLiteral("tcp"))), 14, false));
    // Not scanned: "No" leaves the list empty, and "Diagnostics On" asks for a scan.
    rig.prompter.answer(mbNo);
    makeWindow();
    EXPECT_EQ(rig.prompter.texts().value(0), statmsg::ScanQuestion);
    EXPECT_EQ(w->nodeList()->count(), 0);
    w->StartStatClick();
    EXPECT_EQ(rig.prompter.texts().value(1), statmsg::ScanFirst);
    EXPECT_FALSE(w->polling());
    // Hidden and shown again so the window rebuilds its node list from the scan state set below.
    w->hide();

    // As a scan leaves it: nodes 2 and 5 found; node 5 chosen.
    for (int n : {2, 5})
        rig.link.NetworkNodes().node(n)->NODE_ID = true;
    rig.link.setNetworkScanned(true);
    w->show();
    ASSERT_EQ(w->nodeList()->count(), 2);
    EXPECT_EQ(w->nodeList()->currentText(), QStringLiteral("Node 002"));
    w->nodeList()->setCurrentIndex(1);
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
    // emits it itself.
    w->nodeList()->activated(1);
    EXPECT_EQ(rig.link.NodeAddress(), 5);
    // A node number outside 1..254 changes nothing.
    w->nodeList()->addItem(QStringLiteral("Node 300"));
    w->nodeList()->setCurrentIndex(2);
    w->nodeList()->activated(2);
    EXPECT_EQ(rig.link.NodeAddress(), 5);
    // The out-of-range entry is removed and node 5 chosen again before polling.
    w->nodeList()->removeItem(2);
    w->nodeList()->setCurrentIndex(1);
    QString current;
    whilePolling(*w, 800, [&] { current = w->motorLabel(2)->text(); });
    // 44 is node 5's current; node 2 would have given 111.
    EXPECT_EQ(current, QStringLiteral("44"));
}

TEST(StatusTemperature, CelsiusThenFahrenheitFromEachUnit)
{
    EXPECT_EQ(StatusTemperatureText(fx(120), tuCelsius, 0), QStringLiteral("120 (248)"));
    // tuNone is read as Celsius.
    EXPECT_EQ(StatusTemperatureText(fx(120), tuNone, 0), QStringLiteral("120 (248)"));
    // 248 °F converts back to 120 °C; −40 is the point where both scales agree.
    EXPECT_EQ(StatusTemperatureText(fx(248), tuFahrenheit, 0), QStringLiteral("120 (248)"));
    EXPECT_EQ(StatusTemperatureText(fx(-40), tuFahrenheit, 0), QStringLiteral("-40 (-40)"));
    // Thousands are grouped: 1000 × 9 / 5 + 32 = 1832 is shown as 1,832.
    EXPECT_EQ(StatusTemperatureText(fx(1000), tuCelsius, 0), QStringLiteral("1,000 (1,832)"));
}

} // namespace

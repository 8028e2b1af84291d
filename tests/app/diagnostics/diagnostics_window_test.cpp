// The diagnostics windows against the real zrv-sim: the event history and event log of the status
// window, and "Submit Warranty" from the main window: the form filled as a user would, its PDF
// read back with pdftotext, the mail handed to a stand-in mail program, and the project as it was.
#include "busy_counter.h"
#include "overview_view.h"
#include "diagnostics_wiring.h"
#include "status_window.h"
#include "link_rig.h"
#include "last_trip_window.h"
#include "link_wiring.h"
#include "main_window.h"
#include "program_settings.h"
#include "report_test_support.h"
#include "scripted_prompter.h"
#include "shell_wiring.h"
#include "value_presentation.h"
#include "warranty_window.h"
#include "live_reading.h"
#include <QLabel>
#include <QElapsedTimer>
#include <QTimer>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::linktest;
using zrv::test::ScriptedPrompter;

namespace {

// Saves a picture of the widget only when ZRV_SCREENSHOT_DIR is set. Otherwise it does nothing, so
// the tests run the same with or without screenshots.
void grabTo(QWidget* w, const char* name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// An unreadable or missing file gives an empty array, so the startsWith and contains checks below
// fail instead of the test crashing.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EventWindow, HistoryDetailsAndTheLogKeptInItsFile)
{
    // The simulator listens on port 0, so the system picks a free port. sim.port("tcp") reads it
    // back before the link opens.
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("stopped")}))
        << qPrintable(sim.error());
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    const QString logPath = rig.dir.filePath(QStringLiteral("ZRVLOG.TXT"));

    // Made with new and deleted by hand at the end, because the test closes the window and then
    // still calls PrintLogClick on the same object.
    auto* w = new TStatFault(rig.link, nullptr, logPath);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ZRV Status : ONLINE"));
    EXPECT_TRUE(fileBytes(logPath).startsWith("ZRV Event Log\r\nFile Date: "));

    QTest::mouseClick(w->refreshButton(), Qt::LeftButton);
    const QStringList lines = w->historyLines();
    // Eight lines: seven events plus the closing "All events read." line.
    ASSERT_EQ(lines.size(), 8) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Fault #001: [")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] Warm reboot")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] Ground fault lo trip")));
    EXPECT_EQ(lines.last(), QStringLiteral("All events read."));
    EXPECT_TRUE(w->refreshButton()->isEnabled());
    EXPECT_FALSE(w->cancelButton()->isEnabled());
    // A finished refresh must hand back every busy mark it took, leaving the shared counter at
    // zero.
    EXPECT_EQ(BusyCounter::value(), 0);

    // Details of the ground fault trip: its timestamp and the currents of its record.
    w->showDetails(2);
    ASSERT_TRUE(w->detailsWindow());
    EXPECT_TRUE(w->detailsWindow()->isVisible());
    // The details timestamp must equal the text between ": [" and "] " in the history line. For
    // "Fault #003: [T] Ground fault lo trip", the first section gives "T] Ground fault lo trip"
    // and the second gives "T".
    EXPECT_EQ(w->detailsWindow()->valueText(0), lines[2].section(QStringLiteral(": ["), 1).section(QStringLiteral("] "), 0, 0));
    EXPECT_EQ(w->detailsWindow()->valueText(1), QStringLiteral("Ground fault lo trip"));
    EXPECT_TRUE(w->detailsWindow()->valueText(2).startsWith(QStringLiteral("84 ")));
    w->detailsWindow()->hide();
    // The selection is set after the details window is hidden, so the check further down can show
    // that saving to the log leaves the selected row alone.
    w->historyList()->setCurrentRow(2);
    grabTo(w, "event_history.png");

    // Save to Event Log: each event with its currents and voltages.
    w->SaveToEventLogClick();
    const QStringList log = w->log().lines();
    // Two header lines plus seven events of three lines each (the event, its phase current, its
    // phase voltage) give 23 lines. Event k starts at index 2 + 3k, so event 2 sits at 8 and its
    // currents and voltages at 9 and 10.
    ASSERT_EQ(log.size(), 2 + 7 * 3);
    EXPECT_EQ(log[2], lines[0]);
    EXPECT_EQ(log[8], lines[2]);
    EXPECT_TRUE(log[9].startsWith(QStringLiteral("> Phase Current: A:84 ")));
    EXPECT_TRUE(log[10].startsWith(QStringLiteral("> Phase Voltage: A:")));
    EXPECT_EQ(w->historyList()->currentRow(), 2);
    EXPECT_TRUE(w->logMemo()->toPlainText().contains(lines[6]));
    w->showPage(TStatFault::EventLogPage);
    grabTo(w, "event_log.png");

    // Typed into the memo, then closed: ZRVLOG.TXT holds it all.
    w->logMemo()->moveCursor(QTextCursor::End);
    // Return is pressed before typing so the typed text starts a line of its own. The saved file
    // must then end with that text and a CRLF.
    QTest::keyClick(w->logMemo(), Qt::Key_Return);
    QTest::keyClicks(w->logMemo(), QStringLiteral("Checked by J. Doe"));
    w->close();
    const QByteArray saved = fileBytes(logPath);
    EXPECT_TRUE(saved.contains(QByteArray(lines[2].toLatin1() + "\r\n> Phase Current: A:84 ")));
    EXPECT_TRUE(saved.endsWith("Checked by J. Doe\r\n"));

    // Without a printer the log goes to a PDF.
    const QString pdf = rig.dir.filePath(QStringLiteral("log.pdf"));
    // The lambda captures pdf by reference. It stays valid because pdf lives until the end of the
    // test, after the print call.
    w->setPdfFallback([&] { return pdf; });
    w->PrintLogClick();
    // With "-" as the output, pdftotext writes the text to standard output, which lands in
    // text.out.
    const report::test::ToolResult text = report::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0) << qPrintable(text.err);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Checked by J. Doe")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Ground fault lo trip")));
    delete w;
}

TEST(EventWindow, AStarterThatRefusesTheHistoryRegistersGivesAnEmptyHistory)
{
    Sim sim;
    // The fault option makes the simulator answer with an exception for the given register range,
    // so reading the event history is refused.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                           QStringLiteral("exception=2@reg=2916-3939")}))
        << qPrintable(sim.error());
    LinkRig rig;
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    TStatFault w(rig.link, nullptr, rig.dir.filePath(QStringLiteral("ZRVLOG.TXT")));
    w.show();
    // A refused history still counts as a finished refresh. The list holds only the closing line,
    // and the status label explains it without an error or a message box.
    EXPECT_TRUE(w.RefreshClick());
    EXPECT_EQ(w.historyLines(), QStringList{QStringLiteral("All events read.")});
    EXPECT_EQ(w.historyStatus()->text(), QStringLiteral("The starter keeps no event history."));
    EXPECT_TRUE(rig.errors.shown.isEmpty());
    EXPECT_TRUE(rig.prompter.messages.empty());
}

class Warranty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulated starter runs with its motor stopped and a firmware option. The unsaved
        // project below uses a different firmware.
        ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                               QStringLiteral("stopped"), QStringLiteral("--firmware"), QStringLiteral("686")}))
            << qPrintable(sim.error());
        // Points the settings file into the temporary folder for the length of each test. TearDown
        // removes the variable again.
        qputenv("ZRV_SETTINGS_FILE", dir.filePath(QStringLiteral("zrv.ini")).toLocal8Bit());
        {
            // No scan-results window after the identification.
            TReg reg(kSetupKeyPath, dir.filePath(QStringLiteral("zrv.ini")));
            // The inner block ends the TReg's life before any window is built that reads the same
            // file.
            reg.WriteBoolean(kProgramSettingsSection, QStringLiteral("L12"), false);
        }
        project = std::make_unique<Project>();
        project->state.ProgramFolder = dir.path();
        project->flags.ShowScanResults = false;
        project->state.TempFolder = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(project->state.TempFolder);
        // The window keeps the project and prompter it is given. The wiring installs that follow
        // all attach to this window, so they must come after it.
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
        installParameterOverview(*window);
        ShellWiring::install(*window, dir.filePath(QStringLiteral("zrv.ini")));
        link = LinkWiring::install(*window, dir.filePath(QStringLiteral("zrv.ini")));
        // The heartbeat timer is stopped so no periodic traffic runs beside what each test does.
        link->heartbeatTimer().stop();
        diagnostics = DiagnosticsWiring::install(*window, dir.filePath(QStringLiteral("ZRVLOG.TXT")));
        // Set only once all wiring is installed.
        project->windowsReady = true;
    }
    void TearDown() override
    {
        // The window goes first because it was built on *project and must not outlive it.
        window.reset();
        project.reset();
        qunsetenv("ZRV_SETTINGS_FILE");
        // Every test, passed or failed, must leave the busy counter at zero.
        EXPECT_EQ(BusyCounter::value(), 0);
    }
    bool online()
    {
        // The node address is set before the link opens so the direct connection talks to node 247
        // of the simulator.
        link->link().setNodeAddress(247);
        return link->link().OpenDirect(fastTcp(sim.port(QStringLiteral("tcp"))), 4, false);
    }
    static void fill(TfrmWarranty& form)
    {
        form.setFieldText(QStringLiteral("edtModel"), QStringLiteral("ZRV-400-4160"));
        form.setFieldText(QStringLiteral("edtSerial"), QStringLiteral("A123"));
        form.setFieldText(QStringLiteral("edtCompany"), QStringLiteral("Acme Water Works"));
        form.setFieldText(QStringLiteral("edtContact"), QStringLiteral("J. Doe"));
        form.setFieldText(QStringLiteral("edtHp"), QStringLiteral("450"));
        // Option 1 of the motor type group is what later shows as "Synchronous" in the PDF check.
        form.setOption(QStringLiteral("rgpMotorType"), 1);
        form.setChecked(QStringLiteral("chkLocation"), true);
    }

    Sim sim;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<Project> project;
    std::unique_ptr<TMainForm> window;
    LinkWiring* link = nullptr;
    DiagnosticsWiring* diagnostics = nullptr;
};

TEST_F(Warranty, DiagnosticsOpensTheStatusPageWhosePollingKeepsTheHeartbeatOff)
{
    ASSERT_TRUE(online());
    diagnostics->DiagnosticsClick();
    TStatFault* status = diagnostics->statusWindow();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->currentPage(), TStatFault::StatusPage);
    bool heartbeatOff = false;
    QString current;
    // Looked at once the first pass has been read (the history first, then the status), however
    // long a busy machine takes for it.
    QTimer look;
    look.setInterval(20);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&look, &QTimer::timeout, status, [&] {
        if (!status->statusRead() && waited.elapsed() < 60000)
            return;
        look.stop();
        heartbeatOff = ViewPolling::active();
        current = status->motorLabel(2)->text();
        status->close();
    });
    look.start();
    status->StartStatClick();
    // heartbeatOff holds what ViewPolling reported during polling. After the window closes it must
    // be inactive again.
    EXPECT_TRUE(heartbeatOff);
    EXPECT_FALSE(ViewPolling::active());
    EXPECT_FALSE(status->polling());
    EXPECT_NE(current, QStringLiteral("-"));
    EXPECT_TRUE(prompter.messages.empty()) << qPrintable(prompter.texts().join(u'|'));
}

TEST_F(Warranty, OfflineSaysSoAndOpensNothing)
{
    bool shown = false;
    // The form runner is replaced, so the test sees whether a form would have opened. Offline, it
    // must not be called at all.
    diagnostics->setRunWarrantyForm([&](TfrmWarranty&) {
        shown = true;
        return 0;
    });
    window->runCommand(Cmd::SubmitWarranty);
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompter.texts(), QStringList{warrmsg::Offline});
}

TEST_F(Warranty, TheFilledFormBecomesATwoPagePdfAndTheProjectStaysAsItWas)
{
    ASSERT_TRUE(online());
    // An unsaved project of another firmware with one edit.
    project->selectFirmware(13);
    ParameterTable& t = project->parameters;
    const int fla = t.roleRow(deiMotorFla);
    const int column = project->state.ControlModeColumn;
    // Minimum plus one is a legal value. The ASSERT_NE guards the case where the row already holds
    // it, which would make the edit invisible.
    const fixed_t edited = ParameterMinimum(t, fla, column) + fx(1);
    ASSERT_NE(edited, t.GetValue(fla, column));
    t.SetValue(fla, column, edited, true);
    project->state.ProjectModified = true;
    const int firmwareBefore = project->state.FirmwareIndex;
    std::vector<fixed_t> before;
    // Rows are numbered from 1, so row n is stored at before[n - 1].
    for (int n = 1; n <= t.count(); ++n)
        before.push_back(t.GetValue(n, column));

    // The save answer asks for a .txt name. The check below expects mine.pdf, so the export
    // replaces the extension after the warning that mbOk answers.
    const QString pdf = dir.filePath(QStringLiteral("mine.txt"));
    QString pdfText;
    diagnostics->setRunWarrantyForm([&](TfrmWarranty& form) {
        form.resize(820, 700);
        form.show();
        QCoreApplication::processEvents();
        // The outputs wait for the end of the form.
        EXPECT_FALSE(form.outputsEnabled());
        QScrollBar* bar = form.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        EXPECT_FALSE(form.outputsEnabled());

        // Typing keeps each field's class.
        auto* zip = qobject_cast<QLineEdit*>(form.control(QStringLiteral("edtZip")));
        // The zip field drops the letter and keeps the digits and dot, so "a12.5" becomes "12.5".
        // The phone field keeps letters and spaces.
        QTest::keyClicks(zip, QStringLiteral("a12.5"));
        EXPECT_EQ(zip->text(), QStringLiteral("12.5"));
        auto* phone = qobject_cast<QLineEdit*>(form.control(QStringLiteral("edtPhone")));
        QTest::keyClicks(phone, QStringLiteral("555 x1"));
        EXPECT_EQ(phone->text(), QStringLiteral("555 x1"));

        bar->setValue(bar->maximum());
        EXPECT_TRUE(form.outputsEnabled());

        // The serial number is required: marked, focused, nothing written.
        form.setFieldText(QStringLiteral("edtModel"), QStringLiteral("ZRV-400-4160"));
        // With the serial empty, the export fails. The serial field is tinted pink, the filled
        // model field stays white, and no PDF is written.
        EXPECT_FALSE(form.ExportWarrantyReport(report::ReportFormat::Pdf, true));
        EXPECT_EQ(prompter.messages.back().text, warrmsg::RequiredEmpty);
        auto* serial = qobject_cast<QLineEdit*>(form.control(QStringLiteral("edtSerial")));
        EXPECT_TRUE(serial->styleSheet().contains(QStringLiteral("255, 210, 210")));
        EXPECT_TRUE(form.control(QStringLiteral("edtModel"))->styleSheet().contains(QStringLiteral("white")));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("mine.pdf"))));

        fill(form);
        form.setFieldText(QStringLiteral("edtZip"), QStringLiteral("44114"));
        form.setFieldText(QStringLiteral("edtState"), QStringLiteral("Ohio"));
        form.setFieldText(QStringLiteral("edtDistributor"), QStringLiteral("Great Lakes Drives"));
        qobject_cast<QPlainTextEdit*>(form.control(QStringLiteral("memAddress")))->setPlainText(QStringLiteral("1200 Lake Road\nCleveland"));
        bar->setValue(0);
        QCoreApplication::processEvents();
        grabTo(&form, "warranty_form.png");
        // The prompter's answers are queued in the order the save will ask: first the file name,
        // then the OK for the extension warning.
        prompter.answerSave(pdf);
        prompter.answer(mbOk); // the extension warning
        form.bibPdfClick();
        EXPECT_FALSE(form.isVisible()); // saved: the form closes
        // lastFile gives the path actually written, with its replaced extension, rather than the
        // name typed in the dialog.
        pdfText = report::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), form.lastFile(), QStringLiteral("-")}).out;
        return 0;
    });
    ASSERT_TRUE(diagnostics->blbWarrantyClick());
    // Reading the starter's settings is asked about before the form runs.
    EXPECT_TRUE(prompter.texts().contains(warrmsg::ReadQuestion));

    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("mine.pdf"))));
    for (const char* expected : {"ZRV Extended Warranty Program", "A123", "ZRV-400-4160", "Acme Water Works", "J. Doe",
                                 "Synchronous", "Zip Code:", "44114", "Commissioning Settings", "ZRV Setting Information",
                                 "Page 1/", "Page 2/", "Approved by:"})
        EXPECT_TRUE(pdfText.contains(QString::fromLatin1(expected))) << expected;
    // The starter's settings: its motor current (the simulator's default) under its title.
    EXPECT_TRUE(pdfText.contains(t.row(fla)->Title)) << qPrintable(pdfText.left(3000));

    // The project: same firmware, same values, still modified.
    EXPECT_EQ(project->state.FirmwareIndex, firmwareBefore);
    EXPECT_TRUE(project->state.ProjectModified);
    ASSERT_EQ(t.count(), static_cast<int>(before.size()));
    // Every value of the project's table must match the copy taken before the report, row by row.
    for (int n = 1; n <= t.count(); ++n)
        ASSERT_EQ(t.GetValue(n, column), before[static_cast<std::size_t>(n - 1)]) << n;
}

TEST_F(Warranty, AFailedMailKeepsTheFormAndWhatWasTyped)
{
    ASSERT_TRUE(online());
    report::test::StubMailProgram stub;
    diagnostics->setRunWarrantyForm([&](TfrmWarranty& form) {
        MailSettings mail;
        // With the portal off, the mail goes to the mail program, whose exit code the stub sets.
        mail.usePortal = false;
        form.setMailSettings(mail);
        form.show();
        fill(form);
        // Exit code 1 makes the mail fail. The form must stay open with the serial still in place,
        // and show the invalid-message text.
        stub.answer(1); // xdg-email: invalid message
        form.bibMailClick();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(qobject_cast<QLineEdit*>(form.control(QStringLiteral("edtSerial")))->text(), QStringLiteral("A123"));
        EXPECT_TRUE(prompter.texts().contains(MailErrorText(mrcInvalidMessage)));

        stub.answer(0);
        form.bibMailClick();
        EXPECT_FALSE(form.isVisible());
        const QStringList args = stub.arguments();
        // The successful call receives the subject with the serial, the default mailbox, and the
        // PDF written into the project's temporary folder.
        EXPECT_TRUE(args.contains(QStringLiteral("ZRV Series : Warranty Registration for Serial Number: A123")));
        EXPECT_TRUE(args.contains(kDefaultWarrantyMailbox));
        EXPECT_TRUE(args.contains(project->state.TempFolder + QStringLiteral("/ZRV Warranty Form.pdf")));
        return 0;
    });
    ASSERT_TRUE(diagnostics->blbWarrantyClick());
}

TEST_F(Warranty, TheLastTripLampShowsTheTripAndResetClearsIt)
{
    ASSERT_TRUE(online());
    // Sets the trip lamp for node 247, so the last-trip command opens the details for that
    // address.
    window->setTripAlarmLamps(true, false, 247);
    QString cause;
    bool reset = false;
    diagnostics->setRunLastTripWindow([&](TfrmLastTripDetails& details) {
        EXPECT_EQ(details.windowTitle(), QStringLiteral("Last Trip Details"));
        EXPECT_EQ(details.wrdDeviceAddress(), 247);
        cause = details.valueText(QStringLiteral("Cause"));
        EXPECT_TRUE(details.valueText(QStringLiteral("Phase A Current")).startsWith(QStringLiteral("84 ")));
        grabTo(&details, "last_trip_details.png");
        // ResetClick reports success. The simulator then counts one trip reset, and its last-trip
        // register reads 0xFFFF.
        reset = details.ResetClick();
        return 0;
    });
    window->runCommand(Cmd::LastTrip);
    EXPECT_TRUE(cause.startsWith(QStringLiteral("Ground fault lo trip"))) << qPrintable(cause);
    EXPECT_TRUE(reset);
    EXPECT_EQ(sim.counters(247).value(QStringLiteral("trip-resets")), QStringLiteral("1"));
    std::uint16_t after = 0;
    ASSERT_TRUE(link->link().link().ReadHoldingRegister(247, 2150, after));
    EXPECT_EQ(after, 0xFFFF); // no trip on record
    EXPECT_EQ(BusyCounter::value(), 0);
}

} // namespace

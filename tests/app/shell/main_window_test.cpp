// The main window driven as a user would: start-up, ribbon, screens, file view, closing.
#include "window_test_support.h"
#include "file_view.h"
#include "help_viewer.h"
#include "overview_view.h"
#include "window_keys.h"
#include "led_lamp.h"
#include "main_window.h"
#include "ribbon.h"
#include "scripted_prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// Unlike the overview fixture, nothing is built in SetUp. make() builds the window without showing
// it, so a test can set hooks, state or its start-up file first; start() then shows it. terminated
// records whether the window asked to end the program.
struct WindowFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Project> project;
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> window;
    // Set by the window's terminate function, which make() installs.
    bool terminated = false;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = std::make_unique<Project>();
        // Keeps the program folder inside the temporary folder. The help documents and recent
        // folders in the tests below come from here.
        project->state.ProgramFolder = dir.path();
    }
    void TearDown() override
    {
        // The window is given *project, so it is destroyed first and never outlives the project.
        // Destroying it also saves the recent list, which a test below relies on.
        window.reset();
        project.reset();
    }
    TMainForm& make()
    {
        // Each call builds a new window on the same project, and keeps the recent list in the
        // temporary folder.
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, recentFile());
        installParameterOverview(*window);
        // The window ends the program by calling terminate; here that only sets the flag, so the
        // test process keeps running.
        window->terminate = [this] { terminated = true; };
        project->windowsReady = true;
        return *window;
    }
    // Shows the window and waits for the queued first-show steps.
    TMainForm& start()
    {
        // Builds the window only when no window exists yet, so hooks set after make() are kept.
        if (!window)
            make();
        // EXPECT is used, since an ASSERT cannot stop a function that returns a value; a failed
        // show marks the test as failed, and the test goes on.
        EXPECT_TRUE(zrv::test::showAndWaitForFirstShow(*window));
        return *window;
    }
    QString recentFile() const { return dir.filePath("recent.ini"); }
    // Creates a file of one byte in the temporary folder and returns its full path, for tests that
    // need an existing file.
    QString touch(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }
    // Returns the texts of the default actions of the buttons in the given group of the given tab,
    // with the & mnemonics as they are.
    QStringList buttonCaptions(int tab, int group)
    {
        QStringList out;
        for (QToolButton* b : window->ribbon()->groups(tab).at(group)->buttons())
            out << b->defaultAction()->text();
        return out;
    }
};

} // namespace

TEST_F(WindowFixture, StartUpShowsHomeWelcomeAndTheProjectStatus)
{
    make();
    // Set before the window is shown; showing it must bring back the home tab.
    window->ribbon()->setCurrentTab(3); // as if the window had been left on another tab
    start();
    EXPECT_EQ(window->ribbon()->currentTab(), TMainForm::kHomeTab);
    EXPECT_EQ(window->currentScreen(), Screen::Welcome);
    EXPECT_EQ(window->shownTitle(), kProgramTitle);
    // No settings stored: the latest standard firmware, nothing modified.
    EXPECT_EQ(project->state.FirmwareIndex, 13);
    EXPECT_EQ(project->state.FlashNumber, 46);
    EXPECT_FALSE(project->state.ProjectModified);
    EXPECT_EQ(window->statusPanel(0)->text(), project->statusModelText());
    EXPECT_EQ(window->statusPanel(0)->toolTip(), project->statusModelHint());
    EXPECT_EQ(window->statusPanel(1)->text(), project->statusFirmwareText());
    EXPECT_EQ(window->statusPanel(1)->toolTip(), "Software version selected, click here to change");
    EXPECT_EQ(window->statusPanel(2)->text(), " OFFLINE, SINGLE");
    EXPECT_EQ(window->statusPanel(2)->toolTip(), "Serial communication status, click here to change");
    EXPECT_TRUE(window->updateAvailablePanel()->isHidden());
    EXPECT_FALSE(window->isNetworkBarVisible());
    EXPECT_EQ(window->networkSelector()->currentText(), "ZRV Network");
    // Start-up maximizes the window, which is why the overview fixture clears that state before
    // resizing.
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WindowFixture, RibbonTabsGroupsCaptionsAndHints)
{
    make();
    Ribbon* r = window->ribbon();
    // Each of the five tabs ends with the same "Active View" group of four buttons.
    ASSERT_EQ(r->count(), 5);
    const QStringList tabs = {"HOME", "EDIT", "STARTUP AND DIAGNOSTICS", "WARRANTY", "HELP"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r->tabText(i), tabs[i]);
        EXPECT_EQ(r->groups(i).constLast()->caption(), "Active View") << tabs[i].toStdString();
        EXPECT_EQ(buttonCaptions(i, static_cast<int>(r->groups(i).size()) - 1),
                  QStringList({"Welcome", "Parameters", "Help", "Visual Setup"}));
    }
    EXPECT_EQ(buttonCaptions(0, 0), QStringList({"&New", "&Open", "&Save", "Save As...", "Project &Info"}));
    EXPECT_EQ(buttonCaptions(0, 1), QStringList({"OFF&LINE", "ZRV Version", "&Read from ZRV", "&Write to ZRV"}));
    EXPECT_EQ(buttonCaptions(1, 0), QStringList({"&Undo", "Re&do"}));
    EXPECT_EQ(buttonCaptions(1, 1),
              QStringList({"Parameters", "Visual Setup", "Parameter Report", "Modified Parameters",
                           "Basic Startup Wizard", "&Read from ZRV", "&Write to ZRV", "Compare to ZRV",
                           "Compare file to ZRV", "Restore", "E-&mail", "&Export", "Search"}));
    EXPECT_EQ(buttonCaptions(2, 0), QStringList({"Trend Recorder", "Monitor Panel", "Diagnostics"}));
    EXPECT_EQ(buttonCaptions(3, 0), QStringList({"Submit Warranty"}));
    EXPECT_EQ(buttonCaptions(4, 0), QStringList({"Help Contents", "Check for updates"}));

    struct Hint {
        Cmd cmd;
        const char* hint;
    };
    // For each command, the tooltip is the hint plus the first key in brackets, when the action
    // has keys. The status tip is always the bare hint.
    for (const Hint& h : {Hint{Cmd::New, "Start a new project"}, Hint{Cmd::Open, "Open an existing project"},
                          Hint{Cmd::SaveAs, "Save current project under a different name"},
                          Hint{Cmd::ModelVersion, "Select ZRV Firmware Version"},
                          Hint{Cmd::Read, "Read all parameters from the ZRV"},
                          Hint{Cmd::Write, "Write all parameters to the ZRV"}, Hint{Cmd::Compare, "Compare to ZRV"},
                          Hint{Cmd::VisualSetup, "Show Terminal Representation"},
                          Hint{Cmd::ViewHelp, "View Help Documents"}, Hint{Cmd::Online, "Click here to go Online!"}}) {
        // The tooltip names the command's keys too.
        const QList<QKeySequence> keys = window->action(h.cmd)->shortcuts();
        // For example, Open with Ctrl+O gives "Open an existing project (Ctrl+O)"; a command
        // without keys gets the hint alone.
        const QString shown = keys.isEmpty() ? QString::fromLatin1(h.hint)
                                             : QString::fromLatin1(h.hint) + " (" + keys.first().toString() + ")";
        EXPECT_EQ(window->action(h.cmd)->toolTip(), shown);
        EXPECT_EQ(window->action(h.cmd)->statusTip(), h.hint);
    }
    EXPECT_EQ(window->action(Cmd::Open)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(window->action(Cmd::CommunicationSetup)->text(), "Communication Setup");
    EXPECT_EQ(window->action(Cmd::DeviceParameterView)->text(), "Parameters (ZRV memory)");
    // Going online changes both the caption and the tooltip of the Online action.
    window->setOnlineButtonState(true);
    EXPECT_EQ(window->action(Cmd::Online)->text(), "ON&LINE");
    EXPECT_EQ(window->action(Cmd::Online)->toolTip(), "Click here to go Offline!");
}

TEST_F(WindowFixture, RibbonTabsAreMadeWhenFirstShownAndScrollRatherThanCutTheirCaptions)
{
    make();
    Ribbon* r = window->ribbon();
    // The window starts with the first tab's buttons alone.
    const qsizetype atStart = r->findChildren<RibbonButton*>().size();
    // 13 is the home tab alone: its 5 project buttons, 4 link buttons and 4 "Active View" buttons,
    // as listed in the test above.
    EXPECT_EQ(atStart, 13);
    // This width is narrower than any tab, so every tab must scroll.
    window->resize(640, 700); // narrower than any tab
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int t = 0; t < r->count(); ++t) {
        r->setCurrentTab(t);
        // Applies the layout of the newly built tab right away, so the widths below are final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (RibbonButton* b : r->groups(t).constFirst()->parentWidget()->findChildren<RibbonButton*>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut short";
    }
    // Visiting each tab built its buttons, so there are now more than at start.
    EXPECT_GT(r->findChildren<RibbonButton*>().size(), atStart);
    auto* scroll = r->findChild<QScrollArea*>(QStringLiteral("RibbonScroll"));
    ASSERT_NE(scroll, nullptr);
    // A positive maximum means the narrow ribbon scrolls instead of squeezing its captions.
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
}

TEST_F(WindowFixture, ActiveViewDisablesTheButtonOfTheScreenShown)
{
    make();
    // The array follows the order of the Screen values, because the check compares i with the
    // screen's number.
    const Cmd views[4] = {Cmd::ViewWelcome, Cmd::ViewParameters, Cmd::ViewVisual, Cmd::ViewHelp};
    for (Screen s : {Screen::Parameters, Screen::Visual, Screen::Help, Screen::Welcome}) {
        window->showScreen(s);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(window->action(views[i])->isEnabled(), i != static_cast<int>(s)) << static_cast<int>(s) << " " << i;
    }
    // The buttons themselves switch the screens.
    window->action(Cmd::ViewVisual)->trigger();
    EXPECT_EQ(window->currentScreen(), Screen::Visual);
    window->action(Cmd::ViewHelp)->trigger();
    EXPECT_EQ(window->currentScreen(), Screen::Help);
    window->action(Cmd::ViewParameters)->trigger();
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    window->action(Cmd::ViewWelcome)->trigger();
    EXPECT_EQ(window->currentScreen(), Screen::Welcome);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WindowFixture, NetworkBarFollowsTheLinkKindAndTheHotSpotsFollowTheBar)
{
    start();
    // The window is brought out of its maximized state and given a fixed size, so the bar must
    // take height away from the screen.
    window->showNormal();
    window->resize(1400, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isNetworkBarVisible());
    const QPoint before = window->welcomeScreen()->hotSpot(WelcomeScreen::NewProject)->pos();

    project->state.NetworkLink = true;
    window->ShowNetworkToolbar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isNetworkBarVisible());
    const QPoint with = window->welcomeScreen()->hotSpot(WelcomeScreen::NewProject)->pos();
    EXPECT_LT(with.y(), before.y()); // the screen lost height to the bar
    // Index 0 of hotSpotPositions is the New Project spot; its place is worked out again from the
    // screen's new size.
    EXPECT_EQ(with, WelcomeScreen::hotSpotPositions(window->welcomeScreen()->size())[0]);

    project->state.NetworkLink = false;
    window->ShowNetworkToolbar();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isNetworkBarVisible());
    // With the bar hidden again, the spot goes back exactly to where it was.
    EXPECT_EQ(window->welcomeScreen()->hotSpot(WelcomeScreen::NewProject)->pos(), before);
}

TEST_F(WindowFixture, WelcomeHotSpotsRunTheirCommands)
{
    make();
    bool opened = false;
    // The hot spot runs whatever command is set for Open, here the test's own.
    window->setCommand(Cmd::Open, [&] { opened = true; });
    window->welcomeScreen()->hotSpot(WelcomeScreen::OpenProject)->click();
    EXPECT_TRUE(opened);
    window->welcomeScreen()->hotSpot(WelcomeScreen::HelpDocuments)->click();
    EXPECT_EQ(window->currentScreen(), Screen::Help);
    window->welcomeScreen()->hotSpot(WelcomeScreen::ParameterOverview)->click();
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
}

TEST_F(WindowFixture, VisualTerminalButtonsFillTheSearchBoxAndShowTheParameters)
{
    make();
    // Records each search text the Parameters screen announces.
    QSignalSpy spy(window->parametersScreen(), &ParametersScreen::searchTextChanged);
    struct Case {
        TerminalDrawing::Terminal kind;
        int tag;
        const char* text;
    };
    for (const Case& c : {Case{TerminalDrawing::Terminal::AnalogOutput, 2, "Analog Output #2"},
                          Case{TerminalDrawing::Terminal::AnalogOutput, 1, "Analog Output #1"},
                          Case{TerminalDrawing::Terminal::DigitalInput, 3, "Input #3"},
                          Case{TerminalDrawing::Terminal::Tachometer, 0, "Tach"}}) {
        // Each click leaves the Visual screen, so the command brings it back before every case.
        window->runCommand(Cmd::VisualSetup);
        ASSERT_EQ(window->currentScreen(), Screen::Visual);
        QToolButton* b = window->visualScreen()->terminalButton(c.kind, c.tag);
        ASSERT_NE(b, nullptr) << c.text;
        b->click();
        EXPECT_EQ(window->parametersScreen()->searchText(), c.text);
        EXPECT_EQ(window->currentScreen(), Screen::Parameters);
        // takeLast removes the last recorded signal, so each case checks only its own.
        EXPECT_EQ(spy.takeLast().at(0).toString(), c.text);
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WindowFixture, VisualPageButtonsAndTheFactoryOnlyPage)
{
    make();
    window->runCommand(Cmd::VisualSetup);
    // Page 13 stays hidden until factory mode is on.
    EXPECT_TRUE(window->visualScreen()->pageButton(13)->isHidden());
    EXPECT_TRUE(window->visualScreen()->pageLabel(13)->isHidden());
    EXPECT_FALSE(window->visualScreen()->pageButton(12)->isHidden());
    EXPECT_EQ(window->visualScreen()->pageLabel(1)->text(), "Page 1: Basic Configuration");
    project->flags.FactoryMode = true;
    // The screen reads factory mode when the command runs again, and then shows page 13.
    window->runCommand(Cmd::VisualSetup);
    EXPECT_FALSE(window->visualScreen()->pageButton(13)->isHidden());
    EXPECT_EQ(window->visualScreen()->pageLabel(13)->text(), "Page 13: Calibration and Service");

    QSignalSpy spy(window->parametersScreen(), &ParametersScreen::pageRequested);
    window->visualScreen()->pageButton(4)->click();
    ASSERT_EQ(spy.size(), 1);
    // The page button asks for its page number, here 4.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 4);
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);

    // The motor FLA button's tooltip comes from the editing part once it is there.
    window->hooks().motorFlaSummary = [] { return QStringLiteral("F001 = 100.0 A"); };
    window->runCommand(Cmd::VisualSetup);
    EXPECT_EQ(window->visualScreen()->drawing()->motorFlaButton()->toolTip(), "F001 = 100.0 A");
}

TEST_F(WindowFixture, HelpScreenDocumentsGiveTheirMessages)
{
    make();
    // Without a PDF viewer, a document button only reports the missing viewer. With a viewer but
    // no file, it reports the missing file.
    window->documents().hasPdfViewer = [] { return false; };
    window->helpScreen()->button(HelpScreen::ManualHighVoltage)->click();
    window->documents().hasPdfViewer = [] { return true; };
    window->helpScreen()->button(HelpScreen::ManualHighVoltage)->click();
    EXPECT_EQ(prompter.texts(), QStringList({"This option requires a PDF viewer to be installed on your PC.",
                                             "PDF File not found!"}));
    QString opened;
    window->documents().openWithViewer = [&](const QString& p) {
        opened = p;
        return true;
    };
    // The brochure is looked for in the program folder, here the temporary folder.
    touch("ZRVB.PDF");
    window->helpScreen()->button(HelpScreen::Brochure)->click();
    EXPECT_EQ(opened, dir.filePath("ZRVB.PDF"));
    window->helpScreen()->welcomeButton()->click();
    EXPECT_EQ(window->currentScreen(), Screen::Welcome);
}

TEST_F(WindowFixture, CommandsWithoutLogicSaySoAndHandlersReplaceThem)
{
    make();
    // A command with no handler gives an information message "<name>: not available yet".
    window->action(Cmd::TrendRecorder)->trigger();
    window->action(Cmd::MonitorPanel)->trigger();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Trend Recorder: not available yet");
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Information);
    EXPECT_EQ(prompter.messages[1].text, "Monitor Panel: not available yet");

    bool ran = false;
    bool busyWhileRunning = false;
    window->setCommand(Cmd::TrendRecorder, [&] {
        ran = true;
        // Records whether the busy counter is raised while the command runs.
        busyWhileRunning = BusyCounter::busy();
    });
    window->action(Cmd::TrendRecorder)->trigger();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(busyWhileRunning); // the heartbeat keeps off the link during any command
    // The counter falls back once the command has ended, and no message is added.
    EXPECT_FALSE(BusyCounter::busy());
    EXPECT_EQ(prompter.messages.size(), 2u);
}

TEST_F(WindowFixture, LampsAndStatusPanelClicks)
{
    make();
    project->state.Online = true;
    // The last argument is the node, which shows in the trip lamp's tooltip.
    window->setTripAlarmLamps(true, true, 5);
    EXPECT_FALSE(window->lamp(TMainForm::LastTripLamp)->isHidden());
    EXPECT_TRUE(window->lamp(TMainForm::LastTripLamp)->isOn());
    EXPECT_EQ(window->lamp(TMainForm::LastTripLamp)->toolTip(), "Last Trip (node 5)");
    window->toggleHeartbeatLamp();
    EXPECT_TRUE(window->lamp(TMainForm::HeartbeatLamp)->isOn());

    int lastTrip = 0;
    window->setCommand(Cmd::LastTrip, [&] { ++lastTrip; });
    // The signals are sent directly; both lamps run the LastTrip command, so it runs twice.
    Q_EMIT window->lamp(TMainForm::LastAlarmLamp)->clicked();
    Q_EMIT window->lamp(TMainForm::LastTripLamp)->clicked();
    EXPECT_EQ(lastTrip, 2);

    // Offline, or on a network, the trip and alarm lamps are hidden and off.
    project->state.Online = false;
    // The refresh reads Online from the project, so offline hides the lamps and turns them off.
    window->StatusBarRefresh();
    EXPECT_TRUE(window->lamp(TMainForm::LastTripLamp)->isHidden());
    EXPECT_FALSE(window->lamp(TMainForm::LastTripLamp)->isOn());
    EXPECT_TRUE(window->lamp(TMainForm::LastAlarmLamp)->isHidden());
    project->state.Online = true;
    // On a network link, the trip lamp stays hidden even with a trip set.
    project->state.NetworkLink = true;
    window->setTripAlarmLamps(true, false, 3);
    window->StatusBarRefresh();
    EXPECT_TRUE(window->lamp(TMainForm::LastTripLamp)->isHidden());
    EXPECT_EQ(window->statusPanel(2)->text(), " ONLINE, NETWORK");
}

// ---------------------------------------------------------------------------------------------
TEST_F(WindowFixture, ClosingAsksToEndAndCancelKeepsTheWindow)
{
    start();
    // Cancelling "End Software?" makes close() return false and keeps the window open.
    prompter.answer(mbCancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prompter.texts(), QStringList({"End Software?"}));
}

TEST_F(WindowFixture, ClosingAsksToSaveOnlyWhenModified)
{
    start();
    QStringList calls;
    // Each hook adds its name, so the order of the closing steps can be checked.
    window->hooks().storeCommunicationSettings = [&] { calls << "storeCom"; };
    window->hooks().storeLastSearchText = [&] { calls << "storeSearch"; };
    window->hooks().closePort = [&] { calls << "closePort"; };
    window->hooks().saveProjectAs = [&] {
        calls << "saveAs";
        return true;
    };
    // An unmodified project is closed after the one question, with no offer to save.
    prompter.answer(mbOk);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompter.texts(), QStringList({"End Software?"}));
    EXPECT_EQ(calls, QStringList({"storeCom", "storeSearch", "closePort"}));

    // The window is shown again, because the first close hid it.
    window->show();
    prompter.messages.clear();
    calls.clear();
    project->state.ProjectModified = true;
    prompter.answer(mbOk);
    // The second answer goes to the save question, which appears only because the project is
    // modified. Yes runs Save As before the closing steps.
    prompter.answer(mbYes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompter.texts(), QStringList({"End Software?", "Save ZRV active parameter settings?"}));
    EXPECT_EQ(calls, QStringList({"saveAs", "storeCom", "storeSearch", "closePort"}));
    // Both scripted answers were used.
    EXPECT_TRUE(prompter.scriptUsed());
}

TEST_F(WindowFixture, QuitAlwaysOffersToSaveAndEndsAtOnce)
{
    start();
    // Quit asks "End ZRV Software?"; Cancel stops it, and the program does not end.
    prompter.answer(mbCancel);
    window->action(Cmd::Quit)->trigger();
    EXPECT_FALSE(terminated);
    EXPECT_EQ(prompter.texts(), QStringList({"End ZRV Software?"}));

    prompter.messages.clear();
    bool portClosed = false;
    window->hooks().closePort = [&] { portClosed = true; };
    // Even with an unmodified project, Quit offers to save, unlike closing the window.
    prompter.answer(mbOk);
    prompter.answer(mbYes); // no Save As here: the save did not happen, so the program stays
    window->fileView()->button(FileView::ExitButton)->click();
    EXPECT_FALSE(terminated);
    EXPECT_FALSE(portClosed);
    EXPECT_EQ(prompter.texts(), QStringList({"End ZRV Software?", "Save ZRV active parameter settings?",
                                             "Save As...: not available yet"}));

    prompter.messages.clear();
    prompter.answer(mbOk);
    // Answering No skips the save. The program then ends at once and closes the port.
    prompter.answer(mbNo);
    window->fileView()->button(FileView::ExitButton)->click();
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(portClosed);
    EXPECT_EQ(prompter.texts(), QStringList({"End ZRV Software?", "Save ZRV active parameter settings?"}));
}

TEST_F(WindowFixture, RestoreAndNewRunThroughTheProjectCommands)
{
    make();
    // Saying No to Restore leaves everything as it was, after the one question.
    prompter.answer(mbNo);
    window->action(Cmd::Restore)->trigger();
    EXPECT_EQ(prompter.texts(), QStringList({"Restore program parameters to factory default values, are you sure?"}));

    prompter.messages.clear();
    project->state.ProjectModified = true;
    // Abort at the save question stops New, so the project and the screen stay as they were.
    prompter.answer(mbAbort);
    window->showScreen(Screen::Visual);
    window->action(Cmd::New)->trigger();
    EXPECT_TRUE(project->state.ProjectModified); // Abort leaves the project untouched
    EXPECT_EQ(window->currentScreen(), Screen::Visual);

    prompter.messages.clear();
    bool selected = false;
    // The information hook accepts, so New goes on to the version command and then to the
    // overview.
    window->hooks().editProjectInformation = [] { return true; };
    window->setCommand(Cmd::ModelVersion, [&] { selected = true; });
    // Answers the save question, which comes up because the project is still modified.
    prompter.answer(mbNo);
    window->action(Cmd::New)->trigger();
    EXPECT_FALSE(project->state.ProjectModified);
    EXPECT_TRUE(selected);
    EXPECT_EQ(window->currentScreen(), Screen::Parameters); // the overview opens after accepted information
}

// ---------------------------------------------------------------------------------------------
TEST_F(WindowFixture, CommandLineTrendFileGoesToTheTrendRecorder)
{
    // A trend file given on the command line, with no trend hook set, goes to the Trend Recorder
    // command, which is not available.
    project->state.StartupFileName = touch("run 1.zrvo");
    start();
    EXPECT_EQ(prompter.texts(), QStringList({"Trend Recorder: not available yet"}));
}

TEST_F(WindowFixture, CommandLineFilesReachTheirHooks)
{
    // The extension is given in upper case, and the file still reaches the trend hook.
    const QString trend = touch("run 2.ZRVO");
    project->state.StartupFileName = trend;
    make();
    QStringList trends, params;
    window->hooks().openTrendFile = [&](const QString& p) {
        trends << p;
        return true;
    };
    window->hooks().openParameterFile = [&](const QString& p) {
        params << p;
        return true;
    };
    start();
    EXPECT_EQ(trends, QStringList({trend}));
    EXPECT_TRUE(params.isEmpty());
    ASSERT_FALSE(window->recentDocuments().documents().empty());
    // The file opened at start comes first in the recent list.
    EXPECT_EQ(window->recentDocuments().documents().front().path, trend);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WindowFixture, CommandLineParameterFileAndMissingFile)
{
    const QString file = touch("pump.ZRVS");
    project->state.StartupFileName = file;
    make();
    QStringList params;
    window->hooks().openParameterFile = [&](const QString& p) {
        params << p;
        return true;
    };
    start();
    EXPECT_EQ(params, QStringList({file}));

    // A file that is not there is ignored without a word.
    window.reset();
    prompter.messages.clear();
    project->state.StartupFileName = dir.filePath("gone.ZRVS");
    start();
    // A missing start-up file gives no message.
    EXPECT_TRUE(prompter.messages.empty());
}

// ---------------------------------------------------------------------------------------------
TEST_F(WindowFixture, RecentDocumentsLoadAtCreationAndSaveAtDestruction)
{
    const QString a = touch("a.ZRVS");
    const QString b = touch("b.ZRVS");
    {
        // Writes a recent list of a and b to the ini file before the window exists, and it is read
        // when the window is made.
        TRecentDocumentsController c;
        c.Add(a);
        c.Add(b);
        ASSERT_TRUE(c.SaveToIniFile(recentFile()));
    }
    make();
    window->showFileView();
    EXPECT_TRUE(window->isFileViewShown());
    QListWidget* list = window->fileView()->recentProjectsList();
    ASSERT_EQ(list->count(), 2);
    // The list shows the latest first, so b comes before a. Each item keeps its full path as its
    // data and shows the file name on the first line.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), b);
    EXPECT_TRUE(list->item(0)->text().startsWith("b.ZRVS\n"));
    EXPECT_FALSE(window->fileView()->isCurrentFolderShown());

    const QString c = touch("c.ZRVS");
    // Adding a document makes the current folder show in the file view.
    window->addRecentDocument(c);
    window->showFileView();
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(window->fileView()->isCurrentFolderShown());
    // Destroying the window saves the list, so the reloaded list has c first.
    window.reset();

    TRecentDocumentsController reloaded;
    reloaded.LoadFromIniFile(recentFile());
    ASSERT_EQ(reloaded.documents().size(), 3u);
    EXPECT_EQ(reloaded.documents().front().path, c);
}

TEST_F(WindowFixture, FileViewTabsAndLocations)
{
    make();
    FileView* fv = window->fileView();
    window->showFileView();
    EXPECT_EQ(fv->activeTab(), FileView::OpenTab);
    EXPECT_TRUE(fv->isLocationShown(FileView::RecentProjects));
    EXPECT_TRUE(fv->isLocationShown(FileView::Backup));
    EXPECT_EQ(fv->selectedLocation(), FileView::RecentProjects);

    // The Save As tab hides the recent and backup locations and moves the selection to Computer.
    fv->tabButton(FileView::SaveAsTab)->click();
    EXPECT_FALSE(fv->isLocationShown(FileView::RecentProjects));
    EXPECT_FALSE(fv->isLocationShown(FileView::Backup));
    EXPECT_EQ(fv->selectedLocation(), FileView::Computer);
    fv->tabButton(FileView::OpenTab)->click();
    // Computer stays selected when going back to the Open tab.
    EXPECT_EQ(fv->selectedLocation(), FileView::Computer); // Computer stays when it was chosen

    // Save runs at once, closes the view and leaves Save As for next time.
    fv->tabButton(FileView::SaveTab)->click();
    EXPECT_FALSE(window->isFileViewShown());
    EXPECT_EQ(prompter.texts(), QStringList({"Save: not available yet"}));
    window->showFileView();
    EXPECT_EQ(fv->activeTab(), FileView::SaveAsTab);

    // A folder choice goes to the dialog of the active tab and closes the view when it succeeds.
    QStringList dialogs;
    // The hook stands for the Save As dialog and records the folder it is given.
    window->hooks().saveAsDialogIn = [&](const QString& folder) {
        dialogs << "saveAs:" + folder;
        return true;
    };
    // The recent folders list is filled from the folders of the recent documents, here just the
    // temporary folder.
    window->addRecentDocument(touch("d.ZRVS"));
    window->showFileView();
    ASSERT_EQ(fv->recentFoldersList()->count(), 1);
    Q_EMIT fv->recentFoldersList()->itemClicked(fv->recentFoldersList()->item(0));
    // The folder is passed as an absolute path, to the dialog of the active tab, which is still
    // Save As.
    EXPECT_EQ(dialogs, QStringList({"saveAs:" + QFileInfo(dir.path()).absoluteFilePath()}));
    EXPECT_FALSE(window->isFileViewShown());

    window->showFileView();
    fv->tabButton(FileView::HelpTab)->click();
    EXPECT_EQ(fv->activeTab(), FileView::HelpTab);
    // The documentation item leaves the file view for the Help screen.
    Q_EMIT fv->helpItemClicked(FileView::HelpDocumentation);
    EXPECT_FALSE(window->isFileViewShown());
    EXPECT_EQ(window->currentScreen(), Screen::Help);
}

// Undo and redo of parameter edits by their keys and buttons, named after the edit; the caption's
// modified mark follows the project back and forth; Restore is one step too.
TEST_F(WindowFixture, UndoRedoAndTheModifiedMark)
{
    start();
    // The window must be active for the key clicks below to reach its shortcuts.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    OverviewView* view = parameterOverviewOf(*window);
    ASSERT_NE(view, nullptr);
    ParameterTable& t = project->parameters;
    int fla = -1;
    for (int n = 1; n <= t.count() && fla < 0; ++n)
        if (t.row(n)->PARAMETER_ID == QLatin1String("F001"))
            fla = n;
    ASSERT_GT(fla, 0);
    const fixed_t before = t.GetValue(fla, 0);
    window->updateModifiedMark();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_FALSE(window->action(Cmd::Undo)->isEnabled());
    // The tooltip names the key even when there is nothing to undo.
    EXPECT_EQ(window->action(Cmd::Undo)->toolTip(), QStringLiteral("Nothing to undo (Ctrl+Z)"));

    // Replaces the dialog with a direct edit to 125, so the undo history gets one step.
    view->logic().runEditor = [&](int row, bool) { t.SetValue(row, 0, fx(125), true); };
    ASSERT_TRUE(view->logic().openEditor(fla, false));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->action(Cmd::Undo)->isEnabled());
    EXPECT_TRUE(window->action(Cmd::Undo)->toolTip().startsWith(QStringLiteral("Undo ") + t.row(fla)->Title));
    // The undo tooltip names the parameter and the new value: "Undo <title> ... → 125 (Ctrl+Z)".
    EXPECT_TRUE(window->action(Cmd::Undo)->toolTip().endsWith(QStringLiteral("\u2192 125 (Ctrl+Z)")));

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(t.GetValue(fla, 0), before);
    // After the undo, the value is back to where it started, so the modified mark goes too.
    EXPECT_FALSE(window->isWindowModified()); // back where it started
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(t.GetValue(fla, 0), fx(125));
    // Ctrl+Shift+Z has nothing left to redo, so the value stays at 125.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing left to redo
    EXPECT_EQ(t.GetValue(fla, 0), fx(125));

    // Restore defaults is one step: undone, the edit is back.
    prompter.answer(mbYes);
    window->runCommand(Cmd::Restore);
    // Restore sets the value to its default in one step, and one undo brings 125 back.
    EXPECT_EQ(t.GetValue(fla, 0), t.GetValue(fla, DefaultColumn));
    EXPECT_TRUE(window->action(Cmd::Undo)->toolTip().startsWith(QStringLiteral("Undo Restore defaults")));
    window->runCommand(Cmd::Undo);
    EXPECT_EQ(t.GetValue(fla, 0), fx(125));

    // New starts a new history.
    prompter.answer(mbNo);
    window->runCommand(Cmd::New);
    // New clears the undo history.
    EXPECT_FALSE(window->action(Cmd::Undo)->isEnabled());
}

// The keys are shown with their commands; F1 opens the help of the window in use and Escape
// closes it again; the recent list is on disk as soon as it changes.
TEST_F(WindowFixture, KeysInTooltipsHelpKeyAndRecentListWrittenAtOnce)
{
    start();
    EXPECT_EQ(window->action(Cmd::Save)->toolTip(), QStringLiteral("Save current project (Ctrl+S)"));
    EXPECT_EQ(window->action(Cmd::SaveAs)->toolTip(), QStringLiteral("Save current project under a different name (Ctrl+Shift+S)"));
    EXPECT_EQ(window->action(Cmd::Open)->toolTip(), QStringLiteral("Open an existing project (Ctrl+O)"));

    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    // F1 opens the help viewer for the window in use; Escape hides it again.
    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpViewer* help = HelpViewer::instance();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    // The help topic follows the screen shown: "contents" for the start screen, "Edit_Parameters"
    // for Parameters. A window named "TMoni" gets "Monitor_Panel".
    EXPECT_EQ(HelpTopicForWindow(window.get()), QStringLiteral("contents"));
    window->showScreen(Screen::Parameters);
    EXPECT_EQ(HelpTopicForWindow(window.get()), QStringLiteral("Edit_Parameters"));
    QWidget monitor;
    monitor.setObjectName(QStringLiteral("TMoni"));
    EXPECT_EQ(HelpTopicForWindow(&monitor), QStringLiteral("Monitor_Panel"));

    window->showFileView();
    // Escape closes the file view as well.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFileViewShown());

    const QString doc = touch("d.ZRVS");
    window->addRecentDocument(doc);
    // Read from disk while the window still exists, so the list must already have been written.
    TRecentDocumentsController onDisk; // while the window still runs
    onDisk.LoadFromIniFile(recentFile());
    ASSERT_FALSE(onDisk.documents().empty());
    EXPECT_EQ(onDisk.documents().front().path, doc);
}

// The network bar and the file view cost the start time and are not shown at start: they are
// built when first shown, where the bar lands between the ribbon and the screens with the
// selector in it, and both work as if built with the window.
TEST_F(WindowFixture, HiddenPartsAreBuiltWhenFirstShown)
{
    make();
    start();
    // Neither part exists after start-up.
    EXPECT_EQ(window->findChild<QToolBar*>(QStringLiteral("NetworkBar")), nullptr);
    EXPECT_EQ(window->findChild<FileView*>(), nullptr);
    window->setNetworkBarVisible(false);
    // Hiding a bar that was never built does not build it.
    EXPECT_EQ(window->findChild<QToolBar*>(QStringLiteral("NetworkBar")), nullptr);

    window->setNetworkBarVisible(true);
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("NetworkBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(window->isNetworkBarVisible());
    EXPECT_TRUE(bar->isVisible());
    // The network selector is moved into the bar when the bar is built.
    EXPECT_EQ(window->networkSelector()->parentWidget(), bar);
    // Waits up to 5 seconds for the selector to become visible.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->networkSelector()->isVisible(); }, 5000));
    EXPECT_EQ(window->networkSelector()->currentText(), "ZRV Network");
    // The screens scroll inside their own area on a small screen.
    EXPECT_LT(bar->geometry().bottom(), window->findChild<QScrollArea*>(QStringLiteral("ScreensScroll"))->geometry().top());
    window->setNetworkBarVisible(false);
    EXPECT_FALSE(window->isNetworkBarVisible());

    window->showFileView();
    EXPECT_TRUE(window->isFileViewShown());
    // The file view is built once and found as the same widget afterwards.
    EXPECT_EQ(window->findChild<FileView*>(), window->fileView());
    window->closeFileView();
    EXPECT_FALSE(window->isFileViewShown());
}

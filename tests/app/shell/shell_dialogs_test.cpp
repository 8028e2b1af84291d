// The project-file commands, the program settings and the dialogs of the shell, driven through
// the main window as a user would: settings files in a temporary folder, file dialogs answered by
// the scripted prompter, the program's own dialogs clicked while they are shown.
#include "window_test_support.h"
#include "busy_counter.h"
#include "comm_error_window.h"
#include "file_view.h"
#include "main_window.h"
#include "modbus_link.h"
#include "overview_view.h"
#include "program_setup_window.h"
#include "project_information_window.h"
#include "scripted_prompter.h"
#include "search_dialog.h"
#include "shell_wiring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "help_viewer.h"
#include "roles.h"

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// Calls f from inside the event loop of the first modal dialog of type D that comes up. A dialog
// that never comes up is a failure; one left open by a failed check is closed.
template <class D>
void whenShown(std::function<void(D*)> f)
{
    // The timer lives on the heap because it must outlive this call. whenShown returns before the
    // caller opens the dialog, and the ticks then fire inside that dialog's own modal event loop.
    // The timer deletes itself with deleteLater once it has either found the dialog or given up.
    auto* timer = new QTimer;
    // The clock is shared by every copy of the lambda, so the 5000 ms limit counts from the call
    // to whenShown and not from each tick.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // At 5 ms per tick, the 5000 ms limit allows about a thousand polls before the dialog counts
    // as missing.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, f, clock] {
        // Only a visible modal widget of type D ends the polling. Another modal window shown first
        // is passed over, and polling goes on until D appears or time runs out.
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            // The timer stops before f runs because f may open a further modal dialog and wait in
            // its loop, as GuardedModesNeedTheirPassword does with the password dialog inside the
            // setup window. A running timer would then call f again on the same dialog.
            timer->stop();
            timer->deleteLater();
            f(d);
            // Every script closes its dialog; one left open would hang the test.
            if (d->isVisible()) {
                // Rejecting ends the dialog's exec, so the caller's trigger returns and the test
                // goes on with a recorded failure instead of waiting forever.
                ADD_FAILURE() << "the dialog " << D::staticMetaObject.className() << " was left open";
                d->reject();
            }
            return;
        }
        // No D came up in time. Whatever modal window is active is closed, so a blocked exec can
        // return and the test reports the failure instead of hanging.
        if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog " << D::staticMetaObject.className() << " did not come up";
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        }
    });
    timer->start();
}

// Each test gets its own temporary folder holding the settings file, the recent-documents file and
// any project files it saves. The project and window are built fresh, and the scripted prompter
// both answers and records every message and file dialog the shell asks for.
struct ShellFixture : ::testing::Test {
    // With QTemporaryDir's default auto-removal, the folder and all it holds are deleted when the
    // fixture ends.
    QTemporaryDir dir;
    QString settings;
    // The value of ZRV_SETTINGS_FILE from before the test, put back in TearDown.
    QByteArray savedEnv;
    std::unique_ptr<Project> project;
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> window;
    // Not owned by the fixture. It stays null until make has installed the wiring on the current
    // window.
    ShellWiring* wiring = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The same path goes into the environment variable and into store and stored, so a test
        // reads back exactly the file the program wrote.
        settings = dir.filePath("settings.ini");
        // Nothing here may reach the user's own settings.
        savedEnv = qgetenv("ZRV_SETTINGS_FILE");
        // Set before any Project or window is built here, so the whole test sees only the
        // temporary file.
        qputenv("ZRV_SETTINGS_FILE", settings.toLocal8Bit());
        project = std::make_unique<Project>();
        // StartupReadsTheSearchTextAndRecordsTheInstallation expects this folder to come back as
        // INSTALLPATH.
        project->state.ProgramFolder = dir.path();
    }
    void TearDown() override
    {
        // The window was built on *project, so it goes first, while the project it was handed
        // still exists.
        window.reset();
        project.reset();
        // An empty saved value counts as unset, so a variable that was set but empty before the
        // test comes back unset.
        if (savedEnv.isEmpty())
            qunsetenv("ZRV_SETTINGS_FILE");
        else
            qputenv("ZRV_SETTINGS_FILE", savedEnv);
    }
    TMainForm& make()
    {
        // The recent-documents file also lies in the temporary folder, so the recent lists start
        // empty in every test.
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, dir.filePath("recent.ini"));
        installParameterOverview(*window);
        // terminate is replaced by an empty function, so whatever the window calls it for has no
        // effect on the test process.
        window->terminate = [] {};
        wiring = ShellWiring::install(*window, settings);
        // Set only after the window and its wiring both exist.
        project->windowsReady = true;
        return *window;
    }
    // Reuses a window already built by make. A test can therefore call make, change the window,
    // and then show it with start.
    TMainForm& start()
    {
        if (!window)
            make();
        // EXPECT instead of ASSERT: gtest's fatal assertions can only be used in functions that
        // return void, and this one returns a reference.
        EXPECT_TRUE(zrv::test::showAndWaitForFirstShow(*window));
        return *window;
    }
    void store(const QString& section, const QString& name, const QString& value)
    {
        // Opens the fixture's settings file under kSetupKeyPath on each call, so every value is
        // written to the file at once and read back fresh.
        TReg reg(kSetupKeyPath, settings);
        reg.WriteString(section, name, value);
    }
    QString stored(const QString& section, const QString& name)
    {
        const TReg reg(kSetupKeyPath, settings);
        return reg.ReadString(section, name, "<none>");
    }
    // The service factor in column 0 serves as a marker. Tests set it to 1.25, 1.3 or 1.2 and read
    // it back to see whether a file's values were loaded.
    int sfRow() const { return project->parameters.roleRow(deiServiceFactor); }
    fixed_t serviceFactor() const { return project->parameters.GetValue(sfRow(), 0); }
    QString readText(const QString& path)
    {
        QFile f(path);
        // Read as Latin-1. A file that cannot be opened gives an empty string, so comparing whole
        // texts before and after still works.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(ShellFixture, StoredSettingsChooseTheStartupFirmwareAndTheCustomRows)
{
    // Each case lists the PRG values stored before start-up and the firmware index, flash number
    // and firmware row count expected after it.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        int firmwareIndex;
        int flashNumber;
        int firmwareRows;
    };
    const Case cases[] = {
        {"nothing stored", {}, 13, 46, 15},
        {"standard software wins", {{"L1A", "1"}, {"L32", "1"}}, 0, 0, 15},
        {"latest switched off", {{"L32", "0"}}, 0, 0, 15},
        {"custom mode adds rows 15 and 16", {{"L30", "1"}}, 13, 46, 17},
    };
    // Each case deletes the settings file and builds a new project and window, so values from one
    // case cannot carry into the next. The window goes first, as in TearDown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settings);
        window.reset();
        project = std::make_unique<Project>();
        project->state.ProgramFolder = dir.path();
        // Written before start, so they are already in the file when the window starts up.
        for (const auto& [name, value] : c.values)
            store("PRG", name, value);
        start();
        EXPECT_EQ(project->state.FirmwareIndex, c.firmwareIndex);
        EXPECT_EQ(project->state.FlashNumber, c.flashNumber);
        // With nothing stored there are 15 firmware rows. The custom-mode case expects 17, the two
        // extra rows 15 and 16.
        EXPECT_EQ(project->firmware.count(), c.firmwareRows);
        EXPECT_FALSE(project->state.ProjectModified);
        // Status panel 1 shows the firmware text of the project.
        EXPECT_EQ(window->statusPanel(1)->text(), project->statusFirmwareText());
    }
}

TEST_F(ShellFixture, StartupReadsTheSearchTextAndRecordsTheInstallation)
{
    // FHIS/SF holds the last search text. PRG/L15 switches on factory mode at start-up.
    store("FHIS", "SF", "Overload");
    store("PRG", "L15", "1");
    start();
    EXPECT_EQ(wiring->lastSearchText(), "Overload");
    EXPECT_TRUE(project->flags.FactoryMode);
    // The install path is stored with the platform's native separators, so the comparison converts
    // the folder the same way.
    EXPECT_EQ(stored("PROGRAM", "INSTALLPATH"), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(stored("PROGRAM", "VERSION"), "2.8.1.0");
    EXPECT_TRUE(prompter.messages.empty());

    // Closing the window keeps the last search text for the next run.
    wiring->setLastSearchText("Ramp");
    // Queued before close because closing asks "End Software?" and the prompter hands out its
    // answers in order.
    prompter.answer(mbOk); // "End Software?"
    window->close();
    EXPECT_EQ(stored("FHIS", "SF"), "Ramp");
}

// ---------------------------------------------------------------------------------------------
// Program Properties

TEST_F(ShellFixture, ProgramPropertiesShowsEverySettingOnItsPage)
{
    // make without start: the window is not shown. programProperties hands over the setup window
    // itself, so it can be inspected without opening it modally.
    make();
    TPSetup* s = wiring->programProperties();
    EXPECT_EQ(s->windowTitle(), "Program Properties");
    QTabWidget* tabs = s->tabs();
    ASSERT_EQ(tabs->count(), 4);
    const QStringList titles = {"ZRV Software/Network", "Program Startup", "Parameter Edit/Overview", "Keypad Control"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), titles[i]);
        // Only the first three pages are offered. "Keypad Control" exists but stays hidden.
        EXPECT_EQ(tabs->isTabVisible(i), i < 3);
    }
    // A descriptor with page 0 has no check box. For any other page, the number counts tabs from
    // 1, which is why the tab index is d.page - 1.
    for (const ProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        SCOPED_TRACE(d.setting.KeyName.toStdString());
        QCheckBox* b = s->box(d.setting.KeyName);
        if (d.page == 0) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), d.control);
        EXPECT_EQ(b->text(), d.caption);
        EXPECT_EQ(b->toolTip(), d.hint);
        EXPECT_TRUE(tabs->widget(d.page - 1)->isAncestorOf(b));
    }
    // The keys L1 and L1A share one check box.
    EXPECT_EQ(s->box("L1"), s->box("L1A"));
    EXPECT_EQ(s->nodeField()->objectName(), "SCANNODE");
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(s->nodeField()));
    EXPECT_EQ(s->checkForUpdatesBox()->text(), "Check for updates");
    EXPECT_EQ(s->checkForUpdatesBox()->toolTip(), "Check if program update is available on the update server");
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(s->checkForUpdatesBox()));
    EXPECT_TRUE(s->proxyLink()->text().contains("Use Proxy Server"));

    struct Button {
        QPushButton* b;
        const char* caption;
        const char* hint;
    };
    // The captions keep their "&" mnemonic markers, so text() is compared with them.
    for (const Button& b : {Button{s->nextPageButton(), "P&age", "Go to the next page"},
                            Button{s->previousPageButton(), "&Page", "Go to previous page"},
                            Button{s->helpButton(), "&Help", "Get Help!"},
                            Button{s->cancelButton(), "&Cancel", "Discard changes"},
                            Button{s->acceptButton(), "Accep&t", "Accept drive setup"}}) {
        EXPECT_EQ(b.b->text(), b.caption);
        EXPECT_EQ(b.b->toolTip(), b.hint);
    }

    // The page buttons wrap around the three pages that are offered.
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Wrap-around traced: back from page 0 goes to page 2, the last one offered, not to the hidden
    // page 3. Forward from 2 goes to 0, and two more steps forward reach 2 again.
    s->previousPageButton()->click();
    EXPECT_EQ(tabs->currentIndex(), 2);
    s->nextPageButton()->click();
    EXPECT_EQ(tabs->currentIndex(), 0);
    s->nextPageButton()->click();
    s->nextPageButton()->click();
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(ShellFixture, PropertiesAcceptStoresTheSettingsAndCancelKeepsThem)
{
    // 300 is above the limit, so start-up clamps the node count to 254.
    store("PRG", "NSC", "300");
    start();
    EXPECT_EQ(project->flags.NodesToScan, 254);
    QSignalSpy changed(window.get(), &TMainForm::settingsChanged);
    ASSERT_NE(parameterOverviewOf(*window), nullptr);
    // Watches the overview's own logic, so the count shows whether the accepted settings reached
    // it.
    QSignalSpy overviewRefreshed(&parameterOverviewOf(*window)->logic(), &ParameterOverview::viewChanged);

    bool busy = false;
    // Busy is read while the window is open, because the counter drops again once the window
    // closes.
    whenShown<TPSetup>([&](TPSetup* s) {
        busy = BusyCounter::busy();
        // Nothing stored: the defaults are shown, the clamped node count too.
        EXPECT_TRUE(s->box("L4")->isChecked());
        EXPECT_FALSE(s->box("L22")->isChecked());
        EXPECT_TRUE(s->checkForUpdatesBox()->isChecked());
        EXPECT_EQ(s->nodeField()->text(), "254");
        s->box("L22")->click();
        s->box("L4")->click();
        s->checkForUpdatesBox()->click();
        // "0" is below the limit and is stored as 1, as the checks below show.
        s->nodeField()->setText("0");
        s->acceptButton()->click();
    });
    // The trigger blocks in the dialog's exec until the script clicks Accept. Every check below
    // runs after the window has closed.
    window->action(Cmd::Properties)->trigger();
    EXPECT_TRUE(busy); // the link check stays off while the window is open
    EXPECT_EQ(stored("PRG", "L22"), "1");
    EXPECT_EQ(stored("PRG", "L4"), "0");
    EXPECT_EQ(stored("PRG", "NSC"), "1");
    EXPECT_EQ(stored("PRG", "L32"), "1"); // every setting is written, changed or not
    // A backslash in the section name stands for a nested group. The unticked update box is stored
    // there as "0".
    EXPECT_EQ(stored("AutomaticUpdate\\UpdateNotification", "UpdateNotification"), "0");
    // Ticking L22 turned on IgnoreCommErrors, and unticking L4 turned off ShowWelcomeScreen.
    EXPECT_TRUE(project->flags.IgnoreCommErrors);
    EXPECT_FALSE(project->flags.ShowWelcomeScreen);
    EXPECT_EQ(project->flags.NodesToScan, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(overviewRefreshed.count(), 1); // factory mode and the like change what it shows
    EXPECT_TRUE(prompter.messages.empty());

    // Cancel (and Escape) write nothing and leave the flags alone.
    const QString before = readText(settings);
    whenShown<TPSetup>([&](TPSetup* s) {
        EXPECT_TRUE(s->box("L22")->isChecked());
        EXPECT_EQ(s->nodeField()->text(), "1");
        s->box("L22")->click();
        s->nodeField()->setText("99");
        s->cancelButton()->click();
    });
    window->action(Cmd::Properties)->trigger();
    whenShown<TPSetup>([&](TPSetup* s) {
        s->box("L22")->click();
        QTest::keyClick(s, Qt::Key_Escape);
    });
    window->action(Cmd::Properties)->trigger();
    EXPECT_EQ(readText(settings), before);
    EXPECT_TRUE(project->flags.IgnoreCommErrors);
    // Accept, Cancel and Escape each count once: three showings, three signals.
    EXPECT_EQ(changed.count(), 3); // the views refresh after every showing
}

TEST_F(ShellFixture, NodeFieldLimitsAndTextThatIsNoNumber)
{
    start();
    struct Case {
        const char* typed;
        const char* shown;
        const char* stored;
    };
    // "NSC" is written only for a whole number; "1.5" stays in the field.
    const Case cases[] = {{"999", "254", "254"}, {"", "1", "1"}, {"-3", "1", "1"}, {"1.5", "1.5", "1"}, {"37", "37", "37"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString shown;
        whenShown<TPSetup>([&](TPSetup* s) {
            s->nodeField()->setText(c.typed);
            s->acceptButton()->click();
            // Read after Accept, when the window has closed but still exists, so this is the text
            // Accept left in the field.
            shown = s->nodeField()->text();
        });
        window->action(Cmd::Properties)->trigger();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(stored("PRG", "NSC"), c.stored);
    }
    // Only digits, "-" and "." can be typed.
    TPSetup* s = wiring->programProperties();
    s->nodeField()->clear();
    // Traced: "1a2 -.x" loses "a", the space and "x", leaving "12-.".
    QTest::keyClicks(s->nodeField(), "1a2 -.x");
    EXPECT_EQ(s->nodeField()->text(), "12-.");
}

TEST_F(ShellFixture, GuardedModesNeedTheirPassword)
{
    start();
    // Nested scripts: this poll runs inside the setup window's loop. Clicking the box opens the
    // password dialog modally, and click() returns only after the inner script has closed it.
    whenShown<TPSetup>([&](TPSetup* s) {
        // Factory mode: a wrong password (other letter case) is refused and may be retried.
        whenShown<TPasswordDlg>([&](TPasswordDlg* d) {
            EXPECT_EQ(d->windowTitle(), "Password Dialog");
            EXPECT_EQ(d->passwordField()->maxLength(), 20);
            EXPECT_EQ(d->passwordField()->echoMode(), QLineEdit::Password);
            EXPECT_EQ(d->okButton()->text(), "&Ok");
            EXPECT_EQ(d->cancelButton()->text(), "&Cancel");
            // The wrong password is refused: Return leaves the dialog open and keeps the typed
            // text, so the user can correct it.
            QTest::keyClicks(d->passwordField(), "ktw584920");
            QTest::keyClick(d->passwordField(), Qt::Key_Return);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->passwordField()->text(), "ktw584920");
            d->passwordField()->setText("KTW584920");
            d->okButton()->click();
        });
        s->box("L15")->click();
        EXPECT_TRUE(s->box("L15")->isChecked());
        EXPECT_FALSE(project->flags.FactoryMode); // only Accept makes it so

        // Custom mode: the dialog cancelled (Escape) leaves the box unticked.
        whenShown<TPasswordDlg>([&](TPasswordDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
        s->box("L30")->click();
        EXPECT_FALSE(s->box("L30")->isChecked());
        s->acceptButton()->click();
    });
    window->action(Cmd::Properties)->trigger();
    // The only message is the refusal. The accepted password and the cancelled dialog show
    // nothing.
    EXPECT_EQ(prompter.texts(), QStringList({"The password that you entered is not correct. Please try again."}));
    EXPECT_TRUE(project->flags.FactoryMode);
    EXPECT_FALSE(project->flags.CustomMode);
    EXPECT_EQ(stored("PRG", "L15"), "1");
    EXPECT_EQ(stored("PRG", "L30"), "0");

    // Unticking asks nothing.
    whenShown<TPSetup>([&](TPSetup* s) {
        s->box("L15")->click();
        s->acceptButton()->click();
    });
    window->action(Cmd::Properties)->trigger();
    EXPECT_FALSE(project->flags.FactoryMode);
    // Still one message in total: unticking factory mode added none.
    EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(ShellFixture, StandardSoftwareChangeOffersTheModelSelectionAndNotesAboutTheWelcomeScreen)
{
    start();
    bool selectionOpened = false;
    // The model-selection command is swapped for a flag, so the test sees that it was offered
    // without opening it.
    window->setCommand(Cmd::ModelVersion, [&] { selectionOpened = true; });
    whenShown<TPSetup>([&](TPSetup* s) {
        // With the welcome screen on, L5 and L6 each give a note, but their boxes stay ticked.
        s->box("L5")->click(); // the welcome screen is still on
        s->box("L6")->click();
        EXPECT_TRUE(s->box("L5")->isChecked());
        EXPECT_TRUE(s->box("L6")->isChecked());
        s->box("L1")->click();
        s->acceptButton()->click();
    });
    // Three answers, in the order of the three messages: two notes acknowledged, then Yes to go on
    // to the model selection.
    prompter.answer(mbOk);
    prompter.answer(mbOk);
    prompter.answer(mbYes);
    window->action(Cmd::Properties)->trigger();
    EXPECT_EQ(prompter.texts(),
              QStringList({"Uncheck the welcome screen option for the startup questions to work!",
                           "Please uncheck the welcome screen option for this option to work!",
                           "Standard software setup has been changed, to activate this function select ZRV model. "
                           "Proceed?"}));
    EXPECT_TRUE(selectionOpened);
    EXPECT_TRUE(project->flags.ForceStandardFirmware);

    // Unchanged, Accept asks nothing.
    prompter.messages.clear();
    // Reset, so the second showing proves on its own that Accept with nothing changed opens
    // nothing.
    selectionOpened = false;
    whenShown<TPSetup>([&](TPSetup* s) { s->acceptButton()->click(); });
    window->action(Cmd::Properties)->trigger();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(selectionOpened);
}

TEST_F(ShellFixture, PropertiesHelpAndProxyLink)
{
    start();
    whenShown<TPSetup>([&](TPSetup* s) {
        s->helpButton()->click();
        // The link's signal is emitted directly, as a click on the link would do.
        Q_EMIT s->proxyLink()->linkActivated("proxy");
        s->cancelButton()->click();
    });
    window->action(Cmd::Properties)->trigger();
    // The help viewer stays open after the setup window closes. It is closed here by hand.
    ASSERT_NE(HelpViewer::instance(), nullptr);
    EXPECT_EQ(HelpViewer::instance()->currentTopic(), "Program_Setup");
    EXPECT_FALSE(HelpViewer::instance()->isModal());
    HelpViewer::instance()->close();
    EXPECT_EQ(prompter.texts(), QStringList({"Use Proxy Server: not available yet"}));
}

// ---------------------------------------------------------------------------------------------
// Parameter files through the window

TEST_F(ShellFixture, SaveAsThenOpenThroughTheWindow)
{
    start();
    project->parameters.SetValue(sfRow(), 0, fx(1.25), true);
    ASSERT_TRUE(project->state.ProjectModified);

    // Save As: another extension is replaced after a warning; no project information.
    prompter.answerSave(dir.filePath("pump.txt"));
    prompter.answer(mbOk);
    prompter.answer(mbNo);
    window->action(Cmd::SaveAs)->trigger();
    // The ".txt" extension was replaced by ".ZRVS".
    const QString saved = dir.filePath("pump.ZRVS");
    ASSERT_TRUE(QFileInfo::exists(saved));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Save ZRV File");
    // With no project file yet, the dialog proposes "ZRV PROJECT.ZRVS".
    EXPECT_EQ(prompter.dialogs[0].fileName, "ZRV PROJECT.ZRVS");
    EXPECT_EQ(project->state.ProjectFileName, saved);
    EXPECT_FALSE(project->state.ProjectModified);
    ASSERT_FALSE(window->recentDocuments().documents().empty());
    EXPECT_EQ(window->recentDocuments().documents().front().path, saved);
    // The second message is the information question; the first was the extension warning.
    EXPECT_EQ(prompter.texts()[1], msg::InformationQuestion);

    // Back to defaults, then Open (Ctrl+O) takes the file's values over.
    project->RebuildCatalogue(false);
    project->state.ProjectFileName.clear();
    ASSERT_NE(serviceFactor(), fx(1.25));
    QSignalSpy valuesShown(window.get(), &TMainForm::parameterValuesChanged);
    prompter.answerOpen(saved);
    // The shortcut acts in the active window.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence("Ctrl+O"));
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(prompter.dialogs[1].caption, "Open ZRV File");
    EXPECT_EQ(serviceFactor(), fx(1.25));
    EXPECT_EQ(project->state.ProjectFileName, saved);
    EXPECT_EQ(window->shownTitle(), "ZRV Series Terva Software: pump.ZRVS");
    EXPECT_EQ(window->currentScreen(), Screen::Parameters); // "Open parameter overview after a file has been loaded"
    EXPECT_EQ(valuesShown.count(), 1);

    // Save As again starts in the project's folder with its name.
    prompter.answerSave(QString());
    window->action(Cmd::SaveAs)->trigger();
    EXPECT_EQ(QFileInfo(prompter.dialogs.back().folder).absoluteFilePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(prompter.dialogs.back().fileName).fileName(), "pump.ZRVS");
    EXPECT_TRUE(prompter.scriptUsed());
    EXPECT_FALSE(prompter.unexpected());
}

TEST_F(ShellFixture, SaveWritesTheProjectFileAndAsksForTheInformation)
{
    start();
    // Without a file yet, Save is Save As.
    prompter.answerSave(dir.filePath("plant"));
    // Yes to the information question opens the editable Project Information window, answered by
    // the script below.
    prompter.answer(mbYes); // change or view the project information
    whenShown<TUserInformation>([&](TUserInformation* d) {
        EXPECT_FALSE(d->isReadOnly());
        EXPECT_TRUE(d->acceptButton()->isVisible());
        EXPECT_FALSE(d->closeButton()->isVisible());
        d->projectNameField()->setText("Pump 3");
        d->userNameField()->setText("J. Smith");
        d->informationMemo()->setPlainText("Line one\nLine two");
        d->acceptButton()->click();
    });
    window->action(Cmd::Save)->trigger();
    const QString file = dir.filePath("plant.ZRVS");
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString text = readText(file);
    // The project file separates lines with CR LF, and each value follows its bracketed section
    // name on the next line.
    EXPECT_TRUE(text.contains("[PROJECT NAME]\r\nPump 3\r\n[USER NAME]\r\nJ. Smith\r\n"));
    EXPECT_TRUE(text.contains("[INFO]\r\nLine one\r\nLine two\r\n"));
    EXPECT_EQ(project->state.ProjectName, "Pump 3");

    // With a file, Save writes it again without a dialog; the file view's Save tab does the same.
    project->parameters.SetValue(sfRow(), 0, fx(1.3), true);
    // No to the project information, so this save drops the information sections, as the checks
    // below show.
    prompter.answer(mbNo);
    window->showFileView();
    window->fileView()->tabButton(FileView::SaveTab)->click();
    // Saving from the Save tab also closes the file view.
    EXPECT_FALSE(window->isFileViewShown());
    EXPECT_FALSE(project->state.ProjectModified);
    EXPECT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_TRUE(readText(file).contains("F002=1.30;"));
    // The earlier information sections are gone because this save declined the information.
    EXPECT_FALSE(readText(file).contains("[PROJECT NAME]"));

    // Opening a file with information shows it read-only first ("Open user information screen
    // after a file has been loaded").
    prompter.answerSave(dir.filePath("info"));
    // A separate file that keeps the information, so the Open below has something to show.
    prompter.answer(mbYes);
    whenShown<TUserInformation>([&](TUserInformation* d) { d->acceptButton()->click(); });
    window->action(Cmd::SaveAs)->trigger();
    ASSERT_TRUE(readText(dir.filePath("info.ZRVS")).contains("[PROJECT NAME]"));
    // The information is cleared first, so the name "Pump 3" after Open can only have come from
    // the file.
    project->clearProjectInformation();
    bool shownReadOnly = false;
    whenShown<TUserInformation>([&](TUserInformation* d) {
        // Collected into one flag and checked after exec returns: read-only, only Close visible,
        // and both the name field and the memo read-only.
        shownReadOnly = d->isReadOnly() && d->closeButton()->isVisible() && !d->acceptButton()->isVisible()
            && !d->cancelButton()->isVisible() && d->projectNameField()->isReadOnly()
            && d->informationMemo()->isReadOnly();
        EXPECT_EQ(d->projectNameField()->text(), "Pump 3");
        EXPECT_EQ(d->informationMemo()->toPlainText(), "Line one\nLine two");
        d->closeButton()->click();
    });
    prompter.answerOpen(dir.filePath("info.ZRVS"));
    window->action(Cmd::Open)->trigger();
    EXPECT_TRUE(shownReadOnly);
    EXPECT_EQ(project->state.ProjectName, "Pump 3");
    EXPECT_FALSE(prompter.unexpected());
}

TEST_F(ShellFixture, RecentDocumentsFoldersAndBrowse)
{
    start();
    QDir(dir.path()).mkdir("site");
    const QString siteFolder = QFileInfo(dir.filePath("site")).absoluteFilePath();
    // Two saved projects in two folders.
    prompter.answerSave(dir.filePath("a.ZRVS"));
    prompter.answer(mbNo);
    window->action(Cmd::SaveAs)->trigger();
    project->parameters.SetValue(sfRow(), 0, fx(1.25), true);
    prompter.answerSave(dir.filePath("site/b.ZRVS"));
    prompter.answer(mbNo);
    window->action(Cmd::SaveAs)->trigger();
    FileView* fv = window->fileView();

    // A recent document opens by path and closes the file view.
    project->RebuildCatalogue(false);
    window->showFileView();
    fv->setActiveTab(FileView::OpenTab);
    ASSERT_EQ(fv->recentProjectsList()->count(), 2);
    // The list signal is emitted directly, as a click on the item would.
    Q_EMIT fv->recentProjectsList()->itemClicked(fv->recentProjectsList()->item(0));
    EXPECT_FALSE(window->isFileViewShown());
    EXPECT_EQ(serviceFactor(), fx(1.25));
    EXPECT_EQ(window->shownTitle(), "ZRV Software: b.ZRVS");
    EXPECT_EQ(project->state.ProjectFileName, dir.filePath("site/b.ZRVS"));

    // A recent folder starts the Open dialog there; a cancelled dialog leaves the view open, and
    // the next dialog starts where the last one was left.
    prompter.answerOpen(dir.filePath("a.ZRVS"));
    window->action(Cmd::Open)->trigger();
    // The folder that the Open dialog was left in, remembered by the wiring.
    const QString openFolder = wiring->dialogFolders().openFolder();
    EXPECT_EQ(openFolder, QFileInfo(dir.path()).absoluteFilePath());
    window->showFileView();
    fv->setActiveTab(FileView::OpenTab);
    fv->selectLocation(FileView::Computer);
    QListWidgetItem* site = nullptr;
    // Recent folders keep their absolute path in Qt::UserRole, so the site folder is found by that
    // path.
    for (int i = 0; i < fv->recentFoldersList()->count(); ++i)
        if (fv->recentFoldersList()->item(i)->data(Qt::UserRole).toString() == siteFolder)
            site = fv->recentFoldersList()->item(i);
    ASSERT_NE(site, nullptr);
    Q_EMIT fv->recentFoldersList()->itemClicked(site);
    // Nothing was queued for this dialog, so it is cancelled, and the file view stays open.
    EXPECT_EQ(prompter.dialogs.back().folder, siteFolder);
    EXPECT_EQ(prompter.dialogs.back().caption, "Open ZRV File");
    EXPECT_TRUE(window->isFileViewShown());
    // "Browse" uses the dialog's own folder again.
    prompter.answerOpen(dir.filePath("site/b.ZRVS"));
    // Open asks about saving only if the project is modified, so an answer is queued only then.
    if (project->state.ProjectModified)
        prompter.answer(mbNo); // not saved before the open
    fv->findChild<QPushButton*>("BrowseButton")->click();
    // Browse starts in the remembered folder, not in site: the cancelled dialog did not change
    // where the last one was left.
    EXPECT_EQ(prompter.dialogs.back().folder, openFolder);
    EXPECT_FALSE(window->isFileViewShown());

    // A recent document that was deleted says so.
    QFile::remove(dir.filePath("a.ZRVS"));
    window->showFileView();
    fv->setActiveTab(FileView::OpenTab);
    // Rebuilt after the file was deleted; the missing file still appears in the list.
    fv->refreshLists();
    QListWidgetItem* gone = nullptr;
    for (int i = 0; i < fv->recentProjectsList()->count(); ++i)
        if (fv->recentProjectsList()->item(i)->data(Qt::UserRole).toString() == dir.filePath("a.ZRVS"))
            gone = fv->recentProjectsList()->item(i);
    ASSERT_NE(gone, nullptr);
    if (project->state.ProjectModified)
        prompter.answer(mbNo);
    Q_EMIT fv->recentProjectsList()->itemClicked(gone);
    EXPECT_EQ(prompter.texts().constLast(), msg::FileDoesNotExist);
    EXPECT_TRUE(window->isFileViewShown());
}

TEST_F(ShellFixture, LoadBackupKeepsNoFileNameAndOffersTheDownload)
{
    start();
    project->parameters.SetValue(sfRow(), 0, fx(1.25), true);
    prompter.answerSave(dir.filePath("unit"));
    prompter.answer(mbNo);
    window->action(Cmd::SaveAs)->trigger();
    const QString backup = dir.filePath("unit.ZRVB");
    // A backup is a copy of the project file with the ".ZRVB" extension.
    ASSERT_TRUE(QFile::copy(dir.filePath("unit.ZRVS"), backup));
    project->RebuildCatalogue(false);

    // From the file view's "Backup" location; the download is declined.
    window->showFileView();
    prompter.answerOpen(backup);
    prompter.answer(mbNo);
    // The view's signal is emitted directly, as choosing its "Backup" location would.
    Q_EMIT window->fileView()->backupChosen();
    EXPECT_EQ(prompter.dialogs.back().caption, "Open ZRV Backup File");
    EXPECT_EQ(serviceFactor(), fx(1.25));
    // The backup's values are loaded, but it does not become the project file. Only the title
    // names it.
    EXPECT_TRUE(project->state.ProjectFileName.isEmpty());
    EXPECT_EQ(window->shownTitle(), "ZRV Software: unit.ZRVB");
    EXPECT_FALSE(window->isFileViewShown());
    EXPECT_EQ(prompter.texts().constLast(), msg::DownloadBackupQuestion);

    // Accepting the download while offline opens the link setup first (not here yet).
    prompter.answerOpen(backup);
    // Yes to the download while offline leads to the link setup, which answers with its
    // not-available note.
    prompter.answer(mbYes);
    window->action(Cmd::LoadBackup)->trigger();
    EXPECT_EQ(prompter.texts().constLast(), "Communication Setup: not available yet");
    EXPECT_FALSE(prompter.unexpected());
}

TEST_F(ShellFixture, BackupAfterGoingOnline)
{
    start();
    int reads = 0;
    // Stands in for a parameter read: it counts its calls, sets the 1.25 marker and reports
    // success.
    auto readStarter = [&] {
        ++reads;
        project->parameters.SetValue(sfRow(), 0, fx(1.25), true);
        return true;
    };
    // "&No" (and closing the window) make no backup and read nothing.
    whenShown<TBackupView>([](TBackupView* v) {
        EXPECT_EQ(v->windowTitle(), "Backup Parameters");
        EXPECT_EQ(v->yesButton()->text(), "&Yes");
        EXPECT_EQ(v->noButton()->text(), "&No");
        v->noButton()->click();
    });
    // Returns false, and the starter is never called.
    EXPECT_FALSE(wiring->offerBackupAfterOnline(readStarter));
    whenShown<TBackupView>([](TBackupView* v) { v->close(); });
    EXPECT_FALSE(wiring->offerBackupAfterOnline(readStarter));
    EXPECT_EQ(reads, 0);

    // "&Yes": the starter's values are read, then saved under the name given, as ".ZRVB".
    whenShown<TBackupView>([](TBackupView* v) { v->yesButton()->click(); });
    // The name has no extension; the file is written as BACKUP.ZRVB.
    prompter.answerSave(dir.filePath("BACKUP"));
    prompter.answer(mbNo); // no project information
    EXPECT_TRUE(wiring->offerBackupAfterOnline(readStarter));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(prompter.dialogs.back().caption, "Save ZRV Program Files");
    EXPECT_EQ(prompter.dialogs.back().fileName, "BACKUP");
    EXPECT_TRUE(readText(dir.filePath("BACKUP.ZRVB")).contains("F002=1.25;"));

    // A failed read saves nothing.
    whenShown<TBackupView>([](TBackupView* v) { v->yesButton()->click(); });
    const auto dialogs = prompter.dialogs.size();
    // The starter reports failure, so no save dialog follows and the dialog count stays the same.
    EXPECT_FALSE(wiring->offerBackupAfterOnline([] { return false; }));
    EXPECT_EQ(prompter.dialogs.size(), dialogs);
    EXPECT_FALSE(prompter.unexpected());
}

TEST_F(ShellFixture, CommandLineParameterFileOpensAtStartup)
{
    {
        // A separate project and prompter write the file inside this block, so they are gone
        // before the fixture's window starts.
        Project other;
        other.selectFirmware(13);
        other.parameters.SetValue(other.parameters.roleRow(deiServiceFactor), 0, fx(1.2), true);
        ScriptedPrompter p;
        ParameterFileHooks none;
        ParameterFileCommands c(other, p, none);
        // Written without project information, so start-up opens the file without showing that
        // window.
        c.setProjectInfoMode(ProjectInfoMode::Omit);
        ASSERT_TRUE(c.WriteParameterFile(dir.filePath("my plant.ZRVS")));
    }
    // Set before start, so the file is loaded as the window starts.
    project->state.StartupFileName = dir.filePath("my plant.ZRVS");
    start();
    EXPECT_EQ(serviceFactor(), fx(1.2));
    EXPECT_EQ(project->state.ProjectFileName, dir.filePath("my plant.ZRVS"));
    EXPECT_EQ(window->shownTitle(), "ZRV Software: my plant.ZRVS");
    // A file named on the command line is a document the user opened: it is in the recent list.
    ASSERT_EQ(window->recentDocuments().documents().size(), 1u);
    EXPECT_EQ(window->recentDocuments().documents().front().path, dir.filePath("my plant.ZRVS"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ShellFixture, ProjectInfoCommandEditsTheProject)
{
    start();
    project->state.ProjectName = "Old";
    // Cancel keeps the project as it was.
    whenShown<TUserInformation>([&](TUserInformation* d) {
        EXPECT_EQ(d->windowTitle(), "Project Information");
        EXPECT_EQ(d->projectNameField()->text(), "Old");
        d->projectNameField()->setText("New");
        d->cancelButton()->click();
    });
    window->action(Cmd::ProjectInfo)->trigger();
    EXPECT_EQ(project->state.ProjectName, "Old");

    // 25 lines: the first 20 are kept. An over-long line is refused until it is shortened.
    QStringList lines;
    for (int i = 1; i <= 25; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    lines[2] = QString(81, u'x');
    whenShown<TUserInformation>([&](TUserInformation* d) {
        d->informationMemo()->setPlainText(lines.join(u'\n'));
        d->acceptButton()->click();
        EXPECT_TRUE(d->isVisible());
        QStringList fixed = lines;
        fixed[2] = QString(80, u'x');
        d->informationMemo()->setPlainText(fixed.join(u'\n'));
        d->acceptButton()->click();
    });
    window->action(Cmd::ProjectInfo)->trigger();
    EXPECT_EQ(prompter.texts(),
              QStringList({"Information line 3 has 81 characters; a line can hold at most 80. Please shorten it or "
                           "continue on the next line."}));
    EXPECT_EQ(project->state.ProjectInfo[2].LINE, QString(80, u'x'));
    EXPECT_EQ(project->state.ProjectInfo[19].LINE, "Line 20");
    // Accepting only the information lines left the project name as it was.
    EXPECT_EQ(project->state.ProjectName, "Old");
}

TEST(ProjectInformationCheck, WhatCannotBeStored)
{
    struct Case {
        ProjectInformation info;
        // An empty problem text means the case must pass.
        const char* problem; // empty: none
    };
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString(80, u'a');
    QStringList lateLong = twenty;
    lateLong << QString(200, u'b'); // the 21st line is dropped anyway
    // The cases cover the 80-character line limit and bracketed section names in the name, the
    // user name and the lines. Spaces around a section name are ignored, and a bracketed text that
    // is no section, such as "[Pump 3]", passes.
    const Case cases[] = {
        {{"Pump", "Smith", twenty}, ""},
        {{"Pump", "Smith", lateLong}, ""},
        {{"Pump", "Smith", {"ok", QString(81, u'c')}}, "Information line 2 has 81 characters"},
        {{" [info] ", "Smith", {}}, "The project name [info] is the name of a section"},
        {{"Pump", "[Flash No.]", {}}, "The user name [Flash No.] is the name of a section"},
        {{"Pump", "Smith", {"a", "  [PARAMETERS ZRV]"}}, "Information line 2 reads [PARAMETERS ZRV]"},
        {{"Pump", "Smith", {"[Pump 3]"}}, ""},
    };
    for (const Case& c : cases) {
        const QString problem = ProjectInformationProblem(c.info);
        // A C string whose first character is 0 is empty, so no problem is allowed.
        if (*c.problem == 0)
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.problem))) << problem.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Error Detected

TEST(CommErrorWindow, ButtonsKeysAndCaptions)
{
    // The form is built on its own, without a main window, so its behaviour is checked by itself.
    TErrForm form;
    EXPECT_EQ(form.windowTitle(), "Error Detected");
    EXPECT_EQ(form.headingLabel()->text(), "Communication Error");
    struct Button {
        QPushButton* b;
        const char* caption;
        const char* hint;
    };
    for (const Button& b : {Button{form.retryButton(), "&Retry", "Send command again"},
                            Button{form.abortButton(), "&Abort", "Abort transmission"},
                            Button{form.ignoreButton(), "&Ignore", "Ignore error and continue"}}) {
        EXPECT_EQ(b.b->text(), b.caption);
        EXPECT_EQ(b.b->toolTip(), b.hint);
    }

    struct Case {
        const char* name;
        bool allowIgnore;
        std::function<void(TErrForm*)> act;
        TVexModbus_ErrorEventAction expected;
    };
    // Retry, Ignore and Abort map to their own actions. Escape, closing the form, and Abort when
    // Ignore is not allowed all give meaAbort.
    const Case cases[] = {
        {"retry", true, [](TErrForm* d) { d->retryButton()->click(); }, meaRetry},
        {"ignore", true, [](TErrForm* d) { d->ignoreButton()->click(); }, meaIgnore},
        {"abort", true, [](TErrForm* d) { d->abortButton()->click(); }, meaAbort},
        {"escape", true, [](TErrForm* d) { QTest::keyClick(d, Qt::Key_Escape); }, meaAbort},
        {"closed", true, [](TErrForm* d) { d->close(); }, meaAbort},
        {"ignore not allowed", false,
         [](TErrForm* d) {
             EXPECT_FALSE(d->ignoreButton()->isEnabled());
             d->ignoreButton()->click(); // does nothing
             EXPECT_TRUE(d->isVisible());
             d->abortButton()->click();
         },
         meaAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        bool busy = false;
        whenShown<TErrForm>([&](TErrForm* d) {
            shown = d->textLabel()->text();
            busy = BusyCounter::busy();
            EXPECT_EQ(d->ignoreButton()->isEnabled(), c.allowIgnore);
            c.act(d);
        });
        // The call blocks on the modal form until the case's action closes it. The counter is busy
        // during the showing and idle again after it.
        EXPECT_EQ(form.communicationError("ZRV failed to respond.", c.allowIgnore), c.expected);
        EXPECT_EQ(shown, "ZRV failed to respond.");
        EXPECT_TRUE(busy);
        EXPECT_FALSE(BusyCounter::busy());
    }
}

TEST_F(ShellFixture, TheLinkAnswersItsErrorsThroughTheWindowsErrorForm)
{
    make();
    ModbusLink link;
    CommErrorHandler* handler = commErrorHandlerOf(*window);
    ASSERT_NE(handler, nullptr);
    // A second call returns the same handler, so the program has one error window.
    EXPECT_EQ(commErrorHandlerOf(*window), handler); // one window for the program
    link.setErrorHandler(handler);
    QString shown;
    whenShown<TErrForm>([&](TErrForm* d) {
        shown = d->textLabel()->text();
        EXPECT_EQ(d->parentWidget(), window.get());
        d->ignoreButton()->click();
    });
    // The transient busy code shows the form's own text, "ZRV busy.", not the text passed in.
    // Ignore is allowed, so the click gives meaIgnore.
    EXPECT_EQ(link.ModbusError(vmeSlaveDeviceBusy_Transient, "Slave device busy", true), meaIgnore);
    EXPECT_EQ(shown, "ZRV busy.");
}

// ---------------------------------------------------------------------------------------------
// Layout: no caption is cut off. With ZRV_SCREENSHOT_DIR set, the windows are also saved as
// pictures there (run under Xvfb for the real platform's fonts).

QStringList clippedTexts(QWidget* top)
{
    // For each visible button, and each label that does not wrap and has text, the width is
    // compared with the size hint. A wrapping label can grow in height, so it is not counted.
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        int needed = 0;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            needed = b->sizeHint().width();
            text = b->text();
        } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().isEmpty()) {
            needed = l->sizeHint().width();
            text = l->text();
        } else {
            continue;
        }
        // Recorded as the text with its width and the width it needs, e.g. "Accep&t (60 < 72)", so
        // a failure shows how much is missing.
        if (w->width() < needed)
            out << QStringLiteral("%1 (%2 < %3)").arg(text).arg(w->width()).arg(needed);
    }
    return out;
}

void settle(QWidget* w)
{
    w->show();
    // Several passes let the layouts and deferred resizes finish before any width is measured.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void savePicture(QWidget* w, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    // Without ZRV_SCREENSHOT_DIR, nothing is saved, and only the clipping checks run.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(QDir(folder).filePath(name)));
}

TEST_F(ShellFixture, DialogsShowEveryCaptionWhole)
{
    // Long texts make the information window lay out its widest fields.
    project->state.ProjectName = "Pump station 3, north intake";
    project->state.UserName = "J. Smith, commissioning";
    project->state.ProjectInfo[0].LINE = "Starter ZRV 4160 V, 300 A, bypass contactor";
    project->state.ProjectInfo[1].LINE = "Motor 250 kW, FLA 41 A, SF 1.15";
    project->state.ProjectInfo[2].LINE = "RTD 1-6 stator, 7-8 bearings";
    make();

    TPSetup* s = wiring->programProperties();
    settle(s);
    // Page 0 is saved without a number and later pages as _2, _3, so each picture matches the page
    // the user sees.
    for (int page = 0; page < TPSetup::kShownPages; ++page) {
        s->tabs()->setCurrentIndex(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(s), QStringList()) << "page " << page;
        savePicture(s, page == 0 ? "program_properties.png" : QStringLiteral("program_properties_%1.png").arg(page + 1));
    }
    s->hide();

    // Built directly with the factory password set, so no check box is needed to bring it up.
    TPasswordDlg password(PasswordSet::Factory, prompter, settings);
    settle(&password);
    EXPECT_EQ(clippedTexts(&password), QStringList());
    savePicture(&password, "password_dialog.png");

    TUserInformation info(prompter);
    // Modal windows are measured inside their own exec, after one more pass of events for layout.
    whenShown<TUserInformation>([&](TUserInformation* d) {
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(d), QStringList());
        savePicture(d, "project_information.png");
        d->cancelButton()->click();
    });
    info.execute(project->state, false);

    TErrForm err;
    whenShown<TErrForm>([&](TErrForm* d) {
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(d), QStringList());
        savePicture(d, "error_detected.png");
        d->abortButton()->click();
    });
    err.communicationError("ZRV failed to respond.", true);

    TBackupView backup;
    settle(&backup);
    EXPECT_EQ(clippedTexts(&backup), QStringList());
    savePicture(&backup, "backup_parameters.png");
}

} // namespace

// "Search": the dialog offers the last search text and the keywords; Enter searches, the text
// becomes the last search text and the overview shows the matching rows; "&Close" changes nothing.
TEST_F(ShellFixture, SearchDialogFiltersTheOverview)
{
    start();
    wiring->setLastSearchText(QStringLiteral("Ramp"));
    QString offered;
    QStringList keywords;
    // A zero-delay single shot fires inside the search dialog's modal loop once runCommand has
    // opened it.
    QTimer::singleShot(0, [&] {
        TSearchIt* d = parameterOverviewOf(*window)->searchDialog();
        ASSERT_NE(d, nullptr);
        offered = d->searchBox()->currentText();
        for (int i = 0; i < d->searchBox()->count(); ++i)
            keywords << d->searchBox()->itemText(i);
        d->searchBox()->setEditText(QStringLiteral("current"));
        savePicture(d, "parameter_search.png");
        // Return in the combo's line edit starts the search, as Enter would.
        QTest::keyClick(d->searchBox()->lineEdit(), Qt::Key_Return);
    });
    window->runCommand(Cmd::Search);
    EXPECT_EQ(offered, "Ramp");
    // 17 keywords, from "%" first to "Voltage" last.
    EXPECT_EQ(keywords.size(), 17);
    EXPECT_EQ(keywords.first(), "%");
    EXPECT_EQ(keywords.last(), "Voltage");
    EXPECT_EQ(wiring->lastSearchText(), "current");
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    OverviewView* view = parameterOverviewOf(*window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->logic().viewKind(), 9);
    const QAbstractItemModel* grid = view->logic().proxy();
    ASSERT_GT(grid->rowCount(), 0);
    // Some rows match "current", but fewer than the model holds, so the overview is filtered.
    EXPECT_LT(grid->rowCount(), view->logic().model()->rowCount());
    EXPECT_TRUE(prompter.messages.empty()) << prompter.texts().join('|').toStdString();

    // "&Close" keeps everything as it was.
    QTimer::singleShot(0, [&] {
        // "Trip" is typed and then discarded by Close. The last search text and the overview's
        // filter both stay "current".
        parameterOverviewOf(*window)->searchDialog()->searchBox()->setEditText(QStringLiteral("Trip"));
        parameterOverviewOf(*window)->searchDialog()->closeButton()->click();
    });
    window->runCommand(Cmd::Search);
    EXPECT_EQ(wiring->lastSearchText(), "current");
    EXPECT_EQ(view->logic().searchText(), "current");
}

// "Report Information": editable with Accept and Cancel, read-only with Close only.
TEST(ReportInformation, EditAndReadOnlyForms)
{
    // execute takes the lines and a read-only flag. It returns true for Accept or Close and false
    // for Cancel, and cancelled() tells the two true cases from Cancel.
    TUserInformation2 d;
    QStringList lines{"Pump 3", "Night shift"};
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(d.acceptButton()->isVisible());
        EXPECT_TRUE(d.cancelButton()->isVisible());
        EXPECT_FALSE(d.closeButton()->isVisible());
        EXPECT_EQ(d.windowTitle(), "Report Information");
        d.informationMemo()->setPlainText("Pump 3\nafter the bearing change");
        d.acceptButton()->click();
    });
    // Accept writes the memo back into lines, one entry per memo line.
    EXPECT_TRUE(d.execute(&lines, false));
    EXPECT_EQ(lines, (QStringList{"Pump 3", "after the bearing change"}));

    QTimer::singleShot(0, [&] {
        d.informationMemo()->setPlainText("thrown away");
        d.cancelButton()->click();
    });
    // Cancel leaves lines as they were and sets cancelled.
    EXPECT_FALSE(d.execute(&lines, false));
    EXPECT_TRUE(d.cancelled());
    EXPECT_EQ(lines.last(), "after the bearing change");

    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(d.informationMemo()->isReadOnly());
        EXPECT_FALSE(d.acceptButton()->isVisible());
        EXPECT_TRUE(d.closeButton()->isVisible());
        d.closeButton()->click();
    });
    // Read-only with Close only: execute returns true and cancelled is false.
    EXPECT_TRUE(d.execute(&lines, true));
    EXPECT_FALSE(d.cancelled());
}

// The start-up wizard in the main window, driven as a user would: opened from the ribbon, the
// firmware chosen offline, values typed into fields of every step, "Transfer and save parameters"
// into a parameter file, and "Transfer and write parameters to the starter" into a real zrv-sim
// read back with zrv-cli. With ZRV_SCREENSHOT_DIR set, every step is saved as a picture.
#include "link_rig.h"
#include "overview_view.h"
#include "link_wiring.h"
#include "main_window.h"
#include "parameter_file.h"
#include "program_settings.h"
#include "quick_setup_window.h"
#include "quick_setup_wiring.h"
#include "report_print.h"
#include "scripted_prompter.h"
#include "selection_dialog.h"
#include "shell_wiring.h"
#include "signal_table.h"
#include "text_file.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace zrv;
using namespace zrv::linktest;
using zrv::test::ScriptedPrompter;

namespace {

// Runs each step once its window is the active modal window.
class ModalScript : public QObject {
public:
    // The 5 ms timer keeps polling through every modal loop the test opens, since those loops
    // still process timer events.
    ModalScript()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start(5);
    }
    // find returns the window a step waits for; act runs once, with that window.
    void on(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
    {
        m_steps.push_back({std::move(find), std::move(act)});
    }
    bool done() const { return m_steps.empty(); }

private:
    // Only the front step is looked at, so steps run strictly in the order queued.
    void poll()
    {
        if (m_steps.empty())
            return;
        QWidget* w = m_steps.front().first();
        // A step fires only when its window is both the active modal widget and visible, that is,
        // once its modal loop runs.
        if (!w || w != QApplication::activeModalWidget() || !w->isVisible())
            return;
        // The step is taken off the queue before act runs: act may open further modal windows, and
        // polls made meanwhile must see the next step, not this one again.
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        step.second(w);
    }
    QTimer m_timer;
    std::deque<std::pair<std::function<QWidget*()>, std::function<void(QWidget*)>>> m_steps;
};

// What one step of the walk types: an edit box and the text, or a pick list and the item value.
struct Entry {
    TDependencyIndex role;
    QString text;  // edit box
    int item = -1; // pick list
};

class WizardWindows : public ::testing::Test {
protected:
    // One simulator serves every test of the suite, on a free port. Its counters keep adding up
    // across tests, so the tests compare differences.
    static void SetUpTestSuite()
    {
        sim = new Sim;
        ASSERT_TRUE(sim->start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim->error());
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    static Sim* sim;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every test points the program at its own settings file in the temporary folder.
        qputenv("ZRV_SETTINGS_FILE", settingsFile().toLocal8Bit());
        TReg reg(kSetupKeyPath, settingsFile());
        reg.WriteBoolean(kProgramSettingsSection, QStringLiteral("L8"), false);
        // The identification before a write shows no scan results.
        reg.WriteBoolean(kProgramSettingsSection, QStringLiteral("L12"), false);
        project = std::make_unique<Project>();
        project->state.ProgramFolder = dir.path();
        // The window holds a reference to the project, so the project is created first.
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
        installParameterOverview(*window);
        ShellWiring::install(*window, settingsFile());
        link = LinkWiring::install(*window, settingsFile());
        link->heartbeatTimer().stop();
        wizardWiring = QuickSetupWiring::install(*window);
        project->windowsReady = true;
        window->show();
        QElapsedTimer t;
        t.start();
        // Waits up to 10 s in 10 ms slices for the queued first-show steps.
        while (!window->firstShowDone() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(window->firstShowDone());
    }
    void TearDown() override
    {
        // The window goes before the project it refers to.
        window.reset();
        project.reset();
        qunsetenv("ZRV_SETTINGS_FILE");
        // Every busy section opened during the test was closed again.
        EXPECT_EQ(BusyCounter::value(), 0);
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("zrv.ini")); }
    QuickSetupWindow* wizard() const { return wizardWiring->wizardWindow(); }
    std::function<QWidget*()> wizardFinder() const
    {
        // The wizard is looked up again on each poll instead of being held.
        return [this] { return static_cast<QWidget*>(wizard()); };
    }
    int row(TDependencyIndex role) const { return project->parameters.roleRow(role); }
    fixed_t working(TDependencyIndex role) const
    {
        // The value in the column of the current control mode, the one the wizard edits.
        return project->parameters.GetValue(row(role), project->state.ControlModeColumn);
    }

    // Types the entries of one step as a user does: into the box and Enter, or the item picked.
    void type(const std::vector<Entry>& entries)
    {
        for (const Entry& e : entries) {
            if (e.item >= 0) {
                QComboBox* b = wizard()->comboBox(e.role);
                ASSERT_NE(b, nullptr);
                ASSERT_TRUE(b->isVisible());
                // The item is looked up by its data value, not by its position in the list.
                const int index = b->findData(e.item);
                ASSERT_GE(index, 0) << e.item;
                b->setCurrentIndex(index);
                continue;
            }
            QLineEdit* box = wizard()->editBox(e.role);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->isVisible()) << qPrintable(box->objectName());
            // Focus, select all, Backspace, typing and Return together make the same key events as
            // a user replacing the field.
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, e.text);
            QTest::keyClick(box, Qt::Key_Return);
        }
    }
    // Everything of the page is inside it (nothing needs scrolling) and no caption is cut.
    void expectPageFits(int page)
    {
        // A few event passes let the page's layouts settle before sizes are measured.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QWidget* p = wizard()->pages()->widget(page);
        const QRect area = p->rect();
        for (QWidget* w : p->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(p))
                continue;
            // Inside this if, area names the scroll area; outside it, area is the page rectangle.
            // A scroll area fits when its bar has nothing to scroll (maximum 0).
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                QCoreApplication::processEvents();
                EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << page << ' ' << qPrintable(area->objectName());
            }
            bool scrolled = false;
            // Widgets placed inside any scroll area of the page are skipped here.
            for (QWidget* up = w->parentWidget(); up && up != p; up = up->parentWidget())
                scrolled = scrolled || qobject_cast<QScrollArea*>(up);
            if (scrolled)
                continue; // judged by its area's scroll bar
            // The widget's rectangle in page coordinates must lie within the page.
            const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
            EXPECT_TRUE(area.contains(r)) << page << ' ' << qPrintable(w->objectName());
            // A label that does not wrap must be at least as wide as its text needs, so the
            // caption is not cut.
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap())
                EXPECT_GE(l->width(), l->sizeHint().width()) << qPrintable(l->text());
            if (auto* b = qobject_cast<QComboBox*>(w))
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << qPrintable(b->objectName());
        }
        // The whole window must fit in 1280 × 860 pixels, frame included.
        EXPECT_LE(wizard()->frameGeometry().width(), 1280);
        EXPECT_LE(wizard()->frameGeometry().height(), 860);
    }
    void savePicture(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        EXPECT_TRUE(wizard()->grab().save(QDir(folder).filePath(name)));
    }
    // Walks steps 1 to 5 typing the entries of each, then shows the confirmation.
    void walk(const std::vector<std::vector<Entry>>& steps, bool pictures)
    {
        // The wizard has five input steps; each needs its own list of entries.
        ASSERT_EQ(steps.size(), 5u);
        for (int page = 0; page < 5; ++page) {
            ASSERT_EQ(wizard()->pages()->currentIndex(), page);
            // Each step shows the heading from the wizard's step table.
            EXPECT_EQ(wizard()->headingLabel(page)->text(), QuickSetupSteps()[static_cast<std::size_t>(page)].heading);
            type(steps[static_cast<std::size_t>(page)]);
            expectPageFits(page);
            if (pictures)
                savePicture(QStringLiteral("quick_setup_step%1.png").arg(page + 1));
            QTest::mouseClick(wizard()->nextButton(), Qt::LeftButton);
        }
        // After five Next clicks the confirmation page shows, and Next is hidden there.
        ASSERT_EQ(wizard()->pages()->currentIndex(), kQuickSetupConfirmationPage);
        EXPECT_FALSE(wizard()->nextButton()->isVisible());
        expectPageFits(kQuickSetupConfirmationPage);
        if (pictures)
            savePicture(QStringLiteral("quick_setup_step6.png"));
    }
    // The value a parameter file holds for a row ("SaveId=value;").
    static std::optional<fixed_t> fileValue(const QString& path, const QString& saveId)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Takes the first line that starts with the id and '=', keeps the text up to the first ';'
        // and parses it. For "LV=6600;" and id "LV" it reads "6600". Requiring the '=' keeps "LV"
        // from matching "LV2=".
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QString l = QString::fromLatin1(line).trimmed();
            if (!l.startsWith(saveId + u'='))
                continue;
            const QString v = l.mid(saveId.size() + 1).section(u';', 0, 0).trimmed();
            if (const auto x = Fixed::parse(v))
                return x->raw();
        }
        // No such line, a value that does not parse, or a file that cannot be opened all give
        // nullopt.
        return std::nullopt;
    }
    QString saveId(TDependencyIndex role) const { return project->parameters.row(row(role))->SaveId; }
    // Reads node 247's counter by name from the simulator; a name it does not report gives 0.
    int counter(const char* name) { return sim->counters(247).value(QString::fromLatin1(name)).toInt(); }

    QTemporaryDir dir;
    std::unique_ptr<Project> project;
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> window;
    LinkWiring* link = nullptr;
    QuickSetupWiring* wizardWiring = nullptr;
    ModalScript script;
};
Sim* WizardWindows::sim = nullptr;

// Five steps, one entry list each; entries with {} as text pick list items. "Off" is typed into a
// numeric box.
const std::vector<std::vector<Entry>> kSavedSteps = {
    {{deiLineVoltage, "6600"}, {deiNemaDesign, {}, 3}},
    {{deiVoltageRampTime1, "25"}, {deiStartRamp2, {}, 2}},
    {{deiImbalanceTripDelay, "5.5"}, {deiGroundFaultAlarmLevel, "Off"}},
    {{deiTachAccelTripDelay, "12"}},
    {{deiThermostatInput4TimeDelay, "9"}, {deiAnalogOutput1, {}, 2}},
};

} // namespace

TEST_F(WizardWindows, OfflineFromTheRibbonWalkEveryStepAndSave)
{
    const QString file = dir.filePath(QStringLiteral("wizard.ZRVS"));
    prompter.answer(mbOk); // "Please select ZRV Firmware Version ..."
    // First the firmware choice opens as a modal dialog and is accepted.
    script.on([] { return QApplication::activeModalWidget() ? qobject_cast<TCtrlMethDialog*>(QApplication::activeModalWidget()) : nullptr; },
              [](QWidget* w) { QTest::mouseClick(static_cast<TCtrlMethDialog*>(w)->acceptButton(), Qt::LeftButton); });
    bool walked = false;
    script.on(wizardFinder(), [&](QWidget*) {
        EXPECT_EQ(wizard()->windowTitle(), "Start-up Wizard");
        walk(kSavedSteps, true);
        // Messages from the walk are cleared, so the checks below index only the save's prompts.
        prompter.messages.clear();
        prompter.answer(mbYes); // to program memory
        prompter.answer(mbYes); // to disk
        prompter.answer(mbNo);  // project information before saving
        prompter.answerSave(file);
        prompter.answer(mbYes); // exit
        walked = true;
        // GO runs the save prompts in a nested loop, using the queued answers in the order given.
        QTest::mouseClick(wizard()->saveGoButton(), Qt::LeftButton);
    });
    // trigger returns only after the wizard has closed, so walked and the queue can be checked
    // right after.
    window->action(Cmd::StartupWizard)->trigger();
    EXPECT_TRUE(walked);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(wizard()->isVisible());
    EXPECT_EQ(prompter.texts().value(0), qsmsg::TransferToProgram);
    EXPECT_EQ(prompter.texts().value(1), qsmsg::SaveToDisk);
    EXPECT_EQ(prompter.texts().last(), qsmsg::ExitWizard);

    // The project and the file hold every value typed.
    ASSERT_TRUE(QFile::exists(file));
    const struct {
        TDependencyIndex role;
        fixed_t value;
    } expected[] = {{deiLineVoltage, fx(6600)},        {deiNemaDesign, fx(3)},
                    {deiVoltageRampTime1, fx(25)},     {deiStartRamp2, fx(2)},
                    {deiImbalanceTripDelay, fx(5.5)},  {deiTachAccelTripDelay, fx(12)},
                    {deiThermostatInput4TimeDelay, fx(9)}, {deiAnalogOutput1, fx(2)},
                    {deiGroundFaultAlarmLevel, project->parameters.row(row(deiGroundFaultAlarmLevel))->DisabledValue}};
    for (const auto& e : expected) {
        EXPECT_EQ(working(e.role), e.value) << DependencyName(e.role).toStdString();
        EXPECT_EQ(fileValue(file, saveId(e.role)), e.value) << DependencyName(e.role).toStdString();
    }
}

TEST_F(WizardWindows, WriteEveryStepToTheStarterAndReadItBack)
{
    const quint16 port = sim->port(QStringLiteral("tcp"));
    ASSERT_TRUE(link->link().OpenDirect(fastTcp(port), 4, false));
    const std::vector<std::vector<Entry>> steps = {
        {{deiLineVoltage, "4800"}, {deiInsulationClass, {}, 6}},
        {{deiInitialVoltage1, "35"}, {deiCurrentLimit2, "420"}},
        {{deiOverCurrentTripDelay, "3.5"}, {deiPhaseLossTrip, {}, 0}},
        {{deiTachUnderspeedTripPT, "1500"}},
        {{deiAnalogOutput2_20mA, "2000"}, {deiExternalInput2TimeDelay, "15"}},
    };
    // Counts before the test, since the shared simulator's counters carry over from earlier tests.
    const int access = counter("access"), commits = counter("commits");
    bool walked = false;
    script.on(wizardFinder(), [&](QWidget*) {
        walk(steps, false);
        prompter.messages.clear();
        prompter.answer(mbYes); // "Overwrite ZRV settings?"
        prompter.answer(mbYes); // exit
        walked = true;
        QTest::mouseClick(wizard()->writeGoButton(), Qt::LeftButton);
    });
    window->runCommand(Cmd::StartupWizard);
    ASSERT_TRUE(walked);
    // Only two questions came: overwrite and exit.
    EXPECT_EQ(prompter.texts(), (QStringList{cmdmsg::OverwriteQuestion, qsmsg::ExitWizard}));
    EXPECT_FALSE(wizard()->isVisible());
    // The full write: the rating rows ahead of the rest, each with its commit, after one access code.
    const ParameterTable& t = project->parameters;
    int ratingWrites = 0;
    for (TDependencyIndex r : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                               deiTemperatureUnits})
        if (const int n = t.roleRow(r); n > 0 && !link->transfer().WriteList(n, n, project->state.ControlModeColumn).empty())
            ++ratingWrites;
    EXPECT_EQ(counter("access") - access, 1);
    // One commit per rating row written, plus one for all other rows.
    EXPECT_EQ(counter("commits") - commits, 1 + ratingWrites);
    EXPECT_EQ(counter("uncommitted"), 0);

    // zrv-cli reads the starter: it holds every value typed.
    const QString out = dir.filePath(QStringLiteral("readback.ZRVS"));
    // The command-line tool reads the starter into a parameter file, using its own settings file.
    const CliResult r = runCli({QStringLiteral("read"), QStringLiteral("--link"),
                                QStringLiteral("tcp://127.0.0.1:%1").arg(port), QStringLiteral("--out"), out},
                               dir.filePath(QStringLiteral("cli.ini")));
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const struct {
        TDependencyIndex role;
        fixed_t value;
    } expected[] = {{deiLineVoltage, fx(4800)},       {deiInsulationClass, fx(6)},   {deiInitialVoltage1, fx(35)},
                    {deiCurrentLimit2, fx(420)},      {deiOverCurrentTripDelay, fx(3.5)}, {deiPhaseLossTrip, fx(0)},
                    {deiTachUnderspeedTripPT, fx(1500)}, {deiAnalogOutput2_20mA, fx(2000)},
                    {deiExternalInput2TimeDelay, fx(15)}};
    for (const auto& e : expected) {
        EXPECT_EQ(working(e.role), e.value) << DependencyName(e.role).toStdString();
        EXPECT_EQ(fileValue(out, saveId(e.role)), e.value) << DependencyName(e.role).toStdString();
    }
}

// The last value typed is still in its box when GO is pressed from the keyboard: it is refused
// with its range, and nothing reaches the project or the starter.
TEST_F(WizardWindows, AnOutOfRangeValueTypedLastAndGoByKeyboardIsRefused)
{
    const quint16 port = sim->port(QStringLiteral("tcp"));
    ASSERT_TRUE(link->link().OpenDirect(fastTcp(port), 4, false));
    // Counts before the test, to show that the refused write sent nothing.
    const int writes = counter("writes"), access = counter("access");
    const fixed_t voltage = working(deiLineVoltage);
    bool done = false;
    script.on(wizardFinder(), [&](QWidget*) {
        // Committed with Return, but it must still not reach the project, because the whole write
        // is refused.
        type({{deiLineVoltage, "5000"}});
        // Space on Next moves on, as a keyboard user would, up to step 5.
        for (int page = 0; page < 4; ++page)
            QTest::keyClick(wizard()->nextButton(), Qt::Key_Space);
        QLineEdit* box = wizard()->editBox(deiDualRampInput3TimeDelay);
        box->setFocus();
        box->selectAll();
        // No Return follows, so "75" is still only text in the box when the wizard moves on.
        QTest::keyClicks(box, "75"); // 0 to 60 sec, not left
        // Next still leads to the confirmation page.
        QTest::keyClick(wizard()->nextButton(), Qt::Key_Space);
        EXPECT_EQ(wizard()->pages()->currentIndex(), kQuickSetupConfirmationPage);
        prompter.messages.clear();
        wizard()->writeGoButton()->setFocus();
        // GO from the keyboard checks the value left in the box and refuses it.
        QTest::keyClick(wizard()->writeGoButton(), Qt::Key_Space);
        ASSERT_EQ(prompter.messages.size(), 1u);
        // The message gives the row title, the text typed, the range and the limit it was set to.
        EXPECT_EQ(prompter.messages[0].text,
                  qsmsg::valueRefused(project->parameters.row(row(deiDualRampInput3TimeDelay))->Title, "75",
                                      "0 to 60 sec", "60 sec"));
        // The step with the value is shown, its box holds the limit.
        EXPECT_EQ(wizard()->pages()->currentIndex(), 4);
        EXPECT_EQ(box->text(), "60");
        EXPECT_TRUE(wizard()->isVisible());
        done = true;
        QTest::mouseClick(wizard()->closeButton(), Qt::LeftButton);
    });
    window->runCommand(Cmd::StartupWizard);
    ASSERT_TRUE(done);
    // The value committed earlier did not reach the project either.
    EXPECT_EQ(working(deiLineVoltage), voltage);
    EXPECT_EQ(counter("writes"), writes);
    EXPECT_EQ(counter("access"), access);
}

// "&Print Page" prints the window without its button row on a landscape page.
TEST_F(WizardWindows, PrintPageIsTheWindowOnALandscapePage)
{
    wizard()->show();
    QCoreApplication::processEvents();
    const report::Report r = wizard()->pageReport();
    EXPECT_EQ(r.page.orientation, report::Orientation::Landscape);
    // The window's own button row stays visible; only the printed page leaves it out.
    EXPECT_TRUE(wizard()->buttonRow()->isVisible());
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(report::printReport(r, printer));
    QProcess info;
    // pdfinfo reports the page size, width first.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(text);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(text);
    // A page wider than tall is landscape.
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
    QProcess toText;
    // pdftotext writes the text to standard output ("-"), where the title must be found.
    toText.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(toText.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(toText.readAllStandardOutput()).contains(QStringLiteral("Start-up Wizard")));
    wizard()->logic().CloseClick();
}

// Before the wizard opens: offline, Abort at the firmware question ends the command; on a network
// that has not been scanned, No to the scan ends it too. The wizard does not open.
TEST_F(WizardWindows, TheChoicesBeforeTheWizardCanEndTheCommand)
{
    // Abort answers the firmware question, and the command ends before the wizard.
    prompter.answer(mbAbort);
    window->runCommand(Cmd::StartupWizard);
    EXPECT_EQ(prompter.texts(), QStringList{qsmsg::SelectFirmware});
    EXPECT_FALSE(wizard()->isVisible());

    Sim network;
    // A second simulator with two nodes, 2 and 5, stands for a network.
    ASSERT_TRUE(network.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                               QStringLiteral("2,5")}))
        << qPrintable(network.error());
    ASSERT_TRUE(link->link().OpenDirect(fastTcp(network.port(QStringLiteral("tcp"))), 14, false));
    ASSERT_TRUE(link->link().IsMultiDrop());
    prompter.messages.clear();
    // No answers the question that the network has not been scanned.
    prompter.answer(mbNo);
    window->runCommand(Cmd::StartupWizard);
    EXPECT_EQ(prompter.texts(), QStringList{netmsg::NotScanned});
    EXPECT_FALSE(wizard()->isVisible());
    EXPECT_TRUE(prompter.scriptUsed());
}

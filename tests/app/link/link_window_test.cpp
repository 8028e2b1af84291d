// The link's windows in the main window, driven as a user would against a real zrv-sim on
// loopback: the communication setup with its test panel, the online button and the connection
// question, read, a single write from the page editor, compare, the "Data Transfer" window and its
// abort, a scanned network with the node picker and "Go!", and quitting with the save questions.
#include "busy_counter.h"
#include "comm_error_window.h"
#include "comm_setup_window.h"
#include "led_lamp.h"
#include "link_settings.h"
#include "link_rig.h"
#include "link_wiring.h"
#include "main_window.h"
#include "overview_view.h"
#include "page_editor_dialog.h"
#include "parameter_file.h"
#include "program_settings.h"
#include "project_information_window.h"
#include "scan_windows.h"
#include "scripted_prompter.h"
#include "selection_dialog.h"
#include "shell_wiring.h"
#include "transfer_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace zrv;
using namespace zrv::linktest;
using zrv::test::ScriptedPrompter;

namespace {

// Acts on the program's modal windows in the order given: each step runs once its window is the
// active modal window. The progress window's labels are recorded as they show.
class WindowScript : public QObject {
public:
    WindowScript()
    {
        connect(&m_timer, &QTimer::timeout, this, &WindowScript::poll);
        m_timer.start(5);
    }
    void on(const QString& name, std::function<QWidget*()> find, std::function<void(QWidget*)> act)
    {
        m_steps.push_back({name, std::move(find), std::move(act)});
    }
    // The progress window, watched while it is shown (it is not scripted).
    void watchTransfer(TStatusWinWindow* w)
    {
        m_transfer = w;
        w->installEventFilter(this);
    }
    QStringList pending() const
    {
        QStringList out;
        for (const Step& s : m_steps)
            out << s.name;
        return out;
    }
    QStringList transferLabels;
    std::function<void(TStatusWinWindow*)> whileTransferShown;
    // Modal windows no step was waiting for: closed after a while so that the test fails
    // instead of hanging.
    QStringList unexpectedWindows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_transfer && event->type() == QEvent::Show)
            transferLabels << m_transfer->infoLabel()->text();
        return QObject::eventFilter(watched, event);
    }

private:
    struct Step {
        QString name;
        std::function<QWidget*()> find;
        std::function<void(QWidget*)> act;
    };
    void poll()
    {
        if (m_transfer && m_transfer->isVisible() && whileTransferShown) {
            auto f = std::move(whileTransferShown);
            whileTransferShown = nullptr;
            f(m_transfer);
        }
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* w = m_steps.empty() ? nullptr : m_steps.front().find();
        if (!w || w != modal || !w->isVisible()) {
            watchStray(modal);
            return;
        }
        m_stray = nullptr;
        Step s = std::move(m_steps.front());
        m_steps.pop_front();
        s.act(w);
    }
    void watchStray(QWidget* modal)
    {
        if (!modal || modal == m_transfer || !modal->isVisible()) {
            m_stray = nullptr;
            return;
        }
        if (modal != m_stray) {
            m_stray = modal;
            m_strayTime.start();
        } else if (m_strayTime.elapsed() > 15000) {
            unexpectedWindows << QString::fromLatin1(modal->metaObject()->className()) + u' ' + modal->windowTitle();
            m_stray = nullptr;
            modal->close();
        }
    }
    QTimer m_timer;
    std::deque<Step> m_steps;
    TStatusWinWindow* m_transfer = nullptr;
    QPointer<QWidget> m_stray;
    QElapsedTimer m_strayTime;
};

template <class T>
std::function<QWidget*()> modalOf()
{
    return [] { return qobject_cast<T*>(QApplication::activeModalWidget()); };
}

class LinkWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        single = new Sim;
        ASSERT_TRUE(single->start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(single->error());
        // A gateway in front of a network of three: the addresses without a starter answer
        // "gateway target failed to respond" at once.
        network = new Sim;
        ASSERT_TRUE(network->start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                                    QStringLiteral("2,5,7"), QStringLiteral("--fault"),
                                    QStringLiteral("exception=11@node=1,node=3-4,node=6,node=8-254")}))
            << qPrintable(network->error());
    }
    static void TearDownTestSuite()
    {
        delete single;
        delete network;
        single = network = nullptr;
    }
    static Sim* single;
    static Sim* network;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedEnv = qgetenv("ZRV_SETTINGS_FILE");
        hadEnv = qEnvironmentVariableIsSet("ZRV_SETTINGS_FILE");
        // Nothing of the user's is read or written.
        qputenv("ZRV_SETTINGS_FILE", settingsFile().toLocal8Bit());
        // No project information window after opening a file: the tests are about the link.
        TReg reg(kSetupKeyPath, settingsFile());
        reg.WriteBoolean(kProgramSettingsSection, QStringLiteral("L8"), false);
    }
    void TearDown() override
    {
        window.reset();
        project.reset();
        if (hadEnv)
            qputenv("ZRV_SETTINGS_FILE", savedEnv);
        else
            qunsetenv("ZRV_SETTINGS_FILE");
        EXPECT_EQ(BusyCounter::value(), 0);
        EXPECT_TRUE(script.unexpectedWindows.isEmpty()) << qPrintable(script.unexpectedWindows.join(u','));
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("zrv.ini")); }
    void setProgramSetting(const QString& name, bool on)
    {
        TReg reg(kSetupKeyPath, settingsFile());
        reg.WriteBoolean(kProgramSettingsSection, name, on);
    }

    // The main window as the program makes it, without showing it yet.
    void make()
    {
        project = std::make_unique<Project>();
        project->state.ProgramFolder = dir.path();
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
        installParameterOverview(*window);
        window->terminate = [this] { terminated = true; };
        ShellWiring::install(*window, settingsFile());
        wiring = LinkWiring::install(*window, settingsFile());
        wiring->heartbeatTimer().stop(); // ticked by hand where a test wants it
        script.watchTransfer(wiring->transferWindow());
        project->windowsReady = true;
    }
    void start()
    {
        if (!window)
            make();
        window->show();
        ASSERT_TRUE(waitFor([this] { return window->firstShowDone(); }));
        QCoreApplication::processEvents();
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    // The setup window filled for a loopback Modbus TCP link: single (4) or network (14).
    void scriptSetup(quint16 port, int identifier)
    {
        script.on(QStringLiteral("setup"), [this] { return static_cast<QWidget*>(wiring->setupWindow()); },
                  [port, identifier](QWidget* w) {
                      auto* s = static_cast<TSerialSetupWindow*>(w);
                      s->pages()->setCurrentIndex(1);
                      s->connectionButton(identifier)->setChecked(true);
                      s->protocolBox()->setCurrentIndex(0);
                      s->ipAddressEdit()->setText(QStringLiteral("127.0.0.1"));
                      s->tcpPortEdit()->setText(QString::number(port));
                      s->ipTransmitDelayEdit()->setText(QStringLiteral("10"));
                      s->ipResponseDelayEdit()->setText(QStringLiteral("10"));
                      QTest::mouseClick(s->acceptButton(), Qt::LeftButton);
                  });
    }
    // The link opened straight on loopback with short pauses and time-outs (the setup window's
    // own path is driven by the tests above, at the pace its fields allow).
    void openFast(quint16 port, int identifier)
    {
        ASSERT_TRUE(wiring->link().OpenDirect(fastTcp(port), identifier, false));
        wiring->showNetworkToolbar(wiring->link().IsMultiDrop());
    }
    QString stored(const QString& name) const
    {
        const TReg reg(kComSettingsKeyPath, settingsFile());
        return reg.ReadString(kComSettingsSection, name, QStringLiteral("<none>"));
    }
    int flaRow() const { return project->parameters.roleRow(deiMotorFla); }
    fixed_t working(int row) const { return project->parameters.GetValue(row, project->state.ControlModeColumn); }
    OverviewView* overview() const { return parameterOverviewOf(*window); }
    // A mouse press on an item of the network tree window, as the user's click.
    static void pressTreeItem(TNwTWindow* t, const QString& text)
    {
        QTreeWidgetItem* item = t->itemWithText(text);
        ASSERT_NE(item, nullptr) << qPrintable(text);
        const QPoint p = t->treeWidget()->visualItemRect(item).center();
        QTest::mouseClick(t->treeWidget()->viewport(), Qt::LeftButton, {}, p);
    }

    QTemporaryDir dir;
    QByteArray savedEnv;
    bool hadEnv = false;
    std::unique_ptr<Project> project;
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> window;
    LinkWiring* wiring = nullptr;
    WindowScript script;
    bool terminated = false;
};
Sim* LinkWindows::single = nullptr;
Sim* LinkWindows::network = nullptr;

} // namespace

TEST_F(LinkWindows, OpenGoOnlineReadWriteFromTheEditorCompareAndQuit)
{
    const quint16 port = single->port(QStringLiteral("tcp"));
    // A parameter file of the starter's firmware with a motor FLA of 120.
    const QString file = dir.filePath(QStringLiteral("pump.ZRVS"));
    {
        Project p;
        p.selectFirmware(13);
        p.parameters.SetValue(p.parameters.roleRow(deiMotorFla), p.state.ControlModeColumn, fx(120), true);
        QuietPrompter quiet;
        ASSERT_TRUE(WriteParameterFileContents(p, quiet, file, true));
    }
    start();
    EXPECT_EQ(window->action(Cmd::Online)->text(), "OFF&LINE");
    EXPECT_EQ(window->statusPanel(2)->text(), " OFFLINE, SINGLE");

    // Open the file.
    prompter.answerOpen(file);
    window->runCommand(Cmd::Open);
    const int fla = flaRow();
    EXPECT_EQ(working(fla), fx(120));

    // Online through the setup window; the connection question, the scan results (hidden from
    // now on) and the backup offer (declined) follow.
    scriptSetup(port, 4);
    prompter.answer(mbYes);
    QString series, version;
    script.on(QStringLiteral("scan results"), modalOf<TWinVDialog>(), [&](QWidget* w) {
        auto* d = static_cast<TWinVDialog*>(w);
        EXPECT_EQ(d->windowTitle(), "Scan Results");
        series = d->seriesLabel()->text();
        version = d->versionLabel()->text();
        d->hideBox()->setChecked(true);
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    });
    script.on(QStringLiteral("backup"), modalOf<TBackupView>(),
              [](QWidget* w) { QTest::mouseClick(static_cast<TBackupView*>(w)->noButton(), Qt::LeftButton); });
    window->runCommand(Cmd::Online);
    EXPECT_TRUE(script.pending().isEmpty()) << qPrintable(script.pending().join(u','));
    EXPECT_TRUE(project->state.Online);
    EXPECT_EQ(window->action(Cmd::Online)->text(), "ON&LINE");
    EXPECT_EQ(window->action(Cmd::Online)->toolTip(), "Click here to go Offline!");
    EXPECT_EQ(window->statusPanel(2)->text(), " ONLINE, SINGLE");
    EXPECT_EQ(prompter.texts(), QStringList({linkcmdmsg::ConnectedText}));
    EXPECT_EQ(series, "ZRV");
    EXPECT_EQ(version, "7.46");
    EXPECT_FALSE(project->flags.ShowScanResults);
    EXPECT_EQ(working(fla), fx(120)); // the same firmware: the project stays as it was
    // The accepted settings are stored.
    EXPECT_EQ(stored(QStringLiteral("MEDIUM")), "1");
    EXPECT_EQ(stored(QStringLiteral("ModbusTcp_Host")), "127.0.0.1");
    EXPECT_EQ(stored(QStringLiteral("ModbusTcp_Port")), QString::number(port));

    // The heartbeat reads the relay status and blinks its lamp.
    EXPECT_EQ(wiring->heartbeat().Tick(), LinkHeartbeat::TickResult::Read);
    EXPECT_FALSE(window->lamp(TMainForm::HeartbeatLamp)->isHidden());
    EXPECT_TRUE(window->lamp(TMainForm::HeartbeatLamp)->isOn());

    // Read from the starter: its values replace the file's, after the offer to save the
    // project they replace (declined).
    prompter.answer(mbNo);
    window->runCommand(Cmd::Read);
    EXPECT_EQ(script.transferLabels, QStringList({xfermsg::Receiving}));
    EXPECT_EQ(working(fla), project->parameters.GetValue(fla, DefaultColumn));
    EXPECT_NE(working(fla), fx(120));
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Save ZRV active parameter settings?"));
    EXPECT_EQ(prompter.messages.size(), 2u);

    // One value edited in the page editor and written to the starter.
    script.transferLabels.clear();
    bool editorSeen = false;
    script.on(QStringLiteral("editor"), [this] { return static_cast<QWidget*>(overview()->editorDialog()); },
              [&](QWidget*) {
                  PageEditorDialog* d = overview()->editorDialog();
                  EXPECT_TRUE(d->writeButton()->isVisible());
                  QLineEdit* e = d->editBox(fla);
                  ASSERT_NE(e, nullptr);
                  e->setFocus();
                  e->selectAll();
                  QTest::keyClicks(e, "150");
                  editorSeen = true;
                  QTest::mouseClick(d->writeButton(), Qt::LeftButton);
              });
    overview()->logic().openEditor(fla, false);
    EXPECT_TRUE(editorSeen);
    EXPECT_FALSE(overview()->editorDialog()->isVisible());
    // The rating rows that go ahead of the FLA each have their own write.
    EXPECT_FALSE(script.transferLabels.isEmpty());
    EXPECT_EQ(script.transferLabels.count(xfermsg::Transferring), script.transferLabels.size());
    EXPECT_EQ(working(fla), fx(150));

    // Compare: the starter now holds 150.
    script.transferLabels.clear();
    window->runCommand(Cmd::Compare);
    EXPECT_EQ(script.transferLabels, QStringList({xfermsg::Receiving}));
    EXPECT_EQ(project->parameters.GetValue(fla, ReadColumn), fx(150));
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    EXPECT_TRUE(overview()->logic().starterColumnsShown());
    EXPECT_EQ(overview()->logic().viewKind(), ovkComparison);
    EXPECT_EQ(prompter.messages.size(), 2u) << qPrintable(prompter.texts().join(u'|'));

    // Compare a file: the file becomes the project (the edited one offered for saving first,
    // declined) and is compared with the starter.
    script.transferLabels.clear();
    prompter.answer(mbNo);
    prompter.answerOpen(file);
    window->runCommand(Cmd::CompareFile);
    EXPECT_EQ(script.transferLabels, QStringList({xfermsg::Receiving}));
    EXPECT_EQ(working(fla), fx(120));
    EXPECT_EQ(project->parameters.GetValue(fla, ReadColumn), fx(150));
    EXPECT_EQ(window->shownTitle(), "ZRV Software: pump.ZRVS");
    EXPECT_EQ(overview()->logic().viewKind(), ovkComparison);
    EXPECT_EQ(prompter.messages.size(), 3u) << qPrintable(prompter.texts().join(u'|'));

    // Quit: both questions, the project saved under a new name, the link closed.
    const QString saved = dir.filePath(QStringLiteral("after.ZRVS"));
    prompter.answer(mbOk);
    prompter.answer(mbYes);
    prompter.answer(mbNo);
    prompter.answerSave(saved);
    window->runCommand(Cmd::Quit);
    EXPECT_TRUE(terminated);
    EXPECT_EQ(prompter.texts().mid(3),
              QStringList({QStringLiteral("End ZRV Software?"), QStringLiteral("Save ZRV active parameter settings?"),
                           QStringLiteral("Would you like to change or view the project information before saving "
                                          "this file?")}));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(project->state.Online);
    EXPECT_EQ(window->action(Cmd::Online)->text(), "OFF&LINE");
    EXPECT_EQ(stored(QStringLiteral("ModbusTcp_Port")), QString::number(port));
    EXPECT_FALSE(prompter.unexpected());
    EXPECT_TRUE(prompter.scriptUsed());
}

TEST_F(LinkWindows, SetupWindowFieldRulesTestPanelAndCancel)
{
    start();
    const quint16 port = single->port(QStringLiteral("tcp"));
    QStringList labels;
    bool onlineAfterTest = false;
    script.on(QStringLiteral("setup"), [this] { return static_cast<QWidget*>(wiring->setupWindow()); }, [&](QWidget* w) {
        auto* s = static_cast<TSerialSetupWindow*>(w);
        EXPECT_EQ(s->windowTitle(), "Communication Setup");
        EXPECT_EQ(s->pages()->tabText(0), "Serial");
        EXPECT_EQ(s->pages()->tabText(1), "Ethernet");
        EXPECT_EQ(s->connectionButton(1)->text(), "Direct Link (RS232 Single ZRV)");
        EXPECT_EQ(s->connectionButton(3)->text(), "Direct Link (RS485 Single ZRV)");
        EXPECT_EQ(s->connectionButton(13)->text(), "Multi-Drop (RS485 Network)");
        EXPECT_EQ(s->connectionButton(4)->text(), "Direct IP (Ethernet Single ZRV)");
        EXPECT_EQ(s->connectionButton(14)->text(), "Multi-Drop (Ethernet Network)");
        EXPECT_EQ(s->addressEdit()->text(), "247");
        EXPECT_EQ(s->testLabel()->text(), "0 %");
        // The exit rules when a field loses the focus; letters never get in.
        // The offscreen platform does not activate a dialog by itself.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(s);
        QT_WARNING_POP
        s->responseDelayEdit()->setFocus();
        s->responseDelayEdit()->selectAll();
        QTest::keyClicks(s->responseDelayEdit(), "5x");
        EXPECT_EQ(s->responseDelayEdit()->text(), "5");
        QTest::keyClick(s->responseDelayEdit(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), s->responseDelayEdit());
        EXPECT_EQ(s->responseDelayEdit()->text(), "10");
        // "2 Stop Bits" takes "No Parity"; a parity takes "1 Stop Bit".
        s->parityBox()->setCurrentIndex(2);
        s->stopBitsBox()->activated(1);
        EXPECT_EQ(s->parityBox()->currentText(), "No Parity");
        s->parityBox()->activated(1);
        EXPECT_EQ(s->stopBitsBox()->currentText(), "1 Stop Bit");
        // "&Test" on the loopback starter: three reads, the link left open.
        s->pages()->setCurrentIndex(1);
        s->connectionButton(4)->setChecked(true);
        s->ipAddressEdit()->setText(QStringLiteral("127.0.0.1"));
        s->tcpPortEdit()->setText(QString::number(port));
        s->ipResponseDelayEdit()->setText(QStringLiteral("10"));
        s->ipTransmitDelayEdit()->setText(QStringLiteral("10"));
        QTest::mouseClick(s->testButton(), Qt::LeftButton);
        labels << s->testLabel()->text();
        EXPECT_EQ(s->testBar()->value(), 100);
        EXPECT_TRUE(s->acceptButton()->isEnabled());
        onlineAfterTest = project->state.Online;
        // "&Cancel": the link was offline when the window opened, so it goes offline again.
        QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    });
    window->runCommand(Cmd::CommunicationSetup);
    EXPECT_TRUE(script.pending().isEmpty());
    EXPECT_EQ(labels, QStringList({"100 %"}));
    EXPECT_TRUE(onlineAfterTest);
    EXPECT_FALSE(project->state.Online);
    EXPECT_EQ(window->action(Cmd::Online)->text(), "OFF&LINE");
    EXPECT_FALSE(CommunicationSettingsStored(settingsFile())); // Cancel stores nothing
    EXPECT_TRUE(prompter.messages.empty());

    // "&Accept" with address 0 warns, keeps the address and saves the rest without opening.
    script.on(QStringLiteral("setup"), [this] { return static_cast<QWidget*>(wiring->setupWindow()); }, [](QWidget* w) {
        auto* s = static_cast<TSerialSetupWindow*>(w);
        s->addressEdit()->setText(QStringLiteral("0"));
        s->acceptButton()->click();
    });
    window->runCommand(Cmd::CommunicationSetup);
    EXPECT_EQ(prompter.texts(), QStringList({linkmsg::AddressRange}));
    EXPECT_FALSE(project->state.Online);
    EXPECT_EQ(project->state.NodeAddress, 247);
    EXPECT_TRUE(CommunicationSettingsStored(settingsFile()));
    EXPECT_EQ(stored(QStringLiteral("ADDRESS")), "247");
}

TEST_F(LinkWindows, ClosingTheDataTransferWindowAbortsTheRead)
{
    start();
    scriptSetup(single->port(QStringLiteral("tcp")), 4);
    window->runCommand(Cmd::CommunicationSetup);
    ASSERT_TRUE(project->state.Online);
    EXPECT_EQ(window->action(Cmd::CommunicationSetup)->text(), "Communication Setup");
    setProgramSetting(QStringLiteral("L12"), false);
    project->flags.ShowScanResults = false;
    const int fla = flaRow();
    project->parameters.SetValue(fla, project->state.ControlModeColumn, fx(120), true);
    project->state.ProjectModified = false; // as saved: the read asks nothing first

    QString caption;
    script.whileTransferShown = [&](TStatusWinWindow* w) {
        caption = w->windowTitle();
        w->close();
    };
    window->runCommand(Cmd::Read);
    EXPECT_EQ(caption, "Data Transfer");
    EXPECT_FALSE(wiring->transferWindow()->isVisible());
    EXPECT_EQ(prompter.texts(), QStringList({xfermsg::Aborted}));
    // The project is as it was before the read.
    EXPECT_EQ(working(fla), fx(120));
    EXPECT_TRUE(project->state.Online);
}

TEST_F(LinkWindows, ScanTheNetworkPickANodeAndGo)
{
    start();
    const quint16 port = network->port(QStringLiteral("tcp"));
    setProgramSetting(QStringLiteral("L12"), false);
    project->flags.ShowScanResults = false;
    openFast(port, 14);
    ASSERT_TRUE(project->state.Online);
    EXPECT_TRUE(window->isNetworkBarVisible());
    EXPECT_EQ(window->statusPanel(2)->text(), " ONLINE, NETWORK");

    // A command that needs a node asks for the scan first; "No" ends it.
    prompter.answer(mbNo);
    window->runCommand(Cmd::Read);
    EXPECT_EQ(prompter.texts(), QStringList({netmsg::NotScanned}));
    EXPECT_TRUE(script.transferLabels.isEmpty());

    // The scan.
    wiring->scanWindow()->setStartDelay(20);
    window->runCommand(Cmd::ScanNetwork);
    EXPECT_FALSE(wiring->scanWindow()->isVisible());
    EXPECT_EQ(wiring->scanWindow()->windowTitle(), "Scan Network...");
    QStringList lines;
    for (int i = 0; i < wiring->scanWindow()->nodeList()->count(); ++i)
        lines << wiring->scanWindow()->nodeList()->item(i)->text();
    EXPECT_EQ(lines, QStringList({"Node 002: Firmware: 7.46", "Node 005: Firmware: 7.46", "Node 007: Firmware: 7.46"}));
    EXPECT_EQ(wiring->scanWindow()->foundLabel()->text(), "3");
    EXPECT_EQ(wiring->scanWindow()->maximumLabel()->text(), "16");
    EXPECT_TRUE(wiring->link().NetworkScanned());
    const QStringList items = wiring->networkSelector()->itemTexts();
    EXPECT_EQ(items.mid(0, 7), QStringList({"ZRV Network", "002 : ZRV", "002: Parameters", "002: Monitor Panel",
                                            "002: Trend Recorder", "002: Diagnostics", "002: Firmware: 7.46"}));
    EXPECT_EQ(items.size(), 1 + 3 * 6);

    // Read: the node is picked in the network tree; the root picks nothing.
    QString treeCaption;
    script.on(QStringLiteral("tree"), [this] { return static_cast<QWidget*>(wiring->treeWindow()); }, [&](QWidget* w) {
        auto* t = static_cast<TNwTWindow*>(w);
        treeCaption = t->windowTitle();
        EXPECT_TRUE(t->selectButton()->isVisible());
        pressTreeItem(t, QStringLiteral("ZRV Network"));
        QTest::mouseClick(t->selectButton(), Qt::LeftButton);
        EXPECT_TRUE(t->isVisible());
        pressTreeItem(t, QStringLiteral("005: Firmware: 7.46"));
        QTest::mouseClick(t->selectButton(), Qt::LeftButton);
    });
    window->runCommand(Cmd::Read);
    EXPECT_TRUE(script.pending().isEmpty());
    EXPECT_EQ(treeCaption, "Select Network Node");
    EXPECT_EQ(project->state.NodeAddress, 5);
    EXPECT_EQ(script.transferLabels, QStringList({xfermsg::Receiving}));
    EXPECT_EQ(prompter.texts().mid(1), QStringList({netmsg::SelectNodeFirst}));

    // "Go!" on a node's parameters reads that node; on the node item it does nothing.
    script.transferLabels.clear();
    window->showScreen(Screen::Welcome);
    ASSERT_TRUE(wiring->networkSelector()->selectItem(QStringLiteral("007: Parameters")));
    EXPECT_EQ(window->networkSelector()->currentText(), "007: Parameters");
    window->runCommand(Cmd::NetworkGo);
    EXPECT_EQ(project->state.NodeAddress, 7);
    EXPECT_EQ(script.transferLabels, QStringList({xfermsg::Receiving}));
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    ASSERT_TRUE(wiring->networkSelector()->selectItem(QStringLiteral("002 : ZRV")));
    window->runCommand(Cmd::NetworkGo);
    EXPECT_EQ(project->state.NodeAddress, 7);
    EXPECT_EQ(prompter.messages.size(), 2u);

    // A click on the model panel picks the node before the selection window opens.
    script.on(QStringLiteral("tree"), [this] { return static_cast<QWidget*>(wiring->treeWindow()); }, [](QWidget* w) {
        auto* t = static_cast<TNwTWindow*>(w);
        pressTreeItem(t, QStringLiteral("002 : ZRV"));
        QTest::mouseClick(t->selectButton(), Qt::LeftButton);
    });
    script.on(QStringLiteral("selection"), [this] { return static_cast<QWidget*>(wiring->selectionDialog()); },
              [](QWidget* w) { QTest::mouseClick(static_cast<TCtrlMethDialog*>(w)->cancelButton(), Qt::LeftButton); });
    QTest::mouseClick(window->statusPanel(0), Qt::LeftButton);
    EXPECT_TRUE(script.pending().isEmpty());
    EXPECT_EQ(project->state.NodeAddress, 2);

    // The online button takes the network offline and hides its bar.
    window->runCommand(Cmd::Online);
    EXPECT_FALSE(project->state.Online);
    EXPECT_FALSE(window->isNetworkBarVisible());
    EXPECT_FALSE(wiring->link().NetworkScanned());
}

TEST_F(LinkWindows, TheBuiltInSimulatorIsTheLinkWithoutBeingStored)
{
    make();
    EXPECT_FALSE(window->simulatedStarterShown());
    wiring->useEmbeddedSimulator(single->port(QStringLiteral("tcp")));
    start();
    ASSERT_TRUE(waitFor([this] { return project->state.Online; }));
    // Nobody may take the simulation for the plant: its own panel and the caption say so.
    EXPECT_TRUE(window->simulatedStarterShown());
    auto* panel = window->statusBar()->findChild<QLabel*>(QStringLiteral("SimulatedPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "SIMULATED STARTER");
    EXPECT_EQ(window->shownTitle(), "ZRV Series Terva Software (simulated starter)");
    window->setCaption(QStringLiteral("ZRV Software: plant.ZRVS"));
    EXPECT_EQ(window->shownTitle(), "ZRV Software: plant.ZRVS (simulated starter)");
    EXPECT_EQ(window->action(Cmd::Online)->text(), "ON&LINE");
    EXPECT_EQ(project->state.NodeAddress, 247);
    EXPECT_EQ(wiring->heartbeat().Tick(), LinkHeartbeat::TickResult::Read);
    // Storing the settings at the end leaves the file without any.
    window->hooks().storeCommunicationSettings();
    EXPECT_FALSE(CommunicationSettingsStored(settingsFile()));

    // The setup window shows the simulator; accepting it stores nothing either.
    QString host;
    script.on(QStringLiteral("setup"), [this] { return static_cast<QWidget*>(wiring->setupWindow()); }, [&](QWidget* w) {
        auto* s = static_cast<TSerialSetupWindow*>(w);
        host = s->ipAddressEdit()->text() + u':' + s->tcpPortEdit()->text();
        s->acceptButton()->click();
    });
    window->runCommand(Cmd::CommunicationSetup);
    EXPECT_EQ(host, QStringLiteral("127.0.0.1:%1").arg(single->port(QStringLiteral("tcp"))));
    EXPECT_TRUE(project->state.Online);
    EXPECT_FALSE(CommunicationSettingsStored(settingsFile()));
    EXPECT_TRUE(prompter.messages.empty());

    // The program settings reach the link when the settings window closes.
    project->flags.IgnoreCommErrors = true;
    Q_EMIT window->settingsChanged();
    EXPECT_TRUE(wiring->link().link().ignoreParameterErrors());

    // Offline by the online button: the lamp goes out.
    window->runCommand(Cmd::Online);
    EXPECT_FALSE(project->state.Online);
    EXPECT_FALSE(window->lamp(TMainForm::HeartbeatLamp)->isOn());
    EXPECT_EQ(window->statusPanel(2)->text(), " OFFLINE, SINGLE");
}

TEST_F(LinkWindows, SelectionDialogShowsTheListsAndAsksBeforeAChange)
{
    start();
    const int rows = project->firmware.count();
    script.on(QStringLiteral("selection"), [this] { return static_cast<QWidget*>(wiring->selectionDialog()); },
              [&](QWidget* w) {
                  auto* d = static_cast<TCtrlMethDialog*>(w);
                  EXPECT_EQ(d->windowTitle(), "Selection");
                  EXPECT_EQ(d->firmwareList()->count(), rows);
                  EXPECT_EQ(d->firmwareList()->currentRow(), 13);
                  EXPECT_EQ(d->modelList()->currentRow(), 0);
                  // At most eight firmware items at once.
                  EXPECT_LE(d->firmwareList()->height(), 9 * d->firmwareList()->sizeHintForRow(0));
                  d->firmwareList()->setCurrentRow(2);
                  prompter.answer(mbYes);
                  QTest::mouseClick(d->acceptButton(), Qt::LeftButton);
              });
    window->runCommand(Cmd::ModelVersion);
    EXPECT_EQ(prompter.texts(), QStringList({selmsg::FirmwareChanged}));
    EXPECT_EQ(project->state.FirmwareIndex, 2);
    EXPECT_EQ(window->statusPanel(1)->text(), project->statusFirmwareText());

    // "Scan" while offline asks to set up the link; "No" leaves everything.
    script.on(QStringLiteral("selection"), [this] { return static_cast<QWidget*>(wiring->selectionDialog()); },
              [&](QWidget* w) {
                  auto* d = static_cast<TCtrlMethDialog*>(w);
                  prompter.answer(mbNo);
                  QTest::mouseClick(d->scanButton(), Qt::LeftButton);
                  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
              });
    window->runCommand(Cmd::ModelVersion);
    EXPECT_EQ(prompter.texts().mid(1), QStringList({selmsg::NotConnected}));
    EXPECT_EQ(project->state.FirmwareIndex, 2);
}

TEST_F(LinkWindows, TheConnectionQuestionWindowCarriesItsTexts)
{
    make();
    ConnectedQuestionDialog d(window.get());
    EXPECT_EQ(d.windowTitle(), "ZRV Soft Starter Connected?");
    EXPECT_TRUE(d.textLabel()->text().startsWith("Is your ZRV connected to this computer?\n\nMake sure"));
    EXPECT_EQ(d.noteLabel()->text(), "-");
    EXPECT_EQ(d.yesButton()->text(), "&Yes");
    EXPECT_EQ(d.yesButton()->toolTip(), "Continue and start scanning...");
    EXPECT_EQ(d.noButton()->toolTip(), "No, continue to selection window");
    QTimer::singleShot(0, &d, [&] { QTest::mouseClick(d.noButton(), Qt::LeftButton); });
    EXPECT_EQ(d.ask(), LinkCommandHooks::ConnectedAnswer::No);
    QTimer::singleShot(0, &d, [&] { d.close(); });
    EXPECT_EQ(d.ask(), LinkCommandHooks::ConnectedAnswer::Closed);
}

TEST_F(LinkWindows, ErrorsOfTheStarterAreAnsweredInTheErrorWindow)
{
    // A starter whose register 1100 reports a device failure.
    Sim faulty;
    ASSERT_TRUE(faulty.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                              QStringLiteral("exception=4@reg=1100")}))
        << qPrintable(faulty.error());
    start();
    setProgramSetting(QStringLiteral("L12"), false);
    project->flags.ShowScanResults = false;
    openFast(faulty.port(QStringLiteral("tcp")), 4);
    ASSERT_TRUE(project->state.Online);
    const int fla = flaRow();
    project->parameters.SetValue(fla, project->state.ControlModeColumn, fx(120), true);
    project->state.ProjectModified = false; // as saved: the read asks nothing first

    // "&Abort" ends the read without a further message; the project stays as it was.
    QString heading;
    bool ignoreOffered = false;
    script.on(QStringLiteral("error"), modalOf<TErrForm>(), [&](QWidget* w) {
        auto* e = static_cast<TErrForm*>(w);
        EXPECT_EQ(e->windowTitle(), "Error Detected");
        heading = e->headingLabel()->text();
        ignoreOffered = e->ignoreButton()->isEnabled();
        QTest::mouseClick(e->abortButton(), Qt::LeftButton);
    });
    window->runCommand(Cmd::Read);
    EXPECT_TRUE(script.pending().isEmpty());
    EXPECT_EQ(heading, "Communication Error");
    EXPECT_TRUE(ignoreOffered);
    EXPECT_TRUE(prompter.messages.empty()) << qPrintable(prompter.texts().join(u'|'));
    EXPECT_EQ(working(fla), fx(120));

    // "&Ignore": the block is read register by register and the read completes.
    script.on(QStringLiteral("error"), modalOf<TErrForm>(), [](QWidget* w) {
        QTest::mouseClick(static_cast<TErrForm*>(w)->ignoreButton(), Qt::LeftButton);
    });
    window->runCommand(Cmd::Read);
    EXPECT_TRUE(script.pending().isEmpty());
    EXPECT_EQ(working(fla), project->parameters.GetValue(fla, DefaultColumn));
    EXPECT_TRUE(prompter.messages.empty()) << qPrintable(prompter.texts().join(u'|'));
}

// The built-in simulated starter runs only when asked for: a first run with no settings starts
// offline.
TEST(ProgramStart, TheSimulatorStartsOnlyWithItsOption)
{
    QTemporaryDir dir;
    const QString bin = zrv::linktest::binDir();
    for (const bool asked : {false, true}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZRV_SETTINGS_FILE"), dir.filePath(QStringLiteral("fresh.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--benchmark-first-paint")};
        if (asked)
            args << QStringLiteral("--simulator");
        p.start(bin + QStringLiteral("/zrv-terva"), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(err.contains(QStringLiteral("simulator listening")), asked) << err.toStdString();
    }
}

TEST_F(LinkWindows, AWriteThatStopsSaysWhyAndWhatTheStarterHoldsUncommitted)
{
    // A starter that confirms the ninth block write for the wrong register.
    Sim faulty;
    ASSERT_TRUE(faulty.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                              QStringLiteral("wrong-echo@fc=16,after=8")}))
        << qPrintable(faulty.error());
    start();
    setProgramSetting(QStringLiteral("L12"), false);
    project->flags.ShowScanResults = false;
    project->selectFirmware(13);
    openFast(faulty.port(QStringLiteral("tcp")), 4);
    ASSERT_TRUE(project->state.Online);

    prompter.answer(mbYes); // "Overwrite ZRV settings?"
    prompter.answer(mbOk);
    prompter.answer(mbOk);
    window->runCommand(Cmd::Write);
    const QStringList texts = prompter.texts();
    ASSERT_EQ(texts.size(), 3) << qPrintable(texts.join(u'|'));
    EXPECT_EQ(texts[0], cmdmsg::OverwriteQuestion);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Invalid response from the ZRV while writing registers "))) << qPrintable(texts[1]);
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("The transfer stopped after "))) << qPrintable(texts[2]);
    EXPECT_TRUE(texts[2].contains(QStringLiteral("uncommitted changes")));
    EXPECT_EQ(prompter.messages[2].kind, MsgKind::Warning);
    EXPECT_FALSE(prompter.unexpected());
    EXPECT_FALSE(wiring->transferWindow()->isVisible());
    EXPECT_GT(faulty.counters(247).value(QStringLiteral("writes")).toInt(), 8);
}

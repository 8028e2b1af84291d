// The main window's link commands (online button, setup command, connection question, start-up
// questions), the backup after going online, and the "Data Transfer" window's abort rules.
#include "link_commands.h"
#include "link_rig.h"
#include "parameter_file_commands.h"

#include <QFileInfo>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// A StatusWin with a scripted prompter is checked for its progress bar, for the abort question it
// asks on activation, and for its abort paths. The rest run against a simulator through
// LinkCommands. MainWindow stands for the main window's hooks: it counts each hook call, and its
// setup window fills the Ethernet page with the loopback simulator's port and a chosen connection
// tag before accepting. The fixture starts the simulator on firmware 686 and keeps pauses from
// waiting. Each test first queues the prompter's answers, then calls one command, and checks the
// hook counters, the link's state and the prompter's texts.
TEST(StatusWindow, BarLabelAndAbortRules)
{
    test::ScriptedPrompter prompter;
    CancelFlag abort{false};
    StatusWin win(prompter, abort);
    int beeps = 0, fronts = 0;
    win.beep = [&] { ++beeps; };
    win.bringToFront = [&] { ++fronts; };
    EXPECT_EQ(win.caption(), QStringLiteral("Data Transfer"));

    win.showProgress(QStringLiteral("Receiving data from the ZRV"), 3);
    EXPECT_TRUE(win.visible());
    EXPECT_EQ(win.info(), QStringLiteral("Receiving data from the ZRV"));
    EXPECT_EQ(win.barPercent(), 0);
    win.setBar(2);
    // Two of three steps are 66.7 percent, shown rounded as 67.
    EXPECT_EQ(win.barPercent(), 67);

    // Another window of the program comes to the front: asked, No goes on.
    prompter.answer(mbNo);
    win.otherWindowActivated();
    EXPECT_FALSE(abort.load());
    EXPECT_TRUE(win.visible());
    EXPECT_EQ(fronts, 1);
    prompter.answer(mbYes);
    win.otherWindowActivated();
    EXPECT_TRUE(abort.load());
    EXPECT_FALSE(win.visible());
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("Abort Data Transfer?"), QStringLiteral("Abort Data Transfer?")}));

    // While the transfer hid the window (its own message), activation asks nothing.
    win.otherWindowActivated();
    // The count stays at the two questions asked above.
    EXPECT_EQ(prompter.messages.size(), 2u);

    // The flag is cleared before each abort path, so each one is seen setting it on its own.
    abort.store(false);
    win.showProgress(QStringLiteral("Transferring data to the ZRV"), 10);
    win.AbortClick();
    EXPECT_TRUE(abort.load());
    abort.store(false);
    win.FormClose();
    EXPECT_TRUE(abort.load());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Data Transfer Aborted"));
}

// The main window's side: its setup window opens the link with fields made for the simulator.
class MainWindow : public LinkCommandHooks {
public:
    // Tag 4 is the Direct IP (Ethernet Single ZRV) connection, and 14 is the Ethernet multi-drop.
    explicit MainWindow(LinkRig& rig, quint16 port, int tag = 4) : m_rig(rig), m_port(port), m_tag(tag) {}
    void showSetupWindow() override
    {
        ++setupWindows;
        TSerialSetup& l = m_rig.link;
        l.FormShow();
        SerialSetupFields& f = l.fields();
        f.page = spEthernet;
        f.tcpInterface = m_tag;
        f.ipAddress = QStringLiteral("127.0.0.1");
        f.tcpPort = QString::number(m_port);
        // The window is closed only when the accept succeeds.
        if (l.AcceptClick())
            l.FormClose();
    }
    void showNetworkToolbar(bool visible) override { toolbar.push_back(visible); }
    void scanNetwork() override
    {
        ++scans;
        // Marks the link as scanned, as a finished scan would.
        m_rig.link.setNetworkScanned(true);
    }
    ConnectedAnswer connectedQuestion() override
    {
        ++questions;
        return answer;
    }
    void offerBackup() override { ++backups; }
    bool showSelectionWindow() override
    {
        ++selections;
        // Declines the selection window, so a test only sees that it was offered.
        return false;
    }
    void openQuickSetup() override { ++quickSetups; }

    // The answer returned by every connected question; tests set it before the click.
    ConnectedAnswer answer = ConnectedAnswer::Closed;
    int setupWindows = 0, scans = 0, questions = 0, backups = 0, selections = 0, quickSetups = 0;
    std::vector<bool> toolbar;

private:
    LinkRig& m_rig;
    quint16 m_port;
    int m_tag;
};

class LinkCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the simulator take a free port, which port() reads back under the name tcp.
        ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--firmware"),
                               QStringLiteral("686")}))
            << qPrintable(sim.error());
        // A no-op pause keeps the link's waits from slowing the tests.
        rig.link.setPause([](int) {});
        // The project starts on row 13, which the backup test shows does not match the simulator's
        // 686 firmware.
        rig.selectFirmwareRow(13);
    }
    quint16 port() { return sim.port(QStringLiteral("tcp")); }
    Sim sim;
    LinkRig rig;
};

TEST_F(LinkCommandsTest, OnlineButtonGoesOnlineAndAsksWhetherAStarterIsConnected)
{
    MainWindow window(rig, port());
    LinkCommands commands(rig.link, rig.selection, window);
    window.answer = LinkCommandHooks::ConnectedAnswer::Yes;
    // While offline, the click opens the setup window once, goes online, hides the network bar and
    // asks the connected question. Yes leads to the backup offer, not the selection window.
    commands.OLNClick();
    EXPECT_EQ(window.setupWindows, 1);
    EXPECT_TRUE(rig.link.Online());
    EXPECT_EQ(window.toolbar, std::vector<bool>{false});
    EXPECT_EQ(window.questions, 1);
    EXPECT_EQ(window.backups, 1); // "Program shows backup option after going online" is on
    EXPECT_EQ(window.selections, 0);
    EXPECT_EQ(rig.selection.shownFirmware(), 2); // the 6.86 starter, for the next accept

    // Online: the button takes the program offline and hides the network bar.
    commands.OLNClick();
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(window.toolbar.back(), false);
    EXPECT_EQ(window.setupWindows, 1);

    window.answer = LinkCommandHooks::ConnectedAnswer::No;
    // From offline again, answering No to the connected question offers the selection window
    // instead.
    commands.OLNClick();
    EXPECT_EQ(window.selections, 1);
    EXPECT_TRUE(rig.prompter.messages.empty());
}

TEST_F(LinkCommandsTest, NetworkLinksAskForAScanInstead)
{
    MainWindow window(rig, port(), 14);
    LinkCommands commands(rig.link, rig.selection, window);
    rig.prompter.answer(mbYes);
    // Tag 14 makes a multi-drop link. The network bar is shown, the queued Yes answers the scan
    // question, and no connected question is asked.
    commands.OLNClick();
    EXPECT_TRUE(rig.link.IsMultiDrop());
    EXPECT_EQ(window.toolbar, std::vector<bool>{true});
    EXPECT_EQ(window.scans, 1);
    EXPECT_EQ(window.questions, 0);
    EXPECT_EQ(rig.prompter.texts().size(), 1);
    EXPECT_TRUE(rig.prompter.texts()[0].startsWith(QLatin1String("Network has not been scanned!")));
}

TEST_F(LinkCommandsTest, AutomaticScanAfterGoingOnlineIdentifiesInstead)
{
    rig.project.flags.AutoScanAfterOnline = true;
    MainWindow window(rig, port());
    LinkCommands commands(rig.link, rig.selection, window);
    // With AutoScanAfterOnline set, going online identifies the starter, flash 86, instead of
    // asking the connected question.
    commands.SerialSetup1Click();
    EXPECT_TRUE(rig.link.Online());
    EXPECT_EQ(window.questions, 0);
    EXPECT_EQ(rig.selection.identifiedFlashNumber(), 86);
    EXPECT_EQ(rig.selection.shownFirmware(), 2);
}

TEST_F(LinkCommandsTest, StartupQuestionsEndWithTheQuickSetup)
{
    rig.project.flags.StartupQuestions = true;
    MainWindow window(rig, port());
    window.answer = LinkCommandHooks::ConnectedAnswer::Yes;
    LinkCommands commands(rig.link, rig.selection, window);
    rig.prompter.answer(mbYes);
    // Asks the connected question once at start-up, then again once online. The queued Yes then
    // answers the quick-setup question.
    commands.StartupQuestions();
    EXPECT_EQ(window.questions, 2); // at start-up, and again once online, as the online button asks
    EXPECT_TRUE(rig.link.Online());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Open the ZRV Quick setup?")});
    EXPECT_EQ(window.quickSetups, 1);

    rig.project.flags.StartupQuestions = false;
    // With the flag off, the call asks nothing more.
    commands.StartupQuestions();
    EXPECT_EQ(window.questions, 2);
}

TEST_F(LinkCommandsTest, BackupAfterGoingOnlineWritesTheStartersValues)
{
    // Opens the link directly, without the setup window, at the default node 247.
    ASSERT_TRUE(rig.openTcp(port()));
    ParameterFileHooks fileHooks;
    ParameterFileCommands files(rig.project, rig.prompter, fileHooks);
    // The file commands are told to omit the project info, and the transfer commands write through
    // them.
    files.setProjectInfoMode(ProjectInfoMode::Omit);
    rig.commands.setFileCommands(&files);

    // The project is 7.46, the starter 6.86: refused, and the selection offered.
    EXPECT_FALSE(rig.commands.BackupAfterGoingOnline());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Firmware Version does not match Firmware Version "
                                                               "selected in Program!, use ZRV Setup to change Firmware "
                                                               "Version.")});
    EXPECT_EQ(rig.hooks.selectionWindows, 1);

    rig.prompter.messages.clear();
    // Row 2 is the one the selection showed for the 6.86 starter, so the versions now match.
    rig.selectFirmwareRow(2);
    const QString name = rig.dir.filePath(QStringLiteral("starter.txt"));
    // The save dialog is answered with a name that lacks the extension, which the written file
    // then gains.
    rig.prompter.answerSave(name);
    EXPECT_TRUE(rig.commands.BackupAfterGoingOnline());
    EXPECT_TRUE(rig.prompter.messages.empty());
    const QString written = name + QStringLiteral(".ZRVB");
    ASSERT_TRUE(QFileInfo::exists(written));
    ASSERT_EQ(rig.prompter.dialogs.size(), 1u);
    EXPECT_EQ(rig.prompter.dialogs[0].fileName, QStringLiteral("BACKUP"));
    EXPECT_EQ(rig.prompter.dialogs[0].caption, QStringLiteral("Save ZRV Program Files"));
}

} // namespace

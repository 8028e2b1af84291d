// The link owner against a real simulated starter: the setup window's Accept, Cancel and Test,
// the online state, the access-code marks, the heartbeat and its lamps; then the identification
// of starters of several firmware versions and the selection dialog.
#include "busy_counter.h"
#include "heartbeat.h"
#include "link_rig.h"

using namespace zrv;
using namespace zrv::linktest;

namespace {

// Records every callback in order: each online/offline change, each test-progress step with its
// label, and the number of beeps. Tests then compare whole sequences instead of single values.
class Observer : public LinkObserver {
public:
    void linkStateChanged(bool online) override { states.push_back(online); }
    void testProgress(int percent, const QString& label) override
    {
        percents.push_back(percent);
        labels << label;
    }
    void beep() override { ++beeps; }
    std::vector<bool> states;
    std::vector<int> percents;
    QStringList labels;
    int beeps = 0;
};

// Each test gets a new simulator, listening on a loopback port chosen by the system with nodes 247
// and 9, and a new LinkRig whose link reports to the observer.
class SetupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port; sim.port("tcp") reads the real one back. A
        // failed start aborts the test with the simulator's own error text.
        ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                               QStringLiteral("247,9")}))
            << qPrintable(sim.error());
        rig.link.setObserver(&observer);
        // The link's pauses become a no-op so the tests never wait for real time.
        rig.link.setPause([](int) {});
    }
    // The window's Ethernet page filled in for the simulator.
    void fillEthernet(quint16 port)
    {
        SerialSetupFields& f = rig.link.fields();
        f.page = spEthernet;
        // With interface 4 the link counts as Modbus TCP and not multi-drop; the first test
        // switches it to 14 to make it a network.
        f.tcpInterface = 4;
        f.ipAddress = QStringLiteral("127.0.0.1");
        f.tcpPort = QString::number(port);
        f.ipTransmitDelay = QStringLiteral("10");
        f.ipResponseDelay = QStringLiteral("10");
    }
    QString stored(const QString& name)
    {
        TReg r(kComSettingsKeyPath, rig.dir.filePath(QStringLiteral("zrv.ini")));
        return r.ReadString(kComSettingsSection, name, QStringLiteral("<none>"));
    }

    Sim sim;
    // Members are destroyed in reverse order: the rig and its link go first, while the observer
    // still exists to receive the closing report, and the simulator goes last.
    Observer observer; // outlives the link, which reports its closing
    LinkRig rig;
};

TEST_F(SetupWindow, AcceptOpensWithTheFieldsAndSavesThem)
{
    // The busy count is taken relative to its starting value, because other code may already hold
    // it. FormShow must add exactly one and FormClose must take it back.
    const int busy = BusyCounter::value();
    rig.link.FormShow();
    EXPECT_EQ(BusyCounter::value(), busy + 1);
    // Before any edit, the window shows the starting address 247, the simulator's first node.
    EXPECT_EQ(rig.link.fields().address, QStringLiteral("247"));
    EXPECT_FALSE(rig.link.WasOnline());
    fillEthernet(sim.port(QStringLiteral("tcp")));
    // Node 9 is the simulator's other node, so the accepted link must talk to it rather than to
    // the default.
    rig.link.fields().address = QStringLiteral("9");
    EXPECT_TRUE(rig.link.AcceptClick());
    rig.link.FormClose();
    EXPECT_EQ(BusyCounter::value(), busy);

    EXPECT_TRUE(rig.link.Online());
    EXPECT_TRUE(rig.project.state.Online);
    EXPECT_EQ(rig.link.NodeAddress(), 9);
    EXPECT_TRUE(rig.link.IsModbusTcp());
    EXPECT_FALSE(rig.link.IsMultiDrop());
    EXPECT_EQ(rig.link.onlineButton().caption, QStringLiteral("&ONLINE"));
    EXPECT_EQ(rig.link.onlineButton().hint, QStringLiteral("Click here to go Offline!"));
    EXPECT_EQ(rig.link.OpenSettings().Timeout.Response, 100);
    EXPECT_EQ(rig.link.OpenSettings().Delay.TransientError, 200);
    EXPECT_EQ(stored(QStringLiteral("ADDRESS")), QStringLiteral("9"));
    EXPECT_EQ(stored(QStringLiteral("MEDIUM")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("ModbusTcp_Host")), QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(observer.states.empty());
    EXPECT_TRUE(observer.states.back());
    EXPECT_TRUE(rig.prompter.messages.empty());

    // The multi-drop button makes it a network; going offline forgets the scan.
    rig.link.fields().tcpInterface = 14;
    EXPECT_TRUE(rig.link.IsMultiDrop());
    rig.link.setNetworkScanned(true);
    rig.link.Close_Communications();
    EXPECT_FALSE(rig.link.IsMultiDrop());
    EXPECT_FALSE(rig.link.NetworkScanned());
    EXPECT_EQ(rig.link.onlineButton().caption, QStringLiteral("&OFFLINE"));
    EXPECT_FALSE(observer.states.back());
}

// An out-of-range address does not block Accept: the window closes, one beep sounds, the address
// falls back to 247 and the link stays offline. The port is saved all the same.
TEST_F(SetupWindow, AcceptWithABadAddressWarnsKeepsTheLinkAndStillSaves)
{
    rig.link.FormShow();
    fillEthernet(sim.port(QStringLiteral("tcp")));
    rig.link.fields().address = QStringLiteral("0");
    EXPECT_TRUE(rig.link.AcceptClick());
    // The warning text literally contains the constant's name, and it is compared as it stands.
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Address ranges from 1 - MAX_INVERTER_NETWORK")});
    EXPECT_EQ(observer.beeps, 1);
    EXPECT_EQ(rig.link.fields().address, QStringLiteral("247"));
    EXPECT_EQ(rig.link.NodeAddress(), 247);
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(stored(QStringLiteral("ModbusTcp_Port")), QString::number(sim.port(QStringLiteral("tcp"))));
    rig.link.FormClose();
}

TEST_F(SetupWindow, AcceptThatCannotOpenWarnsAndKeepsTheWindowOpen)
{
    rig.link.FormShow();
    fillEthernet(sim.port(QStringLiteral("tcp")));
    // With the simulator stopped the connection is refused, so Accept returns false, the window
    // stays open and no setting is written.
    sim.stop();
    EXPECT_FALSE(rig.link.AcceptClick());
    EXPECT_EQ(rig.prompter.texts(),
              QStringList{QStringLiteral("Unable to open communication with the selected IP address on the selected port.")});
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(stored(QStringLiteral("MEDIUM")), QStringLiteral("<none>"));
    rig.link.FormClose();

    // The serial page names the port in its warning.
    rig.link.FormShow();
    rig.link.fields().page = spSerial;
    // A path inside the rig's temporary folder that does not exist, so opening the serial port
    // must fail.
    rig.link.fields().chooseSerialDevice(rig.dir.filePath(QStringLiteral("no-such-port")));
    EXPECT_FALSE(rig.link.AcceptClick());
    EXPECT_EQ(rig.prompter.texts().last(), QStringLiteral("Unable to open the selected communication port."));
    rig.link.FormClose();
}

TEST_F(SetupWindow, TestLeavesTheLinkOnlineAndCancelTakesItOfflineAgain)
{
    rig.link.FormShow();
    fillEthernet(sim.port(QStringLiteral("tcp")));
    EXPECT_TRUE(rig.link.TestClick());
    // The test runs three steps: 100·1/3 = 33.3 rounds to 33 and 100·2/3 = 66.7 rounds to 67,
    // giving 0, 33, 67, 100 with a matching "N %" label for each.
    EXPECT_EQ(observer.percents, (std::vector<int>{0, 33, 67, 100}));
    EXPECT_EQ(observer.labels, (QStringList{QStringLiteral("0 %"), QStringLiteral("33 %"), QStringLiteral("67 %"),
                                            QStringLiteral("100 %")}));
    EXPECT_TRUE(rig.link.Online());
    // The link was offline when the window opened, so Cancel closes the link that Test opened.
    rig.link.CancelClick();
    rig.link.FormClose();
    EXPECT_FALSE(rig.link.Online());
    // Cancel dropped the edits: nothing was saved, the fields are the stored ones again.
    EXPECT_EQ(rig.link.fields().page, spSerial);

    // A starter that stops answering ends the test at the first failed read.
    rig.link.FormShow();
    fillEthernet(sim.port(QStringLiteral("tcp")));
    // Node 77 is not among the simulator's nodes, so its first read gets no answer and progress
    // stays at 0.
    rig.link.fields().address = QStringLiteral("77");
    EXPECT_FALSE(rig.link.TestClick());
    EXPECT_EQ(rig.link.testPercent(), 0);
    EXPECT_EQ(rig.errors.shown.size(), 1u); // the read is asked without options: the error window
    rig.link.FormClose();
}

// When the window opens on a link that is already online, Cancel must reopen it with the stored
// settings. The edited host and address are neither used nor saved.
TEST_F(SetupWindow, CancelReopensALinkThatWasOnlineWithoutSavingTheEdits)
{
    rig.link.FormShow();
    fillEthernet(sim.port(QStringLiteral("tcp")));
    ASSERT_TRUE(rig.link.AcceptClick());
    rig.link.FormClose();

    rig.link.FormShow();
    EXPECT_TRUE(rig.link.WasOnline());
    rig.link.fields().ipAddress = QStringLiteral("127.0.0.2");
    rig.link.fields().address = QStringLiteral("9");
    rig.link.CancelClick();
    rig.link.FormClose();
    EXPECT_TRUE(rig.link.Online());
    EXPECT_EQ(rig.link.OpenSettings().GetTcpHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rig.link.NodeAddress(), 247);
    EXPECT_EQ(stored(QStringLiteral("ADDRESS")), QStringLiteral("247"));
}

// A second simulator with a tripped motor, so a successful heartbeat read shows the last-trip lamp
// but not the alarm lamp.
TEST_F(SetupWindow, HeartbeatShowsTheRelayLampsAndTakesTheProgramOfflineWhenTheStarterIsGone)
{
    Sim tripped;
    ASSERT_TRUE(tripped.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                               QStringLiteral("tripped")}))
        << qPrintable(tripped.error());
    LinkHeartbeat heartbeat(rig.link);
    int wentOffline = 0;
    heartbeat.setWentOffline([&] { ++wentOffline; });

    // While offline no read is attempted; after openTcp each tick reads the node and toggles
    // heartbeatOn.
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Skipped); // offline
    ASSERT_TRUE(rig.openTcp(tripped.port(QStringLiteral("tcp"))));
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Read);
    EXPECT_TRUE(heartbeat.lamps().heartbeatVisible);
    EXPECT_TRUE(heartbeat.lamps().lastTripVisible);
    EXPECT_FALSE(heartbeat.lamps().lastAlarmVisible);
    EXPECT_EQ(heartbeat.lamps().node, 247);
    const bool blink = heartbeat.lamps().heartbeatOn;
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Read);
    EXPECT_NE(heartbeat.lamps().heartbeatOn, blink);

    {
        // While the scope is alive the heartbeat skips, so it never competes with a running
        // command for the line.
        BusyScope busy; // a command or a modal device window
        EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Skipped);
    }
    // A view that polls on its own also makes the heartbeat skip; the empty function removes that
    // hook again for the next step.
    heartbeat.setViewPolling([] { return true; });
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Skipped);
    heartbeat.setViewPolling({});

    // After SIGKILL the next read fails. The tick reports WentOffline, calls the hook exactly once
    // and shows no message.
    tripped.kill();
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::WentOffline);
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(wentOffline, 1);
    EXPECT_TRUE(rig.prompter.messages.empty());
}

// A port that opens but has no starter behind it (a gateway with nothing on its line): a failed
// identification or heartbeat takes the program offline again, and the lamp never blinks for a
// read that got no answer. Once a starter has answered, a missed answer keeps the link.
TEST_F(SetupWindow, ALinkThatNeverAnsweredIsOffline)
{
    // This simulator accepts the TCP connection but never replies, so the port opens while nothing
    // answers.
    Sim silent;
    ASSERT_TRUE(silent.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                              QStringLiteral("noanswer")}))
        << qPrintable(silent.error());
    LinkHeartbeat heartbeat(rig.link);
    int wentOffline = 0;
    heartbeat.setWentOffline([&] { ++wentOffline; });

    ASSERT_TRUE(rig.openTcp(silent.port(QStringLiteral("tcp"))));
    EXPECT_FALSE(rig.link.Answered());
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::WentOffline);
    // The lamp stays off: an unanswered read never makes it blink.
    EXPECT_FALSE(heartbeat.lamps().heartbeatOn);
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(rig.link.onlineButton().caption, QStringLiteral("&OFFLINE"));
    EXPECT_EQ(wentOffline, 1);

    // The identification of a read command: "Unable to communicate", then offline.
    ASSERT_TRUE(rig.openTcp(silent.port(QStringLiteral("tcp"))));
    // The read command identifies the starter first; the failed identification shows its message
    // and drops the link.
    EXPECT_FALSE(rig.commands.DriveSettings1Click());
    EXPECT_EQ(rig.prompter.texts().last(), QStringLiteral("Unable to communicate with the ZRV."));
    EXPECT_FALSE(rig.link.Online());

    // A starter that answered once and then misses one answer keeps the link (a busy line).
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Read);
    EXPECT_TRUE(rig.link.Answered());
    EXPECT_TRUE(heartbeat.lamps().heartbeatOn);
    std::uint16_t v = 0;
    // Register 9001 fails quietly with vmoAutoIgnoreError. DropIfNeverAnswered then returns false
    // because the link has already answered, and the link stays online.
    EXPECT_FALSE(rig.link.link().ReadHoldingRegister(247, 9001, v, TVexModbus_Options().with(vmoAutoIgnoreError)));
    EXPECT_FALSE(rig.link.DropIfNeverAnswered());
    EXPECT_TRUE(rig.link.Online());
}

TEST_F(SetupWindow, HeartbeatNeverPollsAMultiDropLink)
{
    LinkHeartbeat heartbeat(rig.link);
    // The last argument of 14 is the multi-drop interface, as in the first test.
    ASSERT_TRUE(rig.link.OpenDirect(fastTcp(sim.port(QStringLiteral("tcp"))), 14, false));
    EXPECT_TRUE(rig.link.IsMultiDrop());
    EXPECT_EQ(heartbeat.Tick(), LinkHeartbeat::TickResult::Skipped);
    EXPECT_FALSE(heartbeat.lamps().heartbeatVisible);
    // The simulator's own request counter for node 247 proves that no request reached the line;
    // counters returns its values as text.
    EXPECT_EQ(sim.counters(247).value(QStringLiteral("requests")), QStringLiteral("0"));
}

// With the injected clock the mark is set at 1000 and still holds at 25999 (24999 ms later). At
// 26000 (25000 ms later) it is gone, even before ExpireAccessMarks runs.
TEST(AccessMarks, LastTwentyFiveSeconds)
{
    LinkRig rig;
    qint64 now = 1000;
    rig.link.setClock([&] { return now; });
    EXPECT_FALSE(rig.link.AccessMarkSet(5));
    rig.link.SetAccessMark(5);
    now += 24999;
    EXPECT_TRUE(rig.link.AccessMarkSet(5));
    EXPECT_FALSE(rig.link.AccessMarkSet(6));
    rig.link.ExpireAccessMarks();
    EXPECT_TRUE(rig.link.AccessMarkSet(5));
    now += 1;
    EXPECT_FALSE(rig.link.AccessMarkSet(5)); // also where no heartbeat clears it
    rig.link.ExpireAccessMarks();
    // Turning the clock back still gives false, because ExpireAccessMarks has removed the mark
    // rather than only hiding it.
    now -= 1;
    EXPECT_FALSE(rig.link.AccessMarkSet(5));
}

// ---- identification ---------------------------------------------------------------------------

class Identification : public ::testing::Test {
protected:
    // One simulator serves the whole suite, with six nodes that each report a different firmware
    // code, so the cases need not start a process each.
    static void SetUpTestSuite()
    {
        sim = new Sim;
        ASSERT_TRUE(sim->start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                                QStringLiteral("1,2,3,4,5,6"), QStringLiteral("--firmware"), QStringLiteral("1=746"),
                                QStringLiteral("--firmware"), QStringLiteral("2=686"), QStringLiteral("--firmware"),
                                QStringLiteral("3=1742"), QStringLiteral("--firmware"), QStringLiteral("4=950"),
                                QStringLiteral("--firmware"), QStringLiteral("5=335"), QStringLiteral("--firmware"),
                                QStringLiteral("6=46")}))
            << qPrintable(sim->error());
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    static quint16 port() { return sim->port(QStringLiteral("tcp")); }
    // The pointer is static because the suite hooks are static; TearDownTestSuite deletes it, and
    // Sim's destructor stops the process.
    static Sim* sim;
};
Sim* Identification::sim = nullptr;

struct SelectionShown : SelectionHooks {
    // Each scan result is recorded as "series version", for example "ZRV 6.86".
    void showScanResults(const QString& series, const QString& version) override { results << series + u' ' + version; }
    QStringList results;
};

TEST_F(Identification, FirmwareCodesSelectTheirRows)
{
    // Per case: the node scanned, the custom-mode and force flags set beforehand, the expected row
    // (-1 for failure), the warnings joined by '|', and the force flag expected afterwards.
    const struct {
        int node;
        bool custom;
        bool force;
        int row;          // -1: fails
        const char* text; // the warning, if any
        bool forceAfter;
    } cases[] = {
        {1, false, false, 13, "", false},
        {2, false, false, 2, "", false},
        {6, false, false, 13, "", false}, // code 46 is 7.46
        {3, true, false, 15, "", false},
        {3, false, false, -1, "Firmware Version not supported by program.", false},
        {4, false, false, -1,
         "The device connected is not a ZRV.\r\rThis software can only be used in combination with a ZRV.", false},
        {1, false, true, 0, "", true},
        {5, false, true, 1, "", false}, // the 1000 V starter switches the standard firmware off
        {77, false, false, -1, "", false}, // nobody answers: no message of its own
    };
    for (const auto& c : cases) {
        ProgramFlags flags;
        flags.CustomMode = c.custom;
        flags.ForceStandardFirmware = c.force;
        // A new rig for each case, so the messages, flags and selection state of one case never
        // reach the next.
        LinkRig rig(flags);
        SelectionShown shown;
        rig.selection.setHooks(&shown);
        ASSERT_TRUE(rig.openTcp(port(), c.node));
        // With argument 1 the scan only identifies; with argument 0, as in the next test, the
        // dialog also shows the row it found.
        const bool ok = rig.selection.scandriveprocedure(1);
        EXPECT_EQ(ok, c.row >= 0) << c.node;
        EXPECT_EQ(rig.selection.identifiedFirmwareRow(), c.row) << c.node;
        // Joining with '|' compares all messages at once; a node that does not answer must leave
        // the text empty.
        EXPECT_EQ(rig.prompter.texts().join(u'|'), QString::fromLatin1(c.text)) << c.node;
        EXPECT_EQ(rig.project.flags.ForceStandardFirmware, c.forceAfter) << c.node;
        if (ok) {
            EXPECT_EQ(rig.selection.identifiedModelNumber(), 0);
            EXPECT_EQ(shown.results.size(), 1) << c.node;
        }
        EXPECT_TRUE(rig.selection.buttonsEnabled());
        // Identifying for another operation leaves the project and the dialog as they were.
        EXPECT_EQ(rig.project.state.FirmwareIndex, 0);
        EXPECT_EQ(rig.selection.shownFirmware(), 0);
    }
}

TEST_F(Identification, ScanResultsFollowTheirSetting)
{
    LinkRig rig;
    SelectionShown shown;
    rig.selection.setHooks(&shown);
    ASSERT_TRUE(rig.openTcp(port(), 2));
    ASSERT_TRUE(rig.selection.scandriveprocedure(0));
    EXPECT_EQ(shown.results, QStringList{QStringLiteral("ZRV 6.86")});
    EXPECT_EQ(rig.selection.shownFirmware(), 2); // the Scan button shows what it found

    // Hiding the dialog on close clears ShowScanResults and writes "0" under PRG/L12 in the same
    // file, so the next scan shows nothing and the result list stays at one entry.
    ScanResultsWindow window(rig.project.flags, rig.dir.filePath(QStringLiteral("zrv.ini")));
    window.hideDialog = true;
    window.CloseClick();
    EXPECT_FALSE(rig.project.flags.ShowScanResults);
    TReg setup(kSetupKeyPath, rig.dir.filePath(QStringLiteral("zrv.ini")));
    EXPECT_EQ(setup.ReadString(QStringLiteral("PRG"), QStringLiteral("L12"), QString()), QStringLiteral("0"));
    ASSERT_TRUE(rig.selection.scandriveprocedure(1));
    EXPECT_EQ(shown.results.size(), 1);
}

TEST_F(Identification, AcceptingAnUnchangedSelectionKeepsTheValues)
{
    LinkRig rig;
    rig.selectFirmwareRow(13);
    const int row = rig.project.parameters.roleRow(deiServiceFactor);
    rig.project.parameters.SetValue(row, 0, fx(1.0), true);
    rig.selection.FormShow();
    // The shown firmware is the project's own, so Accept asks nothing and keeps the edited value;
    // the project stays modified.
    EXPECT_TRUE(rig.selection.CTRLOKClick());
    rig.selection.FormClose();
    EXPECT_EQ(rig.project.parameters.GetValue(row, 0), fx(1.0));
    EXPECT_TRUE(rig.project.state.ProjectModified);
    EXPECT_TRUE(rig.prompter.messages.empty());
}

TEST_F(Identification, ChangingTheFirmwareAsksAndResetsEveryValue)
{
    LinkRig rig;
    rig.selectFirmwareRow(13);
    const int row = rig.project.parameters.roleRow(deiServiceFactor);
    rig.project.parameters.SetValue(row, 0, fx(1.0), true);
    rig.selection.FormShow();
    rig.selection.setShownFirmware(2);
    // "No" keeps the dialog open with firmware 13. The second Accept, answered "Yes", asks the
    // same question again, which is why it appears twice.
    rig.prompter.answer(mbNo);
    EXPECT_FALSE(rig.selection.CTRLOKClick()); // the dialog stays open
    EXPECT_EQ(rig.project.state.FirmwareIndex, 13);
    rig.prompter.answer(mbYes);
    EXPECT_TRUE(rig.selection.CTRLOKClick());
    rig.selection.FormClose();
    const QString question = QStringLiteral(
        "The ZRV firmware has been changed, the program will now setup the software to work with the selected "
        "firmware.\r\rProceed?");
    EXPECT_EQ(rig.prompter.texts(), (QStringList{question, question}));
    EXPECT_EQ(rig.project.state.FirmwareIndex, 2);
    // Row 2 is the ZRV 6.86 row, so its flash number is 86. The rebuilt table holds defaults, so
    // the project is no longer modified.
    EXPECT_EQ(rig.project.state.FlashNumber, 86);
    EXPECT_FALSE(rig.project.state.ProjectModified);
    const int after = rig.project.parameters.roleRow(deiServiceFactor);
    EXPECT_EQ(rig.project.parameters.GetValue(after, 0), rig.project.parameters.GetValue(after, DefaultColumn));

    // Cancel puts the previous items back.
    rig.selection.FormShow();
    rig.selection.setShownFirmware(5);
    // Cancel puts back the row shown before, 2, not the 5 just chosen.
    rig.selection.CANCELClick();
    rig.selection.FormClose();
    EXPECT_EQ(rig.selection.shownFirmware(), 2);
    EXPECT_EQ(rig.project.state.FirmwareIndex, 2);
}

// "Standard software" shows row 0, but the project's own firmware stays the previous selection:
// Accept rebuilds for row 0 after the question, Cancel leaves the 7.46 project whole.
TEST_F(Identification, StandardSoftwareShowsRowZeroAndAcceptRebuildsForIt)
{
    ProgramFlags flags;
    flags.ForceStandardFirmware = true;
    // The same setup runs once for Accept and once for Cancel, each with a new rig that forces the
    // standard firmware.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "Accept" : "Cancel");
        LinkRig rig(flags);
        rig.selectFirmwareRow(13);
        const int rowsOf746 = rig.project.parameters.count();
        const int sf = rig.project.parameters.roleRow(deiServiceFactor);
        rig.project.parameters.SetValue(sf, 0, fx(1.0), true);
        rig.selection.FormShow();
        EXPECT_EQ(rig.selection.shownFirmware(), 0);
        if (accept) {
            rig.prompter.answer(mbYes);
            EXPECT_TRUE(rig.selection.CTRLOKClick());
            EXPECT_EQ(rig.prompter.texts(),
                      QStringList{QStringLiteral("The ZRV firmware has been changed, the program will now setup the "
                                                 "software to work with the selected firmware.\r\rProceed?")});
            EXPECT_EQ(rig.project.state.FirmwareIndex, 0);
            EXPECT_EQ(rig.project.state.FlashNumber, rig.project.firmware.row(0)->FlashNum);
            // The table is the standard firmware's with its defaults, not 7.46's under another label.
            EXPECT_FALSE(rig.project.state.ProjectModified);
            // A fresh project built for row 0 is the reference. Every parameter's presence and
            // value must match it, which shows the table was rebuilt rather than relabelled.
            Project standard;
            standard.selectFirmware(0);
            ASSERT_EQ(rig.project.parameters.count(), standard.parameters.count());
            for (int n = 1; n <= standard.parameters.count(); ++n) {
                EXPECT_EQ(rig.project.parameters.ExistsInFirmware(n), standard.parameters.ExistsInFirmware(n)) << n;
                EXPECT_EQ(rig.project.parameters.GetValue(n, 0), standard.parameters.GetValue(n, 0)) << n;
            }
        } else {
            rig.selection.CANCELClick();
            EXPECT_TRUE(rig.prompter.messages.empty());
            EXPECT_EQ(rig.project.state.FirmwareIndex, 13);
            EXPECT_EQ(rig.project.state.FlashNumber, 46);
            EXPECT_EQ(rig.project.parameters.count(), rowsOf746);
            EXPECT_EQ(rig.project.parameters.GetValue(sf, 0), fx(1.0));
        }
        rig.selection.FormClose();
    }
}

// While offline, Scan asks whether to set up the link; answering "No" must not open the setup
// window.
TEST_F(Identification, ScanButtonOfflineAsksToSetUpTheLink)
{
    LinkRig rig;
    struct Hooks : SelectionHooks {
        void openCommunicationSetup() override { ++setups; }
        int setups = 0;
    } hooks;
    rig.selection.setHooks(&hooks);
    rig.selection.FormShow();
    rig.prompter.answer(mbNo);
    rig.selection.SCANDRIVEClick();
    EXPECT_EQ(hooks.setups, 0);
    EXPECT_EQ(rig.prompter.texts(),
              QStringList{QStringLiteral("You are currently not connected to a ZRV.\r\rWould you like to setup and "
                                         "establish communication with the ZRV?")});
    rig.selection.FormClose();
}

TEST_F(Identification, TakingOverShowsTheIdentifiedItemsForTheNextAccept)
{
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(port(), 2));
    ASSERT_TRUE(rig.selection.scandriveprocedure(1));
    // The first take-over only shows the identified row 2; the second applies it, setting firmware
    // 2 and flash number 86.
    rig.selection.Transfer_ScanData_to_Table();
    EXPECT_EQ(rig.project.state.FirmwareIndex, 13); // nothing changed yet
    EXPECT_EQ(rig.selection.shownFirmware(), 2);
    rig.selection.Transfer_ScanData_to_Table(); // a repeated take-over applies them
    EXPECT_EQ(rig.project.state.FirmwareIndex, 2);
    EXPECT_EQ(rig.project.state.FlashNumber, 86);
}

} // namespace

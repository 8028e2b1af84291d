// The page editor's single write on the real link and transfer, against zrv-sim on loopback.
#include "link_rig.h"
#include "page_editor.h"
#include "single_write_link.h"

#include <QTcpServer>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// Fixture for the editor's single write: one simulator for the whole suite, with node 1 on
// firmware 746, and a fresh LinkRig, adapter and editor for each test.
class SingleWrite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made on the heap in SetUpTestSuite and deleted in TearDownTestSuite, so one simulator
        // serves every test in the suite and its counters carry over between tests.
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
        // Counts setup-window requests instead of opening a window, so the tests can check how
        // many were asked for.
        adapter.showSetupWindow = [this] { ++setupWindows; };
    }
    std::uint16_t starterRegister(int row)
    {
        std::uint16_t v = 0;
        // Reads node 1's holding register at the row's PRMADDR straight over the link, so the
        // value is the starter's and not the project's. A failed read is recorded by the EXPECT
        // and returns 0.
        EXPECT_TRUE(rig.link.link().ReadHoldingRegister(1, rig.project.parameters.row(row)->PRMADDR, v));
        return v;
    }

    LinkRig rig;
    // Members start in declaration order: the adapter needs rig.transfer and the editor needs rig
    // and the adapter, so this order must stay.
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
    // The simulator is shared across the suite, so commits are counted from this baseline and not
    // from zero.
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
    // Worked count: if only the CT value and service factor rows exist and are offered, rows
    // becomes 1 + 2 = 3.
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
        // The server takes a free loopback port and closes it when the block ends, so the port is
        // stored with nothing listening on it.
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
    // The scripted prompter gives this answer to the next question asked.
    rig.prompter.answer(mbNo);
    EXPECT_TRUE(editor.WriteToDriveClick());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?")});
    EXPECT_EQ(setupWindows, 0);
    EXPECT_EQ(t.GetValue(jog, rig.project.state.ControlModeColumn), fx(45)); // the project keeps it

    // Yes: the setup window; the link stays closed, so the starter check fails and nothing is sent.
    rig.prompter.answer(mbYes);
    // A second write attempt on the same row, this time answered Yes.
    EXPECT_FALSE(editor.writeParameterToStarter(jog));
    EXPECT_EQ(setupWindows, 1);
    EXPECT_FALSE(rig.link.Online());
    EXPECT_EQ(rig.prompter.texts().value(1), QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?"));
}

} // namespace

// The network scan against a simulated multi-drop network: the node table, the selector's items,
// the window's list, cancelling, the Ethernet reopen; "Go!" and the network tree's pick.
#include "link_rig.h"
#include "network_scan.h"

using namespace zrv;
using namespace zrv::linktest;

namespace {

class NetworkScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sim = new Sim;
        // Port 0 leaves the choice of a free port to the system, and SetUp reads it back through
        // port("tcp"). Only nodes 2, 4, 7 and 12 answer, and each --firmware pair gives one of
        // them a firmware value that the tests below expect in their texts.
        ASSERT_TRUE(sim->start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                                QStringLiteral("2,4,7,12"), QStringLiteral("--firmware"), QStringLiteral("7=46"),
                                QStringLiteral("--firmware"), QStringLiteral("4=686"), QStringLiteral("--firmware"),
                                QStringLiteral("2=1742"), QStringLiteral("--firmware"), QStringLiteral("12=335")}))
            << qPrintable(sim->error());
    }
    static void TearDownTestSuite()
    {
        // Runs after the suite's last test; clearing the pointer keeps a second teardown from
        // freeing it again.
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        // Absent nodes cost two short attempts each; two let a busy machine miss one answer.
        TVexModbus_Settings s = fastTcp(sim->port(QStringLiteral("tcp")));
        s.Timeout.Response = 100;
        s.Delay.TransientError = 10;
        s.MaxAttempts = 2;
        // A failed open, or a link that is not multi-drop, stops the test here, before any scan
        // runs.
        ASSERT_TRUE(rig.link.OpenDirect(s, 14, false));
        ASSERT_TRUE(rig.link.IsMultiDrop());
    }
    static Sim* sim;
    LinkRig rig;
};
Sim* NetworkScanTest::sim = nullptr;

TEST_F(NetworkScanTest, FindsTheNodesThatAnswerWithTheirVersions)
{
    rig.project.flags.NodesToScan = 16;
    NetworkScan scan(rig.link);
    std::vector<int> asked;
    // A node may raise several changes while it is asked. Keeping an address only when it differs
    // from the last one recorded leaves one entry per node, in the order visited.
    scan.changed = [&] {
        if (asked.empty() || asked.back() != scan.nodeAddress())
            asked.push_back(scan.nodeAddress());
    };
    int closed = 0;
    scan.closeWindow = [&] { ++closed; };
    EXPECT_EQ(RunNetworkScan(rig.link, scan), 4);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(rig.link.ScanRunning);

    // The first change arrives before any node is asked and reads address 0. With NodesToScan = 16
    // the expected list is therefore 0 followed by 1..16.
    std::vector<int> expectedAsked{0};
    for (int a = 1; a <= 16; ++a)
        expectedAsked.push_back(a);
    EXPECT_EQ(asked, expectedAsked); // 1..16 in order, nothing beyond
    // After the scan, maximum() still equals NodesToScan while progress() is back at 0.
    EXPECT_EQ(scan.maximum(), 16);
    EXPECT_EQ(scan.progress(), 0);
    // Only the four answering nodes get a line, in address order, with the address padded to three
    // digits.
    EXPECT_EQ(scan.lines(), (QStringList{QStringLiteral("Node 002: Firmware: 17.42"), QStringLiteral("Node 004: Firmware: 6.86"),
                                         QStringLiteral("Node 007: Firmware: 7.46"), QStringLiteral("Node 012: Firmware: 3.35")}));

    const NetworkNodeTable& nodes = rig.link.NetworkNodes();
    EXPECT_EQ(nodes.presentAddresses(), (std::vector<int>{2, 4, 7, 12}));
    // SREV 746 is the value shown as 7.46 in node 7's line and tree items.
    EXPECT_EQ(nodes.node(7)->SREV, 746);
    EXPECT_EQ(nodes.node(7)->STR1, QStringLiteral("ZRV"));
    EXPECT_FALSE(nodes.present(5));
    EXPECT_TRUE(rig.link.NetworkScanned());

    const NetworkSelectorTree& tree = rig.link.NetworkSelector();
    EXPECT_EQ(tree.rootText, QStringLiteral("ZRV Network"));
    EXPECT_TRUE(tree.rootExpanded);
    // Index 2 is the third answering node, address 7. A node found by a completed scan gets five
    // items, with the firmware one last.
    ASSERT_EQ(tree.nodes.size(), 4u);
    EXPECT_EQ(tree.nodes[2].text, QStringLiteral("007 : ZRV"));
    EXPECT_EQ(tree.nodes[2].children,
              (std::vector<QString>{QStringLiteral("007: Parameters"), QStringLiteral("007: Monitor Panel"),
                                    QStringLiteral("007: Trend Recorder"), QStringLiteral("007: Diagnostics"),
                                    QStringLiteral("007: Firmware: 7.46")}));
    EXPECT_TRUE(rig.prompter.messages.empty());
    EXPECT_TRUE(rig.errors.shown.empty()); // absent nodes are left out silently
}

TEST_F(NetworkScanTest, CancellingKeepsWhatWasFound)
{
    rig.project.flags.NodesToScan = 16;
    NetworkScan scan(rig.link);
    scan.changed = [&] {
        // CancelClick is issued from inside the change callback when address 5 comes up. By then 2
        // and 4 have answered, so both are kept, while the root stays collapsed, unlike after a
        // completed scan.
        if (scan.nodeAddress() == 5)
            scan.CancelClick();
    };
    RunNetworkScan(rig.link, scan);
    EXPECT_EQ(rig.link.NetworkNodes().presentAddresses(), (std::vector<int>{2, 4}));
    EXPECT_EQ(rig.link.NetworkSelector().nodes.size(), 2u);
    EXPECT_FALSE(rig.link.NetworkSelector().rootExpanded);
    EXPECT_TRUE(rig.link.NetworkScanned());
    EXPECT_EQ(scan.nodesFound(), 2);
}

TEST_F(NetworkScanTest, AnEthernetScanStartsOnAFreshLink)
{
    rig.project.flags.NodesToScan = 1; // nobody at 1
    // Marking the link as scanned beforehand shows that the reopen resets the flag.
    rig.link.setNetworkScanned(true);
    NetworkScan scan(rig.link);
    EXPECT_EQ(RunNetworkScan(rig.link, scan), 0);
    EXPECT_TRUE(rig.link.Online());
    EXPECT_FALSE(rig.link.NetworkScanned()); // closing and reopening forgot the earlier scan
    EXPECT_TRUE(rig.link.NetworkNodes().presentAddresses().empty());
}

TEST_F(NetworkScanTest, GoRunsTheActionOfTheSelectedItem)
{
    const struct {
        const char* item;
        NetworkAction action;
        int node; // the node address afterwards
    } cases[] = {{"003: Monitor Panel", NetworkAction::MonitorPanel, 3},
                 {"012: parameters", NetworkAction::Parameters, 12},
                 {"004: Trend Recorder", NetworkAction::TrendRecorder, 4},
                 {"005: Diagnostics", NetworkAction::Diagnostics, 5},
                 {"003 : ZRV", NetworkAction::None, 247},
                 {"007: Firmware: 7.46", NetworkAction::None, 247},
                 {"ZRV Network", NetworkAction::None, 247}};
    for (const auto& c : cases) {
        // Resetting to 247 before each case makes an item that picks nothing visible as 247 left
        // behind. The leading number of an action item becomes the node, and "parameters" in lower
        // case still selects Parameters.
        rig.link.setNodeAddress(247);
        EXPECT_EQ(GoNetworkClick(rig.link, QStringLiteral("ZRV Network"), QString::fromLatin1(c.item)), c.action) << c.item;
        EXPECT_EQ(rig.link.NodeAddress(), c.node) << c.item;
    }
    rig.link.setNodeAddress(247);
    // With an empty root text, even a valid action item runs nothing and keeps the address.
    EXPECT_EQ(GoNetworkClick(rig.link, QString(), QStringLiteral("003: Monitor Panel")), NetworkAction::None);
    EXPECT_EQ(rig.link.NodeAddress(), 247);
}

TEST_F(NetworkScanTest, GoOnParametersReadsThatNode)
{
    rig.selectFirmwareRow(13);
    ASSERT_EQ(GoNetworkClick(rig.link, QStringLiteral("ZRV Network"), QStringLiteral("004: Parameters")),
              NetworkAction::Parameters);
    EXPECT_TRUE(rig.commands.ReadNodeParameters());
    EXPECT_EQ(rig.project.state.FlashNumber, 86);
    EXPECT_EQ(rig.hooks.overviews, 1);
}

TEST_F(NetworkScanTest, TheTreePicksANodeByItsItemOrFirmwareItem)
{
    rig.project.flags.NodesToScan = 16;
    NetworkScan scan(rig.link);
    RunNetworkScan(rig.link, scan);

    NetworkTree tree(rig.link, rig.prompter);
    // The mode is chosen before FormShow, which then shows the pick caption and the Select button;
    // beginView later turns both off.
    tree.beginPick();
    tree.FormShow();
    EXPECT_EQ(tree.caption(), QStringLiteral("Select Network Node"));
    EXPECT_TRUE(tree.selectButtonVisible());
    ASSERT_EQ(tree.tree().nodes.size(), 4u);
    EXPECT_EQ(tree.tree().nodes[3].text, QStringLiteral("012 : ZRV"));
    // Unlike the selector built by the scan, this tree gives node 12 only its firmware item.
    EXPECT_EQ(tree.tree().nodes[3].children, std::vector<QString>{QStringLiteral("012: Firmware: 3.35")});

    const QString firmwareItem = QStringLiteral("012: Firmware: 7.46");
    // Node 12's firmware reads 3.35, yet an item with 7.46 still picks 12, so the firmware text is
    // not compared.
    tree.MouseDown(&firmwareItem, true);
    EXPECT_EQ(tree.pickedAddress(), 12);
    const QString nodeItem = QStringLiteral("004 : ZRV");
    tree.MouseDown(&nodeItem, true);
    EXPECT_EQ(tree.pickedAddress(), 4);
    EXPECT_TRUE(tree.SelectNodeClick());

    const QString root = QStringLiteral("ZRV Network");
    // The root carries no address: the pick falls back to -1, and SelectNodeClick refuses with a
    // prompt.
    tree.MouseDown(&root, true);
    EXPECT_EQ(tree.pickedAddress(), -1);
    EXPECT_FALSE(tree.SelectNodeClick());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Please select Network node first!")});

    tree.beginView();
    tree.FormShow();
    EXPECT_EQ(tree.caption(), QStringLiteral("Network Tree"));
    EXPECT_FALSE(tree.selectButtonVisible());
    tree.MouseDown(&nodeItem, true);
    EXPECT_EQ(tree.pickedAddress(), -1); // the view mode picks nothing
}

TEST_F(NetworkScanTest, CommandsOnANetworkAskForAScanAndANode)
{
    struct Picker : NetworkNodePicker {
        // Counts the times it is asked and returns a preset address; -1 means nothing was picked.
        int PickNetworkNode() override
        {
            ++asked;
            return node;
        }
        int asked = 0;
        int node = -1;
    } picker;
    rig.commands.setPicker(&picker);

    // Declining the offer to scan ends SelectNode before the picker is asked.
    rig.prompter.answer(mbNo);
    EXPECT_FALSE(rig.commands.SelectNode());
    EXPECT_EQ(rig.prompter.texts(),
              QStringList{QStringLiteral("Network has not been scanned!, would you like to scan the ZRV Network now?\rNOTE: "
                                         "It is not possible to use this feature when the ZRV Network has not been scanned.")});
    EXPECT_EQ(picker.asked, 0);

    // Once the network counts as scanned, the picker is asked. Its answer -1 fails, and 7 becomes
    // the node address.
    rig.link.setNetworkScanned(true);
    EXPECT_FALSE(rig.commands.SelectNode()); // nothing picked
    picker.node = 7;
    EXPECT_TRUE(rig.commands.SelectNode());
    EXPECT_EQ(rig.link.NodeAddress(), 7);
}

} // namespace

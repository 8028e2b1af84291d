// The client against real peers: a libmodbus server over loopback TCP and over a socat pty pair,
// and zrv-sim (skipped when the binary has not been built).
#include "modbus_link.h"
#include "peer_support.h"
#include "project.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <deque>

using namespace zrv;
using namespace zrv::test;

namespace {

// Records each error text and answers from the queue, falling back to meaAbort; whether Ignore was
// offered is not kept.
class AnswerWindow : public CommErrorHandler {
public:
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool) override
    {
        texts << text;
        if (answers.empty())
            return meaAbort;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList texts;
    std::deque<TVexModbus_ErrorEventAction> answers;
};

TVexModbus_Settings fastSettings(TVexModbus_Medium medium)
{
    // Clear resets every field before the short delays and timeouts are set, so tests against live
    // peers fail fast.
    TVexModbus_Settings s;
    s.Clear();
    s.Medium = medium;
    s.Delay.BetweenCommands = 1;
    s.Delay.TransientError = 10;
    s.Timeout.Response = 500;
    s.Timeout.Connect = 2000;
    return s;
}

TVexModbus_Settings tcpSettings(TVexModbus_Medium medium, std::uint16_t port)
{
    auto s = fastSettings(medium);
    s.TcpHost = QStringLiteral(" 127.0.0.1 "); // used trimmed
    s.TcpPort = port;
    return s;
}

TVexModbus_Settings serialSettings(const QString& device, int baud)
{
    auto s = fastSettings(vmmModbusRtu);
    s.SerialDevice = device;
    s.SerialBaud = static_cast<std::uint32_t>(baud);
    return s;
}

// Reads 1000..1957 in blocks of at most 123.
bool readAllParameters(ModbusLink& link, std::uint8_t node, std::vector<std::uint16_t>& all)
{
    // 958 registers, 1000 to 1957: blocks start at 1000, 1123, ..., 1861, the last holding 1958 -
    // 1861 = 97, so 7 × 123 + 97 = 958 in eight requests.
    all.assign(958, 0);
    for (int first = 1000; first <= 1957; first += 123) {
        const int n = std::min(123, 1958 - first);
        std::vector<std::uint16_t> block(static_cast<std::size_t>(n), 0);
        // Any failed block ends the whole read with false; blocks copied before it stay in all.
        if (!link.ReadHoldingRegisters(node, static_cast<std::uint16_t>(first), block, {vmoAllowIgnoreError}))
            return false;
        // Each block lands at its offset from 1000.
        std::copy(block.begin(), block.end(), all.begin() + (first - 1000));
    }
    return true;
}

// ---- libmodbus over loopback TCP ---------------------------------------------------------------

class LibmodbusTcpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh server per test; its error text goes into the assertion message if it could not
        // start.
        server = LibmodbusServer::tcp();
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        link.setErrorHandler(&window);
        // On failure the client's last open error is printed.
        ASSERT_TRUE(link.OpenClient(tcpSettings(vmmModbusTcp, server->port()))) << link.client().LastOpenError().toStdString();
    }
    std::unique_ptr<LibmodbusServer> server;
    AnswerWindow window;
    ModbusLink link;
};

TEST_F(LibmodbusTcpTest, ReadsAndWritesTheParameterRegisters)
{
    std::vector<std::uint16_t> all;
    ASSERT_TRUE(readAllParameters(link, 1, all));
    // The server's registers hold their own numbers.
    for (int i = 0; i < 958; ++i)
        ASSERT_EQ(all[static_cast<std::size_t>(i)], 1000 + i) << i;
    // Eight block reads since opening give a transaction identifier of 8.
    EXPECT_EQ(link.client().TransactionIdentifier(), 8);

    std::vector<std::uint16_t> values(123);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(0x8000 + i);
    // 123 registers, 1200 to 1322, so the last holds 0x8000 + 122.
    ASSERT_TRUE(link.WriteMultipleRegisters(1, 1200, values));
    EXPECT_EQ(server->registerValue(1200), 0x8000);
    EXPECT_EQ(server->registerValue(1322), 0x8000 + 122);
    ASSERT_TRUE(link.WriteSingleRegister(1, 1957, 4321));
    std::uint16_t v = 0;
    ASSERT_TRUE(link.ReadHoldingRegister(1, 1957, v));
    EXPECT_EQ(v, 4321);
    EXPECT_TRUE(window.texts.isEmpty());
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(LibmodbusTcpTest, RefusedRegisterIsLeftOutByTheFallback)
{
    server->refuse(1005);
    window.answers = {meaIgnore};
    std::vector<std::uint16_t> values(20, 0xAAAA);
    bool ignored = false;
    // Against a real server the fallback behaves as on the scripted line: one block request, 20
    // single reads, one window.
    ASSERT_TRUE(link.ReadHoldingRegisters(1, 1000, values, ignored, {vmoAllowIgnoreError}));
    EXPECT_TRUE(ignored);
    EXPECT_EQ(window.texts, QStringList{QStringLiteral("Illegal data address.")});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(values[static_cast<std::size_t>(i)], i == 5 ? 0xAAAA : 1000 + i);
    // 21 requests: the block plus 20 singles.
    EXPECT_EQ(server->requests(), 21);
}

TEST_F(LibmodbusTcpTest, SilentPeerIsRetriedThenReportedAndTheLinkCarriesOn)
{
    server->silence(1500);
    // Opening again replaces the settings from SetUp with three attempts and a 100 response
    // timeout.
    auto s = tcpSettings(vmmModbusTcp, server->port());
    s.Timeout.Response = 100;
    s.MaxAttempts = 3;
    ASSERT_TRUE(link.OpenClient(s));
    std::uint16_t v = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1500, v));
    // Three unanswered attempts each wait out the response timeout, so the read takes at least 3 ×
    // 100.
    EXPECT_GE(t.elapsed(), 3 * 100);
    EXPECT_EQ(window.texts, QStringList{QStringLiteral("Incorrect transaction identifier in response.")});
    EXPECT_EQ(server->requests(), 3);
    // After the reported failure the same link answers the next read.
    ASSERT_TRUE(link.ReadHoldingRegister(1, 1501, v));
    EXPECT_EQ(v, 1501);
}

TEST_F(LibmodbusTcpTest, PeerGoneIsFoundAndNothingListeningFailsToOpen)
{
    const std::uint16_t port = server->port();
    // Destroying the server closes the peer while the link is still open.
    server.reset();
    std::uint16_t v = 0;
    auto s = tcpSettings(vmmModbusTcp, port);
    // The single attempt applies only to the reopen below.
    s.MaxAttempts = 1;
    // Auto-ignore keeps the window shut; the failure still marks the link disconnected.
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1000, v, {vmoAutoIgnoreError}));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.OpenClient(s));
    EXPECT_FALSE(link.client().LastOpenError().isEmpty());
}

// ---- libmodbus over a socat pty pair ----------------------------------------------------------

class LibmodbusPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
        // The server listens on one end of the pty at 38400 as node 1; each test opens the link on
        // the other end.
        server = LibmodbusServer::rtu(pty.a(), 38400, 1);
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        link.setErrorHandler(&window);
    }
    PtyPair pty;
    std::unique_ptr<LibmodbusServer> server;
    AnswerWindow window;
    ModbusLink link;
};

TEST_F(LibmodbusPtyTest, RtuWithTheStandardCheckWord)
{
    ASSERT_TRUE(link.OpenClient(serialSettings(pty.b(), 38400))) << link.client().LastOpenError().toStdString();
    std::vector<std::uint16_t> all;
    ASSERT_TRUE(readAllParameters(link, 1, all));
    for (int i = 0; i < 958; ++i)
        ASSERT_EQ(all[static_cast<std::size_t>(i)], 1000 + i) << i;
    ASSERT_TRUE(link.WriteMultipleRegisters(1, 1010, {7, 8, 9}));
    EXPECT_EQ(server->registerValue(1011), 8);

    server->refuse(1300);
    std::uint16_t v = 0;
    // The refused register fails the read and shows its text in one window.
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1300, v));
    EXPECT_EQ(window.texts, QStringList{QStringLiteral("Illegal data address.")});

    // Another node stays silent on the line.
    auto s = serialSettings(pty.b(), 38400);
    // Two short attempts keep the wait for the silent node brief.
    s.MaxAttempts = 2;
    s.Timeout.Response = 100;
    ASSERT_TRUE(link.OpenClient(s));
    EXPECT_FALSE(link.ReadHoldingRegister(2, 1000, v, {vmoAutoIgnoreError}));
    // After the silent node the line still serves node 1.
    ASSERT_TRUE(link.ReadHoldingRegister(1, 1001, v));
    EXPECT_EQ(v, 1001);
}

TEST_F(LibmodbusPtyTest, InvertedCheckWordDoesNotFitAStandardPeer)
{
    auto s = serialSettings(pty.b(), 38400);
    s.Options = {vmoInvertErrorCheck};
    // One attempt with a 200 timeout: the standard peer drops each request, so the single wait
    // expires.
    s.MaxAttempts = 1;
    s.Timeout.Response = 200;
    ASSERT_TRUE(link.OpenClient(s));
    std::uint16_t v = 0;
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1000, v));
    // libmodbus drops a request with a wrong CRC, so no answer comes back.
    EXPECT_EQ(window.texts, QStringList{QStringLiteral("No response received.")});
}

TEST_F(LibmodbusPtyTest, Rs485ModeRefusedByThePtyOpensWithAWarning)
{
    auto s = serialSettings(pty.b(), 38400);
    s.SerialInterface = msiRs485;
    // Opening succeeds though the pty refuses RS-485 mode; the refusal is reported as a warning.
    ASSERT_TRUE(link.OpenClient(s));
    EXPECT_TRUE(link.client().LastOpenWarning().contains(QStringLiteral("RS-485")))
        << link.client().LastOpenWarning().toStdString();
    std::uint16_t v = 0;
    // Reads work despite the warning.
    ASSERT_TRUE(link.ReadHoldingRegister(1, 1002, v));
    EXPECT_EQ(v, 1002);
}

TEST(SerialPort, MissingDeviceFailsToOpenWithItsName)
{
    ModbusLink link;
    EXPECT_FALSE(link.OpenClient(serialSettings(QStringLiteral("/dev/zrv-no-such-port"), 9600)));
    // The open error names the device that could not be opened.
    EXPECT_TRUE(link.client().LastOpenError().contains(QStringLiteral("/dev/zrv-no-such-port")));
    EXPECT_FALSE(link.IsConnected());
}

// ---- zrv-sim ------------------------------------------------------------------------------------

#define REQUIRE_SIM()                                                                    \
    if (SimProcess::binary().isEmpty())                                                  \
        GTEST_SKIP() << "zrv-sim is not built (looked in ZRV_BIN_DIR or beside the test)";

class SimTest : public ::testing::Test {
protected:
    Project project;
    AnswerWindow window;
    // The tables are given so ReadDependencyValue can resolve roles; each test starts its own sim
    // after REQUIRE_SIM.
    ModbusLink link{&project.parameters, &project.signalTable};
    void SetUp() override { link.setErrorHandler(&window); }
};

TEST_F(SimTest, ModbusTcpIdentifyReadAllAndWriteWithAccess)
{
    REQUIRE_SIM();
    SimProcess sim({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    ASSERT_TRUE(link.OpenClient(tcpSettings(vmmModbusTcp, sim.port(QStringLiteral("tcp")))));
    fixed_t firmware = 0;
    // Node 247 is the sim's default node; the firmware revision comes back as 746 whole units.
    ASSERT_TRUE(link.ReadDependencyValue(247, deiFirmwareRev, firmware, nullptr, {vmoAutoIgnoreError}));
    EXPECT_EQ(firmware, 746 * kFixedOne);
    std::vector<std::uint16_t> all;
    ASSERT_TRUE(readAllParameters(link, 247, all));

    // Writes need the access code first.
    fixed_t access = 0;
    ASSERT_TRUE(link.ReadDependencyValue(247, deiSetAccessCode, access, nullptr, {vmoAllowIgnoreError}));
    // fixed_t holds whole units times kFixedOne, so dividing gives the plain code the Access
    // command sends.
    const auto code = static_cast<std::uint16_t>(access / kFixedOne);
    ASSERT_TRUE(link.StarterCommand(247, kStarterCommandAccess, {code}));
    // Register 1000 is written back with the value just read, after Access and before Save.
    ASSERT_TRUE(link.WriteMultipleRegisters(247, 1000, {all[0]}));
    EXPECT_TRUE(link.StarterCommand(247, kStarterCommandSave, kStarterSaveArguments));
    EXPECT_TRUE(window.texts.isEmpty()) << window.texts.join(QStringLiteral("; ")).toStdString();
}

TEST_F(SimTest, SplitAndLateAnswersAreGatheredOrRetried)
{
    REQUIRE_SIM();
    // Three faults: the answer for 1000 arrives in two parts, two requests for 1100 go unanswered,
    // and one busy exception comes for 1200.
    SimProcess sim({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                    QStringLiteral("split=40@reg=1000"), QStringLiteral("--fault"),
                    QStringLiteral("noanswer@reg=1100,count=2"), QStringLiteral("--fault"), QStringLiteral("exception=6@reg=1200,count=1")});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    ASSERT_TRUE(link.OpenClient(tcpSettings(vmmModbusTcp, sim.port(QStringLiteral("tcp")))));
    std::vector<std::uint16_t> values(10, 0);
    EXPECT_TRUE(link.ReadHoldingRegisters(247, 1000, values));  // in two parts 40 ms apart
    EXPECT_TRUE(link.ReadHoldingRegisters(247, 1100, values));  // third attempt answers
    EXPECT_TRUE(link.ReadHoldingRegisters(247, 1200, values));  // busy once, then fine
    // Each fault is absorbed by waiting or retrying, so no window comes up.
    EXPECT_TRUE(window.texts.isEmpty()) << window.texts.join(QStringLiteral("; ")).toStdString();
}

TEST_F(SimTest, DroppedConnectionIsMadeAgain)
{
    REQUIRE_SIM();
    SimProcess sim({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                    QStringLiteral("drop@reg=1000,count=1")});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    ASSERT_TRUE(link.OpenClient(tcpSettings(vmmModbusTcp, sim.port(QStringLiteral("tcp")))));
    std::vector<std::uint16_t> values(4, 0);
    // The connection dropped on the first request is made again within the same read.
    EXPECT_TRUE(link.ReadHoldingRegisters(247, 1000, values));
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(SimTest, RtuOverTcpStandardAndInverted)
{
    REQUIRE_SIM();
    SimProcess sim({QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                    QStringLiteral("2,5,7")});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    auto s = tcpSettings(vmmTcpIp, sim.port(QStringLiteral("rtu-tcp")));
    // Two attempts of 100 keep the failure for the unserved node short.
    s.MaxAttempts = 2;
    s.Timeout.Response = 100;
    ASSERT_TRUE(link.OpenClient(s));
    fixed_t firmware = 0;
    EXPECT_TRUE(link.ReadDependencyValue(5, deiFirmwareRev, firmware, nullptr, {vmoAutoIgnoreError}));
    // Node 3 is not among the sim's nodes 2, 5 and 7, so its read fails.
    EXPECT_FALSE(link.ReadDependencyValue(3, deiFirmwareRev, firmware, nullptr, {vmoAutoIgnoreError}));
    EXPECT_TRUE(link.ReadDependencyValue(7, deiFirmwareRev, firmware, nullptr, {vmoAutoIgnoreError}));

    SimProcess inverted({QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--check-word"),
                         QStringLiteral("inverted")});
    ASSERT_TRUE(inverted.ok()) << inverted.error().toStdString();
    s = tcpSettings(vmmTcpIp, inverted.port(QStringLiteral("rtu-tcp")));
    // The client inverts its check word to match the sim's inverted one, and a full 123-register
    // block then reads without errors.
    s.Options = {vmoInvertErrorCheck};
    ASSERT_TRUE(link.OpenClient(s));
    std::vector<std::uint16_t> values(123, 0);
    EXPECT_TRUE(link.ReadHoldingRegisters(247, 1000, values));
    EXPECT_TRUE(window.texts.isEmpty()) << window.texts.join(QStringLiteral("; ")).toStdString();
}

TEST_F(SimTest, SerialPtyWithTheInvertedCheckWordAndEcho)
{
    REQUIRE_SIM();
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    SimProcess sim({QStringLiteral("--serial"), pty.a(), QStringLiteral("--baud"), QStringLiteral("115200"),
                    QStringLiteral("--check-word"), QStringLiteral("inverted"), QStringLiteral("--fault"),
                    QStringLiteral("echo")});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    auto s = serialSettings(pty.b(), 115200);
    // Inverted check word on both sides.
    s.Options = {vmoInvertErrorCheck};
    // SerialEcho on the client matches the sim's echo fault.
    s.SerialEcho = true;
    ASSERT_TRUE(link.OpenClient(s));
    fixed_t firmware = 0;
    EXPECT_TRUE(link.ReadDependencyValue(247, deiFirmwareRev, firmware));
    EXPECT_EQ(firmware, 746 * kFixedOne);
    std::vector<std::uint16_t> values(123, 0);
    EXPECT_TRUE(link.ReadHoldingRegisters(247, 1000, values));
    EXPECT_TRUE(window.texts.isEmpty()) << window.texts.join(QStringLiteral("; ")).toStdString();
}

} // namespace

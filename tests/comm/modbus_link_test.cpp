// The request layer of the link on a scripted line: the error answer, the block fallback, the
// single-value read by role and the starter's commands.
#include "fake_transport.h"
#include "modbus_link.h"
#include "project.h"

#include <gtest/gtest.h>

#include <deque>

using namespace zrv;
using namespace zrv::test;

namespace {

// Records every call and returns the queued answers in order; once the queue is empty each further
// error is answered with meaAbort, so a test that queues nothing sees every error aborted.
class ScriptedErrorWindow : public CommErrorHandler {
public:
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) override
    {
        // allowIgnore is kept with the text so tests can check whether the link offered Ignore for
        // that error.
        shown.push_back({text, allowIgnore});
        if (answers.empty())
            return meaAbort;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    struct Shown {
        QString text;
        bool allowIgnore;
    };
    std::vector<Shown> shown;
    std::deque<TVexModbus_ErrorEventAction> answers;
};

class LinkTest : public ::testing::Test {
protected:
    // Every test starts with an open RTU link whose waits run on the fake clock and whose event
    // pump does nothing.
    void SetUp() override
    {
        TVexModbus& c = link.client();
        c.setWaitClock(&clock);
        c.setEventPump([] {});
        // Each transport the client creates talks to the same FakeLine, so replies queued on line
        // before a call are consumed in order by that call's requests, and line.writes collects
        // every request frame sent.
        c.setTransportFactory([this](const TVexModbus_Settings&) { return std::make_unique<FakePort>(line); });
        // Errors go to the scripted window, so a test sees each text and steers Retry, Ignore or
        // Abort through window.answers.
        link.setErrorHandler(&window);
        TVexModbus_Settings s;
        s.Medium = vmmModbusRtu;
        ASSERT_TRUE(link.OpenClient(s));
    }
    // Answers for register reads of node 1: value = register number, except where refused.
    void replyRead(std::uint16_t first, int count)
    {
        // One reply frame per call, whatever the count: replyRead(1000, 3) queues a single answer
        // carrying 1000, 1001 and 1002.
        std::vector<std::uint16_t> v;
        for (int i = 0; i < count; ++i)
            v.push_back(static_cast<std::uint16_t>(first + i));
        line.reply(rtu(hex("01 03") + registerData(v)));
    }
    void replyException(std::uint8_t fc, std::uint8_t code)
    {
        // Exception reply of node 1: the function code with its high bit set, then the exception
        // code, so replyException(3, 6) frames the bytes 01 83 06.
        line.reply(rtu(QByteArray(1, '\x01') + QByteArray(1, static_cast<char>(fc | 0x80)) + QByteArray(1, static_cast<char>(code))));
    }
    static std::uint16_t registerOf(const QByteArray& rtuRequest)
    {
        // Bytes 2 and 3 of a request hold the register number, high byte first: 03 E8 gives 1000.
        return static_cast<std::uint16_t>((static_cast<std::uint8_t>(rtuRequest[2]) << 8) | static_cast<std::uint8_t>(rtuRequest[3]));
    }

    FakeClock clock;
    FakeLine line{clock};
    Project project;
    // The link gets the project's tables so ReadDependencyValue can find rows by role and store
    // what it reads.
    ModbusLink link{&project.parameters, &project.signalTable};
    ScriptedErrorWindow window;
};

TEST(LinkTexts, FourResultsSpeakOfTheStarter)
{
    // Each code is passed through ErrorText together with its general text; only the four starter
    // codes get ZRV wording, the others keep the general one.
    auto text = [](TVexModbus_CheckResponseError e) { return ModbusLink::ErrorText(e, checkResponseErrorText(e)); };
    EXPECT_EQ(text(vmeRtu_SlaveAddress_Fatal), QStringLiteral("Incorrect ZRV address in response."));
    EXPECT_EQ(text(vmeSlaveDeviceFailure_Fatal), QStringLiteral("ZRV failure."));
    EXPECT_EQ(text(vmeGatewayTargetDeviceFailedToRespond_Transient), QStringLiteral("ZRV failed to respond."));
    EXPECT_EQ(text(vmeSlaveDeviceBusy_Transient), QStringLiteral("ZRV busy."));
    EXPECT_EQ(text(vmeRtu_Crc_Fatal), QStringLiteral("Invalid checksum in response."));
    EXPECT_EQ(text(vmeReceiveResponse_Transient), QStringLiteral("No response received."));
}

TEST_F(LinkTest, ErrorWindowShowsTheStarterTextAndRetryRestartsTheAttempts)
{
    for (int i = 0; i < 10; ++i)
        replyException(3, 6); // busy: transient
    // Ten busy answers are queued and two windows come up, so the Retry round and the Abort round
    // between them send all ten requests before the read returns false.
    window.answers = {meaRetry, meaAbort};
    std::uint16_t v = 0;
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1000, v));
    EXPECT_EQ(line.writes.size(), 10u);
    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[0].text, QStringLiteral("ZRV busy."));
    // The caller passed no vmoAllowIgnoreError, so Ignore is not offered.
    EXPECT_FALSE(window.shown[0].allowIgnore);
}

TEST_F(LinkTest, IgnoreSettingAnswersWithoutAWindowOnlyWhereIgnoreIsAllowed)
{
    link.setIgnoreParameterErrors(true);
    replyException(3, 2);
    std::uint16_t v = 0;
    bool ignored = false;
    // An ignored error still makes the read return false; only the ignored flag tells it apart
    // from a refused read.
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1000, v, ignored, {vmoAllowIgnoreError}));
    EXPECT_TRUE(ignored);
    EXPECT_TRUE(window.shown.empty());

    replyException(3, 2);
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1000, v, ignored));
    EXPECT_FALSE(ignored);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, QStringLiteral("Illegal data address."));

    // A window that answers Ignore where it was not offered counts as Abort.
    window.answers = {meaIgnore};
    replyException(3, 2);
    EXPECT_FALSE(link.ReadHoldingRegister(1, 1000, v, ignored));
    EXPECT_FALSE(ignored);
}

// The block read fails with exception 4, the window answers Ignore, and the link repeats the 20
// registers one by one, leaving the refused one untouched.
TEST_F(LinkTest, IgnoredBlockReadIsRepeatedRegisterByRegister)
{
    replyException(3, 4); // the block
    for (int i = 0; i < 20; ++i) {
        if (i == 5)
            replyException(3, 2); // the starter refuses register 1005
        else
            replyRead(static_cast<std::uint16_t>(1000 + i), 1);
    }
    window.answers = {meaIgnore};
    std::vector<std::uint16_t> values(20, 0xAAAA);
    bool ignored = false;
    EXPECT_TRUE(link.ReadHoldingRegisters(1, 1000, values, ignored, {vmoAllowIgnoreError}));
    EXPECT_TRUE(ignored);
    ASSERT_EQ(window.shown.size(), 1u); // the single reads ignore their errors themselves
    EXPECT_EQ(window.shown[0].text, QStringLiteral("ZRV failure."));
    EXPECT_TRUE(window.shown[0].allowIgnore);
    // 21 requests: the one block read plus 20 single reads.
    ASSERT_EQ(line.writes.size(), 21u);
    for (int i = 0; i < 20; ++i) {
        // writes[0] is the block, so the single read of register 1000 + i is write i + 1.
        EXPECT_EQ(registerOf(line.writes[static_cast<std::size_t>(i + 1)]), 1000 + i);
        EXPECT_EQ(values[static_cast<std::size_t>(i)], i == 5 ? 0xAAAA : 1000 + i) << i;
    }
}

TEST_F(LinkTest, BlockErrorNotIgnoredOrNotAllowedHasNoFallback)
{
    replyException(3, 4);
    window.answers = {meaAbort};
    std::vector<std::uint16_t> values(20, 0);
    bool ignored = true;
    EXPECT_FALSE(link.ReadHoldingRegisters(1, 1000, values, ignored, {vmoAllowIgnoreError}));
    // The flag is cleared on entry or on failure even though it was passed in as true.
    EXPECT_FALSE(ignored);
    EXPECT_EQ(line.writes.size(), 1u);

    // ignored automatically, but the caller did not allow ignoring: no fallback either
    replyException(3, 4);
    // vmoAutoIgnoreError sets ignored without a window, but without vmoAllowIgnoreError the link
    // still returns false and sends only this one block request.
    EXPECT_FALSE(link.ReadHoldingRegisters(1, 1000, values, ignored, {vmoAutoIgnoreError}));
    EXPECT_TRUE(ignored);
    EXPECT_EQ(line.writes.size(), 2u);
}

TEST_F(LinkTest, CancelDuringTheFallbackEndsItWithFalse)
{
    CancelFlag cancel{false};
    replyException(3, 4);
    replyRead(1000, 1);
    replyRead(1001, 1);
    // Cancel is raised once the line reports its second write, so the fallback stops well short of
    // the 11 requests (1 block + 10 singles) a full run would send.
    line.onWrite = [&](int n) {
        if (n == 2)
            cancel = true;
    };
    window.answers = {meaIgnore};
    std::vector<std::uint16_t> values(10, 0);
    // This overload takes the options and a cancel pointer but no ignored flag.
    EXPECT_FALSE(link.ReadHoldingRegisters(1, 1000, values, {vmoAllowIgnoreError}, &cancel));
    EXPECT_LE(line.writes.size(), 4u);
}

TEST_F(LinkTest, IgnoredBlockWriteSkipsTheRefusedRegister)
{
    replyException(16, 3);
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            replyException(16, 3);
        else
            line.reply(rtu(hex("01 10") + QByteArray(1, '\x03') + QByteArray(1, static_cast<char>(0xE8 + i)) + hex("00 01")));
    }
    window.answers = {meaIgnore};
    bool ignored = false;
    EXPECT_TRUE(link.WriteMultipleRegisters(1, 1000, {10, 11, 12, 13}, ignored, {vmoAllowIgnoreError}));
    EXPECT_TRUE(ignored);
    ASSERT_EQ(line.writes.size(), 5u);
    // each single write is function 16 with a count of 1
    EXPECT_EQ(line.writes[3], rtu(hex("01 10 03 EA 00 01 02 00 0C")));
}

TEST_F(LinkTest, WriteSingleRegisterUsesFunctionSixteen)
{
    // Single writes are answered with a function 16 echo, not function 6.
    line.reply(rtu(hex("01 10 03 E8 00 01")));
    EXPECT_TRUE(link.WriteSingleRegister(1, 1000, 0x0102));
    EXPECT_EQ(line.writes[0], rtu(hex("01 10 03 E8 00 01 02 01 02")));
}

TEST_F(LinkTest, ReadDependencyValueOfAParameterFillsItsReadColumn)
{
    ParameterTable& t = project.parameters;
    const int row = t.roleRow(deiSetAccessCode);
    ASSERT_GT(row, 0);
    const std::uint16_t reg = t.row(row)->PRMADDR;
    line.reply(rtu(hex("01 03") + registerData({1234})));
    fixed_t value = 0;
    // The role is looked up to its row, one register is read at the row's PRMADDR, and the word is
    // stored into the row's read column, from which value is taken.
    EXPECT_TRUE(link.ReadDependencyValue(1, deiSetAccessCode, value, nullptr, {vmoAllowIgnoreError}));
    EXPECT_EQ(registerOf(line.writes[0]), reg);
    // Bytes 4 and 5 of the request are the register count.
    EXPECT_EQ(line.writes[0].mid(4, 2), hex("00 01"));
    EXPECT_EQ(value, t.GetValue(row, ReadColumn));
    // Converting the stored read value back to a register gives the 1234 that came off the line.
    EXPECT_EQ(t.ToRegister(row, ReadColumn), 1234);
}

TEST_F(LinkTest, ReadDependencyValueOfSignalsReadsTheWholeSpan)
{
    SignalTable& s = project.signalTable;
    const int fw = s.roleRow(deiFirmwareRev);
    ASSERT_GT(fw, 0);
    line.reply(rtu(hex("07 03") + registerData({46})));
    fixed_t value = 0;
    EXPECT_TRUE(link.ReadDependencyValue(7, deiFirmwareRev, value));
    EXPECT_EQ(line.writes[0], rtu(hex("07 03 08 34 00 01"))); // register 2100
    // A signal role is answered from the signal table, in the value form SignalValue gives.
    EXPECT_EQ(value, s.SignalValue(fw, false));

    // A two-register signal is read as one block of two.
    const int mwh = s.roleRow(deiMwhUsed);
    ASSERT_GT(mwh, 0);
    ASSERT_EQ(s.registerSpan(mwh), 2);
    line.reply(rtu(hex("07 03") + registerData({1, 2})));
    EXPECT_TRUE(link.ReadDependencyValue(7, deiMwhUsed, value));
    // The count follows registerSpan, here 00 02.
    EXPECT_EQ(line.writes[1].mid(4, 2), hex("00 02"));
    EXPECT_EQ(registerOf(line.writes[1]), s.row(mwh)->PRMADDR);

    // Relay status shares its register with the single relay rows: they get the word too.
    const int relays = s.roleRow(deiRelayStatus);
    const int relay1 = s.roleRow(deiRelay1Status);
    ASSERT_GT(relays, 0);
    ASSERT_GT(relay1, 0);
    line.reply(rtu(hex("07 03") + registerData({0x0001})));
    EXPECT_TRUE(link.ReadDependencyValue(7, deiRelayStatus, value));
    // Reading the relay status word 0x0001 leaves relay 1 nonzero as well.
    EXPECT_NE(s.SignalValue(relay1, false), 0);
}

TEST_F(LinkTest, ReadDependencyValueRefusesUnknownRolesAndFailedReads)
{
    fixed_t value = 42;
    // Unknown roles, including the Max_Ct bound, fail before anything is sent.
    EXPECT_FALSE(link.ReadDependencyValue(1, deiNone, value));
    EXPECT_FALSE(link.ReadDependencyValue(1, Max_Ct, value));
    EXPECT_FALSE(link.ReadDependencyValue(1, deiKwused, value)); // no row in this catalogue
    EXPECT_TRUE(line.writes.empty());
    replyException(3, 2);
    EXPECT_FALSE(link.ReadDependencyValue(1, deiFirmwareRev, value, nullptr, {vmoAutoIgnoreError}));
    // A failed read leaves value as it was, and auto-ignore keeps the window closed.
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(window.shown.empty());

    // A link built without tables has no rows to look roles up in, so both a signal and a
    // parameter role fail.
    ModbusLink bare;
    EXPECT_FALSE(bare.ReadDependencyValue(1, deiFirmwareRev, value));
    EXPECT_FALSE(bare.ReadDependencyValue(1, deiSetAccessCode, value));
}

TEST_F(LinkTest, StarterCommandsSucceedOnlyOnTheirEcho)
{
    line.reply(rtu(hex("01 05 01 00 39 30")));
    // 12345 is 0x3039 and goes out low byte first as 39 30; the echo equals the request, so the
    // command succeeds.
    EXPECT_TRUE(link.StarterCommand(1, kStarterCommandAccess, {12345}));
    EXPECT_EQ(line.writes[0], rtu(hex("01 05 01 00 39 30")));
    line.reply(rtu(hex("01 09 30 03")));
    EXPECT_TRUE(link.StarterByteCommand(1, kByteCommandResetLastTrip, kResetLastTripData));
    // This reply does not match the Save request, so the command fails without a window.
    line.reply(rtu(hex("01 05 04 00 19 00 00 01")));
    EXPECT_FALSE(link.StarterCommand(1, kStarterCommandSave, kStarterSaveArguments));
    EXPECT_TRUE(window.shown.empty());
    // An unknown command code fails without sending: the three writes are Access, the byte command
    // and Save.
    EXPECT_FALSE(link.StarterCommand(1, 0xFFF2, {1}));
    EXPECT_EQ(line.writes.size(), 3u);
}

} // namespace

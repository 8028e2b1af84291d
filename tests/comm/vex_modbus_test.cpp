// The request cycle of the client on a scripted line: bytes sent, retries, delays, the error event,
// cancel, deferred close, nesting, transaction identifiers, echo, inverted check word, and
// responses that arrive in pieces, too long or corrupt.
#include "client_fixture.h"
#include "modbus_trace.h"

#include <QLoggingCategory>
#include <QStringList>

using namespace zrv;
using namespace zrv::test;

namespace {

const QByteArray kReadRequest = hex("01 03 03 E8 00 02 44 7B"); // node 1, registers 1000..1001
// A node 1 answer to the two-register read, carrying 10 and 11, wrapped as an RTU frame with its
// check word.
QByteArray readReply() { return rtu(hex("01 03") + registerData({0x000A, 0x000B})); }

using ClientTest = ClientFixture;

TEST_F(ClientTest, ReadSendsTheAduAfterTheDelayAndTakesTheValues)
{
    open(vmmModbusRtu);
    // The answer starts 20 ms after the request. The request goes out at 50 ms, so the answer is
    // complete at 70 ms.
    line.reply(readReply(), 20);
    std::vector<std::uint16_t> values(2, 0);
    TVexModbus_RequestSettings rs;
    ASSERT_TRUE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{10, 11}));
    ASSERT_EQ(line.writes.size(), 1u);
    EXPECT_EQ(line.writes[0], kReadRequest);
    EXPECT_EQ(line.writeTimes[0], 50); // Delay.BetweenCommands
    // Ends when the response is complete and the line has kept the silence that ends a frame.
    EXPECT_EQ(clock.now, 70 + TVexModbus::kQuietAfterFrameMs);
    EXPECT_EQ(rs.ResponseError, vmeNone);
    EXPECT_TRUE(errors.empty());
    // That silence is part of the pause before the next request: 50 ms after the answer, as before.
    line.reply(readReply(), 20);
    ASSERT_TRUE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    // The second request goes out at 120 ms: 50 ms after the first answer ended, counting the
    // quiet period already waited inside that 50.
    EXPECT_EQ(line.writeTimes[1], 70 + 50);
}

TEST_F(ClientTest, NoAnswerOnSerialIsTriedFiveTimesThenAskedAndRetryStartsAnotherFive)
{
    open(vmmModbusRtu);
    // The error event is answered Retry, then Abort, so two events are raised and two rounds of
    // five attempts are sent.
    answers = {meaRetry, meaAbort};
    std::vector<std::uint16_t> values(2, 0);
    TVexModbus_RequestSettings rs;
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    ASSERT_EQ(line.writes.size(), 10u);
    // delay 50, time-out 100, pause 100 after each failed attempt
    EXPECT_EQ(line.writeTimes[0], 50);
    // Each attempt waits the 50 ms delay, then the 100 ms time-out, then the 100 ms pause, so
    // attempts start 250 ms apart: 50, 300, 550, 800, 1050. The fifth times out at 1150, where the
    // event is raised. After Retry, 1150 + 100 + 50 gives 1300.
    EXPECT_EQ(line.writeTimes[1], 300);
    EXPECT_EQ(line.writeTimes[4], 1050);
    EXPECT_EQ(line.writeTimes[5], 1300);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].error, vmeReceiveResponse_Transient);
    EXPECT_EQ(errors[0].description, QStringLiteral("No response received."));
    EXPECT_FALSE(errors[0].allowIgnore);
    EXPECT_EQ(errors[0].atMs, 1150);
    EXPECT_EQ(rs.ResponseError, vmeReceiveResponse_Transient);
    EXPECT_FALSE(rs.ErrorWasIgnored);
    for (const QByteArray& w : line.writes)
        EXPECT_EQ(w, kReadRequest);
}

TEST_F(ClientTest, FatalErrorAsksAtOnceWithoutRetries)
{
    open(vmmModbusRtu);
    QByteArray bad = readReply();
    // Flipping the lowest bit of the last byte spoils the check word. That is a fatal error: the
    // user is asked after one send, with no automatic retry.
    bad[bad.size() - 1] = static_cast<char>(bad.back() ^ 1);
    line.reply(bad);
    std::vector<std::uint16_t> values(2, 0);
    TVexModbus_RequestSettings rs;
    // Only with vmoAllowIgnoreError does the event offer Ignore.
    rs.Options = {vmoAllowIgnoreError};
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_EQ(line.writes.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeRtu_Crc_Fatal);
    EXPECT_TRUE(errors[0].allowIgnore);
    EXPECT_EQ(rs.ResponseError, vmeRtu_Crc_Fatal);
}

TEST_F(ClientTest, FatalErrorRetriedByTheUserIsSentAgainAndAskedOnceEachTime)
{
    // With one attempt per round, each Retry answered by the user sends exactly one more request.
    // The exception answer raises one event; the good reply that follows makes the read succeed.
    auto s = settingsFor(vmmModbusRtu);
    s.MaxAttempts = 1;
    open(s);
    line.reply(rtu(hex("01 83 02")));
    line.reply(readReply());
    answers = {meaRetry};
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(line.writes.size(), 2u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeIllegalDataAddress_Fatal);
}

TEST_F(ClientTest, IgnoreAndAutoIgnoreFailButTellTheCaller)
{
    open(vmmModbusRtu);
    std::vector<std::uint16_t> values(2, 7);
    TVexModbus_RequestSettings rs;
    // With vmoAutoIgnoreError no event is raised. The read still fails, reports ErrorWasIgnored
    // and leaves the caller's values (7, 7) untouched.
    rs.Options = {vmoAutoIgnoreError};
    rs.MaxAttempts = 2;
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_TRUE(rs.ErrorWasIgnored);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(line.writes.size(), 2u); // the request's MaxAttempts replaced the settings' 5
    EXPECT_EQ(values, (std::vector<std::uint16_t>{7, 7}));

    line.writes.clear();
    answers = {meaIgnore};
    // Clear resets the request settings before the next case, so ErrorWasIgnored below comes only
    // from the user's Ignore.
    rs.Clear();
    rs.Options = {vmoAllowIgnoreError};
    line.reply(rtu(hex("01 83 02")));
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_TRUE(rs.ErrorWasIgnored);
    EXPECT_EQ(rs.ResponseError, vmeIllegalDataAddress_Fatal);
}

TEST_F(ClientTest, UnlimitedAttemptsRunUntilCancelled)
{
    auto s = settingsFor(vmmModbusRtu);
    // MaxAttempts 0 means no limit. Only the cancel flag, raised from the line's write callback,
    // ends the request. A cancelled request raises no event.
    s.MaxAttempts = 0;
    open(s);
    CancelFlag cancel{false};
    line.onWrite = [&](int n) {
        if (n == 11)
            cancel = true;
    };
    TVexModbus_RequestSettings rs;
    rs.Cancel = &cancel;
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_EQ(line.writes.size(), 12u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, CancelDuringTheDelaySendsNothingAndRaisesNoEvent)
{
    open(vmmModbusRtu);
    CancelFlag cancel{false};
    // Every pump raises the flag, so the request is cancelled while it is still waiting before the
    // send. HandleRequest returns vmeNone with the data cleared and nothing written.
    onPump = [&] { cancel = true; };
    TVexModbus_RequestSettings rs;
    rs.Cancel = &cancel;
    QByteArray data("x");
    EXPECT_EQ(client.HandleRequest(1, 3, hex("03 E8 00 01"), 3, data, &rs), vmeNone);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(line.writes.empty());
    EXPECT_TRUE(errors.empty());
    std::vector<std::uint16_t> values(1, 0);
    // Lowering the flag is not enough: the pump raises it again during the delay, so this read is
    // cancelled too.
    cancel = false;
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs)); // cancelled again: false, no event
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, CancelDuringTheResponseWaitStopsWithoutAnEvent)
{
    auto s = settingsFor(vmmModbusRtu);
    // With a 1000 ms time-out and cancel raised 200 ms after the send, the read must end long
    // before the time-out. The check uses 400 ms as the bound.
    s.Timeout.Response = 1000;
    open(s);
    CancelFlag cancel{false};
    line.noReply();
    onPump = [&] {
        if (!line.writes.empty() && clock.now >= line.writeTimes[0] + 200)
            cancel = true;
    };
    TVexModbus_RequestSettings rs;
    rs.Cancel = &cancel;
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_EQ(line.writes.size(), 1u);
    EXPECT_TRUE(errors.empty());
    EXPECT_LT(clock.now, 400); // did not sit out the 1000 ms
}

TEST_F(ClientTest, WaitsLetTheInterfaceRunEveryFiftyMilliseconds)
{
    auto s = settingsFor(vmmModbusRtu);
    s.Delay.BetweenCommands = 200;
    s.Timeout.Response = 300;
    s.MaxAttempts = 1;
    open(s);
    // With no error event installed, the failed read does not stop to ask, and its whole wait is
    // pumped.
    client.setErrorEvent({});
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_GE(pumpTimes.size(), 2u);
    for (std::size_t i = 1; i < pumpTimes.size(); ++i)
        EXPECT_LE(pumpTimes[i] - pumpTimes[i - 1], 50) << i;
    // A 200 ms delay, a 300 ms time-out and a 100 ms pause give at least 600 / 50 = 12 pumps.
    EXPECT_GE(pumps, (200 + 300 + 100) / 50);
}

TEST_F(ClientTest, CloseDuringARequestWaitsForItToEnd)
{
    open(vmmModbusRtu);
    bool closed = false;
    onPump = [&] {
        if (!closed && !line.writes.empty()) {
            closed = true;
            // Close during a request only marks the close as pending. The port closes once the
            // running attempt ends, and no further attempt is made.
            EXPECT_TRUE(client.Close());
            EXPECT_TRUE(client.IsOpen()); // still open while the request runs
            EXPECT_TRUE(client.ClosePending());
        }
    };
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(line.writes.size(), 1u); // stopped after the attempt that was running
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(line.closes, 1);
}

TEST_F(ClientTest, NestedRequestsEachGetTheirAnswerAndTheirOwnTransaction)
{
    open(vmmModbusTcp);
    bool nested = false;
    std::vector<std::uint16_t> inner(1, 0);
    bool innerOk = false;
    onPump = [&] {
        if (nested)
            return;
        nested = true;
        EXPECT_FALSE(client.Open(settingsFor(vmmModbusTcp))); // the running request keeps its port
        // The nested read runs inside the outer request's first pump, before the outer request is
        // sent. It takes transaction 1 while the outer keeps 0, so it goes out first.
        innerOk = client.ReadHoldingRegisters(1, 2000, inner);
    };
    // Replies are taken in the order of the writes: the first, for transaction 1, answers the
    // nested read, and the second answers the outer one.
    line.reply(mbap(1, 1, hex("03") + registerData({0x2222})));
    line.reply(mbap(0, 1, hex("03") + registerData({0x1111})));
    std::vector<std::uint16_t> outer(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, outer));
    EXPECT_TRUE(innerOk);
    EXPECT_EQ(inner[0], 0x2222);
    EXPECT_EQ(outer[0], 0x1111);
    ASSERT_EQ(line.writes.size(), 2u);
    EXPECT_EQ(line.writes[0].left(2), hex("00 01")); // the nested one went first
    EXPECT_EQ(line.writes[1].left(2), hex("00 00"));
    EXPECT_FALSE(client.IsBusy());
}

TEST_F(ClientTest, AllAttemptsOfOneRequestCarryTheSameTransactionIdentifier)
{
    open(vmmModbusTcp);
    // Two attempts get no answer and the third is answered. All three writes are identical,
    // because retries reuse transaction 0. The next request then takes 1.
    line.noReply();
    line.noReply();
    line.reply(mbap(0, 1, hex("03") + registerData({5})));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(line.writes.size(), 3u);
    for (const QByteArray& w : line.writes)
        EXPECT_EQ(w, hex("00 00 00 00 00 06 01 03 03 E8 00 01"));
    EXPECT_TRUE(errors.empty());

    line.reply(mbap(1, 1, hex("03") + registerData({6})));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(line.writes[3].left(2), hex("00 01"));
    EXPECT_EQ(values[0], 6);
}

TEST_F(ClientTest, TransactionIdentifierWrapsAndStaysOnSerialMedia)
{
    open(vmmModbusRtu);
    line.reply(readReply());
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    // An RTU request leaves the transaction identifier at 0.
    EXPECT_EQ(client.TransactionIdentifier(), 0);

    open(vmmModbusTcp);
    client.setErrorEvent({});
    std::vector<std::uint16_t> one(1, 0);
    // 65536 requests, cancelled ones included, each advance the 16-bit identifier once, bringing
    // it back to 0.
    for (int i = 0; i < 65536; ++i) {
        TVexModbus_RequestSettings rs;
        rs.MaxAttempts = 1;
        CancelFlag cancel{true}; // cancelled requests still count
        rs.Cancel = &cancel;
        client.ReadHoldingRegisters(1, 1000, one, &rs);
    }
    EXPECT_EQ(client.TransactionIdentifier(), 0);
}

TEST_F(ClientTest, TcpTimeoutIsATransactionErrorAndRtuOverTcpTimeoutAMissingResponse)
{
    auto s = settingsFor(vmmModbusTcp);
    s.MaxAttempts = 1;
    open(s);
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    // On Modbus TCP, a missing answer within the time-out is reported as a transaction identifier
    // error. Raw RTU frames over TCP (vmmTcpIp) report it as a missing response.
    EXPECT_EQ(errors[0].error, vmeTcp_TransactionIdentifier_Transient);

    s.Medium = vmmTcpIp;
    open(s);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].error, vmeReceiveResponse_Transient);
}

TEST_F(ClientTest, TcpResponseInSeveralSegmentsIsGathered)
{
    open(vmmModbusTcp);
    const QByteArray reply = mbap(0, 1, hex("03") + registerData({1, 2, 3, 4}));
    // The pieces arrive 5, 30 and 90 ms after the send at 50. The read completes with the last
    // piece at 140, with no quiet period added on Modbus TCP and no reconnect.
    line.replySegments({{5, reply.left(3)}, {30, reply.mid(3, 6)}, {90, reply.mid(9)}});
    std::vector<std::uint16_t> values(4, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(clock.now, 50 + 90);
    EXPECT_EQ(line.reconnects, 0);
}

TEST_F(ClientTest, SegmentAfterTheTimeoutLeavesTheResponseShort)
{
    auto s = settingsFor(vmmModbusTcp);
    s.MaxAttempts = 1;
    open(s);
    const QByteArray reply = mbap(0, 1, hex("03") + registerData({1, 2}));
    // The first 9 bytes come at 5 ms, the rest at 150 ms, past the 100 ms time-out. The short
    // frame is a data error, and the clock stops at 150.
    line.replySegments({{5, reply.left(9)}, {150, reply.mid(9)}});
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeData_Fatal);
    EXPECT_EQ(clock.now, 50 + 100);
}

TEST_F(ClientTest, SurplusAfterATcpResponseIsDroppedWithTheConnection)
{
    open(vmmModbusTcp);
    // 5000 bytes behind a complete answer. The connection is dropped to discard them, and each
    // read asks for no more than one frame, at most 13 bytes.
    line.reply(mbap(0, 1, hex("03") + registerData({9})) + QByteArray(5000, '\x55'));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values[0], 9);
    EXPECT_EQ(line.reconnects, 1);
    for (qint64 n : line.readSizes)
        EXPECT_LE(n, 8 + 3 + 2); // never more than one frame can hold
    // The next request works on the new connection with transaction 1.
    line.reply(mbap(1, 1, hex("03") + registerData({10})));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values[0], 10);
}

TEST_F(ClientTest, CorruptTcpLengthNeitherStallsNorOverflows)
{
    auto s = settingsFor(vmmModbusTcp);
    s.MaxAttempts = 1;
    open(s);
    // Length field 0xFFFF and a flood behind it.
    line.reply(mbap(0, 1, hex("03") + registerData({9}), 0xFFFF) + QByteArray(100000, '\x00'));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeTcp_Length_Fatal);
    EXPECT_EQ(clock.now, 51); // complete at the awaited count, not at the time-out
    // No more than 13 bytes are taken from the 100000 behind the frame.
    EXPECT_LE(line.bytesRead, 13);
    EXPECT_EQ(line.reconnects, 1);
}

TEST_F(ClientTest, ExceptionResponseEndsTheWaitEarly)
{
    open(vmmModbusRtu);
    // The short exception frame ends the wait when it is complete, 10 ms after the send at 50.
    // That is 60 plus the quiet period, not the time a ten-register answer would need.
    line.reply(rtu(hex("01 83 02")), 10);
    std::vector<std::uint16_t> values(10, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeIllegalDataAddress_Fatal);
    EXPECT_EQ(errors[0].atMs, 60 + TVexModbus::kQuietAfterFrameMs);
}

TEST_F(ClientTest, SerialReceiveTakesAtMostTheBufferAndTrailingNoiseIsNotTaken)
{
    open(vmmModbusRtu);
    // A sound frame with noise behind it may not be this request's answer: asked again.
    line.reply(readReply() + QByteArray(3000, '\x01'));
    line.reply(rtu(hex("01 03") + registerData({0x0C, 0x0D})));
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{0x0C, 0x0D}));
    EXPECT_EQ(line.writes.size(), 2u);
    for (qint64 n : line.readSizes)
        EXPECT_LE(n, kSerialReceiveBufferSize);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, SerialEchoIsDroppedAndAMissingEchoFails)
{
    auto s = settingsFor(vmmModbusRtu);
    s.SerialEcho = true;
    s.MaxAttempts = 1;
    open(s);
    // With SerialEcho set, the line's copy of the request must arrive and is dropped before the
    // answer. Without the copy, the client waits the 100 ms time-out and fails.
    line.echo = true;
    line.reply(readReply(), 5);
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values[1], 11);

    line.echo = false;
    line.reply(readReply(), 5);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].error, vmeNone);
    EXPECT_EQ(errors[0].atMs - line.writeTimes[1], 100); // waited for the echo that never came
}

TEST_F(ClientTest, InvertedCheckWordFromSettingsOrRequest)
{
    auto s = settingsFor(vmmModbusRtu);
    s.Options = {vmoInvertErrorCheck};
    s.MaxAttempts = 1;
    open(s);
    line.reply(rtu(hex("01 03") + registerData({1, 2}), true));
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    // With vmoInvertErrorCheck, the request's two check bytes go out in reverse order and answers
    // must use that order too. A standard-order answer is then a check error.
    EXPECT_EQ(line.writes[0], hex("01 03 03 E8 00 02 7B 44"));

    line.reply(readReply()); // standard order: refused now
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeRtu_Crc_Fatal);

    // Reopening with plain settings clears the inversion. Setting the option on the request alone
    // has the same effect for that request.
    open(vmmModbusRtu);
    TVexModbus_RequestSettings rs;
    rs.Options = {vmoInvertErrorCheck};
    line.reply(rtu(hex("01 03") + registerData({1, 2}), true));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values, &rs));
}

TEST_F(ClientTest, SendFailuresAreFatalAndReconnectOnTcp)
{
    std::vector<std::uint16_t> values(1, 0);
    // not open
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeSendRequest_Fatal);

    open(vmmModbusTcp);
    // A failed send on Modbus TCP is fatal and reconnects once.
    line.failWrites = 1;
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].error, vmeSendRequest_Fatal);
    EXPECT_EQ(line.reconnects, 1);

    open(vmmModbusRtu);
    // A failed send on RTU is fatal but makes no reconnect, so the count stays at 1.
    line.failWrites = 1;
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(errors.back().error, vmeSendRequest_Fatal);
    EXPECT_EQ(line.reconnects, 1);
}

TEST_F(ClientTest, ConnectionClosedByThePeerIsMadeAgainBeforeSending)
{
    open(vmmModbusTcp);
    // A connection the peer closed is made again before sending. If that fails, nothing is
    // written, the send error is raised and the client reports itself not connected.
    line.connected = false;
    line.reply(mbap(0, 1, hex("03") + registerData({4})));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(line.reconnects, 1);
    EXPECT_EQ(line.writes.size(), 1u);

    line.connected = false;
    line.reconnectResult = false;
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeSendRequest_Fatal);
    EXPECT_EQ(line.writes.size(), 1u);
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(ClientTest, BrokenConnectionWhileWaitingIsAMissingResponse)
{
    auto s = settingsFor(vmmModbusTcp);
    s.MaxAttempts = 1;
    open(s);
    // A wait that fails because the connection broke counts as a missing response, which is
    // transient, not a send error.
    line.failWaits = true;
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeReceiveResponse_Transient);
}

TEST_F(ClientTest, StaleTcpBytesAreDiscardedBeforeSending)
{
    open(vmmModbusTcp);
    // The stale frame with transaction 7 is on the line before the request. It is discarded before
    // sending, so the answer to transaction 0 is taken.
    line.inject(mbap(7, 1, hex("03") + registerData({0xDEAD})), 0);
    line.reply(mbap(0, 1, hex("03") + registerData({1})));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(line.writes.size(), 1u);
}

TEST_F(ClientTest, OperationsOutsideTheirLimitsSendNothing)
{
    open(vmmModbusTcp);
    std::vector<std::uint16_t> read126(126, 0), none;
    // 126 and 0 registers to read and 124 to write lie outside the Modbus limits of 1..125 for a
    // read and 1..123 for a write. Each call returns false without sending anything or raising an
    // event.
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, read126));
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, none));
    EXPECT_FALSE(client.WriteMultipleRegisters(1, 1000, std::vector<std::uint16_t>(124, 0)));
    EXPECT_FALSE(client.Diagnostics_ReturnQueryData(1, 0x1234)); // serial only
    EXPECT_FALSE(client.StarterCommand(1, 0xFFFE, {1}));
    EXPECT_FALSE(client.StarterByteCommand(1, 0xCF, hex("01")));
    EXPECT_TRUE(line.writes.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, EchoedWritesAndTheirSuccessConditions)
{
    open(vmmModbusRtu);
    line.reply(rtu(hex("01 10 03 E8 00 02")));
    // Each write succeeds only if the answer repeats what was asked. For the register write, that
    // is the function, start and count. A wrong echo returns false without an event.
    EXPECT_TRUE(client.WriteMultipleRegisters(1, 1000, std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(line.writes.back(), rtu(hex("01 10 03 E8 00 02 04 00 01 00 02")));
    line.reply(rtu(hex("01 10 03 E8 00 01"))); // wrong count echoed: false, no event
    EXPECT_FALSE(client.WriteMultipleRegisters(1, 1000, std::vector<std::uint16_t>{1, 2}));
    line.reply(rtu(hex("01 06 00 10 AB CD")));
    EXPECT_TRUE(client.WriteSingleRegister(1, 0x10, 0xABCD));
    line.reply(rtu(hex("01 05 00 03 FF 00")));
    EXPECT_TRUE(client.WriteSingleCoil(1, 3, true));
    line.reply(rtu(hex("01 16 00 04 F2 F2 25 25")));
    EXPECT_TRUE(client.MaskWriteRegister(1, 4, 0xF2F2, 0x2525));
    line.reply(rtu(hex("01 08 00 00 A5 37")));
    EXPECT_TRUE(client.Diagnostics_ReturnQueryData(1, 0xA537));
    line.reply(rtu(hex("01 05 04 00 19 00 00 00")));
    EXPECT_TRUE(client.StarterCommand(1, kStarterCommandSave, kStarterSaveArguments));
    EXPECT_EQ(line.writes.back(), rtu(hex("01 05 04 00 19 00 00 00")));
    line.reply(rtu(hex("01 09 30 04"))); // not the echo
    EXPECT_FALSE(client.StarterByteCommand(1, kByteCommandResetLastTrip, kResetLastTripData));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, AnswersThatDoNotFitTheRequestSayWhy)
{
    open(vmmModbusRtu);
    TVexModbus_RequestSettings rs;
    std::vector<std::uint16_t> values(2, 7);
    // A sound frame whose byte count does not fit the request fails the read. InvalidResponse says
    // why, and the values (7, 7) are left as they were.
    line.reply(rtu(hex("01 03 02 00 01 00 02"))); // a sound frame whose byte count is not 4
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_EQ(rs.InvalidResponse, QStringLiteral("the answer gives a byte count of 2 for 2 registers (4 expected)"));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{7, 7}));
    line.reply(rtu(hex("01 10 03 E9 00 02")));
    EXPECT_FALSE(client.WriteMultipleRegisters(1, 1000, std::vector<std::uint16_t>{1, 2}, &rs));
    EXPECT_EQ(rs.InvalidResponse, QStringLiteral("the answer confirms 2 registers from 1001 instead of 2 from 1000"));
    line.reply(rtu(hex("01 05 01 00 2B 00")));
    EXPECT_FALSE(client.StarterCommand(1, kStarterCommandAccess, {0x2A}, &rs));
    EXPECT_EQ(rs.InvalidResponse, QStringLiteral("the answer does not repeat the request (01 00 2B 00 instead of 01 00 2A 00)"));
    // A sound answer clears it; so does a cancelled request, which is no invalid answer.
    line.reply(readReply());
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_TRUE(rs.InvalidResponse.isEmpty());
    EXPECT_TRUE(errors.empty());
}

// ---- answers that come after their request timed out --------------------------------------------

QByteArray syncEcho(std::uint8_t node, std::uint16_t token)
{
    // Builds node, 0x08, two zero bytes and the token high byte first, then wraps it with rtu().
    // This matches the echo request the client sends before a node's next request.
    QByteArray b;
    b.append(static_cast<char>(node)).append('\x08').append('\0').append('\0');
    b.append(static_cast<char>(token >> 8)).append(static_cast<char>(token & 0xFF));
    return rtu(b);
}

TEST_F(ClientTest, ALateAnswerIsNeverTakenForTheNextRequestOfTheSameNode)
{
    auto s = settingsFor(vmmModbusRtu);
    s.MaxAttempts = 1;
    open(s);
    // Registers 1000..1001 get no answer in time; registers 1010..1011 come next, same length.
    line.noReply();
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    // A request that timed out may still be answered later; the client remembers that.
    EXPECT_TRUE(client.AnswersOutstanding());
    // Before the next request of node 1 an echo request makes sure of the order: the late answer
    // comes first and is put aside, then the echo, then the answer of 1010.
    line.replySegments({{5, readReply()}, {20, syncEcho(1, 1)}});
    line.reply(rtu(hex("01 03") + registerData({0x0101, 0x0202})));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1010, values));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{0x0101, 0x0202}));
    ASSERT_EQ(line.writes.size(), 3u);
    // The echo request with token 1 goes between the timed-out read and the next one. The late
    // answer that arrives before the echo is put aside.
    EXPECT_EQ(line.writes[1], rtu(hex("01 08 00 00 00 01")));
    EXPECT_FALSE(client.AnswersOutstanding());
    EXPECT_EQ(errors.size(), 1u);

    // The same request again needs no echo: its own late answers carry its own values.
    line.noReply();
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1010, values));
    line.reply(rtu(hex("01 03") + registerData({0x0303, 0x0404})));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1010, values));
    // Five writes: the 1010 read with no reply, then the 1010 read answered, with no echo request
    // between them.
    EXPECT_EQ(line.writes.size(), 5u);
}

TEST_F(ClientTest, ANodeThatIgnoresTheEchoRequestIsAskedAgainAfterALongSilence)
{
    auto s = settingsFor(vmmModbusRtu);
    s.MaxAttempts = 1;
    open(s);
    std::vector<std::uint16_t> values(2, 0);
    line.noReply();
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    line.noReply(); // the echo request: no answer, so no other request is sent
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1010, values));
    // With the echo unanswered the order is still unknown, so the 1010 read is never sent.
    ASSERT_EQ(line.writes.size(), 2u);
    EXPECT_EQ(line.writes[1].at(1), '\x08');
    // Seconds without a byte on the line: nothing late can come any more.
    clock.now += 5000;
    line.reply(rtu(hex("01 03") + registerData({0x0101, 0x0202})));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1010, values));
    ASSERT_EQ(line.writes.size(), 3u);
    // After the long silence the read goes out directly, with no echo request first.
    EXPECT_EQ(line.writes[2].at(1), '\x03');
}

TEST_F(ClientTest, ALateAnswerOfAnotherNodeIsPutAsideWhileTheNextNodeAnswers)
{
    auto s = settingsFor(vmmTcpIp);
    s.MaxAttempts = 1;
    open(s);
    std::vector<std::uint16_t> values(2, 0);
    TVexModbus_RequestSettings rs;
    rs.Options = {vmoAutoIgnoreError};
    line.noReply();
    EXPECT_FALSE(client.ReadHoldingRegisters(5, 1000, values, &rs));
    // Node 5 answers while node 6 is asked: not an answer from the wrong address.
    line.replySegments({{30, rtu(hex("05 03") + registerData({5, 5}))}, {60, rtu(hex("06 03") + registerData({6, 6}))}});
    EXPECT_TRUE(client.ReadHoldingRegisters(6, 1000, values, &rs));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{6, 6}));
    EXPECT_EQ(line.reconnects, 0);
    EXPECT_FALSE(client.AnswersOutstanding());
    // Both frames in one piece: the first is put aside, the last is the answer.
    line.noReply();
    EXPECT_FALSE(client.ReadHoldingRegisters(5, 1000, values, &rs));
    // The same two frames in one piece: the first is put aside, and the last gives 7, 7.
    line.reply(rtu(hex("05 03") + registerData({5, 5})) + rtu(hex("06 03") + registerData({7, 7})));
    EXPECT_TRUE(client.ReadHoldingRegisters(6, 1000, values, &rs));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{7, 7}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, ALateModbusTcpAnswerIsKnownByItsTransaction)
{
    auto s = settingsFor(vmmModbusTcp);
    s.MaxAttempts = 1;
    open(s);
    std::vector<std::uint16_t> values(1, 0);
    TVexModbus_RequestSettings rs;
    rs.Options = {vmoAutoIgnoreError};
    line.noReply();
    EXPECT_FALSE(client.ReadHoldingRegisters(5, 1000, values, &rs));
    // Transaction 0 belonged to node 5's timed-out read, so its late answer is put aside.
    // Transaction 1 is node 6's answer.
    line.replySegments({{30, mbap(0, 5, hex("03") + registerData({5}))}, {60, mbap(1, 6, hex("03") + registerData({6}))}});
    EXPECT_TRUE(client.ReadHoldingRegisters(6, 1000, values, &rs));
    EXPECT_EQ(values[0], 6);
    EXPECT_FALSE(client.AnswersOutstanding());
    // Another transaction that was never asked for is still an error.
    line.reply(mbap(7, 6, hex("03") + registerData({6})));
    // Transaction 7 was never asked for, so it is rejected and counts as a transaction identifier
    // error.
    EXPECT_FALSE(client.ReadHoldingRegisters(6, 1000, values, &rs));
    EXPECT_EQ(rs.ResponseError, vmeTcp_TransactionIdentifier_Transient);
}

// ---- answers that come again (a converter that repeats them) -----------------------------------
// RTU frames name no request: a copy of the last answer that comes just ahead of the next answer
// looks like it. The frame must then be followed by silence; anything else after it puts the
// exchange out of step, and it is asked again on a settled line.

class OutOfStepTest : public ClientFixture, public ::testing::WithParamInterface<TVexModbus_Medium> {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        open(GetParam());
    }
    // With vmmTcpIp, RTU frames travel over a TCP connection, and getting out of step drops that
    // connection.
    bool overTcp() const { return GetParam() == vmmTcpIp; }
    static QByteArray answer(std::uint16_t a, std::uint16_t b) { return rtu(hex("01 03") + registerData({a, b})); }
    // Reads two registers of node 1 with errors ignored automatically. A failed read gives an
    // empty vector, so a comparison shows it.
    std::vector<std::uint16_t> read(std::uint16_t first)
    {
        std::vector<std::uint16_t> values(2, 0);
        TVexModbus_RequestSettings rs;
        rs.Options = {vmoAutoIgnoreError};
        if (!client.ReadHoldingRegisters(1, first, values, &rs))
            return {};
        return values;
    }
};

TEST_P(OutOfStepTest, ACopyOfTheLastAnswerAheadOfTheNextIsNeverTakenForIt)
{
    line.reply(answer(1, 2));
    EXPECT_EQ(read(1000), (std::vector<std::uint16_t>{1, 2}));

    // Just ahead of the next answer, in a piece of its own.
    line.replySegments({{5, answer(1, 2)}, {6, answer(3, 4)}});
    line.reply(answer(3, 4));
    EXPECT_EQ(read(1010), (std::vector<std::uint16_t>{3, 4}));
    EXPECT_EQ(line.writes.size(), 3u); // asked again
    EXPECT_EQ(line.writes[2], line.writes[1]);
    // Only over TCP is the out-of-step exchange settled by dropping the connection.
    EXPECT_EQ(line.reconnects, overTcp() ? 1 : 0);

    // In one piece with it.
    line.reply(answer(3, 4) + answer(5, 6));
    line.reply(answer(5, 6));
    EXPECT_EQ(read(1020), (std::vector<std::uint16_t>{5, 6}));
    EXPECT_EQ(line.writes.size(), 5u);

    // Noise after the frame is no better: the frame may not be this request's.
    line.reply(answer(7, 8) + hex("55 AA"));
    line.reply(answer(7, 8));
    EXPECT_EQ(read(1030), (std::vector<std::uint16_t>{7, 8}));
    EXPECT_EQ(line.writes.size(), 7u);
    EXPECT_TRUE(errors.empty());
}

TEST_P(OutOfStepTest, AnExchangeThatStaysOutOfStepIsNeverCountedAsRead)
{
    // Every attempt gets a frame followed by another, so none is ever in step. After five attempts
    // the read fails with a transient error, marked ignored, and leaves the values 0, 0.
    for (int i = 0; i < 5; ++i)
        line.reply(answer(1, 2) + answer(3, 4));
    TVexModbus_RequestSettings rs;
    rs.Options = {vmoAutoIgnoreError};
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1010, values, &rs));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(rs.ResponseError, vmeReceiveResponse_Transient);
    EXPECT_TRUE(rs.ErrorWasIgnored);
    EXPECT_EQ(line.writes.size(), 5u);
}

TEST_P(OutOfStepTest, TheLineSettlesForAsLongAsItsCopiesTakeBeforeTheNextRequest)
{
    line.reply(answer(1, 2));
    EXPECT_EQ(read(1000), (std::vector<std::uint16_t>{1, 2}));
    // The answer came 1 ms after its request.
    const qint64 firstAnswerAt = line.writeTimes[0] + 1;
    // The copy comes 100 ms after its answer, just ahead of the next answer (the next request goes
    // out 50 ms after the answer).
    const qint64 copyAfter = firstAnswerAt + 100 - (firstAnswerAt + 50);
    ASSERT_GT(copyAfter, 0);
    line.replySegments({{copyAfter, answer(1, 2)}, {copyAfter + 1, answer(3, 4)}});
    // Asked again, the answer comes, and its copy 100 ms after it.
    line.replySegments({{1, answer(3, 4)}, {101, answer(3, 4)}});
    EXPECT_EQ(read(1010), (std::vector<std::uint16_t>{3, 4}));
    ASSERT_EQ(line.writes.size(), 3u);
    const qint64 answeredAt = line.writeTimes[2] + 1;

    // From now on the next request waits for the copy (and a margin) and puts it aside.
    line.reply(answer(5, 6));
    EXPECT_EQ(read(1020), (std::vector<std::uint16_t>{5, 6}));
    ASSERT_EQ(line.writes.size(), 4u);
    // Having seen a copy 100 ms after an answer, the client waits at least that long plus the
    // quiet period before the next request. No scripted reply is left unread.
    EXPECT_GE(line.writeTimes[3], answeredAt + 100 + TVexModbus::kQuietAfterFrameMs);
    EXPECT_EQ(line.repliesLeft(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_P(OutOfStepTest, TheSameFrameTwiceIsTheSameAnswerWhicheverCopyIsOurs)
{
    // Two identical frames in one piece give the same values whichever is the answer, so the read
    // succeeds at once with no retry or reconnect.
    line.reply(answer(1, 2) + answer(1, 2));
    EXPECT_EQ(read(1000), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(line.writes.size(), 1u);
    EXPECT_EQ(line.reconnects, 0);
}

INSTANTIATE_TEST_SUITE_P(Rtu, OutOfStepTest, ::testing::Values(vmmModbusRtu, vmmTcpIp),
                         [](const ::testing::TestParamInfo<TVexModbus_Medium>& i) {
                             // Names the two instantiations Serial and OverTcp.
                             return std::string(i.param == vmmModbusRtu ? "Serial" : "OverTcp");
                         });

TEST_F(ClientTest, ARepeatedModbusTcpAnswerIsKnownByItsTransactionAndPutAside)
{
    open(vmmModbusTcp);
    line.reply(mbap(0, 1, hex("03") + registerData({1})));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    // A copy of transaction 0's answer arrives ahead of transaction 1's answer. Its identifier
    // marks it as a copy, so it is put aside with no retry and no reconnect.
    line.replySegments({{5, mbap(0, 1, hex("03") + registerData({1}))}, {6, mbap(1, 1, hex("03") + registerData({2}))}});
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values[0], 2);
    // In one piece with it.
    line.reply(mbap(1, 1, hex("03") + registerData({2})) + mbap(2, 1, hex("03") + registerData({3})));
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(line.writes.size(), 3u);
    EXPECT_EQ(line.reconnects, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientTest, TheDrainOfLateAnswersReadsNoMoreThanTheBufferAtATime)
{
    auto s = settingsFor(vmmModbusRtu);
    s.MaxAttempts = 1;
    open(s);
    std::vector<std::uint16_t> values(2, 0);
    TVexModbus_RequestSettings rs;
    rs.Options = {vmoAutoIgnoreError};
    line.noReply();
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    ASSERT_TRUE(client.AnswersOutstanding());
    // The late answer and a burst behind it are on the line when the next request is prepared.
    line.inject(readReply() + QByteArray(1021, '\x01'), clock.now + 10);
    line.replySegments({{1, syncEcho(1, 1)}});
    line.reply(rtu(hex("01 03") + registerData({0x0101, 0x0202})));
    line.readSizes.clear();
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1010, values, &rs));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{0x0101, 0x0202}));
    ASSERT_FALSE(line.readSizes.empty());
    for (qint64 n : line.readSizes)
        EXPECT_LE(n, kSerialReceiveBufferSize);
}

TEST_F(ClientTest, TheTimeoutCountsToTheFirstByteAndTheLineTimeFollows)
{
    // 123 registers at 4800 baud 8N1: 251 bytes, 523 ms on the line, more than the time-out.
    auto s = settingsFor(vmmModbusRtu);
    s.SerialBaud = 4800;
    s.Timeout.Response = 500;
    s.MaxAttempts = 1;
    open(s);
    std::vector<std::uint16_t> words(123, 1);
    const QByteArray reply = rtu(hex("01 03") + registerData(words));
    ASSERT_EQ(reply.size(), 251);
    // The first byte comes 450 ms after the send, within the 500 ms time-out. The rest takes 523
    // ms more, and the read waits for it.
    line.replySegments({{450, reply.left(1)}, {450 + 523, reply.mid(1)}});
    std::vector<std::uint16_t> values(123, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values));
    EXPECT_EQ(values, words);
    // The read ends at send 50 + 450 + 523 + the quiet period.
    EXPECT_EQ(clock.now, 50 + 450 + 523 + TVexModbus::kQuietAfterFrameMs);
    EXPECT_TRUE(errors.empty());

    // No first byte within the time-out: no answer, whatever would follow.
    line.replySegments({{510, reply}});
    EXPECT_FALSE(client.ReadHoldingRegisters(1, 1000, values));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, vmeReceiveResponse_Transient);
    EXPECT_EQ(errors[0].atMs - line.writeTimes[1], 500);
}

TEST_F(ClientTest, RequestFunctionCodeOverride)
{
    open(vmmModbusRtu);
    TVexModbus_RequestSettings rs;
    // A request may replace the function code. Here the read goes out with 4 instead of 3, and the
    // answer must carry 4.
    rs.FunctionCode = 4;
    line.reply(rtu(hex("01 04") + registerData({3})));
    std::vector<std::uint16_t> values(1, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 1000, values, &rs));
    EXPECT_EQ(line.writes[0].left(2), hex("01 04"));
    EXPECT_EQ(values[0], 3);
}

TEST_F(ClientTest, AsciiRoundTrip)
{
    open(vmmModbusAscii);
    line.reply(asciiFrame(hex("01 03") + registerData({0x0A, 0x0B})));
    std::vector<std::uint16_t> values(2, 0);
    EXPECT_TRUE(client.ReadHoldingRegisters(1, 0, values));
    // ASCII mode sends the frame as hex text between ':' and CR LF.
    EXPECT_EQ(line.writes[0], QByteArray(":010300000002FA\r\n"));
    EXPECT_EQ(values[1], 0x0B);
}

TEST_F(ClientTest, RadioNeverOpensAndItsRequestsCannotBeSent)
{
    // Opening with the radio medium fails, and a request on the unopened client is a send error.
    EXPECT_FALSE(client.Open(settingsFor(vmmRadio)));
    EXPECT_FALSE(client.IsOpen());
    QByteArray data;
    TVexModbus_RequestSettings rs;
    EXPECT_EQ(client.HandleRequest(1, 3, hex("00 00 00 01"), 3, data, &rs), vmeSendRequest_Fatal);
}

TEST_F(ClientTest, OpenFailureLeavesTheClientClosed)
{
    // The fake line refuses to open. The client stays closed and reports the port's error text.
    line.openResult = false;
    EXPECT_FALSE(client.Open(settingsFor(vmmModbusTcp)));
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.LastOpenError(), QStringLiteral("fake port refused"));
    EXPECT_FALSE(client.IsConnected());
    line.openResult = true;
    open(vmmModbusTcp);
    EXPECT_TRUE(client.IsConnected());
    // IsConnected follows the line: once the peer is gone it reports false.
    line.connected = false;
    EXPECT_FALSE(client.IsConnected());
}

// ---- tracing --------------------------------------------------------------------------------

QStringList g_lines;
// Keeps only messages of the zrv.modbus category.
void captureHandler(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
{
    if (ctx.category && QByteArray(ctx.category) == "zrv.modbus")
        g_lines << msg;
}

TEST_F(ClientTest, TraceLinesGoToTheModbusCategory)
{
    g_lines.clear();
    // Enables the category's debug output and installs the capture handler. Both are restored
    // before the checks, so a failure cannot leave them set.
    QLoggingCategory::setFilterRules(QStringLiteral("zrv.modbus.debug=true"));
    const auto previous = qInstallMessageHandler(captureHandler);
    auto s = settingsFor(vmmModbusRtu);
    s.MaxAttempts = 2;
    open(s);
    // The send event traces each request's bytes in the same format as traceBytesLine. Two failed
    // attempts then trace two retry lines and the final error.
    client.setSendEvent([](const QByteArray& b) { modbusTrace(traceBytesLine(QStringLiteral(">>> "), b)); });
    std::vector<std::uint16_t> values(1, 0);
    client.ReadHoldingRegisters(1, 0x2041, values);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_FALSE(g_lines.isEmpty());
    EXPECT_TRUE(g_lines[0].startsWith(QStringLiteral(">>> 0x01 (.) 0x03 (.) 0x20 ( ) 0x41 (A) 0x00 (.) 0x01 (.) ")));
    EXPECT_EQ(g_lines[0], traceBytesLine(QStringLiteral(">>> "), line.writes[0]));
    EXPECT_TRUE(g_lines.contains(QStringLiteral("*** Retry attempt 1 of 2 for error: No response received.")));
    EXPECT_TRUE(g_lines.contains(QStringLiteral("*** Retry attempt 2 of 2 for error: No response received.")));
    EXPECT_EQ(g_lines.back(), QStringLiteral("+++ Error: No response received."));
}

TEST(ModbusTrace, BytesLineFormat)
{
    // Each byte is shown as 0x and two lower-case hex digits, then its character in parentheses: a
    // space stays a space, and 0x7f is shown as a dot.
    EXPECT_EQ(traceBytesLine(QStringLiteral("<<< "), QByteArray("A\x7f\x20", 3)),
              QStringLiteral("<<< 0x41 (A) 0x7f (.) 0x20 ( ) "));
}

} // namespace

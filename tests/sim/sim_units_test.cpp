// The simulator's pieces without a process: request framing, fault syntax, the command line and
// one simulated starter driven with a clock of the test's choosing.
#include "sim_faults.h"
#include "sim_frames.h"
#include "sim_options.h"
#include "sim_history.h"
#include "simulated_starter.h"
#include "sim_process.h"

#include "modbus_checksum.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::sim;
using zrv::simtest::commandPdu;
using zrv::simtest::expectedDefaults;
using zrv::simtest::readPdu;
using zrv::simtest::rtuFrame;
using zrv::simtest::wordsOf;
using zrv::simtest::writePdu;

// ---------------------------------------------------------------------------------------------
// Framing

TEST(SimFrames, RtuRequestsAreCutAtTheirLength)
{
    // One request of each kind the splitter must measure: a read, the two commands, the byte reset
    // and a multi-register write to another node.
    const QByteArray read = rtuFrame(247, readPdu(1000, 10));
    const QByteArray access = rtuFrame(247, commandPdu(1, {1}));
    const QByteArray commit = rtuFrame(247, commandPdu(4, {25, 0}));
    const QByteArray reset = rtuFrame(247, QByteArray::fromHex("093003"));
    const QByteArray write = rtuFrame(5, writePdu(1200, {1, 2, 3}));
    // Each frame is followed by a whole read, so a splitter that takes too much, or too little,
    // shows up in length.
    for (const QByteArray& f : {read, access, commit, reset, write}) {
        SCOPED_TRACE(f.toHex().toStdString());
        // Two requests back to back: the first is cut exactly.
        const RtuSplit s = splitRtuRequest(f + read, CheckWordOrder::Standard);
        EXPECT_EQ(s.status, RtuSplit::Frame);
        EXPECT_EQ(s.length, f.size());
        // A frame that is not complete yet waits for more.
        EXPECT_EQ(splitRtuRequest(f.left(f.size() - 1), CheckWordOrder::Standard).status, RtuSplit::NeedMore);
    }
    // From these sizes, a command PDU is 3 bytes plus 2 per argument: 1 + 5 + 2 = 8 for one
    // argument and 1 + 7 + 2 = 10 for two.
    EXPECT_EQ(access.size(), 8);
    EXPECT_EQ(commit.size(), 10);
    EXPECT_EQ(reset.size(), 6);
}

TEST(SimFrames, CheckWordOrderIsStrict)
{
    // 01 03 00 00 00 02 ends in C4 0B, high byte first 0B C4.
    const QByteArray standard = QByteArray::fromHex("010300000002C40B");
    const QByteArray inverted = QByteArray::fromHex("0103000000020BC4");
    EXPECT_EQ(rtuFrame(1, QByteArray::fromHex("0300000002")), standard);
    // buildRtuFrame with Inverted writes the same CRC with its two bytes swapped.
    EXPECT_EQ(buildRtuFrame(1, QByteArray::fromHex("0300000002"), CheckWordOrder::Inverted), inverted);
    EXPECT_EQ(splitRtuRequest(standard, CheckWordOrder::Standard).status, RtuSplit::Frame);
    EXPECT_EQ(splitRtuRequest(inverted, CheckWordOrder::Inverted).status, RtuSplit::Frame);
    // Read with the wrong order, the frame is Garbage, and all 8 bytes are reported, so the whole
    // frame is dropped at once.
    const RtuSplit wrong = splitRtuRequest(inverted, CheckWordOrder::Standard);
    EXPECT_EQ(wrong.status, RtuSplit::Garbage);
    EXPECT_EQ(wrong.length, 8);
}

TEST(SimFrames, CommandsWithOtherNumbersAreFoundByTheirCheckWord)
{
    // A command the starter does not know still has to be taken off the line whole, so that it
    // can be answered with an exception; its length shows only in where the CRC fits.
    for (int args = 1; args <= 5; ++args) {
        QList<quint16> a;
        for (int k = 0; k < args; ++k)
            a << static_cast<quint16>(0x1111 * (k + 1));
        const QByteArray f = rtuFrame(9, commandPdu(77, a));
        const RtuSplit s = splitRtuRequest(f, CheckWordOrder::Standard);
        EXPECT_EQ(s.status, RtuSplit::Frame) << args;
        EXPECT_EQ(s.length, f.size()) << args;
    }
}

TEST(SimFrames, AsciiAndMbap)
{
    // :010300000002FA CR LF is the ASCII read of two registers from 0.
    const QByteArray ascii(":010300000002FA\r\n");
    EXPECT_EQ(buildAsciiFrame(1, QByteArray::fromHex("0300000002")), ascii);
    // The two bytes before the colon are reported as Garbage on their own, so the frame after them
    // can be split on the next call.
    AsciiSplit a = splitAsciiRequest(QByteArray("xx") + ascii);
    EXPECT_EQ(a.status, AsciiSplit::Garbage);
    EXPECT_EQ(a.length, 2);
    a = splitAsciiRequest(ascii);
    ASSERT_EQ(a.status, AsciiSplit::Frame);
    EXPECT_EQ(a.message, QByteArray::fromHex("010300000002"));
    // The LRC check fails here, but the frame is still consumed, so a bad frame does not block the
    // bytes that follow it.
    a = splitAsciiRequest(QByteArray(":010300000002FB\r\n")); // wrong LRC: consumed, no message
    EXPECT_EQ(a.status, AsciiSplit::Frame);
    EXPECT_TRUE(a.message.isEmpty());
    EXPECT_EQ(splitAsciiRequest(QByteArray(":0103")).status, AsciiSplit::NeedMore);

    // Transaction 0x002A, protocol 0, length 6, unit 1 and then the PDU. The extra byte appended
    // below must stay unconsumed, so length is 12.
    const QByteArray mbap = QByteArray::fromHex("002a000000060103000a0002");
    MbapSplit m = splitMbapRequest(mbap + QByteArray::fromHex("00"));
    ASSERT_EQ(m.status, MbapSplit::Frame);
    EXPECT_EQ(m.length, 12);
    EXPECT_EQ(m.header.transaction, 0x2a);
    EXPECT_EQ(m.header.unit, 1);
    EXPECT_EQ(m.pdu, QByteArray::fromHex("03000a0002"));
    EXPECT_EQ(splitMbapRequest(mbap.left(10)).status, MbapSplit::NeedMore);
    // Protocol identifier 0x0001 instead of 0 is a ProtocolError, not Garbage.
    EXPECT_EQ(splitMbapRequest(QByteArray::fromHex("002a000100060103000a0002")).status, MbapSplit::ProtocolError);
    // The length field becomes 3: the unit byte plus the two PDU bytes. The transaction and unit
    // are copied from the request's header.
    EXPECT_EQ(buildMbapFrame(m.header, QByteArray::fromHex("0304")), QByteArray::fromHex("002a00000003010304"));
}

// ---------------------------------------------------------------------------------------------
// Faults

TEST(SimFaults, Syntax)
{
    // Each case is a fault text and whether parseFault must accept it.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"noanswer@node=5", true},          {"exception=2@reg=1200", true}, {"split", true},
        {"drop-after=40", true},            {"slow=500", true},             {"echo", true},
        {"wrong-check@node=2,node=7", true}, {"noanswer@count=2,medium=serial", true},
        {"exception=6@every=3,fc=3", true}, {"slow=100@reg=1000-1099,after=1", true},
        {"bogus", false},                   {"exception", false},            {"exception=0", false},
        {"echo=1", false},                  {"noanswer@node=300", false},    {"noanswer@reg=20-10", false},
        {"noanswer@medium=radio", false},   {"noanswer@", false},            {"noanswer@speed=1", false},
        {"drop-after=3@reg=1000", false},   {"slow=-1", false},             {"wrong-echo@fc=16", true},
        {"wrong-echo=1", false},            {"repeat", true},                {"repeat=150ms", true},
        {"repeat=0", true},                 {"repeat=fast", false},          {"slow=500ms", true},
        {"exception=2ms", false},
    };
    for (const Case& c : cases) {
        QString error;
        const auto f = parseFault(QString::fromLatin1(c.text), &error);
        EXPECT_EQ(f.has_value(), c.ok) << c.text << " " << error.toStdString();
        if (!c.ok) {
            // Every refusal must quote the text it refused, so a user can see which --fault was
            // bad.
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
        }
    }
    // With no value given, split defaults to 20 and repeat to 150; a unit of ms is accepted on
    // repeat, and so are conditions after @.
    const auto split = parseFault(QStringLiteral("split"), nullptr);
    EXPECT_EQ(split->value, 20);
    EXPECT_EQ(parseFault(QStringLiteral("repeat"), nullptr)->value, 150);
    EXPECT_EQ(parseFault(QStringLiteral("repeat=80ms@node=2"), nullptr)->value, 80);

    FaultEngine e;
    e.add(*parseFault(QStringLiteral("repeat=80ms@node=2"), nullptr));
    EXPECT_EQ(e.plan(describeRequest(Medium::RtuTcp, 2, readPdu(1000, 1))).repeatMs, 80);
    // A request the fault's conditions do not match gets repeatMs -1, which here marks the absence
    // of a repeat.
    EXPECT_EQ(e.plan(describeRequest(Medium::RtuTcp, 3, readPdu(1000, 1))).repeatMs, -1);
}

TEST(SimFaults, ConditionsSelectTheRequests)
{
    FaultEngine e;
    e.add(*parseFault(QStringLiteral("exception=2@reg=1200"), nullptr));
    e.add(*parseFault(QStringLiteral("noanswer@node=5,count=2"), nullptr));
    e.add(*parseFault(QStringLiteral("slow=30@fc=6,every=2"), nullptr));
    e.add(*parseFault(QStringLiteral("echo@medium=serial"), nullptr));
    auto plan = [&](Medium m, quint8 node, const QByteArray& pdu) { return e.plan(describeRequest(m, node, pdu)); };

    // The read from 1190 of 10 registers ends at 1199, while 11 registers reach 1200. A range
    // condition matches any request that overlaps it.
    EXPECT_EQ(plan(Medium::Tcp, 1, readPdu(1190, 10)).exception, 0);  // 1190..1199
    EXPECT_EQ(plan(Medium::Tcp, 1, readPdu(1190, 11)).exception, 2);  // touches 1200
    EXPECT_EQ(plan(Medium::Tcp, 1, writePdu(1200, {1})).exception, 2);
    EXPECT_EQ(plan(Medium::Tcp, 1, commandPdu(1, {1})).exception, 0); // names no register

    // count=2 is used up only by requests that match node 5: the node 4 request in between leaves
    // it at one, so the third request to node 5 passes.
    EXPECT_TRUE(plan(Medium::Tcp, 5, readPdu(1000, 1)).noAnswer);
    EXPECT_FALSE(plan(Medium::Tcp, 4, readPdu(1000, 1)).noAnswer);
    EXPECT_TRUE(plan(Medium::Tcp, 5, readPdu(1000, 1)).noAnswer);
    EXPECT_FALSE(plan(Medium::Tcp, 5, readPdu(1000, 1)).noAnswer); // count=2 used up

    // Function 6 writes one register, 0x03E8 = 1000. every=2 counts only requests that match fc=6,
    // so the read in between does not advance it: the first write gives 0, the second 30 and the
    // third 0.
    const QByteArray single = QByteArray::fromHex("0603e80001");
    EXPECT_EQ(plan(Medium::Tcp, 1, single).delayMs, 0);
    EXPECT_EQ(plan(Medium::Tcp, 1, readPdu(1000, 1)).delayMs, 0);
    EXPECT_EQ(plan(Medium::Tcp, 1, single).delayMs, 30); // the second function-6 request
    EXPECT_EQ(plan(Medium::Tcp, 1, single).delayMs, 0);

    // medium=serial matches only the Serial medium, not RTU over TCP.
    EXPECT_FALSE(plan(Medium::RtuTcp, 1, readPdu(1000, 1)).echo);
    EXPECT_TRUE(plan(Medium::Serial, 1, readPdu(1000, 1)).echo);
}

TEST(SimFaults, TriggerRegisters)
{
    FaultEngine e;
    e.addTriggerRegisters();
    auto plan = [&](const QByteArray& pdu) { return e.plan(describeRequest(Medium::Tcp, 1, pdu)); };
    EXPECT_TRUE(plan(readPdu(9001, 1)).noAnswer);
    EXPECT_TRUE(plan(readPdu(9002, 1)).wrongCheck);
    EXPECT_EQ(plan(readPdu(9004, 1)).delayMs, 500);
    EXPECT_EQ(plan(readPdu(9106, 1)).exception, 6);
    EXPECT_EQ(plan(writePdu(9102, {0})).exception, 2);
    // A read of 1000..1124 touches none of the trigger registers, so no fault is recorded as
    // applied.
    const FaultPlan none = plan(readPdu(1000, 125));
    EXPECT_TRUE(none.applied.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Command line

TEST(SimOptions, ListenersAndTheirOptions)
{
    QString error;
    // Listener options attach to the latest --tcp, --rtu-tcp or --serial, and the ones given
    // before any listener become defaults. So /dev/pts/9 gets 19200, even parity and the first
    // --check-word, while /dev/pts/10 gets baud 9600.
    const auto o = parseSimOptions(
        QStringLiteral("--check-word inverted --tcp 127.0.0.1:0 --rtu-tcp localhost:1502 --check-word standard "
                       "--serial /dev/pts/9 --baud 19200 --parity even --serial /dev/pts/10 --framing ascii "
                       "--nodes 2,5,7-8 --firmware 686 --firmware 5=830 --fault noanswer@node=5 --motor running")
            .split(u' '),
        &error);
    ASSERT_TRUE(o) << error.toStdString();
    ASSERT_EQ(o->tcp.size(), 2u);
    EXPECT_EQ(o->tcp[0].medium, Medium::Tcp);
    EXPECT_EQ(o->tcp[0].port, 0);
    EXPECT_EQ(o->tcp[1].medium, Medium::RtuTcp);
    EXPECT_EQ(o->tcp[1].port, 1502);
    EXPECT_EQ(o->tcp[1].order, CheckWordOrder::Standard); // its own --check-word after it
    ASSERT_EQ(o->serial.size(), 2u);
    EXPECT_EQ(o->serial[0].baud, 19200);
    EXPECT_EQ(o->serial[0].parity, QSerialPort::EvenParity);
    EXPECT_EQ(o->serial[0].order, CheckWordOrder::Inverted); // the default given first
    EXPECT_FALSE(o->serial[0].ascii);
    EXPECT_EQ(o->serial[1].baud, 9600);
    EXPECT_TRUE(o->serial[1].ascii);
    // 2,5,7-8 gives four nodes. "--firmware 686" applies to all of them, and then 5=830 replaces
    // it on node 5.
    ASSERT_EQ(o->nodes.size(), 4u);
    EXPECT_EQ(o->nodes[0].address, 2);
    EXPECT_EQ(o->nodes[0].firmwareCode, 686);
    EXPECT_EQ(o->nodes[1].firmwareCode, 830);
    EXPECT_EQ(o->nodes[3].address, 8);
    EXPECT_EQ(o->faults.size(), 1u);
    EXPECT_EQ(o->motor, MotorMode::Running);

    // The NAME=VALUE form is accepted as well. Without --nodes or --firmware there is one node at
    // 247 with firmware 746.
    const auto d = parseSimOptions({QStringLiteral("--tcp=127.0.0.1:502")}, &error);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->nodes.size(), 1u);
    EXPECT_EQ(d->nodes[0].address, 247);
    EXPECT_EQ(d->nodes[0].firmwareCode, 746);
}

TEST(SimOptions, BadArgumentsAreNamed)
{
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"", "nothing to listen on"},
        {"--tcp 127.0.0.1", "is not HOST:PORT"},
        {"--tcp 127.0.0.1:70000", "is not 0..65535"},
        {"--tcp 127.0.0.1:0 --nodes 0", "1..254"},
        {"--tcp 127.0.0.1:0 --nodes 2,2", "named twice"},
        {"--tcp 127.0.0.1:0 --firmware 3=686", "node 3 is not in --nodes"},
        {"--tcp 127.0.0.1:0 --firmware x", "firmware code"},
        {"--serial /dev/null --baud fast", "--baud"},
        {"--serial /dev/null --parity maybe", "--parity"},
        {"--tcp 127.0.0.1:0 --check-word reversed", "--check-word"},
        {"--tcp 127.0.0.1:0 --fault nonsense", "unknown fault"},
        {"--tcp 127.0.0.1:0 --motor flying", "--motor"},
        {"--tcp 127.0.0.1:0 --verbose", "unknown argument"},
        {"--tcp", "needs a value"},
        {"--tcp 127.0.0.1:0 --param 999=1", "1000..1957"},
        {"--tcp 127.0.0.1:0 --param 1001=70000", "register word"},
        {"--tcp 127.0.0.1:0 --param 1001", "REG=VALUE"},
        {"--tcp 127.0.0.1:0 --param 9:1001=5", "node 9 is not in --nodes"},
        {"--tcp 127.0.0.1:0 --signal 2000=ramp:1:2", "ramp:A:B:SECONDS"},
        {"--tcp 127.0.0.1:0 --signal 2000=ramp:1:2:0", "ramp:A:B:SECONDS"},
        {"--tcp 127.0.0.1:0 --signal 1500=3", "2000..2819"},
        {"--tcp 127.0.0.1:0 --speed 0", "--speed"},
        {"--tcp 127.0.0.1:0 --speed fast", "--speed"},
    };
    for (const auto& c : cases) {
        QString error;
        // The empty case splits to no arguments at all, which is the "nothing to listen on" error.
        const QStringList args = QString::fromLatin1(c.args).split(u' ', Qt::SkipEmptyParts);
        // Each case must be refused, and its error must contain the given fragment.
        EXPECT_FALSE(parseSimOptions(args, &error)) << c.args;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.message))) << c.args << ": " << error.toStdString();
    }
}

TEST(SimOptions, PresetsHoldsRampsAndSpeedPerNode)
{
    QString error;
    const auto o = parseSimOptions(QString::fromLatin1("--tcp 127.0.0.1:0 --nodes 2,5 --param 1001=150 --param 5:1001=90 "
                                                       "--signal 2000=7 --signal 5:2000=ramp:0:100:10 --speed 4")
                                       .split(u' '),
                                   &error);
    ASSERT_TRUE(o) << error.toStdString();
    ASSERT_EQ(o->nodes.size(), 2u);
    const NodeSpec& two = o->nodes[0];
    const NodeSpec& five = o->nodes[1];
    // Node 2 has only the preset given for every node; node 5 keeps both entries in order, so
    // applying them in order leaves 90.
    EXPECT_EQ(two.parameters, (std::vector<std::pair<int, std::uint16_t>>{{1001, 150}}));
    // Every node's preset first, the node's own after it: the later one wins.
    EXPECT_EQ(five.parameters, (std::vector<std::pair<int, std::uint16_t>>{{1001, 150}, {1001, 90}}));
    ASSERT_EQ(two.signalOverrides.size(), 1u);
    EXPECT_FALSE(two.signalOverrides[0].ramp);
    ASSERT_EQ(five.signalOverrides.size(), 1u);
    EXPECT_TRUE(five.signalOverrides[0].ramp);
    // ramp:0:100:10 rises by 10 a second, so at 2.5 s it gives 25. At 12.5 s the ramp has started
    // again, at 2.5 s into the next period, and gives 25 again.
    EXPECT_EQ(five.signalOverrides[0].valueAt(2.5), 25);
    EXPECT_EQ(five.signalOverrides[0].valueAt(12.5), 25); // again from A
    // --speed without a node prefix is copied into every node.
    EXPECT_EQ(two.speed, 4.0);
}

// ---------------------------------------------------------------------------------------------
// One starter

namespace {

class Starter : public ::testing::Test {
protected:
    // Each starter is at address 247, with a fixed start time, and its log lines are collected in
    // log so that tests can search them.
    std::unique_ptr<SimulatedStarter> make(int firmware, MotorMode motor = MotorMode::Running, qint64 windowMs = 30000)
    {
        StarterSettings s;
        s.firmwareCode = firmware;
        s.motor = motor;
        s.accessWindowMs = windowMs;
        return std::make_unique<SimulatedStarter>(247, s, catalogue, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 0,
                                                  [this](const QString& l) { log << l; });
    }
    // Decodes the register words of the answer given at time now.
    static QList<quint16> read(SimulatedStarter& s, int first, int count, qint64 now = 0)
    {
        return wordsOf(s.handle(readPdu(first, count), now));
    }
    // Builds an exception PDU from the function with its high bit set, in hex, followed by the
    // code in two hex digits. ex(16, 2) gives 0x90 0x02, and ex(0x2b, 1) gives 0xAB 0x01.
    static QByteArray ex(int fc, int code) { return QByteArray::fromHex(QByteArray::number(fc | 0x80, 16) + QByteArray::number(code, 16).rightJustified(2, '0')); }

    // Shared by every starter the fixture makes; tests also use it to decode parameter values
    // through a firmware's project.
    StarterCatalogue catalogue;
    QStringList log;
};

} // namespace

TEST_F(Starter, ParametersHoldTheDefaultsOfItsFirmware)
{
    // The two-digit code 46 must map to the same row as 746.
    const auto s746 = make(746), s686 = make(686), s46 = make(46);
    EXPECT_EQ(s746->firmwareRow(), 13);
    EXPECT_EQ(s686->firmwareRow(), 2);
    EXPECT_EQ(s46->firmwareRow(), 13); // the two-digit form of 7.46
    const auto e746 = expectedDefaults(13), e686 = expectedDefaults(2);
    int differing = 0;
    for (int a = kParameterFirst; a <= kParameterLast; ++a) {
        const auto i = static_cast<std::size_t>(a - kParameterFirst);
        const std::uint16_t want746 = a == kAccessCodeRegister && e746[i] == 0 ? kFactoryAccessCode : e746[i];
        const std::uint16_t want686 = a == kAccessCodeRegister && e686[i] == 0 ? kFactoryAccessCode : e686[i];
        ASSERT_EQ(s746->registerValue(a, 0), want746) << a;
        ASSERT_EQ(s686->registerValue(a, 0), want686) << a;
        differing += want746 != want686;
    }
    // Makes sure the comparison between firmware rows is real, by requiring the two defaults to
    // differ in at least one register.
    EXPECT_GT(differing, 0) << "7.46 and 6.86 should differ somewhere";
    EXPECT_EQ(s746->registerValue(kAccessCodeRegister, 0), kFactoryAccessCode);
    EXPECT_EQ(read(*s686, 2100, 1), QList<quint16>{686});
}

TEST_F(Starter, ForeignFirmwareCodesStillServe)
{
    const auto s = make(950);
    // An unknown code falls back to row 0, yet register 2100 still reports 950, and the log
    // explains the fallback.
    EXPECT_EQ(s->firmwareRow(), 0);
    EXPECT_EQ(read(*s, 2100, 1), QList<quint16>{950});
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("950 is not one of this series")));
}

TEST_F(Starter, ReadLimitsAndAddresses)
{
    const auto s = make(746);
    EXPECT_EQ(read(*s, 1000, 125).size(), 125);
    // Counts of 0 and 126 are both outside 1..125, so exception 3.
    EXPECT_EQ(s->handle(readPdu(1000, 126), 0), ex(3, 3));
    EXPECT_EQ(s->handle(readPdu(1000, 0), 0), ex(3, 3));
    // 1950 + 10 registers would end at 1959, past 1957, so the whole read is refused with
    // exception 2, not cut short.
    EXPECT_EQ(s->handle(readPdu(1950, 10), 0), ex(3, 2)); // runs past 1957
    EXPECT_EQ(s->handle(readPdu(999, 1), 0), ex(3, 2));
    EXPECT_EQ(s->handle(readPdu(2820, 1), 0), ex(3, 2));
    // The history is 64 records of 16 registers from 2916. The last one starts at 3924, and 2916 +
    // 16 × 64 = 3940 is the first register outside.
    EXPECT_EQ(read(*s, 2916 + 16 * 63, 16).size(), 16);     // last event record
    EXPECT_EQ(s->handle(readPdu(2916 + 16 * 64, 1), 0), ex(3, 2));
    EXPECT_EQ(s->handle(QByteArray::fromHex("0403e80001"), 0), ex(4, 1)); // input registers: not the starter's
    EXPECT_EQ(s->handle(QByteArray::fromHex("2b0e0100"), 0), ex(0x2b, 1));
    // The count field is missing, so the PDU is too short, and that gives exception 3, not 2.
    EXPECT_EQ(s->handle(QByteArray::fromHex("0303e8"), 0), ex(3, 3));      // truncated PDU
    // Function 8 is answered with the request itself.
    EXPECT_EQ(s->handle(QByteArray::fromHex("0800001234"), 0), QByteArray::fromHex("0800001234"));
}

TEST_F(Starter, WritesNeedTheAccessCodeAndCommitsAreCounted)
{
    const auto s = make(746, MotorMode::Running, 30000);
    const int reg = 1001;
    const quint16 before = s->registerValue(reg, 0);
    const quint16 value = static_cast<quint16>(before + 1);

    // Before the access code, writes by functions 16 and 6, and the commit (a function-5 command),
    // all get kLockedException, and nothing is stored.
    EXPECT_EQ(s->handle(writePdu(reg, {value}), 0), ex(16, kLockedException));
    EXPECT_EQ(s->handle(QByteArray::fromHex("0603e90001"), 0), ex(6, kLockedException));
    EXPECT_EQ(s->handle(commandPdu(4, {25, 0}), 0), ex(5, kLockedException)); // commit needs it too
    EXPECT_EQ(s->registerValue(reg, 0), before);

    EXPECT_EQ(s->handle(commandPdu(1, {kFactoryAccessCode + 1}), 0), ex(5, 3)); // wrong code
    // Accepted at 100 ms; the window of 30000 ms is measured from this time.
    EXPECT_EQ(s->handle(commandPdu(1, {kFactoryAccessCode}), 100), commandPdu(1, {kFactoryAccessCode}));
    // A function-16 answer is the first 5 bytes of the request: function, start address and count.
    EXPECT_EQ(s->handle(writePdu(reg, {value}), 200), writePdu(reg, {value}).left(5));
    EXPECT_EQ(s->registerValue(reg, 200), value);
    EXPECT_EQ(s->handle(commandPdu(4, {25, 0}), 300), commandPdu(4, {25, 0}));
    // The commit takes only 25, 0; other arguments are exception 3, and unknown command numbers
    // exception 1.
    EXPECT_EQ(s->handle(commandPdu(4, {25, 1}), 300), ex(5, 3));
    EXPECT_EQ(s->handle(commandPdu(9, {1}), 300), ex(5, 1)); // unknown command

    const StarterCounters& c = s->counters();
    EXPECT_EQ(c.accessAccepted, 1u);
    EXPECT_EQ(c.accessRefused, 1u);
    EXPECT_EQ(c.commits, 1u);
    EXPECT_EQ(c.writes, 1u);
    EXPECT_EQ(c.writesRefused, 2u);
    // Registers 9500..9504 hold accepted 1, refused 1, commits 1, writes 1, writes refused 2. The
    // refused commit is not among the writes refused.
    EXPECT_EQ(read(*s, 9500, 5, 300), (QList<quint16>{1, 1, 1, 1, 2}));

    // The access code opens the parameters for the window only.
    EXPECT_EQ(s->handle(writePdu(reg, {before}), 30099), writePdu(reg, {before}).left(5));
    EXPECT_EQ(s->handle(writePdu(reg, {before}), 30100), ex(16, kLockedException));

    // A changed access code is the one to send from then on.
    EXPECT_EQ(s->handle(commandPdu(1, {kFactoryAccessCode}), 40000), commandPdu(1, {kFactoryAccessCode}));
    EXPECT_EQ(s->handle(writePdu(kAccessCodeRegister, {5}), 40001), writePdu(kAccessCodeRegister, {5}).left(5));
    EXPECT_EQ(s->handle(commandPdu(1, {kFactoryAccessCode}), 40002), ex(5, 3));
    EXPECT_EQ(s->handle(commandPdu(1, {5}), 40003), commandPdu(1, {5}));
    // The log uses the count at the first acceptance, "(1 in total)", so these checks match the
    // first message only.
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("node 247: access code accepted (1 in total)")));
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("node 247: commit (1 in total")));
}

TEST_F(Starter, WritesOutsideTheCatalogueAreRefused)
{
    const auto s = make(746);
    ASSERT_EQ(s->handle(commandPdu(1, {kFactoryAccessCode}), 0), commandPdu(1, {kFactoryAccessCode}));
    // 1810 "Modbus Address Number" exists in no firmware row; 2000 is a signal.
    EXPECT_EQ(s->handle(writePdu(1810, {5}), 1), ex(16, 2));
    // 1809..1810 includes 1810, so the whole block is refused and 1809 keeps its value as well.
    EXPECT_EQ(s->handle(writePdu(1809, {5, 5}), 1), ex(16, 2)); // the whole block, nothing stored
    EXPECT_EQ(s->handle(writePdu(2000, {5}), 1), ex(16, 2));
    EXPECT_EQ(s->registerValue(1810, 1), 0);
    // 124 registers are more than one function-16 write may carry, so exception 3.
    QList<quint16> many(124, 1);
    EXPECT_EQ(s->handle(writePdu(1000, many), 1), ex(16, 3));
    QByteArray badCount = writePdu(1000, {1, 2});
    // Byte 5 is the byte count. It is set to 3, where 2 registers need 4, so the PDU contradicts
    // itself and gets exception 3.
    badCount[5] = 3;
    EXPECT_EQ(s->handle(badCount, 1), ex(16, 3));
    // Trigger registers take writes without the access code (they only select faults).
    const auto locked = make(746);
    EXPECT_EQ(locked->handle(writePdu(9004, {1}), 0), writePdu(9004, {1}).left(5));
}

TEST_F(Starter, RunningMotorValuesAgreeWithTheParameters)
{
    const auto s = make(746, MotorMode::Running);
    s->tick(5000);
    Project& p = catalogue.project(13);
    // Reads a parameter's register from the starter into the catalogue's project for row 13 and
    // converts it from fixed point. This changes the shared project's read column.
    auto parameter = [&](TDependencyIndex role) {
        const int row = p.parameters.roleRow(role);
        EXPECT_GT(row, 0);
        p.parameters.FromRegister(row, ReadColumn, s->registerValue(p.parameters.row(row)->PRMADDR, 0));
        return static_cast<double>(p.parameters.GetValue(row, ReadColumn)) / kFixedOne;
    };
    const double fla = parameter(deiMotorFla), volts = parameter(deiLineVoltage), rpm = parameter(deiMotorRpm);
    const QList<quint16> block1 = read(*s, 2000, 10, 5000);
    ASSERT_EQ(block1.size(), 10);
    // The running motor draws 85% of FLA, with a small margin allowed for.
    EXPECT_NEAR(block1[7], 0.85 * fla * 1.001, 1.0);     // average current
    EXPECT_NEAR(block1[8], volts, volts * 0.005);         // average voltage
    EXPECT_NEAR(block1[9], 85, 1);                         // load % of FLA
    EXPECT_GT(block1[3], 0);                               // some ground-fault current (x 100)
    EXPECT_EQ(read(*s, 2022, 1, 5000)[0], static_cast<quint16>(std::lround(rpm)));
    const quint16 relays = read(*s, 2119, 1, 5000)[0];
    EXPECT_EQ(relays, kPowerStatus | kRelayRun | kRelayAtSpeed);
    const QList<quint16> power = read(*s, 2801, 9, 5000);
    EXPECT_EQ(power[0], 1);  // lagging
    EXPECT_EQ(power[1], 86); // PF x 100
    // The kW value is two words, with the low word first.
    const double kw = power[3] + 65536.0 * power[4];
    // Three-phase power: √3 × V × I × PF of 0.86, divided by 1000, to within 3 kW.
    EXPECT_NEAR(kw, std::sqrt(3.0) * block1[8] * block1[7] * 0.86 / 1000, 3);
    const QList<quint16> rtd = read(*s, 2062, 18, 5000);
    for (int k = 0; k < 12; ++k)
        EXPECT_GT(rtd[k], 15) << k;
    // Word 15 of the block is the hottest stator temperature, so it cannot be below the first
    // sensor.
    EXPECT_GE(rtd[15], rtd[0]); // hottest stator temperature
}

TEST_F(Starter, PresetsFeedTheMotorAndHeldSignalsWin)
{
    StarterSettings st;
    st.motor = MotorMode::Running;
    // An FLA of 120 is set at start, so the average current in 2007 should be about 0.85 × 120 =
    // 102.
    st.parameters = {{1001, 120}};
    SignalOverride held;
    held.address = 2009;
    // With a and b equal, the override holds 2009 at 42 instead of ramping, and the simulated
    // value does not replace it.
    held.a = held.b = 42;
    st.signalOverrides = {held};
    SimulatedStarter s(247, st, catalogue, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 0, {});
    s.tick(5000);
    EXPECT_EQ(s.registerValue(1001, 5000), 120);
    EXPECT_NEAR(s.registerValue(2007, 5000), 0.85 * 120, 1.5); // average current follows the preset FLA
    EXPECT_EQ(s.registerValue(2009, 5000), 42);
}

TEST_F(Starter, SpeedRunsTheCycleFaster)
{
    StarterSettings st;
    st.motor = MotorMode::Cycle;
    st.speed = 10;
    SimulatedStarter fast(247, st, catalogue, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 0, {});
    st.speed = 1;
    SimulatedStarter slow(247, st, catalogue, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 0, {});
    // 2 s of real time are 20 s of the cycle: past the 10 s stop, into the start.
    fast.tick(2000);
    slow.tick(2000);
    EXPECT_GT(fast.registerValue(2007, 2000), 0);
    EXPECT_EQ(slow.registerValue(2007, 2000), 0);
}

TEST_F(Starter, CycleStartsRunsStopsAndTrips)
{
    const auto s = make(746, MotorMode::Cycle);
    Project& p = catalogue.project(13);
    const int flaRow = p.parameters.roleRow(deiMotorFla);
    p.parameters.FromRegister(flaRow, ReadColumn, s->registerValue(p.parameters.row(flaRow)->PRMADDR, 0));
    const double fla = static_cast<double>(p.parameters.GetValue(flaRow, ReadColumn)) / kFixedOne;

    bool sawStopped = false, sawInrush = false, sawRunning = false, sawAlarm = false, sawTrip = false;
    qint64 tripAt = -1;
    // 200 s in steps of 100 ms, long enough to pass through stop, start, run, the overload alarm
    // and the trip.
    for (qint64 t = 0; t <= 200000; t += 100) {
        s->tick(t);
        const quint16 current = s->registerValue(2007, t), relays = s->registerValue(2119, t);
        sawStopped |= current == 0 && !(relays & kRelayRun);
        sawInrush |= current > 2.5 * fla;
        sawRunning |= (relays & kRelayAtSpeed) && current > 0.8 * fla && current < 0.9 * fla;
        sawAlarm |= (relays & kRelayAlarm) != 0;
        if ((relays & kRelayTrip) && tripAt < 0)
            tripAt = t;
        sawTrip |= (relays & kRelayTrip) != 0;
    }
    EXPECT_TRUE(sawStopped);
    EXPECT_TRUE(sawInrush);
    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(sawAlarm);
    ASSERT_TRUE(sawTrip);
    // The trip is in the last-trip block and at the head of the history, with the warning before it.
    EXPECT_EQ(s->registerValue(2150, 200000), 22);
    EXPECT_GT(s->registerValue(2152, 200000), fla);
    bool tripRecord = false;
    for (int n = 0; n < 4; ++n) {
        const int base = 2916 + 16 * n;
        // Record n + 1 is the one just older than record n, since record 0 is the newest; so base
        // + 16 is the event before the trip.
        if (s->registerValue(base + 4, 0) == 7 && s->registerValue(base + 5, 0) == 22) {
            tripRecord = true;
            EXPECT_EQ(s->registerValue(base + 16 + 4, 0), 6); // the overload warning just before
            EXPECT_EQ(s->registerValue(base + 16 + 5, 0), 0);
            EXPECT_GT(s->registerValue(base + 6, 0), fla);
        }
    }
    EXPECT_TRUE(tripRecord);
}

TEST_F(Starter, EventHistoryLayout)
{
    const auto s = make(746);
    const QList<quint16> r0 = read(*s, 2916, 14);
    ASSERT_EQ(r0.size(), 14);
    // Record 0 is the newest: the warm reboot of the day before, 18:02:30.000.
    EXPECT_EQ(r0[0], 2024);
    // The date word holds the month in the high byte and the day in the low byte: the 9th of
    // March, the day before the start date.
    EXPECT_EQ(r0[1], (3 << 8) | 9);
    EXPECT_EQ(r0[2], (2 << 8) | 18); // minute in the high byte, hour in the low byte
    // 30 s and 0 ms after the minute, in milliseconds: 30000.
    EXPECT_EQ(r0[3], 30000);
    EXPECT_EQ(r0[4], 27);
    EXPECT_EQ(r0[5], 9);
    const QList<quint16> r1 = read(*s, 2916 + 16, 14);
    EXPECT_EQ(r1[4], 0xFFFF); // power off
    const QList<quint16> r2 = read(*s, 2916 + 32, 14);
    EXPECT_EQ(r2[4], 7);
    EXPECT_EQ(r2[5], 28); // ground fault lo trip, the one in the last-trip block
    EXPECT_EQ(r2[9], 412);
    // The last-trip block reports 28, the cause of the trip in record 2.
    EXPECT_EQ(read(*s, 2150, 1)[0], 28);
    const QList<quint16> seventh = read(*s, 2916 + 16 * 6, 14);
    EXPECT_EQ(seventh[4], 27);
    EXPECT_EQ(seventh[5], 1); // firmware upgraded, the oldest
    // Kind 0 in record 7 marks the end of the seeded history.
    EXPECT_EQ(read(*s, 2916 + 16 * 7, 14)[4], 0); // the history ends here
}

TEST_F(Starter, LastTripResetClearsTheBlockAndTheTripRelay)
{
    const auto s = make(746, MotorMode::Tripped);
    EXPECT_TRUE(read(*s, 2119, 1)[0] & kRelayTrip);
    // Function 9 with another last byte gives exception 3, and a wrong second byte gives exception
    // 1; only 09 30 03 is accepted and echoed.
    EXPECT_EQ(s->handle(QByteArray::fromHex("093004"), 10), ex(9, 3));
    EXPECT_EQ(s->handle(QByteArray::fromHex("09cf01"), 10), ex(9, 1));
    EXPECT_EQ(s->handle(QByteArray::fromHex("093003"), 10), QByteArray::fromHex("093003"));
    // Nothing on record: a cause outside the trip list (0..56), the rest of the block 0.
    QList<quint16> cleared(18, 0);
    // 0xFFFF is a cause outside the trip list 0..56, so after the reset the block shows that no
    // trip is on record.
    cleared[0] = 0xFFFF;
    EXPECT_EQ(read(*s, 2150, 18, 20), cleared);
    EXPECT_FALSE(read(*s, 2119, 1, 20)[0] & kRelayTrip);
    EXPECT_EQ(s->counters().tripResets, 1u);
}

namespace {

TEST(SimHistoryOption, KindsAndFilesAreReadAndBadOnesRefused)
{
    QString error;
    // Each preset name gives its own history: seed the preset one, empty no records, full 64
    // records.
    EXPECT_EQ(zrv::sim::parseHistoryOption(QStringLiteral("seed"), &error)->kind, zrv::sim::HistoryKind::Seed);
    EXPECT_TRUE(zrv::sim::parseHistoryOption(QStringLiteral("empty"), &error)->records.empty());
    const auto full = zrv::sim::parseHistoryOption(QStringLiteral("full"), &error);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->records.size(), 64u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2025 0x0305 13 0 7 22 # a trip\n\n2025 0x0305 13 0 7 70000\n");
    f.close();
    EXPECT_FALSE(zrv::sim::parseHistoryOption(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 3"))) << qPrintable(error);
    // A file that does not exist is refused as well.
    EXPECT_FALSE(zrv::sim::parseHistoryOption(dir.filePath(QStringLiteral("missing")), &error));
}

} // namespace

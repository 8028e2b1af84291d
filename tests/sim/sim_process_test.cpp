// The real zrv-sim binary: started on port 0, found by its "listening" lines, and spoken to by
// libmodbus over TCP and over socat pty pairs, and by hand-written frames where libmodbus cannot
// (the starter's commands, RTU over TCP, the inverted check word, the echoing line).
#include "sim_process.h"
#include "simulated_starter.h"
#include "starter_factory_codes.h"

#include "modbus_checksum.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <csignal>

using namespace zrv;
using namespace zrv::simtest;

namespace {

// A libmodbus context that frees itself.
struct Modbus {
    // Null until tcp() or rtu() creates a context; the destructor checks it so that an unused
    // Modbus value, or one whose creation failed, frees nothing.
    modbus_t* ctx = nullptr;
    // The connection is closed before the context is freed, because modbus_free releases the
    // memory that modbus_close still needs.
    ~Modbus()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    // Answers that should come get generous time-outs: the machine may be busy with builds.
    bool tcp(quint16 port, int slave, int timeoutMs = 3000)
    {
        // Only the loopback address is used, since every test starts its simulator on 127.0.0.1.
        // The context is kept even when setup or connect fails, so the destructor still frees it.
        ctx = modbus_new_tcp("127.0.0.1", port);
        return ctx && setup(slave, timeoutMs) && modbus_connect(ctx) == 0;
    }
    bool rtu(const QString& device, int baud, int slave, int timeoutMs = 3000)
    {
        // The line is fixed at no parity, 8 data bits and 1 stop bit, so a simulator started with
        // another --parity would not understand these frames.
        ctx = modbus_new_rtu(device.toLocal8Bit().constData(), baud, 'N', 8, 1);
        return ctx && setup(slave, timeoutMs) && modbus_connect(ctx) == 0;
    }
    // The time-out is set before the slave address; it returns false only if libmodbus refuses the
    // address.
    bool setup(int slave, int timeoutMs)
    {
        setTimeout(timeoutMs);
        return modbus_set_slave(ctx, slave) == 0;
    }
    // Splits milliseconds into whole seconds and microseconds, as libmodbus wants them: 3000 gives
    // 3 s and 0 µs, 300 gives 0 s and 300000 µs.
    void setTimeout(int ms) { modbus_set_response_timeout(ctx, static_cast<uint32_t>(ms / 1000), static_cast<uint32_t>(ms % 1000) * 1000); }
    // Registers, or an empty list with the errno in lastError.
    std::vector<uint16_t> read(int first, int count)
    {
        // The buffer is sized for the whole request up front, so libmodbus can write every
        // register into it.
        std::vector<uint16_t> v(static_cast<std::size_t>(count));
        // Any result other than count, -1 included, counts as a failure. errno is saved at once,
        // before another call can overwrite it.
        if (modbus_read_registers(ctx, first, count, v.data()) != count) {
            lastError = errno;
            v.clear();
        }
        return v;
    }
    int write(int first, const std::vector<uint16_t>& values)
    {
        // Returns the number of registers written, or -1.
        const int n = modbus_write_registers(ctx, first, static_cast<int>(values.size()), values.data());
        // Reset to 0 on success, so an error from an earlier call does not stay behind and get
        // blamed on this one.
        lastError = n < 0 ? errno : 0;
        return n;
    }
    // libmodbus puts its exception codes, such as EMBXILADD or EMBXSFAIL, in errno, so this holds
    // either a system error or a Modbus exception.
    int lastError = 0;
};

// Reads the whole parameter range in chunks of at most 125 registers, the read limit the starter
// enforces. For 1000..1957, the range --param accepts, that is seven chunks of 125 and a last one
// from 1875 of 83.
void expectDefaults(Modbus& m, int firmwareRow)
{
    const auto want = expectedDefaults(firmwareRow);
    for (int first = sim::kParameterFirst; first <= sim::kParameterLast; first += 125) {
        const int count = std::min(125, sim::kParameterLast - first + 1);
        const auto got = m.read(first, count);
        ASSERT_EQ(static_cast<int>(got.size()), count) << first << ": " << modbus_strerror(m.lastError);
        for (int k = 0; k < count; ++k) {
            const int a = first + k;
            std::uint16_t w = want[static_cast<std::size_t>(a - sim::kParameterFirst)];
            // A firmware row with no access code of its own is served with the factory code. The
            // same rule is used in the unit test of a single starter.
            if (a == sim::kAccessCodeRegister && w == 0)
                w = kFactoryAccessCode;
            // ASSERT ends the test at the first wrong register, so one bad chunk does not flood
            // the output.
            ASSERT_EQ(got[static_cast<std::size_t>(k)], w) << "register " << a;
        }
    }
}

// Splits on single spaces and drops empty pieces; there is no quoting, so no argument here may
// contain a space.
QStringList args(const QString& line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Node 2 keeps the default firmware 746, which is row 13, and node 5 is given 686, which is row 2.
// Register 2100 reports the code each node was given.
TEST(SimProcess, TcpNodesServeTheDefaultsOfTheirFirmware)
{
    SimProcess sim;
    // Port 0 lets the system choose a free port. The real port is then taken from the simulator's
    // "listening" line under the name "tcp".
    ASSERT_TRUE(sim.start(args(QStringLiteral("--tcp 127.0.0.1:0 --nodes 2,5 --firmware 5=686")))) << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("tcp"));
    ASSERT_NE(port, 0);
    Modbus a, b;
    ASSERT_TRUE(a.tcp(port, 2));
    ASSERT_TRUE(b.tcp(port, 5));
    expectDefaults(a, 13);
    expectDefaults(b, 2);
    EXPECT_EQ(a.read(2100, 1), std::vector<uint16_t>{746});
    EXPECT_EQ(b.read(2100, 1), std::vector<uint16_t>{686});
    // terminate() returns the exit code, and a clean shutdown has to be 0.
    EXPECT_EQ(sim.terminate(), 0);
}

// Node 3 is not in --nodes, so on both listeners it must stay silent while the other nodes answer.
TEST(SimProcess, MultiDropOnTcpAndRtuOverTcp)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--tcp 127.0.0.1:0 --rtu-tcp 127.0.0.1:0 --nodes 2,5,7")))) << sim.error().toStdString();
    for (int node : {2, 3, 5, 7}) {
        SCOPED_TRACE(node);
        Modbus m;
        // Node 3 gets only 300 ms, because no answer is expected and the test would otherwise wait
        // the full 3 s for nothing.
        ASSERT_TRUE(m.tcp(sim.port(QStringLiteral("tcp")), node, node == 3 ? 300 : 3000));
        const auto v = m.read(2100, 1);
        if (node == 3) {
            EXPECT_TRUE(v.empty());
            EXPECT_EQ(m.lastError, ETIMEDOUT);
        } else {
            EXPECT_EQ(v, std::vector<uint16_t>{746});
        }
        // An RTU frame sent raw over TCP. tcpRaw waits for 7 bytes: address, function, byte count,
        // two data bytes and the two-byte check word.
        const QByteArray request = rtuFrame(static_cast<quint8>(node), readPdu(2100, 1));
        const QByteArray answer = tcpRaw(sim.port(QStringLiteral("rtu-tcp")), request, 7, node == 3 ? 300 : 3000);
        if (node == 3) {
            EXPECT_TRUE(answer.isEmpty());
        } else {
            // Function 3, 2 data bytes, value 0x02EA = 746: the same firmware code the libmodbus
            // read above returns.
            EXPECT_EQ(answer, rtuFrame(static_cast<quint8>(node), QByteArray::fromHex("030202ea")));
        }
    }
    // A broadcast (address 0) reaches every node and nobody answers it.
    const quint16 rtuPort = sim.port(QStringLiteral("rtu-tcp"));
    // Command 1 with the factory code opens every node. The write of 77 that follows is read back
    // as 0x004D on each node, which proves that both broadcasts reached all three.
    EXPECT_TRUE(tcpRaw(rtuPort, rtuFrame(0, commandPdu(1, {kFactoryAccessCode})), 8, 300).isEmpty());
    EXPECT_TRUE(tcpRaw(rtuPort, rtuFrame(0, writePdu(1001, {77})), 8, 300).isEmpty());
    for (int node : {2, 5, 7})
        EXPECT_EQ(tcpRaw(rtuPort, rtuFrame(static_cast<quint8>(node), readPdu(1001, 1)), 7),
                  rtuFrame(static_cast<quint8>(node), QByteArray::fromHex("0302004d")))
            << node;
    EXPECT_EQ(sim.terminate(), 0);
}

// Each node gets its own frame fault, so one request per node shows each fault on its own.
TEST(SimProcess, RtuOverTcpFrameFaults)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--rtu-tcp 127.0.0.1:0 --nodes 2-4 --fault wrong-check@node=2 "
                                              "--fault wrong-address@node=3 --fault short@node=4"))))
        << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("rtu-tcp"));
    const QByteArray answer = QByteArray::fromHex("030202ea");
    QByteArray badCheck = rtuFrame(2, answer);
    // Byte 6 is the last byte of the 7-byte answer, the second byte of the check word. wrong-check
    // is expected to change just that byte by XOR with 0x5A.
    badCheck[6] = static_cast<char>(badCheck[6] ^ 0x5A);
    EXPECT_EQ(tcpRaw(port, rtuFrame(2, readPdu(2100, 1)), 7), badCheck);
    // The request to node 3 comes back as a well-formed frame addressed to 4, with a check word
    // that is correct for that address.
    EXPECT_EQ(tcpRaw(port, rtuFrame(3, readPdu(2100, 1)), 7), rtuFrame(4, answer));
    // Only function, byte count and the first data byte are kept, re-framed with a valid check
    // word: 6 bytes instead of 7.
    EXPECT_EQ(tcpRaw(port, rtuFrame(4, readPdu(2100, 1)), 6), rtuFrame(4, answer.left(3)));
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, RepeatSendsTheAnswerAgainAfterItsTimeAndTheNextAnswerAfterTheCopy)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--rtu-tcp 127.0.0.1:0 --nodes 2 --fault repeat=100ms"))))
        << sim.error().toStdString();
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), sim.port(QStringLiteral("rtu-tcp")));
    ASSERT_TRUE(s.waitForConnected(3000));
    const QByteArray first = rtuFrame(2, QByteArray::fromHex("030202ea"));
    // Two requests back to back: answer, its copy, then the second answer, in that order.
    s.write(rtuFrame(2, readPdu(2100, 1)) + rtuFrame(2, readPdu(2100, 1)));
    QByteArray in;
    QElapsedTimer t;
    t.start();
    qint64 firstAt = -1, copyAt = -1;
    // Each answer is 7 bytes, so 21 bytes means the answer, its copy and the second answer. 10 s
    // is only an upper bound against a hang.
    while (in.size() < 3 * first.size() && t.elapsed() < 10000) {
        if (!s.waitForReadyRead(10000))
            break;
        in += s.readAll();
        // The arrival times are taken when the running total first reaches 7 and then 14 bytes,
        // that is at the end of the first answer and at the end of its copy.
        if (firstAt < 0 && in.size() >= first.size())
            firstAt = t.elapsed();
        if (copyAt < 0 && in.size() >= 2 * first.size())
            copyAt = t.elapsed();
    }
    EXPECT_EQ(in, first + first + first);
    EXPECT_GE(copyAt - firstAt, 90); // never before its time (a busy machine may make it later)
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, WrongEchoKeepsTheFrameSoundButNotItsContent)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--rtu-tcp 127.0.0.1:0 --nodes 2 --fault wrong-echo"))))
        << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("rtu-tcp"));
    // A read's byte count is 2 too low, the data and the length as they were.
    EXPECT_EQ(tcpRaw(port, rtuFrame(2, readPdu(2100, 1)), 7), rtuFrame(2, QByteArray::fromHex("030002ea")));
    // An echoed answer has its last byte changed.
    EXPECT_EQ(tcpRaw(port, rtuFrame(2, QByteArray::fromHex("080000a537")), 8), rtuFrame(2, QByteArray::fromHex("080000a536")));
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, AccessCodeGatesWritesAndCountersAreReported)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--tcp 127.0.0.1:0 --nodes 4,9")))) << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("tcp"));
    Modbus m;
    ASSERT_TRUE(m.tcp(port, 4));
    const auto original = m.read(1001, 1);
    ASSERT_EQ(original.size(), 1u);
    // original + 1 always differs from the stored value (0xFFFF wraps to 0), so a stored write is
    // visible.
    const uint16_t changed = static_cast<uint16_t>(original[0] + 1);

    // Before the access code: the starter refuses with exception 4 (device failure).
    EXPECT_EQ(m.write(1001, {changed}), -1);
    // libmodbus reports exception 4 as EMBXSFAIL.
    EXPECT_EQ(m.lastError, EMBXSFAIL);
    ASSERT_TRUE(sim.waitForStderr(QStringLiteral("node 4: write to 1001..1001 refused: no access code")));

    // The program reads the access code (register 1811) and sends it as command 1.
    const auto code = m.read(sim::kAccessCodeRegister, 1);
    ASSERT_EQ(code.size(), 1u);
    // Command 1 with the code just read. A accepted command is answered with the request itself.
    const QByteArray open = commandPdu(1, {code[0]});
    EXPECT_EQ(tcpExchange(port, 4, open), open);
    ASSERT_TRUE(sim.waitForStderr(QStringLiteral("node 4: access code accepted (1 in total)")));
    EXPECT_EQ(m.write(1001, {changed}), 1) << modbus_strerror(m.lastError);
    EXPECT_EQ(m.read(1001, 1), std::vector<uint16_t>{changed});
    // Command 4 with arguments 25 and 0 is the commit; it is also answered by echo.
    const QByteArray commit = commandPdu(4, {25, 0});
    EXPECT_EQ(tcpExchange(port, 4, commit), commit);
    // Writing the original back and committing again leaves the parameters as they were, and makes
    // node 4 count 2 writes and 2 commits.
    EXPECT_EQ(m.write(1001, original), 1);
    EXPECT_EQ(tcpExchange(port, 4, commit), commit);

    // Node 9 was not opened.
    Modbus other;
    ASSERT_TRUE(other.tcp(port, 9));
    // Node 9's access is separate from node 4's: its refused write is the 1 that its counters show
    // below.
    EXPECT_EQ(other.write(1001, {changed}), -1);

    // The counters: in the simulator's own registers, and on stderr after SIGUSR1.
    EXPECT_EQ(m.read(9500, 5), (std::vector<uint16_t>{1, 0, 2, 2, 1}));
    // SIGUSR1 makes the simulator print a counters line for each node. The test waits for node 9's
    // line before it parses node 4's and node 9's.
    sim.signalUsr1();
    ASSERT_TRUE(sim.waitForStderr(QStringLiteral("counters node=9 ")));
    auto c = sim.counters(4);
    EXPECT_EQ(c.value(QStringLiteral("access")), QStringLiteral("1"));
    EXPECT_EQ(c.value(QStringLiteral("commits")), QStringLiteral("2"));
    EXPECT_EQ(c.value(QStringLiteral("writes")), QStringLiteral("2"));
    EXPECT_EQ(c.value(QStringLiteral("writes-refused")), QStringLiteral("1"));
    EXPECT_EQ(c.value(QStringLiteral("unlocked")), QStringLiteral("yes"));
    c = sim.counters(9);
    EXPECT_EQ(c.value(QStringLiteral("access")), QStringLiteral("0"));
    EXPECT_EQ(c.value(QStringLiteral("writes-refused")), QStringLiteral("1"));

    EXPECT_EQ(sim.terminate(), 0);
    // SIGTERM prints the counters once more.
    EXPECT_GE(sim.stderrText().count(QStringLiteral("counters node=4 ")), 2);
}

// Without --nodes there is a single node at 247, the default the options test checks.
TEST(SimProcess, RtuOverTcpWithTheInvertedCheckWord)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--rtu-tcp 127.0.0.1:0 --check-word inverted")))) << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("rtu-tcp"));
    // A standard check word is a broken frame to this link: no answer.
    EXPECT_TRUE(tcpRaw(port, rtuFrame(247, readPdu(2100, 1)), 7, 300).isEmpty());
    EXPECT_EQ(tcpRaw(port, rtuFrame(247, readPdu(2100, 1), true), 7), rtuFrame(247, QByteArray::fromHex("030202ea"), true));
    // The last-trip reset, a byte command: echoed, and afterwards no trip on record (cause 65535)
    // and the rest of the block empty.
    const QByteArray reset = QByteArray::fromHex("093003");
    EXPECT_EQ(tcpRaw(port, rtuFrame(247, reset, true), 6), rtuFrame(247, reset, true));
    // 18 registers are 36 bytes (0x24). The first register is 0xFFFF and the rest are 0. The frame
    // is 1 + 1 + 1 + 36 + 2 = 41 bytes.
    QByteArray zeros(36, '\0');
    zeros[0] = '\xFF';
    zeros[1] = '\xFF';
    EXPECT_EQ(tcpRaw(port, rtuFrame(247, readPdu(2150, 18), true), 41),
              rtuFrame(247, QByteArray::fromHex("0324") + zeros, true));
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, TcpFaults)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral(
        "--tcp 127.0.0.1:0 --nodes 1-7 --fault noanswer@node=5 --fault exception=2@reg=1200 --fault slow=300@node=3 "
        "--fault noanswer@node=4,count=2 --fault split=150@node=6 --fault drop-after=3@node=7"))))
        << sim.error().toStdString();
    const quint16 port = sim.port(QStringLiteral("tcp"));

    // noanswer on node 5 makes tcpExchange give no answer within 300 ms.
    EXPECT_FALSE(tcpExchange(port, 5, readPdu(1000, 1), 300));

    Modbus m;
    ASSERT_TRUE(m.tcp(port, 1));
    // 1190..1199 stops short of 1200, but 1195..1204 includes it, so exception 2 arrives;
    // libmodbus reports it as EMBXILADD.
    EXPECT_EQ(m.read(1190, 10).size(), 10u);
    EXPECT_TRUE(m.read(1195, 10).empty());
    EXPECT_EQ(m.lastError, EMBXILADD);
    // Trigger registers: 9106 answers exception 6, 9009 the wrong transaction identifier.
    EXPECT_TRUE(m.read(9106, 1).empty());
    // libmodbus reports exception 6 as EMBXSBUSY.
    EXPECT_EQ(m.lastError, EMBXSBUSY);
    // A hand-built MBAP request with transaction 0x0010 and unit 1 reads register 0x2331 = 9009.
    // The 11-byte answer is 7 header bytes plus function, count and one register, and it must
    // carry transaction 0x0011.
    const QByteArray tid = tcpRaw(port, QByteArray::fromHex("00100000000601032331" "0001"), 11);
    ASSERT_EQ(tid.size(), 11);
    EXPECT_EQ(tid.left(2), QByteArray::fromHex("0011"));

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(tcpExchange(port, 3, readPdu(1000, 1), 2000));
    // slow=300 on node 3; the 10 ms of slack allows for the timer's granularity.
    EXPECT_GE(t.elapsed(), 290);

    // count=2: the first two requests to node 4 get no answer, and the third is served normally.
    EXPECT_FALSE(tcpExchange(port, 4, readPdu(1000, 1), 300));
    EXPECT_FALSE(tcpExchange(port, 4, readPdu(1000, 1), 300));
    EXPECT_TRUE(tcpExchange(port, 4, readPdu(1000, 1)));

    {
        // Split: the answer comes whole, but only after the 150 ms pause between its two parts.
        t.restart();
        // Unit 6 reads 10 registers from 0x07D0 = 2000. The 29 bytes are the 9 bytes checked below
        // plus 20 data bytes, and the length field 0x0017 = 23 counts unit, function, count and
        // data.
        const QByteArray all = tcpRaw(port, QByteArray::fromHex("000100000006060307d0000a"), 29);
        EXPECT_GE(t.elapsed(), 140);
        EXPECT_EQ(all.size(), 29);
        EXPECT_EQ(all.left(9), QByteArray::fromHex("000100000017060314"));
    }
    {
        // drop-after=3: three answers on the connection, then it is closed.
        Modbus d;
        // The fourth read fails because the simulator has closed the connection after three
        // answers.
        ASSERT_TRUE(d.tcp(port, 7));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(d.read(1000, 1).size(), 1u) << k;
        EXPECT_TRUE(d.read(1000, 1).empty());
    }
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, SignalsAndHistoryOverModbus)
{
    SimProcess sim;
    // A single node at the default address 247, with firmware 830 and a running motor.
    ASSERT_TRUE(sim.start(args(QStringLiteral("--tcp 127.0.0.1:0 --motor running --firmware 830")))) << sim.error().toStdString();
    Modbus m;
    ASSERT_TRUE(m.tcp(sim.port(QStringLiteral("tcp")), 247));
    const auto block1 = m.read(2000, 10);
    ASSERT_EQ(block1.size(), 10u);
    EXPECT_GT(block1[7], 0);          // average current
    EXPECT_GT(block1[8], 1000);       // average voltage
    EXPECT_NEAR(block1[9], 85, 1);    // motor load %
    const auto block3 = m.read(2100, 20);
    ASSERT_EQ(block3.size(), 20u);
    EXPECT_EQ(block3[0], 830);
    // Register 2119 is the relay word, the 20th register of the block from 2100.
    EXPECT_EQ(block3[19], sim::kPowerStatus | sim::kRelayRun | sim::kRelayAtSpeed);
    const auto record0 = m.read(2916, 14);
    ASSERT_EQ(record0.size(), 14u);
    // Word 4 of the newest history record, at 2916, is 27, the same kind the unit test of the
    // seeded history finds in record 0.
    EXPECT_EQ(record0[4], 27);
    // Unit 255 is "the device" when the simulator has a single node.
    EXPECT_EQ(tcpExchange(sim.port(QStringLiteral("tcp")), 255, readPdu(2100, 1)), QByteArray::fromHex("0302033e"));
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, BadArgumentsExitTwoAndHelpExitsZero)
{
    QProcess p;
    // 300 is outside the node range 1..254, so the simulator must exit with 2 and quote the bad
    // value in its message.
    p.start(simBinary(), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"), QStringLiteral("300")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("--nodes \"300\""));
    // The same QProcess is reused; --help prints its text to standard output and exits with 0.
    p.start(simBinary(), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray help = p.readAllStandardOutput();
    EXPECT_TRUE(help.contains("--fault KIND[=VALUE][@COND,COND...]"));
    EXPECT_TRUE(help.contains("drop-after=N"));
}

TEST(SimProcess, SigintEndsWithZero)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(args(QStringLiteral("--tcp 127.0.0.1:0")))) << sim.error().toStdString();
    // SIGINT must end the process with 0, like SIGTERM, and it must write "stopping" to stderr on
    // the way.
    sim.sendSignal(SIGINT);
    EXPECT_EQ(sim.waitForExit(5000), 0);
    EXPECT_TRUE(sim.stderrText().contains(QStringLiteral("stopping")));
}

// ---------------------------------------------------------------------------------------------
// Serial lines: a socat pty pair, the simulator on one end.

class SimSerial : public ::testing::Test {
protected:
    // GTEST_SKIP inside SetUp skips the test body, so machines without socat report skipped tests
    // instead of failures.
    void SetUp() override
    {
        if (!socatAvailable())
            GTEST_SKIP() << "socat is not installed";
        ASSERT_TRUE(pty.start());
    }
    // One pty for the simulator (simEnd) and its partner for the test (testEnd); bytes written on
    // one are read on the other.
    PtyPair pty;
};

TEST_F(SimSerial, RtuWithLibmodbusPacedAtTheBaudRate)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("9600"),
                           QStringLiteral("--nodes"), QStringLiteral("2,5,7")}))
        << sim.error().toStdString();
    Modbus m;
    // Node 5 with a 1 s time-out; the default firmware is 746, so its defaults are those of row
    // 13.
    ASSERT_TRUE(m.rtu(pty.testEnd(), 9600, 5, 1000));
    const auto want = expectedDefaults(13);
    const auto got = m.read(1000, 10);
    ASSERT_EQ(got.size(), 10u) << modbus_strerror(m.lastError);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]) << k;

    // 125 registers are 255 bytes of answer: at 11 bits a character that is 292 ms at 9600 baud.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(m.read(1000, 125).size(), 125u) << modbus_strerror(m.lastError);
    // 250 ms stays below the computed 292 ms, leaving room for timer error while still failing if
    // the answer is not paced.
    EXPECT_GE(t.elapsed(), 250);

    // The slave address is changed on the same open line. Node 3 does not exist, so a short
    // time-out is set for it and the long one is restored before node 7.
    modbus_set_slave(m.ctx, 3);
    m.setTimeout(300);
    EXPECT_TRUE(m.read(2100, 1).empty());
    m.setTimeout(3000);
    modbus_set_slave(m.ctx, 7);
    EXPECT_EQ(m.read(2100, 1), std::vector<uint16_t>{746});
    EXPECT_EQ(sim.terminate(), 0);
}

TEST_F(SimSerial, InvertedCheckWordWithEcho)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("38400"),
                           QStringLiteral("--check-word"), QStringLiteral("inverted"), QStringLiteral("--fault"),
                           QStringLiteral("echo")}))
        << sim.error().toStdString();
    const QByteArray request = rtuFrame(247, readPdu(2100, 1), true);
    const QByteArray answer = rtuFrame(247, QByteArray::fromHex("030202ea"), true);
    QByteArray expected = request;
    expected.append(answer);
    // With echo on, the request comes back first and the answer after it, so the whole expected
    // length is awaited.
    EXPECT_EQ(serialRaw(pty.testEnd(), 38400, request, static_cast<int>(expected.size())), expected);
    // The line echoes even a request that nobody answers.
    const QByteArray nobody = rtuFrame(12, readPdu(2100, 1), true);
    // Up to 100 bytes are asked for, more than the echo, so an answer arriving after the echo
    // would also be read and would fail the comparison.
    EXPECT_EQ(serialRaw(pty.testEnd(), 38400, nobody, 100, 800), nobody);
    // ... and bytes that form no request at all (here a check word in the wrong order).
    const QByteArray wrongOrder = rtuFrame(247, readPdu(2100, 1), false);
    EXPECT_EQ(serialRaw(pty.testEnd(), 38400, wrongOrder, 100, 800), wrongOrder);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST_F(SimSerial, AsciiFraming)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--framing"), QStringLiteral("ascii"),
                           QStringLiteral("--baud"), QStringLiteral("19200")}))
        << sim.error().toStdString();
    // Address 0xF7 = 247, function 3, register 0x0834 = 2100, count 1. The LRC is appended as two
    // upper-case hex digits; rightJustified keeps a leading zero, so 0x0A becomes "0A".
    QByteArray bin = QByteArray::fromHex("F7030834" "0001");
    QByteArray request = ":" + bin.toHex().toUpper();
    request.append(QByteArray::number(modbusLrc(bin), 16).rightJustified(2, '0').toUpper());
    request.append("\r\n");
    // The answer carries 0x02EA = 746 and is framed the same way: colon, hex, LRC, CR LF.
    QByteArray reply = QByteArray::fromHex("F7030202EA");
    QByteArray expected = ":" + reply.toHex().toUpper();
    expected.append(QByteArray::number(modbusLrc(reply), 16).rightJustified(2, '0').toUpper());
    expected.append("\r\n");
    EXPECT_EQ(serialRaw(pty.testEnd(), 19200, request, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(sim.terminate(), 0);
}

// Feeds arbitrary responses to the response checks of every medium and function, and to the
// client's receive path on a scripted line (arriving in arbitrary pieces, too long or too short).
// Whatever arrives, nothing may crash, stall, read past its buffer or accept data of the wrong size.
#include "fake_transport.h"
#include "modbus_frame.h"
#include "vex_modbus.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zrv;

namespace {

// Each input is split by one Reader that hands out bytes in order: a mode byte, two bytes choosing
// the request, two for the transaction id, one node byte, then the response. Bit 0x80 of the mode
// chooses the path. Without it, checkPure runs the framing functions twice: once on the raw
// response, and once on the response with the request's header in front. With it, runClient drives
// a real TVexModbus against a FakeLine that replays the rest as timed segments. Any broken rule
// ends in require's abort. kMedia is indexed by mode % 5, so mode 0x93 (147) gives 147 % 5 = 2,
// Modbus TCP.
constexpr TVexModbus_Medium kMedia[] = {vmmModbusAscii, vmmModbusRtu, vmmModbusTcp, vmmRadio, vmmTcpIp};

// Aborts rather than asserts, so the checks stay active in every build and a failing rule shows up
// as a crash.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte()
    {
        // An exhausted input reads as zeros, so even an empty input makes every choice. Mode 0
        // gives Modbus ASCII, no inversion, no echo, and the pure path.
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    // Copies the remaining bytes without consuming them, so the two calls in the pure path see the
    // same response.
    QByteArray rest() { return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)); }
};

// A request of one of the functions the client sends, chosen by the input.
ModbusPdu pickRequest(std::uint8_t which, std::uint8_t count)
{
    // The count maps into 1..125, for example count 200 gives 1 + 200 % 125 = 76.
    // Multiple-register writes are further capped at 123 values.
    const int n = 1 + count % 125;
    switch (which % 8) {
    case 0: return *readHoldingRegistersPdu(1000, n);
    case 1: return *writeMultipleRegistersPdu(1000, std::vector<std::uint16_t>(static_cast<std::size_t>(std::min(n, 123)), 0x1234));
    case 2: return writeSingleRegisterPdu(1000, 7);
    case 3: return writeSingleCoilPdu(3, true);
    case 4: return maskWriteRegisterPdu(4, 0xF0F0, 0x0F0F);
    case 5: return diagnosticsReturnQueryDataPdu(0xA537);
    case 6: return *starterCommandPdu(kStarterCommandSave, kStarterSaveArguments);
    default: return *starterByteCommandPdu(kByteCommandResetLastTrip, kResetLastTripData);
    }
}

void checkPure(TVexModbus_Medium medium, bool invert, const ModbusPdu& pdu, std::uint16_t tid, std::uint8_t node,
               const QByteArray& response)
{
    const AduBuildResult built = buildRequestAdu(medium, invert, tid, node, pdu.functionCode, pdu.request);
    QByteArray data;
    const auto r = checkResponse(medium, invert, built.adu, response, pdu.dataLength, &data);
    // The result must be one of the known check-response codes.
    require(r < kCheckResponseErrorCount);
    // Success must yield exactly dataLength bytes, and any error must yield none.
    require(r == vmeNone ? data.size() == pdu.dataLength : data.isEmpty());
    const int awaited = awaitedResponseBytes(medium, pdu.dataLength);
    // Whatever the response holds, the predicted complete length must stay between 1 and two bytes
    // past the awaited count.
    const int complete = completeResponseLength(medium, pdu.functionCode, response, awaited);
    require(complete >= 1 && complete <= awaited + 2);
    if (r == vmeNone && pdu.functionCode == mfcReadHoldingRegisters) {
        std::vector<std::uint16_t> values;
        // Runs only to exercise the register parser on accepted data; the values are not checked.
        // A dataLength of 5 asks for (5 - 1) / 2 = 2 registers.
        takeHoldingRegisters(data, (pdu.dataLength - 1) / 2, values);
    }
    QByteArray decoded;
    // An accepted ASCII decode must give half of what remains after three characters, for example
    // 17 characters give 7 bytes.
    if (decodeAsciiAdu(response, decoded))
        require(decoded.size() == (response.size() - 3) / 2);
}

void runClient(TVexModbus_Medium medium, bool invert, bool echo, const ModbusPdu& pdu, Reader& in)
{
    using namespace zrv::test;
    // The fake clock drives every client wait, and the no-op event pump keeps the wait loops from
    // touching Qt events. The factory makes Open connect to the scripted line instead of a real
    // port.
    FakeClock clock;
    FakeLine line(clock);
    TVexModbus client;
    client.setWaitClock(&clock);
    client.setEventPump([] {});
    client.setTransportFactory([&](const TVexModbus_Settings&) { return std::make_unique<FakePort>(line); });
    int events = 0;
    // Every error event answers abort, so with two attempts no more than two events may arrive.
    client.setErrorEvent([&](TVexModbus_CheckResponseError, const QString&, bool, TVexModbus_ErrorEventAction& a) {
        ++events;
        a = meaAbort;
    });
    TVexModbus_Settings s;
    s.Medium = medium;
    s.MaxAttempts = 2;
    s.SerialEcho = echo;
    // One-unit delays and a 100-unit time-out keep the time bound checked at the end small.
    s.Delay.BetweenCommands = 1;
    s.Delay.TransientError = 1;
    s.Timeout.Response = 100;
    if (invert)
        s.Options = {vmoInvertErrorCheck};
    line.echo = echo;
    // If the client cannot open, there is nothing to drive.
    if (!client.Open(s))
        return;
    // The rest of the input, cut into segments at times the input chooses.
    const int segments = 1 + in.byte() % 4;
    std::vector<Segment> script;
    qint64 at = 0;
    for (int i = 0; i < segments; ++i) {
        at += in.byte();
        // The last segment takes all remaining bytes; the others take at most a byte's worth. Each
        // segment starts up to 255 units after the previous one.
        const std::size_t len = i + 1 == segments ? in.n : std::min<std::size_t>(in.n, in.byte());
        script.push_back({at, QByteArray(reinterpret_cast<const char*>(in.p), static_cast<qsizetype>(len))});
        in.p += len;
        in.n -= len;
    }
    // Queued twice, so a second attempt receives the same reply as the first.
    line.replySegments(script);
    line.replySegments(script);
    QByteArray data;
    const auto r = client.HandleRequest(1, pdu.functionCode, pdu.request, pdu.dataLength, data);
    require(r == vmeNone ? data.size() == pdu.dataLength : data.isEmpty());
    require(events <= 2);
    require(!client.IsBusy());
    // Two attempts at most: delay, time-out (or the last segment), pause.
    require(clock.now <= 2 * (1 + 1 + 100 + 255 * 4) + 10);
    // No single read may ask for more than the serial receive buffer holds.
    for (qint64 n : line.readSizes)
        require(n <= kSerialReceiveBufferSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Qt allows one application object per process, so it is built once and shared by every run.
    static int argc = 1;
    static char name[] = "modbus_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    Reader in{data, size};
    const std::uint8_t mode = in.byte();
    const TVexModbus_Medium medium = kMedia[mode % 5];
    // Bit 0x08 inverts the error check and bit 0x10 makes the line echo. The low bits pick the
    // medium through % 5.
    const bool invert = mode & 0x08;
    const bool echo = mode & 0x10;
    const ModbusPdu pdu = pickRequest(in.byte(), in.byte());
    const std::uint16_t tid = static_cast<std::uint16_t>(in.byte() << 8 | in.byte());
    const std::uint8_t node = in.byte();
    if (mode & 0x80) {
        runClient(medium, invert, echo, pdu, in);
    } else {
        checkPure(medium, invert, pdu, tid, node, in.rest());
        // The same response with the request's own header in front, so the deeper checks run.
        const AduBuildResult built = buildRequestAdu(medium, invert, tid, node, pdu.functionCode, QByteArray());
        QByteArray framed = built.adu.left(medium == vmmModbusTcp ? 7 : 1) + in.rest();
        // RTU and the TcpIp medium get a check word over the framed bytes, so the response can
        // pass that check and reach the later ones.
        if (medium == vmmModbusRtu || medium == vmmTcpIp)
            framed += crcBytes(framed, invert);
        checkPure(medium, invert, pdu, tid, node, framed);
    }
    return 0;
}

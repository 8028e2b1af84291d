/*
 * Frames and checks Modbus requests for each medium: an MBAP header for Modbus TCP, address plus
 * CRC for RTU and RTU over TCP, hex text with an LRC for ASCII, and no framing for radio. A PDU
 * builder gives the function code, the request bytes and the awaited data length. buildRequestAdu
 * wraps them. awaitedResponseBytes and completeResponseLength size the read. checkResponse judges
 * the reply and extracts its data, which the take/Problem helpers then interpret. matchAnswerFrame
 * instead picks which of several expected answers a byte stream starts with.
 */
#include "modbus_frame.h"

#include "modbus_checksum.h"

namespace zrv {

namespace {

// The functions this code knows; modbusFunctionInfo searches it linearly.
constexpr std::array<ModbusFunctionInfo, 7> kFunctions{{
    {mfcReadHoldingRegisters, "read holding registers", 1, kMaxReadRegisters, false},
    {mfcWriteSingleCoil, "write single coil / starter command", 0, kMaxCommandArguments, false},
    {mfcWriteSingleRegister, "write single register", 0, 0, false},
    {mfcDiagnostics, "diagnostics, return query data", 0, 0, true},
    {mfcByteCommand, "starter byte command", 1, kMaxByteCommandData, false},
    {mfcWriteMultipleRegisters, "write multiple registers", 1, kMaxWriteRegisters, false},
    {mfcMaskWriteRegister, "mask write register", 0, 0, false},
}};

// Big-endian, as Modbus fields are: 0x1234 appends 12 34. appendWordLE appends 34 12.
void appendWord(QByteArray& b, std::uint16_t w)
{
    b.append(static_cast<char>(w >> 8));
    b.append(static_cast<char>(w & 0xFF));
}
void appendWordLE(QByteArray& b, std::uint16_t w)
{
    b.append(static_cast<char>(w & 0xFF));
    b.append(static_cast<char>(w >> 8));
}
std::uint8_t byteAt(const QByteArray& b, qsizetype i) { return static_cast<std::uint8_t>(b[i]); }
// Big-endian word at i, or nullopt when the response is too short.
std::optional<std::uint16_t> wordAt(const QByteArray& b, qsizetype i)
{
    // A word needs bytes i and i+1: with 5 bytes, i = 4 gives nullopt.
    if (i < 0 || i + 1 >= b.size())
        return std::nullopt;
    return static_cast<std::uint16_t>((byteAt(b, i) << 8) | byteAt(b, i + 1));
}

// Header length before the function code, per medium.
int headerLength(TVexModbus_Medium m)
{
    // The TCP header is transaction, protocol and length (2 bytes each) plus the unit byte, so 7.
    // Serial frames start with one address byte. Radio has none.
    switch (m) {
    case vmmModbusTcp: return 7;
    case vmmRadio: return 0;
    default: return 1;
    }
}

// Maps Modbus exception codes to results: 1 to 4 are fatal; 6, 7, 8, 10 and 11 are transient; any
// other code is the generic fatal. Code 5 never arrives here, because checkResponse treats it as
// an acknowledge first.
TVexModbus_CheckResponseError exceptionResult(int code)
{
    switch (code) {
    case 1: return vmeIllegalFunction_Fatal;
    case 2: return vmeIllegalDataAddress_Fatal;
    case 3: return vmeIllegalDataValue_Fatal;
    case 4: return vmeSlaveDeviceFailure_Fatal;
    case 6: return vmeSlaveDeviceBusy_Transient;
    case 7: return vmeNegativeAcknowledge_Transient;
    case 8: return vmeMemoryParityError_Transient;
    case 10: return vmeGatewayPathUnavailable_Transient;
    case 11: return vmeGatewayTargetDeviceFailedToRespond_Transient;
    default: return vmeExceptionCode_Fatal;
    }
}

} // namespace

const std::array<ModbusFunctionInfo, 7>& modbusFunctionTable() { return kFunctions; }

// Returns nullptr for a code not in the table.
const ModbusFunctionInfo* modbusFunctionInfo(std::uint8_t code)
{
    for (const auto& f : kFunctions)
        if (f.code == code)
            return &f;
    return nullptr;
}

// The CRC of message as two bytes: low byte first normally, high byte first with invertCheck. A
// CRC of 0xABCD gives CD AB, or AB CD inverted.
QByteArray crcBytes(const QByteArray& message, bool invertCheck)
{
    const std::uint16_t crc = modbusCrc16(message);
    QByteArray b;
    if (invertCheck)
        appendWord(b, crc);
    else
        appendWordLE(b, crc);
    return b;
}

// ':' then two upper-case hex digits per byte then CR LF; three bytes become 9 characters, which
// is what the reserve allows for.
QByteArray encodeAsciiAdu(const QByteArray& binary)
{
    QByteArray text;
    text.reserve(binary.size() * 2 + 3);
    text.append(':');
    text.append(binary.toHex().toUpper());
    text.append("\r\n");
    return text;
}

bool decodeAsciiAdu(const QByteArray& text, QByteArray& binary)
{
    binary.clear();
    // Anything without the ':' start and CR LF end, or with an odd count of hex digits, is refused
    // with binary left empty.
    if (text.size() < 3 || text.front() != ':' || !text.endsWith("\r\n"))
        return false;
    const qsizetype chars = text.size() - 3;
    if (chars % 2 != 0)
        return false;
    binary.reserve(chars / 2);
    // Steps over the digit pairs between ':' and CR: ":0103FC\r\n" gives 01 03 FC.
    for (qsizetype i = 1; i + 1 < text.size() - 1; i += 2) {
        const int hi = hexDigitValue(text[i]), lo = hexDigitValue(text[i + 1]);
        binary.append(static_cast<char>(hi < 0 || lo < 0 ? 0 : (hi << 4) | lo));
    }
    return true;
}

AduBuildResult buildRequestAdu(TVexModbus_Medium medium, bool invertCheck, std::uint16_t transactionId,
                               std::uint8_t address, std::uint8_t functionCode, const QByteArray& request)
{
    AduBuildResult r;
    // Radio gives an empty frame.
    if (medium == vmmRadio)
        return r; // no framing and nothing to send
    QByteArray& b = r.adu;
    b.reserve(request.size() + 9);
    if (medium == vmmModbusTcp) {
        // The MBAP header: transaction id, protocol 0, then a length counting the unit, the
        // function and the request. A 4-byte request gets length 6 and a 12-byte frame.
        appendWord(b, transactionId);
        appendWord(b, 0);
        // The length field is 16 bits; a request too long for it cannot be framed.
        if (request.size() + 2 > 0xFFFF) {
            // Bytes already appended are dropped, so a failed build never returns a partial frame.
            r.adu.clear();
            r.error = vmeSendRequest_Fatal;
            return r;
        }
        appendWord(b, static_cast<std::uint16_t>(request.size() + 2));
        b.append(static_cast<char>(address));
    } else {
        b.append(static_cast<char>(address));
    }
    b.append(static_cast<char>(functionCode));
    b.append(request);
    switch (medium) {
    case vmmModbusAscii: {
        // The LRC is taken over the binary frame before hex encoding. The size test predicts the
        // encoded length (two characters per byte plus 3) so that no oversized text is built.
        b.append(static_cast<char>(modbusLrc(b)));
        if (b.size() * 2 + 3 > kMaxAsciiFrameChars) {
            r.adu.clear();
            r.error = vmeEncodeAsciiAdu_Fatal;
            return r;
        }
        r.adu = encodeAsciiAdu(b);
        break;
    }
    case vmmModbusRtu:
    // Modbus TCP gets no check word, the MBAP length standing in for it.
    case vmmTcpIp: b.append(crcBytes(b, invertCheck)); break;
    default: break;
    }
    return r;
}

// The full frame size for dataLength bytes after the function code. RTU adds address, function and
// CRC (+4). TCP adds the 7-byte header and function (+8). ASCII doubles address, function, data
// and LRC and adds ':' and CR LF (2·data+9). With 10 registers (data 21) that is 25, 29 and 51.
int awaitedResponseBytes(TVexModbus_Medium medium, int dataLength)
{
    switch (medium) {
    case vmmModbusAscii: return 2 * dataLength + 9;
    case vmmModbusRtu:
    case vmmTcpIp: return dataLength + 4;
    case vmmModbusTcp: return dataLength + 8;
    case vmmRadio: return dataLength + 1;
    }
    return dataLength + 1;
}

int completeResponseLength(TVexModbus_Medium medium, std::uint8_t requestFunctionCode, const QByteArray& received,
                           int awaited)
{
    // The exception function code for this request. It is -1 when the request code already has the
    // high bit, so no byte can equal it.
    const int exceptionCode = requestFunctionCode < 0x80 ? requestFunctionCode + 0x80 : -1;
    switch (medium) {
    case vmmModbusRtu:
    case vmmTcpIp:
        // address, function + 128, code, CRC; an acknowledge (5) is followed by the data.
        if (received.size() >= 2 && byteAt(received, 1) == exceptionCode) {
            if (received.size() >= 3 && byteAt(received, 2) == 5)
                return awaited + 1;
            return 5;
        }
        return awaited;
    case vmmModbusTcp: {
        // The MBAP length counts the bytes after itself. Trust it only when it is plausible: a
        // corrupt length must neither stall the wait nor make it take more than one response.
        const auto len = wordAt(received, 4);
        if (!len || *len < 2)
            return awaited;
        // The 6 bytes before the length field plus its count. An exception reply (length 3) ends
        // at 9. A total above awaited+1 is taken as corrupt and the awaited size stands.
        const int total = 6 + *len;
        return total <= awaited + 1 ? total : awaited;
    }
    case vmmModbusAscii: {
        const qsizetype end = received.indexOf("\r\n");
        // The frame ends at the first CR LF, but is never taken longer than awaited+2.
        if (end >= 0)
            return static_cast<int>(std::min<qsizetype>(end + 2, awaited + 2));
        return awaited;
    }
    case vmmRadio: break;
    }
    return awaited;
}

TVexModbus_CheckResponseError checkResponse(TVexModbus_Medium medium, bool invertCheck, const QByteArray& requestAdu,
                                            const QByteArray& response, int dataLength, QByteArray* data)
{
    if (data)
        data->clear();
    // Radio responses cannot be checked here.
    if (medium == vmmRadio)
        return vmeMedium_Fatal;

    // 1. ASCII: decode the response and, for the header comparison, the request.
    QByteArray resp = response;
    QByteArray req = requestAdu;
    if (medium == vmmModbusAscii) {
        if (!decodeAsciiAdu(response, resp))
            return vmeDecodeAsciiAdu_Fatal;
        QByteArray decodedRequest;
        // The request is decoded too, so both headers compare as binary. If that decoding fails,
        // the request stays empty and the address comparison fails.
        decodeAsciiAdu(requestAdu, decodedRequest);
        req = decodedRequest;
    }

    // 2. Check word. `end` is where the check word starts: data must lie before it.
    qsizetype end = resp.size();
    if (medium == vmmModbusAscii) {
        // The LRC is the last decoded byte and covers all the bytes before it.
        if (resp.isEmpty() || byteAt(resp, resp.size() - 1) != modbusLrc(resp.constData(), resp.size() - 1))
            return vmeAscii_Lrc_Fatal;
        end = resp.size() - 1;
    } else if (medium == vmmModbusRtu || medium == vmmTcpIp) {
        if (resp.size() < 2)
            return vmeRtu_Crc_Fatal;
        const QByteArray body = resp.first(resp.size() - 2);
        // The CRC is compared in the same byte order that crcBytes used to send it.
        if (resp.last(2) != crcBytes(body, invertCheck))
            return vmeRtu_Crc_Fatal;
        end = resp.size() - 2;
    }

    // 3. Header; a field missing from a short response counts as unequal.
    if (medium == vmmModbusTcp) {
        const auto tid = wordAt(resp, 0);
        // A different transaction id is transient: it may be an old reply.
        if (!tid || tid != wordAt(req, 0))
            return vmeTcp_TransactionIdentifier_Transient;
        const auto pid = wordAt(resp, 2);
        if (!pid || pid != wordAt(req, 2))
            return vmeTcp_ProtocolIdentifier_Fatal;
        const auto len = wordAt(resp, 4);
        // The length must fit a normal answer (unit + function + data) or an exception (unit +
        // function + code = 3).
        if (!len || (*len != dataLength + 2 && *len != 3))
            return vmeTcp_Length_Fatal;
        if (resp.size() < 7 || req.size() < 7 || resp[6] != req[6])
            return vmeTcp_UnitIdentifier_Fatal;
    } else {
        if (resp.isEmpty() || req.isEmpty() || resp[0] != req[0])
            return vmeRtu_SlaveAddress_Fatal;
    }

    // 4. Function code.
    const int h = headerLength(medium);
    // h is where the function code sits: 7 for TCP and 1 for serial.
    if (req.size() <= h)
        return vmeFunctionCode_Fatal;
    const int requestFc = byteAt(req, h);
    if (end <= h) // no function code before the check word
        return vmeFunctionCode_Fatal;
    const int responseFc = byteAt(resp, h);
    qsizetype dataStart = h + 1;
    if (responseFc != requestFc) {
        // Only the request's code plus 0x80 counts as an exception reply; any other code is a
        // function code error.
        if (requestFc >= 0x80 || responseFc != requestFc + 0x80)
            return vmeFunctionCode_Fatal;
        if (h + 1 >= end)
            return vmeExceptionCode_Fatal;
        const int code = byteAt(resp, h + 1);
        if (code != 5)
            return exceptionResult(code);
        dataStart = h + 2; // acknowledge: the data follows the code
    }

    // 5. Data, all before the check word.
    if (dataLength < 0 || end - dataStart < dataLength)
        return vmeData_Fatal;
    if (data)
        *data = resp.mid(dataStart, dataLength);
    return vmeNone;
}

namespace {
// The length of a frame at the start of an RTU response that answers c, or 0 when the bytes so
// far cannot answer it; -1 while too few bytes show which.
int rtuAnswerLength(const QByteArray& b, const ExpectedAnswer& c)
{
    // Its first byte must be the candidate's address before anything else is judged.
    if (b.isEmpty())
        return -1;
    if (byteAt(b, 0) != c.address)
        return 0;
    if (b.size() < 2)
        return -1;
    const int fc = byteAt(b, 1);
    // A normal answer is address, function, data and CRC: data 4 gives 8.
    if (fc == c.functionCode)
        return c.dataLength + 4;
    if (c.functionCode >= 0x80 || fc != c.functionCode + 0x80)
        return 0;
    if (b.size() < 3)
        return -1;
    // Exception: 5 bytes, or dataLength + 5 when the code is 5 and data follows.
    return byteAt(b, 2) == 5 ? c.dataLength + 5 : 5;
}

// Whether a decoded frame (address, function, data; check word already judged) answers c.
bool answers(const QByteArray& body, const ExpectedAnswer& c)
{
    // A normal answer must be exactly 2 + dataLength bytes. When c.data is given, the data must
    // equal it too, so several candidates with the same function can be told apart.
    if (body.size() < 2 || byteAt(body, 0) != c.address)
        return false;
    const int fc = byteAt(body, 1);
    if (fc == c.functionCode)
        return body.size() == 2 + c.dataLength && (c.data.isEmpty() || body.mid(2) == c.data);
    if (c.functionCode >= 0x80 || fc != c.functionCode + 0x80 || body.size() < 3)
        return false;
    return body.size() == (byteAt(body, 2) == 5 ? 3 + c.dataLength : 3);
}
} // namespace

FrameMatchResult matchAnswerFrame(TVexModbus_Medium medium, bool invertCheck, const QByteArray& bytes,
                                  const std::vector<ExpectedAnswer>& candidates)
{
    FrameMatchResult r;
    // No bytes yet always means more are needed.
    if (bytes.isEmpty()) {
        r.match = FrameMatch::Incomplete;
        return r;
    }
    if (medium == vmmModbusAscii) {
        if (bytes.front() != ':')
            return r;
        const qsizetype end = bytes.indexOf("\r\n");
        if (end < 0) {
            // Without CR LF the frame can still grow, until it reaches the longest ASCII frame;
            // beyond that r is returned as it was built.
            if (bytes.size() < kMaxAsciiFrameChars)
                r.match = FrameMatch::Incomplete;
            return r;
        }
        QByteArray binary;
        if (!decodeAsciiAdu(bytes.first(end + 2), binary) || binary.size() < 3
            || byteAt(binary, binary.size() - 1) != modbusLrc(binary.constData(), binary.size() - 1))
            return r;
        // The LRC is dropped so that answers() sees address, function and data only. The first
        // candidate that fits wins, and the frame consumes end + 2 bytes.
        binary.chop(1);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (answers(binary, candidates[i]))
                return {FrameMatch::Matched, static_cast<int>(i), static_cast<int>(end + 2)};
        return r;
    }
    // Modbus TCP and radio are not matched here, and r is returned as built.
    if (medium != vmmModbusRtu && medium != vmmTcpIp)
        return r;
    bool incomplete = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const int length = rtuAnswerLength(bytes, candidates[i]);
        if (length == 0)
            continue;
        // A candidate still waiting for bytes makes the result Incomplete rather than NoMatch,
        // unless a later candidate matches fully.
        if (length < 0 || bytes.size() < length) {
            incomplete = true;
            continue;
        }
        // The CRC and the exact contents must both agree before the frame is consumed.
        if (bytes.mid(length - 2, 2) == crcBytes(bytes.first(length - 2), invertCheck)
            && answers(bytes.first(length - 2), candidates[i]))
            return {FrameMatch::Matched, static_cast<int>(i), length};
    }
    r.match = incomplete ? FrameMatch::Incomplete : FrameMatch::NoMatch;
    return r;
}

// ---- requests -------------------------------------------------------------------------------

std::optional<ModbusPdu> readHoldingRegistersPdu(std::uint16_t firstRegister, int count)
{
    // A read covers 1 to kMaxReadRegisters registers.
    if (count < 1 || count > kMaxReadRegisters)
        return std::nullopt;
    ModbusPdu p;
    p.functionCode = mfcReadHoldingRegisters;
    appendWord(p.request, firstRegister);
    appendWord(p.request, static_cast<std::uint16_t>(count));
    // The answer is a byte count and then 2 bytes per register: 3 registers give 7.
    p.dataLength = 2 * count + 1;
    return p;
}

QString holdingRegistersProblem(const QByteArray& data, int count)
{
    // An empty result means the data fits. Otherwise the message names the byte count received, 0
    // when there is none.
    if (count >= 1 && data.size() == 2 * count + 1 && byteAt(data, 0) == 2 * count)
        return {};
    return QStringLiteral("the answer gives a byte count of %1 for %2 registers (%3 expected)")
        .arg(data.isEmpty() ? 0 : byteAt(data, 0))
        .arg(count)
        .arg(2 * count);
}

bool takeHoldingRegisters(const QByteArray& data, int count, std::vector<std::uint16_t>& values)
{
    // The same test as holdingRegistersProblem. On failure values is left as it was.
    if (count < 1 || data.size() != 2 * count + 1 || byteAt(data, 0) != 2 * count)
        return false;
    values.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = *wordAt(data, 1 + 2 * i);
    return true;
}

std::optional<ModbusPdu> writeMultipleRegistersPdu(std::uint16_t firstRegister, const std::vector<std::uint16_t>& values)
{
    const auto n = values.size();
    if (n < 1 || n > kMaxWriteRegisters)
        return std::nullopt;
    ModbusPdu p;
    p.functionCode = mfcWriteMultipleRegisters;
    appendWord(p.request, firstRegister);
    appendWord(p.request, static_cast<std::uint16_t>(n));
    // The byte count, two per value, follows the first register and the count.
    p.request.append(static_cast<char>(2 * n));
    for (auto v : values)
        appendWord(p.request, v);
    // The answer repeats the first register and the count: 4 bytes.
    p.dataLength = 4;
    return p;
}

bool writeMultipleRegistersAccepted(const ModbusPdu& pdu, const QByteArray& data)
{
    // Accepted only when the 4 data bytes equal the first 4 request bytes, that is, the same start
    // register and count.
    return data.size() == 4 && pdu.request.size() >= 4 && data == pdu.request.first(4);
}

QString writeMultipleRegistersProblem(const ModbusPdu& pdu, const QByteArray& data)
{
    if (writeMultipleRegistersAccepted(pdu, data))
        return {};
    const auto first = wordAt(data, 0), count = wordAt(data, 2);
    // A short or long answer gets the general message; otherwise both pairs are shown.
    if (!first || !count || data.size() != 4)
        return QStringLiteral("the answer does not confirm the registers written");
    return QStringLiteral("the answer confirms %1 registers from %2 instead of %3 from %4")
        .arg(*count)
        .arg(*first)
        .arg(wordAt(pdu.request, 2).value_or(0))
        .arg(wordAt(pdu.request, 0).value_or(0));
}

QString echoProblem(const ModbusPdu& pdu, const QByteArray& data)
{
    if (echoAccepted(pdu, data))
        return {};
    // Both sides are shown as upper-case hex with spaces, e.g. "00 01 FF 00".
    return QStringLiteral("the answer does not repeat the request (%1 instead of %2)")
        .arg(QString::fromLatin1(data.toHex(' ').toUpper()), QString::fromLatin1(pdu.request.toHex(' ').toUpper()));
}

ModbusPdu writeSingleRegisterPdu(std::uint16_t reg, std::uint16_t value)
{
    ModbusPdu p;
    p.functionCode = mfcWriteSingleRegister;
    appendWord(p.request, reg);
    appendWord(p.request, value);
    // The answer repeats the register and the value: 4 bytes.
    p.dataLength = 4;
    return p;
}

ModbusPdu writeSingleCoilPdu(std::uint16_t coil, bool on)
{
    ModbusPdu p;
    p.functionCode = mfcWriteSingleCoil;
    appendWord(p.request, coil);
    // On is written as 0xFF00 and off as 0x0000.
    appendWord(p.request, on ? 0xFF00 : 0x0000);
    p.dataLength = 4;
    return p;
}

ModbusPdu maskWriteRegisterPdu(std::uint16_t reg, std::uint16_t andMask, std::uint16_t orMask)
{
    ModbusPdu p;
    p.functionCode = mfcMaskWriteRegister;
    appendWord(p.request, reg);
    appendWord(p.request, andMask);
    appendWord(p.request, orMask);
    // The answer repeats the register and both masks: 6 bytes.
    p.dataLength = 6;
    return p;
}

ModbusPdu diagnosticsReturnQueryDataPdu(std::uint16_t data)
{
    ModbusPdu p;
    p.functionCode = mfcDiagnostics;
    // Subfunction 0, then the word to be returned.
    appendWord(p.request, 0);
    appendWord(p.request, data);
    p.dataLength = 4;
    return p;
}

std::optional<ModbusPdu> starterCommandPdu(std::uint16_t command, const std::vector<std::uint16_t>& arguments)
{
    // These three command values are refused, as are an empty argument list and one above
    // kMaxCommandArguments.
    if (command == 0xFFFE || command == 0xFFFB || command == 0xFFF2)
        return std::nullopt;
    if (arguments.empty() || arguments.size() > kMaxCommandArguments)
        return std::nullopt;
    ModbusPdu p;
    p.functionCode = mfcWriteSingleCoil;
    // Unlike the other PDUs, the command and its arguments are little-endian. The awaited data is
    // as long as the request: a command with 2 arguments awaits 6 bytes.
    appendWordLE(p.request, command);
    for (auto a : arguments)
        appendWordLE(p.request, a);
    p.dataLength = static_cast<int>(p.request.size());
    return p;
}

std::optional<ModbusPdu> starterByteCommandPdu(std::uint8_t command, const QByteArray& data)
{
    // Refuses command 0xCF, empty data and data above kMaxByteCommandData.
    if (command == 0xCF || data.isEmpty() || data.size() > kMaxByteCommandData)
        return std::nullopt;
    ModbusPdu p;
    p.functionCode = mfcByteCommand;
    p.request.append(static_cast<char>(command));
    p.request.append(data);
    // The answer is as long as the request: the command byte plus its data.
    p.dataLength = static_cast<int>(p.request.size());
    return p;
}

} // namespace zrv

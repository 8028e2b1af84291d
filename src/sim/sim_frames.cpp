/*
 * Builds and parses the server-side Modbus frames of three framings: RTU (address, PDU, CRC in
 * either byte order), ASCII (colon, hex text with LRC, CR LF) and TCP (MBAP header and PDU). Each
 * split function looks only at the start of a receive buffer and reports a whole request, a need
 * for more bytes, or bytes to discard, with how many bytes that covers; removing them is left to
 * the caller. The build functions frame answers the same ways.
 */
#include "sim_frames.h"

#include "modbus_checksum.h"

#include <algorithm>

namespace zrv::sim {

namespace {

// The CRC covers everything already in frame, so it must be appended last.
void appendCheckWord(QByteArray& frame, CheckWordOrder order)
{
    const std::uint16_t crc = modbusCrc16(frame);
    const char lo = static_cast<char>(crc & 0xFF), hi = static_cast<char>(crc >> 8);
    if (order == CheckWordOrder::Standard) {
        frame.append(lo);
        frame.append(hi);
    } else {
        frame.append(hi);
        frame.append(lo);
    }
}

// Longest RTU request a slave has to take: function 16 with 123 words, or a command with 123.
constexpr int kMaxRtuRequest = 256;

} // namespace

QByteArray buildRtuFrame(std::uint8_t address, const QByteArray& pdu, CheckWordOrder order)
{
    QByteArray frame;
    // One address byte in front and two CRC bytes behind.
    frame.reserve(pdu.size() + 3);
    frame.append(static_cast<char>(address));
    frame.append(pdu);
    appendCheckWord(frame, order);
    return frame;
}

bool rtuCheckWordValid(const QByteArray& frame, CheckWordOrder order)
{
    if (frame.size() < 3)
        return false;
    const std::uint16_t crc = modbusCrc16(frame.constData(), frame.size() - 2);
    const auto b1 = static_cast<std::uint8_t>(frame[frame.size() - 2]);
    const auto b2 = static_cast<std::uint8_t>(frame[frame.size() - 1]);
    // Standard reads the low byte first: trailing bytes 0x34 0x12 give 0x1234, while Inverted
    // reads them as 0x3412.
    const std::uint16_t got = order == CheckWordOrder::Standard ? static_cast<std::uint16_t>(b1 | (b2 << 8))
                                                                : static_cast<std::uint16_t>((b1 << 8) | b2);
    return got == crc;
}

RtuSplit splitRtuRequest(const QByteArray& buffer, CheckWordOrder order)
{
    const int size = static_cast<int>(buffer.size());
    if (size < 2)
        return {};
    const auto fc = static_cast<std::uint8_t>(buffer[1]);

    // Waits for the whole length; a bad CRC throws the entire fixed-length frame away, not one
    // byte.
    auto fixedLength = [&](int length) -> RtuSplit {
        if (size < length)
            return {};
        if (rtuCheckWordValid(buffer.left(length), order))
            return {RtuSplit::Frame, length};
        return {RtuSplit::Garbage, length};
    };
    // Tries each candidate length in steps and takes the first whose CRC fits; with no fit once
    // maxLength bytes are present, one byte is dropped to resynchronise, otherwise it waits.
    auto search = [&](int minLength, int maxLength, int step) -> RtuSplit {
        for (int length = minLength; length <= std::min(size, maxLength); length += step)
            if (rtuCheckWordValid(buffer.left(length), order))
                return {RtuSplit::Frame, length};
        if (size >= maxLength)
            return {RtuSplit::Garbage, 1};
        return {};
    };

    switch (fc) {
    // Address, function, four data bytes and CRC: 8 bytes.
    case 1: case 2: case 3: case 4: case 6: case 8:
        return fixedLength(8);
    case 5: {
        // The starter's command request: command word (low byte first) and 1 to 123 argument words.
        if (size < 4)
            return {};
        // Bytes 0x04 0x00 give command 4: address, function, command word, two argument words and
        // CRC make 10 bytes; command 1 has one argument word, so 8. Other commands are searched
        // word by word from 8 up to 252 bytes.
        const int command = static_cast<std::uint8_t>(buffer[2]) | (static_cast<std::uint8_t>(buffer[3]) << 8);
        if (command == 1)
            return fixedLength(8);
        if (command == 4)
            return fixedLength(10);
        return search(8, 6 + 2 * 123, 2);
    }
    case 9: {
        // Byte command: one command byte and 1 to 123 data bytes; 0x30 (last-trip reset) takes one.
        if (size < 3)
            return {};
        // Address, function, command byte, one data byte and CRC make 6; other byte commands are
        // searched from 6 to 128 bytes.
        if (static_cast<std::uint8_t>(buffer[2]) == 0x30)
            return fixedLength(6);
        return search(6, 5 + 123, 1);
    }
    case 15: case 16:
        if (size < 7)
            return {};
        // Seven header bytes, the byte count at offset 6, then data and CRC: writing two registers
        // (count 4) gives 13 bytes.
        return fixedLength(9 + static_cast<std::uint8_t>(buffer[6]));
    case 22:
        // Address, function, reference, AND mask, OR mask and CRC.
        return fixedLength(10);
    case 23:
        if (size < 11)
            return {};
        // The byte count follows the read and write start and quantity words at offset 10, so 11 +
        // n + 2 bytes.
        return fixedLength(13 + static_cast<std::uint8_t>(buffer[10]));
    default:
        // Unknown functions: at least address, function and CRC, searched a byte at a time.
        return search(4, kMaxRtuRequest, 1);
    }
}

QByteArray buildAsciiFrame(std::uint8_t address, const QByteArray& pdu)
{
    QByteArray bin;
    bin.append(static_cast<char>(address));
    bin.append(pdu);
    bin.append(static_cast<char>(modbusLrc(bin)));
    QByteArray out(":");
    // The LRC is taken over the binary bytes before hex-encoding; toHex gives lower-case digits.
    out.append(bin.toHex().toUpper());
    out.append("\r\n");
    return out;
}

AsciiSplit splitAsciiRequest(const QByteArray& buffer)
{
    AsciiSplit r;
    if (buffer.isEmpty())
        return r;
    const int colon = static_cast<int>(buffer.indexOf(':'));
    // Nothing before a colon can belong to a frame, so it is discarded.
    if (colon < 0) {
        r.status = AsciiSplit::Garbage;
        r.length = static_cast<int>(buffer.size());
        return r;
    }
    if (colon > 0) {
        r.status = AsciiSplit::Garbage;
        r.length = colon;
        return r;
    }
    const int end = static_cast<int>(buffer.indexOf("\r\n"));
    if (end < 0) {
        // ":" + 2 x (address, function, 252 data bytes, LRC) + CR LF at the very most
        if (buffer.size() > 1 + 2 * 256 + 2) {
            r.status = AsciiSplit::Garbage;
            r.length = static_cast<int>(buffer.size());
        }
        return r;
    }
    // Once CR LF is found the frame is consumed even when its content is bad; message then stays
    // empty.
    r.status = AsciiSplit::Frame;
    r.length = end + 2;
    const QByteArray hex = buffer.mid(1, end - 1);
    // Fewer than 6 digits cannot hold address, function and LRC.
    if (hex.size() % 2 != 0 || hex.size() < 6)
        return r;
    QByteArray bin;
    for (int i = 0; i < hex.size(); i += 2) {
        const int h = hexDigitValue(hex[i]), l = hexDigitValue(hex[i + 1]);
        if (h < 0 || l < 0)
            return r;
        bin.append(static_cast<char>((h << 4) | l));
    }
    // The last decoded byte is the LRC, checked against the bytes before it and then removed.
    if (modbusLrc(bin.constData(), bin.size() - 1) != static_cast<std::uint8_t>(bin.back()))
        return r;
    bin.chop(1);
    r.message = bin;
    return r;
}

MbapSplit splitMbapRequest(const QByteArray& buffer)
{
    MbapSplit r;
    if (buffer.size() < 7)
        return r;
    r.header.transaction = wordAt(buffer, 0);
    r.header.protocol = wordAt(buffer, 2);
    r.header.length = wordAt(buffer, 4);
    r.header.unit = static_cast<std::uint8_t>(buffer[6]);
    // The length counts unit and PDU, so 2 is one function byte and 254 allows a 253-byte PDU; a
    // ProtocolError leaves length 0.
    if (r.header.protocol != 0 || r.header.length < 2 || r.header.length > 254) {
        r.status = MbapSplit::ProtocolError;
        return r;
    }
    // Length 6 means 12 bytes: a six-byte header, then unit and a five-byte PDU from offset 7.
    const int total = 6 + r.header.length;
    if (buffer.size() < total)
        return r;
    r.status = MbapSplit::Frame;
    r.length = total;
    r.pdu = buffer.mid(7, r.header.length - 1);
    return r;
}

QByteArray buildMbapFrame(const Mbap& header, const QByteArray& pdu)
{
    QByteArray frame;
    frame.reserve(pdu.size() + 7);
    appendWord(frame, header.transaction);
    appendWord(frame, header.protocol);
    // One more than the PDU for the unit byte.
    appendWord(frame, static_cast<std::uint16_t>(pdu.size() + 1));
    frame.append(static_cast<char>(header.unit));
    frame.append(pdu);
    return frame;
}

} // namespace zrv::sim

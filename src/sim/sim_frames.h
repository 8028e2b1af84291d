#pragma once
// Server-side Modbus framing of the simulated starter: a slave parses requests out of a byte
// stream and frames its answers. The check words come from the shared modbus_checksum unit.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace zrv::sim {

// On the RS232 link the starter sends the CRC high byte first; elsewhere low byte first.
enum class CheckWordOrder { Standard, Inverted };

// Address + PDU + CRC in the given order.
QByteArray buildRtuFrame(std::uint8_t address, const QByteArray& pdu, CheckWordOrder order);
// True when the last two bytes of frame are the CRC of the bytes before them in that order.
bool rtuCheckWordValid(const QByteArray& frame, CheckWordOrder order);

// Result of looking for one RTU request at the start of a receive buffer.
struct RtuSplit {
    enum Status { NeedMore, Frame, Garbage } status = NeedMore;
    int length = 0; // Frame: the frame's length; Garbage: bytes to throw away
};
// RTU has no length field: the length follows from the function code (and for the starter's
// own command requests from the command number); where neither tells, the first length whose
// check word fits ends the frame.
RtuSplit splitRtuRequest(const QByteArray& buffer, CheckWordOrder order);

// ":" + hex(address, PDU, LRC) + CR LF, upper-case digits.
QByteArray buildAsciiFrame(std::uint8_t address, const QByteArray& pdu);
struct AsciiSplit {
    enum Status { NeedMore, Frame, Garbage } status = NeedMore;
    int length = 0;       // bytes of the buffer consumed (frame or garbage)
    QByteArray message;   // Frame with a good LRC: address + PDU (LRC removed); empty when bad
};
AsciiSplit splitAsciiRequest(const QByteArray& buffer);

// Modbus TCP application header.
struct Mbap {
    std::uint16_t transaction = 0;
    std::uint16_t protocol = 0;
    std::uint16_t length = 0; // unit identifier + PDU
    std::uint8_t unit = 0;
};
struct MbapSplit {
    enum Status { NeedMore, Frame, ProtocolError } status = NeedMore;
    int length = 0;
    Mbap header;
    QByteArray pdu;
};
MbapSplit splitMbapRequest(const QByteArray& buffer);
// The length field is taken from the PDU, whatever header.length says.
QByteArray buildMbapFrame(const Mbap& header, const QByteArray& pdu);

// Big-endian word helpers.
inline std::uint16_t wordAt(const QByteArray& b, int pos)
{
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(b[pos]) << 8) | static_cast<std::uint8_t>(b[pos + 1]));
}
inline void appendWord(QByteArray& b, std::uint16_t w)
{
    b.append(static_cast<char>(w >> 8));
    b.append(static_cast<char>(w & 0xFF));
}

} // namespace zrv::sim

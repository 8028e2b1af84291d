#pragma once
// Check words of the Modbus serial framings, shared by the client and the simulated starter.
#include <QByteArray>
#include <cstdint>

namespace zrv {

// CRC-16/MODBUS (poly 0xA001 reflected, init 0xFFFF). On the wire the low byte goes first.
std::uint16_t modbusCrc16(const char* data, qsizetype size);
inline std::uint16_t modbusCrc16(const QByteArray& bytes) { return modbusCrc16(bytes.constData(), bytes.size()); }

// LRC of Modbus ASCII: two's complement of the byte sum of the binary message.
std::uint8_t modbusLrc(const char* data, qsizetype size);
inline std::uint8_t modbusLrc(const QByteArray& bytes) { return modbusLrc(bytes.constData(), bytes.size()); }

// Value of one hexadecimal digit of Modbus ASCII (either case), or -1.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace zrv

/*
 * Computes the two Modbus check words. The CRC-16 uses a 256-entry table built at compile time, so
 * each byte costs one lookup. The LRC is the negated byte sum.
 */
#include "modbus_checksum.h"

#include <array>

namespace zrv {

namespace {
// Entry i is the CRC register after shifting byte i through eight steps, xoring in 0xA001 whenever
// the bit shifted out is 1.
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : static_cast<std::uint16_t>(c >> 1);
        t[i] = c;
    }
    return t;
}
constexpr auto kCrcTable = makeTable();
} // namespace

std::uint16_t modbusCrc16(const char* data, qsizetype size)
{
    std::uint16_t crc = 0xFFFF;
    // Empty input returns the start value 0xFFFF.
    for (qsizetype i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xFF]);
    return crc;
}

std::uint8_t modbusLrc(const char* data, qsizetype size)
{
    std::uint8_t sum = 0;
    for (qsizetype i = 0; i < size; ++i)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(data[i]));
    // Negating makes the byte sum plus the LRC equal 0 modulo 256: bytes 01 03 sum to 04, so the
    // LRC is FC. Empty input gives 0.
    return static_cast<std::uint8_t>(-sum);
}

} // namespace zrv

#pragma once
// Fixed-point numbers of the catalogue: a signed 64-bit integer equal to the value x 10000.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace zrv {

using fixed_t = std::int64_t;
inline constexpr fixed_t kFixedOne = 10000;

// Compile-time conversion for table literals: fx(1.15) == 11500. Rounds half away from zero,
// which is exact for every literal with at most four decimals.
constexpr fixed_t fx(double v)
{
    const double scaled = v * 10000.0;
    return scaled < 0 ? -static_cast<fixed_t>(-scaled + 0.5) : static_cast<fixed_t>(scaled + 0.5);
}

class Fixed {
public:
    constexpr Fixed() = default;
    constexpr explicit Fixed(fixed_t raw) : m_raw(raw) {}
    static constexpr Fixed fromInt(std::int64_t whole) { return Fixed(whole * kFixedOne); }
    static Fixed fromDouble(double v); // nearest, halves to even

    // Exact decimal text ("-12.5", "0.0003", "+7", "1e2" is refused). More than four decimals are
    // rounded half to even; overflow, empty text or junk give nullopt. Accepts "." only.
    static std::optional<Fixed> parse(QStringView text);

    // Text with exactly `decimals` decimals (rounded half to even), or the shortest exact form
    // when decimals < 0 ("1.15", "60", "-0.0001").
    QString toString(int decimals = -1) const;

    constexpr fixed_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / kFixedOne; }
    constexpr std::int64_t wholePart() const { return m_raw / kFixedOne; } // truncates toward zero

    friend constexpr bool operator==(Fixed a, Fixed b) = default;
    friend constexpr auto operator<=>(Fixed a, Fixed b) = default;

private:
    fixed_t m_raw = 0;
};

// Integer division of a by b rounded to nearest with halves to even; b must not be 0.
std::int64_t divRoundHalfEven(std::int64_t a, std::int64_t b);
// The same in 128 bits, for products of two fixed-point numbers that would overflow 64 bits.
__int128 divRoundHalfEven128(__int128 a, __int128 b);

} // namespace zrv

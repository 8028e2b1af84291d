/*
 * Implements the x10000 fixed-point type: division rounding half to even in 64 and 128 bits,
 * conversion from double, exact decimal parsing and formatting. toString rounds to fewer decimals
 * through divRoundHalfEven. parse rounds its extra decimals digit by digit, without dividing. The
 * 128-bit division serves products of two fixed-point values that would overflow 64 bits.
 */
#include "fixed.h"

#include <cmath>
#include <limits>

namespace zrv {

std::int64_t divRoundHalfEven(std::int64_t a, std::int64_t b)
{
    // A negative divisor is moved onto a, so b is positive below. C++ division truncates toward
    // zero, and r takes the sign of a.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    if (r == 0)
        return q;
    // Work on magnitudes so that the rule is the same on both sides of zero.
    const bool negative = a < 0;
    const std::int64_t absR = negative ? -r : r;
    const std::int64_t twice = absR * 2;
    // Only an exact half looks at the parity of q. 25/10 stays 2, 35/10 becomes 4, -35/10 becomes
    // -4 and 26/10 becomes 3. q % 2 is -1 for odd negatives, so the test works on both sides.
    if (twice > b || (twice == b && (q % 2 != 0)))
        q += negative ? -1 : 1;
    return q;
}

__int128 divRoundHalfEven128(__int128 a, __int128 b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    const __int128 r = a % b;
    if (r == 0)
        return q;
    const bool negative = a < 0;
    const __int128 twice = (negative ? -r : r) * 2;
    if (twice > b || (twice == b && (q % 2 != 0)))
        q += negative ? -1 : 1;
    return q;
}

Fixed Fixed::fromDouble(double v)
{
    // 1.15 gives 11500. The accepted range runs from the int64 minimum up to half of the int64
    // maximum. Anything outside it, and NaN, which fails both comparisons, gives zero rather than
    // a clamped value.
    const double scaled = std::nearbyint(v * 10000.0); // default rounding mode: halves to even
    if (!(scaled >= static_cast<double>(std::numeric_limits<fixed_t>::min()))
        || !(scaled <= static_cast<double>(std::numeric_limits<fixed_t>::max() / 2)))
        return Fixed(0);
    return Fixed(static_cast<fixed_t>(scaled));
}

std::optional<Fixed> Fixed::parse(QStringView text)
{
    // Surrounding whitespace is allowed. A sign with no digits after it leaves any false and is
    // refused.
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    // Digits with at most 17 significant places before the point keep us far from overflow.
    constexpr std::int64_t kLimit = 100000000000000LL; // 1e14 whole units
    std::int64_t whole = 0;
    int wholeDigits = 0;
    // QChar::isDigit also accepts digits of other scripts, hence the check against '9'. Keeping
    // whole below 1e14 bounds whole * kFixedOne below 1e18, under the int64 maximum of about
    // 9.22e18.
    for (; i < text.size() && text[i].isDigit(); ++i) {
        if (text[i].unicode() > u'9')
            return std::nullopt; // other scripts' digits are not numbers in files
        whole = whole * 10 + (text[i].unicode() - u'0');
        if (whole >= kLimit)
            return std::nullopt;
        ++wholeDigits;
    }
    std::int64_t frac = 0; // in units of 1e-4 after rounding
    int fracDigits = 0;
    bool any = wholeDigits > 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        std::int64_t extra = 0; // digits beyond the fourth, kept to decide rounding
        bool extraNonZeroAfterFirst = false;
        int extraDigits = 0;
        for (; i < text.size() && text[i].isDigit(); ++i) {
            if (text[i].unicode() > u'9')
                return std::nullopt;
            const int d = text[i].unicode() - u'0';
            any = true;
            // The first four decimals go into frac. Of the rest, only the fifth digit is kept,
            // plus whether any later digit is non-zero; that is enough to decide half-to-even
            // rounding.
            if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else {
                if (extraDigits == 0)
                    extra = d;
                else if (d != 0)
                    extraNonZeroAfterFirst = true;
                ++extraDigits;
            }
        }
        // Fewer than four decimals are padded: ".5" gives frac 5, which becomes 5000.
        for (int k = fracDigits; k < 4; ++k)
            frac *= 10;
        if (extraDigits > 0) {
            // "0.00005" stays 0 because frac is even, "0.00015" rounds to 2 and "0.000051" rounds
            // to 1. "1.99995" takes frac from 9999 to 10000, which carries into the whole part
            // through the sum below and gives 20000.
            const bool up = extra > 5 || (extra == 5 && (extraNonZeroAfterFirst || (frac % 2 != 0)));
            if (up)
                ++frac;
        }
    }
    // "." alone has no digits. "1e2" stops at 'e', so i falls short of the end and the text is
    // refused. "5." is accepted.
    if (!any || i != text.size())
        return std::nullopt;
    std::int64_t raw = whole * kFixedOne + frac;
    // The sign applies to the whole raw value, so "-0.5" gives -5000 and "-0" gives 0.
    return Fixed(negative ? -raw : raw);
}

QString Fixed::toString(int decimals) const
{
    fixed_t v = m_raw;
    // Decimals 0 to 3 round to a multiple of 10^(4 - decimals): 12345 with 2 decimals divides by
    // 100 to 123, then becomes 12300, printed "1.23". Four or more decimals need no rounding.
    if (decimals >= 0 && decimals < 4) {
        std::int64_t div = 1;
        for (int k = decimals; k < 4; ++k)
            div *= 10;
        v = divRoundHalfEven(v, div) * div;
    }
    const bool negative = v < 0;
    // Magnitude in unsigned space so that the most negative value still prints.
    const std::uint64_t mag = negative ? (~static_cast<std::uint64_t>(v) + 1) : static_cast<std::uint64_t>(v);
    const std::uint64_t whole = mag / kFixedOne;
    std::uint64_t frac = mag % kFixedOne;
    QString out;
    if (negative && mag != 0)
        out += u'-';
    out += QString::number(whole);
    int places = decimals;
    // The shortest form strips trailing zeros: frac 1500 becomes "15", so 1.15 prints "1.15"; frac
    // 0 leaves no point, so 60 prints "60".
    if (decimals < 0) {
        places = 4;
        std::uint64_t f = frac;
        while (places > 0 && f % 10 == 0) {
            f /= 10;
            --places;
        }
    }
    if (places > 0) {
        // frac is zero-padded to four digits (3 becomes "0003"), cut to the places wanted and
        // filled with zeros past four. For 0 to 3 decimals the digits cut off are already zero
        // from the rounding.
        QString digits = QString::number(frac).rightJustified(4, u'0');
        digits.truncate(std::min(places, 4));
        while (digits.size() < places)
            digits += u'0';
        out += u'.';
        out += digits;
    }
    return out;
}

} // namespace zrv

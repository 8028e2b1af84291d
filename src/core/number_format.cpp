/*
 * Converts fixed-point values to and from text with a given decimal point and group separator. The
 * screen format lives in a function-local static, built from the default QLocale on first use and
 * replaceable through SetScreenNumberFormat. FormatNumber builds on Fixed::toString and inserts
 * separators. ParseNumber removes separators, maps the decimal point to "." and leaves the rest to
 * Fixed::parse.
 */
#include "number_format.h"

#include <algorithm>

namespace zrv {

namespace {

NumberFormat& screenFormat()
{
    // Built on the first call of either ScreenNumberFormat or SetScreenNumberFormat.
    static NumberFormat f = NumberFormat::fromLocale(QLocale());
    return f;
}

// No-break space and narrow no-break space count as blanks, for locales that group digits with
// them.
bool isBlank(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }

} // namespace

NumberFormat NumberFormat::fromLocale(const QLocale& locale)
{
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    NumberFormat f;
    // Only the first character of each locale string is used. An empty group separator becomes a
    // null QChar, which means no grouping.
    f.decimalPoint = dec.isEmpty() ? QChar(u'.') : dec.front();
    f.groupSeparator = grp.isEmpty() ? QChar() : grp.front();
    if (f.decimalPoint == f.groupSeparator) {
        f.decimalPoint = u'.';
        f.groupSeparator = u',';
    }
    return f;
}

const NumberFormat& ScreenNumberFormat() { return screenFormat(); }

void SetScreenNumberFormat(const NumberFormat& format) { screenFormat() = format; }

QString FormatNumber(fixed_t value, int decimals, const NumberFormat& format)
{
    // Up to nine decimals are allowed; toString pads those past four with zeros.
    decimals = std::clamp(decimals, 0, 9);
    const QString plain = Fixed(value).toString(decimals); // "-12345.60"
    qsizetype start = plain.startsWith(u'-') ? 1 : 0;
    qsizetype point = plain.indexOf(u'.');
    if (point < 0)
        point = plain.size();
    QString out = plain.left(start);
    const QStringView whole = QStringView(plain).mid(start, point - start);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three: "12345" gets one before the '3', giving "12,345".
        if (i > 0 && !format.groupSeparator.isNull() && (whole.size() - i) % 3 == 0)
            out += format.groupSeparator;
        out += whole[i];
    }
    if (point < plain.size()) {
        out += format.decimalPoint;
        out += QStringView(plain).mid(point + 1);
    }
    return out;
}

std::optional<fixed_t> ParseNumber(QStringView text, const NumberFormat& format)
{
    QString t;
    t.reserve(text.size());
    // With a blank-like separator, any blank or no-break space is skipped, so "12 345" parses
    // whichever blank was typed. Separators are dropped wherever they stand, so "1,2,3" reads as
    // 123.
    const bool blankGroups = !format.groupSeparator.isNull() && isBlank(format.groupSeparator);
    // With "," as decimal point and "." for grouping, "1.234,5" becomes "1234.5" before parsing.
    for (QChar c : text) {
        if (!format.groupSeparator.isNull() && c == format.groupSeparator)
            continue;
        if (blankGroups && isBlank(c))
            continue;
        if (c == format.decimalPoint)
            t += u'.';
        else if (c == u'.' && format.decimalPoint != u'.')
            return std::nullopt; // a point that is neither separator is not part of a number
        else
            t += c;
    }
    const auto f = Fixed::parse(t);
    if (!f)
        return std::nullopt;
    return f->raw();
}

int DecimalsOfDivisor(fixed_t divisor)
{
    int decimals = 0;
    fixed_t d = divisor;
    // Division rounds half to even, so a divisor of 99.9995 (raw 999995) becomes 100000 on the
    // first step and still yields 2 decimals.
    while (d >= 100000 && decimals < 9) {
        d = divRoundHalfEven(d, 10);
        ++decimals;
    }
    return decimals;
}

} // namespace zrv

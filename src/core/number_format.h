#pragma once
// Numbers as text. On screen they follow the user's number format (decimal separator and
// thousands separators from the locale, fixed once at start-up); in files they use "." and no
// grouping. Values are the catalogue's fixed-point numbers (x 10000).
#include "fixed.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

namespace zrv {

struct NumberFormat {
    QChar decimalPoint = u'.';
    QChar groupSeparator = u','; // null: no grouping

    // The locale's separators; when its decimal separator equals its thousands separator,
    // "." and "," are used instead.
    static NumberFormat fromLocale(const QLocale& locale);
    // Files: "." and no grouping.
    static NumberFormat file() { return NumberFormat{u'.', QChar()}; }

    friend bool operator==(const NumberFormat&, const NumberFormat&) = default;
};

// The program's screen format: taken from the user's locale on first use, or set at start-up.
const NumberFormat& ScreenNumberFormat();
void SetScreenNumberFormat(const NumberFormat& format);

// value with exactly `decimals` decimals (0 to 9; rounded half to even) and thousands separators:
// 12345 with 1 decimal -> "12,345.0".
QString FormatNumber(fixed_t value, int decimals, const NumberFormat& format = ScreenNumberFormat());
// Text as typed or shown: thousands separators are ignored, the format's decimal separator is the
// point. Nothing when the text is not a number.
std::optional<fixed_t> ParseNumber(QStringView text, const NumberFormat& format = ScreenNumberFormat());

// How often the divisor (in ten-thousandths) can be divided by 10, rounding, before it falls below
// 100000: divisor 1 gives 0, 10 gives 1, 100 gives 2; below 10 gives 0. At most 9.
int DecimalsOfDivisor(fixed_t divisor);

} // namespace zrv

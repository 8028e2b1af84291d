#include "trend_format.h"

#include <QStringBuilder>

#include <bit>
#include <cstdint>
#include <cstring>

namespace zrv {

QString TrendValueText(fixed_t value)
{
    // A 13.8 kV motor reaches six-digit kVAr: give up decimals before the columns move.
    for (int decimals = 2; decimals >= 0; --decimals) {
        const QString text = Fixed(value).toString(decimals);
        if (text.size() <= kTrendValueWidth)
            return text.rightJustified(kTrendValueWidth, u' ');
    }
    return value > 0 ? QStringLiteral("99999999") : QStringLiteral("-9999999");
}

QString TrendTimeText(const QTime& time)
{
    // Always ":" whatever the locale: the readers take the fields by column, and a separator
    // of another width would move them.
    return time.toString(QStringLiteral("hh:mm:ss:zzz"));
}

QString TrendDataLine(const TrendValues& values, const QTime& time)
{
    QString line;
    line.reserve(kTrendDataLineLength);
    for (int k = 0; k < kTrendChannels; ++k)
        line += u'S' + QString::number(k + 1) + u'=' + TrendValueText(values[static_cast<std::size_t>(k)]) + u';';
    line += QStringLiteral("TM=") + TrendTimeText(time) + u';';
    return line;
}

QString TrendLimitText(fixed_t value)
{
    return Fixed(value).toString(2);
}

QString TrendEntryLine(QChar letter, const std::array<QString, kTrendChannels>& values)
{
    QString line;
    for (int k = 0; k < kTrendChannels; ++k)
        line += letter + QString::number(k + 1) + u'=' + values[static_cast<std::size_t>(k)] + u';';
    return line;
}

QString TrendSignalLine(const std::array<QString, kTrendChannels>& saveIds)
{
    QString line;
    for (int k = 0; k < kTrendChannels; ++k)
        line += u'S' + QString::number(k + 1) + u'=' + saveIds[static_cast<std::size_t>(k)] + u';';
    return line;
}

QStringList TrendScalingLines(const TrendValues& minima, const TrendValues& maxima,
                              const std::array<QString, kTrendChannels>& units)
{
    std::array<QString, kTrendChannels> mins, maxs;
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        mins[k] = TrendLimitText(minima[k]);
        maxs[k] = TrendLimitText(maxima[k]);
    }
    return {kSectionTrendMinScaling, QString(), TrendEntryLine(u'V', mins), QString(),
            kSectionTrendMaxScaling, QString(), TrendEntryLine(u'Z', maxs), QString(),
            kSectionTrendUnits,      QString(), TrendEntryLine(u'U', units), QString(),
            kSectionTrendData};
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The common shape "[blanks][-]digits[.digits][blanks]" without building a string; anything
// else goes through the general parser.
fixed_t parseNumberBytes(QByteArrayView text)
{
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    while (i < n && isDigit(text[i]) && wholeDigits < 15) {
        whole = whole * 10 + (text[i] - '0');
        ++i;
        ++wholeDigits;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i]) && fracDigits < 4) {
            frac = frac * 10 + (text[i] - '0');
            ++i;
            ++fracDigits;
        }
    }
    if (i == n && (wholeDigits > 0 || fracDigits > 0)) {
        for (int d = fracDigits; d < 4; ++d)
            frac *= 10;
        const std::int64_t raw = whole * kFixedOne + frac;
        return negative ? -raw : raw;
    }
    return ParseTrendNumber(QString::fromLatin1(text.data(), text.size()));
}

// A value field as the writer makes it when two decimals fit ("   12.50", "-1234.56"): blanks, an
// optional sign and up to five digits before a "." at the sixth place, two digits after it. The
// eight bytes are looked at as one word (byte i of the field is bits 8i..8i+7). False for any other
// field, which then goes the general way; the value is the one parseNumberBytes gives.
bool parseTwoDecimalField(const char* p, fixed_t& value)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&x, p, sizeof x);
    } else {
        for (int i = 7; i >= 0; --i)
            x = (x << 8) | static_cast<unsigned char>(p[i]);
    }
    // The high bit of every byte that is an ASCII digit: at least 0x30, not above 0x39.
    const std::uint64_t low = x & ~kHigh;
    const std::uint64_t digits = (low + 0x5050505050505050ULL) & ~(low + 0x4646464646464646ULL) & ~x & kHigh;
    if ((digits & 0x8080000000000000ULL) != 0x8080000000000000ULL || p[5] != '.')
        return false;
    // The whole part: the digits that end at byte 4, after blanks and at most one sign.
    const std::uint64_t others = ~digits & 0x0000008080808080ULL;
    const int start = others ? (63 - std::countl_zero(others)) / 8 + 1 : 0;
    bool negative = false;
    if (start > 0) {
        const std::uint64_t blanksBefore = start > 1 ? (1ULL << (8 * (start - 1))) - 1 : 0;
        if (((x ^ 0x2020202020202020ULL) & blanksBefore) != 0)
            return false;
        const char c = p[start - 1];
        if (c != ' ' && c != '-' && c != '+')
            return false;
        negative = c == '-';
    }
    // The whole digits start..4 and the two decimals as one eight-digit number of hundredths
    // (byte 0 the most significant): the "." taken out, blanks and the sign read as 0.
    const std::uint64_t keep = (0x000000FFFFFFFFFFULL & ~((1ULL << (8 * start)) - 1)) | 0xFFFF000000000000ULL;
    const std::uint64_t d = x & 0x0F0F0F0F0F0F0F0FULL & keep;
    std::uint64_t w = ((d & 0x000000FFFFFFFFFFULL) << 8) | (d & 0xFFFF000000000000ULL);
    w = (w * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    const auto hundredths = static_cast<std::int64_t>(static_cast<std::uint32_t>(((w & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32));
    const std::int64_t raw = hundredths * (kFixedOne / 100);
    value = negative ? -raw : raw;
    return true;
}

int twoDigits(QByteArrayView s, qsizetype at)
{
    if (!isDigit(s[at]) || !isDigit(s[at + 1]))
        return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

} // namespace

fixed_t ParseTrendNumber(QStringView text)
{
    const std::optional<Fixed> v = Fixed::parse(text.trimmed());
    return v ? v->raw() : 0;
}

TrendDataLineParse ParseTrendDataLine(QByteArrayView line)
{
    TrendDataLineParse r;
    const qsizetype n = line.size();
    if (n <= 71)
        return r;
    r.status = TrendDataLineParse::Bad;
    // A power cut leaves NUL bytes where the disk had not caught up: such a line is damage.
    if (line.indexOf('\0') >= 0)
        return r;
    // Each field's S/digit/";" columns and its value in one pass over the fields; the fields of
    // another shape go the general way once the columns of all of them are right.
    unsigned general = 0;
    for (int k = 0; k < kTrendChannels; ++k) {
        const qsizetype at = 12 * k;
        if (line[at] != 'S' || line[at + 1] != char('1' + k) || line[at + 11] != ';')
            return r;
        if (!parseTwoDecimalField(line.data() + at + 3, r.values[static_cast<std::size_t>(k)]))
            general |= 1u << k;
    }
    for (int k = 0; general != 0; ++k, general >>= 1)
        if (general & 1u)
            r.values[static_cast<std::size_t>(k)] = parseNumberBytes(line.sliced(12 * k + 3, kTrendValueWidth));

    if (n == 72) {
        r.timeKind = TrendDataLineParse::NoTime;
    } else if ((n == kTrendDataLineLength || n == kTrendDataLineLengthSeconds) && line[n - 1] == ';') {
        const int h = twoDigits(line, 75), m = twoDigits(line, 78), s = twoDigits(line, 81);
        int ms = 0;
        if (n == kTrendDataLineLength) {
            const int hi = twoDigits(line, 84);
            if (hi < 0 || !isDigit(line[86]))
                return r;
            ms = hi * 10 + (line[86] - '0');
        }
        // QTime::isValid's ranges, without the call per line.
        if (h < 0 || m < 0 || s < 0 || h > 23 || m > 59 || s > 59 || ms > 999)
            return r;
        r.msecsOfDay = ((h * 60 + m) * 60 + s) * 1000 + ms;
        r.timeKind = n == kTrendDataLineLength ? TrendDataLineParse::Milliseconds : TrendDataLineParse::Seconds;
    } else {
        // A line cut inside its time (the last line before a power cut).
        return r;
    }
    r.status = TrendDataLineParse::Good;
    return r;
}

bool ParseTrendEntryLine(const QString& line, const QString& keyLetters, int minLength,
                         std::array<QString, kTrendChannels>& values)
{
    int entries = 0;
    bool inEntry = false;
    QString collected;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (!inEntry) {
            if (!keyLetters.contains(c))
                continue;
            if (i + 2 >= n || line[i + 1] < u'1' || line[i + 1] > u'6' || line[i + 2] != u'=' || n - i < minLength)
                return false;
            inEntry = true;
            collected.clear();
            continue;
        }
        if (c == u';') {
            ++entries;
            if (entries <= kTrendChannels)
                values[static_cast<std::size_t>(entries - 1)] = collected.mid(2);
            inEntry = false;
        } else {
            collected += c;
        }
    }
    return entries >= kTrendChannels;
}

bool ParseTrendSignalLine(const QString& trimmedLine, std::vector<TrendSignalEntry>& entries)
{
    entries.clear();
    QStringList parts = trimmedLine.split(u';');
    parts.removeLast(); // the text after the last ";"
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        QStringList pieces;
        for (const QString& p : part.split(u'=')) {
            const QString t = p.trimmed();
            if (!t.isEmpty())
                pieces << t;
        }
        if (pieces.size() != 2 || !pieces[0].startsWith(u'S', Qt::CaseInsensitive))
            return false;
        QString key = pieces[0];
        key.remove(QChar(u'S'), Qt::CaseInsensitive);
        bool ok = false;
        const int channel = key.toInt(&ok);
        if (!ok || channel < 1 || channel > kTrendChannels)
            return false;
        entries.push_back({channel, pieces[1]});
    }
    return true;
}

} // namespace zrv

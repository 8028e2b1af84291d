// The trend file's lines: the 88-character data line, its 8-character values, and the reader's
// view of data, entry and signal lines.
#include "trend_format.h"

#include <gtest/gtest.h>

#include <random>

using namespace zrv;

TEST(TrendFormat, DataLineIsThe88CharacterLineWithRightAlignedValues)
{
    const TrendValues v{fx(12.5), 0, fx(415.2), 0, 0, 0};
    const QString line = TrendDataLine(v, QTime(13, 45, 10, 123));
    EXPECT_EQ(line, QStringLiteral("S1=   12.50;S2=    0.00;S3=  415.20;S4=    0.00;S5=    0.00;S6=    0.00;"
                                   "TM=13:45:10:123;"));
    EXPECT_EQ(line.size(), kTrendDataLineLength);
}

TEST(TrendFormat, ValuesKeepEightCharactersGivingUpDecimalsThenClamping)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "    0.00"},         {-2000, "-2000.00"},       {99999.99, "99999.99"},   {-9999.99, "-9999.99"},
        {100000, "100000.0"},    {123456.78, "123456.8"},   {-10000, "-10000.0"},     {-123456.7, " -123457"},
        {9999999.4, " 9999999"}, {12345678, "12345678"},    {123456789, "99999999"},  {-12345678, "-9999999"},
    };
    for (const auto& c : cases) {
        const QString text = TrendValueText(fx(c.value));
        EXPECT_EQ(text, QLatin1String(c.text)) << c.value;
        // Whatever the value, the line keeps the columns the reader checks.
        TrendValues v{};
        v[2] = fx(c.value);
        const TrendDataLineParse p = ParseTrendDataLine(TrendDataLine(v, QTime(1, 2, 3, 4)).toLatin1());
        ASSERT_EQ(p.status, TrendDataLineParse::Good) << c.value;
        EXPECT_EQ(p.values[2], ParseTrendNumber(text));
    }
}

TEST(TrendFormat, DataLineParseTellsGoodFromDamaged)
{
    const QByteArray good = TrendDataLine({fx(1.25), fx(-2), 0, 0, 0, fx(7)}, QTime(23, 59, 58, 7)).toLatin1();
    TrendDataLineParse p = ParseTrendDataLine(good);
    ASSERT_EQ(p.status, TrendDataLineParse::Good);
    EXPECT_EQ(p.timeKind, TrendDataLineParse::Milliseconds);
    EXPECT_EQ(p.msecsOfDay, QTime(23, 59, 58, 7).msecsSinceStartOfDay());
    EXPECT_EQ(p.values[0], fx(1.25));
    EXPECT_EQ(p.values[1], fx(-2));
    EXPECT_EQ(p.values[5], fx(7));

    p = ParseTrendDataLine(QByteArray(good.left(75) + "23:59:58;"));
    ASSERT_EQ(p.status, TrendDataLineParse::Good);
    EXPECT_EQ(p.timeKind, TrendDataLineParse::Seconds);
    EXPECT_EQ(p.msecsOfDay, QTime(23, 59, 58).msecsSinceStartOfDay());

    EXPECT_EQ(ParseTrendDataLine(good.left(72)).timeKind, TrendDataLineParse::NoTime);
    EXPECT_EQ(ParseTrendDataLine(good.left(72)).status, TrendDataLineParse::Good);

    const struct {
        QByteArray line;
        TrendDataLineParse::Status status;
    } bad[] = {
        {good.left(71), TrendDataLineParse::Ignored},
        {good.left(80), TrendDataLineParse::Bad},                                 // cut inside its time
        {QByteArray(good).replace(24, 1, "x"), TrendDataLineParse::Bad},          // ";" missing
        {QByteArray(good).replace(13, 1, "7"), TrendDataLineParse::Bad},          // wrong channel digit
        {QByteArray(good).replace(5, 1, QByteArray(1, '\0')), TrendDataLineParse::Bad}, // NUL inside
        {QByteArray(good).replace(75, 2, "25"), TrendDataLineParse::Bad},         // 25 o'clock
        {QByteArray(good).replace(78, 2, "x9"), TrendDataLineParse::Bad},
        {good + "   ;", TrendDataLineParse::Bad},                                 // 92 characters
    };
    for (const auto& c : bad)
        EXPECT_EQ(ParseTrendDataLine(c.line).status, c.status) << c.line.toStdString();
}

// Value fields are read straight from their bytes; whatever the shape, a field must read as the
// general number rule reads it (blanks around, a sign, "." as decimal point; no number gives 0).
TEST(TrendFormat, ValueFieldsReadAsTheGeneralRuleReadsThem)
{
    auto lineWith = [](const std::array<QByteArray, kTrendChannels>& fields) -> QByteArray {
        QByteArray line;
        for (int k = 0; k < kTrendChannels; ++k)
            line += "S" + QByteArray::number(k + 1) + "=" + fields[static_cast<std::size_t>(k)] + ";";
        return line + "TM=01:02:03:004;";
    };
    const struct {
        const char* field;
        fixed_t value;
    } table[] = {
        {"   12.50", 125000},    {"-1234.56", -12345600}, {"99999.99", 999999900}, {"12345.67", 123456700},
        {"   -0.00", 0},         {"    -.50", -5000},     {"     .50", 5000},      {"  +12.50", 125000},
        {"00012.50", 125000},    {"-0012.50", -125000},   {"    0.01", 100},       {"   12.5 ", 125000},
        {"  12.345", 123450},    {"     -12", -120000},   {"    12.5", 125000},    {"12.50   ", 125000},
        {"-9999999", -99999990000}, {"99999999", 999999990000},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.field);
        const TrendDataLineParse p = ParseTrendDataLine(lineWith({c.field, c.field, c.field, c.field, c.field, c.field}));
        ASSERT_EQ(p.status, TrendDataLineParse::Good);
        for (fixed_t v : p.values)
            EXPECT_EQ(v, c.value);
        EXPECT_EQ(c.value, ParseTrendNumber(QString::fromLatin1(c.field)));
    }
    // Shapes near the common one that are something else: each reads as the general rule says.
    for (const char* field : {"  1 2.50", " --12.50", "  - 12.5", "  12.5x0", "  12,50 ", "\xB1\xB2\xB3.\xB4\xB5\xB6\xB7",
                              " 1-12.50", "-  12.50", "  12..50", "+-012.50", "   12.5-", "123456.7", "   1e3.0",
                              "  a12.50", "\t  12.50", "   *1.50"}) {
        SCOPED_TRACE(field);
        const TrendDataLineParse p = ParseTrendDataLine(lineWith({field, "    1.00", field, field, field, field}));
        ASSERT_EQ(p.status, TrendDataLineParse::Good);
        EXPECT_EQ(p.values[0], ParseTrendNumber(QString::fromLatin1(field)));
        EXPECT_EQ(p.values[1], 10000);
    }
    // Every mix of blanks, sign and digits in front of ".dd": the value worked out digit by digit.
    std::mt19937 rng(88);
    for (int round = 0; round < 20000; ++round) {
        std::array<QByteArray, kTrendChannels> fields;
        std::array<fixed_t, kTrendChannels> want{};
        for (std::size_t k = 0; k < kTrendChannels; ++k) {
            const int digits = static_cast<int>(rng() % 6);
            const int sign = static_cast<int>(rng() % 3); // none, "-", "+"
            QByteArray whole;
            fixed_t w = 0;
            for (int d = 0; d < digits; ++d) {
                const char c = static_cast<char>('0' + rng() % 10);
                whole += c;
                w = w * 10 + (c - '0');
            }
            if (sign > 0 && digits < 5)
                whole.prepend(sign == 1 ? '-' : '+');
            const char d1 = static_cast<char>('0' + rng() % 10), d2 = static_cast<char>('0' + rng() % 10);
            fields[k] = whole.rightJustified(5, ' ') + '.' + d1 + d2;
            const fixed_t raw = w * 10000 + (d1 - '0') * 1000 + (d2 - '0') * 100;
            want[k] = whole.startsWith('-') ? -raw : raw;
        }
        const TrendDataLineParse p = ParseTrendDataLine(lineWith(fields));
        ASSERT_EQ(p.status, TrendDataLineParse::Good);
        for (std::size_t k = 0; k < kTrendChannels; ++k) {
            ASSERT_EQ(p.values[k], want[k]) << fields[k].toStdString();
            ASSERT_EQ(p.values[k], ParseTrendNumber(QString::fromLatin1(fields[k]))) << fields[k].toStdString();
        }
    }
}

// A line mixing fields of the common shape with fields of others: each field keeps its own
// value, whichever way it was read; a line whose last field's columns are wrong is damaged
// whatever its other fields hold.
TEST(TrendFormat, EachFieldOfAMixedLineKeepsItsOwnValue)
{
    const std::array<QByteArray, kTrendChannels> shapes[] = {
        {"   12.5 ", "    1.00", "  12.345", "   -2.50", "     -12", "12.50   "},
        {"    1.00", "   12.5 ", "    2.00", "  12.345", "    3.00", "     -12"},
        {"  12,50 ", "  12.345", "   12.5 ", "     -12", "12.50   ", "   -0.01"},
    };
    for (const auto& fields : shapes) {
        QByteArray line;
        for (int k = 0; k < kTrendChannels; ++k)
            line += "S" + QByteArray::number(k + 1) + "=" + fields[static_cast<std::size_t>(k)] + ";";
        SCOPED_TRACE(line.toStdString());
        line += "TM=01:02:03:004;";
        const TrendDataLineParse p = ParseTrendDataLine(line);
        ASSERT_EQ(p.status, TrendDataLineParse::Good);
        for (std::size_t k = 0; k < kTrendChannels; ++k)
            EXPECT_EQ(p.values[k], ParseTrendNumber(QString::fromLatin1(fields[k]))) << k;
        QByteArray broken = line;
        broken[71] = ',';
        EXPECT_EQ(ParseTrendDataLine(broken).status, TrendDataLineParse::Bad);
    }
}

TEST(TrendFormat, EntryLinesTakeSixEntriesInOrder)
{
    std::array<QString, kTrendChannels> v;
    ASSERT_TRUE(ParseTrendEntryLine(QStringLiteral("V1=0.00;V2=-5.5;V3=1.00;V4=2.00;V5=3.00;V6=4.00;"), QStringLiteral("MV"), 8, v));
    EXPECT_EQ(v[0], QStringLiteral("0.00"));
    EXPECT_EQ(v[1], QStringLiteral("-5.5"));
    // The k-th entry is channel k whatever its digit; "M" and "V" are both keys; junk between
    // entries is skipped; a seventh entry is ignored.
    ASSERT_TRUE(ParseTrendEntryLine(QStringLiteral("M3=9.00; x V1=8.00;V1=7.00;V1=6.00;V1=5.00;V1=4.00;V1=3.00;"), QStringLiteral("MV"), 8, v));
    EXPECT_EQ(v[0], QStringLiteral("9.00"));
    EXPECT_EQ(v[5], QStringLiteral("4.00"));
    // At least 8 characters from a key letter to the end of the line.
    EXPECT_FALSE(ParseTrendEntryLine(QStringLiteral("V1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;V6=0;"), QStringLiteral("MV"), 8, v));
    // Units keep their case and may be empty.
    ASSERT_TRUE(ParseTrendEntryLine(QStringLiteral("U1=A;U2=kVAr;U3=;U4=;U5=;U6=°C;"), QStringLiteral("U"), 4, v));
    EXPECT_EQ(v[1], QStringLiteral("kVAr"));
    EXPECT_EQ(v[2], QString());

    EXPECT_FALSE(ParseTrendEntryLine(QStringLiteral("V1=0;V2=0;V3=0;V4=0;V5=0;"), QStringLiteral("MV"), 8, v));
    EXPECT_FALSE(ParseTrendEntryLine(QStringLiteral("V7=0;V2=0;V3=0;V4=0;V5=0;V6=0;"), QStringLiteral("MV"), 8, v));
    EXPECT_FALSE(ParseTrendEntryLine(QStringLiteral("V1=0;V2=0;V3=0;V4=0;V5=0;V6=0;V"), QStringLiteral("MV"), 8, v));
    EXPECT_FALSE(ParseTrendEntryLine(QStringLiteral("V1=0;V2=0;V3=0;V4=0;V5=0;V6=0"), QStringLiteral("MV"), 8, v))
        << "a sixth entry without its ';' is no entry";
}

TEST(TrendFormat, SignalLinePartsAreChannelAndIdentifier)
{
    std::vector<TrendSignalEntry> e;
    ASSERT_TRUE(ParseTrendSignalLine(QStringLiteral("S1=PhsACur; s2 = 12 ;;S6=NotUsd;rest"), e));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].channel, 1);
    EXPECT_EQ(e[0].id, QStringLiteral("PhsACur"));
    EXPECT_EQ(e[1].channel, 2);
    EXPECT_EQ(e[1].id, QStringLiteral("12"));
    EXPECT_EQ(e[2].channel, 6);

    for (const char* bad : {"S7=A;", "X1=A;", "S1=A=B;", "S1=;", "S=A;", "S1x=A;"})
        EXPECT_FALSE(ParseTrendSignalLine(QLatin1String(bad), e)) << bad;
}

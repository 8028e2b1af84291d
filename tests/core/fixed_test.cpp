/*
 * Tests Fixed, a decimal number held as an integer count of ten-thousandths, so "1.15" is raw
 * 11500. Fixed::parse reads exact decimal text into that integer or gives no value. toString
 * prints either the shortest form or a set number of decimals. fx turns a literal into the raw
 * integer.
 */
#include "fixed.h"

#include <gtest/gtest.h>

using namespace zrv;

TEST(Fixed, ParsesExactDecimals)
{
    const struct {
        const char* text;
        fixed_t raw;
    } cases[] = {
        {"0", 0}, {"1.15", 11500}, {"-0.0001", -1}, {"+7", 70000}, {"60.", 600000}, {".5", 5000},
        {"  12.5 ", 125000}, {"0.00005", 0}, {"0.00015", 2}, {"0.000151", 2}, {"2.00025", 20002},
        {"65535", 655350000}, {"-123456789.1234", -1234567891234},
    };
    for (const auto& c : cases) {
        const auto v = Fixed::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
}

TEST(Fixed, RefusesJunk)
{
    // Text with no digits, exponents, commas, hex, repeated signs or points, and values too large
    // for the integer are all refused.
    for (const char* t : {"", " ", "-", ".", "1e3", "1,5", "12a", "--1", "1.2.3", "99999999999999999999", "0x10"})
        EXPECT_FALSE(Fixed::parse(QString::fromLatin1(t)).has_value()) << t;
}

TEST(Fixed, PrintsShortestOrFixedDecimals)
{
    EXPECT_EQ(Fixed(11500).toString(), "1.15");
    EXPECT_EQ(Fixed(600000).toString(), "60");
    EXPECT_EQ(Fixed(-1).toString(), "-0.0001");
    EXPECT_EQ(Fixed(11500).toString(1), "1.2"); // 1.15 -> halves to even
    // Rounding to fewer decimals halves to even: 1.25 gives 1, 1.5 gives 2, -1.5 gives -2. -0.4
    // prints as "0" with no sign.
    EXPECT_EQ(Fixed(12500).toString(0), "1");
    EXPECT_EQ(Fixed(15000).toString(0), "2");
    EXPECT_EQ(Fixed(-15000).toString(0), "-2");
    EXPECT_EQ(Fixed(-4000).toString(0), "0");
    EXPECT_EQ(Fixed(10000).toString(2), "1.00");
    // The most negative raw value prints without overflow and starts with "-9".
    EXPECT_EQ(Fixed(std::numeric_limits<fixed_t>::min()).toString().left(2), "-9");
}

TEST(Fixed, TextRoundTrip)
{
    // Printing and then parsing gives back the same raw value, including for negative and very
    // large values.
    for (fixed_t raw : {fixed_t(0), fixed_t(1), fixed_t(-1), fixed_t(11500), fixed_t(655350000), fixed_t(-1234567891234)})
        EXPECT_EQ(Fixed::parse(Fixed(raw).toString())->raw(), raw);
    EXPECT_EQ(fx(1.15), 11500);
    EXPECT_EQ(fx(0.0003), 3);
    EXPECT_EQ(fx(-0.0001), -1);
}

// One CSV cell as every CSV writer of the program puts it: formulas neutralised, numbers kept,
// RFC 4180 quoting.
#include "csv_cell.h"

#include <gtest/gtest.h>

using namespace zrv;

namespace {

// Each case pairs raw text with the exact cell expected. A leading =, @, +, -, tab or carriage
// return gets a ' prefix unless the whole text reads as a number, so "-12.5" and "1e-3" stay but
// "-2+3" and "- 12" are prefixed. A comma, double quote or line break then wraps the cell in
// double quotes, with inner quotes doubled.
TEST(CsvCell, FormulasAreNeutralisedAndNumbersStayNumbers)
{
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"-", "'-"},
        {"\tindent", "'\tindent"},
        {"\rx", "\"'\rx\""},
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-.5", "-.5"},
        {"1e-3", "1e-3"},
        {"-1E+06", "-1E+06"},
        {"415.20", "415.20"},
        {"- 12", "'- 12"},
        {"12-3", "12-3"},
        {"a = b", "a = b"},
        {"Pump, line B", "\"Pump, line B\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvCell(QString::fromLatin1(c.text)), QString::fromLatin1(c.cell)) << c.text;
}

TEST(CsvCell, LinesQuoteWhereNeededAndKeepLineBreaksCrLf)
{
    // Cells are joined with commas, each treated as one CsvCell. A line break inside a cell stays
    // as written by default.
    EXPECT_EQ(CsvLine({"No.", "=1+1", "-4", "a\nb"}), QStringLiteral("No.,'=1+1,-4,\"a\nb\""));
    // With the second argument true, a lone \n inside a cell becomes \r\n, and an existing \r\n is
    // kept rather than doubled.
    EXPECT_EQ(CsvLine({"a\nb", "c\r\nd"}, true), QStringLiteral("\"a\r\nb\",\"c\r\nd\""));
}

} // namespace

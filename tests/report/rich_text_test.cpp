// The report markup turned into styled runs.
#include "rich_text.h"

#include <gtest/gtest.h>

using namespace zrv::report;

namespace {

struct MarkupCase {
    const char* markup;
    std::vector<TextRun> runs;
};

TextRun run(const char* text, bool bold = false, bool underline = false, std::uint32_t color = kInkColor)
{
    return TextRun{QString::fromUtf8(text), bold, underline, color};
}

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, BecomesRuns)
{
    const MarkupCase& c = GetParam();
    EXPECT_EQ(RichText::markup(QString::fromUtf8(c.markup)).runs(), c.runs) << c.markup;
}

INSTANTIATE_TEST_SUITE_P(
    Report, MarkupTest,
    ::testing::Values(
        MarkupCase{"Motor FLA", {run("Motor FLA")}},
        // A heading of the parameter report.
        MarkupCase{" <b><u>Page 1: Basic Configuration</u></b>", {run(" "), run("Page 1: Basic Configuration", true, true)}},
        // The modified mark: red and bold, in any letter case.
        MarkupCase{"Motor FLA...<FONT COLOR=\"#FF0000\"><b> [M]</b></FONT>", {run("Motor FLA..."), run(" [M]", true, false, kRed)}},
        MarkupCase{"<font color=#00aa00>ok</Font> <B>x</B>", {run("ok", false, false, 0xFF00AA00), run(" "), run("x", true)}},
        // Nested colours return to the outer one.
        MarkupCase{"<FONT COLOR=\"#FF0000\">a<FONT COLOR=\"#0000FF\">b</FONT>c</FONT>",
                   {run("a", false, false, kRed), run("b", false, false, 0xFF0000FF), run("c", false, false, kRed)}},
        // Anything that is not one of the three tags is text; stray end tags are dropped.
        MarkupCase{"a < b <i>c</i> <FONT SIZE=2>", {run("a < b <i>c</i> <FONT SIZE=2>")}},
        MarkupCase{"</b>x</u></FONT>", {run("x")}},
        // An unclosed tag styles the rest; "\r" breaks lines.
        MarkupCase{"<b>ZRV\rSetting Info", {run("ZRV\nSetting Info", true)}},
        MarkupCase{"", {}}));

TEST(RichTextTest, PlainTextKeepsEveryCharacter)
{
    const RichText t = RichText::plain(QStringLiteral("<b>{\\par}&amp;\r\nnext"));
    ASSERT_EQ(t.runs().size(), 1u);
    EXPECT_EQ(t.plainText(), QStringLiteral("<b>{\\par}&amp;\nnext"));
    EXPECT_FALSE(t.runs().front().bold);
}

} // namespace

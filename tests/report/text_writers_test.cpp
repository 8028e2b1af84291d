// HTML, RTF and CSV written from the report model: styles become the format's own, user texts
// come out exactly as typed.
#include "report_fixture.h"
#include "report_test_support.h"
#include "report_export.h"
#include "report_writers.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv::report;
using namespace zrv::report::test;

namespace {

class TextWritersTest : public ::testing::Test {
protected:
    Report report = sampleReport(1, 4);
};

TEST_F(TextWritersTest, HtmlEscapesUserTextAndRendersMarkup)
{
    const QByteArray bytes = reportToHtml(report);
    const QString html = QString::fromUtf8(bytes);
    // The markup-like project name must appear escaped, including its own "&amp;" escaped again to
    // "&amp;amp;", and never as live tags. No FONT tags are used for styling.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;{\\par}&amp;amp;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>{\\par}")));
    EXPECT_FALSE(html.contains(QStringLiteral("<FONT"), Qt::CaseInsensitive));

    // An independent HTML parser sees the same texts and styles.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.html"));
    ASSERT_TRUE(writeWholeFile(path, bytes, nullptr));
    // Runs xmllint's HTML parser with an XPath expression and drops the single trailing newline it
    // prints, so results compare as exact strings.
    auto xpath = [&](const QString& expression) {
        QString out = runTool(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), expression, path}).out;
        if (out.endsWith(u'\n'))
            out.chop(1);
        return out;
    };
    // The cell after the "Project:" header cell must equal the typed text exactly once parsed.
    EXPECT_EQ(xpath(QStringLiteral("string(//table[@class='fields']//td[preceding-sibling::th[1]='Project:'])")), kNastyText);
    EXPECT_EQ(xpath(QStringLiteral("string(//h1)")), report.title);
    EXPECT_EQ(xpath(QStringLiteral("string(//tr[@class='heading']/td/b/u)")), QStringLiteral("Page 1: Basic Configuration"));
    // The mandatory mark is a bold span in pure red inside the parameter's own cell.
    EXPECT_EQ(xpath(QStringLiteral("string(//tr[td[2]/text()='Motor FLA...']/td[2]/span[@style='color:#ff0000']/b)")),
              QStringLiteral(" [M]"));
    // Five header columns in the data table, matching the five cells of the CSV header row below.
    EXPECT_EQ(xpath(QStringLiteral("count(//table[@class='data']/thead/tr/th)")), QStringLiteral("5"));
    EXPECT_EQ(xpath(QStringLiteral("count(//table[@class='data']/tbody/tr[@class='line'])")), QStringLiteral("8"));
}

// Braces balanced outside escapes: the document is one group.
bool balancedRtf(const QString& rtf)
{
    // One pass over the text, tracking the brace depth.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // A backslash escapes the next character, so \{ and \} are skipped and not counted as
        // braces.
        if (rtf[i] == u'\\') {
            ++i;
            continue;
        }
        if (rtf[i] == u'{')
            ++depth;
        else if (rtf[i] == u'}' && --depth < 0)
            return false;
        // Depth 0 with more than two characters still to come means the outer group closed early
        // or the text did not open with "{". For example, "{a}{b}" fails at index 2 because 2 + 3
        // < 6.
        if (depth == 0 && i + 3 < rtf.size())
            return false; // the outer group closed before the end
    }
    return depth == 0;
}

TEST_F(TextWritersTest, RtfEscapesUserTextAndRendersMarkup)
{
    const QByteArray bytes = reportToRtf(report);
    const QString rtf = QString::fromLatin1(bytes);
    // Every byte must be below 0x80, so characters beyond ASCII have to be written as RTF escapes.
    for (char c : bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be plain ASCII";
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1")));
    EXPECT_TRUE(balancedRtf(rtf));
    EXPECT_TRUE(rtf.contains(QStringLiteral("<b>\\{\\\\par\\}&amp;")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("J\\u246\\'f6rg M\\u252\\'fcller, 40 \\u176\\'b0C")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("<FONT"), Qt::CaseInsensitive));
    EXPECT_FALSE(rtf.contains(QStringLiteral("<u>")));

    // The red bold " [M]" uses the colour-table entry of pure red.
    const QRegularExpression table(QStringLiteral("\\{\\\\colortbl;([^}]*)\\}"));
    const QString entries = table.match(rtf).captured(1);
    // The split index plus one gives the \cf number. With
    // "\red0\green0\blue0;\red255\green0\blue0;" red is at index 1, so it is \cf2; a missing entry
    // gives 0 and stops the test.
    const int red = static_cast<int>(entries.split(u';').indexOf(QStringLiteral("\\red255\\green0\\blue0"))) + 1;
    ASSERT_GT(red, 0);
    // Two spaces: the first ends the \cf control word, and the second belongs to the text " [M]".
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b\\cf%1  [M]}").arg(red)));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b\\ul\\cf1 Page 1: Basic Configuration}")));
    // An independent RTF reader sees the texts as typed and the mark in red bold.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.rtf"));
    ASSERT_TRUE(writeWholeFile(path, bytes, nullptr));
    // unrtf converts the file back to HTML, so its output shows the text and colour as a separate
    // reader understood them.
    const QString read = runTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), path}).out;
    EXPECT_TRUE(read.contains(QStringLiteral("&lt;b&gt;{\\par}&amp;amp;"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("J&ouml;rg M&uuml;ller, 40 &deg;C")));
    EXPECT_TRUE(read.contains(QStringLiteral("<b><font color=\"#ff0000\"> [M]</font></b>")));
    EXPECT_TRUE(read.contains(QStringLiteral("Page 1: Basic Configuration")));

    // Head repeated on every page, page fields in the footer.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\trhdr")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\field{\\*\\fldinst NUMPAGES}")));
}

TEST_F(TextWritersTest, CsvQuotesWhereNeededAndDropsStyles)
{
    const QByteArray bytes = reportToCsv(report);
    // The file starts with the UTF-8 byte order mark, which is dropped before the text checks.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(bytes.mid(3));
    // No LF appears without a CR before it, so every line ends in CRLF, including breaks inside
    // quoted cells.
    EXPECT_FALSE(csv.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
    // Cells containing a comma or a line break are quoted, markup-like text stays literal and
    // unquoted, and the red mark keeps only its text.
    const QStringList expected = {
        QStringLiteral("Parameter Settings Report (Program),") + report.printedAtText() + QStringLiteral("\r\n"),
        QStringLiteral("Project:,<b>{\\par}&amp;\r\n"),
        QStringLiteral("User:,\"Jörg Müller, 40 °C\"\r\n"),
        QStringLiteral(",\"Pump station 4, line B\r\nCommissioned by the night shift\"\r\n"),
        QStringLiteral(",Parameter,Value,Default Setting,Information\r\n"),
        QStringLiteral("Page 1: Basic Configuration,,,,\r\n"),
        QStringLiteral("*,Motor FLA... [M],125.0 A,3.0 s,\r\n"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(csv.contains(line)) << line.toStdString();
}

// User text that a spreadsheet would run (a project name "=HYPERLINK(...)", a user "@SUM(...)")
// is written as text with a leading apostrophe; numbers, negative ones too, stay numbers. Read
// back by Python's csv module, an RFC 4180 reader of its own.
TEST_F(TextWritersTest, CsvCellsNeverRunAsFormulas)
{
    Report r;
    r.title = QStringLiteral("Report");
    auto& g = r.addTitleGroup(QStringLiteral("Project"), QString());
    g.addField(QStringLiteral("ProjectName"), QStringLiteral("Project:"),
               RichText::plain(QStringLiteral("=HYPERLINK(\"http://x\",\"a, b\")")));
    g.addField(QStringLiteral("UserName"), QStringLiteral("User:"), RichText::plain(QStringLiteral("@SUM(A1:A9)")));
    g.addField(QStringLiteral("a"), QStringLiteral("+cmd"), RichText::plain(QStringLiteral("-2+3")));
    g.addField(QStringLiteral("b"), QStringLiteral("\tx"), RichText::plain(QStringLiteral("-12.5")));
    g.addField(QStringLiteral("c"), QStringLiteral("n"), RichText::plain(QStringLiteral("+3")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    ASSERT_TRUE(writeWholeFile(path, reportToCsv(r), nullptr));
    // utf-8-sig drops the byte order mark. Fields are joined with 0x1F so that commas inside cells
    // stay distinguishable.
    const ToolResult py = runTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', "
                                              "encoding='utf-8-sig')): print('\\x1f'.join(r))"),
         path});
    // Empty output is taken to mean python3 is absent, and the test is skipped.
    if (py.out.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QStringList rows = py.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(rows.contains(QStringLiteral("Project:\x1f'=HYPERLINK(\"http://x\",\"a, b\")"))) << qPrintable(py.out);
    EXPECT_TRUE(rows.contains(QStringLiteral("User:\x1f'@SUM(A1:A9)"))) << qPrintable(py.out);
    // "-2+3" is not a plain number, so it gets the apostrophe, as does the label "+cmd".
    EXPECT_TRUE(rows.contains(QStringLiteral("'+cmd\x1f'-2+3"))) << qPrintable(py.out);
    // A leading tab is prefixed too, while -12.5 stays a number.
    EXPECT_TRUE(rows.contains(QStringLiteral("'\tx\x1f-12.5"))) << qPrintable(py.out);
    // A signed plain number such as +3 is left as typed.
    EXPECT_TRUE(rows.contains(QStringLiteral("n\x1f+3"))) << qPrintable(py.out);
}

} // namespace

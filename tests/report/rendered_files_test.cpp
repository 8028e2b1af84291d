// PDF, XLSX, pictures and printed pages of a report, read back by independent readers.
#include "report_export.h"
#include "report_fixture.h"
#include "report_layout.h"
#include "report_print.h"
#include "report_test_support.h"
#include "report_writers.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv::report;
using namespace zrv::report::test;

namespace {

// The helpers run command-line readers through runTool and use their standard output, so every
// check goes through a reader other than the writer under test.
class RenderedFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }

    // A page of 0 extracts the whole document; otherwise -f and -l restrict it to one page.
    // -layout keeps columns side by side, so the patterns with \s+ between column texts can match.
    static QString pdfText(const QString& path, int page = 0)
    {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        return runTool(QStringLiteral("pdftotext"), args << path << QStringLiteral("-")).out;
    }
    // pdfinfo prints "Key: value" lines. The pattern is anchored at the start of a line with
    // MultilineOption, and a key that is absent gives an empty string.
    static QString pdfInfo(const QString& path, const QString& key)
    {
        const QString out = runTool(QStringLiteral("pdfinfo"), {path}).out;
        return QRegularExpression(u'^' + key + QStringLiteral(":\\s*(.*)$"), QRegularExpression::MultilineOption)
            .match(out)
            .captured(1)
            .trimmed();
    }
    // Pixels of a rendered PDF page that are clearly red.
    int redPixels(const QString& pdf, int page)
    {
        // Renders one page at 100 dpi into shot.png. -singlefile drops the page-number suffix, and
        // each call overwrites the same picture.
        const QString stem = file(QStringLiteral("shot"));
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, stem});
        const QImage image(stem + QStringLiteral(".png"));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as red when red is above 180 and green and blue are both below
                // 90. The bool adds as 0 or 1.
                n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    }
    static QString unzipped(const QString& xlsx, const QString& member)
    {
        // unzip -p prints one member's content to standard output; a member that is missing gives
        // empty text.
        return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member}).out;
    }
};

TEST_F(RenderedFilesTest, PdfHasTheTextsFontsEmbeddedAndPrintingAllowed)
{
    const Report report = sampleReport(3, 18);
    const int pages = ReportLayout(report).pageCount();
    ASSERT_GE(pages, 3);
    const QString path = file(QStringLiteral("ZRV PROJECT Parameters.pdf"));
    ExportOptions options;
    QList<int> progress;
    // Page and total are packed into one number: page 3 of 3 gives 303, so the last entry must
    // equal pages * 100 + pages.
    options.progress = [&](int page, int total) { progress << page * 100 + total; };
    const ExportResult result = exportReport(report, ReportFormat::Pdf, path, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.files, QStringList{path});
    EXPECT_EQ(progress.size(), pages);
    EXPECT_EQ(progress.last(), pages * 100 + pages);

    EXPECT_EQ(pdfInfo(path, QStringLiteral("Pages")), QString::number(pages));
    EXPECT_EQ(pdfInfo(path, QStringLiteral("Encrypted")), QStringLiteral("no"));
    EXPECT_EQ(pdfInfo(path, QStringLiteral("Title")), report.title);
    // 595 x 842 points is A4.
    EXPECT_TRUE(pdfInfo(path, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));

    const QString fonts = runTool(QStringLiteral("pdffonts"), {path}).out;
    // Matches pdffonts table rows, which end in the emb, sub and uni yes/no columns followed by
    // the object and generation numbers. captured(1) is the emb column, so each font must be
    // embedded.
    const QRegularExpression fontLine(QStringLiteral("^\\S.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"),
                                      QRegularExpression::MultilineOption);
    int fontCount = 0;
    for (auto it = fontLine.globalMatch(fonts); it.hasNext(); ++fontCount)
        EXPECT_EQ(it.next().captured(1), QStringLiteral("yes")) << fonts.toStdString();
    EXPECT_GT(fontCount, 0);

    const QString first = pdfText(path, 1);
    // "<b>{\par}&amp;" must appear as typed: the user's text is printed literally, never
    // interpreted as markup.
    for (const QString& expected :
         {report.title, QStringLiteral("PROGRAM (ZRV SELECTED / CONNECTED):"), QStringLiteral("Firmware Version: 7.46"),
          QStringLiteral("Project: <b>{\\par}&amp;"), QStringLiteral("Parameter"), QStringLiteral("Default"),
          QStringLiteral("Setting"), QStringLiteral("Information"), QStringLiteral("Page 1: Basic Configuration"),
          QStringLiteral("Motor FLA... [M]"), QStringLiteral("Quellarin ZRV Series Terva Software")})
        EXPECT_TRUE(first.contains(expected)) << expected.toStdString() << "\n" << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\\*\\s+Motor FLA"))));
    EXPECT_TRUE(first.contains(QStringLiteral("1/%1").arg(pages)));
    // The red modified mark is on page 1 only, so page 2 must have no red pixels at all.
    EXPECT_GT(redPixels(path, 1), 20) << "the modified mark is red";
    EXPECT_EQ(redPixels(path, 2), 0);

    // Every later page repeats the report's title and the table head, and no page ends with a
    // page heading cut off from its first parameter.
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(path, page);
        // Every page carries its own "n/total" number.
        EXPECT_TRUE(text.contains(QStringLiteral("%1/%2").arg(page).arg(pages)));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Parameter\\s+Value\\s+Setting\\s+Information"))));
        // Blank lines and the footer line are stripped from the end. If the last remaining line
        // were the section heading, that heading would stand alone at the foot of the page.
        QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        while (!lines.isEmpty() && (lines.last().trimmed().isEmpty() || lines.last().contains(QStringLiteral("Quellarin"))))
            lines.removeLast();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_FALSE(lines.last().contains(QStringLiteral("Basic Configuration"))) << "page " << page;
        if (page > 1) {
            EXPECT_TRUE(text.contains(report.title));
        }
    }
}

TEST_F(RenderedFilesTest, XlsxCarriesStylesAsFormatsNeverAsTags)
{
    const Report report = sampleReport(1, 6);
    const QString path = file(QStringLiteral("report.xlsx"));
    const ExportResult result = exportReport(report, ReportFormat::Xlsx, path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    const QString strings = unzipped(path, QStringLiteral("xl/sharedStrings.xml"));
    const QString styles = unzipped(path, QStringLiteral("xl/styles.xml"));
    const QString sheet = unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(strings.isEmpty());
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(strings.contains(QStringLiteral("<t>Parameter Settings Report (Program)</t>")));
    // The user's text, escaped for XML only: a reader gets back exactly what was typed.
    EXPECT_TRUE(strings.contains(QStringLiteral("<t>&lt;b&gt;{\\par}&amp;amp;</t>")));
    // Neither font nor underline markup may leak into the cell texts.
    EXPECT_FALSE(strings.contains(QStringLiteral("&lt;FONT"), Qt::CaseInsensitive));
    EXPECT_FALSE(strings.contains(QStringLiteral("&lt;u&gt;")));

    // " [M]" is a red bold run of a rich string; the heading a bold underlined run.
    EXPECT_TRUE(strings.contains(QRegularExpression(
        QStringLiteral("<r><rPr><b/>[^<]*(<[^/][^>]*/>)*<color rgb=\"FFFF0000\"/>.*?</rPr><t xml:space=\"preserve\"> \\[M\\]</t></r>"))));
    EXPECT_TRUE(strings.contains(QRegularExpression(QStringLiteral("<rPr><b/><u/>.*?</rPr><t>Page 1: Basic Configuration</t>"))));

    // The lone red "*" is a cell whose format's font is bold and red.
    const QStringList items = [&] {
        QStringList out;
        const QRegularExpression si(QStringLiteral("<si>(.*?)</si>"), QRegularExpression::DotMatchesEverythingOption);
        for (auto it = si.globalMatch(strings); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }();
    const qsizetype star = items.indexOf(QStringLiteral("<t>*</t>"));
    ASSERT_GE(star, 0);
    const QRegularExpressionMatch cell =
        QRegularExpression(QStringLiteral("<c r=\"A\\d+\" s=\"(\\d+)\" t=\"s\"><v>%1</v></c>").arg(star)).match(sheet);
    ASSERT_TRUE(cell.hasMatch());
    const QString xfs = QRegularExpression(QStringLiteral("<cellXfs[^>]*>(.*?)</cellXfs>")).match(styles).captured(1);
    // Splitting on "<xf " and skipping empty parts makes xf[i] the i-th cell format, the entry
    // that style index s refers to.
    const QStringList xf = xfs.split(QStringLiteral("<xf "), Qt::SkipEmptyParts);
    const int fontId = QRegularExpression(QStringLiteral("fontId=\"(\\d+)\"")).match(xf.at(cell.captured(1).toInt())).captured(1).toInt();
    // Splitting on "<font>" finds only font elements written without attributes, and fontId
    // indexes into them.
    const QStringList fonts = QRegularExpression(QStringLiteral("<fonts[^>]*>(.*?)</fonts>"))
                                  .match(styles)
                                  .captured(1)
                                  .split(QStringLiteral("<font>"), Qt::SkipEmptyParts);
    ASSERT_LT(fontId, fonts.size());
    EXPECT_TRUE(fonts[fontId].contains(QStringLiteral("<b/>")));
    EXPECT_TRUE(fonts[fontId].contains(QStringLiteral("FFFF0000")));
    // The footer carries the page fields of the sheet.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<oddFooter>&amp;LQuellarin ZRV Series Terva Software&amp;R&amp;P/&amp;N</oddFooter>")));
}

struct PictureCase {
    ReportFormat format;
    const char* identified; // ImageMagick's name of the format
};

class PictureExportTest : public RenderedFilesTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureExportTest, OneNumberedPicturePerPage)
{
    const PictureCase c = GetParam();
    const ReportFormatInfo& info = reportFormatInfo(c.format);
    const QString path = file(QStringLiteral("ZRV PROJECT Parameters") + info.extension);
    // A two-page report produces two files, numbered _1 and _2 before the extension. The plain
    // name itself is not created.
    const ExportResult result = exportReport(sampleReport(2, 14), c.format, path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(result.files.size(), 2);
    EXPECT_EQ(result.files[0], file(QStringLiteral("ZRV PROJECT Parameters_1") + info.extension));
    EXPECT_EQ(result.files[1], file(QStringLiteral("ZRV PROJECT Parameters_2") + info.extension));
    EXPECT_FALSE(QFileInfo::exists(path));
    for (const QString& f : result.files)
        EXPECT_EQ(runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), f}).out,
                  QString::fromLatin1(c.identified) + QStringLiteral(" 1240 1754"));

    // One page: the name itself.
    const QString single = file(QStringLiteral("one") + info.extension);
    ASSERT_TRUE(exportReport(sampleReport(1, 2), c.format, single).ok);
    EXPECT_TRUE(QFileInfo::exists(single));
}

INSTANTIATE_TEST_SUITE_P(Report, PictureExportTest,
                         ::testing::Values(PictureCase{ReportFormat::Jpeg, "JPEG"}, PictureCase{ReportFormat::Gif, "GIF"},
                                           PictureCase{ReportFormat::Bmp, "BMP3"}, PictureCase{ReportFormat::Tiff, "TIFF"},
                                           PictureCase{ReportFormat::Png, "PNG"}));

TEST_F(RenderedFilesTest, ChartFieldBlocksTextsAndPageBreaks)
{
    // The shapes of the monitor, trend and status reports: fields in columns with colour
    // swatches, a chart picture, text lines, a second page.
    Report report;
    report.title = QStringLiteral("Trend Report");
    report.footerText = ReportFooterText();
    // The last argument, 2, lays the fields out in two columns, so "Signal 1:" and "Signal 2:"
    // share one text line in the PDF.
    auto& signalBlock = report.addFieldBlock(QStringLiteral("Signals"), QStringLiteral("Signals"), 2);
    for (int n = 1; n <= 6; ++n)
        signalBlock.addField(QStringLiteral("Signal%1").arg(n), QStringLiteral("Signal %1:").arg(n),
                         RichText::plain(QStringLiteral("Phase A Current %1").arg(n)))
            .swatch = 0xFF00A000;
    QImage chart(750, 275, QImage::Format_RGB32);
    chart.fill(QColor(0, 160, 0));
    report.addPicture(QStringLiteral("Chart01"), QStringLiteral("Chart"), chart);
    report.addPageBreak();
    // "\r" separates the two lines of the event text.
    report.addText(QStringLiteral("fmvEvntHist"), QStringLiteral("Event History"),
                   RichText::plain(QStringLiteral("Fault #1 Overload\rFault #2 Phase Loss")));

    const QString pdf = file(QStringLiteral("trend.pdf"));
    ASSERT_TRUE(exportReport(report, ReportFormat::Pdf, pdf).ok);
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString first = pdfText(pdf, 1), second = pdfText(pdf, 2);
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Signal 1:\\s+Phase A Current 1\\s+Signal 2:\\s+Phase A Current 2"))));
    EXPECT_TRUE(second.contains(QStringLiteral("Fault #2 Phase Loss")));
    EXPECT_TRUE(second.contains(QStringLiteral("2/2")));
    // pdfimages -list prints one row per image, and its header has no "image" word, so the count
    // is the number of embedded pictures: the chart alone.
    EXPECT_EQ(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).out.count(QStringLiteral("image")), 1)
        << "one chart picture";

    const QString xlsx = file(QStringLiteral("trend.xlsx"));
    ASSERT_TRUE(exportReport(report, ReportFormat::Xlsx, xlsx).ok);
    EXPECT_TRUE(runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), xlsx}).out.contains(QStringLiteral("xl/media/image1.png")));
    const QString html = QString::fromUtf8(reportToHtml(report));
    // The HTML version embeds the chart inline as a base64 PNG.
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"data:image/png;base64,")));
}

TEST_F(RenderedFilesTest, FailuresNameTheFileAndTheReason)
{
    const Report report = sampleReport(1, 2);
    // A folder already standing under each target name makes writing that file fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.png")));
    struct Case {
        ReportFormat format;
        QString path;
        QString reason;
    };
    const QString missing = file(QStringLiteral("no such folder/report.pdf"));
    for (const Case& c : {Case{ReportFormat::Pdf, missing, QStringLiteral("does not exist")},
                          Case{ReportFormat::Pdf, file(QStringLiteral("taken.pdf")), QString()},
                          Case{ReportFormat::Xlsx, file(QStringLiteral("taken.xlsx")), QString()},
                          Case{ReportFormat::Png, file(QStringLiteral("taken.png")), QString()},
                          Case{ReportFormat::Html, QString(), QStringLiteral("no file name")}}) {
        const ExportResult result = exportReport(report, c.format, c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith(kExportErrorText + u'\r' + u'"' + c.path + QStringLiteral("\": ")))
            << result.error.toStdString();
        // The prefix adds five characters around the path: CR, two quotes, a colon and a blank.
        // The size must exceed text + path + 6, so the reason after ": " is at least two
        // characters long.
        EXPECT_GT(result.error.size(), kExportErrorText.size() + c.path.size() + 6) << "a reason is given";
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(result.error.contains(c.reason)) << result.error.toStdString();
        }
        // A failed export lists no files.
        EXPECT_TRUE(result.files.isEmpty());
    }
}

TEST_F(RenderedFilesTest, PrintingPaintsThePagesForThePrintersPaper)
{
    const Report report = sampleReport(3, 18);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const QString path = file(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(path);
    QString error;
    ASSERT_TRUE(printReport(report, printer, &error)) << error.toStdString();
    // Letter paper is 612 x 792 points. The expected page count comes from a layout at that size,
    // not from the A4 default.
    const int pages = ReportLayout(report, QSizeF(612, 792)).pageCount();
    EXPECT_EQ(pdfInfo(path, QStringLiteral("Pages")), QString::number(pages));
    EXPECT_TRUE(pdfInfo(path, QStringLiteral("Page size")).startsWith(QStringLiteral("612 x 792")));
    EXPECT_TRUE(pdfText(path, 1).contains(report.title));

    // A page range prints only those pages.
    QPrinter second(QPrinter::HighResolution);
    second.setOutputFormat(QPrinter::PdfFormat);
    second.setPageSize(QPageSize(QPageSize::Letter));
    const QString secondPath = file(QStringLiteral("second.pdf"));
    second.setOutputFileName(secondPath);
    // Only page 2 is printed, yet its number still reads "2/total" with the full page count.
    second.setPrintRange(QPrinter::PageRange);
    second.setFromTo(2, 2);
    ASSERT_TRUE(printReport(report, second, &error));
    EXPECT_EQ(pdfInfo(secondPath, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(pdfText(secondPath).contains(QStringLiteral("2/%1").arg(pages)));
}

TEST_F(RenderedFilesTest, APageIsPaintedScaledOntoAnyDevice)
{
    const ReportLayout layout(sampleReport(2, 14));
    QImage square(300, 300, QImage::Format_RGB32);
    square.fill(Qt::white);
    ASSERT_TRUE(paintPage(layout, 1, &square));
    // An index equal to pageCount is past the last page, so painting it returns false.
    EXPECT_FALSE(paintPage(layout, layout.pageCount(), &square));
    // Proportions kept: the page stands centred, the strips beside it stay white.
    int inked = 0, besides = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool ink = square.pixelColor(x, y) != QColor(Qt::white);
            inked += ink;
            besides += ink && (x < 40 || x >= 260);
        }
    EXPECT_GT(inked, 500);
    EXPECT_EQ(besides, 0);
}

TEST_F(RenderedFilesTest, PreviewShowsEveryPage)
{
    const Report report = sampleReport(3, 18);
    std::unique_ptr<QPrintPreviewDialog> dialog(createPreviewDialog(report));
    // The dialog has to be shown and events processed before its preview widget exists and can lay
    // out pages.
    dialog->show();
    QApplication::processEvents();
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    QApplication::processEvents();
    // The expected page count is taken from a layout at the dialog printer's full page size, which
    // need not be A4.
    EXPECT_EQ(preview->pageCount(), ReportLayout(report, dialog->printer()->pageLayout().fullRectPoints().size()).pageCount());
    EXPECT_EQ(dialog->windowTitle(), report.title);
}

} // namespace

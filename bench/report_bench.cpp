// Renders a parameter report of 593 lines made from the 7.46 parameter table as the parameter
// report makes them (page headings, the modified mark on every tenth parameter, title, value
// text with units, default, list text) to PDF, XLSX and HTML, and prints the times against
// writing the same lines as plain text, as ratios. Limit: the PDF under 1 s.
// Usage: report_bench [rounds]
#include "overview_table.h"
#include "parameter_report.h"
#include "project.h"
#include "report_export.h"
#include "report_layout.h"
#include "value_presentation.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zrv;
using namespace zrv::report;

namespace {

// The report lines to produce, page headings included; the filling loop stops at exactly this
// many.
constexpr int kLines = 593;
constexpr double kPdfLimitMs = 1000;

// Sorts a copy and takes the element at size / 2, so an even count gives the upper middle: four
// times {5, 1, 3, 9} give index 2, which is 5. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The parameter report's table, filled row by row from the whole 7.46 table until it holds
// kLines lines.
Report benchReport(Project& project)
{
    // PrmReport supplies the report with its "PrmReport" table and columns; its lines are cleared
    // so that only the lines added below are timed.
    Report r = PrmReport(project, ovkPages, {}, QDateTime::currentDateTime());
    ReportTable& t = *r.table(QStringLiteral("PrmReport"));
    t.lines.clear();
    const ParameterTable& table = project.parameters;
    int previousPage = -1;
    // When the table has fewer rows than kLines, later passes start again at row 1, repeating rows
    // until the count is reached.
    for (int pass = 0; static_cast<int>(t.lines.size()) < kLines; ++pass) {
        for (int n = 1; n <= table.count() && static_cast<int>(t.lines.size()) < kLines; ++n) {
            const PRM_REC* row = table.row(n);
            // A heading is added whenever a row's page differs from the previous row's, so on a
            // new pass row 1 gets a heading again only if its page differs from the last row's.
            if (row->intTreeMainIndex != previousPage) {
                t.addHeading(RichText::markup(QStringLiteral(" <b><u>%1</u></b>").arg(PageTitle(PageKey(*row)))));
                previousPage = row->intTreeMainIndex;
                // Headings count toward kLines, so the check is repeated here; otherwise one more
                // parameter line would follow the heading.
                if (static_cast<int>(t.lines.size()) >= kLines)
                    break;
            }
            const parameter_info work = ParameterInfo(table, n, pvsWorking);
            const parameter_info def = ParameterInfo(table, n, pvsDefault);
            // Keyed on the row number, not the line count, so rows 10, 20, 30 and so on get the
            // red star and the title cut to 32 characters with a red [M].
            const bool modified = n % 10 == 0;
            ReportLine& line = t.addLine();
            line.set(QStringLiteral("prm"), RichText::markup(modified ? QStringLiteral("<FONT COLOR=\"#FF0000\"><b>*</b></FONT>")
                                                                      : QStringLiteral(" ")));
            line.set(QStringLiteral("title"),
                     RichText::markup(modified ? work.Prm_Title.left(32) + QStringLiteral("...<FONT COLOR=\"#FF0000\"><b> [M]</b></FONT>")
                                               : work.Prm_Title));
            line.set(QStringLiteral("value"), RichText::plain(work.Prm_Value + work.Prm_Unit_wSp));
            line.set(QStringLiteral("value2"), RichText::plain(def.Prm_Value + def.Prm_Unit_wSp));
            line.set(QStringLiteral("info"), RichText::plain(work.Prm_Info));
        }
        Q_UNUSED(pass);
    }
    return r;
}

// The same lines as tab-separated plain text.
QByteArray plainText(const Report& r)
{
    QString out;
    // std::get throws std::bad_variant_access if the first block does not hold a ReportTable.
    const ReportTable& t = std::get<ReportTable>(r.blocks.front());
    for (const ReportLine& line : t.lines) {
        QStringList fields;
        for (const ReportColumn& c : t.columns)
            fields << line.get(c.name).plainText();
        // Cells are written in column order as their plain text, tab-separated, one
        // CRLF-terminated line per report line.
        out += fields.join(u'\t') + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    // Without a platform set, the offscreen one is used so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A non-numeric or zero argument makes atoi return 0, which max raises to 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // Line-buffered so each result line appears as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Project project;
    project.selectFirmware(13); // 7.46
    const Report report = benchReport(project);
    const ReportTable& table = std::get<ReportTable>(report.blocks.front());
    QTemporaryDir dir;
    const int pages = ReportLayout(report).pageCount();
    std::printf("report_bench: %zu lines from the %d rows of the 7.46 parameter table (%d pages), median of %d rounds\n",
                table.lines.size(), project.parameters.count(), pages, rounds);

    struct Kind {
        const char* name;
        std::function<bool(const QString&)> write;
        std::vector<double> ms;
    };
    // The order matters: the front entry, plain text, is the base of every ratio, and entry 1 is
    // read as the PDF figure.
    std::vector<Kind> kinds = {
        {"plain text", [&](const QString& p) { return writeWholeFile(p + QStringLiteral(".txt"), plainText(report), nullptr); }, {}},
        {"PDF", [&](const QString& p) { return exportReport(report, ReportFormat::Pdf, p + QStringLiteral(".pdf")).ok; }, {}},
        {"XLSX", [&](const QString& p) { return exportReport(report, ReportFormat::Xlsx, p + QStringLiteral(".xlsx")).ok; }, {}},
        {"HTML", [&](const QString& p) { return exportReport(report, ReportFormat::Html, p + QStringLiteral(".html")).ok; }, {}},
    };
    for (int r = 0; r < rounds; ++r) {
        for (Kind& k : kinds) {
            QElapsedTimer t;
            t.start();
            // Each round writes new files named report0, report1 and so on, each with its format's
            // extension; any failed write ends the run with status 1.
            if (!k.write(dir.filePath(QStringLiteral("report%1").arg(r)))) {
                std::fprintf(stderr, "report_bench: writing %s failed\n", k.name);
                return 1;
            }
            k.ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
    }
    const double base = median(kinds.front().ms);
    std::printf("  %-12s %10s %10s\n", "", "ms", "ratio");
    for (const Kind& k : kinds)
        std::printf("  %-12s %10.2f %10.1f\n", k.name, median(k.ms), base > 0 ? median(k.ms) / base : 0.0);
    const double pdf = median(kinds[1].ms);
    std::printf("limit PDF %.0f ms: %s\n", kPdfLimitMs, pdf < kPdfLimitMs ? "met" : "NOT MET");
    // The exit status is 0 only when the PDF median is under 1000 ms.
    return pdf < kPdfLimitMs ? 0 : 1;
}

// The parameter report's lines for each view kind of the overview, and the report filled from
// them (title, series and firmware, compare block, the columns a kind shows).
#include "parameter_report.h"

#include "overview_table.h"
#include "project_information.h"
#include "report_export.h"
#include "report_writers.h"
#include "value_presentation.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

// Lets googletest print a QString in failure messages as quoted text, so a mismatch shows readable
// words instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace zrv;

namespace {

// The red bold star that a marked line carries in its prm column. The tests compare it verbatim
// against l.prm.
const QString kRedStar = QStringLiteral("<FONT COLOR=\"#FF0000\"><b>*</b></FONT>");
// The red bold " [M]" that follows the dots of a marked title. The writer test further down
// expects it as a separate run carrying kRed.
const QString kRedMark = QStringLiteral("<FONT COLOR=\"#FF0000\"><b> [M]</b></FONT>");

// Each test gets a fresh Project. t aliases its parameter table, so edits made through t are
// exactly what the report reads.
struct ParameterReportTest : ::testing::Test {
    Project project;
    // The reference is bound from project, so it must stay declared after project; otherwise it
    // would bind to a member that is not yet constructed.
    ParameterTable& t = project.parameters;

    // Fixes the number format of displayed values before any test formats one, so the value texts
    // compared here come out the same on every run.
    void SetUp() override { SetScreenNumberFormat(NumberFormat{u'.', u','}); }
    // Linear search over the table's 1-based rows for a PARAMETER_ID. It returns -1 when no row
    // has that id.
    int rowOf(const char* id) const
    {
        for (int n = 1; n <= t.count(); ++n)
            if (t.row(n)->PARAMETER_ID == QLatin1String(id))
                return n;
        return -1;
    }
    // Rows the report may list, in table order.
    std::vector<int> eligibleRows() const
    {
        // Keeps rows that have application bit 1 set, are enabled in the current control mode
        // column, and are neither continuation nor monitor-only rows. The count checks below
        // expect the report to list exactly this set.
        std::vector<int> rows;
        for (int n = 1; n <= t.count(); ++n) {
            const PRM_REC* r = t.row(n);
            if (r->APPLICATION_ID.test(1) && t.EnabledInMode(n, project.state.ControlModeColumn) && !r->IsContinuation
                && !r->MONITOR_ONLY)
                rows.push_back(n);
        }
        return rows;
    }
    // Counts the lines flagged as headings. Subtracting this from count() leaves the number of
    // parameter lines.
    static int headings(const PrmReportLines& l) { return static_cast<int>(std::count(l.heading.begin(), l.heading.end(), true)); }
    // Returns the first non-heading line whose title starts with the given text, or -1. The prefix
    // match lets a test find a title that has dots, a mark or a red font tag around it.
    static int lineOfTitle(const PrmReportLines& l, const QString& title)
    {
        for (int n = 0; n < l.count(); ++n)
            if (!l.heading[static_cast<std::size_t>(n)] && l.title[n].startsWith(title))
                return n;
        return -1;
    }
};

// The page view lists every eligible row under a heading for its page, not just the selected page.
TEST_F(ParameterReportTest, PageViewListsEveryPageWithModifiedMarks)
{
    const int fla = rowOf("F001");
    // The short title makes it possible to check that dots are added even when nothing is cut.
    t.row(fla)->Title = QStringLiteral("Motor FLA");
    // Moves F001 off its default to 120, so its line is marked and its two value columns differ.
    t.SetValue(fla, 0, fx(120), true);

    const PrmReportLines l = Initialize_Print_Overview(t, ovkPages);
    const std::vector<int> rows = eligibleRows();
    // Collects the distinct page indexes of the eligible rows. The report is expected to give one
    // heading per page.
    QSet<int> pages;
    for (int n : rows)
        pages.insert(t.row(n)->intTreeMainIndex);
    EXPECT_EQ(l.count() - headings(l), static_cast<int>(rows.size()));
    EXPECT_EQ(headings(l), pages.size()) << "every page, not just the selected one";
    // Requiring more than ten pages keeps the heading count check meaningful across many pages.
    EXPECT_GT(pages.size(), 10);

    // The first line is the heading of page 1. Its styled text sits in prm with a leading space,
    // and all other columns are empty.
    ASSERT_TRUE(l.heading[0]);
    EXPECT_EQ(l.prm[0], QStringLiteral(" <b><u>Page 1: Basic Configuration</u></b>"));
    EXPECT_EQ(l.title[0] + l.value[0] + l.value2[0] + l.info[0] + l.info2[0], QString());

    // "Motor FLA" is short, and still gets the dots before its red bold mark.
    const int m = lineOfTitle(l, QStringLiteral("Motor FLA"));
    ASSERT_GE(m, 0);
    EXPECT_EQ(l.prm[m], kRedStar);
    EXPECT_EQ(l.title[m], QStringLiteral("Motor FLA...") + kRedMark);
    const parameter_info work = ParameterInfo(t, fla, pvsWorking), def = ParameterInfo(t, fla, pvsDefault);
    // value holds the working value plus its unit, and value2 holds the default. They differ here
    // because of the 120 set above.
    EXPECT_EQ(l.value[m], work.Prm_Value + work.Prm_Unit_wSp);
    EXPECT_EQ(l.value2[m], def.Prm_Value + def.Prm_Unit_wSp);
    EXPECT_NE(l.value[m], l.value2[m]);
    EXPECT_EQ(l.info2[m], QString());

    // A long title is cut at 32 characters; an unchanged row has a blank mark and its full title.
    const int other = rowOf("F003");
    const QString longTitle = t.row(other)->Title;
    const int unchanged = lineOfTitle(l, longTitle);
    ASSERT_GE(unchanged, 0);
    // An unchanged row has a single space as its mark, and its title is neither dotted nor cut.
    EXPECT_EQ(l.prm[unchanged], QStringLiteral(" "));
    EXPECT_EQ(l.title[unchanged], longTitle);
    // Counting characters, "A title that is much longer than" is exactly 32 characters. So the
    // expected result is those 32 characters, then "...", then the mark.
    t.row(other)->Title = QStringLiteral("A title that is much longer than thirty-two characters");
    // Flips the value between 0 and 1 so the row becomes changed, whatever value it had before.
    t.SetValue(other, 0, t.GetValue(other, 0) == 0 ? fx(1) : 0, true);
    const PrmReportLines again = Initialize_Print_Overview(t, ovkPages);
    const int cut = lineOfTitle(again, QStringLiteral("A title that is much longer than"));
    ASSERT_GE(cut, 0);
    EXPECT_EQ(again.title[cut], QStringLiteral("A title that is much longer than...") + kRedMark);
}

// The modified view lists only changed rows, under headings without the leading space.
TEST_F(ParameterReportTest, ModifiedViewListsOnlyChangesUnderPlainHeadings)
{
    t.SetValue(rowOf("F001"), 0, fx(120), true);
    // A numeric parameter of page 3 moved to its other limit.
    int later = -1;
    for (int n : eligibleRows())
        if (t.row(n)->intTreeMainIndex == 3 && t.row(n)->EDIT_TYPE == 0 && t.row(n)->minimum() != t.row(n)->maximum()) {
            later = n;
            break;
        }
    ASSERT_GT(later, 0);
    const PRM_REC* r = t.row(later);
    // If the value is at its maximum it goes to the minimum, otherwise to the maximum, so the new
    // value always differs from the current one.
    t.SetValue(later, 0, t.GetValue(later, 0) == r->maximum() ? r->minimum() : r->maximum(), true);
    const PrmReportLines l = Initialize_Print_Overview(t, ovkModified);
    // Four lines: heading of page 1, F001, heading of the later row's page, and that row. Changed
    // rows here carry an empty prm rather than the star.
    ASSERT_EQ(l.count(), 4);
    EXPECT_EQ(l.prm[0], QStringLiteral("<b><u>Page 1: Basic Configuration</u></b>"));
    EXPECT_EQ(l.prm[1], QString());
    EXPECT_EQ(l.title[1], t.row(rowOf("F001"))->Title);
    EXPECT_EQ(l.prm[2], QStringLiteral("<b><u>%1</u></b>").arg(PageTitle(PageKey(*r))));
    EXPECT_EQ(l.prm[3], QString());
    EXPECT_EQ(l.title[3], r->Title);
    // A fresh project has no changes, so not even a heading is produced.
    EXPECT_EQ(Initialize_Print_Overview(Project().parameters, ovkModified).count(), 0);
}

TEST_F(ParameterReportTest, SearchMatchesWorkingOrDefaultTextsInAnyCase)
{
    const PrmReportLines all = Initialize_Print_Overview(t, ovkPages);
    // An empty search text matches everything, so its titles equal those of the page view.
    const PrmReportLines empty = Initialize_Print_Overview(t, ovkSearch, QString());
    EXPECT_EQ(empty.title, all.title) << "an empty search reports every eligible parameter";

    const PrmReportLines current = Initialize_Print_Overview(t, ovkSearch, QStringLiteral("current"));
    int found = 0;
    for (int n : eligibleRows()) {
        // The expected count matches "current" without regard to case, against either the working
        // or the default search text of each eligible row.
        const bool matches = ParameterInfo(t, n, pvsWorking).Prm_Search_Str.toUpper().contains(QStringLiteral("CURRENT"))
            || ParameterInfo(t, n, pvsDefault).Prm_Search_Str.toUpper().contains(QStringLiteral("CURRENT"));
        found += matches;
    }
    EXPECT_GT(found, 3);
    EXPECT_EQ(current.count() - headings(current), found);

    // A pick-list parameter moved off its default is still found by its default's text.
    int pick = -1;
    QString defaultInfo;
    for (int n : eligibleRows()) {
        const parameter_info def = ParameterInfo(t, n, pvsDefault);
        // A pick-list row whose default info is longer than six characters and whose first range
        // allows values above zero, so the row can be moved off its default.
        if (t.row(n)->EDIT_TYPE == 1 && def.Prm_Info.size() > 6 && t.row(n)->Range_Step.Ranges.front().Maximum > 0) {
            pick = n;
            defaultInfo = def.Prm_Info;
            break;
        }
    }
    ASSERT_GT(pick, 0);
    // If the row sits at its minimum it moves one step up, otherwise it moves to the minimum.
    // Either way its working info changes, which the next assertion confirms.
    const fixed_t other = t.GetValue(pick, 0) == t.row(pick)->minimum() ? t.row(pick)->minimum() + t.row(pick)->StepSize
                                                                        : t.row(pick)->minimum();
    t.SetValue(pick, 0, other, true);
    ASSERT_NE(ParameterInfo(t, pick, pvsWorking).Prm_Info, defaultInfo);
    // The default text, lower-cased, must still find the row even though its working text no
    // longer matches.
    const PrmReportLines byDefault = Initialize_Print_Overview(t, ovkSearch, defaultInfo.toLower());
    EXPECT_GE(lineOfTitle(byDefault, t.row(pick)->Title.left(20)), 0);
}

TEST_F(ParameterReportTest, FieldsAndColumnsFollowTheViewKind)
{
    // The angle brackets must come out as plain text, not as markup.
    project.state.ProjectName = QStringLiteral("Pump <4>");
    project.state.UserName = QStringLiteral("J. Doe");
    project.state.ProjectInfo[0].LINE = QStringLiteral("Line one");
    project.state.ProjectInfo[1].LINE = QStringLiteral("Line two");
    const QString firmware = project.firmware.row(project.state.FirmwareIndex)->FlashVersionDisplay;
    const QString model = project.models.modelName(project.state.ModelNumber);
    // Expected values for each view kind. Only the page view shows "ZRV" as the series, and only
    // the comparison shows the compare block and the info2 column.
    struct Case {
        int kind;
        QString title, series, version;
        bool compare, value2, info2;
    };
    for (const Case& c : {Case{ovkPages, QStringLiteral("Parameter Settings Report (Program)"), QStringLiteral("ZRV"), firmware, false, true, false},
                          Case{ovkComparison, QStringLiteral("Parameters Comparison"), model, firmware, true, true, true},
                          Case{ovkModified, QStringLiteral("Modified Parameters"), model, firmware, false, true, false},
                          Case{ovkSearch, QStringLiteral("Parameter Settings - Search (Program)"), model, firmware, false, false, false}}) {
        report::Report r = PrmReport(project, c.kind);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.field(QStringLiteral("ModelNumber"))->value.plainText(), c.series) << c.kind;
        EXPECT_EQ(r.field(QStringLiteral("SoftwareVersion"))->value.plainText(), c.version) << c.kind;
        EXPECT_EQ(r.group(QStringLiteral("DRIVECOMPARELABEL"))->visible, c.compare) << c.kind;
        EXPECT_EQ(r.group(QStringLiteral("Memo14"))->caption, QStringLiteral("Program (ZRV Selected / Connected):"));
        EXPECT_EQ(r.field(QStringLiteral("ProjectName"))->value, report::RichText::plain(QStringLiteral("Pump <4>")));
        EXPECT_EQ(r.field(QStringLiteral("UserName"))->value.plainText(), QStringLiteral("J. Doe"));
        // The two project info lines are joined by a newline into one field.
        EXPECT_EQ(r.field(QStringLiteral("UserInfo"))->value.plainText(), QStringLiteral("Line one\nLine two"));
        EXPECT_EQ(r.footerText, report::ReportFooterText());
        report::ReportTable* table = r.table(QStringLiteral("PrmReport"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->column(QStringLiteral("value2"))->visible, c.value2) << c.kind;
        EXPECT_EQ(table->column(QStringLiteral("info2"))->visible, c.info2) << c.kind;
        EXPECT_EQ(table->column(QStringLiteral("info2"))->caption, QStringLiteral("ZRV\nSetting Info"));
        // value2 holds the starter's setting in the comparison and the default elsewhere, so its
        // caption changes with the view kind.
        EXPECT_EQ(table->column(QStringLiteral("value2"))->caption,
                  c.kind == ovkComparison ? QStringLiteral("ZRV\nSetting") : QStringLiteral("Default\nSetting"));
    }

    // The lines: headings marked, markup styled, values plain.
    t.SetValue(rowOf("F001"), 0, fx(120), true);
    const report::Report r = PrmReport(project, ovkPages);
    // std::get throws if the first block is not a ReportTable, so this also asserts that the table
    // comes first.
    const report::ReportTable* table = &std::get<report::ReportTable>(r.blocks.front());
    ASSERT_TRUE(table->lines.front().heading);
    // Converting the line drops the markup but keeps the heading's leading space.
    EXPECT_EQ(table->lines.front().get(QStringLiteral("prm")).plainText(), QStringLiteral(" Page 1: Basic Configuration"));
    bool marked = false;
    for (const report::ReportLine& line : table->lines)
        if (line.get(QStringLiteral("title")).plainText().endsWith(QStringLiteral("... [M]"))) {
            marked = true;
            EXPECT_EQ(line.get(QStringLiteral("title")).runs().back(),
                      (report::TextRun{QStringLiteral(" [M]"), true, false, report::kRed}));
        }
    EXPECT_TRUE(marked);
}

// The comparison sets the starter's value and list text beside the project's, marks what differs
// and names the starter that was compared under "Compare to:".
TEST_F(ParameterReportTest, ComparisonShowsTheStartersSideAndMarksDifferences)
{
    const int fla = rowOf("F001");
    // Copies the working column into ReadColumn so the starter starts out identical to the
    // project; the next line then makes F001 differ.
    t.CopyColumnAll(project.state.ControlModeColumn, ReadColumn);
    t.SetValue(fla, 0, fx(120), true); // the project differs from the starter
    // A list parameter the starter holds differently.
    int list = -1;
    for (int n : eligibleRows())
        if (t.row(n)->EDIT_TYPE == 1 && t.row(n)->ValueSTR.TOTAL > 1 && t.row(n)->ADVANCED == 0) {
            list = n;
            break;
        }
    ASSERT_GT(list, 0);
    const PRM_REC* lr = t.row(list);
    // If the project's register value is at choice index 0, the starter gets choice 1; at any
    // other index the starter gets choice 0. So the two sides always differ.
    const int other = lr->ValueSTR.indexOfValue(t.ToRegister(list, 0)) == 0 ? 1 : 0;
    t.SetValue(list, ReadColumn, fx(lr->ValueSTR.TRVALUE[static_cast<std::size_t>(other)]), false);
    project.state.CompareSeries = QStringLiteral("ZRV 4160");
    project.state.CompareFirmware = QStringLiteral("7.46 Firmware");

    const PrmReportLines l = Initialize_Print_Overview(t, ovkComparison);
    int marked = 0;
    for (int n = 0; n < l.count(); ++n)
        marked += l.differs[static_cast<std::size_t>(n)];
    // Only F001 and the list row differ, so exactly two lines are flagged.
    EXPECT_EQ(marked, 2);
    for (int row : {fla, list}) {
        const parameter_info work = ParameterInfo(t, row, pvsWorking);
        const parameter_info read = ParameterInfo(t, row, pvsRead);
        // Titles of differing lines start with the red bold font tag, which is why the search
        // prefix includes it.
        const int n = lineOfTitle(l, QStringLiteral("<FONT COLOR=\"#FF0000\"><b>") + work.Prm_Title);
        ASSERT_GE(n, 0) << work.Prm_Title.toStdString();
        EXPECT_EQ(l.prm[n], kRedStar);
        EXPECT_EQ(l.value[n], work.Prm_Value + work.Prm_Unit_wSp);
        EXPECT_EQ(l.value2[n], read.Prm_Value + read.Prm_Unit_wSp);
        EXPECT_NE(l.value[n], l.value2[n]);
        // info2 carries the starter's list text.
        EXPECT_EQ(l.info2[n], read.Prm_Info);
    }
    EXPECT_FALSE(l.info2[lineOfTitle(l, QStringLiteral("<FONT COLOR=\"#FF0000\"><b>") + t.row(list)->Title)].isEmpty());
    // A parameter both hold alike: plain, the same text on both sides.
    const int same = lineOfTitle(l, ParameterInfo(t, rowOf("F002"), pvsWorking).Prm_Title);
    ASSERT_GE(same, 0);
    EXPECT_EQ(l.prm[same], QStringLiteral(" "));
    EXPECT_EQ(l.value[same], l.value2[same]);

    report::Report r = PrmReport(project, ovkComparison);
    // The compared starter's series and firmware fill the fields whose names end in 2.
    EXPECT_EQ(r.field(QStringLiteral("ModelNumber2"))->value.plainText(), QStringLiteral("ZRV 4160"));
    EXPECT_EQ(r.field(QStringLiteral("SoftwareVersion2"))->value.plainText(), QStringLiteral("7.46 Firmware"));
    // Both values of a difference in red bold; the other views show no starter at all.
    for (const report::ReportLine& line : r.table(QStringLiteral("PrmReport"))->lines)
        if (line.get(QStringLiteral("prm")).plainText() == QStringLiteral("*")) {
            EXPECT_EQ(line.get(QStringLiteral("value2")).runs().front().color, report::kRed);
        }
    // Views other than the comparison leave the starter fields and every info2 cell empty.
    EXPECT_TRUE(PrmReport(project, ovkPages).field(QStringLiteral("ModelNumber2"))->value.plainText().isEmpty());
    const PrmReportLines pages = Initialize_Print_Overview(t, ovkPages);
    EXPECT_TRUE(std::all_of(pages.info2.begin(), pages.info2.end(), [](const QString& s) { return s.isEmpty(); }));
}

// The starter's passwords and access code reach a report only when asked for, in every kind
// (the comparison's starter side too).
TEST_F(ParameterReportTest, PasswordsPrintAsStarsUnlessIncluded)
{
    const QStringList titles = {QStringLiteral("Set Level 2 Password"), QStringLiteral("Set Level 3 Password"),
                                QStringLiteral("Set Access Code")};
    // The comparison's starter side then holds the same password values, so both of its value
    // columns can be checked for masking.
    t.CopyColumnAll(project.state.ControlModeColumn, ReadColumn); // the starter holds the project
    for (int kind : {int(ovkPages), int(ovkComparison)}) {
        const PrmReportLines masked = Initialize_Print_Overview(t, kind);
        // The fourth argument asks for the passwords and access code to be included.
        const PrmReportLines shown = Initialize_Print_Overview(t, kind, QString(), true);
        for (const QString& title : titles) {
            const int m = lineOfTitle(masked, title);
            const int s = lineOfTitle(shown, title);
            ASSERT_GE(m, 0) << qPrintable(title);
            ASSERT_GE(s, 0) << qPrintable(title);
            // Masked lines show four stars in both columns: the default side in the page view and
            // the starter side in the comparison.
            EXPECT_EQ(masked.value[m], QStringLiteral("****")) << qPrintable(title);
            EXPECT_EQ(masked.value2[m], QStringLiteral("****")) << qPrintable(title);
            EXPECT_NE(shown.value[s], QStringLiteral("****")) << qPrintable(title);
            EXPECT_FALSE(shown.value[s].isEmpty()) << qPrintable(title);
        }
    }
}

TEST_F(ParameterReportTest, FileWritersWorkWithoutAWindowSystem)
{
    // This test program has only a QCoreApplication, like zrv-cli's other commands.
    t.SetValue(rowOf("F001"), 0, fx(120), true);
    const report::Report r = PrmReport(project, ovkPages);
    // The CSV line joins the plain texts of prm and title with a comma; the dots and mark sit on
    // F001's default title.
    EXPECT_TRUE(QString::fromUtf8(report::reportToCsv(r)).contains(QStringLiteral("*,Motor Full Load Amps (FLA)... [M]")));
    EXPECT_TRUE(QString::fromUtf8(report::reportToHtml(r)).contains(QStringLiteral("<h1>Parameter Settings Report (Program)</h1>")));
    EXPECT_TRUE(report::reportToRtf(r).startsWith("{\\rtf1"));
    QString error;
    // An XLSX file is a zip archive, so it starts with "PK". error receives a message if the
    // export fails.
    EXPECT_TRUE(report::reportToXlsx(r, &error).startsWith("PK")) << error.toStdString();
    // Pages need fonts: a clear failure instead of an abort.
    EXPECT_TRUE(report::renderReport(r, report::ReportFormat::Pdf, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("QGuiApplication")));
}

TEST(PrmReportLinesTest, GetValueByFieldName)
{
    PrmReportLines l;
    l.prm << QStringLiteral("*");
    l.title << QStringLiteral("Motor FLA");
    l.value << QStringLiteral("120 Amps");
    l.value2 << QStringLiteral("100 Amps");
    l.info << QString();
    l.info2 << QString();
    l.heading.push_back(false);
    // Field names are matched without regard to case, as "TITLE" and "Value2" show.
    EXPECT_EQ(l.PrmReportGetValue(QStringLiteral("TITLE"), 0), QStringLiteral("Motor FLA"));
    EXPECT_EQ(l.PrmReportGetValue(QStringLiteral("Value2"), 0), QStringLiteral("100 Amps"));
    // An index past the last line gives an empty string, and so does an unknown field name on the
    // next line.
    EXPECT_EQ(l.PrmReportGetValue(QStringLiteral("title"), 1), QString());
    EXPECT_EQ(l.PrmReportGetValue(QStringLiteral("unit"), 0), QString());
}

} // namespace

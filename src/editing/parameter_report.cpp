/*
 * Builds the printable parameter report of a project. Initialize_Print_Overview walks the
 * parameter table from row 1 to count(), keeps rows by view kind and search text or by the
 * overview screen's filter, and fills PrmReportLines as parallel column lists, with a heading line
 * each time the page changes. A comparison then adds the differing rows that were kept out under a
 * heading of their own. Passwords and the access code are masked unless includePasswords is set.
 * prmReportOf turns the lines into a report::Report with title groups and a six-column table,
 * while PrmReportFileName and PrmReportTitle give its file name and title.
 */
#include "parameter_report.h"

#include "overview_table.h"
#include "project_information.h"
#include "value_presentation.h"

#include <QFileInfo>

namespace zrv {

namespace {

// Markup strings that prmReportOf passes through RichText::markup for the prm and title columns;
// the other columns are shown as plain text.
const QString kHeadingFormat = QStringLiteral("<b><u>%1</u></b>");
const QString kModifiedFormat = QStringLiteral("<FONT COLOR=\"#FF0000\"><b>%1</b></FONT>");

// Matches the column name regardless of case; an unknown name yields null, so PrmReportGetValue
// returns an empty string for it.
QStringList* columnOf(PrmReportLines& l, const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("prm"))
        return &l.prm;
    if (n == QLatin1String("title"))
        return &l.title;
    if (n == QLatin1String("value"))
        return &l.value;
    if (n == QLatin1String("value2"))
        return &l.value2;
    if (n == QLatin1String("info"))
        return &l.info;
    if (n == QLatin1String("info2"))
        return &l.info2;
    return nullptr;
}

// Appends to every column list and to both flag vectors together, so index n means the same line
// in each of them; heading lines fill only the prm column.
void addLine(PrmReportLines& l, bool heading, const QString& prm, const QString& title = {}, const QString& value = {},
             const QString& value2 = {}, const QString& info = {}, const QString& info2 = {}, bool differs = false)
{
    l.prm << prm;
    l.title << title;
    l.value << value;
    l.value2 << value2;
    l.info << info;
    l.info2 << info2;
    l.heading.push_back(heading);
    l.differs.push_back(differs);
}

} // namespace

QString PrmReportLines::PrmReportGetValue(const QString& column, int line) const
{
    // The const_cast only satisfies columnOf's non-const signature; the list is only read here. An
    // unknown column or a line outside 0..size-1 gives an empty string.
    const QStringList* c = columnOf(const_cast<PrmReportLines&>(*this), column);
    return c && line >= 0 && line < c->size() ? c->at(line) : QString();
}

namespace {

// The starter's passwords and access code are printed only when the user asks for them: a
// report goes to customers and colleagues.
bool isSecret(const PRM_REC& r)
{
    return r.PRMADDR == kLevel2PasswordRegister || r.PRMADDR == kLevel3PasswordRegister
        || r.PRMADDR == kAccessCodeRegister;
}

void mask(parameter_info& info)
{
    // The value is replaced, and the unit and info are cleared, so neither the value nor its
    // description shows the secret.
    info.Prm_Value = kPrmMaskedValue;
    info.Prm_Unit_wSp.clear();
    info.Prm_Info.clear();
}

// One parameter's line under its page heading, as the view kind lays it out.
void addParameterLine(PrmReportLines& lines, const ParameterTable& table, int n, int viewKind, int& previousPage,
                      bool includePasswords)
{
    const PRM_REC* r = table.row(n);
    parameter_info work = ParameterInfo(table, n, pvsWorking);
    // For a comparison, "other" is the value read from the starter; for every other view it is the
    // default.
    const bool comparison = viewKind == ovkComparison;
    // The comparison sets the project against the starter; the other views against the defaults.
    parameter_info other = ParameterInfo(table, n, comparison ? pvsRead : pvsDefault);
    // Computed before masking, so a masked secret that differs still gets its mark and its differs
    // flag.
    const bool modified = other.Prm_Value != work.Prm_Value;
    if (!includePasswords && isSecret(*r)) {
        mask(work);
        mask(other);
    }
    // previousPage starts at -1, so the first listed row always gets a heading. A page whose rows
    // are not contiguous gets its heading again each time it resumes. Only the modified view's
    // heading lacks the leading space.
    if (r->intTreeMainIndex != previousPage) {
        const QString heading = kHeadingFormat.arg(PageTitle(PageKey(*r)));
        addLine(lines, true, viewKind == ovkModified ? heading : u' ' + heading);
        previousPage = r->intTreeMainIndex;
    }
    QString prm, title;
    // The modified view leaves the prm column empty and prints the title unmarked.
    if (viewKind == ovkModified) {
        title = work.Prm_Title;
    } else if (modified && comparison) {
        // A value the starter holds differently: the whole title in the mark's red bold.
        prm = kModifiedFormat.arg(QStringLiteral("*"));
        title = kModifiedFormat.arg(work.Prm_Title);
    } else if (modified) {
        // The mark follows a shortened title, however short the title is.
        prm = kModifiedFormat.arg(QStringLiteral("*"));
        // A 40-character title becomes its first 32 characters, then "...", then a red bold "
        // [M]". A 10-character title is kept whole but still gets the "..." before the mark.
        title = work.Prm_Title.left(32) + QStringLiteral("...") + kModifiedFormat.arg(QStringLiteral(" [M]"));
    } else {
        prm = QStringLiteral(" ");
        title = work.Prm_Title;
    }
    // value holds the project value with its unit, and value2 holds the other side. info2 and the
    // differs flag are filled only in a comparison, and differs only when the values differ.
    addLine(lines, false, prm, title, work.Prm_Value + work.Prm_Unit_wSp, other.Prm_Value + other.Prm_Unit_wSp,
            work.Prm_Info, comparison ? other.Prm_Info : QString(), comparison && modified);
}

// A comparison never drops a difference without a word: the parameters the starter holds
// differently that the access level or control mode keeps out of the list follow under a
// heading of their own.
void addHiddenDifferences(PrmReportLines& lines, const ParameterTable& table, const std::vector<int>& hidden,
                          bool includePasswords)
{
    // With no hidden rows, not even the heading is added.
    if (hidden.empty())
        return;
    addLine(lines, true, u' ' + kHeadingFormat.arg(kPrmHiddenDifferencesHeading));
    for (int n : hidden) {
        parameter_info work = ParameterInfo(table, n, pvsWorking);
        parameter_info read = ParameterInfo(table, n, pvsRead);
        if (!includePasswords && isSecret(*table.row(n))) {
            mask(work);
            mask(read);
        }
        // The number is put before the title, because these rows appear outside their page
        // headings.
        addLine(lines, false, kModifiedFormat.arg(QStringLiteral("*")),
                kModifiedFormat.arg(work.Prm_Number + u' ' + work.Prm_Title), work.Prm_Value + work.Prm_Unit_wSp,
                read.Prm_Value + read.Prm_Unit_wSp, work.Prm_Info, read.Prm_Info, true);
    }
}

bool starterHoldsDifferently(const ParameterTable& table, int n)
{
    // Compares the displayed value texts, not raw register values.
    return ParameterInfo(table, n, pvsRead).Prm_Value != ParameterInfo(table, n, pvsWorking).Prm_Value;
}

} // namespace

PrmReportLines Initialize_Print_Overview(const ParameterTable& table, int viewKind, const QString& searchText,
                                         bool includePasswords)
{
    PrmReportLines lines;
    // The starter's current control mode decides which rows count as enabled.
    const int mode = table.state().ControlModeColumn;
    const QString search = searchText.toUpper();
    const bool comparison = viewKind == ovkComparison;
    int previousPage = -1;
    std::vector<int> hidden;
    for (int n = 1; n <= table.count(); ++n) {
        const PRM_REC* r = table.row(n);
        // Skips rows without bit 1 of APPLICATION_ID, continuation rows, and monitor-only rows.
        if (!r->APPLICATION_ID.test(1) || r->IsContinuation || r->MONITOR_ONLY)
            continue;
        if (!table.EnabledInMode(n, mode)) {
            // A disabled row is still reported in a comparison when the firmware has it and the
            // starter holds a different value; in every other view it is dropped silently.
            if (comparison && table.ExistsInFirmware(n) && starterHoldsDifferently(table, n))
                hidden.push_back(n);
            continue;
        }
        // The search ignores case and matches either the working or the default search string. An
        // empty search keeps every row.
        if (viewKind == ovkSearch && !search.isEmpty()) {
            const parameter_info work = ParameterInfo(table, n, pvsWorking);
            const parameter_info def = ParameterInfo(table, n, pvsDefault);
            if (!work.Prm_Search_Str.toUpper().contains(search) && !def.Prm_Search_Str.toUpper().contains(search))
                continue;
        }
        // The modified view drops rows whose working value shows the same as the default.
        if (viewKind == ovkModified
            && ParameterInfo(table, n, pvsDefault).Prm_Value == ParameterInfo(table, n, pvsWorking).Prm_Value)
            continue;
        addParameterLine(lines, table, n, viewKind, previousPage, includePasswords);
    }
    addHiddenDifferences(lines, table, hidden, includePasswords);
    return lines;
}

PrmReportLines Initialize_Print_Overview(const ParameterTable& table, const OverviewFilter& screen, bool comparison,
                                         bool includePasswords)
{
    PrmReportLines lines;
    OverviewFilter filter = screen;
    filter.group = 0; // the report covers every page, whatever page the grid shows
    // The screen's differences-only setting applies only to a comparison report.
    filter.differencesOnly = comparison && screen.differencesOnly;
    // A comparison always uses the comparison layout, whatever view the screen shows.
    const int layout = comparison ? ovkComparison : screen.viewKind;
    int previousPage = -1;
    std::vector<int> hidden;
    OverviewRow row;
    for (int n = 1; n <= table.count(); ++n) {
        if (!IsOverviewRow(table, n) || table.row(n)->MONITOR_ONLY)
            continue;
        FillOverviewRow(table, n, row);
        // A rejected row is listed as a hidden difference only when it differs from the starter
        // and the access code does not allow it. A row rejected for any other reason, such as the
        // search, is dropped.
        if (filter.accepts(row))
            addParameterLine(lines, table, n, layout, previousPage, includePasswords);
        else if (comparison && row.differsFromStarter()
                 && !AccessCodeAllowed(row, filter.controlModeColumn, filter.factoryMode))
            hidden.push_back(n);
    }
    addHiddenDifferences(lines, table, hidden, includePasswords);
    return lines;
}

// Example: a blank ProjectName with ProjectFileName "/p/Pump A.zrv" gives "Pump A Parameters".
// From "..a:b" the colon becomes '_' and the leading dots are removed, giving "a_b Parameters". A
// name of ".." ends up empty and falls back to kPrmReportName.
QString PrmReportFileName(const ProjectState& state)
{
    QString base = state.ProjectName.trimmed();
    if (base.isEmpty() && !state.ProjectFileName.isEmpty())
        base = QFileInfo(state.ProjectFileName).completeBaseName();
    QString safe;
    for (const QChar c : base.left(80))
        safe += (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? u'_' : c;
    // No name made of dots alone ("..").
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    safe = safe.trimmed();
    return safe.isEmpty() ? kPrmReportName : safe + QStringLiteral(" Parameters");
}

// The pages view and any unlisted view kind share the default title.
QString PrmReportTitle(int viewKind)
{
    switch (viewKind) {
    case ovkComparison: return QStringLiteral("Parameters Comparison");
    case ovkModified: return QStringLiteral("Modified Parameters");
    case ovkSearch: return QStringLiteral("Parameter Settings - Search (Program)");
    default: break;
    }
    return QStringLiteral("Parameter Settings Report (Program)");
}

namespace {
// Declared ahead because both PrmReport overloads call it before its definition below.
report::Report prmReportOf(const Project& project, int viewKind, const PrmReportLines& lines, const QDateTime& printedAt);
}

report::Report PrmReport(const Project& project, int viewKind, const QString& searchText, const QDateTime& printedAt,
                         bool includePasswords)
{
    return prmReportOf(project, viewKind,
                       Initialize_Print_Overview(project.parameters, viewKind, searchText, includePasswords), printedAt);
}

report::Report PrmReport(const Project& project, const OverviewFilter& screen, bool comparison, bool includePasswords,
                         const QDateTime& printedAt)
{
    // The comparison flag overrides the screen's view kind for the title and the column layout.
    return prmReportOf(project, comparison ? int(ovkComparison) : screen.viewKind,
                       Initialize_Print_Overview(project.parameters, screen, comparison, includePasswords), printedAt);
}

namespace {
report::Report prmReportOf(const Project& project, int viewKind, const PrmReportLines& lines, const QDateTime& printedAt)
{
    using namespace report;
    const ProjectState& s = project.state;
    // With no firmware row at FirmwareIndex, the firmware version is printed empty.
    const FLASH_REC* firmware = project.firmware.row(s.FirmwareIndex);
    const QString firmwareText = firmware ? firmware->FlashVersionDisplay : QString();

    Report r;
    r.title = PrmReportTitle(viewKind);
    r.printedAt = printedAt;
    r.footerText = ReportFooterText(); // "PrintFooter"

    QString series, version;
    // The pages view prints the fixed series "ZRV"; every other view prints the model name. The
    // firmware text is the same in both.
    switch (viewKind) {
    case ovkPages:
        series = QStringLiteral("ZRV");
        version = firmwareText;
        break;
    default:
        series = project.models.modelName(s.ModelNumber);
        version = firmwareText;
        break;
    }
    // "Memo14" captions the selected series and firmware; "DRIVECOMPARELABEL" the second pair.
    ReportFieldGroup& program = r.addTitleGroup(QStringLiteral("Memo14"), QStringLiteral("Program (ZRV Selected / Connected):"));
    program.addField(QStringLiteral("ModelNumber"), QStringLiteral("Series:"), RichText::plain(series));
    program.addField(QStringLiteral("SoftwareVersion"), QStringLiteral("Firmware Version:"), RichText::plain(version));
    ReportFieldGroup& compare = r.addTitleGroup(QStringLiteral("DRIVECOMPARELABEL"), QStringLiteral("Compare to:"));
    const bool comparison = viewKind == ovkComparison;
    compare.addField(QStringLiteral("ModelNumber2"), QStringLiteral("Series:"),
                     RichText::plain(comparison ? s.CompareSeries : QString()));
    compare.addField(QStringLiteral("SoftwareVersion2"), QStringLiteral("Firmware Version:"),
                     RichText::plain(comparison ? s.CompareFirmware : QString()));
    // The compare fields are always added, but they are empty and the group is hidden outside a
    // comparison.
    compare.visible = viewKind == ovkComparison;
    ReportFieldGroup& projectGroup = r.addTitleGroup(QStringLiteral("Project"), QString());
    projectGroup.addField(QStringLiteral("ProjectName"), QStringLiteral("Project:"), RichText::plain(s.ProjectName));
    projectGroup.addField(QStringLiteral("UserName"), QStringLiteral("User:"), RichText::plain(s.UserName));
    ReportFieldGroup& information = r.addTitleGroup(QStringLiteral("Information"), QStringLiteral("Information"));
    // The project information lines are joined with '\r' into one field.
    information.addField(QStringLiteral("UserInfo"), QString(),
                         RichText::plain(projectInformation(s).lines.join(u'\r')));

    ReportTable& t = r.addTable(QStringLiteral("PrmReport"));
    // The last argument is the column's relative width; title gets the widest share.
    t.addColumn(QStringLiteral("prm"), QString(), 0.3);
    t.addColumn(QStringLiteral("title"), QStringLiteral("\rParameter"), 3.3);
    t.addColumn(QStringLiteral("value"), QStringLiteral("\rValue"), 1.7);
    // value2 is headed as the starter's setting in a comparison and as the default otherwise; the
    // search view hides it.
    t.addColumn(QStringLiteral("value2"), comparison ? QStringLiteral("ZRV\rSetting") : QStringLiteral("Default\rSetting"),
                1.7)
        .visible = viewKind != ovkSearch;
    t.addColumn(QStringLiteral("info"), QStringLiteral("\rInformation"), 2.2);
    // info2 carries the starter side's information, so it is shown only in a comparison.
    t.addColumn(QStringLiteral("info2"), QStringLiteral("ZRV\rSetting Info"), 1.5).visible = viewKind == ovkComparison;
    t.lines.reserve(static_cast<std::size_t>(lines.count()));
    static const QStringList names = {QStringLiteral("prm"),    QStringLiteral("title"), QStringLiteral("value"),
                                      QStringLiteral("value2"), QStringLiteral("info"),  QStringLiteral("info2")};
    for (int n = 0; n < lines.count(); ++n) {
        ReportLine& line = t.addLine();
        line.heading = lines.heading[static_cast<std::size_t>(n)];
        // The program's own texts carry the report markup; values and list texts are shown as
        // they are.
        line.set(QStringLiteral("prm"), RichText::markup(lines.prm[n]));
        line.set(QStringLiteral("title"), RichText::markup(lines.title[n]));
        // mid(2) covers value, value2, info and info2, the columns that hold values and list texts
        // rather than markup.
        for (const QString& name : names.mid(2))
            line.set(name, RichText::plain(lines.PrmReportGetValue(name, n)));
        // Both sides of a difference in the mark's red bold, so that it shows without colour too.
        if (lines.differs[static_cast<std::size_t>(n)])
            for (const QString& name : {QStringLiteral("value"), QStringLiteral("value2")}) {
                RichText marked;
                TextRun run;
                run.text = lines.PrmReportGetValue(name, n);
                run.bold = true;
                run.color = kRed;
                marked.append(run);
                line.set(name, marked);
            }
    }
    return r;
}
} // namespace

} // namespace zrv

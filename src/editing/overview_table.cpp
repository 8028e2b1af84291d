/*
 * Builds the overview without any toolkit: page keys and titles, the page tree, the column
 * catalogue, the grid rows, the view filter, the cell styles and the table that keeps the rows.
 * BuildPageTree and OverviewTable::rebuild each walk the parameter table once, in row order. The
 * rebuild fills one OverviewRow per listed parameter and keeps an index from parameter row number
 * to grid position; refreshMarked later refills only the rows whose Refresh_Prm marks are raised.
 * The filter and the styles read the "1"/"0" flag cells that FillOverviewRow writes, plus the
 * row's treeGroup and monitorOnly fields.
 */
#include "overview_table.h"

#include "value_presentation.h"

namespace zrv {

// ---- pages --------------------------------------------------------------------------------------
QString PageKey(const PRM_REC& r)
{
    // Menu then Menu_Sub, so a row with menu "A" and sub-menu "1" yields the key "A1" that the
    // title table and the page buttons look up.
    QString key;
    key += r.Menu;
    key += r.Menu_Sub;
    return key;
}

namespace {
struct PageTitleEntry {
    const char* key;
    const char* title;
};
// Searched linearly by PageTitle. "N1" has an empty title, which differs from the "<->" that
// PageTitle returns for a key not in the table.
constexpr PageTitleEntry kPageTitles[] = {
    {"A1", "Page 1: Basic Configuration"},
    {"B1", "Page 2: Starter Configuration"},
    {"C1", "Page 3: Phase and Ground Settings"},
    {"D1", "Page 4: Relay Assignments"},
    {"E1", "Page 5: Relay Configuration"},
    {"F1", "Page 6: User I/O Configuration"},
    {"G1", "Page 7: Custom Acceleration Curve"},
    {"H1", "Page 8: Overload Curve Configuration"},
    {"I1", "Page 9: RTD Configuration"},
    {"J1", "Page 10: Security Set Password"},
    {"K1", "Page 11: Communications"},
    {"L1", "Page 12: System Setpoints"},
    {"M1", "Page 13: Calibration and Service"},
    {"N1", ""},
};
} // namespace

QString PageTitle(const QString& key)
{
    // The match ignores case, so "c1" also finds "Page 3: Phase and Ground Settings".
    for (const PageTitleEntry& e : kPageTitles)
        if (key.compare(QLatin1String(e.key), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.title);
    return QStringLiteral("<->");
}

int PageButtonNumber(const QString& key)
{
    // Only a two-character key ending in '1' can be a page button; "A2" and "A10" both give 0.
    if (key.size() != 2 || key[1] != u'1')
        return 0;
    // Upper-cased first, so "m1" gives 'M' - 'A' + 1 = 13. Every letter from 'N' on lies past
    // kPageButtonCount and gives 0, which includes "N1".
    const char16_t letter = key[0].toUpper().unicode();
    if (letter < u'A' || letter >= u'A' + kPageButtonCount)
        return 0;
    return letter - u'A' + 1;
}

// Positions run 0 for the root, 1 to pages.size() for the pages, then pages.size() + 1 for
// "Modified". With 5 pages, position 6 gives 29999, and 7 or -1 gives -1.
int PageTree::stateAt(int position) const
{
    if (position == 0)
        return kRootNodeState;
    if (position >= 1 && position <= static_cast<int>(pages.size()))
        return pages[static_cast<std::size_t>(position - 1)].stateIndex;
    if (position == modifiedPosition())
        return kModifiedNodeState;
    return -1;
}

QString PageTree::titleAt(int position) const
{
    if (position == 0)
        return kOverviewRootTitle;
    if (position >= 1 && position <= static_cast<int>(pages.size()))
        return pages[static_cast<std::size_t>(position - 1)].title;
    if (position == modifiedPosition())
        return kModifiedNodeTitle;
    return {};
}

// Returns the first position whose state matches. A page's state equals its position, so state 4
// is found at position 4.
int PageTree::positionOfState(int stateIndex) const
{
    for (int p = 0; p <= lastPosition(); ++p)
        if (stateAt(p) == stateIndex)
            return p;
    return -1;
}

PageTree BuildPageTree(const ParameterTable& table)
{
    PageTree tree;
    // The starting key only has to differ from the first row's key so that the first row opens a
    // node.
    QString remembered = QStringLiteral("XX");
    // Every table row counts here, listed in the overview or not. Only a change of key opens a
    // node, so A1, A1, B1, A1 gives three nodes, and the second A1 node has state 3.
    for (int n = 1; n <= table.count(); ++n) {
        const QString key = PageKey(*table.row(n));
        if (key == remembered)
            continue;
        remembered = key;
        // Taken before the push, so the first node gets state 1. Node n sits at position n, which
        // is why the state can be stored as the button's position.
        const int state = static_cast<int>(tree.pages.size()) + 1;
        tree.pages.push_back(PageNode{key, PageTitle(key), state});
        const int button = PageButtonNumber(key);
        if (button > 0 && tree.pagePosition[static_cast<std::size_t>(button - 1)] == 0)
            tree.pagePosition[static_cast<std::size_t>(button - 1)] = state; // position equals state
    }
    return tree;
}

// ---- columns ------------------------------------------------------------------------------------
namespace {
std::array<OverviewColumnInfo, ocColumnCount> makeColumns()
{
    std::array<OverviewColumnInfo, ocColumnCount> c;
    // Columns default to shown and not a starter column. Only "ZRV Setting" and "Info (ZRV)" are
    // marked as starter columns.
    auto set = [&c](int col, const char* name, const char* caption, bool hidden = false, bool starter = false) {
        c[static_cast<std::size_t>(col)] =
            OverviewColumnInfo{QString::fromLatin1(name), QString::fromLatin1(caption), hidden, starter};
    };
    set(ocParameterNumber, "ParameterNumber", "No.");
    set(ocPrmAddressInfo, "PrmAddressInfo", "Address");
    set(ocTitle, "Title", "Parameter");
    set(ocWorkValue, "WORKVALUE", "Program Setting");
    set(ocDriveSetting, "DriveSetting", "ZRV Setting", false, true);
    set(ocDescription, "Description", "Info (Program)");
    set(ocDescription2, "Description2", "Info (ZRV)", false, true);
    set(ocPrmNum, "PRMNUM", "", true);
    // One hidden CTRLMODE column per control mode 0 to 7, set by offset because the enum lists
    // them one after another.
    for (int m = 0; m <= 7; ++m) {
        static const char* const kNames[] = {"CTRLMODE0", "CTRLMODE1", "CTRLMODE2", "CTRLMODE3",
                                             "CTRLMODE4", "CTRLMODE5", "CTRLMODE6", "CTRLMODE7"};
        set(ocCtrlMode0 + m, kNames[m], "", true);
    }
    set(ocPrmSearch, "PRMSEARCH", "", true);
    set(ocDefaultSetting, "DEFAULTSETTING", "Default");
    set(ocModifiedPrmDef, "MODIFIED_FLAG_PRM_DEF", "Modified");
    set(ocModifiedDrvDef, "MODIFIED_FLAG_DRV_DEF", "", true);
    set(ocModifiedPrmDrv, "MODIFIED_FLAG_PRM_DRV", "", true);
    set(ocPrmDisplayFlag, "PRMDISPLAYFLAG", "", true);
    set(ocTreeGroupIndex, "TreeGroupIndex", "", true);
    set(ocTreeSubGroupIndex, "TreeSubGroupIndex", "", true);
    return c;
}
} // namespace

const OverviewColumnInfo& OverviewColumnInfoOf(int column)
{
    // The catalogue is built once, on the first call. A column outside 0 to ocColumnCount - 1 gets
    // an empty default entry instead of an out-of-range read.
    static const auto columns = makeColumns();
    static const OverviewColumnInfo none;
    if (column < 0 || column >= ocColumnCount)
        return none;
    return columns[static_cast<std::size_t>(column)];
}

int OverviewColumnByName(const QString& name)
{
    // Compares against the internal name, such as "WORKVALUE", and never against the caption; the
    // match is case-sensitive.
    for (int c = 0; c < ocColumnCount; ++c)
        if (OverviewColumnInfoOf(c).name == name)
            return c;
    return -1;
}

// ---- rows ---------------------------------------------------------------------------------------
bool IsOverviewRow(const ParameterTable& table, int row)
{
    const PRM_REC* r = table.row(row);
    // A row number with no record gives false.
    return r && r->APPLICATION_ID.test(1) && table.ExistsInFirmware(row) && !r->IsContinuation;
}

namespace {
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// A time of day reads better as 09:05 than as its HHMM number 905; the grid shows it that way
// while the info record keeps the number for the reports.
QString gridValueText(const ParameterTable& t, int row, const parameter_info& info, int column, fixed_t value,
                      const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    // For EDIT_TYPE 10, unless it shows the disabled text, the value is formatted again. With a
    // column it comes from that column; with -1 it comes from the value passed in, which is how
    // the default is handled.
    if (r->EDIT_TYPE == 10 && info.Prm_Value != r->DisabledText)
        return column >= 0 ? ParameterValueText(t, row, column, format) : FormatParameterValue(t, row, value, format);
    return info.Prm_Value;
}
} // namespace

void FillOverviewRow(const ParameterTable& t, int row, OverviewRow& out, const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    // Reset first, so a missing record leaves an empty row with row number 0.
    out = OverviewRow{};
    if (!r)
        return;
    const parameter_info work = ParameterInfo(t, row, pvsWorking, 0, format);
    const parameter_info drive = ParameterInfo(t, row, pvsRead, 0, format);
    const parameter_info def = ParameterInfo(t, row, pvsDefault, 0, format);
    // The working text comes from the active control mode's column, the starter text from
    // ReadColumn, and the default text from the default value passed directly.
    const QString workText = gridValueText(t, row, work, t.state().ControlModeColumn, 0, format);
    const QString driveText = gridValueText(t, row, drive, ReadColumn, 0, format);
    const QString defText = gridValueText(t, row, def, -1, t.GetValue(row, DefaultColumn), format);

    out.row = row;
    out.advanced = r->ADVANCED >= 1;
    out.monitorOnly = r->MONITOR_ONLY;
    out.treeGroup = r->intTreeMainIndex;
    auto& c = out.cells;
    c[ocParameterNumber] = work.Prm_Number;
    c[ocPrmAddressInfo] = work.Prm_Addr;
    c[ocTitle] = work.Prm_Title;
    c[ocWorkValue] = workText + work.Prm_Unit_wSp;
    c[ocDriveSetting] = driveText + drive.Prm_Unit_wSp;
    c[ocDescription] = work.Prm_Info;
    c[ocDescription2] = drive.Prm_Info;
    c[ocPrmNum] = QString::number(row);
    // CTRLMODE0 to 6 hold "F" for an advanced row and "4" otherwise; CTRLMODE7 always holds "4".
    // Under AccessCodeAllowed, "4" passes in every case, while "F" passes only in factory mode.
    const QString access = out.advanced ? QStringLiteral("F") : QStringLiteral("4");
    for (int m = 0; m <= 6; ++m)
        c[static_cast<std::size_t>(ocCtrlMode0 + m)] = access;
    c[ocCtrlMode7] = QStringLiteral("4");
    // The search cell joins the number, title, working value with its unit, and the info, so a
    // search text can match any of them.
    c[ocPrmSearch] = work.Prm_Number + u' ' + work.Prm_Title + u' ' + c[ocWorkValue] + u' ' + work.Prm_Info;
    // A monitor-only row shows "--" as its default and gets "0" in all three flags, so it never
    // counts as modified or as differing from the starter.
    c[ocDefaultSetting] = out.monitorOnly ? QStringLiteral("--") : defText + def.Prm_Unit_wSp;
    // Compared without units: a unit that follows another setting does not make a value modified.
    if (out.monitorOnly) {
        c[ocModifiedPrmDef] = c[ocModifiedDrvDef] = c[ocModifiedPrmDrv] = kZero;
    } else {
        // For example, a default of "10" and a working value of "12" give PrmDef "1". If the
        // starter read "12", PrmDrv is "0" and DrvDef is "1".
        c[ocModifiedPrmDef] = defText != workText ? kOne : kZero;
        c[ocModifiedDrvDef] = defText != driveText ? kOne : kZero;
        c[ocModifiedPrmDrv] = workText != driveText ? kOne : kZero;
    }
    c[ocPrmDisplayFlag] = QString::number(work.Prm_Display);
    c[ocTreeGroupIndex] = c[ocTreeSubGroupIndex] = QString::number(r->intTreeMainIndex);
}

bool AccessCodeAllowed(const OverviewRow& row, int controlModeColumn, bool factoryMode)
{
    // A control mode column outside 0 to 7 falls back to CTRLMODE0.
    const int mode = (controlModeColumn >= 0 && controlModeColumn <= 7) ? controlModeColumn : 0;
    const QString& code = row.cell(ocCtrlMode0 + mode);
    // The comparison is between strings: "4" lies between "1" and "E", while "F" passes only the
    // factory upper bound. An empty cell sorts below "1" and fails.
    return code >= QLatin1String("1") && code <= (factoryMode ? QLatin1String("F") : QLatin1String("E"));
}

bool OverviewFilter::accepts(const OverviewRow& row) const
{
    // The display flag is tested only by the modified and search views.
    const bool displayed = row.cell(ocPrmDisplayFlag).toInt() > 0;
    // Checked before the view kind, so differencesOnly narrows every view.
    if (differencesOnly && !row.differsFromStarter())
        return false;
    switch (viewKind) {
    case ovkModified:
        // Listed whatever the access level, so that a changed advanced value is never out of sight.
        return displayed && row.modified();
    case ovkSearch:
        // An empty search text keeps every displayed row that passes the access test; the selected
        // group is ignored here.
        return displayed && (searchText.isEmpty() || row.cell(ocPrmSearch).contains(searchText, Qt::CaseInsensitive))
            && AccessCodeAllowed(row, controlModeColumn, factoryMode);
    default:
        // Pages, comparison and any other kind: a group of 0 or less keeps every page, while group
        // 3 keeps only rows whose treeGroup is 3.
        return AccessCodeAllowed(row, controlModeColumn, factoryMode) && (group <= 0 || row.treeGroup == group);
    }
}

// ---- colours ------------------------------------------------------------------------------------
CellColours OverviewCellColours(OverviewCellStyle style)
{
    switch (style) {
    case ocsModified: return {0xFFD0312Du, 0xFFFFFFFFu};
    case ocsStarterDiffers: return {0xFFFFE45Cu, 0xFF000000u};
    // A background of 0 leaves the view's own background.
    case ocsMonitorOnly: return {0, 0xFF8C9399u};
    default: return {};
    }
}

OverviewCellStyle OverviewCellStyleOf(const OverviewRow& row, int column)
{
    // Checked in order, so a modified working value always shows the modified style.
    if (column == ocWorkValue && row.modified())
        return ocsModified;
    // Compares whole cells, units included, unlike the unitless flag behind differsFromStarter.
    if (column == ocDriveSetting && row.cell(ocDriveSetting) != row.cell(ocWorkValue))
        return ocsStarterDiffers;
    if (row.monitorOnly && (column == ocParameterNumber || column == ocTitle || column == ocWorkValue))
        return ocsMonitorOnly;
    return ocsPlain;
}

// ---- the table ----------------------------------------------------------------------------------
namespace {
// Lowers the marks of a row and its continuation rows; true when one of them was raised.
bool takeMarks(ParameterTable& t, int row)
{
    // Walks the row and then its continuation rows, up to the next row that is not a continuation.
    // Every mark it passes is lowered, even after one has already been found raised.
    bool marked = false;
    for (int k = row; k <= t.count(); ++k) {
        PRM_REC* r = t.row(k);
        if (k > row && !r->IsContinuation)
            break;
        marked = marked || r->Refresh_Prm;
        r->Refresh_Prm = false;
    }
    return marked;
}
} // namespace

void OverviewTable::rebuild(ParameterTable& t, const NumberFormat& format)
{
    m_rows.clear();
    // Sized count + 1 so that parameter rows 1 to count index it directly; entry 0 and unlisted
    // rows stay -1.
    m_positionOfRow.assign(static_cast<std::size_t>(t.count()) + 1, -1);
    for (int n = 1; n <= t.count(); ++n) {
        if (!IsOverviewRow(t, n))
            continue;
        // Marks are lowered here so that the next refreshMarked does not refill rows that were
        // just built.
        takeMarks(t, n);
        // Recorded before emplace_back, so it is the index of the new row.
        m_positionOfRow[static_cast<std::size_t>(n)] = static_cast<int>(m_rows.size());
        m_rows.emplace_back();
        FillOverviewRow(t, n, m_rows.back(), format);
    }
}

std::vector<int> OverviewTable::refreshMarked(ParameterTable& t, const NumberFormat& format)
{
    std::vector<int> refreshed;
    // Only rows already listed are visited, so rows are neither added nor removed; changing which
    // rows are listed needs rebuild. Positions come out in ascending order.
    for (int i = 0; i < size(); ++i) {
        const int n = m_rows[static_cast<std::size_t>(i)].row;
        // A row with an invalid number, or one with no raised mark, keeps its texts.
        if (!t.validRow(n) || !takeMarks(t, n))
            continue;
        FillOverviewRow(t, n, m_rows[static_cast<std::size_t>(i)], format);
        refreshed.push_back(i);
    }
    return refreshed;
}

int OverviewTable::positionOfRow(int parameterRow) const
{
    // A negative number or one past the index gives -1, the same as a row that is not listed.
    if (parameterRow < 0 || parameterRow >= static_cast<int>(m_positionOfRow.size()))
        return -1;
    return m_positionOfRow[static_cast<std::size_t>(parameterRow)];
}

} // namespace zrv

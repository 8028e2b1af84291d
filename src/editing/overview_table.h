#pragma once
// The parameter overview without any toolkit: page keys and titles, the page tree, the grid rows
// with their column texts, the view filters and the cell colours. overview_model.h wraps these in
// Qt item models; the report and the comparison view read the same rows.
#include "number_format.h"
#include "parameter_table.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace zrv {

// ---- pages --------------------------------------------------------------------------------------
// Page letter and digit of a row joined ("A1").
QString PageKey(const PRM_REC& r);
// "Page 1: Basic Configuration" for "A1" (any case); "" for "N1"; "<->" for any other key.
QString PageTitle(const QString& key);
// The page buttons of the visual setup screen are numbered by page letter: "A1" is 1, "M1" 13;
// 0 for a key outside them.
int PageButtonNumber(const QString& key);

inline constexpr int kRootNodeState = 0;
inline constexpr int kModifiedNodeState = 29999;
inline constexpr int kPageButtonCount = 13;
inline const QString kOverviewRootTitle = QStringLiteral("ZRV Parameters");
inline const QString kModifiedNodeTitle = QStringLiteral("Modified");

struct PageNode {
    QString key;
    QString title;
    int stateIndex = 0; // 1, 2, ... in order of appearance; the rows' intTreeMainIndex
};

// Root "ZRV Parameters" (state 0), one node per change of page key in table order, then
// "Modified" (state 29999). Node positions: 0 is the root, 1.. its children in order.
struct PageTree {
    std::vector<PageNode> pages;
    // Tree position of the node of page button n (index n - 1); 0 when the page has no node.
    // A page that appears twice keeps its first node.
    std::array<int, kPageButtonCount> pagePosition{};

    int childCount() const { return static_cast<int>(pages.size()) + 1; }
    int modifiedPosition() const { return childCount(); }
    int lastPosition() const { return childCount(); }
    // State index of the node at a position; -1 for a position that names no node.
    int stateAt(int position) const;
    QString titleAt(int position) const;
    // Position of the node with this state index; -1 when none.
    int positionOfState(int stateIndex) const;
};
PageTree BuildPageTree(const ParameterTable& table);

// ---- view kinds ---------------------------------------------------------------------------------
enum OverviewViewKind : int {
    ovkPages = 0,      // one page, or every page for the root
    ovkComparison = 2, // after a comparison with the starter: pages, with the starter's columns
    ovkModified = 5,   // parameters that differ from their defaults
    ovkSearch = 9,     // the search box
};

// ---- columns ------------------------------------------------------------------------------------
enum OverviewColumn : int {
    ocParameterNumber,
    ocPrmAddressInfo,
    ocTitle,
    ocWorkValue,
    ocDriveSetting,
    ocDescription,
    ocDescription2,
    ocPrmNum,
    ocCtrlMode0,
    ocCtrlMode1,
    ocCtrlMode2,
    ocCtrlMode3,
    ocCtrlMode4,
    ocCtrlMode5,
    ocCtrlMode6,
    ocCtrlMode7,
    ocPrmSearch,
    ocDefaultSetting,
    ocModifiedPrmDef,
    ocModifiedDrvDef,
    ocModifiedPrmDrv,
    ocPrmDisplayFlag,
    ocTreeGroupIndex,
    ocTreeSubGroupIndex,
    ocColumnCount
};

struct OverviewColumnInfo {
    QString name;    // the column's own name ("WORKVALUE")
    QString caption; // empty for a hidden column
    bool hidden = false;
    bool starterColumn = false; // "ZRV Setting" and "Info (ZRV)": shown after transfers and comparisons
};
const OverviewColumnInfo& OverviewColumnInfoOf(int column);
// Column by name (exact); -1 when none.
int OverviewColumnByName(const QString& name);

// ---- rows ---------------------------------------------------------------------------------------
struct OverviewRow {
    int row = 0; // the parameter's row number (PRMNUM)
    std::array<QString, ocColumnCount> cells;
    bool advanced = false;
    bool monitorOnly = false;
    int treeGroup = 0;

    const QString& cell(int column) const { return cells[static_cast<std::size_t>(column)]; }
    bool modified() const { return cells[ocModifiedPrmDef] == QLatin1String("1"); }
    bool differsFromStarter() const { return cells[ocModifiedPrmDrv] == QLatin1String("1"); }
};

// Listed in the overview: APPLICATION_ID holds 1, the row exists in the selected firmware and it
// is not a continuation row.
bool IsOverviewRow(const ParameterTable& table, int row);
// The texts of one grid row from the working, starter (ReadColumn) and default values.
void FillOverviewRow(const ParameterTable& table, int row, OverviewRow& out,
                     const NumberFormat& format = ScreenNumberFormat());

// The access-code test that hides advanced parameters outside factory mode: the CTRLMODE cell of
// the active control mode lies between "1" and "E" ("F" in factory mode).
bool AccessCodeAllowed(const OverviewRow& row, int controlModeColumn, bool factoryMode);

struct OverviewFilter {
    int viewKind = ovkPages;
    int group = kRootNodeState; // state index of the selected node; 0 shows every page
    QString searchText;         // the search view's text; empty shows every parameter
    int controlModeColumn = 0;
    bool factoryMode = false;
    bool differencesOnly = false; // beside the starter's values: only those the starter holds differently

    bool accepts(const OverviewRow& row) const;
    friend bool operator==(const OverviewFilter&, const OverviewFilter&) = default;
};

// ---- colours ------------------------------------------------------------------------------------
enum OverviewCellStyle : int {
    ocsPlain = 0,
    ocsModified,      // working value differs from the default: red background, white text
    ocsStarterDiffers, // starter value differs from the working value: yellow background, black text
    ocsMonitorOnly,   // number, title and value of a read-only row: grey text
};
struct CellColours {
    std::uint32_t background = 0; // 0xAARRGGBB; 0 leaves the view's own colour
    std::uint32_t foreground = 0;
};
CellColours OverviewCellColours(OverviewCellStyle style);
OverviewCellStyle OverviewCellStyleOf(const OverviewRow& row, int column);

// ---- the table ----------------------------------------------------------------------------------
class OverviewTable {
public:
    // Lists and fills every overview row and lowers their refresh marks.
    void rebuild(ParameterTable& table, const NumberFormat& format = ScreenNumberFormat());
    // Refills only the rows whose refresh mark (or that of one of their continuation rows) is
    // raised, and lowers those marks. Returns the refilled positions in ascending order.
    std::vector<int> refreshMarked(ParameterTable& table, const NumberFormat& format = ScreenNumberFormat());

    int size() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const OverviewRow& at(int position) const { return m_rows[static_cast<std::size_t>(position)]; }
    const std::vector<OverviewRow>& rows() const { return m_rows; }
    // Position of the grid row of a parameter row; -1 when it is not listed.
    int positionOfRow(int parameterRow) const;

private:
    std::vector<OverviewRow> m_rows;
    std::vector<int> m_positionOfRow; // index: parameter row number
};

} // namespace zrv

// The parameter overview without a display: pages and tree, grid rows, filters, colours, the
// partial refresh, and the screen logic with its messages.
#include "overview_model.h"
#include "parameter_report.h"

#include "project.h"
#include "scripted_prompter.h"
#include "value_presentation.h"

#include <algorithm>
#include <gtest/gtest.h>

// gtest uses this overload to print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// One number format serves both as the screen format set in SetUp and as the format passed to
// every row fill. This keeps the screen texts and the texts built here alike.
const NumberFormat en{u'.', u','};

// This fixture builds a fresh project. t refers to the project's own parameter table, so tests
// change the same rows the overview reads.
struct StandardProject : ::testing::Test {
    Project project;
    ParameterTable& t = project.parameters;

    void SetUp() override { SetScreenNumberFormat(en); }

    // This is a linear search for the row whose PARAMETER_ID equals id. Rows are numbered from 1,
    // so -1 means no match.
    int rowOf(const char* id) const
    {
        for (int n = 1; n <= t.count(); ++n)
            if (t.row(n)->PARAMETER_ID == QLatin1String(id))
                return n;
        return -1;
    }
    // Fills a new OverviewRow for one table row with the fixture's number format, the way the
    // overview table fills its rows.
    OverviewRow overviewRow(int row) const
    {
        OverviewRow r;
        FillOverviewRow(t, row, r, en);
        return r;
    }
    // Writes column 0 by default with the last flag true. The tests that set starter values
    // instead write ReadColumn with false.
    void set(const char* id, double value, int column = 0) { t.SetValue(rowOf(id), column, fx(value), true); }
    // Rows of a page in the selected firmware.
    std::size_t pageRows(int page) const
    {
        // The comparison adds 0 or 1 for each row on the page that passes IsOverviewRow. The
        // result is the expected size of a page view.
        std::size_t n = 0;
        for (int r = 1; r <= t.count(); ++r)
            n += t.row(r)->intTreeMainIndex == page && IsOverviewRow(t, r);
        return n;
    }
};

// ---- pages and tree -----------------------------------------------------------------------------

TEST(PageTitles, KeysTitlesAndButtons)
{
    // Keys are a letter and a digit, compared without regard to case. A1 to M1 give titles and
    // button numbers 1 to 13. N1 gives an empty title and button 0. Any other digit, or an empty
    // key, gives "<->" and button 0.
    EXPECT_EQ(PageTitle("A1"), "Page 1: Basic Configuration");
    EXPECT_EQ(PageTitle("c1"), "Page 3: Phase and Ground Settings"); // without regard to case
    EXPECT_EQ(PageTitle("J1"), "Page 10: Security Set Password");
    EXPECT_EQ(PageTitle("M1"), "Page 13: Calibration and Service");
    EXPECT_EQ(PageTitle("N1"), "");
    EXPECT_EQ(PageTitle("A2"), "<->");
    EXPECT_EQ(PageTitle(""), "<->");
    EXPECT_EQ(PageButtonNumber("A1"), 1);
    EXPECT_EQ(PageButtonNumber("m1"), 13);
    EXPECT_EQ(PageButtonNumber("N1"), 0);
    EXPECT_EQ(PageButtonNumber("A2"), 0);
}

TEST_F(StandardProject, TreeHasTheRootEveryPageInOrderAndModifiedLast)
{
    // Tree positions run as follows: 0 is the root, 1 to 13 are the pages, and 14 is Modified with
    // state 29999. Position 15 is past the end, with state -1, and positionOfState maps 29999 back
    // to 14.
    const PageTree tree = BuildPageTree(t);
    ASSERT_EQ(tree.pages.size(), 13u);
    EXPECT_EQ(tree.titleAt(0), "ZRV Parameters");
    EXPECT_EQ(tree.stateAt(0), 0);
    EXPECT_EQ(tree.titleAt(1), "Page 1: Basic Configuration");
    EXPECT_EQ(tree.titleAt(13), "Page 13: Calibration and Service");
    EXPECT_EQ(tree.stateAt(13), 13);
    EXPECT_EQ(tree.titleAt(14), "Modified");
    EXPECT_EQ(tree.stateAt(14), 29999);
    EXPECT_EQ(tree.stateAt(15), -1);
    EXPECT_EQ(tree.positionOfState(29999), 14);
    // pagePosition maps each page button to its tree position. In the standard table each page
    // appears once, so button n goes to position n.
    for (int n = 1; n <= 13; ++n)
        EXPECT_EQ(tree.pagePosition[static_cast<std::size_t>(n - 1)], n);
    // Every row's page number is the state index of its page's node.
    for (int n = 1; n <= t.count(); ++n)
        EXPECT_EQ(tree.pages[static_cast<std::size_t>(t.row(n)->intTreeMainIndex - 1)].key, PageKey(*t.row(n)));
}

TEST(PageTreeOfOwnTable, APageThatComesBackGetsANodeOfItsOwnAndFiltersByItsOwnNumber)
{
    ProjectState state;
    ProgramFlags flags;
    ParameterTable t(state, flags);
    // Rows are added between beginBuild and endBuild and are numbered 1 to 4 in the order added.
    t.beginBuild(true);
    // Pages run A, A, B, A. The fourth row comes back to A after B, so it opens a third node with
    // key A1 and state index 3 instead of joining the first node.
    for (char page : {'A', 'A', 'B', 'A'}) {
        ParameterRowSpec s;
        s.page = QChar::fromLatin1(page);
        s.title = QStringLiteral("Row on ") + QChar::fromLatin1(page);
        s.minimum = 0;
        s.maximum = fx(10);
        t.AddParameterRow(true, s);
    }
    t.endBuild();

    const PageTree tree = BuildPageTree(t);
    ASSERT_EQ(tree.pages.size(), 3u);
    EXPECT_EQ(tree.pages[0].key, "A1");
    EXPECT_EQ(tree.pages[1].key, "B1");
    EXPECT_EQ(tree.pages[2].key, "A1");
    EXPECT_EQ(tree.pages[2].stateIndex, 3);
    EXPECT_EQ(tree.pagePosition[0], 1); // the page button goes to the first appearance
    EXPECT_EQ(tree.pagePosition[1], 2);

    OverviewTable table;
    table.rebuild(t, en);
    OverviewFilter f;
    // Group 3 filters by the node's own number, so only row 4 is shown, even though its key A1
    // matches rows 1 and 2.
    f.group = 3;
    std::vector<int> shown;
    for (const OverviewRow& r : table.rows())
        if (f.accepts(r))
            shown.push_back(r.row);
    EXPECT_EQ(shown, std::vector<int>({4}));
    // Group 1 is the first A node, which holds only rows 1 and 2.
    f.group = 1;
    shown.clear();
    for (const OverviewRow& r : table.rows())
        if (f.accepts(r))
            shown.push_back(r.row);
    EXPECT_EQ(shown, std::vector<int>({1, 2}));
}

// ---- rows ---------------------------------------------------------------------------------------

TEST_F(StandardProject, RowTextsOfNumbersListsAndDisabledValues)
{
    const OverviewRow fla = overviewRow(rowOf("F001"));
    EXPECT_EQ(fla.cell(ocParameterNumber), "F001");
    // The address is shown in decimal, with its hex form and an 'h' in brackets.
    EXPECT_EQ(fla.cell(ocPrmAddressInfo), "1001 (03E9h)");
    EXPECT_EQ(fla.cell(ocTitle), "Motor Full Load Amps (FLA)");
    EXPECT_EQ(fla.cell(ocWorkValue), "100 Amps");
    EXPECT_EQ(fla.cell(ocDefaultSetting), "100 Amps");
    EXPECT_EQ(fla.cell(ocPrmNum), QString::number(rowOf("F001")));
    EXPECT_EQ(fla.cell(ocCtrlMode0), "4");
    EXPECT_EQ(fla.cell(ocCtrlMode7), "4");
    // The search cell joins number, title, value with units, and list text with spaces. FLA has no
    // list text, so the text ends in a space.
    EXPECT_EQ(fla.cell(ocPrmSearch), "F001 Motor Full Load Amps (FLA) 100 Amps ");
    EXPECT_EQ(fla.cell(ocModifiedPrmDef), "0");
    EXPECT_EQ(fla.cell(ocPrmDisplayFlag), "1");
    EXPECT_EQ(fla.cell(ocTreeGroupIndex), "1");
    EXPECT_EQ(fla.cell(ocTreeSubGroupIndex), "1");

    const OverviewRow nema = overviewRow(rowOf("F003"));
    // For a list value, the value cell holds the raw index "1" and the description cell holds its
    // list text "B". The search text carries both.
    EXPECT_EQ(nema.cell(ocWorkValue), "1");
    EXPECT_EQ(nema.cell(ocDescription), "B");
    EXPECT_EQ(nema.cell(ocPrmSearch), "F003 NEMA Design 1 B");

    // Timed Output Time: the default is its disabled value; Off goes without units.
    const OverviewRow timed = overviewRow(rowOf("F056"));
    EXPECT_EQ(timed.cell(ocWorkValue), "Off");
    EXPECT_EQ(timed.cell(ocDefaultSetting), "Off");
    set("F056", 20);
    // After 20 is written, the value gains its unit and the row counts as modified against its
    // default.
    const OverviewRow timed20 = overviewRow(rowOf("F056"));
    EXPECT_EQ(timed20.cell(ocWorkValue), "20 sec");
    EXPECT_EQ(timed20.cell(ocModifiedPrmDef), "1");

    // Advanced rows carry the factory access code in the mode columns, never in the last one.
    const OverviewRow trim = overviewRow(rowOf("F908"));
    EXPECT_TRUE(trim.advanced);
    EXPECT_EQ(trim.cell(ocCtrlMode0), "F");
    EXPECT_EQ(trim.cell(ocCtrlMode6), "F");
    EXPECT_EQ(trim.cell(ocCtrlMode7), "4");
}

TEST_F(StandardProject, ModifiedFlagsCompareTheThreeValueTexts)
{
    const int fla = rowOf("F001");
    // Only the starter column changes to 120. The working value still equals the default, so
    // PrmDef stays "0" while both comparisons involving the drive setting turn to "1".
    t.SetValue(fla, ReadColumn, fx(120), false);
    OverviewRow r = overviewRow(fla);
    EXPECT_EQ(r.cell(ocDriveSetting), "120 Amps");
    EXPECT_EQ(r.cell(ocModifiedPrmDef), "0");
    EXPECT_EQ(r.cell(ocModifiedDrvDef), "1");
    EXPECT_EQ(r.cell(ocModifiedPrmDrv), "1");

    set("F001", 120);
    // Now the working value is 120 too. It differs from the default but equals the drive setting,
    // so the two flags swap.
    r = overviewRow(fla);
    EXPECT_EQ(r.cell(ocModifiedPrmDef), "1");
    EXPECT_EQ(r.cell(ocModifiedPrmDrv), "0");

    // A read-only row shows "--" for its default and never counts as modified.
    t.row(fla)->MONITOR_ONLY = true;
    r = overviewRow(fla);
    EXPECT_EQ(r.cell(ocDefaultSetting), "--");
    // The display flag reads "2" for a read-only row, against "1" for the editable FLA row above.
    EXPECT_EQ(r.cell(ocPrmDisplayFlag), "2");
    EXPECT_EQ(r.cell(ocModifiedPrmDef), "0");
    EXPECT_EQ(r.cell(ocModifiedDrvDef), "0");
    EXPECT_EQ(r.cell(ocModifiedPrmDrv), "0");
}

TEST_F(StandardProject, ListedRowsLeaveOutContinuationRowsAndOtherFirmware)
{
    OverviewTable table;
    table.rebuild(t, en);
    // The expected count is the rows present in the selected firmware, leaving out continuation
    // rows.
    int expected = 0;
    for (int n = 1; n <= t.count(); ++n)
        expected += (t.ExistsInFirmware(n) && !t.row(n)->IsContinuation) ? 1 : 0;
    EXPECT_EQ(table.size(), expected);
    const int name = rowOf("F851"); // "Name Ext. Input #1", text over 8 registers
    EXPECT_GE(table.positionOfRow(name), 0);
    // The row right after the text parameter is one of its continuation rows, so it has no
    // position in the table.
    EXPECT_EQ(table.positionOfRow(name + 1), -1);

    // A row of another application is not listed.
    t.row(rowOf("F002"))->APPLICATION_ID.reset(1);
    // The table is rebuilt from scratch, and F002's changed application id now keeps it out.
    table.rebuild(t, en);
    EXPECT_EQ(table.positionOfRow(rowOf("F002")), -1);
}

// ---- filters ------------------------------------------------------------------------------------

std::vector<int> accepted(const OverviewTable& table, const OverviewFilter& f)
{
    // Collects table row numbers, not positions, of the rows the filter accepts, in table order.
    std::vector<int> out;
    for (const OverviewRow& r : table.rows())
        if (f.accepts(r))
            out.push_back(r.row);
    return out;
}

TEST_F(StandardProject, FiltersOfPagesModifiedAndSearch)
{
    set("F001", 120);
    set("F908", 150); // advanced, page 13
    OverviewTable table;
    table.rebuild(t, en);

    // count builds a filter from view kind, group, search text and factory mode, and returns the
    // accepted row numbers.
    auto count = [&](int kind, int group, const char* search, bool factory) {
        OverviewFilter f;
        f.viewKind = kind;
        f.group = group;
        f.searchText = QString::fromUtf8(search);
        f.factoryMode = factory;
        return accepted(table, f);
    };
    // Advanced rows are counted overall and on page 13. The expected view sizes then subtract what
    // is hidden outside factory mode.
    int advanced = 0, pageM = 0, pageMAdvanced = 0;
    for (const OverviewRow& r : table.rows()) {
        advanced += r.advanced;
        pageM += r.treeGroup == 13;
        pageMAdvanced += r.treeGroup == 13 && r.advanced;
    }
    ASSERT_GT(advanced, 0);

    const std::size_t pageA = pageRows(1);
    EXPECT_EQ(count(ovkPages, 1, "", false).size(), pageA);
    // Group 0 in the page view means every page. Outside factory mode that leaves out every
    // advanced row; in factory mode all rows are listed.
    EXPECT_EQ(count(ovkPages, 0, "", false).size(), static_cast<std::size_t>(table.size() - advanced));
    EXPECT_EQ(count(ovkPages, 0, "", true).size(), static_cast<std::size_t>(table.size()));
    EXPECT_EQ(count(ovkPages, 13, "", false).size(), static_cast<std::size_t>(pageM - pageMAdvanced));
    EXPECT_EQ(count(ovkPages, 13, "", true).size(), static_cast<std::size_t>(pageM));
    // The comparison view filters like the page view.
    EXPECT_EQ(count(ovkComparison, 1, "", false).size(), pageA);

    // Modified: both changes, the advanced one too, whatever the page and the access level.
    const auto modified = count(ovkModified, 1, "", false);
    // The modified view ignores group 1 and the access level, and lists both changed rows in table
    // order.
    EXPECT_EQ(modified, std::vector<int>({rowOf("F001"), rowOf("F908")}));

    // Search: any case, in number, title, value, units or list text; advanced rows stay hidden.
    const auto current = count(ovkSearch, 1, "current", false);
    EXPECT_FALSE(current.empty());
    for (int n : current) {
        EXPECT_TRUE(table.at(table.positionOfRow(n)).cell(ocPrmSearch).contains("CURRENT", Qt::CaseInsensitive));
        EXPECT_FALSE(t.row(n)->ADVANCED);
    }
    // "unit maximum" matches only the advanced F908's search text, so it finds nothing outside
    // factory mode and F908 first in factory mode.
    EXPECT_EQ(count(ovkSearch, 1, "unit maximum", false).size(), 0u);
    EXPECT_EQ(count(ovkSearch, 1, "unit maximum", true).front(), rowOf("F908"));
    // Matching takes in the value text with its units, so "120 amps" in lower case finds only the
    // row set to 120.
    EXPECT_EQ(count(ovkSearch, 1, "120 amps", false), std::vector<int>({rowOf("F001")}));
    // A parameter number as search text finds just that row.
    EXPECT_EQ(count(ovkSearch, 1, "F003", false), std::vector<int>({rowOf("F003")}));
    // An empty search hides nothing but the advanced rows.
    EXPECT_EQ(count(ovkSearch, 1, "", false).size(), static_cast<std::size_t>(table.size() - advanced));
    // A terminal's text matches as written: output #2 does not bring in output #1's rows.
    for (int n : count(ovkSearch, 1, "Analog Output #2", false))
        EXPECT_TRUE(t.row(n)->Title.startsWith("Analog Output #2")) << t.row(n)->Title.toStdString();
    EXPECT_EQ(count(ovkSearch, 1, "Analog Output #2", false).size(), 3u);
}

// ---- colours ------------------------------------------------------------------------------------

TEST_F(StandardProject, CellColoursFollowModifiedStarterAndReadOnly)
{
    const int fla = rowOf("F001");
    // A starter value equal to FLA's default of 100 leaves no difference in any column, so every
    // cell is plain.
    t.SetValue(fla, ReadColumn, fx(100), false);
    OverviewRow r = overviewRow(fla);
    for (int c = 0; c < ocColumnCount; ++c)
        EXPECT_EQ(OverviewCellStyleOf(r, c), ocsPlain) << c;

    set("F001", 120);
    r = overviewRow(fla);
    // Working is 120 against a default of 100, so the value cell is marked modified. The starter's
    // 100 differs from the working 120, so the drive cell is marked as differing. Title and
    // default stay plain.
    EXPECT_EQ(OverviewCellStyleOf(r, ocWorkValue), ocsModified);
    EXPECT_EQ(OverviewCellStyleOf(r, ocDriveSetting), ocsStarterDiffers);
    EXPECT_EQ(OverviewCellStyleOf(r, ocTitle), ocsPlain);
    EXPECT_EQ(OverviewCellStyleOf(r, ocDefaultSetting), ocsPlain);

    // Read-only outranks the other styles on number, title and value cells. The address cell stays
    // plain.
    t.row(fla)->MONITOR_ONLY = true;
    r = overviewRow(fla);
    EXPECT_EQ(OverviewCellStyleOf(r, ocParameterNumber), ocsMonitorOnly);
    EXPECT_EQ(OverviewCellStyleOf(r, ocTitle), ocsMonitorOnly);
    EXPECT_EQ(OverviewCellStyleOf(r, ocWorkValue), ocsMonitorOnly);
    EXPECT_EQ(OverviewCellStyleOf(r, ocPrmAddressInfo), ocsPlain);

    EXPECT_EQ(OverviewCellColours(ocsModified).foreground, 0xFFFFFFFFu);
    EXPECT_EQ((OverviewCellColours(ocsModified).background >> 16) & 0xFF, 0xD0u); // red
    EXPECT_EQ(OverviewCellColours(ocsStarterDiffers).foreground, 0xFF000000u);
    EXPECT_EQ(OverviewCellColours(ocsPlain).background, 0u);
}

// ---- the Qt models ------------------------------------------------------------------------------

struct ChangedRows {
    // Each dataChanged signal is recorded as a first and last row. The lambda also asserts that
    // every signal spans all columns, from 0 to the last.
    std::vector<std::pair<int, int>> runs;
    void connect(OverviewModel& m)
    {
        QObject::connect(&m, &QAbstractItemModel::dataChanged, &m, [this](const QModelIndex& a, const QModelIndex& b) {
            EXPECT_EQ(a.column(), 0);
            EXPECT_EQ(b.column(), ocColumnCount - 1);
            runs.emplace_back(a.row(), b.row());
        });
    }
};

TEST_F(StandardProject, RefreshRepaintsExactlyTheMarkedRows)
{
    OverviewModel model(t);
    model.rebuild();
    ChangedRows changed;
    changed.connect(model);
    // A freshly rebuilt model has no marked rows, so the first refresh returns 0 and emits
    // nothing.
    EXPECT_EQ(model.refreshMarked(), 0);
    EXPECT_TRUE(changed.runs.empty());

    set("F001", 120);
    set("F002", 1.2);
    set("F021", 40);
    const int name = rowOf("F851");
    // A continuation row of the text parameter F851 is changed and marked. The repaint falls on
    // the parameter's own listed row, since continuation rows are not listed.
    t.row(name + 3)->Value_Index[ReadColumn] = fx(0x4142); // a continuation row of a text value
    t.row(name + 3)->Refresh_Prm = true;
    // Four rows are marked: F001, F002, F021 and the text parameter. F001 and F002 sit next to
    // each other, so one signal covers both. That is why three signals carry four rows.
    EXPECT_EQ(model.refreshMarked(), 4);
    const int pFla = model.table().positionOfRow(rowOf("F001"));
    const int pJog = model.table().positionOfRow(rowOf("F021"));
    const int pName = model.table().positionOfRow(name);
    ASSERT_EQ(changed.runs.size(), 3u);
    EXPECT_EQ(changed.runs[0], std::make_pair(pFla, pFla + 1)); // neighbours in one signal
    EXPECT_EQ(changed.runs[1], std::make_pair(pJog, pJog));
    EXPECT_EQ(changed.runs[2], std::make_pair(pName, pName));
    EXPECT_EQ(model.index(pFla, ocWorkValue).data().toString(), "120 Amps");
    EXPECT_EQ(model.index(pFla, ocWorkValue).data(OverviewModel::CellStyleRole).toInt(), ocsModified);
    // The value cell's tooltip names the default value as text.
    EXPECT_EQ(model.index(pFla, ocWorkValue).data(Qt::ToolTipRole).toString(), "Default: 100 Amps");

    // Marks are lowered: nothing more to repaint. Back to the default clears the red at once.
    changed.runs.clear();
    EXPECT_EQ(model.refreshMarked(), 0);
    set("F001", 100);
    // Writing back 100 marks FLA again. After the repaint its value cell is plain and its modified
    // flag is "0".
    EXPECT_EQ(model.refreshMarked(), 1);
    EXPECT_EQ(model.index(pFla, ocWorkValue).data(OverviewModel::CellStyleRole).toInt(), ocsPlain);
    EXPECT_EQ(model.index(pFla, ocModifiedPrmDef).data().toString(), "0");
}

TEST_F(StandardProject, ModelHeadersRolesAndTreeModel)
{
    OverviewModel model(t);
    model.rebuild();
    EXPECT_EQ(model.columnCount(), ocColumnCount);
    // These are the first seven column captions, in column order.
    const QStringList captions = {"No.",  "Address", "Parameter", "Program Setting", "ZRV Setting", "Info (Program)",
                                  "Info (ZRV)"};
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
    EXPECT_EQ(model.headerData(ocDefaultSetting, Qt::Horizontal).toString(), "Default");
    EXPECT_EQ(model.headerData(ocModifiedPrmDef, Qt::Horizontal).toString(), "Modified");
    // Custom header roles give a column's internal name, whether it is a starter column and
    // whether the grid hides it. The search column is hidden and the title column is not.
    EXPECT_EQ(model.headerData(ocDriveSetting, Qt::Horizontal, OverviewModel::ColumnNameRole).toString(), "DriveSetting");
    EXPECT_TRUE(model.headerData(ocDriveSetting, Qt::Horizontal, OverviewModel::StarterColumnRole).toBool());
    EXPECT_TRUE(model.headerData(ocPrmSearch, Qt::Horizontal, OverviewModel::HiddenColumnRole).toBool());
    EXPECT_FALSE(model.headerData(ocTitle, Qt::Horizontal, OverviewModel::HiddenColumnRole).toBool());
    // Column names are looked up as strings, and an unknown name gives -1.
    EXPECT_EQ(OverviewColumnByName("MODIFIED_FLAG_PRM_DRV"), ocModifiedPrmDrv);
    EXPECT_EQ(OverviewColumnByName("nothing"), -1);
    // Value cells are not editable in place.
    EXPECT_FALSE(model.flags(model.index(0, ocWorkValue)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.indexOfParameter(rowOf("F001")).data(OverviewModel::RowNumberRole).toInt(), rowOf("F001"));

    PageTreeModel tree;
    tree.rebuild(t);
    // The tree model has one top-level root with fourteen children: the thirteen pages, then
    // Modified at child row 13.
    EXPECT_EQ(tree.rowCount(), 1);
    const QModelIndex root = tree.index(0, 0);
    EXPECT_EQ(root.data().toString(), "ZRV Parameters");
    EXPECT_EQ(tree.rowCount(root), 14);
    EXPECT_EQ(tree.index(13, 0, root).data().toString(), "Modified");
    EXPECT_EQ(tree.index(13, 0, root).data(PageTreeModel::StateIndexRole).toInt(), 29999);
    // nodeAt takes the flat tree position used by PageTree, so 3 is page 3 and 15, past the end,
    // gives an invalid index.
    EXPECT_EQ(tree.nodeAt(3).data().toString(), "Page 3: Phase and Ground Settings");
    EXPECT_EQ(tree.parent(tree.nodeAt(3)), root);
    EXPECT_EQ(tree.positionOf(tree.nodeAt(14)), 14);
    EXPECT_FALSE(tree.nodeAt(15).isValid());
}

// ---- the screen logic ---------------------------------------------------------------------------

struct OverviewLogic : StandardProject {
    // This fixture puts a ParameterOverview on the project with a scripted prompter. Its editor
    // and screen hooks are replaced with recorders.
    ScriptedPrompter prompter;
    ParameterOverview overview{project, prompter};
    std::vector<std::pair<int, bool>> editorRuns;
    int screenShows = 0;

    void SetUp() override
    {
        StandardProject::SetUp();
        // runEditor records the row and the highlight flag instead of opening an editor.
        // showParameterScreen counts how often the overview asks to be shown.
        overview.runEditor = [this](int row, bool highlight) { editorRuns.emplace_back(row, highlight); };
        overview.showParameterScreen = [this] { ++screenShows; };
        // catalogueRebuilt runs last, once the hooks are in place, and builds the first view.
        overview.catalogueRebuilt();
    }
    std::vector<int> shownRows() const
    {
        // Reads the table row number behind each proxy row, in display order, which is what the
        // grid shows.
        std::vector<int> out;
        for (int r = 0; r < overview.proxy()->rowCount(); ++r)
            out.push_back(overview.proxy()->parameterRowAt(r));
        return out;
    }
};

TEST_F(OverviewLogic, AfterARebuildTheFirstPageIsShownAndNothingIsSelected)
{
    // Tree position 1 is page 1. A selected row of 0 means none, distinct from the -1 produced by
    // an invalid focus text below.
    EXPECT_EQ(overview.selectedNode(), 1);
    EXPECT_EQ(overview.SelectedParameterRow(), 0);
    EXPECT_EQ(overview.viewKind(), ovkPages);
    EXPECT_EQ(overview.proxy()->rowCount(), static_cast<int>(pageRows(1)));
    EXPECT_EQ(overview.viewCaption(), "Page 1: Basic Configuration");
}

TEST_F(OverviewLogic, TreeClicksChoosePagesRootAndModified)
{
    // Clicking a page node enables editing and narrows the view to rows whose page key is C1.
    overview.ParameterGroupTreeClick(3);
    EXPECT_TRUE(overview.editEnabled());
    EXPECT_EQ(overview.selectedGroup(), 3);
    for (int n : shownRows())
        EXPECT_EQ(PageKey(*t.row(n)), "C1");

    // The root node lists every page, which is more than 400 rows in the standard table.
    overview.ParameterGroupTreeClick(0);
    EXPECT_GT(overview.proxy()->rowCount(), 400);
    EXPECT_EQ(overview.viewCaption(), "ZRV Parameters: all pages");

    set("F004", 20);
    // Node 14 is Modified. F004, set to 20, is the only changed row.
    overview.ParameterGroupTreeClick(14);
    EXPECT_EQ(overview.viewKind(), ovkModified);
    EXPECT_EQ(shownRows(), std::vector<int>({rowOf("F004")}));
    EXPECT_EQ(overview.viewCaption(), "Modified Parameters");

    overview.ParameterGroupTreeClick(99); // no such node: ignored
    EXPECT_EQ(overview.viewKind(), ovkModified);
}

TEST_F(OverviewLogic, CommandsParametersAndModified)
{
    set("F908", 150); // advanced and changed
    // The starter columns are shown first. The later MemorySettings1Click then has them to hide
    // and a report panel to close.
    overview.Show_drive_setting_overview();
    EXPECT_TRUE(overview.starterColumnsShown());
    int panelCloses = 0;
    QObject::connect(&overview, &ParameterOverview::reportPanelCloseRequested, [&] { ++panelCloses; });
    std::vector<int> selected;
    QObject::connect(&overview, &ParameterOverview::treeNodeSelected, [&](int p) { selected.push_back(p); });

    // The Modified command selects node 14, lists the advanced F908, emits treeNodeSelected with
    // 14, and asks for the parameter screen once.
    overview.ModifiedParametersClick();
    EXPECT_EQ(overview.viewKind(), ovkModified);
    EXPECT_EQ(overview.selectedNode(), 14);
    EXPECT_EQ(shownRows(), std::vector<int>({rowOf("F908")})); // listed outside factory mode too
    EXPECT_EQ(screenShows, 1);

    // MemorySettings1Click hides the starter columns, asks once for the report panel to close, and
    // goes back to page 1. It emits 1 as the selected node, so the log reads 14 then 1.
    overview.MemorySettings1Click();
    EXPECT_FALSE(overview.starterColumnsShown());
    EXPECT_EQ(panelCloses, 1);
    EXPECT_EQ(overview.viewKind(), ovkPages);
    EXPECT_EQ(overview.selectedNode(), 1);
    EXPECT_EQ(selected, std::vector<int>({14, 1}));
    EXPECT_EQ(overview.proxy()->rowCount(), static_cast<int>(pageRows(1)));
    EXPECT_EQ(screenShows, 2);

    // showPage(6) selects node 6, whose rows have key F1, and counts as a third showing.
    overview.showPage(6);
    EXPECT_EQ(overview.selectedNode(), 6);
    for (int n : shownRows())
        EXPECT_EQ(PageKey(*t.row(n)), "F1");
    EXPECT_EQ(screenShows, 3);
}

TEST_F(OverviewLogic, SearchBoxFiltersAtOnceAndLeavingKeepsTheSearch)
{
    std::vector<QString> texts;
    QObject::connect(&overview, &ParameterOverview::searchTextChanged, [&](const QString& s) { texts.push_back(s); });
    // Entering the search box switches to the search view. With no text yet, the view lists more
    // than 400 rows.
    overview.searchBoxEntered();
    EXPECT_EQ(overview.viewKind(), ovkSearch);
    const int all = overview.proxy()->rowCount();
    EXPECT_GT(all, 400);

    // Each edit filters at once, puts the text in quotes in the caption, and emits
    // searchTextChanged.
    overview.searchTextEdited("Tach");
    EXPECT_EQ(overview.viewCaption(), "Search: \"Tach\"");
    const int tach = overview.proxy()->rowCount();
    EXPECT_GT(tach, 5);
    EXPECT_LT(tach, all);
    // Leaving the box keeps the search view and its filtered rows.
    overview.searchBoxLeft();
    EXPECT_EQ(overview.viewKind(), ovkSearch);
    EXPECT_EQ(overview.proxy()->rowCount(), tach);

    // applySearch sets the text as a typed edit would, and adds the second signal.
    overview.applySearch("Input #3");
    EXPECT_EQ(overview.searchText(), "Input #3");
    for (int n : shownRows())
        EXPECT_TRUE(overview.model()->indexOfParameter(n, ocPrmSearch).data().toString().contains("Input #3"));
    EXPECT_EQ(texts, std::vector<QString>({"Tach", "Input #3"}));

    // A tree click goes back to the pages.
    overview.ParameterGroupTreeClick(2);
    EXPECT_EQ(overview.viewKind(), ovkPages);
}

TEST_F(OverviewLogic, OpeningTheEditorChecksSelectionAccessAndReadOnly)
{
    // With nothing selected, the editor does not run and the prompter shows a message.
    overview.Edit_ParameterClick();
    EXPECT_EQ(prompter.texts(), QStringList({"Please select parameter from overview."}));

    // The focused record text is read as a row number. "x" does not parse and 0 is no row, so both
    // leave -1.
    overview.ParameterFocusedRecordChanged("x");
    EXPECT_EQ(overview.SelectedParameterRow(), -1);
    overview.ParameterFocusedRecordChanged("0");
    EXPECT_EQ(overview.SelectedParameterRow(), -1);
    overview.ParameterFocusedRecordChanged(QString::number(rowOf("F002")));
    EXPECT_EQ(overview.SelectedParameterRow(), rowOf("F002"));
    // With F002 selected, the editor runs once with highlight false.
    overview.Edit_ParameterClick();
    ASSERT_EQ(editorRuns.size(), 1u);
    EXPECT_EQ(editorRuns[0], std::make_pair(rowOf("F002"), false));

    // Outside factory mode the advanced F908 gives the factory access message. F003, made
    // read-only, gives the read-only message. Neither runs the editor, and every message is of the
    // information kind.
    overview.ParameterCellDblClick(rowOf("F908"));
    t.row(rowOf("F003"))->MONITOR_ONLY = true;
    overview.ParameterCellDblClick(rowOf("F003"));
    EXPECT_EQ(prompter.texts(), QStringList({"Please select parameter from overview.",
                                             "The selected parameter requires factory access.",
                                             "The selected parameter is read-only and cannot be modified."}));
    EXPECT_EQ(editorRuns.size(), 1u);
    for (const auto& m : prompter.messages)
        EXPECT_EQ(m.kind, MsgKind::Information);

    // In factory mode openEditor accepts the advanced row, returns true and passes the highlight
    // flag through.
    project.flags.FactoryMode = true;
    EXPECT_TRUE(overview.openEditor(rowOf("F908"), true));
    EXPECT_EQ(editorRuns.back(), std::make_pair(rowOf("F908"), true));
}

TEST_F(OverviewLogic, TheEditorsChangesAreRepaintedWhenItCloses)
{
    ChangedRows changed;
    changed.connect(*overview.model());
    overview.runEditor = [this](int row, bool) { t.SetValue(row, t.state().ControlModeColumn, fx(125), true); };
    overview.ParameterCellDblClick(rowOf("F001"));
    ASSERT_EQ(changed.runs.size(), 1u);
    const int p = overview.model()->table().positionOfRow(rowOf("F001"));
    EXPECT_EQ(changed.runs[0], std::make_pair(p, p));
    EXPECT_EQ(overview.model()->index(p, ocWorkValue).data().toString(), "125 Amps");
}

TEST_F(OverviewLogic, FactoryModeShowsAdvancedRowsAtTheNextRefresh)
{
    overview.ParameterGroupTreeClick(13);
    const int outside = overview.proxy()->rowCount();
    project.flags.FactoryMode = true;
    // Setting FactoryMode alone does not change the view. The extra advanced rows on page 13 show
    // only after refresh.
    overview.refresh();
    EXPECT_GT(overview.proxy()->rowCount(), outside);
}

// Beside the starter's values: the differences alone on request, ticks only where the two differ,
// and "Take selected" brings the ticked starter values into the project, a value over two
// registers whole.
TEST_F(OverviewLogic, ComparisonFilterTicksAndTakeSelected)
{
    // Copying the control-mode column into the read column makes the starter match the project, so
    // only the rows changed below differ.
    t.CopyColumnAll(project.state.ControlModeColumn, ReadColumn); // the starter holds the project
    overview.showStarterValues(ovkComparison);
    overview.ParameterGroupTreeClick(0); // every page
    std::vector<int> ratings;
    // Rating rows are skipped when choosing rows to change, along with read-only rows.
    for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                                  deiTemperatureUnits, deiMotorFla, deiMotorFla2})
        ratings.push_back(t.roleRow(role));
    int plain = -1, wide = -1;
    for (int n : shownRows()) {
        const PRM_REC* r = t.row(n);
        if (r->MONITOR_ONLY || std::find(ratings.begin(), ratings.end(), n) != ratings.end())
            continue;
        // plain is the first edit-type 0 row over one register whose maximum differs from its
        // working value, so writing the maximum as the starter value creates a difference. wide is
        // the first multi-register type spanning two registers.
        if (plain < 0 && r->EDIT_TYPE == 0 && t.registerSpan(n) == 1 && r->maximum() != t.GetValue(n, 0))
            plain = n;
        if (wide < 0 && typeIsMultiRegister(r->EDIT_TYPE) && t.registerSpan(n) == 2)
            wide = n;
    }
    ASSERT_GT(plain, 0);
    t.SetValue(plain, ReadColumn, t.row(plain)->maximum(), false);
    std::vector<int> differing{plain};
    fixed_t wideValue = 0;
    if (wide > 0) { // a value above 65535 needs both of its registers
        // 70000 is chosen unless the row already holds it, then 70001. Either way the starter
        // value differs and exceeds 65535.
        wideValue = t.GetValue(wide, 0) == fx(70000) ? fx(70001) : fx(70000);
        t.SetValue(wide, ReadColumn, wideValue, false);
        differing.push_back(wide);
    }
    // shownRows reports in table order, so the expected rows are sorted to compare.
    std::sort(differing.begin(), differing.end());
    // ProjectModified is cleared here, so the flag checked after Take selected can only have been
    // set by that command.
    project.state.ProjectModified = false;
    overview.refresh();

    const int same = rowOf("F002");
    // A row that project and starter hold alike cannot be ticked, and its drive cell has no check
    // box.
    EXPECT_FALSE(overview.model()->setTicked(same, true)); // both hold it alike
    EXPECT_FALSE(overview.model()->flags(overview.model()->indexOfParameter(same, ocDriveSetting))
                 & Qt::ItemIsUserCheckable);
    // With differences only, the view lists just the changed rows, and differenceCount counts
    // them.
    overview.setDifferencesOnly(true);
    EXPECT_EQ(shownRows(), differing);
    EXPECT_EQ(overview.differenceCount(), static_cast<int>(differing.size()));

    // Ticked through the check box of the "ZRV Setting" cell, as the grid does.
    for (int n : differing)
        EXPECT_TRUE(overview.model()->setData(overview.model()->indexOfParameter(n, ocDriveSetting), Qt::Checked,
                                              Qt::CheckStateRole));
    EXPECT_EQ(overview.model()->tickedRows(), differing);
    // Take selected copies each ticked starter value into column 0, the wide one whole, and sets
    // ProjectModified. The differences then vanish, and the ticks with them.
    EXPECT_TRUE(overview.TakeSelectedClick());
    EXPECT_EQ(t.GetValue(plain, 0), t.row(plain)->maximum());
    if (wide > 0) {
        EXPECT_EQ(t.GetValue(wide, 0), wideValue);
    }
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_TRUE(shownRows().empty());                      // nothing differs any more
    EXPECT_TRUE(overview.model()->tickedRows().empty()); // and the ticks went with the differences

    // Nothing ticked: a message, nothing moved.
    EXPECT_FALSE(overview.WriteSelectedClick());
    EXPECT_FALSE(overview.TakeSelectedClick());
    EXPECT_EQ(prompter.texts(), QStringList({kTickDifferencesText, kTickDifferencesText}));

    // The overview by its command: no starter columns, no filter, no ticks.
    t.SetValue(plain, ReadColumn, fx(0), false);
    // Back in the plain overview, differences-only is off. Ticking is refused even though plain
    // now differs, and differences-only cannot be switched on.
    overview.MemorySettings1Click();
    EXPECT_FALSE(overview.differencesOnly());
    EXPECT_FALSE(overview.model()->setTicked(plain, true));
    overview.setDifferencesOnly(true); // only beside the starter's values
    EXPECT_FALSE(overview.differencesOnly());
}

} // namespace

namespace {

// Parameter rows of a report's lines (headings left out), by their title column.
QStringList reportTitles(const PrmReportLines& lines)
{
    // Walks the report lines by index, skips heading lines, and collects the title column.
    QStringList out;
    for (int n = 0; n < lines.count(); ++n)
        if (!lines.heading[static_cast<std::size_t>(n)])
            out << lines.title[n];
    return out;
}

QStringList shownTitles(const ParameterOverview& overview, const ParameterTable& t)
{
    // Collects the titles of the rows the overview's proxy shows, in display order.
    QStringList out;
    for (int r = 0; r < overview.proxy()->rowCount(); ++r)
        out << t.row(overview.proxy()->parameterRowAt(r))->Title;
    return out;
}

// The comparison counts the differences of the whole project, not those of the page on screen;
// its report stays the comparison after a page click, follows "Differences only" and names the
// differences the access level hides; the modified view and its report list the same rows.
TEST_F(OverviewLogic, ComparisonBarAndReportSpeakOfTheWholeProject)
{
    t.CopyColumnAll(project.state.ControlModeColumn, ReadColumn);
    // One ordinary difference off page 1, one on an advanced parameter (hidden outside factory mode).
    int plain = -1, advanced = -1;
    // The loop scans for single-register edit-type 0 rows that are off page A, not read-only and
    // not at their maximum. It takes the first non-advanced one enabled in the current control
    // mode and the first advanced one.
    for (int n = 1; n <= t.count(); ++n) {
        const PRM_REC* r = t.row(n);
        if (!IsOverviewRow(t, n) || r->MONITOR_ONLY || r->EDIT_TYPE != 0 || t.registerSpan(n) != 1
            || r->maximum() == t.GetValue(n, 0) || r->Menu == QLatin1Char('A'))
            continue;
        if (plain < 0 && r->ADVANCED < 1 && t.EnabledInMode(n, project.state.ControlModeColumn))
            plain = n;
        if (advanced < 0 && r->ADVANCED >= 1)
            advanced = n;
    }
    ASSERT_GT(plain, 0);
    ASSERT_GT(advanced, 0);
    // Starter values at the maximum make exactly two differences, neither of them on page 1.
    t.SetValue(plain, ReadColumn, t.row(plain)->maximum(), false);
    t.SetValue(advanced, ReadColumn, t.row(advanced)->maximum(), false);
    overview.showStarterValues(ovkComparison);
    overview.ParameterGroupTreeClick(1); // page 1 holds neither

    // differenceCount counts only the rows on screen, while comparisonCount covers the whole
    // project. There the advanced row counts as hidden.
    EXPECT_EQ(overview.differenceCount(), 0);
    const auto count = overview.comparisonCount();
    EXPECT_EQ(count.total, 2);
    EXPECT_EQ(count.hidden, 1);

    // The report after the page click is still the comparison, of every page.
    const PrmReportLines all = Initialize_Print_Overview(t, overview.reportFilter(), overview.starterColumnsShown());
    const report::Report r = PrmReport(project, overview.reportFilter(), overview.starterColumnsShown());
    EXPECT_EQ(r.title, QStringLiteral("Parameters Comparison"));
    EXPECT_GT(reportTitles(all).size(), 100);
    // The hidden one is named under its own heading at the end.
    ASSERT_GE(all.count(), 2);
    // The second-to-last line is the heading for hidden differences, and the last line names the
    // advanced row.
    EXPECT_TRUE(all.heading[static_cast<std::size_t>(all.count() - 2)]);
    EXPECT_TRUE(all.prm[all.count() - 2].contains(kPrmHiddenDifferencesHeading));
    EXPECT_TRUE(all.title.last().contains(t.row(advanced)->Title));

    // "Differences only": the report lists the one shown difference, then the hidden one.
    overview.ParameterGroupTreeClick(0);
    // With every page and differences only, the report's parameter lines are the shown difference,
    // then the hidden one.
    overview.setDifferencesOnly(true);
    const PrmReportLines diff = Initialize_Print_Overview(t, overview.reportFilter(), overview.starterColumnsShown());
    const QStringList titles = reportTitles(diff);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].contains(t.row(plain)->Title));
    EXPECT_TRUE(titles[1].contains(t.row(advanced)->Title));

    // In factory mode nothing is hidden.
    project.flags.FactoryMode = true;
    // In factory mode no difference counts as hidden. The flag is then reset so the remaining
    // checks run outside it.
    EXPECT_EQ(overview.comparisonCount().hidden, 0);
    project.flags.FactoryMode = false;

    // The report by view kind (zrv-cli's comparison report) names hidden differences too.
    const PrmReportLines cli = Initialize_Print_Overview(t, ovkComparison);
    // A report built from the comparison view kind alone also ends with the hidden advanced row.
    EXPECT_TRUE(cli.title.last().contains(t.row(advanced)->Title));

    // Modified view: the report lists exactly the rows on screen, advanced ones included.
    overview.MemorySettings1Click();
    // After the plain overview is back, both rows' working values are set to their maximum, so
    // both count as modified.
    t.SetValue(plain, 0, t.row(plain)->maximum(), true);
    t.SetValue(advanced, 0, t.row(advanced)->maximum(), true);
    overview.ModifiedParametersClick();
    const PrmReportLines modified = Initialize_Print_Overview(t, overview.reportFilter(), overview.starterColumnsShown());
    // The modified report lists the same titles, in the same order, as the grid, including the
    // advanced row.
    EXPECT_EQ(reportTitles(modified), shownTitles(overview, t));
    EXPECT_TRUE(reportTitles(modified).contains(t.row(advanced)->Title));
}

} // namespace

namespace {

// The edit history: each editor run and "Take selected" is one named step; undo and redo put
// the values back as edits; a new edit drops what was undone; another catalogue clears it.
TEST_F(OverviewLogic, UndoAndRedoOfEditorRunsAndTakeSelected)
{
    // Each time the history applies a step, the applied callback runs; the counter checks that
    // undo triggers it exactly once.
    ParameterUndo undo(project);
    int refreshed = 0;
    undo.applied = [&] { ++refreshed; };
    overview.setUndo(&undo);
    const int fla = rowOf("F001");
    // The working value's text before the edit goes into the step's name, followed by an arrow and
    // the new value 125.
    const QString before = ParameterInfo(t, fla, pvsWorking).Prm_Value;
    overview.runEditor = [&](int row, bool) { t.SetValue(row, t.state().ControlModeColumn, fx(125), true); };
    overview.ParameterCellDblClick(fla);
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoText(), QStringLiteral("Undo %1 %2 \u2192 125").arg(t.row(fla)->Title, before));

    // An editor run that changes nothing adds no step.
    overview.runEditor = [](int, bool) {};
    // An editor run that writes nothing adds no step, so the count stays at 1.
    overview.ParameterCellDblClick(fla);
    EXPECT_EQ(undo.count(), 1);

    // ProjectModified is cleared so that the undo is seen to set it. Undo restores the old text
    // and calls applied once.
    project.state.ProjectModified = false;
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(ParameterInfo(t, fla, pvsWorking).Prm_Value, before);
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoText(), QStringLiteral("Redo %1 %2 \u2192 125").arg(t.row(fla)->Title, before));
    // Redo writes 125 back into column 0.
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(t.GetValue(fla, 0), fx(125));

    // "Take selected" of two parameters: one step named after the command.
    t.CopyColumnAll(project.state.ControlModeColumn, ReadColumn);
    overview.showStarterValues(ovkComparison);
    overview.ParameterGroupTreeClick(0);
    std::vector<int> picked;
    // Two single-register edit-type 0 rows other than FLA, neither read-only, get their maximum as
    // starter value. That gives two differences to tick.
    for (int n : shownRows()) {
        const PRM_REC* r = t.row(n);
        if (picked.size() < 2 && !r->MONITOR_ONLY && r->EDIT_TYPE == 0 && t.registerSpan(n) == 1 && n != fla
            && r->maximum() != t.GetValue(n, 0)) {
            t.SetValue(n, ReadColumn, r->maximum(), false);
            picked.push_back(n);
        }
    }
    ASSERT_EQ(picked.size(), 2u);
    overview.refresh();
    for (int n : picked)
        ASSERT_TRUE(overview.model()->setTicked(n, true));
    // Take selected of both rows is recorded as one step, named with the command and the count.
    ASSERT_TRUE(overview.TakeSelectedClick());
    EXPECT_EQ(undo.undoText(), QStringLiteral("Undo Take selected (2 parameters)"));
    // Undoing that step restores both rows. The earlier editor step stays done.
    ASSERT_TRUE(undo.undo());
    for (int n : picked)
        EXPECT_NE(t.GetValue(n, 0), t.row(n)->maximum());
    EXPECT_EQ(t.GetValue(fla, 0), fx(125)); // the earlier step stays done

    // A new edit drops the step that was undone.
    overview.runEditor = [&](int row, bool) { t.SetValue(row, t.state().ControlModeColumn, fx(130), true); };
    overview.ParameterCellDblClick(fla);
    EXPECT_FALSE(undo.canRedo());
    // The new edit clears the redo step. The count of 2 is the first editor step plus this one.
    EXPECT_EQ(undo.count(), 2);

    // Another firmware: the steps no longer fit, undo clears them and changes nothing.
    project.selectFirmware(2);
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(undo.count(), 0);
}

} // namespace

#pragma once
// The parameter overview as Qt item models, and its logic without widgets:
//  - OverviewModel: the grid rows of OverviewTable as a table model (every column, hidden ones
//    included; colours as OverviewCellStyle in CellStyleRole);
//  - OverviewFilterProxy: the page / modified / search filter;
//  - PageTreeModel: "ZRV Parameters", one node per page, "Modified";
//  - ParameterOverview: the screen's logic (tree and grid events, the commands, the search box,
//    the starter columns, opening the page editor).
// A view connects a QTreeView to tree(), a QTableView to proxy(), and forwards its events.
#include "overview_table.h"
#include "page_editor.h"
#include "parameter_undo.h"
#include "project.h"
#include "prompter.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <functional>
#include <set>
#include <vector>

namespace zrv {

class OverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role : int {
        RowNumberRole = Qt::UserRole + 1, // int: the parameter's row number (PRMNUM)
        CellStyleRole,                    // int: OverviewCellStyle of the cell
        ModifiedRole,                     // bool: working value differs from the default
        StarterDiffersRole,               // bool: starter value differs from the working value
        MonitorOnlyRole,                  // bool
        AdvancedRole,                     // bool
        TreeGroupRole,                    // int: the row's page state index
        ColumnNameRole,                   // QString, header data: the column's own name
        HiddenColumnRole,                 // bool, header data
        StarterColumnRole,                // bool, header data
    };

    explicit OverviewModel(ParameterTable& table, QObject* parent = nullptr);

    // Every listed row refilled (after a catalogue rebuild, a transfer or a comparison).
    void rebuild();
    // Only the rows whose refresh mark is raised; dataChanged for exactly those rows. Returns how
    // many rows were refilled.
    int refreshMarked();

    const OverviewTable& table() const { return m_table; }
    const OverviewRow* rowAt(int position) const;
    QModelIndex indexOfParameter(int parameterRow, int column = ocParameterNumber) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The tick of a differing parameter is the check box of its "ZRV Setting" cell.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // ---- ticks: the parameters chosen for "Write selected" / "Take selected" ----
    // Beside the starter's values every parameter the starter holds differently can be ticked;
    // switching it off drops every tick.
    void setTickable(bool on);
    bool tickable() const { return m_tickable; }
    bool isTicked(int parameterRow) const { return m_ticked.count(parameterRow) > 0; }
    // Ticks only a listed parameter that differs; false otherwise.
    bool setTicked(int parameterRow, bool on);
    // Ticked parameter rows in ascending order.
    std::vector<int> tickedRows() const { return {m_ticked.begin(), m_ticked.end()}; }
    void clearTicks();

Q_SIGNALS:
    void ticksChanged(int count);

private:
    // A parameter that no longer differs (written, taken, read again) loses its tick.
    void dropStaleTicks();

    ParameterTable& m_parameters;
    OverviewTable m_table;
    std::set<int> m_ticked;
    bool m_tickable = false;
};

class OverviewFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit OverviewFilterProxy(QObject* parent = nullptr);
    void setFilter(const OverviewFilter& filter);
    const OverviewFilter& filter() const { return m_filter; }
    // Parameter row number of a proxy row; 0 when none.
    int parameterRowAt(int proxyRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    OverviewFilter m_filter;
};

class PageTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role : int { StateIndexRole = Qt::UserRole + 1, PositionRole };

    explicit PageTreeModel(QObject* parent = nullptr);
    void rebuild(const ParameterTable& table);
    const PageTree& tree() const { return m_tree; }
    // Node at a tree position (0 the root, 1.. its children); invalid when none.
    QModelIndex nodeAt(int position) const;
    int positionOf(const QModelIndex& index) const; // -1 when invalid

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    PageTree m_tree;
};

// Texts of the overview's messages.
inline const QString kSelectParameterText = QStringLiteral("Please select parameter from overview.");
inline const QString kFactoryAccessText = QStringLiteral("The selected parameter requires factory access.");
inline const QString kReadOnlyParameterText =
    QStringLiteral("The selected parameter is read-only and cannot be modified.");
inline const QString kTickDifferencesText =
    QStringLiteral("Please tick the parameters to transfer in the \"ZRV Setting\" column.");

class ParameterOverview : public QObject {
    Q_OBJECT
public:
    ParameterOverview(Project& project, Prompter& prompter, QObject* parent = nullptr);

    OverviewModel* model() const { return m_model; }
    OverviewFilterProxy* proxy() const { return m_proxy; }
    PageTreeModel* tree() const { return m_tree; }
    Project& project() const { return m_project; }

    // ---- state ----
    int viewKind() const { return m_viewKind; }
    int selectedNode() const { return m_selectedNode; } // tree position, -1 when none
    int selectedGroup() const;                          // state index of the selected node (0 when none)
    int SelectedParameterRow() const { return m_selectedRow; }
    QString searchText() const { return m_searchText; }
    bool starterColumnsShown() const { return m_starterColumns; }
    bool editEnabled() const { return m_editEnabled; }
    // A one-line description of what the grid shows ("Page 3: ...", "Modified", "Search: ...").
    QString viewCaption() const;

    // ---- the operations of the screen ----
    void Initialize_parameter_tree();
    void Update_Parameter_Table(int group, bool rebuild, int kind);
    void Set_Filter_Overview(int kind);
    void Show_drive_setting_overview();
    void Clear_drive_setting_overview();

    // ---- the comparison beside the starter's values ----
    // Only the parameters the starter holds differently (only while its columns are shown).
    void setDifferencesOnly(bool on);
    bool differencesOnly() const { return m_differencesOnly; }
    // Parameters listed now that the starter holds differently.
    int differenceCount() const;
    // The differences of the whole project, whatever the grid shows: all of them, and those the
    // access level keeps off every page (advanced parameters outside factory mode).
    struct ComparisonCount {
        int total = 0;
        int hidden = 0;
    };
    ComparisonCount comparisonCount() const;
    // The filter of the grid as it is now, for its report (which covers every page).
    OverviewFilter reportFilter() const { return currentFilter(m_viewKind, 0); }
    // Ticks every difference the grid shows (true) or none (false).
    void tickShownDifferences(bool on);
    // "Write selected": the ticked project values to the starter, with one access code and one
    // commit for all; the starter's column then shows them. True when written.
    bool WriteSelectedClick();
    // "Take selected": the ticked starter values into the project as user edits (values over
    // several registers whole), then the dependent limits. True when taken.
    bool TakeSelectedClick();
    // The edit history the editor and "Take selected" add their steps to; none: no history.
    void setUndo(ParameterUndo* undo) { m_undo = undo; }
    // The link of the write; none while the program has no link.
    void setWriteLink(SingleWriteLink* link) { m_writeLink = link; }
    // The current page and view again, repainting the rows whose values changed.
    void refresh() { Update_Parameter_Table(selectedGroup(), false, m_viewKind); }
    // After a catalogue rebuild: tree and grid anew, first page selected, no parameter selected.
    void catalogueRebuilt();
    // After a transfer or comparison: every row refilled and the starter columns shown, in kind.
    void showStarterValues(int kind = ovkPages);

    // ---- events ----
    // A tree node was clicked or selected (position in the tree).
    void ParameterGroupTreeClick(int position);
    // A grid row was clicked or focused: text of its PRMNUM cell.
    void ParameterFocusedRecordChanged(const QString& prmNumCell);
    // A grid row was double-clicked.
    void ParameterCellDblClick(int parameterRow);
    // "&Edit".
    void Edit_ParameterClick();

    // ---- commands ----
    void MemorySettings1Click();    // "Parameters"
    void ModifiedParametersClick(); // "Modified Parameters"
    // Page button n (1 to 13) of the visual setup screen.
    void showPage(int page);
    // The search box: typed into or clicked (view kind 9, filter at once); left (refresh in the
    // current kind). setSearchText alone changes the kept text without filtering.
    void searchTextEdited(const QString& text);
    void searchBoxEntered();
    void searchBoxLeft();
    void setSearchText(const QString& text);
    // Text from the search dialog or a terminal button: into the box, search view at once.
    void applySearch(const QString& text);

    // Opens the page editor on a row after the checks of the overview; highlight marks the title
    // (the configuration window asks for it). Returns true when the editor was shown.
    bool openEditor(int parameterRow, bool highlight);

    // ---- hooks the window sets ----
    std::function<void(int row, bool highlight)> runEditor; // fill the page editor and show it modally
    std::function<void()> showParameterScreen;
    std::function<void(bool)> waitCursor; // hour-glass on (true) and off

Q_SIGNALS:
    // The view selects this tree position (without running the click again).
    void treeNodeSelected(int position);
    void starterColumnsChanged(bool shown);
    // Clearing the starter columns also closes the report panel of the overview.
    void reportPanelCloseRequested();
    void searchTextChanged(const QString& text);
    // Kind, page, filter or rows changed: captions and counts follow.
    void viewChanged();
    void editEnabledChanged(bool enabled);
    void differencesOnlyChanged(bool on);
    void ticksChanged(int count);

private:
    OverviewFilter currentFilter(int kind, int group) const;
    void selectNode(int position);
    void setEditEnabled(bool on);

    Project& m_project;
    Prompter& m_prompter;
    OverviewModel* m_model;
    OverviewFilterProxy* m_proxy;
    PageTreeModel* m_tree;
    int m_viewKind = ovkPages;
    int m_selectedNode = -1;
    int m_selectedRow = -1;
    QString m_searchText;
    bool m_starterColumns = false;
    bool m_editEnabled = false;
    bool m_building = false;
    bool m_differencesOnly = false;
    SingleWriteLink* m_writeLink = nullptr;
    ParameterUndo* m_undo = nullptr;
};

} // namespace zrv

/*
 * Presents the project's parameter table as a flat Qt table, a filtered view of it and a two-level
 * page tree, and turns the overview window's clicks into updates of those models. OverviewModel
 * holds the rows built from the ParameterTable and a set of ticked parameter row numbers, kept
 * only for rows whose drive setting differs from the starter. OverviewFilterProxy shows the rows
 * an OverviewFilter accepts, and PageTreeModel shows one root with the pages below it.
 * ParameterOverview owns all three: a tree click, search, starter comparison, edit or write/take
 * command sets the view kind and filter, then refills the table and signals the window.
 */
#include "overview_model.h"

#include "busy_counter.h"

namespace zrv {

// =============================================================================================
OverviewModel::OverviewModel(ParameterTable& table, QObject* parent) : QAbstractTableModel(parent), m_parameters(table)
{
}

// The reset lets views drop every index they hold. The stale-tick pass runs after the reset,
// because a ticked row may be gone from the rebuilt table or may no longer differ.
void OverviewModel::rebuild()
{
    beginResetModel();
    m_table.rebuild(m_parameters);
    endResetModel();
    dropStaleTicks();
}

// Only the rows the table has marked are refilled. It returns how many were, and ticks that no
// longer apply are dropped first.
int OverviewModel::refreshMarked()
{
    const std::vector<int> changed = m_table.refreshMarked(m_parameters);
    dropStaleTicks();
    // One signal per run of neighbouring rows, covering exactly the refilled rows.
    std::size_t i = 0;
    // Neighbouring positions are grouped into one signal. With changed = {3, 4, 5, 9}, the first
    // run stops at j = 2 and signals rows 3 to 5, then row 9 gets a signal of its own.
    while (i < changed.size()) {
        std::size_t j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1)
            ++j;
        Q_EMIT dataChanged(index(changed[i], 0), index(changed[j], ocColumnCount - 1));
        i = j + 1;
    }
    return static_cast<int>(changed.size());
}

// Returns null for any position outside the table, and data, flags, setData and the proxy rely on
// that instead of checking ranges themselves.
const OverviewRow* OverviewModel::rowAt(int position) const
{
    return position >= 0 && position < m_table.size() ? &m_table.at(position) : nullptr;
}

// Maps a parameter row number to its display position. It gives an invalid index when that
// parameter has no row in the table.
QModelIndex OverviewModel::indexOfParameter(int parameterRow, int column) const
{
    const int p = m_table.positionOfRow(parameterRow);
    return p < 0 ? QModelIndex() : index(p, column);
}

// A flat table: a valid parent has no children.
int OverviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.size(); }

int OverviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ocColumnCount; }

QVariant OverviewModel::data(const QModelIndex& index, int role) const
{
    // Every role needs a shown row and a column inside ocColumnCount, otherwise nothing is
    // returned.
    const OverviewRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row || index.column() < 0 || index.column() >= ocColumnCount)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row->cell(column);
    // The first case that holds wins. A modified work value shows its default. A drive setting
    // that differs from the work value shows the program setting. Otherwise the text columns
    // repeat their own text, and an empty cell gives no tooltip.
    case Qt::ToolTipRole:
        if (column == ocWorkValue && row->modified())
            return QString(QStringLiteral("Default: ") + row->cell(ocDefaultSetting));
        if (column == ocDriveSetting && row->cell(ocDriveSetting) != row->cell(ocWorkValue))
            return QString(QStringLiteral("Program Setting: ") + row->cell(ocWorkValue));
        if (column == ocTitle || column == ocDescription || column == ocDescription2 || column == ocWorkValue
            || column == ocDriveSetting || column == ocDefaultSetting)
            return row->cell(column).isEmpty() ? QVariant() : QVariant(row->cell(column)); // when cut short
        return {};
    case Qt::TextAlignmentRole:
        if (column == ocModifiedPrmDef)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    // The box appears only under the same condition flags() uses to make the cell checkable. The
    // ticked state is looked up by parameter row number, not by position.
    case Qt::CheckStateRole:
        if (column == ocDriveSetting && m_tickable && row->differsFromStarter())
            return isTicked(row->row) ? Qt::Checked : Qt::Unchecked;
        return {};
    // The custom roles let the proxy, the delegates and ParameterOverview read row facts without
    // reaching for OverviewRow.
    case RowNumberRole:
        return row->row;
    case CellStyleRole:
        return static_cast<int>(OverviewCellStyleOf(*row, column));
    case ModifiedRole:
        return row->modified();
    case StarterDiffersRole:
        return row->differsFromStarter();
    case MonitorOnlyRole:
        return row->monitorOnly;
    case AdvancedRole:
        return row->advanced;
    case TreeGroupRole:
        return row->treeGroup;
    default:
        return {};
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no captions of their own, so vertical headers fall back to Qt's default.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const OverviewColumnInfo& info = OverviewColumnInfoOf(section);
    switch (role) {
    case Qt::DisplayRole:
        // A column with an empty caption shows its internal name.
        return info.caption.isEmpty() ? info.name : info.caption;
    case ColumnNameRole:
        return info.name;
    case HiddenColumnRole:
        return info.hidden;
    case StarterColumnRole:
        return info.starterColumn;
    default:
        return {};
    }
}

Qt::ItemFlags OverviewModel::flags(const QModelIndex& index) const
{
    // Values are changed in the page editor, which asks before it stores or writes; the tick
    // only chooses what "Write selected" and "Take selected" move.
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const OverviewRow* row = rowAt(index.row());
    // This matches the CheckStateRole condition in data(), so a row without a check box cannot be
    // ticked from the view.
    if (index.column() == ocDriveSetting && m_tickable && row && row->differsFromStarter())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool OverviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const OverviewRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    // Only the check state of the drive setting column can be set, and that only through
    // setTicked, so the tick rules live in one place.
    if (role != Qt::CheckStateRole || index.column() != ocDriveSetting || !row)
        return false;
    return setTicked(row->row, value.toInt() == Qt::Checked);
}

// Switching either way clears every tick. The whole drive setting column is repainted so that
// check boxes appear or vanish, and the count is reported as 0.
void OverviewModel::setTickable(bool on)
{
    if (m_tickable == on)
        return;
    m_tickable = on;
    m_ticked.clear();
    if (!m_table.empty())
        Q_EMIT dataChanged(index(0, ocDriveSetting), index(m_table.size() - 1, ocDriveSetting));
    Q_EMIT ticksChanged(0);
}

// Ticking is refused when the row is not in the table, ticking is off or the row does not differ.
// Unticking is only refused for a row that is not in the table. A repeated tick or untick returns
// true without any signal: only a real change repaints the cell and reports the new count.
bool OverviewModel::setTicked(int parameterRow, bool on)
{
    const int p = m_table.positionOfRow(parameterRow);
    if (p < 0 || (on && (!m_tickable || !m_table.at(p).differsFromStarter())))
        return false;
    const bool changed = on ? m_ticked.insert(parameterRow).second : m_ticked.erase(parameterRow) > 0;
    if (changed) {
        Q_EMIT dataChanged(index(p, ocDriveSetting), index(p, ocDriveSetting), {Qt::CheckStateRole});
        Q_EMIT ticksChanged(static_cast<int>(m_ticked.size()));
    }
    return true;
}

void OverviewModel::clearTicks()
{
    // Each ticked row goes through setTicked, so every removal repaints its cell and reports the
    // falling count.
    for (int r : tickedRows())
        setTicked(r, false);
}

void OverviewModel::dropStaleTicks()
{
    // A tick is dropped when its row left the table or no longer differs. The cell is repainted
    // only when the row is still shown.
    for (int r : tickedRows()) {
        const int p = m_table.positionOfRow(r);
        if (p < 0 || !m_table.at(p).differsFromStarter()) {
            m_ticked.erase(r);
            if (p >= 0)
                Q_EMIT dataChanged(index(p, ocDriveSetting), index(p, ocDriveSetting), {Qt::CheckStateRole});
        }
    }
    // The count is reported even when nothing was dropped.
    Q_EMIT ticksChanged(static_cast<int>(m_ticked.size()));
}

// =============================================================================================
OverviewFilterProxy::OverviewFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // The proxy re-filters when source rows change, so a row refilled by refreshMarked can enter
    // or leave the view.
    setDynamicSortFilter(true);
}

void OverviewFilterProxy::setFilter(const OverviewFilter& filter)
{
    m_filter = filter;
    invalidateFilter();
}

// Gives 0 for a proxy row outside the view, otherwise the parameter row number behind the shown
// row.
int OverviewFilterProxy::parameterRowAt(int proxyRow) const
{
    const QModelIndex i = index(proxyRow, 0);
    return i.isValid() ? i.data(OverviewModel::RowNumberRole).toInt() : 0;
}

bool OverviewFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Rows are only accepted from an OverviewModel source, and only at the top level.
    const auto* model = qobject_cast<const OverviewModel*>(sourceModel());
    if (!model || sourceParent.isValid())
        return false;
    const OverviewRow* row = model->rowAt(sourceRow);
    return row && m_filter.accepts(*row);
}

// =============================================================================================
// Internal ids: the root is 0, its children their tree position (1, 2, ...).
PageTreeModel::PageTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void PageTreeModel::rebuild(const ParameterTable& table)
{
    beginResetModel();
    m_tree = BuildPageTree(table);
    endResetModel();
}

// Position 0 is the root and positions 1 to childCount are its children. For example, position 3
// is row 2 under the root.
QModelIndex PageTreeModel::nodeAt(int position) const
{
    if (position == 0)
        return index(0, 0);
    if (position >= 1 && position <= m_tree.childCount())
        return index(position - 1, 0, index(0, 0));
    return {};
}

int PageTreeModel::positionOf(const QModelIndex& i) const
{
    return i.isValid() ? static_cast<int>(i.internalId()) : -1;
}

// One top-level row, the root with id 0. Each child of the root carries id row + 1, matching the
// positions used by nodeAt and positionOf.
QModelIndex PageTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() == 0 && row < m_tree.childCount())
        return createIndex(row, 0, quintptr(row + 1));
    return {};
}

QModelIndex PageTreeModel::parent(const QModelIndex& child) const
{
    // Every node except the root has the root as its parent.
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(0, 0, quintptr(0));
}

// The invisible top holds just the root, and the root holds the pages.
int PageTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() == 0 && parent.internalId() == 0)
        return m_tree.childCount();
    return 0;
}

int PageTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant PageTreeModel::data(const QModelIndex& i, int role) const
{
    if (!i.isValid())
        return {};
    const int position = positionOf(i);
    switch (role) {
    case Qt::DisplayRole: {
        const QString title = m_tree.titleAt(position);
        // The page with an empty title still needs something to click on.
        return title.isEmpty() ? QStringLiteral("(") + m_tree.pages[static_cast<std::size_t>(position - 1)].key
                                     + QStringLiteral(")")
                               : title;
    }
    case Qt::ToolTipRole:
        // Only nodes from position 1 up to, but not including, modifiedPosition() get a page
        // tooltip. The page is found at index position - 1.
        if (position >= 1 && position < m_tree.modifiedPosition())
            return QString(QStringLiteral("Page ") + m_tree.pages[static_cast<std::size_t>(position - 1)].key);
        return {};
    case StateIndexRole:
        return m_tree.stateAt(position);
    case PositionRole:
        return position;
    default:
        return {};
    }
}

// =============================================================================================
ParameterOverview::ParameterOverview(Project& project, Prompter& prompter, QObject* parent)
    : QObject(parent), m_project(project), m_prompter(prompter),
      m_model(new OverviewModel(project.parameters, this)), m_proxy(new OverviewFilterProxy(this)),
      m_tree(new PageTreeModel(this))
{
    // The proxy filters the flat model. The tree is a separate model and is only tied to the table
    // through the group passed into the filter.
    m_proxy->setSourceModel(m_model);
}

int ParameterOverview::selectedGroup() const
{
    // A negative state means no group applies to the selected node, so the whole root group is
    // used instead.
    const int state = m_tree->tree().stateAt(m_selectedNode);
    return state < 0 ? kRootNodeState : state;
}

QString ParameterOverview::viewCaption() const
{
    switch (m_viewKind) {
    case ovkModified:
        return QStringLiteral("Modified Parameters");
    case ovkSearch:
        return m_searchText.isEmpty() ? QStringLiteral("Search: all parameters")
                                      : QStringLiteral("Search: \"") + m_searchText + u'"';
    default: {
        const PageTree& t = m_tree->tree();
        const int state = t.stateAt(m_selectedNode);
        // The root, any node without a group, and the modified node are all captioned as every
        // page.
        if (state <= 0 || state == kModifiedNodeState)
            return kOverviewRootTitle + QStringLiteral(": all pages");
        const QString title = t.titleAt(m_selectedNode);
        return title.isEmpty() ? QStringLiteral("Page ") + t.pages[static_cast<std::size_t>(m_selectedNode - 1)].key
                               : title;
    }
    }
}

OverviewFilter ParameterOverview::currentFilter(int kind, int group) const
{
    OverviewFilter f;
    f.viewKind = kind;
    f.group = group;
    f.searchText = m_searchText;
    f.controlModeColumn = m_project.state.ControlModeColumn;
    f.factoryMode = m_project.flags.FactoryMode;
    // Showing differences only takes effect while the starter columns are shown.
    f.differencesOnly = m_differencesOnly && m_starterColumns;
    return f;
}

void ParameterOverview::selectNode(int position)
{
    // Only the selection and the signal happen here. Callers that also want the table to follow
    // call ParameterGroupTreeClick.
    m_selectedNode = position;
    Q_EMIT treeNodeSelected(position);
}

void ParameterOverview::setEditEnabled(bool on)
{
    if (m_editEnabled == on)
        return;
    m_editEnabled = on;
    Q_EMIT editEnabledChanged(on);
}

void ParameterOverview::Initialize_parameter_tree()
{
    m_tree->rebuild(m_project.parameters);
    // The first page is selected; without pages the root.
    selectNode(m_tree->tree().pages.empty() ? 0 : 1);
}

// A rebuild resets the whole model. Without it, only marked rows are refilled. The view kind is
// stored before the filter is built, because the caption reads it.
void ParameterOverview::Update_Parameter_Table(int group, bool rebuild, int kind)
{
    if (waitCursor)
        waitCursor(true);
    if (rebuild)
        m_model->rebuild();
    else
        m_model->refreshMarked();
    m_viewKind = kind;
    m_proxy->setFilter(currentFilter(kind, group));
    if (waitCursor)
        waitCursor(false);
    Q_EMIT viewChanged();
}

// Only the filter changes and no rows are refilled. The kind is not stored here: searchBoxEntered
// stores it before calling this.
void ParameterOverview::Set_Filter_Overview(int kind)
{
    m_proxy->setFilter(currentFilter(kind, selectedGroup()));
    Q_EMIT viewChanged();
}

void ParameterOverview::Show_drive_setting_overview()
{
    m_starterColumns = true;
    // Starter values are shown, so rows that differ from the starter can now be ticked.
    m_model->setTickable(true);
    Q_EMIT starterColumnsChanged(true);
}

void ParameterOverview::Clear_drive_setting_overview()
{
    m_starterColumns = false;
    // Leaving the comparison returns to the page view and clears all ticks. The filter is only
    // rebuilt when differences-only was on.
    m_viewKind = ovkPages;
    m_model->setTickable(false);
    if (m_differencesOnly) {
        m_differencesOnly = false;
        m_proxy->setFilter(currentFilter(m_viewKind, selectedGroup()));
        Q_EMIT differencesOnlyChanged(false);
    }
    Q_EMIT starterColumnsChanged(false);
    Q_EMIT reportPanelCloseRequested();
}

void ParameterOverview::setDifferencesOnly(bool on)
{
    // Without starter columns there is nothing to compare, so the request is turned into off.
    on = on && m_starterColumns;
    if (m_differencesOnly == on)
        return;
    m_differencesOnly = on;
    m_proxy->setFilter(currentFilter(m_viewKind, selectedGroup()));
    Q_EMIT differencesOnlyChanged(on);
    Q_EMIT viewChanged();
}

// Counts differing rows among those the filter shows. comparisonCount looks at every row in the
// model instead.
int ParameterOverview::differenceCount() const
{
    int n = 0;
    for (int p = 0; p < m_proxy->rowCount(); ++p)
        if (m_proxy->index(p, 0).data(OverviewModel::StarterDiffersRole).toBool())
            ++n;
    return n;
}

ParameterOverview::ComparisonCount ParameterOverview::comparisonCount() const
{
    ComparisonCount c;
    // While the starter columns are hidden, both counts stay at their defaults.
    if (!m_starterColumns)
        return c;
    for (int p = 0; p < m_model->rowCount(); ++p) {
        const OverviewRow* row = m_model->rowAt(p);
        if (!row || !row->differsFromStarter())
            continue;
        ++c.total;
        // A differing row whose access code is not allowed in the current control mode and factory
        // setting is counted as hidden.
        if (!AccessCodeAllowed(*row, m_project.state.ControlModeColumn, m_project.flags.FactoryMode))
            ++c.hidden;
    }
    return c;
}

void ParameterOverview::tickShownDifferences(bool on)
{
    // Walks the filtered view. Because setTicked refuses to tick rows that do not differ, only the
    // shown differences get ticked, while unticking clears every shown row.
    for (int p = 0; p < m_proxy->rowCount(); ++p)
        m_model->setTicked(m_proxy->parameterRowAt(p), on);
}

bool ParameterOverview::WriteSelectedClick()
{
    const std::vector<int> rows = m_model->tickedRows();
    if (rows.empty()) {
        m_prompter.information(kTickDifferencesText);
        return false;
    }
    if (!m_writeLink)
        return false;
    // The heartbeat keeps off the link while the write runs.
    const BusyScope busy;
    ProjectState& state = m_project.state;
    // When offline, a connection with the stored settings is tried first. Only if that fails is
    // the user asked, and a yes opens the communication setup before the check below.
    if (!state.Online) {
        m_writeLink->connectWithStoredSettings();
        if (!state.Online) {
            if (m_prompter.message(MsgKind::Confirmation, kGoOnlineQuestion, mbYes | mbNo, mbYes) != mbYes)
                return false;
            m_writeLink->showCommunicationSetup();
        }
    }
    if (!m_writeLink->CheckBeforeSingleWrite(true))
        return false;
    const int mode = state.ControlModeColumn;
    if (!m_writeLink->WriteParameterList(rows, mode))
        return false;
    // The starter now holds what was sent: its column shows it (the other parameters keep what
    // was last read), and those parameters no longer differ.
    ParameterTable& t = m_project.parameters;
    // The loop copies the written column into the read column for the head row and its
    // continuation rows, and stops at the first row that is not a continuation. For example, head
    // 40 with continuations 41 and 42 updates 40 to 42. Refresh_Prm marks them for the refill.
    for (int head : rows)
        for (int k = head; t.validRow(k) && (k == head || t.row(k)->IsContinuation); ++k) {
            PRM_REC* r = t.row(k);
            r->Value_Index[ReadColumn] = r->Value_Index[static_cast<std::size_t>(mode)];
            r->Refresh_Prm = true;
        }
    refresh();
    return true;
}

bool ParameterOverview::TakeSelectedClick()
{
    const std::vector<int> rows = m_model->tickedRows();
    if (rows.empty()) {
        m_prompter.information(kTickDifferencesText);
        return false;
    }
    // The confirmation is only asked when the project flag asks for it, and anything but yes
    // leaves the values untouched.
    if (m_project.flags.ConfirmProgramChange
        && m_prompter.message(MsgKind::Confirmation, kSettingChangeQuestion, mbYes | mbCancel) != mbYes)
        return false;
    ParameterTable& t = m_project.parameters;
    const int mode = m_project.state.ControlModeColumn;
    // Every value taken below becomes one step of the edit history.
    if (m_undo)
        m_undo->begin();
    for (int head : rows) {
        const PRM_REC* r = t.row(head);
        if (!r)
            continue;
        // The head of a value over several registers takes the whole value; its continuation
        // rows then take their own word again, so that every word arrives as the starter holds it.
        if (typeIsMultiRegister(r->EDIT_TYPE))
            t.SetValue(head, mode, t.GetValue(head, ReadColumn), true);
        else
            t.SetValue(head, mode, r->Value_Index[ReadColumn], true);
        // Each continuation row takes its own read word after the head's value was set, so the
        // words end up exactly as read from the starter.
        for (int k = head + 1; t.validRow(k) && t.row(k)->IsContinuation; ++k)
            t.SetValue(k, mode, t.row(k)->Value_Index[ReadColumn], true);
    }
    // Called once, after all selected values have been set and before the project is marked
    // modified.
    t.ApplyMotorCurrentRanges();
    m_project.state.ProjectModified = true;
    if (m_undo)
        m_undo->commit(QStringLiteral("Take selected"));
    refresh();
    return true;
}

void ParameterOverview::catalogueRebuilt()
{
    // ParameterGroupTreeClick returns at once while m_building is set, so the selection made
    // during the rebuild does not trigger it. A selected row of 0 counts as none, since editing
    // needs a row of 1 or more.
    m_building = true;
    Initialize_parameter_tree();
    m_selectedRow = 0;
    m_building = false;
    setEditEnabled(true); // the first page is selected as if clicked
    // The tree is back on the first page, so the modified view gives way to it.
    const int kind = m_viewKind == ovkModified ? ovkPages : m_viewKind;
    Update_Parameter_Table(selectedGroup(), true, kind);
}

void ParameterOverview::showStarterValues(int kind)
{
    // A full rebuild comes first, so that the starter columns and the check boxes are shown over
    // freshly built rows.
    Update_Parameter_Table(selectedGroup(), true, kind);
    Show_drive_setting_overview();
}

void ParameterOverview::ParameterGroupTreeClick(int position)
{
    if (m_building)
        return;
    const int state = m_tree->tree().stateAt(position);
    // Nodes without a group are not selectable. The modified node switches to the modified view,
    // and any other node shows its page.
    if (state < 0)
        return;
    m_selectedNode = position;
    setEditEnabled(true);
    Update_Parameter_Table(state, false, state == kModifiedNodeState ? ovkModified : ovkPages);
}

void ParameterOverview::ParameterFocusedRecordChanged(const QString& prmNumCell)
{
    bool ok = false;
    const int n = prmNumCell.trimmed().toInt(&ok);
    // A cell that is not a positive number clears the selection to -1.
    m_selectedRow = (ok && n > 0) ? n : -1;
}

void ParameterOverview::ParameterCellDblClick(int parameterRow)
{
    // The double click focuses its row first.
    m_selectedRow = parameterRow > 0 ? parameterRow : -1;
    if (m_selectedRow < 1)
        return;
    openEditor(m_selectedRow, false);
}

void ParameterOverview::Edit_ParameterClick()
{
    if (m_selectedRow < 1) {
        m_prompter.information(kSelectParameterText);
        return;
    }
    openEditor(m_selectedRow, false);
}

bool ParameterOverview::openEditor(int parameterRow, bool highlight)
{
    const PRM_REC* r = m_project.parameters.row(parameterRow);
    if (!r) {
        m_prompter.information(kSelectParameterText);
        return false;
    }
    // Advanced parameters need factory mode, and monitor-only parameters cannot be edited. Either
    // case is refused with a message.
    if (r->ADVANCED >= 1 && !m_project.flags.FactoryMode) {
        m_prompter.information(kFactoryAccessText);
        return false;
    }
    if (r->MONITOR_ONLY) {
        m_prompter.information(kReadOnlyParameterText);
        return false;
    }
    if (runEditor) {
        // What the editor stores is one step of the edit history.
        if (m_undo)
            m_undo->begin();
        runEditor(parameterRow, highlight);
        if (m_undo)
            m_undo->commit(QString()); // named after the parameter(s) it changed
    }
    // The table is refreshed even when no editor is attached.
    Update_Parameter_Table(selectedGroup(), false, m_viewKind);
    return true;
}

void ParameterOverview::MemorySettings1Click()
{
    Clear_drive_setting_overview();
    Update_Parameter_Table(selectedGroup(), false, ovkPages);
    // A page is only selected when the root has more than one child. Either way, the page view and
    // the starter columns are cleared first.
    if (m_tree->tree().childCount() > 1) {
        selectNode(1);
        ParameterGroupTreeClick(1);
    }
    if (showParameterScreen)
        showParameterScreen();
}

void ParameterOverview::ModifiedParametersClick()
{
    const int last = m_tree->tree().lastPosition();
    // The last tree node is selected only when the root has children. The modified view is shown
    // even when it has none.
    if (m_tree->rowCount(m_tree->index(0, 0)) > 0) {
        selectNode(last);
        ParameterGroupTreeClick(last);
    }
    Update_Parameter_Table(selectedGroup(), false, ovkModified);
    if (showParameterScreen)
        showParameterScreen();
}

void ParameterOverview::showPage(int page)
{
    if (page < 1 || page > kPageButtonCount)
        return;
    // Page buttons are numbered from 1 to kPageButtonCount. A stored position of 0 or less means
    // that button has no page.
    const int position = m_tree->tree().pagePosition[static_cast<std::size_t>(page - 1)];
    if (position <= 0)
        return;
    selectNode(position);
    ParameterGroupTreeClick(position);
    if (showParameterScreen)
        showParameterScreen();
}

void ParameterOverview::setSearchText(const QString& text)
{
    // searchTextChanged is only emitted for a real change of text.
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged(text);
}

void ParameterOverview::searchTextEdited(const QString& text)
{
    // Each edit switches to the search view and re-filters at once, without refilling any rows.
    setSearchText(text);
    searchBoxEntered();
}

void ParameterOverview::searchBoxEntered()
{
    m_viewKind = ovkSearch;
    Set_Filter_Overview(ovkSearch);
}

// Leaving the box refreshes the marked rows and keeps the current view kind, so a search stays
// shown.
void ParameterOverview::searchBoxLeft() { Update_Parameter_Table(selectedGroup(), false, m_viewKind); }

void ParameterOverview::applySearch(const QString& text)
{
    // Does the same as a typed edit, for search text set from elsewhere.
    setSearchText(text);
    searchBoxEntered();
}

} // namespace zrv

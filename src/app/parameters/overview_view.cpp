/*
 * Lays out the Parameters screen around a ParameterOverview that owns the models. A page tree sits
 * on the left; on the right come a caption with a row count, a search box, the Edit button, a
 * comparison bar shown only with the starter columns, the parameter grid and a report panel. The
 * logic drives the widgets through its signals and hooks, and the widgets' events call back into
 * it. Column widths are measured after each model reset and fitted to the viewport on each resize.
 * installParameterOverview binds the main window's commands, hooks and change signals to the view
 * and its logic.
 */
#include "overview_view.h"

#include "ui_helpers.h"

#include "report_panel.h"

#include "config_dialog.h"
#include "main_window.h"
#include "page_editor_dialog.h"
#include "link_services.h"
#include "search_dialog.h"
#include "shell_wiring.h"

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zrv {

namespace {
// Rules are keyed by the object names set below, so renaming a widget drops its styling.
const char* const kStyle = R"(
#OverviewPane { background: white; }
#OverviewTreeTitle { color: #1f4e79; font-weight: bold; padding: 8px 10px 6px 10px; background: #eef2f6;
  border-bottom: 1px solid #d5dde6; }
#OverviewCaption { color: #1f4e79; font-size: 13pt; font-weight: bold; }
#OverviewCount { color: #5d6d7e; }
#OverviewHeader { background: #f7f9fb; border-bottom: 1px solid #d5dde6; }
#ParameterGroupTree { border: none; background: #fbfcfd; }
#ParameterGroupTree::item { padding: 4px 2px; }
#ParameterGroupTree::item:selected { background: #dbe8f5; color: #1f4e79; }
#ParameterGrid { border: none; gridline-color: #e3e8ee; selection-background-color: #cfe0f3;
  selection-color: #1b2631; alternate-background-color: #f6f8fa; }
#ParameterGrid QHeaderView::section { background: #eef2f6; color: #2c3e50; font-weight: bold; padding: 5px 6px;
  border: none; border-right: 1px solid #d5dde6; border-bottom: 1px solid #c5d0db; }
#OverviewSearch { padding: 3px 6px; border: 1px solid #b8c4d0; border-radius: 3px; background: white; }
#OverviewSearch:focus { border-color: #2c6aa3; }
#ComparisonBar { background: #fff8e1; border-bottom: 1px solid #e8d9a8; }
#ComparisonInfo { color: #5d4a12; }
#ComparisonBar QPushButton { padding: 4px 12px; }
)";

// Colours are 32-bit ARGB values with alpha in the top byte; the callers below treat zero as no
// colour.
QColor argb(std::uint32_t v) { return QColor::fromRgba(v); }
} // namespace

// =============================================================================================
void OverviewCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The cell style arrives through CellStyleRole as an int and maps to a background and a
    // foreground. Zero in either leaves that part of the default palette untouched.
    const auto style = static_cast<OverviewCellStyle>(index.data(OverviewModel::CellStyleRole).toInt());
    const CellColours colours = OverviewCellColours(style);
    if (colours.background) {
        option->backgroundBrush = argb(colours.background);
        // A selected row keeps the colour of its marked cells, a shade darker.
        option->palette.setColor(QPalette::Highlight, argb(colours.background).darker(112));
    }
    if (colours.foreground) {
        // Text and HighlightedText both take the foreground, so a marked cell keeps its text
        // colour when its row is selected.
        option->palette.setColor(QPalette::Text, argb(colours.foreground));
        option->palette.setColor(QPalette::HighlightedText, argb(colours.foreground));
    }
    // The modified column's model text is compared with "1": only "1" paints as a bold red "Yes",
    // and any other value as an empty cell.
    if (index.column() == ocModifiedPrmDef) {
        const bool modified = index.data().toString() == QLatin1String("1");
        option->text = modified ? QStringLiteral("Yes") : QString();
        if (modified) {
            option->palette.setColor(QPalette::Text, QColor(0xd0, 0x31, 0x2d));
            option->palette.setColor(QPalette::HighlightedText, QColor(0xd0, 0x31, 0x2d));
            option->font.setBold(true);
        }
    }
}

// =============================================================================================
OverviewView::OverviewView(Project& project, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_project(project), m_prompter(prompter), m_editor(project, prompter),
      m_config(project, prompter)
{
    setObjectName(QStringLiteral("ParameterOverview"));
    setStyleSheet(QString::fromLatin1(kStyle));
    // The logic comes first because the tree, the grid's proxy and the report panel below all read
    // its models.
    m_logic = new ParameterOverview(project, prompter, this);
    m_editorDialog = new PageEditorDialog(m_editor, this);
    m_configDialog = new ConfigDialog(this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("OverviewSplitter"));
    splitter->setChildrenCollapsible(false);
    outer->addWidget(splitter);

    // Left: the page tree.
    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("OverviewPane"));
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    auto* treeTitle = new QLabel(QStringLiteral("Parameter Pages"), left);
    treeTitle->setObjectName(QStringLiteral("OverviewTreeTitle"));
    lv->addWidget(treeTitle);
    m_tree = new QTreeView(left);
    m_tree->setObjectName(QStringLiteral("ParameterGroupTree"));
    m_tree->setModel(m_logic->tree());
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(16);
    lv->addWidget(m_tree, 1);
    left->setMinimumWidth(260);

    // Right: caption, search box, "&Edit", the grid.
    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("OverviewPane"));
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    auto* header = new QWidget(right);
    header->setObjectName(QStringLiteral("OverviewHeader"));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(12, 8, 10, 8);
    hh->setSpacing(10);
    m_caption = new QLabel(header);
    m_caption->setObjectName(QStringLiteral("OverviewCaption"));
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("OverviewCount"));
    hh->addWidget(m_caption);
    hh->addWidget(m_count, 0, Qt::AlignBottom);
    hh->addStretch(1);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("OverviewSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search parameters"));
    m_search->setToolTip(QStringLiteral("Shows the parameters whose number, name, value or description contain the text"));
    m_search->addAction(QIcon(QStringLiteral(":/icons/search.svg")), QLineEdit::LeadingPosition);
    // The clear button comes when the box is first shown: its icon loads the image plugins, which
    // the first screen of the program does not need.
    m_search->setMinimumWidth(300);
    // "#" and "_" are the filter's wildcards in the stored search texts; they cannot be typed.
    m_search->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^#_]*")), m_search));
    // The filter adds the clear button on the box's first show and reports focus entering or
    // leaving the box to the logic.
    m_search->installEventFilter(this);
    hh->addWidget(m_search);
    m_edit = new QPushButton(QIcon(QStringLiteral(":/icons/properties.svg")), QStringLiteral("Edi&t"), header); // Alt+E is the ribbon's "&Export"
    m_edit->setObjectName(QStringLiteral("Edit_Parameter"));
    m_edit->setToolTip(QStringLiteral("Edit the selected parameter"));
    m_edit->setMinimumWidth(90);
    hh->addWidget(m_edit);
    rv->addWidget(header);

    // The comparison bar: what differs, the filter, and moving the ticked values either way.
    m_compareBar = new QWidget(right);
    m_compareBar->setObjectName(QStringLiteral("ComparisonBar"));
    auto* cb = new QHBoxLayout(m_compareBar);
    cb->setContentsMargins(12, 6, 10, 6);
    cb->setSpacing(10);
    m_compareInfo = new QLabel(m_compareBar);
    m_compareInfo->setObjectName(QStringLiteral("ComparisonInfo"));
    cb->addWidget(m_compareInfo);
    cb->addStretch(1);
    m_differencesOnly = new QCheckBox(QStringLiteral("&Differences only"), m_compareBar);
    m_differencesOnly->setObjectName(QStringLiteral("DifferencesOnly"));
    m_differencesOnly->setToolTip(QStringLiteral("Show only the parameters the ZRV holds differently"));
    cb->addWidget(m_differencesOnly);
    m_tickAll = new QPushButton(QStringLiteral("Tick &all"), m_compareBar);
    m_tickAll->setObjectName(QStringLiteral("TickAllDifferences"));
    m_tickAll->setToolTip(QStringLiteral("Tick every difference shown; again to clear the ticks"));
    cb->addWidget(m_tickAll);
    m_writeSelected = new QPushButton(QIcon(QStringLiteral(":/icons/write.svg")), QStringLiteral("&Write selected"),
                                      m_compareBar);
    m_writeSelected->setObjectName(QStringLiteral("WriteSelected"));
    m_writeSelected->setToolTip(QStringLiteral("Write the ticked program settings to the ZRV (one commit for all)"));
    cb->addWidget(m_writeSelected);
    m_takeSelected = new QPushButton(QIcon(QStringLiteral(":/icons/read.svg")), QStringLiteral("&Take selected"),
                                     m_compareBar);
    m_takeSelected->setObjectName(QStringLiteral("TakeSelected"));
    m_takeSelected->setToolTip(QStringLiteral("Take the ticked ZRV settings into the program"));
    cb->addWidget(m_takeSelected);
    // Hidden until the starter columns are shown; applyStarterColumns toggles it with them.
    m_compareBar->hide();
    rv->addWidget(m_compareBar);

    m_grid = new QTableView(right);
    m_grid->setObjectName(QStringLiteral("ParameterGrid"));
    m_grid->setModel(m_logic->proxy());
    // The delegate applies the cell styles and the "Yes" of the modified column.
    m_grid->setItemDelegate(new OverviewCellDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->setShowGrid(true);
    m_grid->verticalHeader()->hide();
    // Rows are the font height plus 10 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setMinimumSectionSize(40);
    // Columns flagged hidden or starter start hidden; applyStarterColumns later toggles the drive
    // setting and second description columns.
    for (int c = 0; c < ocColumnCount; ++c)
        m_grid->setColumnHidden(c, OverviewColumnInfoOf(c).hidden || OverviewColumnInfoOf(c).starterColumn);
    // The grid is filtered for Enter keys, and its viewport for resizes that refit the title
    // column.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    rv->addWidget(m_grid, 1);
    m_reportPanel = new ReportPanel(project, prompter, *m_logic, right);
    rv->addWidget(m_reportPanel);
    connect(m_logic, &ParameterOverview::reportPanelCloseRequested, m_reportPanel, &QWidget::hide);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The split starts at 275 to 1200 pixels; after that only the right side stretches.
    splitter->setSizes({275, 1200});

    // ---- the logic's hooks and signals ----
    m_logic->runEditor = [this](int row, bool highlight) { runEditor(row, highlight); };
    // The override cursor stacks, so each call with true must be matched by one with false.
    m_logic->waitCursor = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    connect(m_logic, &ParameterOverview::treeNodeSelected, this, &OverviewView::selectTreeNode);
    connect(m_logic, &ParameterOverview::starterColumnsChanged, this, &OverviewView::applyStarterColumns);
    connect(m_logic, &ParameterOverview::viewChanged, this, &OverviewView::updateCaption);
    connect(m_logic, &ParameterOverview::editEnabledChanged, m_edit, &QWidget::setEnabled);
    connect(m_logic, &ParameterOverview::searchTextChanged, this, [this](const QString& text) {
        // A programmatic setText does not emit textEdited, so this echo never loops back into
        // searchTextEdited. The comparison keeps the caret when the text is unchanged.
        if (m_search->text() != text)
            m_search->setText(text);
    });
    connect(m_logic->tree(), &QAbstractItemModel::modelReset, m_tree, &QTreeView::expandAll);
    // After a reset the widths are measured again from the new rows.
    connect(m_logic->model(), &QAbstractItemModel::modelReset, this, [this] {
        m_starterColumnsSized = false;
        applyStarterColumns(m_logic->starterColumnsShown());
    });

    // ---- the widgets' events ----
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // Ignored while selectTreeNode moves the current index, so a selection made by the logic
        // is not reported back to it as a click.
        if (!m_selectingNode && i.isValid())
            m_logic->ParameterGroupTreeClick(m_logic->tree()->positionOf(i));
    });
    // A click is passed on even when it leaves the current index unchanged, which currentChanged
    // would not report.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        m_logic->ParameterGroupTreeClick(m_logic->tree()->positionOf(i));
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        // The focused parameter is named by its number column's text; an invalid index sends an
        // empty string.
        m_logic->ParameterFocusedRecordChanged(i.isValid() ? i.sibling(i.row(), ocPrmNum).data().toString() : QString());
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // The row number is read from RowNumberRole, not from the proxy's row index.
        m_logic->ParameterCellDblClick(i.data(OverviewModel::RowNumberRole).toInt());
    });
    connect(m_edit, &QPushButton::clicked, m_logic, &ParameterOverview::Edit_ParameterClick);
    connect(m_differencesOnly, &QCheckBox::toggled, m_logic, &ParameterOverview::setDifferencesOnly);
    connect(m_logic, &ParameterOverview::differencesOnlyChanged, m_differencesOnly, [this](bool on) {
        // Set only when it differs, so toggled does not fire back into setDifferencesOnly.
        if (m_differencesOnly->isChecked() != on)
            m_differencesOnly->setChecked(on);
    });
    connect(m_tickAll, &QPushButton::clicked, this, [this] {
        // Ticks what is shown; when all of it is ticked already, clears instead.
        const bool all = !m_logic->model()->tickedRows().empty()
            && static_cast<int>(m_logic->model()->tickedRows().size()) >= m_logic->differenceCount();
        m_logic->tickShownDifferences(!all);
    });
    // 1 gives "1 parameter"; 4 gives "4 parameters".
    auto count = [](std::size_t n) {
        return n == 1 ? QStringLiteral("1 parameter") : QStringLiteral("%1 parameters").arg(n);
    };
    connect(m_writeSelected, &QPushButton::clicked, this, [this, count] {
        // The ticked count is read before the call, so the message reports what was ticked at the
        // click. The message shows only when the call returns true.
        const std::size_t n = m_logic->model()->tickedRows().size();
        if (m_logic->WriteSelectedClick())
            showStatusMessage(this, QStringLiteral("Wrote %1 to node %2").arg(count(n)).arg(m_project.state.NodeAddress));
    });
    connect(m_takeSelected, &QPushButton::clicked, this, [this, count] {
        const std::size_t n = m_logic->model()->tickedRows().size();
        if (m_logic->TakeSelectedClick())
            showStatusMessage(this, QStringLiteral("Took %1 from the ZRV into the project").arg(count(n)));
    });
    // The bar text follows both tick changes and every change of view.
    connect(m_logic->model(), &OverviewModel::ticksChanged, this, &OverviewView::updateCompareBar);
    connect(m_logic, &ParameterOverview::viewChanged, this, &OverviewView::updateCompareBar);
    connect(m_search, &QLineEdit::textEdited, m_logic, &ParameterOverview::searchTextEdited);

    // The configuration logic shows its texts in this dialog and opens parameters through the
    // logic's editor.
    m_config.showWindow = [this](const ConfigWindowTexts& texts) { return m_configDialog->showTexts(texts); };
    m_config.openEditor = [this](int row, bool highlight) { return m_logic->openEditor(row, highlight); };

    // The handler that the main window's catalogueRebuilt signal reaches later runs once now. The
    // Edit button takes the logic's current state, since editEnabledChanged only reports later
    // changes.
    m_logic->catalogueRebuilt();
    m_edit->setEnabled(m_logic->editEnabled());
}

OverviewView::~OverviewView()
{
    // The dialogs hold hooks into the editor, which goes before the child widgets do.
    m_editor.changed = nullptr;
    m_editor.closeWindow = nullptr;
    m_editor.printPage = nullptr;
}

void OverviewView::selectTreeNode(int position)
{
    // The flag brackets the programmatic change so the currentChanged handler ignores it. The node
    // at position 0 is expanded so that the target can be shown.
    m_selectingNode = true;
    const QModelIndex i = m_logic->tree()->nodeAt(position);
    m_tree->expand(m_logic->tree()->nodeAt(0));
    m_tree->setCurrentIndex(i);
    m_selectingNode = false;
}

void OverviewView::applyStarterColumns(bool shown)
{
    // Only the drive setting and second description columns follow the flag, together with the
    // comparison bar.
    m_grid->setColumnHidden(ocDriveSetting, !shown);
    m_grid->setColumnHidden(ocDescription2, !shown);
    m_compareBar->setVisible(shown);
    updateCompareBar();
    // Once measured with the full column count, later toggles only refit the titles. A header with
    // another column count forces a new measurement.
    if (m_starterColumnsSized && m_grid->horizontalHeader()->count() == ocColumnCount) {
        fitTitleColumn();
        return;
    }
    // Widths from the longest text of each column over every row, so that paging never makes the
    // grid jump; the parameter titles take what is left.
    const OverviewTable& table = m_logic->model()->table();
    const QFontMetrics fm(m_grid->font());
    QFont bold = m_grid->font();
    bold.setBold(true);
    const QFontMetrics fmBold(bold);
    for (int c = 0; c < ocColumnCount; ++c) {
        // Hidden columns are skipped, except the two starter columns, which are measured even
        // while hidden so that showing them later needs no new pass.
        if (m_grid->isColumnHidden(c) && c != ocDriveSetting && c != ocDescription2)
            continue;
        // A column needs its bold heading plus 28 pixels, and each cell adds 22 pixels of padding.
        // The modified column only ever shows "Yes", so its cells are not measured.
        int width = fmBold.horizontalAdvance(OverviewColumnInfoOf(c).caption) + 28;
        if (c == ocModifiedPrmDef) {
            width = std::max(width, fmBold.horizontalAdvance(QStringLiteral("Yes")) + 24);
        } else {
            for (const OverviewRow& r : table.rows())
                width = std::max(width, fm.horizontalAdvance(r.cell(c)) + 22);
        }
        if (c == ocTitle) {
            // The title's measure is only remembered here; fitTitleColumn sets its width.
            m_titleWidth = width;
            continue;
        }
        const bool info = c == ocDescription || c == ocDescription2;
        const bool value = c == ocWorkValue || c == ocDriveSetting || c == ocDefaultSetting;
        // Values and texts get room to breathe; a very long list text is the one thing cut short.
        const int floor = info ? 170 : value ? 140 : 0;
        m_naturalWidth[static_cast<std::size_t>(c)] = std::clamp(width, floor, info ? 320 : 240);
        m_grid->setColumnWidth(c, m_naturalWidth[static_cast<std::size_t>(c)]);
    }
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    // An empty table leaves the flag false, so the next call measures again once rows exist.
    m_starterColumnsSized = !table.empty();
    fitTitleColumn();
}

void OverviewView::fitTitleColumn()
{
    // Every column fits the grid's width, so that none needs a scroll bar: the titles take the
    // room the others leave. When that is less than the longest title, the list texts give way
    // first, then the value columns, each down to a floor that keeps its heading whole, then the
    // titles; what is cut short is elided and shown whole in its tooltip.
    constexpr int kTitleFloor = 150, kInfoFloor = 122 /* "Info (Program)" whole */, kValueFloor = 124;
    const int available = m_grid->viewport()->width();
    // A column never measured, whose natural width is 0, falls back to its current width.
    auto natural = [this](int c) {
        const int n = m_naturalWidth[static_cast<std::size_t>(c)];
        return n > 0 ? n : m_grid->columnWidth(c);
    };
    // Every shown column other than the title is reset to its natural width first, so widths given
    // up in an earlier shortfall come back when the grid grows.
    int others = 0;
    for (int c = 0; c < ocColumnCount; ++c)
        if (c != ocTitle && !m_grid->isColumnHidden(c)) {
            m_grid->setColumnWidth(c, natural(c));
            others += natural(c);
        }
    // The deficit is how far the longest title exceeds the room left. Example: viewport 1000,
    // other columns 700, titles 450 gives 150.
    int deficit = std::max(0, m_titleWidth - (available - others));
    const struct {
        int column;
        int floor;
    } givers[] = {
        {ocDescription2, kInfoFloor},
        {ocDescription, kInfoFloor},
        {ocDefaultSetting, 100}, // a short heading
        {ocDriveSetting, kValueFloor},
        {ocWorkValue, kValueFloor},
    };
    // Givers are taken in order until the deficit is met; each gives at most its natural width
    // less its floor. Example: with a deficit of 150, a second description at 200 (floor 122)
    // gives 78 and a first description at 320 gives the other 72.
    for (const auto& g : givers) {
        if (deficit <= 0 || m_grid->isColumnHidden(g.column))
            continue;
        const int give = std::clamp(deficit, 0, std::max(0, natural(g.column) - g.floor));
        m_grid->setColumnWidth(g.column, natural(g.column) - give);
        others -= give;
        deficit -= give;
    }
    // The titles get the room left, but never less than the smaller of their measure and 150, so
    // once every floor is reached the total can exceed the viewport.
    m_grid->setColumnWidth(ocTitle, std::max(std::min(m_titleWidth, kTitleFloor), available - others));
}

void OverviewView::updateCaption()
{
    m_caption->setText(m_logic->viewCaption());
    // The count is the proxy's rows, which is what the grid shows after search and filters.
    const int n = m_logic->proxy()->rowCount();
    m_count->setText(n == 1 ? QStringLiteral("1 parameter") : QStringLiteral("%1 parameters").arg(n));
}

void OverviewView::updateCompareBar()
{
    // Nothing changes while the bar is hidden; applyStarterColumns calls this again when it shows
    // the bar.
    if (!m_logic->starterColumnsShown())
        return;
    // The bar speaks of the whole project: a page that matches says nothing about the others.
    const ParameterOverview::ComparisonCount all = m_logic->comparisonCount();
    const int shown = m_logic->differenceCount();
    const int ticked = static_cast<int>(m_logic->model()->tickedRows().size());
    QString text = all.total == 0 ? QStringLiteral("The ZRV holds every program setting.")
        : all.total == 1          ? QStringLiteral("1 parameter differs from the ZRV.")
                                  : QStringLiteral("%1 parameters differ from the ZRV.").arg(all.total);
    if (all.hidden > 0)
        text += all.hidden == 1 ? QStringLiteral(" 1 of them is hidden at this access level (listed in the report).")
                                : QStringLiteral(" %1 of them are hidden at this access level (listed in the report).")
                                      .arg(all.hidden);
    // "shown here" is added only when fewer differences are shown than are visible at this level.
    // Example: total 5, hidden 1, shown 2 gives "5 parameters differ from the ZRV. 1 of them is
    // hidden ... 2 shown here."
    if (all.total > 0 && shown < all.total - all.hidden)
        text += shown == 1 ? QStringLiteral(" 1 shown here.") : QStringLiteral(" %1 shown here.").arg(shown);
    if (shown > 0)
        text += ticked == 0 ? QStringLiteral(" Tick them in the \"ZRV Setting\" column to write or take them.")
                            : QStringLiteral(" %1 ticked.").arg(ticked);
    m_compareInfo->setText(text);
    m_tickAll->setEnabled(shown > 0);
    // The label follows the rule the Tick all handler uses to clear: some ticked and at least as
    // many as shown.
    m_tickAll->setText(ticked > 0 && ticked >= shown ? QStringLiteral("Clear &ticks") : QStringLiteral("Tick &all"));
    m_writeSelected->setEnabled(ticked > 0);
    m_takeSelected->setEnabled(ticked > 0);
}

void OverviewView::runEditor(int row, bool highlight)
{
    m_editorDialog->editParameter(row, highlight);
}

void OverviewView::showMotorFlaSetting(const QString& senderCaption)
{
    m_config.ShowDlg1(1, senderCaption, MotorFlaLinkTable(), kConfigAlternateName);
}

void OverviewView::focusTree() { m_tree->setFocus(); }

bool OverviewView::eventFilter(QObject* watched, QEvent* event)
{
    // Gives the search box its clear button on the first show only. Focus moves caused by window
    // activation or popups are not reported to the logic as entering or leaving the box.
    if (watched == m_search) {
        if (event->type() == QEvent::Show && !m_search->isClearButtonEnabled()) {
            m_search->setClearButtonEnabled(true);
        } else if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_logic->searchBoxEntered();
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_logic->searchBoxLeft();
        }
    } else if (watched == m_grid->viewport() && event->type() == QEvent::Resize) {
        fitTitleColumn();
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter or Return in the grid edits the focused parameter and is consumed, so the table's
        // own key handling never sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_logic->Edit_ParameterClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TSearchIt* OverviewView::searchDialog(QWidget* parent)
{
    // Created on the first request with that caller's parent; parents passed later are ignored.
    if (!m_searchDialog)
        m_searchDialog = new TSearchIt(parent);
    return m_searchDialog;
}

namespace {

// "Search": the search dialog with the last search text; accepted, the text becomes the last
// search text and the overview's, which shows the search view.
void searchClick(TMainForm& w, OverviewView& view)
{
    TSearchIt* dialog = view.searchDialog(&w);
    ShellWiring* shell = ShellWiring::of(w);
    const BusyScope busy;
    QString text;
    // A cancelled dialog changes nothing. Without a shell the dialog starts empty and the accepted
    // text is not stored as the last search.
    if (!dialog->execute(shell ? shell->lastSearchText() : QString(), &text))
        return;
    if (shell)
        shell->setLastSearchText(text);
    view.logic().applySearch(text);
    w.showScreen(Screen::Parameters);
}

} // namespace

// =============================================================================================
OverviewView* installParameterOverview(TMainForm& w)
{
    // The view is parented to the Parameters screen and registered as its overview, which
    // parameterOverviewOf reads back.
    auto* view = new OverviewView(w.project(), w.prompter(), w.parametersScreen());
    w.parametersScreen()->setOverview(view);
    ParameterOverview& logic = view->logic();
    logic.showParameterScreen = [&w, view] {
        w.showScreen(Screen::Parameters);
        view->focusTree();
    };
    w.setCommand(Cmd::Parameters, [&logic] { logic.MemorySettings1Click(); });
    // The report commands show the Parameters screen with its report panel, then act on the
    // overview's current view.
    ReportPanel* panel = view->reportPanel();
    // Each report command first switches to the Parameters screen and the report panel's page,
    // then acts on it.
    auto onParameters = [&w, panel](ReportPanel::Page page) {
        w.showScreen(Screen::Parameters);
        panel->showPage(page);
    };
    w.setCommand(Cmd::ParameterReport, [onParameters, panel] {
        onParameters(ReportPanel::OverviewPage);
        panel->Preview_reportClick();
    });
    w.setCommand(Cmd::Print, [onParameters, panel] {
        onParameters(ReportPanel::OverviewPage);
        panel->print_reportClick();
    });
    // Export and Email only open their page; the panel's own controls do the rest.
    w.setCommand(Cmd::Export, [onParameters] { onParameters(ReportPanel::ExportPage); });
    w.setCommand(Cmd::Email, [onParameters] { onParameters(ReportPanel::MailPage); });
    w.setCommand(Cmd::ModifiedParameters, [&logic] { logic.ModifiedParametersClick(); });
    w.setCommand(Cmd::MotorFlaSetting,
                 [&w, view] { view->showMotorFlaSetting(w.visualScreen()->drawing()->motorFlaButton()->text()); });
    view->configWindow().updateHints = [&w] { w.update_hints(); };
    w.hooks().motorFlaSummary = [&w] {
        return ParameterValueSummary(w.project().parameters, MotorFlaLinkTable().entry(1)->Identifier);
    };
    w.setCommand(Cmd::Search, [&w, view] { searchClick(w, *view); });
    w.hooks().comparisonDifferences = [&logic] { return logic.comparisonCount().total; };
    w.hooks().showStarterComparison = [&logic] { logic.showStarterValues(ovkComparison); };
    // The page editor's single write runs on the program's link, once there is one.
    auto followLink = [&w, view] {
        LinkServices* link = w.linkServices();
        view->setSingleWriteLink(link ? link->singleWriteLink() : nullptr);
    };
    QObject::connect(&w, &TMainForm::linkServicesChanged, view, followLink);
    followLink();
    // The overview shows the new values of an opened file, and the rows the settings admit
    // (factory mode), in the view it is in.
    QObject::connect(&w, &TMainForm::parameterValuesChanged, view, [&logic] { logic.refresh(); });
    QObject::connect(&w, &TMainForm::settingsChanged, view, [&logic] { logic.refresh(); });
    QObject::connect(&w, &TMainForm::catalogueRebuilt, view, [&logic] { logic.catalogueRebuilt(); });
    // The logic records its changes in the main window's undo history, and each undo refreshes it.
    logic.setUndo(&w.undoHistory());
    QObject::connect(&w, &TMainForm::parametersUndone, view, [&logic] { logic.refresh(); });
    QObject::connect(w.parametersScreen(), &ParametersScreen::searchTextChanged, view,
                     [&logic](const QString& text) { logic.applySearch(text); });
    QObject::connect(w.parametersScreen(), &ParametersScreen::pageRequested, view,
                     [&logic](int page) { logic.showPage(page); });
    // Values changed elsewhere (files, transfers) are repainted when the screen comes up.
    QObject::connect(&w, &TMainForm::screenChanged, view, [&logic](Screen s) {
        if (s == Screen::Parameters)
            logic.refresh();
    });
    return view;
}

OverviewView* parameterOverviewOf(const TMainForm& window)
{
    // qobject_cast gives null when the screen's overview is not an OverviewView.
    return qobject_cast<OverviewView*>(window.parametersScreen()->overview());
}

} // namespace zrv

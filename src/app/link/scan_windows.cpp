/*
 * Implements the scan windows as Qt views over the logic objects that network_scan.h declares. The
 * scan window, the tree window and the results dialog each refresh the logic with FormShow or set
 * values before a modal exec, then draw from its state. The scan window starts the scan from a
 * single-shot timer once its loop runs. Two callbacks set on the scan drive the window from there:
 * changed redraws it through sync, and closeWindow either closes it or leaves it open with a note.
 * NetworkSelectorBox swaps a combo box's model and view for a tree and keeps the item picked at
 * any level.
 */
#include "scan_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui_helpers.h"
#include <functional>

namespace zrv {

namespace {
// Used for the plain buttons of every window here; the wider buttons call hintedButton directly
// with a larger last argument.
QPushButton* button(const QString& caption, const QString& hint, QWidget* parent)
{
    return hintedButton(caption, hint, parent, 96);
}

// Bold label for the values beside the form captions: maximum, nodes found, series and version.
QLabel* valueLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

// =============================================================================================
TNetwScanWindow::TNetwScanWindow(NetworkScan& scan, QWidget* parent) : QDialog(parent), m_scan(scan)
{
    setObjectName(QStringLiteral("TNetwScan"));
    setWindowTitle(netmsg::ScanCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Three digits; sync feeds it the node address through NodeAddressText on every change.
    m_address = new QLCDNumber(3, this);
    m_address->setObjectName(QStringLiteral("NodeAddressDisplay"));
    m_address->setSegmentStyle(QLCDNumber::Flat);
    m_address->setFixedSize(96, 44);
    m_address->setStyleSheet(QStringLiteral("QLCDNumber { background: #10202c; color: #39e36b; border: 1px solid #5d6d7e; }"));
    m_maximum = valueLabel(this);
    m_found = valueLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("NodesFoundList"));
    m_list->setMinimumHeight(140);
    m_cancel = button(QStringLiteral("&Cancel"), QStringLiteral("Cancel operation"), this);
    // One button serves as both Cancel and Close. After quickScanDone has set m_finished it closes
    // the window. Before that it only asks the scan to cancel, and the window closes later through
    // closeWindow.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_finished)
            done(QDialog::Accepted);
        else
            m_scan.CancelClick();
    });
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("QuickScanNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_fullScan = button(QStringLiteral("&Full Scan"), QStringLiteral("Ask every address with the full retry cycle"), this);
    m_fullScan->hide();
    connect(m_fullScan, &QPushButton::clicked, this, [this] { fullScanClick(); });
    // The full scan waits out every attempt of every silent address; the quick one asks each
    // address once. Offered while the full scan runs, so nobody waits minutes to learn that
    // nothing is there.
    m_quickNow = button(QStringLiteral("&Quick Scan"), QStringLiteral("Ask every address once, with a short time-out"), this);
    m_quickNow->setObjectName(QStringLiteral("QuickScanNow"));
    m_quickNow->hide();
    // The flag is set before the cancel so that closeWindow ignores the end of the cancelled full
    // scan. Once Run returns, runScan sees the flag and starts again in quick mode.
    connect(m_quickNow, &QPushButton::clicked, this, [this] {
        m_switchToQuick = true;
        m_scan.CancelClick();
    });
    m_backUpAll = hintedButton(QStringLiteral("&Back up all nodes..."), QStringLiteral("Save every node found into a folder"),
                               this, 140);
    m_backUpAll->hide();
    // backUpAll is optional; quickScanDone shows this button only when the hook is set and at
    // least one node was found.
    connect(m_backUpAll, &QPushButton::clicked, this, [this] {
        if (backUpAll)
            backUpAll();
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Node Address:"), m_address);
    form->addRow(QStringLiteral("Maximum Node to Scan:"), m_maximum);
    form->addRow(QStringLiteral("Nodes Found:"), m_found);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backUpAll);
    buttons->addStretch(1);
    buttons->addWidget(m_quickNow);
    buttons->addWidget(m_fullScan);
    buttons->addWidget(m_cancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(m_progress);
    v->addWidget(m_list, 1);
    v->addWidget(m_note);
    v->addLayout(buttons);
    setMinimumWidth(420);

    // Single shot, so the scan starts once, after exec has shown the window; setStartDelay
    // replaces this interval of 1000 ms.
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { runScan(); });
    m_scan.changed = [this] { sync(); };
    // Nothing happens while the window is hidden, while done() is already closing it, or while a
    // switch to quick mode is pending. A quick scan that ends uncancelled, or a full scan that
    // ends uncancelled with 0 nodes, keeps the window open with a note. A full scan that finds 3
    // nodes, or any cancelled scan, closes it.
    m_scan.closeWindow = [this] {
        if (!isVisible() || m_closing || m_switchToQuick)
            return;
        // A quick scan that ran to its end stays open: a starter that missed its one request is
        // found by the full scan.
        // So does a full scan that found nothing: its result line says so.
        if ((m_scan.quick() || m_scan.nodesFound() == 0) && !m_scan.cancelFlag().load())
            quickScanDone();
        else
            done(QDialog::Accepted);
    };
}

// The Quick Scan button is shown only while a full scan is inside Run. When the switch was asked
// for and the window is still open, the scan is reset to quick mode and drawn again, and runScan
// calls itself once more. The last line clears the flag also when the window was hidden meanwhile.
void TNetwScanWindow::runScan()
{
    m_quickNow->setVisible(!m_scan.quick());
    m_scan.Run();
    m_quickNow->hide();
    if (m_switchToQuick && isVisible()) {
        m_switchToQuick = false;
        m_scan.setQuick(true);
        m_scan.FormShow();
        sync();
        runScan();
    }
    m_switchToQuick = false;
}

void TNetwScanWindow::quickScanDone()
{
    m_finished = true;
    // The note depends on the mode: after a quick scan it explains the single request, after an
    // empty full scan it points at the settings.
    m_note->setText(m_scan.quick()
                        ? m_scan.resultLine() + u' '
                            + QStringLiteral("Every address was asked once, with a short time-out. A starter that "
                                             "missed its one request is found by the full scan.")
                        : m_scan.resultLine() + u' '
                            + QStringLiteral("Check the node addresses of the starters and \"Maximum Number of Nodes "
                                             "to Scan\" in the program settings."));
    m_note->show();
    m_fullScan->show();
    // Requires both the hook and a node count above 0, so a quick scan that found nothing offers
    // no backup.
    m_backUpAll->setVisible(static_cast<bool>(backUpAll) && m_scan.nodesFound() > 0);
    m_cancel->setText(QStringLiteral("&Close"));
    m_cancel->setToolTip(QStringLiteral("Close window"));
}

// Undoes the state set by quickScanDone and runs a full scan in the same open dialog. runScan is
// called directly because the single-shot timer has already fired.
void TNetwScanWindow::fullScanClick()
{
    m_finished = false;
    m_note->hide();
    m_fullScan->hide();
    m_backUpAll->hide();
    m_cancel->setText(QStringLiteral("&Cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel operation"));
    m_scan.setQuick(false);
    m_scan.FormShow();
    sync();
    runScan();
}

void TNetwScanWindow::sync()
{
    m_address->display(NodeAddressText(m_scan.nodeAddress()));
    m_maximum->setText(QString::number(m_scan.maximum()));
    m_found->setText(QString::number(m_scan.nodesFound()));
    // The range is 0 to the maximum node, so the bar fills as progress reaches the last address.
    m_progress->setRange(0, m_scan.maximum());
    m_progress->setValue(m_scan.progress());
    const QStringList& lines = m_scan.lines();
    if (lines.size() < m_list->count())
        m_list->clear();
    for (int i = m_list->count(); i < lines.size(); ++i)
        m_list->addItem(lines[i]);
    if (m_list->count() > 0)
        m_list->scrollToBottom();
}

// Each call resets the window to its running state, since a previous call may have left it showing
// the note and Close. The timer is stopped after exec in case the window closed before it fired.
// m_shown makes sure FormClose runs once for the FormShow of this call.
void TNetwScanWindow::execute()
{
    m_finished = false;
    m_note->hide();
    m_fullScan->hide();
    m_backUpAll->hide();
    m_cancel->setText(QStringLiteral("&Cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel operation"));
    m_scan.FormShow();
    m_shown = true;
    m_closing = false;
    sync();
    m_timer.start();
    exec();
    m_timer.stop();
    if (m_shown) {
        m_shown = false;
        m_scan.FormClose();
    }
}

// Escape and the title-bar button only cancel a running scan; they close the window only once it
// has finished.
void TNetwScanWindow::reject()
{
    if (m_finished)
        done(QDialog::Accepted);
    else
        m_scan.CancelClick();
}

// Stopping the timer keeps a close that comes before the first second from starting a scan.
// m_closing makes closeWindow a no-op while QDialog::done is closing the window.
void TNetwScanWindow::done(int r)
{
    m_timer.stop();
    m_closing = true;
    QDialog::done(r);
    m_closing = false;
}

// =============================================================================================
TNwTWindow::TNwTWindow(NetworkTree& tree, QWidget* parent) : QDialog(parent), m_logic(tree)
{
    setObjectName(QStringLiteral("TNwT"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("NetworkTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumSize(300, 260);
    // The filter on the viewport sees presses on empty space, which produce no itemPressed signal.
    m_tree->viewport()->installEventFilter(this);
    m_select = button(QStringLiteral("&Select node"), QStringLiteral("Select drive on network"), this);
    m_close = button(QStringLiteral("&Close"), QStringLiteral("Close network tree"), this);
    m_select->setDefault(true);
    m_quickScan = button(QStringLiteral("&Quick Scan"), QStringLiteral("Ask every address once, with a short time-out"), this);
    m_backUpAll = hintedButton(QStringLiteral("&Back up all nodes..."), QStringLiteral("Save every node into a folder"), this, 140);
    m_audit = hintedButton(QStringLiteral("&Audit nodes..."),
                           QStringLiteral("Compare every node with a parameter file or with its latest backup"), this, 120);
    // Each action is optional. FormShow afterwards redraws the tree and the buttons, because a
    // quick scan changes the nodes.
    const auto run = [this](const std::function<void()>& action) {
        if (!action)
            return;
        action();
        FormShow();
    };
    connect(m_quickScan, &QPushButton::clicked, this, [this, run] { run(quickScan); });
    connect(m_backUpAll, &QPushButton::clicked, this, [this, run] { run(backUpAll); });
    connect(m_audit, &QPushButton::clicked, this, [this, run] { run(audit); });

    // The logic receives the item text and whether the tree has a selection.
    connect(m_tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) {
        const QString text = item->text(0);
        m_logic.MouseDown(&text, !m_tree->selectedItems().isEmpty());
    });
    // Enter or a double click on a node picks it and selects it at once.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Only in pick mode. The window closes only when the pressed item yields an address above
        // 0 and SelectNodeClick accepts it.
        if (!m_logic.pickMode())
            return;
        const QString text = item->text(0);
        m_logic.MouseDown(&text, true);
        if (m_logic.pickedAddress() > 0 && m_logic.SelectNodeClick())
            accept();
    });
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_logic.SelectNodeClick())
            accept();
    });
    // The logic hears of the close before the dialog rejects, so PickNetworkNode then returns
    // whatever address the logic keeps.
    connect(m_close, &QPushButton::clicked, this, [this] {
        m_logic.CloseClick();
        reject();
    });

    auto* network = new QHBoxLayout;
    network->addWidget(m_quickScan);
    network->addWidget(m_backUpAll);
    network->addWidget(m_audit);
    network->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_select);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_tree, 1);
    v->addLayout(network);
    v->addLayout(buttons);
}

// Rebuilds the whole tree from the logic on every call. The backup and audit buttons follow their
// hooks for visibility but are disabled while the tree has no nodes.
void TNwTWindow::FormShow()
{
    m_logic.FormShow();
    setWindowTitle(m_logic.caption());
    m_select->setVisible(m_logic.selectButtonVisible());
    m_quickScan->setVisible(static_cast<bool>(quickScan));
    const bool nodes = !m_logic.tree().nodes.empty();
    m_backUpAll->setVisible(static_cast<bool>(backUpAll));
    m_backUpAll->setEnabled(nodes);
    m_audit->setVisible(static_cast<bool>(audit));
    m_audit->setEnabled(nodes);
    m_tree->clear();
    const NetworkSelectorTree& t = m_logic.tree();
    auto* root = new QTreeWidgetItem(m_tree, {t.rootText});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    for (const NetworkSelectorNode& n : t.nodes) {
        auto* node = new QTreeWidgetItem(root, {n.text});
        node->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
        for (const QString& c : n.children)
            new QTreeWidgetItem(node, {c});
        node->setExpanded(true);
    }
    root->setExpanded(t.rootExpanded);
}

// Returns the logic's picked address after exec, whichever button closed the window.
int TNwTWindow::PickNetworkNode()
{
    m_logic.beginPick();
    FormShow();
    exec();
    return m_logic.pickedAddress();
}

void TNwTWindow::showView()
{
    m_logic.beginView();
    FormShow();
    exec();
}

// Matches the text exactly at any depth and returns the first hit in findItems order.
QTreeWidgetItem* TNwTWindow::itemWithText(const QString& text) const
{
    const QList<QTreeWidgetItem*> found = m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.constFirst();
}

// Pressing outside every item passes a null text to MouseDown. The event still goes on to the base
// filter, so it is not swallowed.
bool TNwTWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A press beside every item unpicks; a press on an item is answered by itemPressed.
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress
        && !m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        m_logic.MouseDown(nullptr, !m_tree->selectedItems().isEmpty());
    return QDialog::eventFilter(watched, event);
}

// =============================================================================================
TWinVDialog::TWinVDialog(ScanResultsWindow& results, QWidget* parent) : QDialog(parent), m_results(results)
{
    setObjectName(QStringLiteral("TWinV"));
    setWindowTitle(netmsg::ResultsCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Kept on top so the results are not hidden behind the main window.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto* icon = new QLabel(this);
    icon->setPixmap(messageIcon(MsgKind::Information).pixmap(40, 40));
    icon->setAlignment(Qt::AlignTop);
    auto* heading = new QLabel(netmsg::ResultsHeading, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    heading->setFont(f);
    m_series = valueLabel(this);
    m_series->setObjectName(QStringLiteral("SeriesValue"));
    m_version = valueLabel(this);
    m_version->setObjectName(QStringLiteral("VersionValue"));
    m_hide = new QCheckBox(QStringLiteral("Hide Dialog"), this);
    m_hide->setToolTip(QStringLiteral("Check to hide dialog next time."));
    m_close = button(QStringLiteral("&Close"), QStringLiteral("Close window"), this);
    m_close->setDefault(true);
    // The checkbox is written back before CloseClick, so the logic already sees the new hideDialog
    // value when it handles the close.
    connect(m_close, &QPushButton::clicked, this, [this] {
        m_results.hideDialog = m_hide->isChecked();
        m_results.CloseClick();
        accept();
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Series:"), m_series);
    form->addRow(QStringLiteral("Firmware Version:"), m_version);
    auto* texts = new QVBoxLayout;
    texts->addWidget(heading);
    texts->addLayout(form);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_hide);
    bottom->addStretch(1);
    bottom->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addSpacing(8);
    v->addLayout(bottom);
    setMinimumWidth(340);
}

// The values are copied in on every call. adjustSize runs before centring so that rect() gives the
// final size.
void TWinVDialog::execute()
{
    m_series->setText(m_results.series());
    m_version->setText(m_results.version());
    m_hide->setChecked(m_results.hideDialog);
    adjustSize();
    if (QWidget* p = parentWidget())
        move(p->frameGeometry().center() - rect().center());
    exec();
}

// Routing Escape through the Close button also saves the checkbox and calls CloseClick.
void TWinVDialog::reject() { m_close->click(); }

// =============================================================================================
NetworkSelectorBox::NetworkSelectorBox(QComboBox* combo)
    : QObject(combo), m_combo(combo), m_model(new QStandardItemModel(this)), m_view(new QTreeView)
{
    // The view is created without a parent; setView below gives it to the combo box, which then
    // owns it.
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(true);
    m_view->setItemsExpandable(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The current text is saved before setModel replaces the items and is put back afterwards.
    const QString text = m_combo->currentText();
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setModel(m_model);
    m_combo->setView(m_view);
    m_combo->setEditText(text);
    m_combo->setMaxVisibleItems(24);
    // The combo box itself takes an item of any level chosen in its popup; the item is kept as
    // the selected one.
    connect(m_combo, &QComboBox::activated, this, [this] {
        const QModelIndex i = m_view->currentIndex();
        if (i.isValid())
            m_selected = QPersistentModelIndex(i);
    });
}

// The selection is dropped on every fill. An empty rootText leaves the model empty and restores
// the earlier text. Otherwise the model gets one root row, which setCurrentIndex(0) shows in the
// box.
void NetworkSelectorBox::fill(const NetworkSelectorTree& tree)
{
    const QString text = m_combo->currentText();
    m_selected = QPersistentModelIndex();
    m_model->clear();
    if (tree.rootText.isEmpty()) {
        m_combo->setEditText(text);
        return;
    }
    auto* root = new QStandardItem(tree.rootText);
    root->setEditable(false);
    for (const NetworkSelectorNode& n : tree.nodes) {
        auto* node = new QStandardItem(n.text);
        node->setEditable(false);
        for (const QString& c : n.children) {
            auto* child = new QStandardItem(c);
            child->setEditable(false);
            node->appendRow(child);
        }
        root->appendRow(node);
    }
    m_model->appendRow(root);
    m_combo->setCurrentIndex(0);
    if (tree.rootExpanded) {
        m_view->expandAll();
    }
}

QString NetworkSelectorBox::text() const { return m_combo->currentText(); }

QString NetworkSelectorBox::selectedItemText() const
{
    return m_selected.isValid() ? m_selected.data(Qt::DisplayRole).toString() : QString();
}

// Example: for a version item at row 1 under the node at row 2, the combo's root becomes that
// node, setCurrentIndex(1) selects the item, and the root is reset so that the popup shows the
// whole tree again.
void NetworkSelectorBox::pick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_selected = QPersistentModelIndex(index);
    // QComboBox::setCurrentIndex selects within one level: the item's level is the root for a moment.
    m_combo->setRootModelIndex(index.parent());
    m_combo->setCurrentIndex(index.row());
    m_combo->setRootModelIndex(QModelIndex());
    m_view->expandAll();
    m_view->setCurrentIndex(index);
}

bool NetworkSelectorBox::selectItem(const QString& text)
{
    // The search starts at the single root row and recurses, so it covers the whole tree and stops
    // at the first exact match.
    const QModelIndexList found =
        m_model->match(m_model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    pick(found.constFirst());
    return true;
}

// The lambda recurses through the std::function, listing every item before its children: root,
// first node, its items, next node, and so on.
QStringList NetworkSelectorBox::itemTexts() const
{
    QStringList out;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m_model->rowCount(parent); ++r) {
            const QModelIndex i = m_model->index(r, 0, parent);
            out << i.data().toString();
            walk(i);
        }
    };
    walk(QModelIndex());
    return out;
}

} // namespace zrv

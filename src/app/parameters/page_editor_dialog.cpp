/*
 * Shows a PageEditor as a modal dialog of tabbed pages and keeps the two in step. editParameter
 * has the editor fill its pages and controls, rebuildControls turns them into labels, value boxes
 * and pick lists, and syncFromLogic copies the editor's texts, ranges and states into those
 * widgets. Clicks, keys and focus changes go back to the editor's handlers, and the editor answers
 * through the changed, closeWindow, showHelp and printPage hooks set in the constructor. The
 * m_syncing flag marks the time when the dialog itself writes into the widgets, so that those
 * writes are not taken as user input.
 */
#include "page_editor_dialog.h"
#include "window_geometry.h"

#include "field_rows.h"
#include "help_viewer.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zrv {

namespace {
// Selectors go by object name. The red bold title needs the "highlight" property, which
// rebuildControls sets from the control's highlighted flag.
const char* const kStyle = R"(
#EditorParameterCode { color: #5d6d7e; }
#EditorTitle { font-size: 11pt; color: #1b2631; }
#EditorTitle[highlight="true"] { color: #d0312d; font-weight: bold; }
#EditorUnits { color: #1b2631; }
#EditorHint { color: #5d6d7e; }
#EditorEmpty { color: #5d6d7e; font-style: italic; }
#EditorContent { background: white; }
)";

// An empty hint leaves the button without a tooltip. The minimum width of 96 keeps short captions
// such as "&Help" level with the long ones.
QPushButton* makeButton(const QString& text, const QString& name, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // Enter belongs to the value boxes: it checks the value, it never saves by surprise.
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    return b;
}

// A null object, or a widget without the "row" property, gives 0. eventFilter reads 0 as "not one
// of the editor's controls".
int rowOf(const QObject* o) { return o ? o->property("row").toInt() : 0; }
} // namespace

// The tab widget and the "not available" label share the stretch. rebuildControls shows exactly
// one of them.
PageEditorDialog::PageEditorDialog(PageEditor& editor, QWidget* parent) : FieldForm(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("TGroupPrm2"));
    setWindowTitle(kPageEditorTitle);
    setStyleSheet(QString::fromLatin1(kStyle));
    setSizeGripEnabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 10);
    outer->setSpacing(10);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("ParameterTabs"));
    m_tabs->setDocumentMode(false);
    outer->addWidget(m_tabs, 1);
    m_empty = new QLabel(QStringLiteral("This parameter is not available in the selected control mode."), this);
    m_empty->setObjectName(QStringLiteral("EditorEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(120);
    outer->addWidget(m_empty, 1);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    m_print = new QToolButton(this);
    m_print->setObjectName(QStringLiteral("Print_Button"));
    m_print->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    m_print->setIconSize(QSize(20, 20));
    m_print->setToolTip(QStringLiteral("Print page contents"));
    m_print->setAutoRaise(true);
    m_help = makeButton(QStringLiteral("&Help"), QStringLiteral("Help_Button"), QString(), this);
    m_default = makeButton(QStringLiteral("&Default"), QStringLiteral("btnDefault"),
                           QStringLiteral("Set parameter back to default value"), this);
    m_save = makeButton(QStringLiteral("&Save Working Value"), QStringLiteral("SavePrmButton"),
                        QStringLiteral("Save working value to the project"), this);
    m_write = makeButton(QStringLiteral("&Write to ZRV and Save Working Value"), QStringLiteral("WriteToDrive"),
                         QStringLiteral("Save working value and all dependencies to the ZRV and project"), this);
    m_cancel = makeButton(QStringLiteral("&Cancel"), QStringLiteral("ESCCANCEL"), QString(), this);
    row->addWidget(m_print);
    row->addWidget(m_help);
    row->addStretch(1);
    row->addWidget(m_default);
    row->addWidget(m_save);
    row->addWidget(m_write);
    row->addWidget(m_cancel);
    outer->addLayout(row);

    // The buttons only forward to the editor. What they change comes back through the editor's
    // changed hook.
    connect(m_save, &QPushButton::clicked, this, [this] { m_editor.SavePrmButtonClick(); });
    connect(m_write, &QPushButton::clicked, this, [this] { m_editor.WriteToDriveClick(); });
    connect(m_default, &QPushButton::clicked, this, [this] { m_editor.btnDefaultClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.ESCCANCELClick(); });
    connect(m_help, &QPushButton::clicked, this, [this] { m_editor.Help_ButtonClick(); });
    connect(m_print, &QToolButton::clicked, this, [this] { m_editor.Print_ButtonClick(); });

    m_editor.changed = [this] { syncFromLogic(); };
    // m_closing stays true while done() runs, so a deactivation check made at that time does not
    // report the closing as leaving the window. The isVisible test keeps done() from running on a
    // dialog that is already hidden.
    m_editor.closeWindow = [this] {
        m_closing = true;
        if (isVisible())
            done(QDialog::Accepted);
        m_closing = false;
    };
    m_editor.showHelp = [](const QString& topic) { HelpViewer::showTopic(topic); };
    m_editor.printPage = [this] { return printPage(); };
    // The minimum size is 760×230, capped by the screen's usable area less 16×48. For example, an
    // area 700 pixels wide gives a minimum width of 684.
    setMinimumSize(QSize(760, 230).boundedTo(availableArea(this).size() - QSize(16, 48)));
}

QLineEdit* PageEditorDialog::editBox(int row) const { return m_edits.value(row); }
QComboBox* PageEditorDialog::comboBox(int row) const { return m_combos.value(row); }

// FillControls must come first, because rebuildControls reads the pages and controls it prepares.
// exec() returns only when the dialog is done.
void PageEditorDialog::editParameter(int row, bool highlight)
{
    m_editor.FillControls(row, highlight);
    rebuildControls();
    // Window-modal: the main window waits, the help window stays usable beside the editor.
    setWindowModality(Qt::WindowModal);
    exec();
}

// The maps are emptied before the pages are deleted, so no pointer to a deleted widget is ever
// looked up. removeTab does not delete the page widget, which is why the loop deletes it.
void PageEditorDialog::rebuildControls()
{
    m_edits.clear();
    m_combos.clear();
    m_hints.clear();
    m_units.clear();
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete page;
    }
    setWindowTitle(m_editor.windowTitle());

    for (const EditorPage& p : m_editor.pages()) {
        auto* page = new QWidget(m_tabs);
        page->setObjectName(p.name);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(page);
        scroll->setObjectName(p.scrollBoxName);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        v->addWidget(scroll);
        auto* content = new QWidget(scroll);
        content->setObjectName(QStringLiteral("EditorContent"));
        scroll->setWidget(content);
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(16, 14, 16, 14);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(4);
        // Column 3 takes all spare width, so the title, control and units columns stay at their
        // natural widths.
        grid->setColumnStretch(3, 1);

        // Each control takes four grid lines: its code and address across all four columns, then
        // the title with its value control (and units), then the hint in columns 1–3, then a
        // 10-pixel gap.
        int line = 0;
        const QFontMetrics fm(font());
        for (const EditorControl& c : m_editor.EditorControlList()) {
            auto* code = new QLabel(c.parameterId + QStringLiteral("   \u00b7   Address ") + c.address, content);
            code->setObjectName(QStringLiteral("EditorParameterCode"));
            grid->addWidget(code, line++, 0, 1, 4);

            auto* title = new QLabel(c.title, content);
            title->setObjectName(QStringLiteral("EditorTitle"));
            title->setProperty("highlight", c.highlighted);
            title->setMinimumWidth(fm.horizontalAdvance(c.title) + 24);
            grid->addWidget(title, line, 0, Qt::AlignVCenter);

            QWidget* control = nullptr;
            if (c.isEditBox()) {
                const int row = c.Index;
                auto* e = NewValueBox(content, c.Name, "row", c.Index, this, m_syncing,
                                      [this, row](const QString& text) { m_editor.editTextChanged(row, text); });
                e->setMaxLength(c.maxLength);
                // Wide enough for every text it can hold, never narrower than its nominal width.
                const int textWidth = fm.horizontalAdvance(QString(c.maxLength, u'0')) + 24;
                e->setMinimumWidth(std::max(c.width, textWidth));
                e->setMaximumWidth(std::max(c.width, textWidth) + 40);
                m_edits.insert(c.Index, e);
                control = e;
                auto* units = new QLabel(c.units, content);
                units->setObjectName(c.UnitsName);
                units->setProperty("tag", c.unitsTag);
                units->setMinimumWidth(fm.horizontalAdvance(c.units) + 4);
                m_units.insert(c.Index, units);
                grid->addWidget(units, line, 2, Qt::AlignVCenter);
            } else {
                const int row = c.Index;
                // A choice in the list goes straight to the editor, which updates the fields that
                // depend on it.
                auto* b = NewPickList(content, c.Name, "row", c.Index, this, m_syncing,
                                      [this, row](int index) { m_editor.UpdateDependencies_Field(row, index); });
                b->setEditable(false);
                int widest = 0;
                for (const PickListItem& item : c.items)
                    widest = std::max(widest, fm.horizontalAdvance(item.text));
                // The 48 pixels make room for the drop-down arrow. With a widest item of 120 and
                // c.width 100, the minimum width is 168.
                b->setMinimumWidth(std::max(c.width, widest + 48));
                m_combos.insert(c.Index, b);
                control = b;
            }
            grid->addWidget(control, line++, 1, Qt::AlignLeft | Qt::AlignVCenter);
            auto* hint = new QLabel(content);
            hint->setObjectName(QStringLiteral("EditorHint"));
            m_hints.insert(c.Index, hint);
            grid->addWidget(hint, line++, 1, 1, 3);
            grid->setRowMinimumHeight(line++, 10);
        }
        // The stretch after the last line keeps the controls at the top of a tall page.
        grid->setRowStretch(line, 1);
        m_tabs->addTab(page, p.caption);
    }
    // An active page out of range is ignored, and the tab widget stays on its first tab.
    if (m_editor.activePage() >= 0 && m_editor.activePage() < m_tabs->count())
        m_tabs->setCurrentIndex(m_editor.activePage());
    m_tabs->setVisible(m_tabs->count() > 0);
    m_empty->setVisible(m_tabs->count() == 0);
    // The widgets are filled before adjustSize, so the size fits the final texts.
    syncFromLogic();
    adjustSize();
}

void PageEditorDialog::syncFromLogic()
{
    // While this flag is set, eventFilter forwards nothing to the editor.
    m_syncing = true;
    for (const EditorControl& c : m_editor.EditorControlList()) {
        if (c.isEditBox()) {
            QLineEdit* e = m_edits.value(c.Index);
            if (!e)
                continue;
            // The text is only written when it differs, because setText moves the cursor and drops
            // the selection of the box being typed in.
            if (e->text() != c.text)
                e->setText(c.text);
            e->setToolTip(c.toolTip);
            e->setEnabled(c.enabled);
            if (QLabel* u = m_units.value(c.Index))
                u->setText(c.units);
            if (QLabel* h = m_hints.value(c.Index)) {
                // A range "0..100" with default "50" gives "Range: 0..100      Default: 50". With
                // both empty, the hint is blank.
                QStringList parts;
                if (!c.toolTip.isEmpty())
                    parts << QStringLiteral("Range: ") + c.toolTip;
                if (!c.defaultText.isEmpty())
                    parts << QStringLiteral("Default: ") + c.defaultText;
                h->setText(parts.join(QStringLiteral("      ")));
            }
        } else {
            QComboBox* b = m_combos.value(c.Index);
            if (!b)
                continue;
            FillPickList(b, c.items);
            // The blocker keeps the setCurrentIndex below from reaching UpdateDependencies_Field
            // as if the user had picked a value.
            const QSignalBlocker block(b);
            b->setCurrentIndex(c.selected);
            // A drop-down count of zero or less still shows one item.
            b->setMaxVisibleItems(std::max(1, c.dropDownCount));
            b->setToolTip(c.toolTip);
            b->setEnabled(c.enabled);
            if (QLabel* h = m_hints.value(c.Index))
                h->setText(c.defaultText.isEmpty() ? QString() : QStringLiteral("Default: ") + c.defaultText);
        }
    }
    m_syncing = false;
    updateButtons();
}

void PageEditorDialog::updateButtons()
{
    // The loop first gives all six buttons the common state. The three that act on a value are
    // then disabled again when the editor is empty, so the order of these lines matters.
    const bool enabled = m_editor.buttonsEnabled();
    m_save->setVisible(m_editor.saveButtonVisible());
    m_write->setVisible(m_editor.writeButtonVisible());
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_save, m_write, m_default, m_cancel, m_help, m_print})
        b->setEnabled(enabled);
    m_default->setEnabled(enabled && !m_editor.empty());
    m_save->setEnabled(enabled && !m_editor.empty());
    m_write->setEnabled(enabled && !m_editor.empty());
}

bool PageEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    const int row = rowOf(watched);
    // Only widgets with a positive row are handled, and never while syncFromLogic is writing.
    if (row > 0 && !m_syncing) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            if (event->type() == QEvent::KeyPress) {
                // Each key is judged by KeyLock against the box's current text. The answer decides
                // the key, the box text and whether Enter was meant.
                auto rules = [this, row, e](QChar key) {
                    const PageEditor::KeyOutcome out = m_editor.KeyLock(row, e->text(), key);
                    return EntryRuleAnswer{out.key, out.box, out.enter};
                };
                return valueBoxKey(e, *static_cast<QKeyEvent*>(event), rules,
                                   [this, row](const QString& text) { m_editor.editTextChanged(row, text); });
            }
            if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // A message box or another window taking the focus is no leaving of the box.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                    const EditorControl* c = m_editor.control(row);
                    if (c && c->pending)
                        m_editor.CheckRange(row);
                }
            }
        } else if (qobject_cast<QComboBox*>(watched)) {
            if (event->type() == QEvent::KeyPress) {
                // A key that would change the pick list's selection by typing is swallowed.
                if (TypingWouldPick(*static_cast<QKeyEvent*>(event)))
                    return true;
            }
            if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // As with the value boxes, losing the focus to a popup or another window does not
                // count as leaving the list.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    m_editor.CheckRange_ComboBox(row);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PageEditorDialog::showEvent(QShowEvent* e)
{
    // The base class shows the window first. FormShow then runs, and only after that is the focus
    // set. The first control gets the focus; a value box has its whole text selected, so typing
    // replaces it.
    QDialog::showEvent(e);
    m_editor.FormShow();
    if (!m_editor.EditorControlList().empty()) {
        const int row = m_editor.EditorControlList().front().Index;
        if (QLineEdit* edit = m_edits.value(row)) {
            edit->setFocus();
            edit->selectAll();
        } else if (QComboBox* b = m_combos.value(row)) {
            b->setFocus();
        }
    }
}

// Closing needs nothing beyond the base class.
void PageEditorDialog::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }

bool PageEditorDialog::event(QEvent* e)
{
    // The check runs from the event loop: at deactivation time QApplication::activeWindow does not
    // yet name the window that took the activation.
    if (e->type() == QEvent::WindowDeactivate && isVisible())
        QTimer::singleShot(0, this, &PageEditorDialog::checkDeactivation);
    return QDialog::event(e);
}

void PageEditorDialog::checkDeactivation()
{
    if (!isVisible() || m_closing)
        return;
    QWidget* active = QApplication::activeWindow();
    if (!active || active == this)
        return; // another program, or back to us
    // Windows owned by the dialog, found by walking up their parents, count as the dialog itself.
    for (QWidget* p = active; p; p = p->parentWidget())
        if (p == this)
            return;
    // Questions, messages and the help the editor opens itself do not close it.
    if (active->isModal() || qobject_cast<QMessageBox*>(active) || qobject_cast<HelpViewer*>(active))
        return;
    // This is reached only when another window of this program, not owned by the dialog, not
    // modal, and not a message box or the help viewer, became active.
    m_editor.FormDeactivate();
}

bool PageEditorDialog::printPage()
{
    // A dialog without pages reports success, since there is nothing to print.
    QWidget* page = m_tabs->currentWidget();
    if (!page)
        return true;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return true; // cancelled: nothing to report
    QPainter painter;
    if (!printer.isValid() || !painter.begin(&printer))
        return false;
    const QPixmap image = page->grab();
    const QRect area = painter.viewport();
    QSize size = image.size();
    // The grab is scaled to fit the printable area with its aspect ratio kept. A 600-pixel image
    // on a 4800-pixel viewport would reach 4800; the width check caps it at 4 times, so 2400.
    size.scale(area.size(), Qt::KeepAspectRatio);
    if (size.width() > image.width() * 4)
        size = image.size() * 4; // a small page stays readable, not a poster
    painter.drawPixmap(QRect(area.topLeft(), size), image);
    // The result is whether the painter finished the print job.
    return painter.end();
}

} // namespace zrv

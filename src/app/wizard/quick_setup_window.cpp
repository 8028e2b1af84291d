/*
 * Presents the quick setup logic as a modal dialog with one tab per step plus a confirmation tab,
 * all inside a scroll area so short screens scroll instead of clipping. Each field gets a title,
 * an edit box or pick list, and possibly a units label, stored at the field's own index. User
 * actions are forwarded to the logic. The logic calls back through changed, closeWindow,
 * focusField and printPage, and syncFromLogic copies its state into the widgets. m_syncing marks
 * those programmatic updates so they are not echoed back. The event filter applies the logic's
 * per-key rules and range checks when the user leaves a box.
 */
#include "quick_setup_window.h"

#include "field_rows.h"
#include "window_geometry.h"
#include "report_print.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace zrv {

namespace {

// Asks for its content whole (the steps at their own size) and gives way to a short screen.
// The steps keep the size their fields ask for: when a step's texts change it grows with them.
class WholeContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Reports the content's current size plus the frame on both sides; for example, a frame width
    // of 1 and content of 800x600 gives 802x602.
    QSize sizeHint() const override
    {
        const QSize frame(2 * frameWidth(), 2 * frameWidth());
        return widget() ? widget()->size() + frame : QScrollArea::sizeHint();
    }
    // A small fixed minimum lets the window shrink below the steps' size on a short screen; the
    // content then scrolls.
    QSize minimumSizeHint() const override { return {120, 80}; }
    // The content grew: the window may grow with it.
    std::function<void()> grown;
    // Resizes the content to its own size hint (no smaller than its minimum). Nothing happens when
    // the size already matches, which stops repeated layout requests from looping.
    void fitContent()
    {
        if (QWidget* w = widget()) {
            const QSize wanted = w->sizeHint().expandedTo(w->minimumSizeHint());
            if (w->size() != wanted) {
                w->resize(wanted);
                updateGeometry();
                if (grown)
                    grown();
            }
        }
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Deferred through the event queue so the content's pending layout has finished before it
        // is measured.
        if (watched == widget() && e->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { fitContent(); }, Qt::QueuedConnection);
        return QScrollArea::eventFilter(watched, e);
    }
};

} // namespace

namespace {
// Object names in this sheet match the names set on widgets below; renaming either side silently
// drops the styling.
const char* const kStyle = R"(
#StepHeading { font-size: 15pt; font-weight: bold; color: #1f4e79; }
#StepNote { color: #7a4b00; background: #fff4d6; border: 1px solid #f0d78c; border-radius: 3px; padding: 6px 8px; }
#NextStepNote { color: #5d6d7e; font-style: italic; }
#FieldTitle { color: #1b2631; }
#FieldTitle:disabled { color: #95a5a6; }
#FieldUnits { color: #5d6d7e; }
#StepPage { background: white; }
QGroupBox { font-weight: bold; color: #1f4e79; border: 1px solid #d5dbe1; border-radius: 4px; margin-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
#ActionPanel { background: #f7f9fb; border: 1px solid #d5dbe1; border-radius: 4px; }
#ActionTitle { font-size: 12pt; font-weight: bold; color: #1f4e79; }
#ActionText { color: #2c3e50; }
#SavePara, #TransmitPara { font-weight: bold; min-width: 96px; min-height: 34px; color: white;
    background: #2e8b57; border: 1px solid #256f46; border-radius: 4px; }
#SavePara:hover, #TransmitPara:hover { background: #34a065; }
#SavePara:pressed, #TransmitPara:pressed { background: #256f46; }
#SavePara:focus, #TransmitPara:focus { border: 2px solid #1f4e79; }
#ChangesHeading { font-weight: bold; color: #1f4e79; }
#ChangesList { background: white; }
)";

// Steps laid out in two columns: the first field of the second column.
int secondColumnStart(int step)
{
    // The returned value is a position among the step's ungrouped fields, not a field index; -1
    // keeps a single column.
    switch (step) {
    case 2:
        return 10; // phase loss, phase rotation and ground fault beside the current levels
    case 4:
        return 9; // inputs 2 to 4 beside the analog outputs and input 1
    default:
        return -1;
    }
}

constexpr int kEditWidth = 110;
constexpr int kComboMinWidth = 210;

QPushButton* makeButton(const QString& text, const QString& name, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Enter belongs to the value boxes: it checks the value and never presses a button by surprise.
    b->setAutoDefault(false);
    // A shared minimum width keeps the button row even when label lengths differ.
    b->setMinimumWidth(104);
    return b;
}
} // namespace

QuickSetupWindow::QuickSetupWindow(QuickSetup& logic, QWidget* parent) : FieldForm(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TQuickSetup"));
    setWindowTitle(kQuickSetupTitle);
    setStyleSheet(QString::fromLatin1(kStyle));
    // Sized before any step is built, because buildColumn writes widgets at each field's index.
    m_widgets.resize(m_logic.fields().size());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 10);
    outer->setSpacing(10);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("WizardPages"));
    // Tabs are added in step order, so a tab index equals the step number and the logic's active
    // page.
    for (int step = 0; step < kQuickSetupConfirmationPage; ++step)
        m_pages->addTab(buildStep(step), QuickSetupSteps()[static_cast<std::size_t>(step)].tab);
    m_pages->addTab(buildConfirmation(), QuickSetupSteps()[kQuickSetupConfirmationPage].tab);
    // On a short screen (a laptop at 150 % or 200 %) the steps scroll at their own size; the
    // buttons stay in view.
    m_pagesScroll = new WholeContentScrollArea(this);
    m_pagesScroll->setFrameShape(QFrame::NoFrame);
    // With resizing off, the steps keep their own size and scroll rather than being squeezed to
    // the viewport.
    m_pagesScroll->setWidgetResizable(false);
    m_pagesScroll->setWidget(m_pages);
    outer->addWidget(m_pagesScroll, 1);
    // Ignored while hidden. Otherwise the window is re-placed around its current centre at its new
    // hint, never smaller than its present size, so growing text never shrinks it.
    static_cast<WholeContentScrollArea*>(m_pagesScroll)->grown = [this] {
        if (!isVisible())
            return;
        layout()->activate();
        placeOnScreen(sizeHint().expandedTo(size()), geometry().center());
    };

    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(QStringLiteral("ButtonRow"));
    auto* row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_print = new QToolButton(m_buttonRow);
    m_print->setObjectName(QStringLiteral("SpeedButton36"));
    m_print->setText(QStringLiteral("&Print Page"));
    m_print->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    m_print->setIconSize(QSize(18, 18));
    m_print->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_print->setToolTip(QStringLiteral("Print page contents"));
    m_print->setAutoRaise(true);
    m_help = makeButton(QStringLiteral("&Help"), QStringLiteral("HelpButton"), QStringLiteral("Get Help!"), m_buttonRow);
    m_back = makeButton(QStringLiteral("&Back Step"), QStringLiteral("BackStepButton"), QStringLiteral("Go one step back"),
                        m_buttonRow);
    m_next = makeButton(QStringLiteral("&Next Step"), QStringLiteral("NextPage"), QStringLiteral("Go to the next step"),
                        m_buttonRow);
    m_close = makeButton(QStringLiteral("&Close"), QStringLiteral("CloseButton"), QStringLiteral("Close window"),
                         m_buttonRow);
    row->addWidget(m_print);
    row->addWidget(m_help);
    row->addStretch(1);
    row->addWidget(m_back);
    row->addWidget(m_next);
    row->addSpacing(16);
    row->addWidget(m_close);
    outer->addWidget(m_buttonRow);

    // Each button only forwards to the logic; the visible effects come back through the logic's
    // changed callback.
    connect(m_next, &QPushButton::clicked, this, [this] { m_logic.NextPageClick(); });
    connect(m_back, &QPushButton::clicked, this, [this] { m_logic.BackStepButtonClick(); });
    connect(m_close, &QPushButton::clicked, this, [this] { m_logic.CloseClick(); });
    connect(m_help, &QPushButton::clicked, this, [this] { m_logic.HelpClick(); });
    connect(m_print, &QToolButton::clicked, this, [this] { m_logic.SpeedButton36Click(); });
    // These connects come after buildConfirmation has created both GO buttons.
    connect(m_saveGo, &QPushButton::clicked, this, [this] { m_logic.SaveParaClick(); });
    connect(m_writeGo, &QPushButton::clicked, this, [this] { m_logic.TransmitParameters(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        // A page change made by syncFromLogic is not reported back to the logic.
        if (!m_syncing)
            m_logic.WizardPagesChange(page);
    });

    m_logic.changed = [this] { syncFromLogic(); };
    m_logic.closeWindow = [this] {
        // Set for the duration of done(), so code reacting to the close can tell it was requested
        // by the logic; done() runs only if the window is visible.
        m_closing = true;
        if (isVisible())
            done(QDialog::Accepted);
        m_closing = false;
    };
    m_logic.focusField = [this](int field) { focusField(field); };
    m_logic.printPage = [this] { return printPage(); };
    // Brings the widgets into line with the logic before the first show.
    syncFromLogic();
}

QWidget* QuickSetupWindow::buildColumn(const std::vector<int>& fields, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // Column 3 takes the spare width, so the title, control and units columns stay packed to the
    // left.
    grid->setColumnStretch(3, 1);
    int line = 0;
    for (int i : fields) {
        const QuickSetupField& f = m_logic.fields()[static_cast<std::size_t>(i)];
        FieldWidgets& w = m_widgets[static_cast<std::size_t>(i)];
        w.title = new QLabel(box);
        w.title->setObjectName(QStringLiteral("FieldTitle"));
        // The field index is stored on the title here and on each control as it is created;
        // fieldOf reads it back in the event filter.
        w.title->setProperty("field", i);
        grid->addWidget(w.title, line, 0, Qt::AlignVCenter);
        if (f.isEditBox()) {
            w.edit = NewValueBox(box, f.Name, "field", i, this, m_syncing,
                                 [this, i](const QString& text) { m_logic.editTextChanged(i, text); });
            w.edit->setFixedWidth(kEditWidth);
            w.edit->setAlignment(Qt::AlignRight);
            w.title->setBuddy(w.edit);
            grid->addWidget(w.edit, line, 1, Qt::AlignLeft | Qt::AlignVCenter);
            if (f.def.control == QuickSetupControl::EditWithUnits) {
                w.units = new QLabel(box);
                w.units->setObjectName(QStringLiteral("FieldUnits"));
                w.units->setProperty("unitsName", f.UnitsName);
                grid->addWidget(w.units, line, 2, Qt::AlignVCenter);
            }
        } else {
            w.combo = NewPickList(box, f.Name, "field", i, this, m_syncing,
                                  [this, i](int index) { m_logic.comboChanged(i, index); });
            w.combo->setMinimumWidth(kComboMinWidth);
            w.combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            w.title->setBuddy(w.combo);
            // A pick list spans the control and units columns: its texts are long, it has no units.
            grid->addWidget(w.combo, line, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++line;
    }
    // The empty row below the last field absorbs extra height, keeping the rows at the top.
    grid->setRowStretch(line, 1);
    return box;
}

QWidget* QuickSetupWindow::buildStep(int step)
{
    const QuickSetupStep& s = QuickSetupSteps()[static_cast<std::size_t>(step)];
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("StepPage"));
    page->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(22, 16, 22, 14);
    v->setSpacing(12);
    auto* heading = new QLabel(s.heading, page);
    heading->setObjectName(QStringLiteral("StepHeading"));
    // Headings are collected in page order, so headingLabel(page) indexes them directly; the
    // confirmation heading is added last.
    m_headings.push_back(heading);
    v->addWidget(heading);
    if (!s.note.isEmpty()) {
        auto* note = new QLabel(s.note, page);
        note->setObjectName(QStringLiteral("StepNote"));
        note->setWordWrap(true);
        v->addWidget(note);
    }

    // The step's fields, in binding order, split into the groups and columns of the layout.
    std::vector<int> ungrouped;
    std::vector<std::pair<QString, std::vector<int>>> groups;
    // Only consecutive fields that share a group name form one box; the same name after a
    // different group starts a new box.
    for (std::size_t i = 0; i < m_logic.fields().size(); ++i) {
        const QuickSetupField& f = m_logic.fields()[i];
        if (f.def.step != step)
            continue;
        if (f.def.group.isEmpty()) {
            ungrouped.push_back(static_cast<int>(i));
            continue;
        }
        if (groups.empty() || groups.back().first != f.def.group)
            groups.push_back({f.def.group, {}});
        groups.back().second.push_back(static_cast<int>(i));
    }

    auto* columns = new QHBoxLayout();
    columns->setSpacing(28);
    // With groups, the ungrouped fields go above them and secondColumnStart is not used.
    if (!groups.empty()) {
        // Ungrouped fields above the groups, which stand side by side.
        auto* top = buildColumn(ungrouped, page);
        v->addWidget(top);
        for (const auto& [caption, fields] : groups) {
            auto* box = new QGroupBox(caption, page);
            auto* inner = new QVBoxLayout(box);
            inner->setContentsMargins(12, 16, 12, 10);
            inner->addWidget(buildColumn(fields, box));
            columns->addWidget(box, 1, Qt::AlignTop);
        }
    } else {
        const int split = secondColumnStart(step);
        std::vector<int> left, right;
        for (std::size_t k = 0; k < ungrouped.size(); ++k)
            (split >= 0 && static_cast<int>(k) >= split ? right : left).push_back(ungrouped[k]);
        columns->addWidget(buildColumn(left, page), 0, Qt::AlignTop);
        if (!right.empty()) {
            auto* line = new QFrame(page);
            line->setFrameShape(QFrame::VLine);
            line->setStyleSheet(QStringLiteral("color: #d5dbe1;"));
            columns->addWidget(line);
            columns->addWidget(buildColumn(right, page), 0, Qt::AlignTop);
        }
        // The stretch keeps the columns at their natural width on the left.
        columns->addStretch(1);
    }
    v->addLayout(columns);
    v->addStretch(1);
    auto* next = new QLabel(qsmsg::NextStepNote, page);
    next->setObjectName(QStringLiteral("NextStepNote"));
    v->addWidget(next);
    return page;
}

QWidget* QuickSetupWindow::buildConfirmation()
{
    const QuickSetupStep& s = QuickSetupSteps()[kQuickSetupConfirmationPage];
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("StepPage"));
    page->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(22, 16, 22, 14);
    v->setSpacing(14);
    auto* heading = new QLabel(s.heading, page);
    heading->setObjectName(QStringLiteral("StepHeading"));
    m_headings.push_back(heading);
    v->addWidget(heading);

    // Builds one framed panel with a title, wrapped text and a GO button, and returns the button
    // for connecting.
    auto action = [&](const QString& title, const QString& text, const QString& name) {
        auto* panel = new QFrame(page);
        panel->setObjectName(QStringLiteral("ActionPanel"));
        auto* h = new QHBoxLayout(panel);
        h->setContentsMargins(16, 14, 16, 14);
        h->setSpacing(20);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(6);
        auto* t = new QLabel(title, panel);
        t->setObjectName(QStringLiteral("ActionTitle"));
        auto* d = new QLabel(text, panel);
        d->setObjectName(QStringLiteral("ActionText"));
        d->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(d);
        h->addLayout(texts, 1);
        auto* go = new QPushButton(QStringLiteral("GO"), panel);
        go->setObjectName(name);
        go->setAutoDefault(false);
        go->setToolTip(title);
        h->addWidget(go, 0, Qt::AlignVCenter);
        v->addWidget(panel);
        return go;
    };
    m_saveGo = action(qsmsg::SaveActionTitle, qsmsg::SaveActionText, QStringLiteral("SavePara"));
    m_writeGo = action(qsmsg::WriteActionTitle, qsmsg::WriteActionText, QStringLiteral("TransmitPara"));

    // What a GO would change in the project, so that nobody transfers blind.
    auto* changesHeading = new QLabel(QStringLiteral("Changed in steps 1 to 5"), page);
    changesHeading->setObjectName(QStringLiteral("ChangesHeading"));
    v->addSpacing(4);
    v->addWidget(changesHeading);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ChangesArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_changes = new QLabel(scroll);
    m_changes->setObjectName(QStringLiteral("ChangesList"));
    m_changes->setTextFormat(Qt::RichText);
    m_changes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_changes);
    // Room for a dozen changes without scrolling; the window stays within a 1280 x 860 screen.
    scroll->setMinimumHeight(QFontMetrics(font()).lineSpacing() * 12 + 30);
    v->addWidget(scroll, 1);
    return page;
}

QLineEdit* QuickSetupWindow::editBox(TDependencyIndex role) const
{
    const int i = m_logic.fieldIndex(role);
    // Null when the role has no field or that field has no edit box; the same holds for the three
    // lookups below with their widget kinds.
    return i >= 0 ? m_widgets[static_cast<std::size_t>(i)].edit.data() : nullptr;
}

QComboBox* QuickSetupWindow::comboBox(TDependencyIndex role) const
{
    const int i = m_logic.fieldIndex(role);
    return i >= 0 ? m_widgets[static_cast<std::size_t>(i)].combo.data() : nullptr;
}

QLabel* QuickSetupWindow::titleLabel(TDependencyIndex role) const
{
    const int i = m_logic.fieldIndex(role);
    return i >= 0 ? m_widgets[static_cast<std::size_t>(i)].title.data() : nullptr;
}

QLabel* QuickSetupWindow::unitsLabel(TDependencyIndex role) const
{
    const int i = m_logic.fieldIndex(role);
    return i >= 0 ? m_widgets[static_cast<std::size_t>(i)].units.data() : nullptr;
}

QLabel* QuickSetupWindow::headingLabel(int page) const
{
    // Null outside 0 to the number of pages minus one.
    return page >= 0 && page < static_cast<int>(m_headings.size()) ? m_headings[static_cast<std::size_t>(page)] : nullptr;
}

int QuickSetupWindow::fieldOf(const QObject* o) const
{
    if (!o)
        return -1;
    const QVariant v = o->property("field");
    // Widgets without the property, such as those the window did not build per field, yield -1.
    return v.isValid() ? v.toInt() : -1;
}

void QuickSetupWindow::syncFromLogic()
{
    // Held for the whole pass so setText, setCurrentIndex and page changes made here are not sent
    // back to the logic.
    m_syncing = true;
    const auto& fields = m_logic.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QuickSetupField& f = fields[i];
        FieldWidgets& w = m_widgets[i];
        // A field without a row in the selected firmware is not shown at all.
        const bool shown = f.bound;
        if (w.title) {
            w.title->setVisible(shown);
            w.title->setText(f.title);
            w.title->setEnabled(f.enabled);
        }
        if (w.units) {
            w.units->setVisible(shown);
            w.units->setText(f.units);
        }
        if (w.edit) {
            w.edit->setVisible(shown);
            w.edit->setProperty("row", f.Index);
            // Text is replaced only when it differs, so a box being typed in keeps its cursor and
            // selection.
            if (w.edit->text() != f.text)
                w.edit->setText(f.text);
            // A field reporting a maximum length of 0 or less still accepts one character.
            w.edit->setMaxLength(std::max(1, f.maxLength));
            w.edit->setToolTip(f.toolTip);
            w.edit->setEnabled(shown && f.enabled);
        }
        if (w.combo) {
            w.combo->setVisible(shown);
            w.combo->setProperty("row", f.Index);
            FillPickList(w.combo, f.items);
            // Blocks the pick list's signals while the logic's selection is applied, so the
            // logic's comboChanged is not called with its own value.
            const QSignalBlocker block(w.combo);
            w.combo->setCurrentIndex(f.selected);
            w.combo->setMaxVisibleItems(std::max(1, f.dropDownCount));
            w.combo->setToolTip(f.toolTip);
            w.combo->setEnabled(shown && f.enabled);
        }
    }
    if (m_pages->currentIndex() != m_logic.activePage()) {
        // Turning the page is no leaving of a box: a value typed there stays unchecked until
        // the box is left or a GO takes the steps over.
        m_pages->setCurrentIndex(m_logic.activePage());
    }
    // The change list is rebuilt only when the confirmation page is active, reflecting the values
    // at that moment.
    if (m_logic.activePage() == kQuickSetupConfirmationPage)
        showChanges();
    m_next->setVisible(m_logic.nextVisible());
    m_back->setEnabled(m_logic.backEnabled());
    m_syncing = false;
}

void QuickSetupWindow::showChanges()
{
    // Each change is one table row of title, old value, arrow and new value; all three texts are
    // HTML-escaped because the label shows rich text.
    const std::vector<QuickSetupChange> changes = m_logic.changes();
    if (changes.empty()) {
        m_changes->setText(QStringLiteral("<span style=\"color:#5d6d7e\">No values have been changed; a GO transfers "
                                          "the values as the project holds them.</span>"));
        return;
    }
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    for (const QuickSetupChange& c : changes)
        html += QStringLiteral("<tr><td style=\"padding-right:18px\">%1</td><td style=\"color:#5d6d7e\">%2</td>"
                               "<td style=\"padding:0 8px\">&#8594;</td><td><b>%3</b></td></tr>")
                    .arg(c.title.toHtmlEscaped(), c.from.toHtmlEscaped(), c.to.toHtmlEscaped());
    m_changes->setText(html + QStringLiteral("</table>"));
}

void QuickSetupWindow::focusField(int field)
{
    syncFromLogic();
    // An index outside the field list still gets the sync above, but nothing takes focus.
    if (field < 0 || field >= static_cast<int>(m_widgets.size()))
        return;
    const FieldWidgets& w = m_widgets[static_cast<std::size_t>(field)];
    // Focusing while m_syncing is set keeps the event filter from handling any focus or key events
    // this produces.
    m_syncing = true;
    if (w.edit) {
        w.edit->setFocus(Qt::OtherFocusReason);
        // Selecting the whole text lets the user retype a rejected value at once.
        w.edit->selectAll();
    } else if (w.combo) {
        w.combo->setFocus(Qt::OtherFocusReason);
    }
    m_syncing = false;
}

bool QuickSetupWindow::eventFilter(QObject* watched, QEvent* event)
{
    const int field = fieldOf(watched);
    // Only the per-field controls are handled, and only while no programmatic sync is running.
    if (field >= 0 && !m_syncing) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            if (event->type() == QEvent::KeyPress) {
                // The logic decides, per key, the key to insert, the box text and whether Enter
                // was pressed; valueBoxKey applies that and reports text changes back.
                auto rules = [this, field, e](QChar key) {
                    const QuickSetup::KeyOutcome out = m_logic.KeyLock(field, e->text(), key);
                    return EntryRuleAnswer{out.key, out.box, out.enter};
                };
                return valueBoxKey(e, *static_cast<QKeyEvent*>(event), rules,
                                   [this, field](const QString& text) { m_logic.editTextChanged(field, text); });
            }
            if (event->type() == QEvent::FocusOut) {
                // Tab, a click or a shortcut elsewhere leaves the box; a message box, another
                // window or the page turning (which clears the focus) does not.
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                const bool left = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                    || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
                if (left) {
                    const QuickSetupField& f = m_logic.fields()[static_cast<std::size_t>(field)];
                    // A range check runs only for a field whose typed value is still pending, so
                    // leaving an unchanged box does nothing.
                    if (f.pending)
                        m_logic.CheckRange(field);
                }
            }
        } else if (qobject_cast<QComboBox*>(watched) && event->type() == QEvent::KeyPress) {
            // A key that would change the pick list's selection by typing is swallowed.
            if (TypingWouldPick(*static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QuickSetupWindow::execute()
{
    setWindowModality(Qt::ApplicationModal);
    // Bound before the window takes its size, so that it is sized for the fields it shows.
    m_logic.FormShow();
    fitToFields();
    // Blocks until the dialog closes, for example through the logic's closeWindow callback.
    exec();
}

void QuickSetupWindow::fitToFields()
{
    // Pages that were never shown still carry the layout of the last showing: measure them all
    // afresh and give each the room of the largest, so the window never grows while stepping.
    QSize largest(0, 0);
    for (int i = 0; i < m_pages->count(); ++i) {
        QWidget* p = m_pages->widget(i);
        // The minimum from an earlier fit is cleared first; otherwise a page could never measure
        // smaller than last time.
        p->setMinimumSize(0, 0);
        for (QLayout* l : p->findChildren<QLayout*>())
            l->invalidate();
        p->layout()->invalidate();
        p->layout()->activate();
        // The window is sized for the largest page; for example, pages with hints 600x400 and
        // 520x480 give every page a 600x480 minimum.
        largest = largest.expandedTo(p->sizeHint());
    }
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setMinimumSize(largest);
    // The scroll area's content is refitted to the new page sizes before the dialog's own layout
    // is measured.
    static_cast<WholeContentScrollArea*>(m_pagesScroll)->fitContent();
    layout()->invalidate();
    layout()->activate();
    const QWidget* p = parentWidget();
    // The window is centred on a visible parent, otherwise on this window's available screen area.
    placeOnScreen(sizeHint().expandedTo(minimumSizeHint()),
                  p && p->isVisible() ? p->frameGeometry().center() : availableArea(this).center());
}

void QuickSetupWindow::placeOnScreen(QSize wanted, QPoint centre)
{
    // The whole steps where the screen has room, else what it has (the steps then scroll).
    setGeometry(fittedGeometry(availableArea(this), kAssumedWindowFrame, wanted, minimumSizeHint(), centre));
}

void QuickSetupWindow::showEvent(QShowEvent* e)
{
    // Every showing starts from the project: first page, fields bound again.
    if (!m_logic.isShown()) {
        m_logic.FormShow();
        fitToFields();
    }
    QDialog::showEvent(e);
    // The first field's edit box takes focus when it exists and is visible; a pick list in first
    // place gets nothing.
    if (QWidget* first = m_widgets.empty() ? nullptr : static_cast<QWidget*>(m_widgets.front().edit.data()))
        if (first->isVisible())
            first->setFocus();
}

report::Report QuickSetupWindow::pageReport()
{
    // The button row does not belong on paper.
    m_buttonRow->hide();
    const QImage image = grab().toImage();
    m_buttonRow->show();
    report::Report r;
    // The title combines the window title, the active step's tab text and its heading.
    r.title = kQuickSetupTitle + QStringLiteral(" - ") + QuickSetupSteps()[static_cast<std::size_t>(m_logic.activePage())].tab
        + QStringLiteral(": ") + QuickSetupSteps()[static_cast<std::size_t>(m_logic.activePage())].heading;
    r.printedAt = QDateTime::currentDateTime();
    r.page.orientation = report::Orientation::Landscape;
    // The grabbed page is added as a picture limited to 150 mm in height on a landscape page.
    r.addPicture(QStringLiteral("WizardPage"), QString(), image).maxHeightMm = 150;
    return r;
}

bool QuickSetupWindow::printPage()
{
    const report::Report r = pageReport();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    // A cancelled print dialog counts as success, so the logic does not report an error.
    if (dialog.exec() != QDialog::Accepted)
        return true; // cancelled: nothing to report
    // Landscape is applied again after the dialog, since the user may have changed it there.
    printer.setPageOrientation(QPageLayout::Landscape);
    // Fails when the printer is not valid after the dialog or the report could not be printed.
    return printer.isValid() && report::printReport(r, printer);
}

} // namespace zrv

/*
 * Builds a ribbon from a FILE button, an exclusive row of tab buttons and a stack of pages, one
 * per tab. Groups added to a tab wait in m_pending and become RibbonGroup widgets only when the
 * tab turns current or its groups are asked for. buildPage empties a tab's queue as it builds. Tab
 * ids, page indices and m_pending entries stay aligned because addTab appends to all three
 * together.
 */
#include "ribbon.h"

#include "window_geometry.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QButtonGroup>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zrv {

namespace {
constexpr int kIconSize = 32;
constexpr int kPagesHeight = 92;
constexpr int kLeastButtonWidth = 58;
}

RibbonButton::RibbonButton(QAction* action, QWidget* parent) : QToolButton(parent)
{
    setDefaultAction(action);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kIconSize, kIconSize));
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // An action with a menu gets a split button: the main part triggers the action and the arrow
    // opens the menu.
    if (action->menu())
        setPopupMode(QToolButton::MenuButtonPopup);
    // The tool button copies the action's text on every change; wrap it again afterwards.
    connect(action, &QAction::changed, this, &RibbonButton::refreshText);
    refreshText();
}

// Width is the larger of kLeastButtonWidth and the preferred width, so layouts cannot squeeze a
// button below its caption. Height is the tool button's own minimum.
QSize RibbonButton::minimumSizeHint() const
{
    const QSize least = QToolButton::minimumSizeHint();
    return {std::max(kLeastButtonWidth, sizeHint().width()), least.height()};
}

// Captions of 12 characters or fewer, or without a blank, come back unchanged. A tie goes to the
// earlier blank, since only a strictly closer one replaces it. Example: "Save Project File" has 17
// characters and middle 8, with blanks at 4 and 12, both 4 away. It becomes "Save" over "Project
// File".
QString RibbonButton::wrapCaption(const QString& caption)
{
    if (caption.size() <= 12 || !caption.contains(u' '))
        return caption;
    // Break at the blank nearest the middle so that both lines are about as long.
    const qsizetype mid = caption.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' && (best < 0 || std::abs(i - mid) < std::abs(best - mid)))
            best = i;
    QString out = caption;
    out[best] = u'\n';
    return out;
}

void RibbonButton::refreshText()
{
    if (QAction* a = defaultAction())
        setText(wrapCaption(a->text()));
}

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setObjectName(QStringLiteral("RibbonGroup"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 2, 4, 0);
    v->setSpacing(0);
    m_row = new QHBoxLayout();
    m_row->setSpacing(2);
    m_row->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_row, 1);
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("RibbonGroupCaption"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    v->addWidget(label);
}

QToolButton* RibbonGroup::addAction(QAction* action)
{
    auto* b = new RibbonButton(action, this);
    m_row->addWidget(b);
    m_buttons << b;
    return b;
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("RibbonTop"));
    top->setAttribute(Qt::WA_StyledBackground, true);
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    m_fileButton = new QToolButton(top);
    m_fileButton->setObjectName(QStringLiteral("RibbonFileButton"));
    m_fileButton->setText(QStringLiteral("FILE"));
    m_fileButton->setToolTip(QStringLiteral("Open, save, print and program properties"));
    m_fileButton->setCursor(Qt::PointingHandCursor);
    h->addWidget(m_fileButton);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    m_tabRow = new QHBoxLayout();
    m_tabRow->setSpacing(0);
    m_tabRow->setContentsMargins(0, 4, 0, 0);
    h->addLayout(m_tabRow);
    h->addStretch(1);
    v->addWidget(top);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("RibbonPages"));
    m_pages->setFixedHeight(kPagesHeight);
    // A window narrower than a tab's commands scrolls them sideways.
    QScrollArea* scroll = sidewaysScroller(m_pages, this);
    scroll->setObjectName(QStringLiteral("RibbonScroll"));
    v->addWidget(scroll);

    connect(m_fileButton, &QToolButton::clicked, this, &Ribbon::fileButtonClicked);
    // An exclusive group reports the old tab unchecked as well as the new one checked, and only
    // the checked report is acted on. The page is built before it is shown, so its groups exist
    // when it appears.
    connect(m_tabs, &QButtonGroup::idToggled, this, [this](int i, bool on) {
        if (!on)
            return;
        if (i >= 0 && i < m_pages->count()) {
            buildPage(i);
            m_pages->setCurrentIndex(i);
        }
        Q_EMIT currentTabChanged(i);
    });
}

// Appends the page and its empty pending list before the tab button. This order lets the toggle
// handler find the page in range when the first tab is checked here. The button id is the number
// of tabs before it, which equals the page index as long as tabs come only from here.
int Ribbon::addTab(const QString& caption)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("RibbonPage"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(0);
    h->addStretch(1);
    m_pages->addWidget(page);
    m_pending.push_back({});
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("RibbonTab"));
    b->setText(caption);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    const int index = static_cast<int>(m_tabs->buttons().size());
    m_tabs->addButton(b, index);
    m_tabRow->addWidget(b, 0, Qt::AlignBottom);
    if (index == 0)
        b->setChecked(true);
    return index;
}

void Ribbon::addGroup(int tab, const QString& caption, const QList<QAction*>& actions)
{
    if (tab < 0 || tab >= m_pages->count())
        return;
    m_pending[tab].push_back({caption, actions});
    if (tab == currentTab())
        buildPage(tab);
}

void Ribbon::buildPage(int tab) const
{
    if (tab < 0 || tab >= m_pending.size() || m_pending[tab].isEmpty())
        return;
    // The queue is emptied before building, so a later call, including one from groups(), adds
    // nothing twice.
    const QList<PendingGroup> pending = std::exchange(m_pending[tab], {});
    QWidget* page = m_pages->widget(tab);
    auto* h = static_cast<QHBoxLayout*>(page->layout());
    for (const PendingGroup& spec : pending) {
        // Example: an empty page holds only the stretch (count 1), so before is 0: no separator,
        // and the group goes in at 0. For the next group, count is 2 and before is 1, so a
        // separator goes in at 1 and the group at 2, with the stretch still last.
        const int before = h->count() - 1; // keep the stretch last
        if (before > 0) {
            auto* sep = new QFrame(page);
            sep->setObjectName(QStringLiteral("RibbonSeparator"));
            sep->setFrameShape(QFrame::VLine);
            sep->setFrameShadow(QFrame::Plain);
            h->insertWidget(before, sep);
        }
        auto* g = new RibbonGroup(spec.caption, page);
        for (QAction* a : spec.actions)
            g->addAction(a);
        h->insertWidget(h->count() - 1, g);
    }
}

int Ribbon::count() const { return static_cast<int>(m_tabs->buttons().size()); }
// This is -1 when no tab is checked, as before the first addTab.
int Ribbon::currentTab() const { return m_tabs->checkedId(); }
// An unknown index is ignored. A valid one goes through the toggle handler, which builds and shows
// the page.
void Ribbon::setCurrentTab(int index)
{
    if (QAbstractButton* b = m_tabs->button(index))
        b->setChecked(true);
}
QString Ribbon::tabText(int index) const
{
    QAbstractButton* b = m_tabs->button(index);
    return b ? b->text() : QString();
}
QAbstractButton* Ribbon::tabButton(int index) const { return m_tabs->button(index); }

QList<RibbonGroup*> Ribbon::groups(int tab) const
{
    // Pending groups are built first so the list is complete. Separators are QFrames and are not
    // returned, and an invalid tab yields an empty list.
    buildPage(tab);
    QWidget* page = m_pages->widget(tab);
    return page ? page->findChildren<RibbonGroup*>(QString(), Qt::FindDirectChildrenOnly) : QList<RibbonGroup*>{};
}

} // namespace zrv

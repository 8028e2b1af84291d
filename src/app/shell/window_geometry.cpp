/*
 * Sizes and places windows inside the usable area of their screen, and supplies scroll areas and
 * an eliding label so content can shrink below its natural size. fittedGeometry does the
 * arithmetic. fitOnScreen sizes a window once and attaches a ScreenFit filter that reruns the fit
 * on every show: centred on the parent or screen the first time, then on the window's own centre.
 * scrollContents moves a dialog's layout into a scrolling container, optionally leaving the button
 * row below it.
 */
#include "window_geometry.h"

#include "report_print.h"

#include <QEvent>
#include <QBoxLayout>
#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QGuiApplication>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace zrv {

QRect fittedGeometry(const QRect& area, const QMargins& frame, QSize wanted, QSize minimum, QPoint centre)
{
    const QRect inner = area.marginsRemoved(frame);
    // room is at least 1 x 1, so an empty area never bounds the window to a zero size.
    const QSize room = inner.size().expandedTo(QSize(1, 1));
    // minimum wins over room, so a window that cannot shrink stays larger than the area. Example:
    // inner area 1000 x 700, wanted 1200 x 800, minimum 400 x 300 gives 1000 x 700.
    const QSize size = wanted.boundedTo(room).expandedTo(minimum);
    QRect r(centre - QPoint(size.width() / 2, size.height() / 2), size);
    // Inside the area; a window larger than the area keeps its top left (title bar) in view.
    r.moveLeft(std::max(inner.left(), std::min(r.left(), inner.right() + 1 - size.width())));
    r.moveTop(std::max(inner.top(), std::min(r.top(), inner.bottom() + 1 - size.height())));
    return r;
}

QRect availableArea(const QWidget* window)
{
    const QScreen* screen = nullptr;
    if (window) {
        // The parent's screen comes first. A window already shown uses its own screen instead, and
        // the own screen is also the fallback.
        if (const QWidget* parent = window->parentWidget())
            screen = parent->window()->screen();
        if (window->windowHandle() && window->windowHandle()->isVisible())
            screen = window->screen();
        if (!screen)
            screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen, a fixed 1024 x 768 area is assumed.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

// The frame the window has, or the one a window manager is likely to give it.
QMargins frameOf(const QWidget* w)
{
    // The frame is measured only on a shown window. A zero difference between frame and geometry
    // means it is not framed yet, so the assumed frame is used.
    if (w->windowHandle() && w->isVisible()) {
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
        if (!m.isNull())
            return m;
    }
    return kAssumedWindowFrame;
}

class ScreenFit : public QObject {
public:
    // As a child of the window, the filter is deleted along with it.
    explicit ScreenFit(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only a top-level window is fitted. Returning false lets the show event go on as usual.
        if (watched == m_window && e->type() == QEvent::Show && m_window->isWindow())
            fit();
        return false;
    }

private:
    void fit()
    {
        QWidget* w = m_window;
        const QRect area = availableArea(w);
        const QMargins frame = frameOf(w);
        // The larger of minimumSize and minimumSizeHint, but never above maximumSize.
        const QSize minimum = w->minimumSize().expandedTo(w->minimumSizeHint()).boundedTo(w->maximumSize());
        QPoint centre;
        if (!m_placed) {
            const QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
            // The parent's centre is used only when the parent is visible and overlaps this area;
            // otherwise the area's centre is used.
            centre = parent && parent->isVisible() && area.intersects(parent->frameGeometry())
                         ? parent->frameGeometry().center()
                         : area.center();
        } else {
            // Later shows keep the user's placement; fittedGeometry only pulls the window back
            // inside the area.
            centre = w->geometry().center();
        }
        const QRect r = fittedGeometry(area, frame, w->size(), minimum, centre);
        if (r.size() != w->size())
            w->resize(r.size());
        // move() places the frame's corner.
        w->move(r.topLeft() - QPoint(frame.left(), frame.top()));
        m_placed = true;
    }

    QWidget* m_window;
    bool m_placed = false;
};

} // namespace

void fitOnScreen(QWidget* window, QSize preferred)
{
    if (!window)
        return;
    // preferred is bounded by the area minus the assumed frame, but never below minimumSizeHint.
    if (preferred.isValid())
        window->resize(preferred.boundedTo(availableArea(window).marginsRemoved(kAssumedWindowFrame).size())
                           .expandedTo(window->minimumSizeHint()));
    // Only direct children are checked, so repeated calls attach a single ScreenFit.
    if (!window->findChild<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly))
        new ScreenFit(window);
}

namespace {

// Asks for the whole content (a plain scroll area asks for at most 36 x 24 lines), so a window
// opens at its natural size where the screen has room.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        // frameWidth lies on both sides of the content, hence twice.
        const int f = 2 * frameWidth();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(f, f);
    }
};

} // namespace

QScrollArea* scrollingContainer(QWidget* content, QWidget* parent)
{
    auto* scroll = new FittingScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

namespace {

// A sideways strip asks for the height of its row, plus the scroll bar while it is shown; the
// layouts above ask again whenever the row or the bar changes.
class SidewaysScrollArea : public QScrollArea {
public:
    explicit SidewaysScrollArea(QWidget* parent) : QScrollArea(parent)
    {
        // The bar appearing or vanishing changes height(), so the layouts above are asked to
        // recompute.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        return widget() ? QSize(widget()->sizeHint().width(), height()) : QScrollArea::sizeHint();
    }
    // Width 0 lets the strip become as narrow as the window; the row then scrolls.
    QSize minimumSizeHint() const override { return {0, height()}; }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // sidewaysScroller installs this area as the content's filter; a LayoutRequest means the
        // row's height may have changed.
        if (watched == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, e);
    }

private:
    int height() const
    {
        const QWidget* w = widget();
        const int row = w ? std::max(w->minimumSizeHint().height(), w->minimumHeight()) : 0;
        const QScrollBar* bar = horizontalScrollBar();
        // A maximum above 0 means the content is wider than the viewport and the bar shows.
        // Example: row 40, bar hint 12 gives 52 while scrolling, else 40.
        return row + (bar->maximum() > 0 ? bar->sizeHint().height() : 0);
    }
};

} // namespace

QScrollArea* sidewaysScroller(QWidget* content, QWidget* parent)
{
    auto* scroll = new SidewaysScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The strip shows what lies behind it (the ribbon's or the panel's colour).
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->installEventFilter(scroll);
    return scroll;
}

void scrollContents(QWidget* window, bool keepLastRow)
{
    QLayout* layout = window->layout();
    if (!layout)
        return;
    QLayoutItem* last = nullptr;
    // The last item is split off only from a box layout with more than one item.
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && keepLastRow && box->count() > 1)
        last = box->takeAt(box->count() - 1);
    // Read before the layout moves, so the kept row lines up with the fields above it.
    const QMargins margins = layout->contentsMargins();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrolledContents"));
    // After this the window has no layout of its own, which is what lets outer be installed on it.
    content->setLayout(layout); // takes the widgets along
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scrollingContainer(content, window), 1);
    if (last) {
        auto* row = new QVBoxLayout;
        row->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
        // A nested layout is added as a layout; any other item (a widget or spacer) is added as it
        // is.
        if (QLayout* l = last->layout())
            row->addLayout(l);
        else
            row->addItem(last);
        outer->addLayout(row);
    }
}

ElidingLabel::ElidingLabel(QWidget* parent, int preferredWidth, int minimumWidth)
    : QLabel(parent), m_preferredWidth(preferredWidth)
{
    setMinimumWidth(minimumWidth);
}

QSize ElidingLabel::sizeHint() const
{
    const QSize s = QLabel::sizeHint();
    return {std::max(s.width(), m_preferredWidth), s.height()};
}

// The minimum width is the fixed minimumWidth, not the text's width, so the label can shrink below
// its text.
QSize ElidingLabel::minimumSizeHint() const { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

void ElidingLabel::paintEvent(QPaintEvent* e)
{
    const QRect room = contentsRect();
    // Text that fits, or that contains "<" and may be rich text, is painted by QLabel unchanged.
    // Only wider plain text is elided.
    if (fontMetrics().horizontalAdvance(text()) <= room.width() || text().contains(u'<')) {
        QLabel::paintEvent(e);
        return;
    }
    // The frame and the style sheet's background as QLabel draws them, then the shortened text.
    QFrame::paintEvent(e);
    QPainter p(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&p, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

void showReportPreview(const report::Report& report, QWidget* parent)
{
    // unique_ptr deletes the dialog once exec returns.
    std::unique_ptr<QPrintPreviewDialog> dialog(report::createPreviewDialog(report, parent));
    // A page and a half in height where the screen has room for it.
    fitOnScreen(dialog.get(), QSize(900, 1000));
    dialog->exec();
}

} // namespace zrv

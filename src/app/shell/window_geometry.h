#pragma once
// Keeps windows inside the screen they open on. A window asks for the size it looks best at;
// on a small laptop screen or at 150 % / 200 % scaling that size can be larger than the room the
// desktop leaves, and a window whose Close button is off the screen cannot be used. fitOnScreen
// clamps the window to the available area of its screen on every show and centres it on its
// parent the first time.
#include <QLabel>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>

class QPrintPreviewDialog;

class QWidget;

namespace zrv {

namespace report {
struct Report;
}

// Room a window manager's title bar and borders take around a window that has no frame yet, in
// logical pixels.
inline constexpr QMargins kAssumedWindowFrame{4, 30, 4, 4};

// The geometry (without frame) for a window of size wanted (at least minimum) with this frame,
// centred on centre and kept inside area. A window that cannot shrink to the area is placed at
// the area's top left, so its title bar and Close button stay reachable.
QRect fittedGeometry(const QRect& area, const QMargins& frame, QSize wanted, QSize minimum, QPoint centre);

// The available area of the screen window opens on: its parent's screen, else its own.
QRect availableArea(const QWidget* window);

// Resizes window to preferred (or keeps its size when preferred is invalid) and keeps it inside
// the available area of its screen on every show; the first show centres it on its parent (or
// the screen). A later show keeps the place the user gave it while it fits.
void fitOnScreen(QWidget* window, QSize preferred = QSize());

// A frameless scroll area holding content: the window can become smaller than the content's
// minimum (the content then scrolls); above it the content fills the area as before.
QScrollArea* scrollingContainer(QWidget* content, QWidget* parent);

// Moves the window's layout (and its widgets) into a scrolling container, for a dialog whose
// fields cannot shrink to a small screen. keepLastRow: the last item of a box layout (the row of
// buttons) stays below the scrolling part, always in view.
void scrollContents(QWidget* window, bool keepLastRow);

// A one-row strip (a ribbon page, a row of tool buttons) that scrolls sideways when the window is
// narrower than its content; it grows by the scroll bar only while the bar is shown, so the
// row keeps its height.
QScrollArea* sidewaysScroller(QWidget* content, QWidget* parent);

// A label that gives way on a narrow window: it asks for its whole text (at least
// preferredWidth) but shrinks to minimumWidth, eliding the end of its text. text() stays whole.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr, int preferredWidth = 0, int minimumWidth = 40);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_preferredWidth;
};

// The report preview at a size that fits the screen, run modally.
void showReportPreview(const report::Report& report, QWidget* parent);

} // namespace zrv

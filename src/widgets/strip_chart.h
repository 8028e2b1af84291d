#pragma once
// The strip chart of the monitor panel and the trend recorder: channels of a ChartData drawn
// against time with one y axis, grid, legend and a clock-time x axis, reduced to one min/max per
// pixel column so a million samples per channel pan as smoothly as a thousand. Overlays: a cursor
// line with a value readout, a zoom box drawn with the mouse, and two measure cursors with the band
// between them. A value beyond the y range is drawn along the plot's edge with an over-range mark
// (a small triangle pointing out of the plot), never lost on the frame. The painting lives in one
// static function so report pictures and the clipboard get exactly what the screen shows.
#include "chart_data.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <limits>
#include <utility>

class QPainter;

namespace zrv {
class FrameClock;
}

namespace zrv {

// Grid line styles in the order of the grid list: "Solid", "Dash", "Dots", "Dot Dash Dot",
// "Dash Dot Dot", "None".
enum class ChartGrid { Solid, Dash, Dots, DotDashDot, DashDotDot, None };

// What a mouse drag does on the chart.
enum class ChartMode {
    Plot,   // nothing; clicks are only reported
    Cursor, // the left button moves the cursor line
    Scroll, // the left button drags the window in time and the y range
    Zoom,   // either button draws a box; releasing asks the owner to zoom to it
};

// How one channel is drawn.
struct ChartChannel {
    QString name;             // legend and readout text
    QString unit;             // after values in the readout and legend
    QColor color = Qt::black;
    double width = 2;         // line width in pixels
    bool visible = true;
};

// Everything the painting needs besides the samples; the widget keeps one and hands it to paint().
struct ChartView {
    QList<ChartChannel> channels;   // index = ChartData channel
    double start = 0;               // left edge of the time window (seconds since the epoch)
    double span = 10;               // width of the time window in seconds
    double yMin = 0;
    double yMax = 100;
    bool autoY = false;             // y range from the samples in the window, on round numbers
    ChartGrid grid = ChartGrid::Solid;
    bool legend = false;
    bool twelveHour = false;        // x labels on the 12-hour clock with AM/PM, else the 24-hour one
    QString timeFormat;             // QDateTime format of the x labels; empty: timeFormat(twelveHour, ...)
    QString xTitle;                 // under the time axis, e.g. "Time Span: 3 sec"
    QString yTitle;                 // beside the y axis, e.g. "%" or "Actual Values"
    QColor background = QColor(252, 252, 250);
    QColor plotBackground = Qt::white;
    double fontScale = 1.0;         // labels grow with the chart; this multiplies the result (they
                                    // stay between 0.8 and 2 times the size of the painter's font)

    bool cursorVisible = false;
    double cursorTime = 0;
    QColor cursorColor = QColor(200, 0, 120);
    // Text of a channel's value in the cursor readout; unset shows 2 decimals and the unit.
    std::function<QString(int channel, double value)> readoutText;

    double measure[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    QColor measureColor = QColor(30, 110, 200);

    bool zoomBoxVisible = false;    // the box being dragged, in widget pixels
    QRectF zoomBox;
};

class StripChart : public QWidget {
    Q_OBJECT
public:
    explicit StripChart(QWidget* parent = nullptr);

    // The samples to draw (not owned; may be null). Call dataChanged() after appending.
    void setData(const ChartData* data);
    const ChartData* data() const { return m_data; }
    // New samples arrived: follows them when following live and repaints only when the window
    // shows something new.
    void dataChanged();
    // New samples are painted on the clock's next frame instead of at the next processing of
    // events (which in a polling loop may be the one between two requests); none: at once.
    void setFrameClock(FrameClock* clock) { m_clock = clock; }

    // Channel look; setting channel n creates channels up to n.
    void setChannel(int ch, const ChartChannel& channel);
    ChartChannel channel(int ch) const;
    int channelCount() const { return static_cast<int>(m_view.channels.size()); }
    void setChannelVisible(int ch, bool visible);
    void setChannelColor(int ch, const QColor& color);
    void setChannelWidth(int ch, double width);

    // Time window: left edge and width in seconds. A span of 0 or less keeps the old span.
    void setTimeWindow(double start, double span);
    double windowStart() const { return m_view.start; }
    double windowSpan() const { return m_view.span; }
    double windowEnd() const { return m_view.start + m_view.span; }
    // Moves the window by `seconds` (negative = back in time).
    void scrollBy(double seconds);
    // While on, a sample past the window's right edge slides the window so it stays in view.
    void setFollowLive(bool follow);
    bool followLive() const { return m_follow; }

    // Fixed y range (switches automatic scaling off); a reversed pair is swapped.
    void setYRange(double minimum, double maximum);
    // Automatic y range from the visible samples.
    void setAutoY(bool on);
    // The y range in effect (the automatic one when on).
    double yMin() const;
    double yMax() const;

    void setGrid(ChartGrid grid);
    void setLegendVisible(bool on);
    // Labels grow with the chart; a window with much else on it keeps them smaller.
    void setFontScale(double scale);
    void setTwelveHour(bool on);
    // The clock-time format of the time axis: "HH:mm:ss" or "hh:mm:ss AP", with ".zzz" when the
    // labels are less than a second apart (and for the cursor's own time).
    static QString timeFormat(bool twelveHour, bool milliseconds);
    // The format and spacing (seconds) of the time labels as the chart paints them now.
    QString timeLabelFormat() const;
    double timeLabelStep() const;
    void setXTitle(const QString& title);
    void setYTitle(const QString& title);

    // Mouse behaviour (see ChartMode); leaving zoom mode drops a half-drawn box.
    void setMode(ChartMode mode);
    ChartMode mode() const { return m_mode; }

    // The cursor line at time t, snapped to the nearest sample of the cursor channel (or, when that
    // channel has no samples, of the first shown channel that has some): the cursor always stands
    // on the moment whose values the readout shows.
    void setCursorTime(double t);
    double cursorTime() const { return m_view.cursorTime; }
    void setCursorVisible(bool on);
    bool cursorVisible() const { return m_view.cursorVisible; }
    // The channel whose samples the cursor snaps to.
    void setCursorChannel(int ch);
    // The channel the cursor snaps to now (see setCursorTime); -1 without samples.
    int snapChannel() const;
    // The cursor's time lies inside the time window (whether the cursor is shown or not).
    bool cursorInWindow() const;
    void setCursorColor(const QColor& color);
    // Formats a value in the readout box beside the cursor; null restores the default.
    void setReadoutText(std::function<QString(int channel, double value)> text);
    // Index of the sample of channel ch at the cursor (nearest), -1 when none.
    qsizetype cursorIndex(int ch) const;

    // Measure cursor 0 or 1 at time t; NaN removes it. The band is drawn when both are set.
    void setMeasureCursor(int which, double t);
    double measureCursor(int which) const;
    void clearMeasureCursors();

    // Everything painting needs, e.g. to draw the same chart into a report picture.
    const ChartView& view() const { return m_view; }

    // Paints a chart into any painter and rectangle: the widget's paintEvent, report pictures and
    // the clipboard copy all come through here. `data` may be null (an empty chart).
    static void paint(QPainter& p, const QRectF& rect, const ChartData* data, const ChartView& view);
    // This chart as a picture of the given size (a report's 750 x 275, the clipboard).
    QImage render(const QSize& size) const;

    // Time and y value under a widget position (inside the plot area or not).
    double timeAt(double x) const;
    double yValueAt(double y) const;
    // The plot area (inside the axes) of a chart painted into `rect`.
    static QRectF plotArea(const QRectF& rect, const ChartData* data, const ChartView& view);
    // The y range a chart shows: the view's, or with autoY the visible samples' on round numbers.
    static std::pair<double, double> shownYRange(const ChartData* data, const ChartView& view);

    QSize sizeHint() const override { return {520, 260}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

    int paintCount() const { return m_paintCount; }

Q_SIGNALS:
    // The cursor moved to time t (by the mouse or setCursorTime).
    void cursorMoved(double t);
    // A zoom box was drawn: the owner decides and calls setTimeWindow / setYRange.
    void zoomRequested(double start, double end, double yMin, double yMax);
    // The window moved by a scroll drag or by following live samples.
    void windowChanged(double start, double span);
    // The window changed by any means (setTimeWindow, scrollBy, a drag, following live samples).
    void timeWindowChanged(double start, double span);
    // The y range moved by a scroll drag.
    void yRangeChanged(double minimum, double maximum);
    // A mouse press on the chart with its button and the time under it (every mode).
    void clicked(Qt::MouseButton button, double t);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void moveCursorTo(double x);

    const ChartData* m_data = nullptr;
    ChartView m_view;
    ChartMode m_mode = ChartMode::Plot;
    bool m_follow = true;
    int m_cursorChannel = 0;
    quint64 m_seenRevision = 0;
    FrameClock* m_clock = nullptr;
    double m_seenLast = std::numeric_limits<double>::quiet_NaN();
    int m_paintCount = 0;
    // Drag state
    bool m_dragging = false;
    QPointF m_pressPos;
    double m_pressStart = 0;
    double m_pressYMin = 0;
    double m_pressYMax = 0;
};

} // namespace zrv

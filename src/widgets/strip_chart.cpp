#include "strip_chart.h"

#include "frame_clock.h"
#include "scale_ticks.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace zrv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Steps of the time axis in seconds: round clock intervals.
constexpr double kTimeSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 20, 30,
                                 60, 120, 300, 600, 900, 1200, 1800, 3600, 7200, 10800, 21600, 43200, 86400,
                                 172800, 604800};

Qt::PenStyle gridPen(ChartGrid g)
{
    switch (g) {
    case ChartGrid::Dash: return Qt::DashLine;
    case ChartGrid::Dots: return Qt::DotLine;
    case ChartGrid::DotDashDot: return Qt::DashDotLine;
    case ChartGrid::DashDotDot: return Qt::DashDotDotLine;
    case ChartGrid::None: return Qt::NoPen;
    case ChartGrid::Solid: break;
    }
    return Qt::SolidLine;
}

QString formatValue(double v, int decimals)
{
    if (std::isnan(v))
        return QStringLiteral("-");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("\u221E") : QStringLiteral("-\u221E");
    QString s = QLocale().toString(v, 'f', decimals);
    if (s.startsWith(QLatin1Char('-')) && QLocale().toDouble(s) == 0)
        s.remove(0, 1);
    return s;
}

// Pixel size of a font on a paint device (the screen when there is none): a 9 pt font is 12 px
// at 96 dpi and 24 px where the desktop's fonts are set for 200 %.
double fontPixels(const QFont& font, const QPaintDevice* device)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    return std::max(1.0, font.pointSizeF() * dpi / 72.0);
}

// Label size of a chart painted into a rectangle: grows with the chart, but stays between 0.8
// and 2 times the text around it, so the labels follow the user's font and the screen's scaling
// like every other text of the window (a small chart on a 200 % screen is no excuse for 6 px).
double labelPixels(const QRectF& rect, const ChartView& view, double textPx)
{
    const double px = std::min(rect.height() * 0.05, rect.width() * 0.028) * std::clamp(view.fontScale, 0.3, 4.0);
    return std::clamp(px, textPx * 0.8, textPx * 2.0);
}

QFont labelFont(const QFont& base, double px, bool bold = false)
{
    QFont f = base;
    f.setPixelSize(std::max(6, qRound(px)));
    f.setBold(bold);
    return f;
}

QString timeText(double t, const QString& format)
{
    if (!std::isfinite(t) || std::abs(t) > 1e13)
        return QStringLiteral("-");
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(qRound64(t * 1000.0)), format);
}

// The cursor names its own moment to the millisecond whatever the labels' spacing.
QString cursorTimeFormat(const ChartView& view)
{
    return view.timeFormat.isEmpty() ? StripChart::timeFormat(view.twelveHour, true) : view.timeFormat;
}

// The round clock step that keeps labels of `labelW` pixels apart on a plot `plotW` wide.
double timeStepFor(const ChartView& view, double plotW, double labelW)
{
    const double maxLabels = std::max(1.0, plotW / std::max(1.0, labelW));
    double step = kTimeSteps[std::size(kTimeSteps) - 1];
    for (double s : kTimeSteps) {
        if (view.span / s <= maxLabels) {
            step = s;
            break;
        }
    }
    while (view.span / step > maxLabels)
        step *= 2;
    return step;
}

struct TimeAxis {
    double step = 1;
    QString format;
};

// Labels a second or more apart carry no milliseconds: ".000" on every tick only hides the time.
TimeAxis chooseTimeAxis(const ChartView& view, const QFontMetricsF& fm, double px, double plotW)
{
    auto labelW = [&](const QString& format) { return fm.horizontalAdvance(timeText(view.start, format)) + px * 0.8; };
    if (!view.timeFormat.isEmpty())
        return {timeStepFor(view, plotW, labelW(view.timeFormat)), view.timeFormat};
    const QString whole = StripChart::timeFormat(view.twelveHour, false);
    const double wholeStep = timeStepFor(view, plotW, labelW(whole));
    if (wholeStep >= 1)
        return {wholeStep, whole};
    const QString fine = StripChart::timeFormat(view.twelveHour, true);
    const double fineStep = timeStepFor(view, plotW, labelW(fine));
    // The wider labels may push the step to a whole second again; then the short ones fit too.
    return {fineStep, fineStep >= 1 ? whole : fine};
}

struct YTicks {
    double min = 0;
    double max = 100;
    double step = 10;
};

struct LegendItem {
    int channel = 0;
    QString text;
    QRectF box; // swatch and text
};

// Everything the painting and the mouse need to place things: the plot area and the y range.
struct Layout {
    QRectF plot;
    QList<LegendItem> legend;
    YTicks y;
    double px = 10;
    TimeAxis time;
};

bool channelShown(const ChartView& view, const ChartData* data, int ch)
{
    return ch < view.channels.size() && view.channels[ch].visible && data && ch < data->channelCount();
}

// Legend entries of the shown channels, flowed into rows from (left, top) within `width`; returns
// the bottom of the last row.
double flowLegend(const ChartData* data, const ChartView& view, const QFontMetricsF& fm, double px, double left,
                  double top, double width, QList<LegendItem>& items)
{
    items.clear();
    if (!data)
        return top;
    const double rowH = fm.height() * 1.2;
    const double swatch = px * 1.6;
    double x = left;
    double y = top;
    for (int ch = 0; ch < data->channelCount(); ++ch) {
        if (!channelShown(view, data, ch))
            continue;
        const ChartChannel& c = view.channels[ch];
        QString text = c.name.isEmpty() ? QString::number(ch + 1) : c.name;
        if (!c.unit.isEmpty())
            text += QStringLiteral(" [") + c.unit + QLatin1Char(']');
        double w = swatch + fm.horizontalAdvance(text);
        if (w > width) {
            text = fm.elidedText(text, Qt::ElideRight, std::max(0.0, width - swatch));
            w = width;
        }
        if (x > left && x + w > left + width) {
            x = left;
            y += rowH;
        }
        items.append(LegendItem{ch, text, QRectF(x, y, w, rowH)});
        x += w + px * 1.4;
    }
    return items.isEmpty() ? top : y + rowH;
}

std::pair<double, double> dataRange(const ChartData* data, const ChartView& view)
{
    double mn = std::numeric_limits<double>::infinity();
    double mx = -mn;
    if (!data)
        return {kNaN, kNaN};
    const double end = view.start + view.span;
    for (int ch = 0; ch < data->channelCount(); ++ch) {
        if (!channelShown(view, data, ch))
            continue;
        const ChartData::Bucket b = data->summarize(ch, data->lowerBound(ch, view.start), data->upperBound(ch, end));
        if (b.hasNumber() && std::isfinite(b.min) && std::isfinite(b.max)) {
            mn = std::min(mn, b.min);
            mx = std::max(mx, b.max);
        } else if (b.hasNumber()) {
            // Infinite values are drawn at the edge; they must not blow the range up.
            for (qsizetype i = b.begin; i < b.end; ++i) {
                const double v = data->value(ch, i);
                if (std::isfinite(v)) {
                    mn = std::min(mn, v);
                    mx = std::max(mx, v);
                }
            }
        }
    }
    if (!(mn <= mx))
        return {kNaN, kNaN};
    return {mn, mx};
}

YTicks yTicks(double lo, double hi, double plotHeight, double px, bool roundOut)
{
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 100;
    }
    if (lo > hi)
        std::swap(lo, hi);
    if (hi - lo < std::max(1e-12, std::abs(hi) * 1e-12)) {
        const double d = std::max(1.0, std::abs(hi) * 0.1);
        lo -= d;
        hi += d;
    }
    const int wanted = std::clamp(static_cast<int>(plotHeight / (px * 2.6)), 2, 12);
    YTicks t;
    t.step = niceStep((hi - lo) / wanted);
    if (!roundOut) {
        // A fixed range reads best when both ends carry a label: prefer a round step that divides
        // it (0 to 120 in steps of 20 rather than 25).
        for (double f : {1.0, 2.0, 2.5, 5.0, 10.0, 3.0, 4.0, 6.0, 8.0}) {
            const double mag = std::pow(10.0, std::floor(std::log10((hi - lo) / wanted)));
            const double step = f * mag;
            const double n = (hi - lo) / step;
            const double first = lo / step;
            if (n >= wanted * 0.5 && n <= wanted * 1.25 && std::abs(n - std::round(n)) < 1e-9 &&
                std::abs(first - std::round(first)) < 1e-9) {
                t.step = step;
                break;
            }
        }
    }
    if (roundOut) {
        lo = std::floor(lo / t.step + 1e-9) * t.step;
        hi = std::ceil(hi / t.step - 1e-9) * t.step;
        if (hi <= lo)
            hi = lo + t.step;
    }
    t.min = lo;
    t.max = hi;
    return t;
}

Layout layoutChart(const QRectF& rect, const ChartData* data, const ChartView& view, const QFont& base,
                   const QPaintDevice* device)
{
    Layout l;
    l.px = labelPixels(rect, view, fontPixels(base, device));
    const QFontMetricsF fm(labelFont(base, l.px));
    const double pad = std::max(2.0, l.px * 0.5);
    double top = rect.top() + pad;
    const double legendBottom =
        view.legend ? flowLegend(data, view, fm, l.px, rect.left() + pad * 2, top, rect.width() - pad * 4, l.legend) : top;
    if (legendBottom > top)
        top = legendBottom + fm.height() * 0.5;
    else
        top += fm.height() * 0.4;
    double bottom = rect.bottom() - pad - fm.height() * 1.2;
    if (!view.xTitle.isEmpty())
        bottom -= fm.height() * 1.15;
    const double plotH = std::max(1.0, bottom - top);
    if (view.autoY) {
        const auto [lo, hi] = dataRange(data, view);
        if (std::isnan(lo)) {
            l.y = yTicks(view.yMin, view.yMax, plotH, l.px, false);
        } else {
            const double margin = (hi - lo) * 0.05;
            l.y = yTicks(lo - margin, hi + margin, plotH, l.px, true);
        }
    } else {
        l.y = yTicks(view.yMin, view.yMax, plotH, l.px, false);
    }
    const int decimals = stepDecimals(l.y.step);
    double labelW = 0;
    const double first = std::ceil(l.y.min / l.y.step - 1e-9) * l.y.step;
    for (int i = 0; i < 40; ++i) {
        const double v = first + i * l.y.step;
        if (v > l.y.max + l.y.step * 1e-9)
            break;
        labelW = std::max(labelW, fm.horizontalAdvance(formatValue(v, decimals)));
    }
    double left = rect.left() + pad + labelW + pad * 0.8;
    if (!view.yTitle.isEmpty())
        left += fm.height() * 1.2;
    // Time labels are centred on their ticks: leave half a label at both ends. The labels' format
    // depends on their spacing, which depends on the plot's width: short labels first, the ones
    // with milliseconds when the short ones come less than a second apart.
    const double yLeft = left;
    auto place = [&](const QString& format) {
        const double timeLabel = fm.horizontalAdvance(timeText(view.start + view.span, format));
        const double l0 = std::max(yLeft, rect.left() + pad + std::min(timeLabel / 2, rect.width() * 0.2));
        const double r0 = rect.right() - pad - std::min(timeLabel / 2, rect.width() * 0.2);
        l.plot = QRectF(QPointF(l0, top), QPointF(std::max(l0 + 1, r0), std::max(top + 1, bottom)));
        return chooseTimeAxis(view, fm, l.px, l.plot.width());
    };
    l.time = place(view.timeFormat.isEmpty() ? StripChart::timeFormat(view.twelveHour, false) : view.timeFormat);
    if (view.timeFormat.isEmpty() && l.time.format != StripChart::timeFormat(view.twelveHour, false))
        l.time = place(l.time.format);
    return l;
}

// y pixel of a value, kept within a few plot heights of the area so infinities stay drawable.
double yPixel(const Layout& l, double v)
{
    const double f = (v - l.y.min) / (l.y.max - l.y.min);
    const double y = l.plot.bottom() - f * l.plot.height();
    if (std::isnan(y))
        return kNaN;
    return std::clamp(y, l.plot.top() - 4 * l.plot.height(), l.plot.bottom() + 4 * l.plot.height());
}

// A sample outside the window, moved along its line to the sample inside so that it lies just
// beyond the plot's edge: the painter never sees coordinates millions of pixels away.
QPointF nearEdge(QPointF outside, QPointF inside, double edgeX)
{
    if (std::isnan(outside.y()) || std::isnan(inside.y()) || outside.x() == inside.x())
        return QPointF(edgeX, outside.y());
    const double f = (edgeX - inside.x()) / (outside.x() - inside.x());
    return QPointF(edgeX, inside.y() + (outside.y() - inside.y()) * f);
}

// Scratch memory of the trace painting, kept across the channels of one frame.
struct TraceScratch {
    std::vector<ChartData::Bucket> buckets;
    std::vector<double> top;    // per pixel column: highest pixel (smallest y) of the trace
    std::vector<double> bottom; // lowest pixel
    std::vector<double> spread;
    std::vector<QRect> bodies;
    std::array<std::vector<QRect>, 16> ends;
};

// A trace is painted as one vertical span per pixel column: every line segment between two
// points (samples, or a column's min/max when many samples share a column) marks the pixels it
// crosses in each column, the spans are widened by the pen's half width (sideways too, so steep
// lines keep their thickness) and filled with anti-aliased ends. A few thousand small fills per
// channel cost far less than stroking a wide polyline that doubles back on itself thousands of
// times, and the picture is the same line.
class TraceRaster {
public:
    TraceRaster(TraceScratch& s, double left, int columns) : m_s(s), m_x0(std::floor(left)), m_columns(columns)
    {
        m_s.top.assign(static_cast<size_t>(columns), std::numeric_limits<double>::infinity());
        m_s.bottom.assign(static_cast<size_t>(columns), -std::numeric_limits<double>::infinity());
    }
    // Starts a new piece of line (after a gap).
    void breakLine() { m_hasLast = false; }
    // Adds a point of the line: a column's extent from top to bottom at x.
    void add(double x, double top, double bottom)
    {
        if (std::isnan(top) || std::isnan(bottom)) {
            breakLine();
            return;
        }
        mark(x, x, top, bottom);
        if (m_hasLast)
            segment(m_lastX, m_lastY, x, (top + bottom) / 2, top, bottom);
        m_hasLast = true;
        m_lastX = x;
        m_lastY = (top + bottom) / 2;
        m_lastTop = top;
        m_lastBottom = bottom;
    }
    void paint(QPainter& p, const QColor& color, double width)
    {
        const double r = width / 2;
        // The pen is round: a column j pixels away from the line still gets the pen's reach
        // there, sqrt(r^2 - j^2), above and below the line's own extent in that column. So a
        // steep line keeps its width sideways and a peak is not drawn higher than it is.
        const int reach = static_cast<int>(r);
        const auto n = static_cast<size_t>(m_columns);
        auto& top = m_s.top;
        auto& bottom = m_s.bottom;
        m_s.spread.assign(n * 2, 0.0);
        double extra[64];
        for (int j = 0; j <= std::min(reach, 63); ++j)
            extra[j] = std::sqrt(std::max(0.0, r * r - double(j) * j));
        for (size_t k = 0; k < n; ++k) {
            double t = top[k] - extra[0];
            double b = bottom[k] + extra[0];
            for (int j = 1; j <= std::min(reach, 63); ++j) {
                if (k >= static_cast<size_t>(j)) {
                    t = std::min(t, top[k - j] - extra[j]);
                    b = std::max(b, bottom[k - j] + extra[j]);
                }
                if (k + j < n) {
                    t = std::min(t, top[k + j] - extra[j]);
                    b = std::max(b, bottom[k + j] + extra[j]);
                }
            }
            m_s.spread[k] = t;
            m_s.spread[n + k] = b;
        }
        // Bodies in one batch, the anti-aliased end pixels in batches by coverage (16 levels):
        // a few calls per channel instead of several per pixel column.
        const bool smooth = p.testRenderHint(QPainter::Antialiasing);
        constexpr int kLevels = 16;
        auto& bodies = m_s.bodies;
        bodies.clear();
        for (auto& e : m_s.ends)
            e.clear();
        auto addEnd = [&](int x, int y, double coverage) {
            const int level = std::clamp(static_cast<int>(std::lround(coverage * kLevels)), 0, kLevels);
            if (level == kLevels)
                bodies.push_back(QRect(x, y, 1, 1));
            else if (level > 0)
                m_s.ends[static_cast<size_t>(level)].push_back(QRect(x, y, 1, 1));
        };
        for (size_t k = 0; k < n; ++k) {
            const double yt = m_s.spread[k];
            const double yb = m_s.spread[n + k];
            if (!(yt < yb))
                continue;
            const int x = static_cast<int>(m_x0) + static_cast<int>(k);
            if (!smooth) {
                bodies.push_back(QRect(x, qRound(yt), 1, std::max(1, qRound(yb) - qRound(yt))));
                continue;
            }
            const double it = std::floor(yt);
            const double ib = std::floor(yb);
            if (it == ib) {
                addEnd(x, int(it), yb - yt);
                continue;
            }
            addEnd(x, int(it), it + 1 - yt);
            if (ib > it + 1)
                bodies.push_back(QRect(x, int(it) + 1, 1, int(ib - it) - 1));
            if (yb > ib)
                addEnd(x, int(ib), yb - ib);
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        if (!bodies.empty())
            p.drawRects(bodies.data(), static_cast<int>(bodies.size()));
        QColor partial = color;
        for (int level = 1; level < kLevels; ++level) {
            const auto& e = m_s.ends[static_cast<size_t>(level)];
            if (e.empty())
                continue;
            partial.setAlphaF(float(color.alphaF() * level / kLevels));
            p.setBrush(partial);
            p.drawRects(e.data(), static_cast<int>(e.size()));
        }
        p.restore();
    }

private:
    // The column range [x0, x1] of the line covers pixels top..bottom.
    void mark(double x0, double x1, double top, double bottom)
    {
        const int k0 = static_cast<int>(std::floor(x0 - m_x0));
        const int k1 = static_cast<int>(std::floor(x1 - m_x0));
        for (int k = std::max(0, k0); k <= std::min(m_columns - 1, k1); ++k) {
            m_s.top[static_cast<size_t>(k)] = std::min(m_s.top[static_cast<size_t>(k)], top);
            m_s.bottom[static_cast<size_t>(k)] = std::max(m_s.bottom[static_cast<size_t>(k)], bottom);
        }
    }
    // The straight join from the previous point's centre to this point's centre.
    void segment(double xa, double ya, double xb, double yb, double, double)
    {
        if (xb <= xa) {
            mark(xb, xb, std::min(ya, yb), std::max(ya, yb));
            return;
        }
        const double slope = (yb - ya) / (xb - xa);
        const int k0 = std::max(0, static_cast<int>(std::floor(xa - m_x0)));
        const int k1 = std::min(m_columns - 1, static_cast<int>(std::floor(xb - m_x0)));
        for (int k = k0; k <= k1; ++k) {
            const double c0 = std::max(xa, m_x0 + k);
            const double c1 = std::min(xb, m_x0 + k + 1);
            const double y0 = ya + (c0 - xa) * slope;
            const double y1 = ya + (c1 - xa) * slope;
            m_s.top[static_cast<size_t>(k)] = std::min(m_s.top[static_cast<size_t>(k)], std::min(y0, y1));
            m_s.bottom[static_cast<size_t>(k)] = std::max(m_s.bottom[static_cast<size_t>(k)], std::max(y0, y1));
        }
    }

    TraceScratch& m_s;
    double m_x0;
    int m_columns;
    bool m_hasLast = false;
    double m_lastX = 0;
    double m_lastY = 0;
    double m_lastTop = 0;
    double m_lastBottom = 0;
};

// Where a trace leaves the y range: +1 above it, -1 below, 0 inside (or no number).
int rangeSide(const Layout& l, double v)
{
    const double tolerance = (l.y.max - l.y.min) * 1e-9;
    return v > l.y.max + tolerance ? 1 : v < l.y.min - tolerance ? -1 : 0;
}

// Over-range marks of one trace: where a stretch beyond the y range begins, a small triangle in
// the trace's colour pointing out of the plot, drawn just inside the edge the trace is held on.
class RangeMarks {
public:
    RangeMarks(const Layout& l, double size) : m_l(l), m_size(size) {}
    // Point of the trace at x on `side` (+1, -1 or 0).
    void add(double x, int side)
    {
        if (side != 0 && side != m_side) {
            const double at = std::clamp(x, m_l.plot.left() + m_size * 0.6, m_l.plot.right() - m_size * 0.6);
            // Crowded stretches (a noisy signal at the limit) get one mark per mark's width.
            auto& last = side > 0 ? m_lastAbove : m_lastBelow;
            if (at - last >= m_size * 1.5 && m_marks.size() < 200) {
                m_marks.append({at, side});
                last = at;
            }
        }
        m_side = side;
    }
    void breakLine() { m_side = 0; }
    void paint(QPainter& p, const QColor& color, double lineWidth) const
    {
        if (m_marks.isEmpty())
            return;
        p.save();
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(color);
        const double inset = lineWidth + 2;
        for (const auto& [x, side] : m_marks) {
            QPolygonF tri;
            if (side > 0) {
                const double y = m_l.plot.top() + inset;
                tri << QPointF(x, y) << QPointF(x - m_size * 0.55, y + m_size) << QPointF(x + m_size * 0.55, y + m_size);
            } else {
                const double y = m_l.plot.bottom() - inset;
                tri << QPointF(x, y) << QPointF(x - m_size * 0.55, y - m_size) << QPointF(x + m_size * 0.55, y - m_size);
            }
            p.drawPolygon(tri);
        }
        p.restore();
    }

private:
    const Layout& m_l;
    double m_size;
    int m_side = 0;
    double m_lastAbove = -1e300;
    double m_lastBelow = -1e300;
    QList<std::pair<double, int>> m_marks;
};

void paintChannel(QPainter& p, const Layout& l, const ChartData& data, const ChartView& view, int ch,
                  TraceScratch& scratch)
{
    const ChartChannel& look = view.channels[ch];
    const double end = view.start + view.span;
    const qsizetype n = data.size(ch);
    if (n == 0)
        return;
    const qsizetype i0 = data.lowerBound(ch, view.start);
    const qsizetype i1 = data.upperBound(ch, end);
    // One sample on each side outside the window, so lines enter and leave at the edges.
    const qsizetype a = std::max<qsizetype>(0, i0 - 1);
    const qsizetype b = std::min(n, i1 + 1);
    if (b <= a)
        return;
    const double width = std::clamp(look.width, 0.5, 40.0);
    const double xScale = l.plot.width() / view.span;
    const double margin = width + 2;
    const double leftEdge = l.plot.left() - margin;
    const double rightEdge = l.plot.right() + margin;
    // A value beyond the y range is held just inside the plot's edge, where the whole line shows,
    // instead of vanishing under the frame or outside it; the marks say it is held there.
    const double inset = width / 2 + 0.5;
    auto pinned = [&](double y) {
        return std::isnan(y) ? y : std::clamp(y, l.plot.top() + inset, std::max(l.plot.top() + inset, l.plot.bottom() - inset));
    };
    RangeMarks marks(l, std::clamp(l.px * 0.8, 6.0, 18.0));
    auto sampleAt = [&](qsizetype i) {
        return QPointF(l.plot.left() + (data.time(ch, i) - view.start) * xScale, pinned(yPixel(l, data.value(ch, i))));
    };
    // The raster covers the plot and the pen's reach beyond its edges.
    const double rasterLeft = std::floor(leftEdge);
    TraceRaster raster(scratch, rasterLeft, static_cast<int>(std::ceil(rightEdge - rasterLeft)) + 1);
    auto point = [&](QPointF pt) { raster.add(pt.x(), pt.y(), pt.y()); };
    if (a < i0)
        point(i0 < n ? nearEdge(sampleAt(a), sampleAt(i0), leftEdge) : QPointF(leftEdge, sampleAt(a).y()));

    const int columns = std::max(1, static_cast<int>(std::ceil(l.plot.width())));
    if (i1 - i0 <= columns) {
        // Sparse: every sample is a point of the line.
        for (qsizetype i = i0; i < i1; ++i) {
            const QPointF pt = sampleAt(i);
            point(pt);
            marks.add(pt.x(), rangeSide(l, data.value(ch, i)));
        }
    } else {
        // Dense: per pixel column its first sample, its min/max extent and its last sample.
        data.columns(ch, view.start, end, columns, scratch.buckets);
        const double colW = l.plot.width() / columns;
        for (int c = 0; c < columns; ++c) {
            const ChartData::Bucket& bk = scratch.buckets[static_cast<size_t>(c)];
            if (bk.count() == 0)
                continue;
            if (!bk.hasNumber() || std::isnan(bk.first)) {
                raster.breakLine();
                marks.breakLine();
                if (!bk.hasNumber())
                    continue;
            }
            const double x = l.plot.left() + (c + 0.5) * colW;
            raster.add(x, pinned(yPixel(l, bk.max)), pinned(yPixel(l, bk.min)));
            const int side = rangeSide(l, bk.max) > 0 ? 1 : rangeSide(l, bk.min) < 0 ? -1 : 0;
            marks.add(x, side);
            if (std::isnan(bk.last)) {
                raster.breakLine();
                marks.breakLine();
            }
        }
    }
    if (b > i1)
        point(i1 > 0 ? nearEdge(sampleAt(b - 1), sampleAt(i1 - 1), rightEdge) : QPointF(rightEdge, sampleAt(b - 1).y()));
    raster.paint(p, look.color, width);
    marks.paint(p, look.color, width);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Painting

QRectF StripChart::plotArea(const QRectF& rect, const ChartData* data, const ChartView& view)
{
    return layoutChart(rect, data, view, QFont(), nullptr).plot;
}

std::pair<double, double> StripChart::shownYRange(const ChartData* data, const ChartView& view)
{
    const Layout l = layoutChart(QRectF(0, 0, 600, 300), data, view, QFont(), nullptr);
    return {l.y.min, l.y.max};
}

void StripChart::paint(QPainter& p, const QRectF& rect, const ChartData* data, const ChartView& viewIn)
{
    if (rect.width() < 4 || rect.height() < 4)
        return;
    ChartView view = viewIn;
    if (!(view.span > 0) || !std::isfinite(view.span))
        view.span = 1;
    if (!std::isfinite(view.start))
        view.start = 0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(rect);
    const QFont base = p.font();
    const Layout l = layoutChart(rect, data, view, base, p.device());
    const QFont font = labelFont(base, l.px);
    const QFontMetricsF fm(font);
    const QColor ink(40, 42, 46);
    // The background goes only where the plot's own fill does not cover every pixel: each live
    // sample repaints the chart, and filling the plot's area twice was a fifth of that paint.
    const QRect solid(QPoint(static_cast<int>(std::ceil(l.plot.left())), static_cast<int>(std::ceil(l.plot.top()))),
                      QPoint(static_cast<int>(std::floor(l.plot.right())) - 1, static_cast<int>(std::floor(l.plot.bottom())) - 1));
    if (view.plotBackground.alpha() == 255 && solid.isValid()) {
        p.save();
        p.setClipRegion(QRegion(rect.toAlignedRect()) - solid, Qt::IntersectClip);
        p.fillRect(rect, view.background);
        p.fillRect(l.plot, view.plotBackground); // the plot's edge, where it shares pixels
        p.restore();
        // Whole pixels: filled straight, without working out a coverage for each.
        p.fillRect(solid, view.plotBackground);
    } else {
        p.fillRect(rect, view.background);
        p.fillRect(l.plot, view.plotBackground);
    }

    // Grid and y labels.
    const int yDecimals = stepDecimals(l.y.step);
    QPen grid(view.grid == ChartGrid::Solid ? QColor(222, 224, 228) : QColor(170, 174, 180), 1, gridPen(view.grid));
    grid.setCosmetic(true);
    p.setFont(font);
    const double firstY = std::ceil(l.y.min / l.y.step - 1e-9) * l.y.step;
    for (int i = 0; i < 60; ++i) {
        double v = firstY + i * l.y.step;
        if (v > l.y.max + l.y.step * 1e-9)
            break;
        if (std::abs(v) < l.y.step * 1e-9)
            v = 0;
        const double y = yPixel(l, v);
        if (view.grid != ChartGrid::None && y > l.plot.top() + 0.5 && y < l.plot.bottom() - 0.5) {
            p.setPen(grid);
            p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        }
        p.setPen(ink);
        p.drawLine(QPointF(l.plot.left() - l.px * 0.35, y), QPointF(l.plot.left(), y));
        p.drawText(QRectF(rect.left(), y - fm.height() / 2, l.plot.left() - rect.left() - l.px * 0.5, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, formatValue(v, yDecimals));
    }
    if (!view.yTitle.isEmpty()) {
        p.save();
        p.setPen(ink);
        p.translate(rect.left() + l.px * 0.4, l.plot.center().y());
        p.rotate(-90);
        const QRectF r(-l.plot.height() / 2, 0, l.plot.height(), fm.height());
        p.setFont(labelFont(base, l.px, true));
        p.drawText(r, Qt::AlignCenter, fm.elidedText(view.yTitle, Qt::ElideRight, r.width()));
        p.restore();
    }

    // Time axis: round clock steps aligned to local time, labels wide enough apart.
    const QString& format = l.time.format;
    const double step = l.time.step;
    const double offset =
        std::abs(view.start) < 1e13 ? QDateTime::fromMSecsSinceEpoch(qRound64(view.start * 1000)).offsetFromUtc() : 0;
    const double firstT = std::ceil((view.start + offset) / step - 1e-9) * step - offset;
    const double xScale = l.plot.width() / view.span;
    for (int i = 0; i < 200; ++i) {
        const double t = firstT + i * step;
        if (t > view.start + view.span + step * 1e-9)
            break;
        const double x = l.plot.left() + (t - view.start) * xScale;
        if (view.grid != ChartGrid::None && x > l.plot.left() + 0.5 && x < l.plot.right() - 0.5) {
            p.setPen(grid);
            p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        }
        p.setPen(ink);
        p.drawLine(QPointF(x, l.plot.bottom()), QPointF(x, l.plot.bottom() + l.px * 0.35));
        const QString text = timeText(t, format);
        const double tw = fm.horizontalAdvance(text);
        p.drawText(QRectF(x - tw / 2 - 2, l.plot.bottom() + l.px * 0.4, tw + 4, fm.height()), Qt::AlignCenter, text);
    }
    if (!view.xTitle.isEmpty()) {
        p.setPen(ink);
        p.setFont(labelFont(base, l.px, true));
        p.drawText(QRectF(l.plot.left(), l.plot.bottom() + l.px * 0.4 + fm.height(), l.plot.width(), fm.height() * 1.15),
                   Qt::AlignCenter, view.xTitle);
        p.setFont(font);
    }

    // Measure band under the traces.
    const auto xOfTime = [&](double t) { return l.plot.left() + (t - view.start) * xScale; };
    const bool m0 = std::isfinite(view.measure[0]);
    const bool m1 = std::isfinite(view.measure[1]);
    if (m0 && m1) {
        QColor band = view.measureColor;
        band.setAlpha(40);
        const double x0 = std::clamp(xOfTime(std::min(view.measure[0], view.measure[1])), l.plot.left(), l.plot.right());
        const double x1 = std::clamp(xOfTime(std::max(view.measure[0], view.measure[1])), l.plot.left(), l.plot.right());
        p.fillRect(QRectF(x0, l.plot.top(), x1 - x0, l.plot.height()), band);
    }

    // Traces.
    if (data) {
        p.save();
        p.setClipRect(l.plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
        TraceScratch scratch;
        for (int ch = 0; ch < data->channelCount(); ++ch)
            if (channelShown(view, data, ch))
                paintChannel(p, l, *data, view, ch, scratch);
        p.restore();
    }
    p.setPen(QPen(QColor(90, 94, 100), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(l.plot);

    // Measure cursors.
    for (int k = 0; k < 2; ++k) {
        if (!std::isfinite(view.measure[k]))
            continue;
        const double x = xOfTime(view.measure[k]);
        if (x < l.plot.left() - 0.5 || x > l.plot.right() + 0.5)
            continue;
        p.setPen(QPen(view.measureColor, std::max(1.5, l.px * 0.15), Qt::DashLine));
        p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        const QRectF tag(x - l.px * 0.7, l.plot.top(), l.px * 1.4, fm.height());
        p.setPen(Qt::NoPen);
        p.setBrush(view.measureColor);
        p.drawRoundedRect(tag, 3, 3);
        p.setPen(Qt::white);
        p.setFont(labelFont(base, l.px * 0.9, true));
        p.drawText(tag, Qt::AlignCenter, QString::number(k + 1));
        p.setFont(font);
    }

    // Cursor with its readout box.
    if (view.cursorVisible) {
        const double x = xOfTime(view.cursorTime);
        if (x >= l.plot.left() - 0.5 && x <= l.plot.right() + 0.5) {
            p.setPen(QPen(view.cursorColor, std::max(1.5, l.px * 0.14)));
            p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
            QStringList lines;
            QList<QColor> colours;
            lines << timeText(view.cursorTime, cursorTimeFormat(view));
            colours << QColor();
            if (data) {
                for (int ch = 0; ch < data->channelCount(); ++ch) {
                    if (!channelShown(view, data, ch))
                        continue;
                    const qsizetype i = data->nearestIndex(ch, view.cursorTime);
                    const double v = i >= 0 ? data->value(ch, i) : kNaN;
                    const ChartChannel& c = view.channels[ch];
                    QString text = view.readoutText ? view.readoutText(ch, v) : formatValue(v, 2);
                    if (!view.readoutText && !c.unit.isEmpty() && !std::isnan(v))
                        text += QLatin1Char(' ') + c.unit;
                    lines << (c.name.isEmpty() ? text : c.name + QStringLiteral(": ") + text);
                    colours << c.color;
                }
            }
            const QFont rf = labelFont(base, l.px * 0.95);
            const QFontMetricsF rfm(rf);
            double w = 0;
            for (const QString& s : lines)
                w = std::max(w, rfm.horizontalAdvance(s));
            const double sw = rfm.height() * 0.7;
            w += sw + l.px * 1.2;
            const double h = lines.size() * rfm.height() + l.px * 0.6;
            double bx = x + l.px * 0.6;
            if (bx + w > l.plot.right())
                bx = x - l.px * 0.6 - w;
            bx = std::max(bx, l.plot.left() + 1);
            const QRectF box(bx, l.plot.top() + fm.height() + l.px * 0.3, std::min(w, l.plot.width() - 2), std::min(h, l.plot.height() - 2));
            p.setPen(QPen(view.cursorColor, 1));
            p.setBrush(QColor(255, 255, 255, 235));
            p.drawRoundedRect(box, 4, 4);
            p.save();
            p.setClipRect(box, Qt::IntersectClip);
            p.setFont(rf);
            for (int i = 0; i < lines.size(); ++i) {
                const double y = box.top() + l.px * 0.3 + i * rfm.height();
                double tx = box.left() + l.px * 0.4;
                if (colours[i].isValid()) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(colours[i]);
                    p.drawRect(QRectF(tx, y + (rfm.height() - sw) / 2, sw, sw));
                }
                tx += sw + l.px * 0.4;
                p.setPen(ink);
                p.drawText(QRectF(tx, y, box.right() - tx, rfm.height()), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
            }
            p.restore();
        }
    }

    // Legend above the plot: a line in the channel's colour, its name and unit.
    if (view.legend) {
        p.setFont(font);
        for (const LegendItem& item : l.legend) {
            const ChartChannel& c = view.channels[item.channel];
            const double cy = item.box.center().y();
            p.setPen(QPen(c.color, std::clamp(c.width, 2.0, l.px * 0.4), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(item.box.left(), cy), QPointF(item.box.left() + l.px * 1.2, cy));
            p.setPen(ink);
            p.drawText(item.box.adjusted(l.px * 1.6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        }
    }

    // Zoom box being drawn.
    if (view.zoomBoxVisible && !view.zoomBox.isNull()) {
        p.setPen(QPen(QColor(20, 20, 20), 1, Qt::DashLine));
        p.setBrush(QColor(60, 120, 220, 40));
        p.drawRect(view.zoomBox.normalized());
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Widget

StripChart::StripChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(false);
    m_view.start = QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void StripChart::setData(const ChartData* data)
{
    m_data = data;
    m_seenRevision = data ? data->revision() : 0;
    m_seenLast = data ? data->lastTime() : kNaN;
    update();
}

void StripChart::dataChanged()
{
    if (!m_data)
        return;
    if (m_data->revision() == m_seenRevision)
        return;
    m_seenRevision = m_data->revision();
    const double before = m_seenLast;
    const double last = m_data->lastTime();
    m_seenLast = last;
    bool visible = true;
    if (m_follow && std::isfinite(last) && last > windowEnd()) {
        m_view.start = last - m_view.span;
        Q_EMIT windowChanged(m_view.start, m_view.span);
        Q_EMIT timeWindowChanged(m_view.start, m_view.span);
    } else if (std::isfinite(before) && std::isfinite(last) && last >= before) {
        // Only samples after `before` are new: they show when they reach into the window.
        visible = before <= windowEnd() && last >= m_view.start;
    }
    if (!visible)
        return;
    if (m_clock)
        m_clock->request(this);
    else
        update();
}

void StripChart::setChannel(int ch, const ChartChannel& channel)
{
    if (ch < 0 || ch > 255)
        return;
    while (m_view.channels.size() <= ch)
        m_view.channels.append(ChartChannel{});
    m_view.channels[ch] = channel;
    update();
}

ChartChannel StripChart::channel(int ch) const
{
    return ch >= 0 && ch < m_view.channels.size() ? m_view.channels[ch] : ChartChannel{};
}

void StripChart::setChannelVisible(int ch, bool visible)
{
    ChartChannel c = channel(ch);
    if (ch < channelCount() && c.visible == visible)
        return;
    c.visible = visible;
    setChannel(ch, c);
}

void StripChart::setChannelColor(int ch, const QColor& color)
{
    ChartChannel c = channel(ch);
    c.color = color;
    setChannel(ch, c);
}

void StripChart::setChannelWidth(int ch, double width)
{
    ChartChannel c = channel(ch);
    c.width = std::isfinite(width) ? std::clamp(width, 0.5, 20.0) : 2.0;
    setChannel(ch, c);
}

void StripChart::setTimeWindow(double start, double span)
{
    if (!std::isfinite(start))
        return;
    if (!std::isfinite(span) || span <= 0)
        span = m_view.span;
    if (start == m_view.start && span == m_view.span)
        return;
    m_view.start = start;
    m_view.span = span;
    update();
    Q_EMIT timeWindowChanged(start, span);
}

void StripChart::scrollBy(double seconds)
{
    if (std::isfinite(seconds) && seconds != 0)
        setTimeWindow(m_view.start + seconds, m_view.span);
}

void StripChart::setFollowLive(bool follow)
{
    m_follow = follow;
}

void StripChart::setYRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // The monitor sets its scale with every reading: the same range repaints nothing.
    if (!m_view.autoY && m_view.yMin == minimum && m_view.yMax == maximum)
        return;
    m_view.autoY = false;
    m_view.yMin = minimum;
    m_view.yMax = maximum;
    update();
}

void StripChart::setAutoY(bool on)
{
    if (m_view.autoY == on)
        return;
    m_view.autoY = on;
    update();
}

double StripChart::yMin() const
{
    return layoutChart(rect(), m_data, m_view, font(), this).y.min;
}

double StripChart::yMax() const
{
    return layoutChart(rect(), m_data, m_view, font(), this).y.max;
}

void StripChart::setGrid(ChartGrid grid)
{
    m_view.grid = grid;
    update();
}

void StripChart::setFontScale(double scale)
{
    m_view.fontScale = scale;
    update();
}

void StripChart::setLegendVisible(bool on)
{
    m_view.legend = on;
    update();
}

void StripChart::setTwelveHour(bool on)
{
    m_view.twelveHour = on;
    update();
}

QString StripChart::timeFormat(bool twelveHour, bool milliseconds)
{
    if (twelveHour)
        return milliseconds ? QStringLiteral("hh:mm:ss.zzz AP") : QStringLiteral("hh:mm:ss AP");
    return milliseconds ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss");
}

QString StripChart::timeLabelFormat() const
{
    return layoutChart(rect(), m_data, m_view, font(), this).time.format;
}

double StripChart::timeLabelStep() const
{
    return layoutChart(rect(), m_data, m_view, font(), this).time.step;
}

void StripChart::setXTitle(const QString& title)
{
    if (title == m_view.xTitle)
        return;
    m_view.xTitle = title;
    update();
}

void StripChart::setYTitle(const QString& title)
{
    if (title == m_view.yTitle)
        return;
    m_view.yTitle = title;
    update();
}

void StripChart::setMode(ChartMode mode)
{
    m_mode = mode;
    m_dragging = false;
    if (m_view.zoomBoxVisible) {
        m_view.zoomBoxVisible = false;
        update();
    }
}

void StripChart::setCursorTime(double t)
{
    if (!std::isfinite(t))
        return;
    if (const int ch = snapChannel(); ch >= 0) {
        const qsizetype i = m_data->nearestIndex(ch, t);
        if (i >= 0)
            t = m_data->time(ch, i);
    }
    if (t == m_view.cursorTime)
        return;
    m_view.cursorTime = t;
    if (m_view.cursorVisible)
        update();
    Q_EMIT cursorMoved(t);
}

void StripChart::setCursorVisible(bool on)
{
    if (m_view.cursorVisible == on)
        return;
    m_view.cursorVisible = on;
    update();
}

void StripChart::setCursorChannel(int ch)
{
    m_cursorChannel = std::max(0, ch);
}

int StripChart::snapChannel() const
{
    if (!m_data)
        return -1;
    if (m_cursorChannel < m_data->channelCount() && m_data->size(m_cursorChannel) > 0)
        return m_cursorChannel;
    // A channel without samples (its signal not used) has no moments to stop on: the first
    // shown channel that has some stands in, else any.
    int any = -1;
    for (int ch = 0; ch < m_data->channelCount(); ++ch) {
        if (m_data->size(ch) == 0)
            continue;
        if (channelShown(m_view, m_data, ch))
            return ch;
        if (any < 0)
            any = ch;
    }
    return any;
}

bool StripChart::cursorInWindow() const
{
    return m_view.cursorTime >= m_view.start && m_view.cursorTime <= windowEnd();
}

void StripChart::setCursorColor(const QColor& color)
{
    m_view.cursorColor = color;
    update();
}

void StripChart::setReadoutText(std::function<QString(int, double)> text)
{
    m_view.readoutText = std::move(text);
    update();
}

qsizetype StripChart::cursorIndex(int ch) const
{
    return m_data ? m_data->nearestIndex(ch, m_view.cursorTime) : -1;
}

void StripChart::setMeasureCursor(int which, double t)
{
    if (which < 0 || which > 1)
        return;
    m_view.measure[which] = std::isfinite(t) ? t : kNaN;
    update();
}

double StripChart::measureCursor(int which) const
{
    return which >= 0 && which <= 1 ? m_view.measure[which] : kNaN;
}

void StripChart::clearMeasureCursors()
{
    setMeasureCursor(0, kNaN);
    setMeasureCursor(1, kNaN);
}

QImage StripChart::render(const QSize& size) const
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(m_view.background);
    QPainter p(&image);
    p.setFont(font());
    ChartView view = m_view;
    view.zoomBoxVisible = false;
    paint(p, QRectF(0, 0, image.width(), image.height()), m_data, view);
    return image;
}

double StripChart::timeAt(double x) const
{
    const QRectF plot = layoutChart(rect(), m_data, m_view, font(), this).plot;
    return m_view.start + (x - plot.left()) / plot.width() * m_view.span;
}

double StripChart::yValueAt(double y) const
{
    const Layout l = layoutChart(rect(), m_data, m_view, font(), this);
    return l.y.min + (l.plot.bottom() - y) / l.plot.height() * (l.y.max - l.y.min);
}

void StripChart::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    QPainter p(this);
    p.setFont(font());
    paint(p, rect(), m_data, m_view);
}

void StripChart::moveCursorTo(double x)
{
    setCursorTime(timeAt(x));
}

void StripChart::mousePressEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    Q_EMIT clicked(e->button(), timeAt(pos.x()));
    m_pressPos = pos;
    m_pressStart = m_view.start;
    const auto [lo, hi] = std::pair{yMin(), yMax()};
    m_pressYMin = lo;
    m_pressYMax = hi;
    switch (m_mode) {
    case ChartMode::Cursor:
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            moveCursorTo(pos.x());
        }
        break;
    case ChartMode::Scroll:
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            m_follow = false;
        }
        break;
    case ChartMode::Zoom:
        m_dragging = true;
        m_view.zoomBox = QRectF(pos, pos);
        m_view.zoomBoxVisible = true;
        update();
        break;
    case ChartMode::Plot:
        break;
    }
}

void StripChart::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    const QPointF pos = e->position();
    switch (m_mode) {
    case ChartMode::Cursor:
        moveCursorTo(pos.x());
        break;
    case ChartMode::Scroll: {
        const QRectF plot = layoutChart(rect(), m_data, m_view, font(), this).plot;
        const double dt = -(pos.x() - m_pressPos.x()) / plot.width() * m_view.span;
        setTimeWindow(m_pressStart + dt, m_view.span);
        Q_EMIT windowChanged(m_view.start, m_view.span);
        if (!m_view.autoY && pos.y() != m_pressPos.y()) {
            const double dy = (pos.y() - m_pressPos.y()) / plot.height() * (m_pressYMax - m_pressYMin);
            setYRange(m_pressYMin + dy, m_pressYMax + dy);
            Q_EMIT yRangeChanged(m_view.yMin, m_view.yMax);
        }
        break;
    }
    case ChartMode::Zoom:
        m_view.zoomBox.setBottomRight(pos);
        update();
        break;
    case ChartMode::Plot:
        break;
    }
}

void StripChart::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_mode != ChartMode::Zoom)
        return;
    const QRectF box = m_view.zoomBox.normalized();
    m_view.zoomBoxVisible = false;
    update();
    if (box.width() < 4 || box.height() < 4)
        return;
    Q_EMIT zoomRequested(timeAt(box.left()), timeAt(box.right()), yValueAt(box.bottom()), yValueAt(box.top()));
}

} // namespace zrv

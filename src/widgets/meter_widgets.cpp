/*
 * Implements the meter base class and four meters: a round dial with a value needle and a maximum
 * needle, a scale that slides past a fixed pointer, a seven-segment LED readout with a bar of
 * LEDs, and a linear bar gauge. Each meter paints itself in paintMeter(). When its opaqueInside()
 * region is not empty, the base class lays an opaque child widget, masked to that region, over the
 * panel and paints it through paintInside(). setValue() repaints only when the digits or the
 * pointer would change. liveChanged() then asks for the whole meter, the whole layer or just the
 * changed part of the layer, through a FrameClock when one is set.
 */
#include "meter_widgets.h"
#include "frame_clock.h"
#include "scale_ticks.h"

#include <QEvent>
#include <QLinearGradient>
#include <QResizeEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace zrv {

namespace {

// NaN marks "no value" throughout: m_value holds it when the meter shows nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Linear blend of the RGB parts: t = 0 gives a, t = 1 gives b, and 0.13 (as the LED display uses)
// lands close to a. The result is fully opaque, whatever the alphas of a and b.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Font pixel size that makes `text` fit `width` (no larger than `px`).
double fitPixelSize(const QFont& font, const QString& text, double px, double width)
{
    // The font is measured once at px, and the size is then scaled down in proportion, on the
    // assumption that text width grows linearly with pixel size.
    QFont f = font;
    f.setPixelSize(std::max(1, qRound(px)));
    const double w = QFontMetricsF(f).horizontalAdvance(text);
    // Text that already fits keeps px. So does text of zero width, which also avoids dividing by
    // zero below.
    if (w <= width || w <= 0)
        return px;
    // Example: text 200 px wide in a 100 px box at 20 px gives 20 * 100 / 200 = 10 px, with 1 px
    // as the smallest result.
    return std::max(1.0, px * width / w);
}

void drawTextFitted(QPainter& p, const QRectF& r, int flags, const QString& text, QFont f)
{
    // pixelSize() is meaningful only for a font sized in pixels; every caller here passes one made
    // by scaledFont().
    const double px = fitPixelSize(f, text, f.pixelSize(), r.width());
    // Floored rather than rounded, so the fitted text never grows past the box by a rounding step.
    f.setPixelSize(std::max(1, qFloor(px)));
    p.setFont(f);
    p.drawText(r, flags, text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MeterWidget

// The inside of a meter's panel as a widget of its own: opaque, so that repainting it paints
// nothing behind it, and masked to the panel's inside, so that the meter's edge (which blends into
// whatever lies behind the meter) stays the meter's own.
class MeterWidget::InsideLayer : public QWidget {
public:
    explicit InsideLayer(MeterWidget* meter) : QWidget(meter), m_meter(meter)
    {
        // Opaque and without system background, so Qt neither clears the layer nor paints the
        // meter beneath it. paintLayer() must therefore cover every pixel inside the mask.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents); // tool tips and clicks stay the meter's
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The layer has no painting of its own: the meter paints it with the exposed region, so that
    // one object draws both surfaces.
    void paintEvent(QPaintEvent* e) override { m_meter->paintLayer(this, e->region()); }

private:
    MeterWidget* m_meter;
};

// m_value starts as NaN, so a new meter shows no value until setValue() is called.
MeterWidget::MeterWidget(QWidget* parent) : QWidget(parent), m_value(kNaN)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Builds, one pixel row at a time, the whole pixels that lie inside a rounded rect shrunk by
// `margin`. None of them is touched by the rect's antialiased edge. Example: a rect of 0..100 with
// radius 10 and no margin. Row 0 has dy 10 >= rad and is skipped. Row 5 has dy 5, inset 10 -
// sqrt(75) ≈ 1.34, and keeps x from ceil(1.34) = 2 to floor(98.66) = 98.
QRegion MeterWidget::insideRoundedRect(const QRectF& r, double radius, double margin)
{
    QRegion region;
    const QRectF in = r.adjusted(margin, margin, -margin, -margin);
    // A margin that consumes the whole rect gives an empty region; the negated tests also catch
    // NaN sizes.
    if (!(in.width() > 0) || !(in.height() > 0))
        return region;
    // The corner radius shrinks with the margin and is never more than half the shorter side.
    const double rad = std::clamp(radius - margin, 0.0, std::min(in.width(), in.height()) / 2);
    const double upper = in.top() + rad;   // the straight sides run from here ...
    const double lower = in.bottom() - rad; // ... to here
    // Rounding top up and bottom down keeps only rows that lie wholly inside.
    const int top = static_cast<int>(std::ceil(in.top()));
    const int bottom = static_cast<int>(std::floor(in.bottom()));
    for (int y = top; y < bottom; ++y) {
        // The row's edge farthest into a corner decides how far in the row starts.
        double dy = 0;
        // A row above the top straight side reaches into a top corner by the distance from its top
        // edge to `upper`.
        if (y < upper)
            dy = upper - y;
        // For the bottom corners the row's lower edge, y + 1, is the one that reaches deeper.
        if (y + 1 > lower)
            dy = std::max(dy, y + 1 - lower);
        double inset = 0;
        if (dy > 0) {
            // A row at or past the corner's full depth has no inside pixel at all.
            if (dy >= rad)
                continue;
            inset = rad - std::sqrt(rad * rad - dy * dy);
        }
        // Rounding the left end up and the right end down keeps the row's ends inside the curve.
        const int x0 = static_cast<int>(std::ceil(in.left() + inset));
        const int x1 = static_cast<int>(std::floor(in.right() - inset));
        if (x1 > x0)
            region += QRect(x0, y, x1 - x0, 1);
    }
    return region;
}

// Called on each resize. Both cached flags depend on the size, so they are reset, and the inside
// region is computed again.
void MeterWidget::placeLayer()
{
    m_staysInside = -1;
    m_liveKnown = false; // painted whole at the new size
    // Clipped to the widget's rect, whatever the meter reports.
    m_inside = opaqueInside() & QRegion(rect());
    if (m_inside.isEmpty()) {
        if (m_layer)
            m_layer->hide();
        return;
    }
    if (!m_layer)
        m_layer = new InsideLayer(this);
    // The layer covers the whole meter, so both share one coordinate system; the mask alone
    // restricts it to the inside.
    m_layer->setGeometry(rect());
    m_layer->setMask(m_inside);
    m_layer->show();
}

bool MeterWidget::valueStaysInside() const
{
    // Without an inside region there is no layer, so a value change always repaints the whole
    // meter.
    if (m_inside.isEmpty())
        return false;
    // m_staysInside caches the answer: -1 means not yet known, 1 means inside and 0 means not
    // inside. It is reset by placeLayer(), changed() and changeEvent().
    if (m_staysInside >= 0)
        return m_staysInside == 1;
    // A meter whose valueMayReachOut() is false is taken as inside without any test renders.
    if (!valueMayReachOut()) {
        m_staysInside = 1;
        return true;
    }
    // Painted at the values that put the pointers and marks farthest apart (no value, the ends of
    // the scale, past both ends): every pixel that differs between them must lie inside. A
    // squeezed meter can reach over its own edge with a pointer or an over-range mark; that one
    // repaints whole.
    auto* self = const_cast<MeterWidget*>(this);
    // The test renders put each value into m_value in turn and restore the real one at the end, so
    // this const method changes state only for its own duration.
    const double kept = m_value;
    const double span = m_max - m_min;
    // Example for a 0..100 scale: no value, 0, 100, 50, 200 and -100.
    const double values[] = {kNaN, m_min, m_max, m_min + span / 2, m_max + span, m_min - span};
    const qreal dpr = devicePixelRatioF();
    // The images are in device pixels: a 200 x 100 widget at ratio 1.5 gives 300 x 150.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    QImage first;
    bool inside = true;
    for (double v : values) {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        self->m_value = v;
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font());
            self->paintMeter(p);
        }
        // The render with no value is the reference, and every later render is compared against it
        // pixel by pixel.
        if (first.isNull()) {
            first = img;
            continue;
        }
        for (int y = 0; y < pixels.height() && inside; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(first.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                if (a[x] == b[x])
                    continue;
                // A device pixel is mapped back to widget pixels, rounded outward: at ratio 2,
                // pixel (5, 3) becomes the 1 x 1 rect at (2, 1).
                const QRect at = QRectF(x / dpr, y / dpr, 1 / dpr, 1 / dpr).toAlignedRect();
                // One differing pixel outside the inside region is enough: value changes then
                // repaint the whole meter.
                if (!(QRegion(at) - m_inside).isEmpty()) {
                    inside = false;
                    break;
                }
            }
        }
        if (!inside)
            break;
    }
    // The real value is restored before the answer is cached.
    self->m_value = kept;
    m_staysInside = inside ? 1 : 0;
    return inside;
}

QRegion MeterWidget::liveRegion() const
{
    // The part of the meter a value change can touch, or an empty region when it may touch
    // anything.
    return valueStaysInside() ? m_inside : QRegion();
}

void MeterWidget::resizeEvent(QResizeEvent* e)
{
    // The layer is placed before the base handler runs, so it already fits the new size when the
    // resize is delivered.
    placeLayer();
    QWidget::resizeEvent(e);
}

void MeterWidget::setRange(double minimum, double maximum)
{
    // Non-finite bounds, or a span that overflows (such as -1e308 .. 1e308), fall back to 0..10.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(maximum - minimum)) {
        minimum = 0;
        maximum = 10;
    }
    // Reversed bounds are swapped: setRange(5, 1) gives 1..5.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // An empty range is widened: setRange(3, 3) gives 3..13. This keeps every division by the span
    // finite.
    if (minimum == maximum)
        maximum = minimum + 10;
    // An unchanged range causes no repaint.
    if (minimum == m_min && maximum == m_max)
        return;
    m_min = minimum;
    m_max = maximum;
    lookChanged();
}

void MeterWidget::setValue(double value)
{
    // NaN means "no value" and takes that path.
    if (std::isnan(value)) {
        setNoValue();
        return;
    }
    const bool had = hasValue();
    const double before = m_value;
    m_value = value;
    // valueSet() lets a subclass follow every value, including ones that change nothing on screen;
    // the dial uses it to track its maximum.
    valueSet(value);
    // The first value after none always repaints. After that, only a change in the digits or a
    // visible pointer move does.
    if (!had || showsDifferently(before, value))
        liveChanged();
}

void MeterWidget::setNoValue()
{
    // A meter that already shows no value stays as it is, without a repaint.
    if (!hasValue())
        return;
    m_value = kNaN;
    liveChanged();
}

bool MeterWidget::hasValue() const
{
    return !std::isnan(m_value);
}

int MeterWidget::overRange() const
{
    if (!hasValue())
        return 0;
    // A value the digits show as the scale's end is no over-range: 100.004 on a 0..100 scale
    // with two decimals reads "100.00".
    const double tolerance = std::max((m_max - m_min) * 1e-9, 0.5 * std::pow(10.0, -m_decimals));
    // With 2 decimals the tolerance is 0.005, so on a 0..100 scale 100.006 returns 1 and -0.006
    // returns -1.
    return m_value > m_max + tolerance ? 1 : m_value < m_min - tolerance ? -1 : 0;
}

void MeterWidget::paintOverRangeMark(QPainter& p, const QPointF& tip, double degrees, double size) const
{
    // The angle is in Qt's sense, counter-clockwise from 3 o'clock. The sine is negated because
    // screen y grows downward.
    const double a = qDegreesToRadians(degrees);
    const QPointF along(std::cos(a), -std::sin(a));
    const QPointF across(-along.y(), along.x());
    // The triangle's tip lies at `tip`. Its base is `size` back along the direction, with
    // half-width 0.42 * size on each side.
    const QPointF base = tip - along * size;
    // save() and restore() hand the caller's pen and brush back unchanged.
    p.save();
    p.setPen(QPen(QColor(60, 30, 0), std::max(1.0, size * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(overRangeColor());
    p.drawPolygon(QPolygonF{tip, base + across * size * 0.42, base - across * size * 0.42});
    p.restore();
}

void MeterWidget::setTitle(const QString& title)
{
    // Equal titles cause no repaint; setUnit() follows the same rule.
    if (title == m_title)
        return;
    m_title = title;
    lookChanged();
}

void MeterWidget::setUnit(const QString& unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    lookChanged();
}

void MeterWidget::setDecimals(int decimals)
{
    // Decimals are kept within 0..6: setDecimals(9) gives 6.
    decimals = std::clamp(decimals, 0, 6);
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    lookChanged();
}

void MeterWidget::setSections(const QList<MeterSection>& sections)
{
    QList<MeterSection> s;
    // Sections with a non-finite end are dropped and reversed ones are swapped. The order is kept,
    // and sectionColor() takes the first match, so an earlier section wins where two overlap.
    for (MeterSection m : sections) {
        if (!std::isfinite(m.from) || !std::isfinite(m.to))
            continue;
        if (m.from > m.to)
            std::swap(m.from, m.to);
        s.append(m);
    }
    // An unchanged list causes no repaint.
    if (s == m_sections)
        return;
    m_sections = s;
    lookChanged();
}

QString MeterWidget::formatNumber(double v, int decimals) const
{
    if (std::isnan(v))
        return QStringLiteral("-");
    // An infinite value is shown as a signed infinity sign rather than the locale's text for it.
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("\u221E") : QStringLiteral("-\u221E");
    QString s = QLocale().toString(v, 'f', decimals);
    // "-0" and "-0.0" read as a fault on a meter.
    if (s.startsWith(QLatin1Char('-')) && QLocale().toDouble(s) == 0)
        s.remove(0, 1);
    // Example: -0.001 with 2 decimals first formats as "-0.00", which the check above turns into
    // "0.00".
    return s;
}

QString MeterWidget::valueText() const
{
    return formatNumber(m_value, m_decimals);
}

double MeterWidget::pinnedValue() const
{
    // A pointer needs a place on the scale: with no value it rests at the minimum, otherwise at
    // the value clamped to the range.
    if (!hasValue())
        return m_min;
    return std::clamp(m_value, m_min, m_max);
}

double MeterWidget::fraction(double v) const
{
    // Position on the scale from 0 to 1: on 0..200, a value of 50 gives 0.25, and anything past
    // either end is clamped. NaN gives 0.
    if (std::isnan(v))
        return 0;
    return std::clamp((v - m_min) / (m_max - m_min), 0.0, 1.0);
}

QList<double> MeterWidget::majorTicks(int wanted) const
{
    QList<double> ticks;
    // The step comes from niceStep() of the span divided by the wanted count of ticks, with at
    // least 1 as the divisor.
    const double step = niceStep((m_max - m_min) / std::max(1, wanted));
    // The first tick is the first multiple of step at or above the minimum. The 1e-9 guards
    // against rounding: 1.1 / 0.1 computes as 11.000000000000002, whose ceiling of 12 would miss
    // the tick at 1.1.
    const double first = std::ceil(m_min / step - 1e-9) * step;
    // No more than 200 ticks, whatever step niceStep() returns.
    for (int i = 0; i < 200; ++i) {
        const double t = first + i * step;
        if (t > m_max + step * 1e-9)
            break;
        // first + i * step can land a rounding error away from zero; such a tick is stored as
        // exact 0.
        ticks.append(std::abs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}

QFont MeterWidget::scaledFont(double pixelSize, bool bold) const
{
    QFont f = font();
    // A font is never smaller than 7 px, however small the meter.
    f.setPixelSize(std::max(7, qRound(pixelSize)));
    f.setBold(bold);
    return f;
}

QColor MeterWidget::sectionColor(double v, const QColor& fallback) const
{
    // Both ends of a section are inclusive, so a value on a shared boundary takes the colour of
    // the earlier section.
    for (const MeterSection& s : m_sections)
        if (v >= s.from && v <= s.to)
            return s.color;
    return fallback;
}

bool MeterWidget::showsDifferently(double before, double after) const
{
    // Example: on 0..1000 with 0 decimals, 500.1 then 500.4 both read "500" and the pointer moves
    // by 0.0003 of the scale, so nothing is repainted.
    if (formatNumber(before, m_decimals) != formatNumber(after, m_decimals))
        return true;
    return std::abs(fraction(before) - fraction(after)) > 0.001;
}

// The clock is not owned. With nullptr, repaints go straight to update().
void MeterWidget::setFrameClock(FrameClock* clock) { m_clock = clock; }

void MeterWidget::changed()
{
    // Changes to the look (span, colour, digit count and so on) repaint everything.
    m_staysInside = -1; // the look may have moved what the value moves
    repaintWhole();
}

void MeterWidget::liveChanged()
{
    // A hidden meter (another kind of the same slot) is painted whole when it is shown.
    if (!isVisible()) {
        // A hidden meter is not painted now. Clearing m_liveKnown makes the next live change
        // repaint the whole layer rather than a part measured against a stale picture.
        m_liveKnown = false;
        return;
    }
    if (!valueStaysInside()) {
        repaintWhole();
        return;
    }
    // takeLiveChange() also records what is shown now, so it is called even when its answer is
    // thrown away.
    std::optional<QRegion> part = takeLiveChange();
    // The first live change after a whole repaint or a resize repaints the whole layer: until then
    // the last-shown state is not known to be on screen.
    if (!std::exchange(m_liveKnown, true))
        part.reset();
    // A part that is known but empty means nothing visible changed, so no request is made.
    if (part && part->isEmpty())
        return;
    if (part) {
        // The part is clipped to the inside, so a live repaint never touches the meter's edge.
        const QRegion r = *part & m_inside;
        if (m_clock)
            m_clock->request(m_layer, r);
        else
            m_layer->update(r);
        return;
    }
    if (m_clock)
        m_clock->request(m_layer);
    else
        m_layer->update();
}

bool MeterWidget::exposed(const QRectF& r) const
{
    // Outside a paint event, as in the test renders, m_exposed is empty and everything counts as
    // exposed. The rect is grown by a pixel to catch antialiased edges.
    return m_exposed.isEmpty() || m_exposed.intersects(r.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void MeterWidget::repaintWhole()
{
    (void)takeLiveChange();
    // The pending part is taken and dropped, so the next live change compares against what this
    // repaint will show. A hidden meter gets no paint, so it remains unknown.
    m_liveKnown = isVisible();
    // An opaque child is not painted again for an update of its parent: both are asked.
    const bool layered = !m_inside.isEmpty();
    // A repaint of the meter does not reach the opaque layer on top of it, so both are asked for.
    if (m_clock) {
        m_clock->request(this);
        if (layered)
            m_clock->request(m_layer);
    } else {
        update();
        if (layered)
            m_layer->update();
    }
}

void MeterWidget::lookChanged()
{
    // lookInvalidated() first drops cached pictures (the dial's face), so the repaint builds them
    // anew.
    lookInvalidated();
    changed();
}

void MeterWidget::changeEvent(QEvent* e)
{
    // Font, style and locale change the text and the number format, so cached pictures and the
    // inside test are dropped. The layer is a widget of its own and is updated explicitly.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange || e->type() == QEvent::LocaleChange) {
        lookInvalidated();
        m_staysInside = -1;
        if (m_layer)
            m_layer->update();
    }
    QWidget::changeEvent(e);
}

void MeterWidget::paintEvent(QPaintEvent* e)
{
    // With the layer, the value is painted (and counted) there.
    if (m_inside.isEmpty())
        ++m_paintCount;
    // Painted with the exposed region, so the meter can leave out parts it did not change.
    paintFor(this, e->region(), false);
}

void MeterWidget::paintLayer(QWidget* layer, const QRegion& region)
{
    // Every paint of the layer counts, since the value is drawn there.
    ++m_paintCount;
    paintFor(layer, region, true);
}

void MeterWidget::paintFor(QWidget* device, const QRegion& region, bool inside)
{
    QPainter p(device);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    // m_exposed holds the paint's region only while the paint lasts; exposed() reads it, and
    // afterwards it is cleared.
    m_exposed = region;
    if (inside)
        paintInside(p);
    else
        paintMeter(p);
    m_exposed = QRegion();
}

// ---------------------------------------------------------------------------------------------
// AngularGauge

AngularGauge::AngularGauge(QWidget* parent) : MeterWidget(parent)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width is enabled on the policy; the dial is laid out in a square of the widget's
    // shorter side.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The maximum needle starts at the bottom of the scale.
    m_maxValue = m_min;
}

void AngularGauge::resetMax()
{
    // Back to the minimum. The next value above the minimum moves the needle up again.
    m_maxValue = m_min;
    liveChanged();
}

void AngularGauge::setMaxNeedleVisible(bool visible)
{
    if (visible == m_maxVisible)
        return;
    m_maxVisible = visible;
    liveChanged();
}

void AngularGauge::valueSet(double v)
{
    // Only a new maximum counts. The repaint is asked for only when the needle is shown and moves
    // by more than 0.1% of the scale.
    if (v > m_maxValue) {
        const bool moves = m_maxVisible && std::abs(fraction(v) - fraction(m_maxValue)) > 0.001;
        m_maxValue = v;
        if (moves)
            liveChanged();
    }
}

namespace {
// Where the dial's parts lie for a widget of size w x h.
struct Dial {
    QPointF c;
    double side = 0;
    double R = 0;     // bezel
    double faceR = 0; // face
    double tickR = 0; // outer end of the ticks
    // Every size comes from the shorter side. A 300 x 200 widget gives side 200, R 99, faceR 89.1
    // and tickR about 82.9.
    Dial(int w, int h)
        : c(w / 2.0, h / 2.0), side(std::min(w, h)), R(side / 2.0 - 1), faceR(R * 0.90), tickR(faceR * 0.93)
    {
    }
    // Angles are Qt's, counter-clockwise from 3 o'clock; y is subtracted because screen y grows
    // downward.
    QPointF pointAt(double deg, double r) const
    {
        const double a = qDegreesToRadians(deg);
        return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    }
    // The same rect as the digit window that paintFace() draws, so the digits painted by
    // paintPointers() land inside it.
    QRectF digits() const { return QRectF(c.x() - faceR * 0.33, c.y() + faceR * 0.50, faceR * 0.66, faceR * 0.25); }
};

void paintBezel(QPainter& p, const Dial& d)
{
    // The stops start at 0.86 of R, where the face (0.90 of R) lies on top, so only the rim shows.
    QRadialGradient bezel(d.c, d.R);
    bezel.setColorAt(0.86, QColor(90, 94, 100));
    bezel.setColorAt(0.93, QColor(200, 204, 210));
    bezel.setColorAt(1.0, QColor(60, 62, 66));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(d.c, d.R, d.R);
}

} // namespace

bool AngularGauge::setFaceCacheEnabled(bool on)
{
    // Returns the earlier setting, so a caller can switch the cache off for a moment and restore
    // it. Any switch drops the picture and repaints.
    const bool was = m_faceCacheEnabled;
    m_faceCacheEnabled = on;
    lookInvalidated();
    changed();
    return was;
}

// A null picture makes keptFace() paint the face again on its next call.
void AngularGauge::lookInvalidated() { m_face = QImage(); }

void AngularGauge::resizeEvent(QResizeEvent* e)
{
    // A new size needs a new face picture, so the picture is dropped before the layer is placed.
    lookInvalidated();
    MeterWidget::resizeEvent(e);
}

// Below this size the labels, at their smallest readable font, reach over the bezel; such a small
// dial is cheap to paint whole.
constexpr double kSmallestKeptFace = 100;

bool AngularGauge::keptFace()
{
    // Returns whether the face picture may be used, and builds it first when needed.
    const Dial d(width(), height());
    if (!m_faceCacheEnabled || d.side < kSmallestKeptFace)
        return false;
    // The face (everything but the digits and the needles) is painted once per size, scale and
    // pixel ratio into a picture that each update copies; only the bezel's outer edge, which
    // blends into whatever lies behind the widget, is painted in place.
    const qreal dpr = devicePixelRatioF();
    // The picture is rebuilt when it is missing or when the pixel ratio or the size has changed.
    if (m_face.isNull() || m_face.devicePixelRatio() != dpr || m_faceSize != size()) {
        // RGB32 has no alpha. The black around the dial never reaches the screen, because the
        // picture is only drawn clipped to the inside.
        m_face = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_RGB32);
        m_face.setDevicePixelRatio(dpr);
        m_face.fill(Qt::black);
        QPainter fp(&m_face);
        fp.setRenderHint(QPainter::Antialiasing);
        fp.setRenderHint(QPainter::TextAntialiasing);
        fp.setFont(font());
        paintFace(fp);
        m_faceSize = size();
    }
    return true;
}

QRegion AngularGauge::opaqueInside() const
{
    // A small dial's digits may reach over its bezel (their font has a smallest size).
    const Dial d(width(), height());
    // Below this size there is no layer, and the meter paints everything itself.
    if (d.side < kSmallestKeptFace)
        return {};
    // The bezel's circle, given as a rounded square whose corner radius is half its side. The 2 px
    // margin leaves the antialiased rim outside.
    return insideRoundedRect(QRectF(d.c.x() - d.R, d.c.y() - d.R, 2 * d.R, 2 * d.R), d.R, 2.0);
}

void AngularGauge::paintInside(QPainter& p)
{
    // The layer's mask clips the picture to the inside; the needles and digits are painted over it
    // for each update.
    if (keptFace())
        p.drawImage(QPointF(0, 0), m_face);
    else
        paintFace(p);
    paintPointers(p);
}

void AngularGauge::paintMeter(QPainter& p)
{
    const Dial d(width(), height());
    // Too small to draw anything.
    if (d.side < 4)
        return;
    if (!keptFace()) {
        // Without the picture the face is painted in full for each update.
        paintFace(p);
        paintPointers(p);
        return;
    }
    // The face picture inside the bezel, the bezel's edge painted in place.
    const QRegion inside = opaqueInside();
    p.save();
    // Outside the inside region only the bezel is painted, so its rim blends into whatever lies
    // behind it. Inside, the picture is copied.
    p.setClipRegion(QRegion(rect()) - inside);
    paintBezel(p, d);
    p.setClipRegion(inside);
    p.drawImage(QPointF(0, 0), m_face);
    p.restore();
    paintPointers(p);
}

void AngularGauge::paintFace(QPainter& p) const
{
    const Dial d(width(), height());
    const QPointF c = d.c;
    const double side = d.side;
    // Angles in degrees, Qt's way (0 = 3 o'clock, counter-clockwise): the scale runs 270 degrees
    // clockwise from the lower left to the lower right.
    auto angleOf = [&](double v) { return 225.0 - 270.0 * fraction(v); };
    // angleOf maps fraction 0 to 225° (lower left), 0.5 to 90° (straight up) and 1 to -45° (lower
    // right).
    auto pointAt = [&](double deg, double r) { return d.pointAt(deg, r); };

    // Bezel and face.
    paintBezel(p, d);
    const double faceR = d.faceR;
    // The light spot sits above the centre, and the face darkens toward its edge.
    QRadialGradient face(c - QPointF(0, faceR * 0.3), faceR * 1.3);
    face.setColorAt(0, QColor(255, 255, 252));
    face.setColorAt(1, QColor(226, 228, 224));
    p.setBrush(face);
    p.drawEllipse(c, faceR, faceR);

    const double tickR = faceR * 0.93;
    // Colour sections as a band just inside the ticks.
    const double bandW = faceR * 0.075;
    for (const MeterSection& s : m_sections) {
        // Each section is clipped to the scale; a section wholly outside it is skipped.
        const double from = std::max(s.from, m_min);
        const double to = std::min(s.to, m_max);
        if (!(to > from))
            continue;
        const double r = tickR - bandW / 2;
        QPen pen(s.color, bandW, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF arc(c.x() - r, c.y() - r, 2 * r, 2 * r);
        const double a0 = angleOf(from);
        const double a1 = angleOf(to);
        // drawArc takes sixteenths of a degree. The span is negative because a1 < a0, so the arc
        // runs clockwise: a full 0..100 section starts at 3600 and spans -4320.
        p.drawArc(arc, qRound(a0 * 16), qRound((a1 - a0) * 16));
    }

    // Ticks and labels: the label font shrinks until the widest label fits between two ticks.
    const int wanted = side < 140 ? 5 : side < 260 ? 8 : 10;
    // Fewer ticks on smaller dials: 5 below 140 px, 8 below 260 px, 10 otherwise.
    const QList<double> ticks = majorTicks(wanted);
    // The step is read from the first two ticks. With a single tick it falls back to the whole
    // span.
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : (m_max - m_min);
    const int labelDecimals = stepDecimals(step);
    const QColor ink(34, 36, 40);
    p.setPen(QPen(ink, std::max(1.0, faceR * 0.018), Qt::SolidLine, Qt::FlatCap));
    // The scale's arc: starting at 225° and running 270° clockwise.
    p.drawArc(QRectF(c.x() - tickR, c.y() - tickR, 2 * tickR, 2 * tickR), 225 * 16, -270 * 16);
    // Minor ticks: four between majors (one between when they are close).
    const int minors = side < 140 ? 1 : 4;
    // Example: a major step of 10 with four minors gives a minor every 2. The minors also fall on
    // the majors, which are drawn over them longer and thicker.
    p.setPen(QPen(ink, std::max(0.8, faceR * 0.01), Qt::SolidLine, Qt::FlatCap));
    if (step > 0) {
        const double minorStep = step / (minors + 1);
        const double firstMinor = std::ceil(m_min / minorStep - 1e-9) * minorStep;
        // No more than 2000 minor ticks, whatever the step.
        for (int i = 0; i < 2000; ++i) {
            const double v = firstMinor + i * minorStep;
            if (v > m_max + minorStep * 1e-9)
                break;
            const double a = angleOf(v);
            p.drawLine(pointAt(a, tickR), pointAt(a, tickR - faceR * 0.05));
        }
    }
    p.setPen(QPen(ink, std::max(1.2, faceR * 0.025), Qt::SolidLine, Qt::FlatCap));
    for (double t : ticks) {
        const double a = angleOf(t);
        p.drawLine(pointAt(a, tickR), pointAt(a, tickR - faceR * 0.11));
    }
    // The labels start at 0.13 of the face radius, in bold.
    QFont labelFont = scaledFont(faceR * 0.13, true);
    {
        double widest = 0;
        for (double t : ticks)
            widest = std::max(widest, QFontMetricsF(labelFont).horizontalAdvance(formatNumber(t, labelDecimals)));
        // The room per label is 0.30 of the face radius above 8 ticks, 0.36 otherwise. Example:
        // the widest label 40 px against 30 px of room scales the font by 0.75, never below 6 px.
        const double room = faceR * (ticks.size() > 8 ? 0.30 : 0.36);
        if (widest > room)
            labelFont.setPixelSize(std::max(6, qFloor(labelFont.pixelSize() * room / widest)));
    }
    p.setFont(labelFont);
    p.setPen(ink);
    const QFontMetricsF lfm(labelFont);
    for (double t : ticks) {
        const QString text = formatNumber(t, labelDecimals);
        const double a = angleOf(t);
        const double tw = lfm.horizontalAdvance(text);
        // Keep the label's box clear of the tick ends whatever the angle.
        const double r = tickR - faceR * 0.15 - (std::abs(std::cos(qDegreesToRadians(a))) * tw / 2 +
                                                  std::abs(std::sin(qDegreesToRadians(a))) * lfm.height() / 2);
        // The inward shift depends on the angle: at the top (90°) the label moves in by half its
        // height, at 3 o'clock by half its width.
        const QPointF at = pointAt(a, r);
        p.drawText(QRectF(at.x() - tw / 2 - 2, at.y() - lfm.height() / 2, tw + 4, lfm.height()), Qt::AlignCenter, text);
    }

    // The unit on the dial above the hub, as on a panel meter; the title below the hub; the digits
    // in a window at the bottom, between the ends of the scale.
    if (!m_unit.isEmpty()) {
        p.setPen(QColor(40, 42, 48));
        drawTextFitted(p, QRectF(c.x() - faceR * 0.3, c.y() - faceR * 0.38, faceR * 0.6, faceR * 0.2), Qt::AlignCenter,
                       m_unit, scaledFont(faceR * 0.16, true));
    }
    if (!m_title.isEmpty()) {
        p.setPen(QColor(70, 72, 78));
        drawTextFitted(p, QRectF(c.x() - faceR * 0.5, c.y() + faceR * 0.14, faceR, faceR * 0.16), Qt::AlignCenter,
                       m_title, scaledFont(faceR * 0.105));
    }
    // Only the dark window is part of the face; paintPointers() writes the digits in it for each
    // value.
    const QRectF digits(c.x() - faceR * 0.33, c.y() + faceR * 0.50, faceR * 0.66, faceR * 0.25);
    p.setPen(QPen(QColor(120, 124, 130), std::max(1.0, faceR * 0.01)));
    p.setBrush(QColor(24, 26, 30));
    p.drawRoundedRect(digits, faceR * 0.04, faceR * 0.04);
}

void AngularGauge::paintPointers(QPainter& p) const
{
    const Dial d(width(), height());
    const QPointF c = d.c;
    const double faceR = d.faceR;
    const double tickR = d.tickR;
    const QRectF digits = d.digits();
    auto angleOf = [&](double v) { return 225.0 - 270.0 * fraction(v); };
    auto pointAt = [&](double deg, double r) { return d.pointAt(deg, r); };
    // Grey digits read as "no value", as the dash from formatNumber() does.
    p.setPen(hasValue() ? QColor(255, 255, 255) : QColor(150, 150, 150));
    // The text is shrunk to fit the window, with a little inset on both sides.
    drawTextFitted(p, digits.adjusted(faceR * 0.03, 0, -faceR * 0.03, 0), Qt::AlignCenter, valueText(),
                   scaledFont(faceR * 0.19, true));

    // Maximum needle: thin, blue, with a small arrow head at the scale.
    if (m_maxVisible) {
        // Clamped, so a maximum beyond the scale leaves the needle at the scale's end.
        const double a = angleOf(std::clamp(m_maxValue, m_min, m_max));
        p.setPen(QPen(QColor(30, 90, 200), std::max(1.0, faceR * 0.018), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pointAt(a, faceR * 0.05), pointAt(a, tickR - faceR * 0.02));
        QPolygonF head;
        // The head spreads 4° either side of the needle's angle.
        head << pointAt(a, tickR + faceR * 0.005) << pointAt(a - 4, tickR - faceR * 0.12)
             << pointAt(a + 4, tickR - faceR * 0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawPolygon(head);
    }
    // Value needle: tapered, red, with a short tail; hidden when there is no value.
    if (hasValue()) {
        // The tip lies near the ticks, the two sides 90° either way at radius w, and the tail
        // points the opposite way at 0.16 of the face radius.
        const double a = angleOf(pinnedValue());
        const double w = faceR * 0.035;
        QPolygonF needle;
        needle << pointAt(a, tickR - faceR * 0.02) << pointAt(a + 90, w) << pointAt(a + 180, faceR * 0.16)
               << pointAt(a - 90, w);
        p.setPen(QPen(QColor(120, 10, 10), std::max(0.6, faceR * 0.006)));
        p.setBrush(QColor(214, 32, 28));
        p.drawPolygon(needle);
    }
    // Past the end of the scale: a mark beyond the last tick, pointing on round the dial.
    if (const int side = overRange()) {
        // The mark sits 13° past the end of the scale. Above the maximum, the end is -45°, the
        // mark is at -58°, and it points at -148°, on round the dial clockwise. Below the minimum
        // the mark points counter-clockwise.
        const double end = angleOf(side > 0 ? m_max : m_min);
        const double at = end - side * 13.0;
        paintOverRangeMark(p, pointAt(at, tickR - faceR * 0.08), at - side * 90.0, faceR * 0.16);
    }
    // The hub is painted last, so it covers the needles' roots.
    QRadialGradient hub(c - QPointF(faceR * 0.02, faceR * 0.02), faceR * 0.09);
    hub.setColorAt(0, QColor(150, 152, 158));
    hub.setColorAt(1, QColor(30, 32, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(hub);
    p.drawEllipse(c, faceR * 0.075, faceR * 0.075);
}

// ---------------------------------------------------------------------------------------------
// SlidingScale

SlidingScale::SlidingScale(QWidget* parent) : MeterWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void SlidingScale::setSpan(double span)
{
    // A negative or non-finite span becomes 0, which shows the whole range.
    if (!std::isfinite(span) || span < 0)
        span = 0;
    if (span == m_span)
        return;
    m_span = span;
    changed();
}

QRegion SlidingScale::opaqueInside() const
{
    // The panel as paintMeter() draws it: filled, with a one-pixel outline.
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 8 || all.height() < 8)
        return {};
    // The corner radius matches paintMeter()'s (0.06 of the height), and the 0.5 px margin leaves
    // out the outline's inner half.
    return insideRoundedRect(all, all.height() * 0.06, 1 - 0.5);
}

double SlidingScale::visibleSpan() const
{
    // Width of the scale shown in the window, in value units.
    return m_span > 0 ? m_span : m_max - m_min;
}

void SlidingScale::paintMeter(QPainter& p)
{
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 8 || all.height() < 8)
        return;
    const double h = all.height();
    // The padding is 4% of the height, never under 2 px.
    const double pad = std::max(2.0, h * 0.04);

    // Panel.
    QLinearGradient bg(all.topLeft(), all.bottomLeft());
    bg.setColorAt(0, QColor(66, 70, 78));
    bg.setColorAt(1, QColor(36, 38, 44));
    p.setPen(QPen(QColor(20, 20, 24), 1));
    p.setBrush(bg);
    p.drawRoundedRect(all, h * 0.06, h * 0.06);

    // Top row: title on the left, digits at the centre above the pointer, unit on the right.
    const double rowH = h * 0.34;
    // The top row takes 34% of the height.
    const QRectF row(all.left() + pad * 2, all.top() + pad, all.width() - pad * 4, rowH);
    const QRectF digits(row.center().x() - row.width() * 0.2, row.top(), row.width() * 0.4, row.height());
    p.setPen(QPen(QColor(110, 114, 120), 1));
    p.setBrush(QColor(14, 15, 18));
    p.drawRoundedRect(digits, rowH * 0.12, rowH * 0.12);
    p.setPen(hasValue() ? QColor(255, 255, 255) : QColor(150, 150, 150));
    drawTextFitted(p, digits.adjusted(rowH * 0.1, 0, -rowH * 0.1, 0), Qt::AlignCenter, valueText(),
                   scaledFont(rowH * 0.72, true));
    p.setPen(QColor(220, 222, 226));
    if (!m_title.isEmpty())
        drawTextFitted(p, QRectF(row.left(), row.top(), digits.left() - row.left() - pad, row.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, m_title, scaledFont(rowH * 0.42));
    if (!m_unit.isEmpty())
        drawTextFitted(p, QRectF(digits.right() + pad, row.top(), row.right() - digits.right() - pad, row.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, m_unit, scaledFont(rowH * 0.5, true));

    // The window onto the scale.
    const QRectF win(all.left() + pad * 2, row.bottom() + pad * 1.5, all.width() - pad * 4,
                     all.bottom() - row.bottom() - pad * 3);
    // Too flat for the window onto the scale: only the top row is drawn.
    if (win.height() < 4)
        return;
    const double span = visibleSpan();
    // The centre stays within one span past either end, so the window never scrolls wholly off the
    // scale. Example: on 0..100 with span 20, a value of 150 centres at 120 and shows 110..130,
    // all hatched. With no value the window centres on the minimum.
    const double centre = hasValue() ? std::clamp(m_value, m_min - span, m_max + span) : m_min;
    const double left = centre - span / 2;
    // Maps values to x so that the centre value lands on the pointer in the middle of the window.
    auto xOf = [&](double v) { return win.left() + (v - left) / span * win.width(); };

    p.save();
    QPainterPath clip;
    clip.addRoundedRect(win, win.height() * 0.08, win.height() * 0.08);
    p.setClipPath(clip);
    QLinearGradient paper(win.topLeft(), win.bottomLeft());
    paper.setColorAt(0, QColor(238, 238, 232));
    paper.setColorAt(0.5, QColor(255, 255, 250));
    paper.setColorAt(1, QColor(222, 222, 216));
    p.fillRect(win, paper);
    // Outside the scale's limits the paper is hatched grey.
    const QBrush hatch(QColor(170, 170, 170), Qt::BDiagPattern);
    // The hatching fills the part of the window that lies below the minimum or above the maximum.
    if (xOf(m_min) > win.left())
        p.fillRect(QRectF(win.left(), win.top(), xOf(m_min) - win.left(), win.height()), hatch);
    if (xOf(m_max) < win.right())
        p.fillRect(QRectF(xOf(m_max), win.top(), win.right() - xOf(m_max), win.height()), hatch);
    // Sections as a band along the bottom.
    const double bandH = win.height() * 0.14;
    for (const MeterSection& s : m_sections) {
        // Sections are clipped to the scale; a part that is empty in x is skipped.
        const double x0 = xOf(std::max(s.from, m_min));
        const double x1 = xOf(std::min(s.to, m_max));
        if (x1 > x0)
            p.fillRect(QRectF(x0, win.bottom() - bandH, x1 - x0, bandH), s.color);
    }
    // Ticks over the visible part: majors with labels, four minors between.
    // Major step: the smallest round step whose labels stand clear of each other.
    QFont lf = scaledFont(win.height() * 0.3, true);
    // The labels are 30% of the window's height, in bold.
    const QFontMetricsF fm(lf);
    // The loop starts at a step of a twelfth of the span and asks niceStep() for a step just above
    // the current one. It stops as soon as major ticks lie 1.35 label widths apart, after at most
    // 12 tries.
    double step = niceStep(span / 12);
    int decimals = stepDecimals(step);
    for (int i = 0; i < 12; ++i) {
        decimals = stepDecimals(step);
        // The labels at the two ends of the scale are taken as the widest.
        const double widest = std::max(fm.horizontalAdvance(formatNumber(m_max, decimals)),
                                       fm.horizontalAdvance(formatNumber(m_min, decimals)));
        if (step / span * win.width() >= widest * 1.35)
            break;
        step = niceStep(step * 1.01);
    }
    // Each major step is split into five minor steps.
    const double minor = step / 5;
    const QColor ink(30, 32, 36);
    const double tickBase = win.top();
    p.setPen(QPen(ink, std::max(1.0, win.height() * 0.015)));
    // Ticks are drawn only over the part of the window that lies on the scale.
    const double firstMinor = std::ceil(std::max(left, m_min) / minor - 1e-9) * minor;
    // No more than 500 ticks, whatever the step.
    for (int i = 0; i < 500; ++i) {
        const double v = firstMinor + i * minor;
        if (v > std::min(left + span, m_max) + minor * 1e-9)
            break;
        // A minor tick counts as major when v / step is within 1e-6 of a whole number, which
        // allows for rounding.
        const bool major = std::abs(v / step - std::round(v / step)) < 1e-6;
        const double len = win.height() * (major ? 0.3 : 0.16);
        p.setPen(QPen(ink, std::max(1.0, win.height() * (major ? 0.025 : 0.012))));
        p.drawLine(QPointF(xOf(v), tickBase), QPointF(xOf(v), tickBase + len));
    }
    p.setFont(lf);
    p.setPen(ink);
    // The labels start one step left of the window, so a label whose tick lies just off the left
    // edge still shows its visible part; the clip cuts the rest.
    const double firstMajor = std::ceil(std::max(left - step, m_min) / step - 1e-9) * step;
    for (int i = 0; i < 100; ++i) {
        const double v = firstMajor + i * step;
        if (v > std::min(left + span + step, m_max) + step * 1e-9)
            break;
        // A value a rounding error away from zero is labelled as exact 0.
        const QString text = formatNumber(std::abs(v) < step * 1e-9 ? 0.0 : v, decimals);
        const double tw = fm.horizontalAdvance(text);
        p.drawText(QRectF(xOf(v) - tw / 2 - 2, win.top() + win.height() * 0.33, tw + 4, fm.height()),
                   Qt::AlignCenter, text);
    }
    // Glass shade so the scale reads as behind a window.
    QLinearGradient glass(win.topLeft(), win.topRight());
    glass.setColorAt(0, QColor(0, 0, 0, 90));
    glass.setColorAt(0.18, QColor(0, 0, 0, 0));
    glass.setColorAt(0.82, QColor(0, 0, 0, 0));
    glass.setColorAt(1, QColor(0, 0, 0, 90));
    p.fillRect(win, glass);
    // The clip ends here, so the pointer's triangles can reach past the window's edges.
    p.restore();

    // The fixed pointer: a red line with triangles above and below.
    const double px = win.center().x();
    // The pointer stays fixed at the window's centre. With no value only its triangles are drawn,
    // in grey.
    const double tri = std::max(4.0, win.height() * 0.12);
    if (hasValue()) {
        p.setPen(QPen(QColor(214, 32, 28), std::max(1.5, win.height() * 0.03)));
        p.drawLine(QPointF(px, win.top()), QPointF(px, win.bottom()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(hasValue() ? QColor(214, 32, 28) : QColor(130, 130, 130));
    p.drawPolygon(QPolygonF{QPointF(px - tri * 0.8, win.top() - tri * 0.6), QPointF(px + tri * 0.8, win.top() - tri * 0.6),
                            QPointF(px, win.top() + tri * 0.5)});
    p.drawPolygon(QPolygonF{QPointF(px - tri * 0.8, win.bottom() + tri * 0.6),
                            QPointF(px + tri * 0.8, win.bottom() + tri * 0.6), QPointF(px, win.bottom() - tri * 0.5)});
    p.setPen(QPen(QColor(16, 16, 20), 1.5));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn after the scale, so it covers the scale's clipped edge.
    p.drawRoundedRect(win, win.height() * 0.08, win.height() * 0.08);
    // Past the end of the scale: a mark beside the pointer, pointing the way the value went.
    if (const int side = overRange()) {
        // The mark sits beside the pointer: to the right, pointing right (0°), above the maximum;
        // to the left, pointing left (180°), below the minimum.
        const double size = std::max(6.0, win.height() * 0.34);
        paintOverRangeMark(p, QPointF(px + side * (tri + size * 1.2), win.top() + win.height() * 0.72),
                           side > 0 ? 0.0 : 180.0, size);
    }
}

// ---------------------------------------------------------------------------------------------
// LedDisplay

namespace {

// Segments a..g as bits 0..6 for the characters a seven-segment display can show.
int segmentsOf(QChar ch)
{
    // Bit 0 is the top segment, and the bits run clockwise: bit 1 upper right, 2 lower right, 3
    // bottom, 4 lower left, 5 upper left, 6 middle. '1' lights bits 1 and 2 only. 'O' and 'S'
    // share their shapes with '0' and '5'.
    switch (ch.unicode()) {
    case '0': case 'O': return 0b0111111;
    case '1': return 0b0000110;
    case '2': return 0b1011011;
    case '3': return 0b1001111;
    case '4': return 0b1100110;
    case '5': case 'S': return 0b1101101;
    case '6': return 0b1111101;
    case '7': return 0b0000111;
    case '8': return 0b1111111;
    case '9': return 0b1101111;
    case '-': return 0b1000000;
    case 'E': return 0b1111001;
    case 'r': return 0b1010000;
    case 'L': return 0b0111000;
    case 'o': return 0b1011100;
    // Any other character has no segments; ledCells() drops it unless it is a digit.
    default: return 0;
    }
}

struct LedCell {
    // Bit pattern as segmentsOf() returns it.
    int segments = 0;
    // The decimal point after the digit.
    bool point = false;
};

// The digits of a text: a decimal point or comma joins the digit before it; group separators
// are dropped (a seven-segment display has no place for them).
QList<LedCell> ledCells(const QString& text, QChar decimalPoint)
{
    QList<LedCell> cells;
    for (QChar ch : text) {
        // A point with no digit before it gets a '0' of its own, so ".5" shows as "0." and "5".
        if (ch == decimalPoint) {
            if (cells.isEmpty())
                cells.append(LedCell{segmentsOf(QLatin1Char('0')), false});
            cells.last().point = true;
        } else if (ch.isDigit() || ch == QLatin1Char('-') || segmentsOf(ch) != 0) {
            // Example with '.' as the point: "-1,234.5" gives six cells: "-", "1", "2", "3", "4."
            // and "5". The ',' is dropped.
            cells.append(LedCell{segmentsOf(ch), false});
        } else if (ch == QLatin1Char(' ')) {
            // A space keeps its place as a blank cell.
            cells.append(LedCell{});
        }
    }
    return cells;
}

// One digit cell: segments as hexagons in a box of w x h, slanted a little like real displays.
void paintDigit(QPainter& p, const QRectF& box, const LedCell& cell, const QColor& on, const QColor& off)
{
    const double w = box.width();
    const double h = box.height();
    // The segments are 17% of the cell's shorter side thick, with gaps of 12% of that between
    // them.
    const double t = std::min(w, h) * 0.17; // segment thickness
    const double g = t * 0.12;              // gap between segments
    const double slant = 0.08;
    // P shifts x right by (h - y) * slant: nothing at the bottom and 0.08 * h at the top.
    auto P = [&](double x, double y) {
        // y from the top; the slant moves upper points to the right.
        return QPointF(box.left() + x + (h - y) * slant, box.top() + y);
    };
    auto horiz = [&](double y) {
        QPolygonF s;
        // A horizontal segment is a flat hexagon whose pointed ends stop short of the vertical
        // ones by the gap.
        s << P(t / 2 + g, y) << P(t + g, y - t / 2) << P(w - t - g, y - t / 2) << P(w - t / 2 - g, y)
          << P(w - t - g, y + t / 2) << P(t + g, y + t / 2);
        return s;
    };
    auto vert = [&](double x, double y0, double y1) {
        QPolygonF s;
        s << P(x, y0 + g) << P(x + t / 2, y0 + t / 2 + g) << P(x + t / 2, y1 - t / 2 - g) << P(x, y1 - g)
          << P(x - t / 2, y1 - t / 2 - g) << P(x - t / 2, y0 + t / 2 + g);
        return s;
    };
    const double xl = t / 2;
    const double xr = w - t / 2;
    const double yt = t / 2;
    const double ym = h / 2;
    const double yb = h - t / 2;
    // Index i draws the segment of bit i, in the order segmentsOf() uses.
    const QPolygonF seg[7] = {horiz(yt), vert(xr, yt, ym), vert(xr, ym, yb), horiz(yb),
                              vert(xl, ym, yb), vert(xl, yt, ym), horiz(ym)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        // Unlit segments are still drawn in the off colour, so the figure 8 shows faintly.
        p.setBrush((cell.segments >> i) & 1 ? on : off);
        p.drawPolygon(seg[i]);
    }
    const double r = t * 0.55;
    p.setBrush(cell.point ? on : off);
    // The point sits right of the box at the bottom line; cellReach() widens the box to include
    // it.
    p.drawEllipse(P(w + t * 0.55, yb), r, r);
}

} // namespace

LedDisplay::LedDisplay(QWidget* parent) : MeterWidget(parent), m_color(0, 255, 0)
{
    // The default LED colour is pure green.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LedDisplay::setLedColor(const QColor& color)
{
    // An invalid colour is ignored, as is the colour already set.
    if (color == m_color || !color.isValid())
        return;
    m_color = color;
    changed();
}

void LedDisplay::setDigitCount(int digits)
{
    // Between 1 and 12 places; a longer text still takes as many places as it has cells.
    digits = std::clamp(digits, 1, 12);
    if (digits == m_digits)
        return;
    m_digits = digits;
    changed();
}

void LedDisplay::setBarVisible(bool visible)
{
    if (visible == m_barVisible)
        return;
    m_barVisible = visible;
    changed();
}

QRegion LedDisplay::opaqueInside() const
{
    // The panel as paintMeter() draws it: filled, with an outline of this width on its edge.
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 8 || all.height() < 8)
        return {};
    const double h = all.height();
    // The outline is max(1, 2% of the height) wide, as in paintMeter(); the margin is derived from
    // that width.
    return insideRoundedRect(all, h * 0.05, 1 - std::max(1.0, h * 0.02) / 2);
}

double LedDisplay::barPercent() const
{
    // The bar shows the value as a share of the maximum, not of the range. On 50..100 a value of
    // 75 lights 75%, and a maximum of 0 or less lights nothing.
    if (!hasValue() || !(m_max > 0))
        return 0;
    return std::clamp(m_value / m_max * 100.0, 0.0, 100.0);
}

LedDisplay::Shown LedDisplay::shownNow() const
{
    Shown s;
    if (!hasValue())
        s.text = QStringLiteral("-");
    else if (std::isinf(m_value))
        s.text = m_value > 0 ? QStringLiteral("0L") : QStringLiteral("-0L");
    else
        s.text = valueText();
    // Infinity is shown as "0L" or "-0L", since the segments have no sign for it and ledCells()
    // would drop one.
    s.hasValue = hasValue();
    // The count of lit LEDs is the percentage times kBarLeds, rounded.
    s.lit = qRound(barPercent() / 100.0 * kBarLeds);
    return s;
}

LedDisplay::Geometry LedDisplay::geometry(int places) const
{
    Geometry g;
    g.all = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double h = g.all.height();
    // The padding is 5% of the shorter side, never under 2 px.
    g.pad = std::max(2.0, std::min(h, g.all.width()) * 0.05);
    const QRectF inner = g.all.adjusted(g.pad, g.pad, -g.pad, -g.pad);
    double top = inner.top();
    if (!m_title.isEmpty()) {
        // A title takes 16% of the inner height. Without one, the digits start at the top.
        const double th = inner.height() * 0.16;
        g.title = QRectF(inner.left(), top, inner.width(), th);
        top += th + g.pad * 0.3;
    }
    double bottom = inner.bottom();
    if (m_barVisible) {
        // The bar takes 12% of the inner height, at least 3 px, at the bottom.
        const double bh = std::max(3.0, inner.height() * 0.12);
        g.bar = QRectF(inner.left(), bottom - bh, inner.width(), bh);
        bottom = g.bar.top() - g.pad * 0.6;
    }
    const double areaH = bottom - top;
    double unitW = 0;
    // The unit is in bold at 28% of the digit area's height, and takes at most 30% of the width.
    g.unitFont = scaledFont(areaH * 0.28, true);
    if (!m_unit.isEmpty())
        unitW = QFontMetricsF(g.unitFont).horizontalAdvance(m_unit) + g.pad;
    unitW = std::min(unitW, inner.width() * 0.3);
    const double room = inner.width() - unitW;
    // A digit cell is 0.55 of its height wide, plus a gap for the point.
    double digitH = areaH;
    // Example with areaH 100: a cell is 55 wide and steps 72.6. Eight places need 580.8. With 400
    // of room the step becomes 50, the cell 37.9 and the digit height 68.9, centred in the area.
    double cellW = digitH * 0.55;
    double stepW = cellW * 1.32;
    if (places * stepW > room) {
        stepW = room / places;
        cellW = stepW / 1.32;
        digitH = std::min(areaH, cellW / 0.55);
    }
    const double digitsRight = inner.left() + room;
    const double y = top + (areaH - digitH) / 2;
    for (int i = 0; i < places; ++i) {
        const int fromRight = places - 1 - i;
        // The places are laid out from the right edge of the digit room, so the digits stay
        // right-aligned. Each cell sits a fifth of its spare gap from the left.
        g.boxes.append(QRectF(digitsRight - (fromRight + 1) * stepW + (stepW - cellW) * 0.2, y, cellW, digitH));
    }
    // The unit sits to the right of the digits.
    g.unit = QRectF(digitsRight + g.pad, top, unitW - g.pad, areaH);
    return g;
}

QRectF LedDisplay::Geometry::cellReach(int i) const
{
    // The segments lean right by up to 0.08 of the height, and the point sits right of the cell.
    const QRectF& b = boxes[i];
    // Example: a 40 x 70 box grows 12 + 5.6 + 1 px to the right, and 1 px on the other sides.
    return b.adjusted(-1, -1, b.width() * 0.3 + b.height() * 0.08 + 1, 1);
}

QRectF LedDisplay::Geometry::led(int i) const
{
    // The gaps are 0.6% of the bar's width, at least 1 px. The LEDs share what is left equally.
    const double gap = std::max(1.0, bar.width() * 0.006);
    const double w = (bar.width() - gap * (kBarLeds - 1)) / kBarLeds;
    return QRectF(bar.left() + i * (w + gap), bar.top(), w, bar.height());
}

namespace {
// The digit places a text takes on a display of `digits` places.
QList<LedCell> shownCells(const QString& text)
{
    // Only the first character of the locale's decimal point is taken.
    return ledCells(text, QLocale().decimalPoint().at(0));
}
} // namespace

std::optional<QRegion> LedDisplay::takeLiveChange()
{
    const Shown now = shownNow();
    // What is shown now becomes the state that the next call compares with.
    const Shown was = std::exchange(m_shown, now);
    const QList<LedCell> a = shownCells(was.text);
    const QList<LedCell> b = shownCells(now.text);
    // The places are the digit count, or more when the text has more cells.
    const int places = std::max(m_digits, static_cast<int>(b.size()));
    if (places != std::max(m_digits, static_cast<int>(a.size())) || was.hasValue != now.hasValue)
        return std::nullopt; // every digit moves or changes its colour
    const Geometry g = geometry(places);
    QRegion changed;
    auto cellAt = [](const QList<LedCell>& cells, int fromRight) {
        // The cells are compared from the right, as the geometry lays them out. A place left of a
        // shorter text compares as a blank cell.
        return fromRight < cells.size() ? cells[cells.size() - 1 - fromRight] : LedCell{};
    };
    for (int i = 0; i < places; ++i) {
        const int fromRight = places - 1 - i;
        const LedCell x = cellAt(a, fromRight), y = cellAt(b, fromRight);
        // Example: 12.5 then 12.6 changes only the rightmost cell, so only that cell's reach is
        // repainted.
        if (x.segments != y.segments || x.point != y.point)
            changed += g.cellReach(i).toAlignedRect();
    }
    if (m_barVisible) {
        // Only the LEDs between the old and the new lit count change, each grown by a pixel for
        // its rounded corners.
        for (int i = std::min(was.lit, now.lit); i < std::max(was.lit, now.lit); ++i)
            changed += g.led(std::clamp(i, 0, kBarLeds - 1)).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return changed;
}

bool LedDisplay::showsDifferently(double before, double after) const
{
    // The bar's LEDs count too: a reading may light one without moving the digits.
    auto lit = [this](double v) { return m_max > 0 ? qRound(std::clamp(v / m_max * 100.0, 0.0, 100.0) / 100.0 * kBarLeds) : 0; };
    // The bar's count is worked out as barPercent() and shownNow() do, so a reading that lights
    // another LED still repaints.
    return MeterWidget::showsDifferently(before, after) || (m_barVisible && lit(before) != lit(after));
}

void LedDisplay::paintMeter(QPainter& p)
{
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 8 || all.height() < 8)
        return;
    const double h = all.height();

    QLinearGradient bg(all.topLeft(), all.bottomLeft());
    bg.setColorAt(0, QColor(30, 32, 34));
    bg.setColorAt(1, QColor(8, 9, 10));
    p.setPen(QPen(QColor(90, 92, 96), std::max(1.0, h * 0.02)));
    p.setBrush(bg);
    // The panel is always drawn; the painter is limited to the exposed region, so a partial
    // repaint only refreshes the background beneath the changed parts.
    p.drawRoundedRect(all, h * 0.05, h * 0.05);

    const Shown shown = shownNow();
    const QList<LedCell> cells = shownCells(shown.text);
    const int places = std::max(m_digits, static_cast<int>(cells.size()));
    const Geometry g = geometry(places);
    // Unlit segments and LEDs are 13% of the LED colour blended into near black.
    const QColor off = mix(QColor(16, 17, 18), m_color, 0.13);
    // A reading repaints only the digits and LEDs it changed: the others are left out.
    if (!m_title.isEmpty() && exposed(g.title)) {
        // Each part below is skipped when it lies outside the exposed region.
        p.setPen(QColor(190, 194, 198));
        drawTextFitted(p, g.title, Qt::AlignLeft | Qt::AlignVCenter, m_title, scaledFont(g.title.height() * 0.85));
    }
    // Digits with the unit to their right in small letters.
    const QColor litColor = hasValue() ? m_color : m_color.darker(180);
    // Without a value the digits are drawn in a darker shade of the LED colour.
    for (int i = 0; i < places; ++i) {
        if (!exposed(g.cellReach(i)))
            continue;
        const int fromRight = places - 1 - i;
        // The same right-aligned lookup as in takeLiveChange(), so a partial repaint draws the
        // cells that method chose.
        const LedCell cell = fromRight < cells.size() ? cells[cells.size() - 1 - fromRight] : LedCell{};
        paintDigit(p, g.boxes[i], cell, litColor, off);
    }
    if (!m_unit.isEmpty() && exposed(g.unit)) {
        p.setPen(m_color);
        drawTextFitted(p, g.unit, Qt::AlignLeft | Qt::AlignBottom, m_unit, g.unitFont);
    }

    if (m_barVisible) {
        for (int i = 0; i < kBarLeds; ++i) {
            const QRectF led = g.led(i);
            if (!exposed(led))
                continue;
            p.setPen(Qt::NoPen);
            // LEDs below the lit count are on, counting from the left.
            p.setBrush(i < shown.lit ? m_color : off);
            p.drawRoundedRect(led, std::min(led.width(), g.bar.height()) * 0.2, std::min(led.width(), g.bar.height()) * 0.2);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// LinearGauge

LinearGauge::LinearGauge(QWidget* parent) : MeterWidget(parent), m_barColor(40, 120, 210)
{
    // The default bar colour is blue, used where no section covers the value.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LinearGauge::setOrientation(Qt::Orientation o)
{
    if (o == m_orientation)
        return;
    m_orientation = o;
    // sizeHint() depends on the orientation, so the layout is asked to read it again.
    updateGeometry();
    changed();
}

void LinearGauge::setBarColor(const QColor& color)
{
    // An invalid colour is ignored, as is the colour already set.
    if (color == m_barColor || !color.isValid())
        return;
    m_barColor = color;
    changed();
}

QRegion LinearGauge::opaqueInside() const
{
    // The panel as paintMeter() draws it: filled, with a one-pixel outline.
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 8 || all.height() < 8)
        return {};
    // The corner radius matches paintMeter()'s (5% of the shorter side), and the 0.5 px margin
    // leaves out the outline's inner half.
    return insideRoundedRect(all, std::min(all.width(), all.height()) * 0.05, 1 - 0.5);
}

QSize LinearGauge::sizeHint() const
{
    // Tall when vertical, wide when horizontal.
    return m_orientation == Qt::Vertical ? QSize(150, 300) : QSize(340, 130);
}

void LinearGauge::paintMeter(QPainter& p)
{
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 8 || all.height() < 8)
        return;
    const bool vertical = m_orientation == Qt::Vertical;
    const double small = std::min(all.width(), all.height());
    // The padding is 5% of the shorter side, at least 2 px.
    const double pad = std::max(2.0, small * 0.05);

    QLinearGradient bg(all.topLeft(), all.bottomLeft());
    bg.setColorAt(0, QColor(250, 250, 247));
    bg.setColorAt(1, QColor(226, 228, 224));
    p.setPen(QPen(QColor(150, 152, 156), 1));
    p.setBrush(bg);
    p.drawRoundedRect(all, small * 0.05, small * 0.05);

    const QRectF inner = all.adjusted(pad, pad, -pad, -pad);
    // Header: title and digits (vertical: stacked on top; horizontal: one row on top).
    const double headH = vertical ? inner.height() * 0.2 : inner.height() * 0.34;
    const QRectF head(inner.left(), inner.top(), inner.width(), headH);
    QRectF digits;
    QRectF titleRect;
    if (vertical) {
        titleRect = QRectF(head.left(), head.top(), head.width(), headH * 0.36);
        digits = QRectF(head.left(), titleRect.bottom(), head.width(), headH * 0.64);
    } else {
        titleRect = QRectF(head.left(), head.top(), head.width() * 0.45, headH);
        digits = QRectF(head.left() + head.width() * 0.47, head.top(), head.width() * 0.53, headH);
    }
    const QColor ink(30, 32, 36);
    if (!m_title.isEmpty()) {
        p.setPen(QColor(70, 72, 78));
        drawTextFitted(p, titleRect, (vertical ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, m_title,
                       scaledFont(std::min(titleRect.height() * 0.8, small * 0.14)));
    }
    {
        const QRectF box = digits.adjusted(0, digits.height() * 0.06, 0, -digits.height() * 0.06);
        p.setPen(QPen(QColor(110, 114, 120), 1));
        p.setBrush(QColor(24, 26, 30));
        p.drawRoundedRect(box, box.height() * 0.12, box.height() * 0.12);
        QString text = valueText();
        // The unit is written after the digits only when there is a value, so no value reads as a
        // bare dash.
        if (!m_unit.isEmpty() && hasValue())
            text += QLatin1Char(' ') + m_unit;
        p.setPen(hasValue() ? QColor(255, 255, 255) : QColor(150, 150, 150));
        drawTextFitted(p, box.adjusted(box.height() * 0.15, 0, -box.height() * 0.15, 0), Qt::AlignCenter, text,
                       scaledFont(box.height() * 0.66, true));
    }

    // Scale area: the bar, the section strip beside it, ticks and labels.
    const QRectF area = vertical ? QRectF(inner.left(), head.bottom() + pad, inner.width(), inner.bottom() - head.bottom() - pad)
                                 : QRectF(inner.left(), head.bottom() + pad, inner.width(), inner.bottom() - head.bottom() - pad);
    // Without room for a scale, only the head is drawn.
    if (area.width() < 4 || area.height() < 4)
        return;
    const double cross = vertical ? area.width() : area.height();
    // The label font is 20% of the scale's cross size, or 6% of its length if that is smaller.
    QFont lf = scaledFont(std::min(cross * 0.2, (vertical ? area.height() : area.width()) * 0.06), true);
    // Example: horizontal, with 300 px of length and a 12 px font, gives 300 / 60 = 5 wanted
    // ticks. The count is kept within 2..10.
    const QList<double> ticks = majorTicks(vertical ? std::clamp(int(area.height() / (lf.pixelSize() * 2.4)), 2, 10)
                                                    : std::clamp(int(area.width() / (lf.pixelSize() * 5)), 2, 10));
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : m_max - m_min;
    const int decimals = stepDecimals(step);
    double labelExtent = 0;
    for (double t : ticks)
        labelExtent = std::max(labelExtent, QFontMetricsF(lf).horizontalAdvance(formatNumber(t, decimals)));
    const double fontH = QFontMetricsF(lf).height();
    // Along = the scale's direction; the bar runs along it with half a label of room at both ends.
    const double endRoom = vertical ? fontH / 2 : labelExtent / 2;
    // Both ends are inset by half a label, so the end labels stay inside. A vertical scale runs
    // from bottom to top, so there a0 lies below a1.
    const double a0 = (vertical ? area.bottom() : area.left()) + (vertical ? -endRoom : endRoom);
    const double a1 = (vertical ? area.top() : area.right()) + (vertical ? endRoom : -endRoom);
    // Maps a value to its position along the scale; values past either end stop at the ends.
    auto along = [&](double v) { return a0 + (a1 - a0) * fraction(v); };
    // Cross positions: bar, strip, ticks, labels.
    const double labelsRoom = vertical ? labelExtent + pad : fontH + pad * 0.5;
    // The bar, the strip and the ticks take 42%, 12% and 16% of the cross room the labels leave.
    // The group is offset by half of the remaining 30%.
    const double barW = std::max(4.0, (cross - labelsRoom) * 0.42);
    const double stripW = std::max(2.0, (cross - labelsRoom) * 0.12);
    const double tickLen = std::max(3.0, (cross - labelsRoom) * 0.16);
    const double c0 = vertical ? area.left() + (cross - labelsRoom - barW - stripW - tickLen) / 2
                               : area.top() + (cross - labelsRoom - barW - stripW - tickLen) / 2;
    auto rectAlong = [&](double from, double to, double crossFrom, double crossTo) {
        if (vertical)
            return QRectF(QPointF(crossFrom, std::min(from, to)), QPointF(crossTo, std::max(from, to)));
        return QRectF(QPointF(std::min(from, to), crossFrom), QPointF(std::max(from, to), crossTo));
    };
    auto pt = [&](double a, double c) { return vertical ? QPointF(c, a) : QPointF(a, c); };

    // The bar's track and fill; the fill starts at zero when the scale crosses it.
    const QRectF track = rectAlong(a0, a1, c0, c0 + barW);
    // The track spans the whole scale; the fill is drawn over it.
    p.setPen(QPen(QColor(120, 122, 126), 1));
    p.setBrush(QColor(200, 202, 204));
    p.drawRoundedRect(track, barW * 0.15, barW * 0.15);
    if (hasValue()) {
        // The fill starts at zero when zero is on the scale, otherwise at the nearer end. On
        // -50..50 a negative value fills from zero toward the minimum; on 20..80 every value fills
        // from 20.
        const double base = std::clamp(0.0, m_min, m_max);
        // The fill takes the colour of the section that holds the value, or the bar colour where
        // none does.
        const QColor fill = sectionColor(pinnedValue(), m_barColor);
        QLinearGradient g(pt(a0, c0), pt(a0, c0 + barW));
        g.setColorAt(0, fill.lighter(130));
        g.setColorAt(0.5, fill);
        g.setColorAt(1, fill.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // The fill stays 1.5 px inside the track's sides.
        p.drawRect(rectAlong(along(base), along(pinnedValue()), c0 + 1.5, c0 + barW - 1.5));
    }
    // Section strip.
    const double s0 = c0 + barW + 1;
    // Sections are clipped to the scale, and a section with nothing on it is skipped.
    for (const MeterSection& s : m_sections) {
        const double from = std::max(s.from, m_min);
        const double to = std::min(s.to, m_max);
        if (to > from)
            p.fillRect(rectAlong(along(from), along(to), s0, s0 + stripW), s.color);
    }
    // Ticks and labels.
    const double t0 = s0 + stripW;
    // The ticks hang from a line along the strip's outer edge.
    p.setPen(QPen(ink, std::max(1.0, small * 0.01)));
    p.drawLine(pt(a0, t0), pt(a1, t0));
    const double minor = step / 5;
    const double firstMinor = std::ceil(m_min / minor - 1e-9) * minor;
    // Five minors per major step, at most 500. A zero step draws none.
    for (int i = 0; i < 500 && minor > 0; ++i) {
        const double v = firstMinor + i * minor;
        if (v > m_max + minor * 1e-9)
            break;
        p.drawLine(pt(along(v), t0), pt(along(v), t0 + tickLen * 0.5));
    }
    p.setPen(QPen(ink, std::max(1.2, small * 0.018)));
    p.setFont(lf);
    for (double t : ticks) {
        // The pen is set again for each tick, because drawText() below leaves a thin pen in place.
        p.setPen(QPen(ink, std::max(1.2, small * 0.018)));
        p.drawLine(pt(along(t), t0), pt(along(t), t0 + tickLen));
        const QString text = formatNumber(t, decimals);
        p.setPen(ink);
        if (vertical)
            p.drawText(QRectF(t0 + tickLen + pad * 0.5, along(t) - fontH / 2, labelExtent + pad, fontH),
                       Qt::AlignLeft | Qt::AlignVCenter, text);
        else
            p.drawText(QRectF(along(t) - labelExtent / 2 - pad, t0 + tickLen, labelExtent + 2 * pad, fontH),
                       Qt::AlignHCenter | Qt::AlignTop, text);
    }
    // Past the end of the scale: a mark in the room beyond the bar's end, pointing out.
    if (const int side = overRange()) {
        // The mark is drawn just past the bar's end on the side that was crossed.
        const double end = side > 0 ? a1 : a0;
        // outward is +1 when "past this end" means a larger coordinate. On a vertical gauge over
        // its maximum it is -1, so the mark points up (90°).
        const double outward = (a1 > a0 ? 1.0 : -1.0) * side;
        // The mark is 90% of the bar's width, but never larger than the room at the end of the
        // scale, and never under 6 px.
        const double size = std::clamp(barW * 0.9, 6.0, std::max(6.0, std::abs(endRoom) + pad));
        const double degrees = vertical ? (outward < 0 ? 90.0 : 270.0) : (outward > 0 ? 0.0 : 180.0);
        paintOverRangeMark(p, pt(end + outward * size, c0 + barW / 2), degrees, size);
    }
    // Pointer: a dark triangle on the strip at the value.
    if (hasValue()) {
        // The pointer follows the clamped value, so it stops at the scale's end when the value is
        // over range.
        const double a = along(pinnedValue());
        const double sz = std::max(4.0, stripW * 1.3);
        QPolygonF tri;
        // The tip rests on the strip, and the base lies just beyond the tick line.
        tri << pt(a, s0 + stripW * 0.2) << pt(a - sz * 0.6, s0 + stripW + sz * 0.4) << pt(a + sz * 0.6, s0 + stripW + sz * 0.4);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(ink);
        p.drawPolygon(tri);
    }
}

} // namespace zrv

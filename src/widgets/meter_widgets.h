#pragma once
// The painted meters of the monitor panel: an angular gauge with a maximum needle, a sliding scale,
// a seven-segment LED display with its LED bar and a linear gauge with colour sections. All of them
// are drawn with QPainter from the widget's size (fonts included), so they stay crisp when a panel
// is enlarged and readable from a distance; each repaints only when what it shows has changed.
// A new reading repaints only the inside of the meter's own panel, where nothing behind the meter
// shows through, so the widgets behind it (group boxes, pages) are not painted again for it.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <optional>

namespace zrv {

class FrameClock;

// A coloured stretch of a meter's scale, in scale units (from < to; either order is accepted).
struct MeterSection {
    double from = 0;
    double to = 0;
    QColor color;
    friend bool operator==(const MeterSection&, const MeterSection&) = default;
};

// What the four meters share: a scale, the value shown on it (or none), a title, a unit, the number
// of decimals and colour sections.
class MeterWidget : public QWidget {
    Q_OBJECT
public:
    explicit MeterWidget(QWidget* parent = nullptr);

    // Scale limits. A reversed pair is swapped, an empty range is widened to 10 above its minimum
    // and a non-finite one becomes 0..10, so a scale is never divided by zero.
    void setRange(double minimum, double maximum);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

    // The value to show. Values beyond the scale are drawn at its end with an over-range mark
    // (an orange triangle pointing past the end; the digits still say the real value); NaN counts
    // as no value.
    void setValue(double value);
    // Nothing to show (no signal, no reading): the pointer is hidden and the digits show "-".
    void setNoValue();
    // The value shown, NaN when there is none.
    double value() const { return m_value; }
    bool hasValue() const;
    // +1 when the value lies above the scale, -1 below it, 0 on it or without a value.
    int overRange() const;
    // The colour of the over-range mark.
    static QColor overRangeColor() { return QColor(255, 120, 0); }

    // Caption painted on the meter (e.g. the signal's name); empty paints none.
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // Unit text painted beside the digits (the angular gauge shows it on its dial).
    void setUnit(const QString& unit);
    QString unit() const { return m_unit; }
    // Decimals of the digits and of the scale labels (0 to 6).
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    // Coloured stretches of the scale; an empty list paints the plain scale.
    void setSections(const QList<MeterSection>& sections);
    QList<MeterSection> sections() const { return m_sections; }

    // The value as the digits show it: decimals, thousands separators of the user's locale, "-"
    // when there is none.
    QString valueText() const;
    // A scale-label or digit text for v with the meter's decimals.
    QString formatNumber(double v, int decimals) const;

    // How many times the meter's value has been painted (a whole repaint counts once); lets tests
    // check that unchanged values cost no repaint.
    int paintCount() const { return m_paintCount; }
    // The part of the meter a new reading repaints (widget coordinates); empty when a reading
    // repaints the whole meter.
    QRegion liveRegion() const;

    // With a clock, a change is painted at the clock's next frame instead of at the next
    // processing of events (nullptr: at once, as any widget).
    void setFrameClock(FrameClock* clock);

protected:
    // What is shown has changed: painted at the next frame (or update()).
    void changed();
    // Only the value (and what follows it: digits, pointers, bar) changed: the inside of the
    // panel is painted at the next frame.
    void liveChanged();
    // Whole pixels that the meter's own opaque panel covers for a widget of this size, inside
    // which everything that follows the value is drawn; empty (the default) keeps every change a
    // repaint of the whole meter.
    virtual QRegion opaqueInside() const { return {}; }
    // Paints what lies inside opaqueInside() (the painter is clipped to it); by default the whole
    // meter.
    virtual void paintInside(QPainter& p) { paintMeter(p); }
    // The parts of the inside whose picture changed since the last call, as far as the kind can
    // tell them apart (nothing: none changed; no answer: the whole inside); the kind keeps what it
    // shows now for the next call.
    virtual std::optional<QRegion> takeLiveChange() { return std::nullopt; }
    // Whether a pointer or mark may reach over the edge of opaqueInside() (then it is looked
    // at by painting the extremes once per size and look).
    virtual bool valueMayReachOut() const { return true; }
    // Whether a paint reaches `r` (widget coordinates): a partial repaint may leave out whatever
    // lies elsewhere.
    bool exposed(const QRectF& r) const;
    // Whole pixels lying inside the rounded rectangle `r` (corner radius `radius`) by more than
    // `margin` (a negative margin reaches outside it, e.g. over an outline's outer half): there
    // an opaque fill of the shape covers the background completely, edge smoothing included.
    static QRegion insideRoundedRect(const QRectF& r, double radius, double margin);
    void resizeEvent(QResizeEvent* e) override;
    // The scale, texts or sections changed (not just the value): pictures kept of them go.
    void lookChanged();
    virtual void lookInvalidated() {}
    void changeEvent(QEvent* e) override;
    // The value clamped into the scale (the minimum when there is none).
    double pinnedValue() const;
    // Fraction 0..1 of v along the scale.
    double fraction(double v) const;
    // Tick positions on the scale: about `wanted` major ticks on round numbers.
    QList<double> majorTicks(int wanted) const;
    // A font whose pixel size follows the widget (px), never below a readable minimum.
    QFont scaledFont(double pixelSize, bool bold = false) const;
    // The over-range mark: a triangle with its tip at `tip` pointing in `degrees` (0 = right, 90 =
    // up), `size` long.
    void paintOverRangeMark(QPainter& p, const QPointF& tip, double degrees, double size) const;
    // The colour of value v from the sections, or `fallback` when v lies in none.
    QColor sectionColor(double v, const QColor& fallback) const;
    // Whether a change of the value from `before` to `after` changes the picture; the default asks
    // whether the digits or the pointer (by a thousandth of the scale) move.
    virtual bool showsDifferently(double before, double after) const;
    // Called after every accepted setValue() with the new value (not for setNoValue()).
    virtual void valueSet(double v) {}
    // Counted paint; subclasses paint in paintMeter().
    void paintEvent(QPaintEvent*) final;
    virtual void paintMeter(QPainter& p) = 0;

    double m_min = 0;
    double m_max = 100;
    double m_value;
    QString m_title;
    QString m_unit;
    int m_decimals = 0;
    QList<MeterSection> m_sections;

private:
    class InsideLayer;
    friend class InsideLayer;
    void paintLayer(QWidget* layer, const QRegion& region);
    // The meter and its layer are painted at the next frame (or update()).
    void repaintWhole();
    // The layer goes over opaqueInside() of the present size.
    void placeLayer();
    // Whether everything the value moves lies inside the layer at this size and look.
    bool valueStaysInside() const;
    // Paints the meter (or its inside) for a paint of `region`.
    void paintFor(QWidget* device, const QRegion& region, bool inside);

    int m_paintCount = 0;
    FrameClock* m_clock = nullptr;
    // An opaque child masked to the panel's inside: readings repaint it alone.
    QWidget* m_layer = nullptr;
    QRegion m_inside;
    // valueStaysInside(), found out once per size and look.
    mutable int m_staysInside = -1;
    // What the paint under way covers (empty: everything).
    QRegion m_exposed;
    // Whether takeLiveChange() knows what the screen shows (not after the meter was hidden).
    bool m_liveKnown = false;
};

// A round dial over 270 degrees with a value needle, a thin maximum needle that holds the highest
// value since its last reset, the unit on the dial and the value in digits below the hub.
class AngularGauge : public MeterWidget {
    Q_OBJECT
public:
    explicit AngularGauge(QWidget* parent = nullptr);

    // Sets the maximum needle back to the scale's minimum ("Reset Max").
    void resetMax();
    // Where the maximum needle stands (the scale's minimum after a reset).
    double maxValue() const { return m_maxValue; }
    // Shows or hides the maximum needle (shown by default).
    void setMaxNeedleVisible(bool visible);
    // The face is kept as a picture between updates (on by default; off paints it every time,
    // for comparison). Returns the previous setting.
    bool setFaceCacheEnabled(bool on);

    QSize sizeHint() const override { return {240, 240}; }
    QSize minimumSizeHint() const override { return {60, 60}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

protected:
    void paintMeter(QPainter& p) override;
    void valueSet(double v) override;
    void lookInvalidated() override;
    void resizeEvent(QResizeEvent* e) override;
    QRegion opaqueInside() const override;
    void paintInside(QPainter& p) override;
    // Digits, needles, hub and over-range mark all lie on the face.
    bool valueMayReachOut() const override { return false; }

private:
    // Whether the face is kept as a picture at this size; makes it when it is missing.
    bool keptFace();
    // Bezel, face, sections, ticks, labels, unit, title and the digits' window.
    void paintFace(QPainter& p) const;
    // The digits, the maximum needle, the needle and the hub.
    void paintPointers(QPainter& p) const;

    double m_maxValue = 0;
    bool m_maxVisible = true;
    bool m_faceCacheEnabled = true;
    QImage m_face;
    QSize m_faceSize;
};

// A horizontal scale that slides behind a fixed centre pointer: the window shows `span` scale units
// around the value, and the digits sit above the pointer.
class SlidingScale : public MeterWidget {
    Q_OBJECT
public:
    explicit SlidingScale(QWidget* parent = nullptr);

    // Width of the scale visible in the window, in scale units; 0 or less shows the whole range.
    void setSpan(double span);
    double span() const { return m_span; }

    QSize sizeHint() const override { return {320, 120}; }
    QSize minimumSizeHint() const override { return {80, 40}; }

protected:
    void paintMeter(QPainter& p) override;
    QRegion opaqueInside() const override;

private:
    double visibleSpan() const;
    double m_span = 0;
};

// Seven-segment digits painted as segments on a dark panel, with an LED bar of 20 segments below
// them that shows value / maximum (0 when the maximum is not above 0).
class LedDisplay : public MeterWidget {
    Q_OBJECT
public:
    explicit LedDisplay(QWidget* parent = nullptr);

    // Colour of lit segments and bar LEDs; unlit ones show a dim tint of it.
    void setLedColor(const QColor& color);
    QColor ledColor() const { return m_color; }
    // Number of digit places (1 to 12); a text that needs more places widens the display.
    void setDigitCount(int digits);
    int digitCount() const { return m_digits; }
    // Shows or hides the LED bar (shown by default).
    void setBarVisible(bool visible);
    // The LED bar's level in percent, 0..100.
    double barPercent() const;

    QSize sizeHint() const override { return {300, 130}; }
    QSize minimumSizeHint() const override { return {80, 36}; }

protected:
    void paintMeter(QPainter& p) override;
    QRegion opaqueInside() const override;
    std::optional<QRegion> takeLiveChange() override;
    bool showsDifferently(double before, double after) const override;

private:
    static constexpr int kBarLeds = 20;
    // What the display shows of its value.
    struct Shown {
        QString text;
        bool hasValue = false;
        int lit = 0; // LEDs of the bar
    };
    Shown shownNow() const;
    // Where the parts lie for `places` digit places.
    struct Geometry {
        QRectF all;
        double pad = 0;
        QRectF title;
        QList<QRectF> boxes; // the digit places, left to right
        QRectF unit;
        QFont unitFont;
        QRectF bar;
        // All that digit place i paints (its segments lean, its point sits beside it).
        QRectF cellReach(int i) const;
        QRectF led(int i) const;
    };
    Geometry geometry(int places) const;

    Shown m_shown;
    QColor m_color;
    int m_digits = 6;
    bool m_barVisible = true;
};

// A bar gauge: a scale with its colour sections beside a bar that fills up to the value, the
// digits above (vertical) or to the right (horizontal).
class LinearGauge : public MeterWidget {
    Q_OBJECT
public:
    explicit LinearGauge(QWidget* parent = nullptr);

    // Vertical (default) or horizontal bar.
    void setOrientation(Qt::Orientation o);
    Qt::Orientation orientation() const { return m_orientation; }
    // Colour of the bar where the value lies in no section.
    void setBarColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, 60}; }

protected:
    void paintMeter(QPainter& p) override;
    QRegion opaqueInside() const override;

private:
    Qt::Orientation m_orientation = Qt::Vertical;
    QColor m_barColor;
};

} // namespace zrv

// The painted meters: they paint at any size and with any value, the pointer and the colours show
// what they should (checked on a few pixels), and an unchanged reading costs no repaint.
#include "meter_widgets.h"
#include "frame_clock.h"

#include <QDir>
#include <string>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace zrv;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Kind {
    const char* name;
    std::function<std::unique_ptr<MeterWidget>()> make;
};

const Kind kKinds[] = {
    {"angular gauge", [] { return std::make_unique<AngularGauge>(); }},
    {"sliding scale", [] { return std::make_unique<SlidingScale>(); }},
    {"LED display", [] { return std::make_unique<LedDisplay>(); }},
    {"linear gauge", [] { return std::make_unique<LinearGauge>(); }},
};

bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool isBlue(QRgb c)
{
    return qBlue(c) > 140 && qRed(c) < 90;
}

int countPixels(const QImage& img, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
}

QImage picture(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Tiny and huge sizes, NaN, infinities, values far outside the scale, empty, reversed, endless and
// non-finite ranges: nothing crashes and the digits say "-" for no value.
TEST(Meters, PaintAtAnySizeWithAnyValue)
{
    const QSize sizes[] = {{1, 1}, {9, 5}, {40, 24}, {260, 200}};
    const double values[] = {kNaN, 50, -1e300, 1e300, kInf, -kInf, std::numeric_limits<double>::max()};
    const std::pair<double, double> ranges[] = {{0, 100}, {100, -20}, {5, 5}, {kNaN, kInf}, {-1e308, 1e308}, {0, 1e-300}};
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto w = kind.make();
        w->setTitle(QStringLiteral("Phase A Current"));
        w->setUnit(QStringLiteral("A"));
        w->setSections({{0, 80, Qt::green}, {90, 80, Qt::yellow}, {kNaN, 100, Qt::red}});
        for (const auto& [lo, hi] : ranges) {
            w->setRange(lo, hi);
            EXPECT_LT(w->minimum(), w->maximum());
            for (const QSize& size : sizes) {
                w->resize(size);
                for (double v : values) {
                    w->setValue(v);
                    EXPECT_FALSE(w->grab().isNull());
                }
            }
        }
        w->setDecimals(3);
        w->resize(2600, 1900);
        w->setValue(1e300);
        EXPECT_FALSE(w->grab().isNull());
        w->setNoValue();
        EXPECT_FALSE(w->hasValue());
        EXPECT_EQ(w->valueText(), QStringLiteral("-"));
        EXPECT_FALSE(w->grab().isNull());
    }
}

// Range repairs and the digits: a reversed pair is swapped, an empty one widened, the user's
// grouping is used and a negative zero loses its sign.
TEST(Meters, RangeAndDigits)
{
    AngularGauge g;
    g.setRange(100, -20);
    EXPECT_EQ(g.minimum(), -20);
    EXPECT_EQ(g.maximum(), 100);
    g.setRange(7, 7);
    EXPECT_EQ(g.minimum(), 7);
    EXPECT_EQ(g.maximum(), 17);
    g.setRange(kNaN, 3);
    EXPECT_EQ(g.minimum(), 0);
    EXPECT_EQ(g.maximum(), 10);

    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    g.setDecimals(2);
    g.setValue(12345.678);
    EXPECT_EQ(g.valueText(), QStringLiteral("12,345.68"));
    g.setDecimals(1);
    g.setValue(-0.04);
    EXPECT_EQ(g.valueText(), QStringLiteral("0.0"));
    g.setValue(kNaN);
    EXPECT_FALSE(g.hasValue());
    EXPECT_TRUE(std::isnan(g.value()));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    g.setDecimals(1);
    g.setValue(4160.26);
    EXPECT_EQ(g.valueText(), QStringLiteral("4.160,3"));
    QLocale::setDefault(before);
}

// The needle points at the value (lower left at the minimum, lower right at the maximum); the
// maximum needle stays at the highest value until "Reset Max" puts it back to the minimum.
TEST(AngularGauge, NeedleAndMaximumNeedle)
{
    AngularGauge g;
    g.resize(600, 600);
    g.setRange(0, 100);
    const double R = 299;
    auto along = [&](double deg, double r) {
        const double a = qDegreesToRadians(deg);
        return QPoint(qRound(300 + r * std::cos(a)), qRound(300 - r * std::sin(a)));
    };
    const QPoint lowerRight = along(-45, 0.4 * R);
    const QPoint lowerLeft = along(225, 0.4 * R);

    g.setValue(100);
    QImage img = picture(g);
    EXPECT_TRUE(isRed(img.pixel(lowerRight)));
    EXPECT_FALSE(isRed(img.pixel(lowerLeft)));
    EXPECT_EQ(g.maxValue(), 100);

    g.setValue(0);
    img = picture(g);
    EXPECT_TRUE(isRed(img.pixel(lowerLeft)));
    EXPECT_FALSE(isRed(img.pixel(lowerRight)));
    EXPECT_TRUE(isBlue(img.pixel(lowerRight))) << "the maximum needle holds 100";
    EXPECT_EQ(g.maxValue(), 100);

    g.setValue(140); // beyond the scale: pinned at the end, the maximum keeps the real value
    EXPECT_EQ(g.maxValue(), 140);
    EXPECT_TRUE(isRed(picture(g).pixel(lowerRight)));

    g.setValue(0);
    g.resetMax();
    EXPECT_EQ(g.maxValue(), 0);
    EXPECT_FALSE(isBlue(picture(g).pixel(lowerRight)));

    g.setNoValue();
    img = picture(g);
    EXPECT_FALSE(isRed(img.pixel(lowerLeft))) << "no value hides the needle";
}

// The LED bar follows value / maximum and the digits are lit segments in the LED colour.
TEST(LedDisplay, BarAndSegments)
{
    LedDisplay d;
    d.setRange(0, 200);
    d.setValue(50);
    EXPECT_DOUBLE_EQ(d.barPercent(), 25);
    d.setValue(500);
    EXPECT_DOUBLE_EQ(d.barPercent(), 100);
    d.setValue(-5);
    EXPECT_DOUBLE_EQ(d.barPercent(), 0);
    d.setRange(-10, 0);
    d.setValue(-5);
    EXPECT_DOUBLE_EQ(d.barPercent(), 0) << "no bar without a maximum above 0";

    d.resize(420, 150);
    d.setRange(0, 1000000);
    d.setDigitCount(6);
    d.setLedColor(QColor(255, 0, 0));
    auto lit = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60; };
    d.setValue(888888);
    const int eights = countPixels(picture(d), lit);
    d.setValue(1);
    const int one = countPixels(picture(d), lit);
    d.setNoValue();
    const int none = countPixels(picture(d), lit);
    EXPECT_GT(eights, 4 * one);
    EXPECT_GT(one, none);
    d.setLedColor(QColor(0, 0, 255));
    d.setValue(888888);
    EXPECT_EQ(countPixels(picture(d), lit), 0);
}

// The bar takes the colour of the section its value lies in, as the monitor sets them up
// (green to 80 %, yellow to 90 %, red to the end).
TEST(LinearGauge, BarTakesTheSectionColour)
{
    for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        LinearGauge g;
        g.setOrientation(o);
        g.resize(o == Qt::Vertical ? QSize(160, 360) : QSize(380, 140));
        g.setRange(0, 100);
        g.setSections({{0, 80, QColor(0, 170, 0)}, {80, 90, QColor(240, 200, 0)}, {90, 100, QColor(220, 0, 0)}});
        g.setValue(95);
        const int redHigh = countPixels(picture(g), isRed);
        g.setValue(50);
        const int redMid = countPixels(picture(g), isRed);
        g.setNoValue();
        const int redNone = countPixels(picture(g), isRed);
        EXPECT_GT(redHigh, 3 * redMid);
        EXPECT_EQ(redMid, redNone) << "only the section strip is red when the value is green";
    }
}

// The sliding scale's pointer is red while there is a value and grey without one.
TEST(SlidingScale, PointerShowsWhetherThereIsAValue)
{
    SlidingScale s;
    s.resize(360, 130);
    s.setRange(0, 5000);
    s.setSpan(1000);
    s.setValue(4160);
    EXPECT_GT(countPixels(picture(s), isRed), 20);
    s.setNoValue();
    EXPECT_EQ(countPixels(picture(s), isRed), 0);
    s.setSpan(-3);
    EXPECT_EQ(s.span(), 0);
}

// A reading that changes neither the digits nor the pointer by a thousandth of the scale paints
// nothing; a new reading repaints once.
TEST(Meters, RepaintOnlyWhenTheShownValueChanges)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto w = kind.make();
        w->resize(200, 160);
        w->setRange(0, 100);
        w->setDecimals(1);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->setValue(42);
        QCoreApplication::processEvents();
        const int painted = w->paintCount();
        for (int i = 0; i < 5; ++i) {
            w->setValue(42.0 + i * 0.001);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(w->paintCount(), painted);
        w->setValue(43);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->paintCount(), painted + 1);
        w->setNoValue();
        QCoreApplication::processEvents();
        w->setNoValue();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->paintCount(), painted + 2);
    }
}

// The five meter kinds as the monitor panel shows them. With ZRV_SCREENSHOT_DIR set they are
// saved there as meters_*.png.
TEST(Meters, Pictures)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    auto save = [&](QWidget& w, const char* name) {
        const QImage img = w.grab().toImage();
        ASSERT_FALSE(img.isNull());
        if (!folder.isEmpty()) {
            EXPECT_TRUE(img.save(QDir(folder).filePath(QString::fromLatin1(name))));
        }
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    AngularGauge gauge;
    gauge.resize(300, 300);
    gauge.setRange(0, 600);
    gauge.setTitle(QStringLiteral("Phase A Current"));
    gauge.setUnit(QStringLiteral("A"));
    gauge.setDecimals(1);
    gauge.setSections({{480, 540, QColor(240, 190, 0)}, {540, 600, QColor(215, 30, 30)}});
    gauge.setValue(468.5);
    gauge.setValue(412.3);
    save(gauge, "meters_angular_gauge.png");

    SlidingScale scale;
    scale.resize(380, 130);
    scale.setRange(0, 5000);
    scale.setSpan(1200);
    scale.setTitle(QStringLiteral("Line Voltage"));
    scale.setUnit(QStringLiteral("V"));
    scale.setValue(4160);
    save(scale, "meters_sliding_scale.png");

    LedDisplay led;
    led.resize(380, 140);
    led.setRange(0, 3000);
    led.setTitle(QStringLiteral("Motor Power"));
    led.setUnit(QStringLiteral("kW"));
    led.setDecimals(1);
    led.setValue(1874.6);
    save(led, "meters_led_display.png");

    LinearGauge linear;
    linear.resize(170, 340);
    linear.setRange(0, 240);
    linear.setTitle(QStringLiteral("Motor Temperature"));
    linear.setUnit(QStringLiteral("\u00B0C"));
    linear.setSections({{0, 192, QColor(40, 170, 60)}, {192, 216, QColor(240, 200, 0)}, {216, 240, QColor(220, 30, 30)}});
    linear.setValue(96);
    save(linear, "meters_linear_gauge.png");
    QLocale::setDefault(before);
}

namespace {

// The gauge painted into an image over a background: `grabbed` as grab() does (transparent), or
// into an opaque picture filled with a colour.
QImage gaugePicture(AngularGauge& g, bool grabbed)
{
    if (grabbed)
        return g.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage img(g.size(), QImage::Format_RGB32);
    img.fill(QColor(212, 196, 170));
    g.render(&img);
    return img;
}

// Pixels that differ between two pictures of one size ("size" when the sizes differ).
std::string difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return "size or format";
    int n = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
                first = QPoint(x, y);
    return n == 0 ? std::string() : std::to_string(n) + " pixels, first at " + std::to_string(first.x()) + "," +
                                        std::to_string(first.y());
}

} // namespace

// The face kept between updates changes no pixel: sizes (odd, flat, tall, tiny), scales with
// sections, units and titles, no value, a value beyond the scale, and a face that had to be
// painted again after the scale changed.
TEST(AngularGauge, CachedFaceIsPaintedLikeTheFullDial)
{
    struct Case {
        const char* name;
        QSize size;
        std::function<void(AngularGauge&)> set;
    };
    const Case cases[] = {
        {"plain", {240, 240}, [](AngularGauge& g) { g.setValue(42); }},
        {"odd and flat", {317, 181}, [](AngularGauge& g) {
             g.setRange(-50, 150);
             g.setUnit(QStringLiteral("A"));
             g.setTitle(QStringLiteral("Phase A Current"));
             g.setDecimals(1);
             g.setSections({{100, 130, QColor(240, 190, 0)}, {130, 150, QColor(215, 30, 30)}});
             g.setValue(97.3);
         }},
        {"tall, no value", {90, 201}, [](AngularGauge& g) { g.setRange(0, 4200); }},
        {"tiny, beyond the scale", {23, 23}, [](AngularGauge& g) { g.setValue(1e9); }},
        {"small, long texts", {99, 99}, [](AngularGauge& g) {
             g.setRange(-4000, 4000);
             g.setUnit(QStringLiteral("kW"));
             g.setTitle(QStringLiteral("Motor Load"));
             g.setValue(-123);
         }},
        {"just large enough for the face to be kept", {100, 100}, [](AngularGauge& g) {
             g.setRange(-4000, 4000);
             g.setUnit(QStringLiteral("kW"));
             g.setTitle(QStringLiteral("Motor Load"));
             g.setValue(-123);
         }},
        {"scale changed after a paint", {260, 230}, [](AngularGauge& g) {
             g.setValue(30);
             (void)g.grab();
             g.setRange(0, 600);
             g.setUnit(QStringLiteral("V"));
             g.setValue(412);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AngularGauge cached, full;
        full.setFaceCacheEnabled(false);
        for (AngularGauge* g : {&cached, &full}) {
            g->resize(c.size);
            c.set(*g);
        }
        for (bool grabbed : {true, false}) {
            // Twice: the first paint makes the face, the second copies it.
            const QImage first = gaugePicture(cached, grabbed);
            const QImage second = gaugePicture(cached, grabbed);
            const QImage reference = gaugePicture(full, grabbed);
            EXPECT_EQ(difference(first, reference), "") << grabbed;
            EXPECT_EQ(difference(second, reference), "") << grabbed;
        }
    }
}

// With a frame clock, changes are painted at the clock's frame, several of them as one paint, and
// flush() paints at once; a meter without a clock paints as before.
TEST(Meters, FrameClockGathersChangesIntoOnePaint)
{
    FrameClock clock;
    LedDisplay led;
    led.setFrameClock(&clock);
    led.resize(200, 100);
    led.setRange(0, 100);
    led.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&led));
    clock.flush();
    QCoreApplication::processEvents();
    const int painted = led.paintCount();
    for (int v = 1; v <= 5; ++v) {
        led.setValue(v * 10);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(clock.pending());
    EXPECT_EQ(led.paintCount(), painted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock.pending(); }, 5000));
    EXPECT_EQ(led.paintCount(), painted + 1);
    EXPECT_FALSE(clock.pending());
    led.setValue(77);
    clock.flush();
    EXPECT_EQ(led.paintCount(), painted + 2);
    EXPECT_EQ(led.valueText(), QStringLiteral("77"));
}

// A value just past either end of the scale: the pointer stays at the end and an over-range mark
// appears; at the end itself, or with no value, there is none. The digits keep the real value.
TEST(Meters, OverRangeMarkPastEitherEnd)
{
    const QRgb mark = MeterWidget::overRangeColor().rgb();
    auto isMark = [mark](QRgb c) {
        return std::abs(qRed(c) - qRed(mark)) < 20 && std::abs(qGreen(c) - qGreen(mark)) < 20 &&
               std::abs(qBlue(c) - qBlue(mark)) < 20;
    };
    const struct {
        const char* kind;
        std::function<std::unique_ptr<MeterWidget>()> make;
        QSize size;
    } kinds[] = {
        {"angular gauge", [] { return std::make_unique<AngularGauge>(); }, {240, 240}},
        {"sliding scale", [] { return std::make_unique<SlidingScale>(); }, {320, 120}},
        {"linear gauge", [] { return std::make_unique<LinearGauge>(); }, {150, 300}},
        {"linear gauge lying", [] {
             auto g = std::make_unique<LinearGauge>();
             g->setOrientation(Qt::Horizontal);
             return g;
         }, {340, 130}},
    };
    const struct {
        double value;
        int side;
    } cases[] = {{100, 0}, {-20, 0}, {kNaN, 0}, {101, 1}, {1e9, 1}, {kInf, 1}, {-21, -1}, {-kInf, -1}};
    for (const auto& k : kinds) {
        auto w = k.make();
        w->resize(k.size);
        w->setRange(-20, 100);
        w->setUnit(QStringLiteral("A"));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.kind) + " at " + std::to_string(c.value));
            w->setValue(c.value);
            EXPECT_EQ(w->overRange(), c.side);
            const int marked = countPixels(picture(*w), isMark);
            if (c.side == 0)
                EXPECT_EQ(marked, 0);
            else
                EXPECT_GT(marked, 12);
        }
        w->setValue(101);
        EXPECT_EQ(w->valueText(), QStringLiteral("101"));
    }
}

namespace {

// A window behind a meter that counts its paints and paints a pattern that would show wherever
// a meter left a pixel unpainted.
class Backdrop : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), QBrush(QColor(40, 160, 220), Qt::Dense4Pattern));
    }
};

// What the window shows on the (offscreen) screen: its backing store, as the last paints left it.
QImage onScreen(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A reading repaints the inside of the meter's own panel and nothing behind the meter (the
// group box and pages of the monitor panel cost more to paint than the meter), and the screen
// then shows exactly what a repaint of the whole window shows: values along and past the scale,
// no value, a new scale and unit, odd sizes, with and without a frame clock. A meter too small
// for an inside, or squeezed so that a pointer reaches over its edge, repaints whole.
TEST(Meters, ReadingRepaintsOnlyThePanelsInside)
{
    const QSize sizes[] = {{240, 200}, {317, 181}, {90, 201}, {160, 60}, {9, 9}};
    struct Step {
        const char* name;
        std::function<void(MeterWidget&)> apply;
        bool reading;
    };
    const Step steps[] = {
        {"87.6", [](MeterWidget& m) { m.setValue(87.6); }, true},
        {"past the end", [](MeterWidget& m) { m.setValue(150); }, true},
        {"below the start", [](MeterWidget& m) { m.setValue(-20); }, true},
        {"33.3", [](MeterWidget& m) { m.setValue(33.3); }, true},
        {"one digit more", [](MeterWidget& m) { m.setValue(33.4); }, true},
        {"two digits more", [](MeterWidget& m) { m.setValue(34.5); }, true},
        {"another LED of the bar", [](MeterWidget& m) { m.setValue(39.5); }, true},
        {"no value", [](MeterWidget& m) { m.setNoValue(); }, true},
        {"0.4", [](MeterWidget& m) { m.setValue(0.4); }, true},
        {"new scale", [](MeterWidget& m) { m.setRange(0, 4200); }, false},
        {"new unit", [](MeterWidget& m) { m.setUnit(QStringLiteral("kV")); }, false},
        {"reading on the new scale", [](MeterWidget& m) { m.setValue(3999); }, true},
    };
    for (const Kind& kind : kKinds) {
        for (QSize size : sizes) {
            for (bool clocked : {false, true}) {
                SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()) + (clocked ? " with a clock" : ""));
                FrameClock clock;
                Backdrop live, fresh;
                std::unique_ptr<MeterWidget> meters[2] = {kind.make(), kind.make()};
                Backdrop* windows[2] = {&live, &fresh};
                for (int i = 0; i < 2; ++i) {
                    MeterWidget& m = *meters[i];
                    m.setParent(windows[i]);
                    m.setGeometry(QRect(QPoint(5, 7), size));
                    m.setRange(-10, 100);
                    m.setDecimals(1);
                    m.setUnit(QStringLiteral("A"));
                    m.setSections({{80, 100, QColor(215, 0, 0)}});
                    m.setValue(12.3);
                    if (clocked)
                        m.setFrameClock(&clock);
                    windows[i]->resize(size + QSize(13, 17));
                    windows[i]->show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows[i]));
                }
                MeterWidget& meter = *meters[0];
                const bool inside = !meter.liveRegion().isEmpty();
                if (size.width() < 10)
                    EXPECT_FALSE(inside);
                QCoreApplication::processEvents();
                int painted = meter.paintCount();
                for (const Step& step : steps) {
                    SCOPED_TRACE(step.name);
                    const int behind = live.paints;
                    step.apply(meter);
                    if (clocked)
                        clock.flush();
                    QCoreApplication::processEvents();
                    EXPECT_EQ(meter.paintCount(), painted + 1);
                    painted = meter.paintCount();
                    if (step.reading && !meter.liveRegion().isEmpty())
                        EXPECT_EQ(live.paints, behind);
                    step.apply(*meters[1]);
                    if (clocked)
                        clock.flush();
                    fresh.repaint();
                    EXPECT_EQ(difference(onScreen(live), onScreen(fresh)), "");
                }
                meters[0].reset();
                meters[1].reset();
            }
        }
    }
    // At the sizes the monitor panel gives them, every kind has an inside that holds all that its
    // value moves.
    auto lying = [] {
        auto g = std::make_unique<LinearGauge>();
        g->setOrientation(Qt::Horizontal);
        return g;
    };
    const std::pair<const char*, std::function<std::unique_ptr<MeterWidget>()>> panelKinds[] = {
        {"angular gauge", kKinds[0].make}, {"sliding scale", kKinds[1].make}, {"LED display", kKinds[2].make},
        {"linear gauge lying", lying}};
    for (const auto& [name, make] : panelKinds) {
        for (QSize size : {QSize(500, 230), QSize(380, 200), QSize(900, 420)}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            auto m = make();
            m->resize(size);
            m->setRange(0, 4200);
            m->setUnit(QStringLiteral("V"));
            m->setValue(4100);
            (void)m->grab(); // lays the meter out at its size
            EXPECT_FALSE(m->liveRegion().isEmpty());
        }
    }
}

// The pixels inside a rounded rectangle by a margin: none outside it, the straight sides whole,
// a corner cut off, a circle for a radius of half the side, nothing for a rectangle thinner than
// twice the margin.
TEST(Meters, InsideOfARoundedRectangle)
{
    struct Probe : MeterWidget {
        void paintMeter(QPainter&) override {}
        using MeterWidget::insideRoundedRect;
    };
    const QRegion square = Probe::insideRoundedRect(QRectF(0, 0, 100, 60), 0, 1.5);
    EXPECT_EQ(square, QRegion(2, 2, 96, 56));
    const QRegion rounded = Probe::insideRoundedRect(QRectF(0.5, 0.5, 100, 60), 12, 1);
    EXPECT_TRUE(QRegion(0, 0, 102, 62).contains(rounded.boundingRect()));
    EXPECT_TRUE(rounded.contains(QPoint(2, 30)));  // the left side
    EXPECT_TRUE(rounded.contains(QPoint(50, 2)));  // the top
    EXPECT_FALSE(rounded.contains(QPoint(2, 2)));  // the corner
    EXPECT_TRUE(rounded.contains(QPoint(6, 6)));
    const QRegion circle = Probe::insideRoundedRect(QRectF(0, 0, 100, 100), 50, 2);
    for (const QRect& r : circle) {
        for (QPoint corner : {r.topLeft(), r.bottomRight() + QPoint(1, 1)}) {
            const double dx = corner.x() - 50, dy = corner.y() - 50;
            EXPECT_LE(std::hypot(dx, dy), 48.0 + 1e-9) << corner.x() << "," << corner.y();
        }
    }
    EXPECT_GT(circle.boundingRect().width(), 90);
    EXPECT_TRUE(Probe::insideRoundedRect(QRectF(0, 0, 100, 3), 0, 1.5).isEmpty());
}

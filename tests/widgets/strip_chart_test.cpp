// The strip chart: it paints any data at any size, min/max per column keeps every peak of a
// million samples, the widget and its report picture are the same picture, and the mouse modes
// (cursor, scroll, zoom box) and live following do what the owner is told.
#include "strip_chart.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zrv;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kT0 = 1'765'000'000.0; // a December 2025 afternoon, seconds since the epoch

bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

ChartView oneRedChannel(double start, double span, double yMin, double yMax)
{
    ChartView v;
    v.channels = {ChartChannel{QStringLiteral("Current"), QStringLiteral("A"), QColor(230, 0, 0), 2, true}};
    v.start = start;
    v.span = span;
    v.yMin = yMin;
    v.yMax = yMax;
    v.grid = ChartGrid::None;
    return v;
}

QImage paintToImage(const QSize& size, const ChartData* data, const ChartView& view)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    StripChart::paint(p, QRectF(0, 0, size.width(), size.height()), data, view);
    return img;
}

// Red pixels in a band of rows [y0, y1) inside columns [x0, x1).
int redIn(const QImage& img, double x0, double x1, double y0, double y1)
{
    int n = 0;
    for (int y = std::max(0, int(y0)); y < std::min(img.height(), int(std::ceil(y1))); ++y)
        for (int x = std::max(0, int(x0)); x < std::min(img.width(), int(std::ceil(x1))); ++x)
            n += isRed(img.pixel(x, y)) ? 1 : 0;
    return n;
}

void sendMouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w.mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

// NaN, infinities, huge values, an empty store, no store, bad windows and ranges, tiny and huge
// pictures: nothing crashes.
TEST(StripChartPaint, SurvivesEdgeCases)
{
    ChartData data(3);
    const double values[] = {1, kNaN, kInf, -kInf, 1e300, -1e300, 5, kNaN};
    for (int i = 0; i < 400; ++i)
        data.append(0, kT0 + i, values[i % 8]);
    for (int i = 0; i < 100; ++i)
        data.append(1, kT0 + i, kNaN);
    ChartData empty(2);
    const QSize sizes[] = {{1, 1}, {7, 5}, {60, 40}, {900, 400}};
    struct Window {
        double start, span, yMin, yMax;
        bool autoY;
    };
    const Window windows[] = {
        {kT0, 400, 0, 10, false}, {kT0, 400, 0, 10, true},     {kT0, 0, 5, 5, false},
        {kNaN, kNaN, kNaN, kInf, true}, {kT0 + 1e6, 1e-6, -1e300, 1e300, false}, {-1e20, 1e21, 0, 1, true},
    };
    for (const Window& w : windows) {
        ChartView view = oneRedChannel(w.start, w.span, w.yMin, w.yMax);
        view.autoY = w.autoY;
        view.channels.append(ChartChannel{QStringLiteral("Gap"), {}, Qt::blue, 3, true});
        view.channels.append(ChartChannel{});
        view.legend = true;
        view.cursorVisible = true;
        view.cursorTime = kT0 + 17;
        view.measure[0] = kT0;
        view.measure[1] = kInf;
        view.xTitle = QStringLiteral("Time Span: 3 sec");
        view.yTitle = QStringLiteral("Actual Values");
        for (const QSize& s : sizes) {
            paintToImage(s, &data, view);
            paintToImage(s, &empty, view);
            paintToImage(s, nullptr, view);
        }
    }
    StripChart chart;
    chart.setData(&data);
    chart.setChannel(0, oneRedChannel(kT0, 1, 0, 1).channels[0]);
    chart.setTimeWindow(kT0, 400);
    chart.resize(3000, 2000);
    EXPECT_FALSE(chart.grab().isNull());
    EXPECT_EQ(chart.render(QSize(0, 0)).size(), QSize(1, 1));
}

// A single peak among a million samples is still drawn: each pixel column shows the minimum and
// maximum of its samples, not one of them.
TEST(StripChartPaint, APeakAmongAMillionSamplesIsDrawn)
{
    ChartData data(1);
    const int n = 1'000'000;
    for (int i = 0; i < n; ++i)
        data.append(0, kT0 + i * 0.001, i == 612'345 ? 100.0 : 0.0);
    const ChartView view = oneRedChannel(kT0, n * 0.001, -10, 110);
    const QSize size(800, 300);
    const QImage img = paintToImage(size, &data, view);
    const QRectF plot = StripChart::plotArea(QRectF(QPointF(0, 0), QSizeF(size)), &data, view);
    const double peakX = plot.left() + 0.612345 * plot.width();
    EXPECT_GT(redIn(img, peakX - 3, peakX + 4, plot.top(), plot.top() + plot.height() * 0.3), 0);
    EXPECT_EQ(redIn(img, plot.left(), peakX - 4, plot.top(), plot.top() + plot.height() * 0.5), 0);
    // The zero line runs across the whole plot.
    const double y0 = plot.bottom() - plot.height() * 10 / 120;
    EXPECT_GT(redIn(img, plot.left() + 2, plot.left() + 12, y0 - 2, y0 + 2), 0);
    EXPECT_GT(redIn(img, plot.right() - 12, plot.right() - 2, y0 - 2, y0 + 2), 0);
}

// Gaps (NaN) break the line, hidden channels are not drawn, the measure band tints the plot.
TEST(StripChartPaint, GapsHiddenChannelsAndMeasureBand)
{
    ChartData data(1);
    for (int i = 0; i <= 300; ++i)
        data.append(0, kT0 + i, i >= 100 && i < 200 ? kNaN : 50.0);
    ChartView view = oneRedChannel(kT0, 300, 0, 100);
    view.channels[0].width = 3;
    const QSize size(700, 300);
    const QRectF plot = StripChart::plotArea(QRectF(QPointF(0, 0), QSizeF(size)), &data, view);
    const double y50 = plot.top() + plot.height() / 2;
    auto xAt = [&](double s) { return plot.left() + s / 300 * plot.width(); };
    QImage img = paintToImage(size, &data, view);
    EXPECT_GT(redIn(img, xAt(40), xAt(60), y50 - 3, y50 + 3), 0);
    EXPECT_EQ(redIn(img, xAt(110), xAt(190), plot.top(), plot.bottom()), 0);
    EXPECT_GT(redIn(img, xAt(240), xAt(260), y50 - 3, y50 + 3), 0);

    view.channels[0].visible = false;
    img = paintToImage(size, &data, view);
    EXPECT_EQ(redIn(img, plot.left(), plot.right(), plot.top(), plot.bottom()), 0);

    view.measure[0] = kT0 + 120;
    view.measure[1] = kT0 + 180;
    img = paintToImage(size, &data, view);
    const QRgb inside = img.pixel(int(xAt(150)), int(plot.top() + plot.height() * 0.7));
    const QRgb outside = img.pixel(int(xAt(60)), int(plot.top() + plot.height() * 0.7));
    EXPECT_EQ(outside, qRgb(255, 255, 255));
    EXPECT_NE(inside, outside);
    EXPECT_GT(qBlue(inside), qRed(inside));
}

// The report picture and the clipboard copy are the screen's picture: one painting code.
TEST(StripChartPaint, WidgetAndPictureAreTheSame)
{
    ChartData data(2);
    for (int i = 0; i < 5000; ++i) {
        data.append(0, kT0 + i * 0.01, std::sin(i * 0.01) * 40 + 50);
        data.append(1, kT0 + i * 0.01, std::cos(i * 0.013) * 30 + 40);
    }
    StripChart chart;
    chart.setData(&data);
    chart.setChannel(0, ChartChannel{QStringLiteral("Current"), QStringLiteral("A"), Qt::red, 2, true});
    chart.setChannel(1, ChartChannel{QStringLiteral("Voltage"), QStringLiteral("V"), Qt::blue, 4, true});
    chart.setTimeWindow(kT0, 50);
    chart.setYRange(0, 100);
    chart.setLegendVisible(true);
    chart.setCursorVisible(true);
    chart.setCursorTime(kT0 + 20);
    chart.resize(640, 280);
    const QImage screen = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage report = chart.render(QSize(640, 280)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen, report);
}

// Every pixel of the chart's rectangle is painted, whatever lay there before: the background
// goes only around the plot's opaque fill, and where the plot's edge falls between pixels the
// two blend as before. Whole and fractional rectangles, with and without labels.
TEST(StripChartPaint, EveryPixelOfTheRectangleIsPainted)
{
    ChartData data(1);
    for (int i = 0; i < 300; ++i)
        data.append(0, kT0 + i * 0.1, std::sin(i * 0.05) * 40 + 50);
    ChartView view;
    view.channels = {ChartChannel{QStringLiteral("Current"), QStringLiteral("A"), Qt::red, 2, true}};
    view.start = kT0;
    view.span = 30;
    view.yMin = 0;
    view.yMax = 100;
    view.yTitle = QStringLiteral("A");
    view.xTitle = QStringLiteral("Time");
    for (const QRectF r : {QRectF(0, 0, 400, 200), QRectF(3.5, 2.25, 390.4, 180.7), QRectF(1, 1, 60, 30)}) {
        SCOPED_TRACE(r.width());
        QImage pictures[2];
        const QColor under[2] = {Qt::magenta, Qt::green};
        for (int k = 0; k < 2; ++k) {
            pictures[k] = QImage(404, 206, QImage::Format_RGB32);
            pictures[k].fill(under[k]);
            QPainter p(&pictures[k]);
            p.setClipRect(r.toAlignedRect()); // the rectangle's edge pixels are the chart's too
            StripChart::paint(p, r, &data, view);
        }
        QImage a = pictures[0], b = pictures[1];
        const QRect inside = r.toAlignedRect().adjusted(1, 1, -1, -1); // the chart's own edge blends
        EXPECT_EQ(a.copy(inside), b.copy(inside));
    }
}

// The cursor snaps to the nearest sample of its channel and the readout is asked for the values
// there; the owner's text callback gets each shown channel's value.
TEST(StripChartCursor, SnapsAndReadsOut)
{
    ChartData data(2);
    for (int i = 0; i < 10; ++i) {
        data.append(0, kT0 + i, i * 10.0);
        data.append(1, kT0 + i + 0.5, -i * 1.0);
    }
    StripChart chart;
    chart.setData(&data);
    chart.setChannel(0, ChartChannel{QStringLiteral("A"), {}, Qt::red, 2, true});
    chart.setChannel(1, ChartChannel{QStringLiteral("B"), {}, Qt::blue, 2, true});
    chart.setTimeWindow(kT0, 10);
    QSignalSpy moved(&chart, &StripChart::cursorMoved);
    chart.setCursorTime(kT0 + 3.4);
    EXPECT_DOUBLE_EQ(chart.cursorTime(), kT0 + 3);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved.at(0).at(0).toDouble(), kT0 + 3);
    EXPECT_EQ(chart.cursorIndex(0), 3);
    EXPECT_EQ(chart.cursorIndex(1), 2); // 2.5 and 3.5 are equally near: the earlier

    QList<std::pair<int, double>> asked;
    chart.setReadoutText([&](int ch, double v) {
        asked.append({ch, v});
        return QString::number(v);
    });
    chart.setCursorVisible(true);
    chart.render(QSize(500, 250));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], std::make_pair(0, 30.0));
    EXPECT_EQ(asked[1], std::make_pair(1, -2.0));

    chart.setCursorChannel(1);
    chart.setCursorTime(kT0 + 3.4);
    EXPECT_DOUBLE_EQ(chart.cursorTime(), kT0 + 3.5);
}

// Mouse modes: the zoom box asks the owner for the box's window, a tiny box asks nothing; a
// scroll drag moves the window by the distance dragged; the cursor follows the left button.
TEST(StripChartMouse, ZoomScrollAndCursor)
{
    ChartData data(1);
    for (int i = 0; i <= 600; ++i)
        data.append(0, kT0 + i * 0.1, 50);
    StripChart chart;
    chart.setData(&data);
    chart.setChannel(0, ChartChannel{QStringLiteral("A"), {}, Qt::red, 2, true});
    chart.setTimeWindow(kT0, 60);
    chart.setYRange(0, 100);
    chart.resize(600, 300);
    const QRectF plot = StripChart::plotArea(QRectF(chart.rect()), &data, chart.view());
    auto xOf = [&](double s) { return plot.left() + s / 60 * plot.width(); };
    auto yOf = [&](double v) { return plot.bottom() - v / 100 * plot.height(); };

    chart.setMode(ChartMode::Zoom);
    QSignalSpy zoom(&chart, &StripChart::zoomRequested);
    sendMouse(chart, QEvent::MouseButtonPress, {xOf(10), yOf(80)}, Qt::RightButton);
    sendMouse(chart, QEvent::MouseMove, {xOf(25), yOf(20)}, Qt::RightButton);
    EXPECT_TRUE(chart.view().zoomBoxVisible);
    sendMouse(chart, QEvent::MouseButtonRelease, {xOf(25), yOf(20)}, Qt::RightButton);
    EXPECT_FALSE(chart.view().zoomBoxVisible);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_NEAR(zoom.at(0).at(0).toDouble(), kT0 + 10, 0.01);
    EXPECT_NEAR(zoom.at(0).at(1).toDouble(), kT0 + 25, 0.01);
    EXPECT_NEAR(zoom.at(0).at(2).toDouble(), 20, 0.5);
    EXPECT_NEAR(zoom.at(0).at(3).toDouble(), 80, 0.5);
    sendMouse(chart, QEvent::MouseButtonPress, {xOf(10), yOf(80)}, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseButtonRelease, {xOf(10) + 2, yOf(80) + 2}, Qt::LeftButton);
    EXPECT_EQ(zoom.count(), 1);

    chart.setMode(ChartMode::Scroll);
    QSignalSpy moved(&chart, &StripChart::windowChanged);
    QSignalSpy yMoved(&chart, &StripChart::yRangeChanged);
    sendMouse(chart, QEvent::MouseButtonPress, {xOf(40), yOf(50)}, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseMove, {xOf(25), yOf(40)}, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseButtonRelease, {xOf(25), yOf(40)}, Qt::LeftButton);
    EXPECT_NEAR(chart.windowStart(), kT0 + 15, 0.01);
    EXPECT_DOUBLE_EQ(chart.windowSpan(), 60);
    EXPECT_FALSE(chart.followLive());
    EXPECT_GE(moved.count(), 1);
    ASSERT_GE(yMoved.count(), 1);
    EXPECT_NEAR(chart.yMin(), 10, 0.5);
    EXPECT_NEAR(chart.yMax(), 110, 0.5);

    chart.setTimeWindow(kT0, 60);
    chart.setYRange(0, 100);
    chart.setMode(ChartMode::Cursor);
    QSignalSpy clicked(&chart, &StripChart::clicked);
    sendMouse(chart, QEvent::MouseButtonPress, {xOf(12.34), yOf(50)}, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseMove, {xOf(30.02), yOf(50)}, Qt::LeftButton);
    sendMouse(chart, QEvent::MouseButtonRelease, {xOf(30.02), yOf(50)}, Qt::LeftButton);
    EXPECT_NEAR(chart.cursorTime(), kT0 + 30.0, 0.051);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
}

// Live samples: the window slides with them while following; a sample outside a window the user
// has scrolled back to costs no repaint.
TEST(StripChartLive, FollowsAndRepaintsOnlyWhatShows)
{
    ChartData data(1);
    data.setKeepSpan(10);
    StripChart chart;
    chart.setData(&data);
    chart.setChannel(0, ChartChannel{QStringLiteral("A"), {}, Qt::red, 2, true});
    chart.setTimeWindow(kT0, 10);
    chart.resize(400, 200);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QCoreApplication::processEvents();
    QSignalSpy moved(&chart, &StripChart::windowChanged);

    int painted = chart.paintCount();
    data.append(0, kT0 + 5, 1);
    chart.dataChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.paintCount(), painted + 1);
    chart.dataChanged(); // nothing new
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.paintCount(), painted + 1);
    EXPECT_EQ(moved.count(), 0);

    data.append(0, kT0 + 15, 2);
    chart.dataChanged();
    EXPECT_DOUBLE_EQ(chart.windowStart(), kT0 + 5);
    EXPECT_EQ(moved.count(), 1);

    chart.setFollowLive(false);
    chart.setTimeWindow(kT0 + 0, 10);
    QCoreApplication::processEvents();
    painted = chart.paintCount();
    data.append(0, kT0 + 20, 3);
    chart.dataChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.paintCount(), painted);
    EXPECT_DOUBLE_EQ(chart.windowStart(), kT0);

    // A new span alone (the time-base knob) repaints; a bad span keeps the old one.
    chart.setTimeWindow(kT0, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.paintCount(), painted + 1);
    chart.setTimeWindow(kT0, -1);
    EXPECT_DOUBLE_EQ(chart.windowSpan(), 30);

    // The scale and titles the monitor hands over with every reading: only a change repaints.
    chart.setYRange(0, 100);
    chart.setXTitle(QStringLiteral("Time (10 s)"));
    chart.setYTitle(QStringLiteral("A"));
    QCoreApplication::processEvents();
    painted = chart.paintCount();
    for (int i = 0; i < 3; ++i) {
        chart.setYRange(100, 0);
        chart.setXTitle(QStringLiteral("Time (10 s)"));
        chart.setYTitle(QStringLiteral("A"));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(chart.paintCount(), painted);
    chart.setYRange(0, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.paintCount(), painted + 1);
    chart.setYTitle(QStringLiteral("V"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.paintCount(), painted + 2);
    chart.setAutoY(true);
    chart.setYRange(0, 120); // back from automatic to the same fixed range
    QCoreApplication::processEvents();
    EXPECT_FALSE(chart.view().autoY);
    EXPECT_EQ(chart.paintCount(), painted + 3);
}

// The strip chart as a meter of the monitor panel and as the trend recorder's chart with six
// signals, legend, cursor readout and measure band. With ZRV_SCREENSHOT_DIR set they are saved
// as meters_strip_chart.png and strip_chart.png.
TEST(StripChartPaint, Pictures)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // A motor start seen by one meter: 30 s of current at 4 samples a second.
    ChartData meter(1);
    meter.setKeepSpan(30);
    for (int i = 0; i <= 120; ++i) {
        const double s = i * 0.25;
        const double current = s < 4 ? 20 : s < 14 ? 20 + 460 * std::min(1.0, (s - 4) / 1.5) * (1 - 0.4 * (s - 4) / 10)
                                                   : 132 + 6 * std::sin(s * 1.7);
        meter.append(0, kT0 + s, current);
    }
    StripChart small;
    small.setData(&meter);
    small.setChannel(0, ChartChannel{QStringLiteral("Phase A Current"), QStringLiteral("A"), Qt::black, 2, true});
    small.setTimeWindow(kT0, 30);
    // A meter scaled for the running current: the inrush goes over range.
    small.setYRange(0, 400);
    small.setXTitle(QStringLiteral("Time Span: 30 sec"));
    small.setYTitle(QStringLiteral("A"));
    small.resize(380, 240);
    const QImage meterPicture = small.grab().toImage();
    ASSERT_FALSE(meterPicture.isNull());

    // Six signals over two minutes at 10 samples a second.
    ChartData trend(6);
    const double dt = 0.1;
    for (int i = 0; i <= 1200; ++i) {
        const double s = i * dt;
        const double ramp = std::clamp((s - 15) / 12, 0.0, 1.0);
        const double run = s > 27 ? 1 : 0;
        const double values[6] = {
            18 + 85 * ramp * (1 - 0.55 * run * std::min(1.0, (s - 27) / 5)) + 1.5 * std::sin(s * 3.1),
            99.2 - 4 * ramp * (1 - run) + 0.4 * std::sin(s * 0.7),
            ramp * 96 + run * 2 * std::sin(s * 0.3),
            30 + 22 * std::min(1.0, s / 90) + 0.3 * std::sin(s),
            8 + 45 * ramp * (1 - 0.5 * run) + 2 * std::sin(s * 1.3),
            60 + 1.2 * std::sin(s * 0.9),
        };
        trend.appendRow(kT0 + s, values);
    }
    StripChart chart;
    chart.setData(&trend);
    const char* names[6] = {"Phase A Current", "Line Voltage", "Motor Speed", "Motor Temperature", "Power Factor",
                            "Line Frequency"};
    const QColor colours[6] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0), QColor(0, 128, 0),
                               QColor(128, 0, 128), QColor(0, 170, 190)};
    for (int ch = 0; ch < 6; ++ch)
        chart.setChannel(ch, ChartChannel{QString::fromLatin1(names[ch]), QStringLiteral("%"), colours[ch], 2, true});
    chart.setTimeWindow(kT0, 120);
    chart.setYRange(0, 120);
    chart.setYTitle(QStringLiteral("%"));
    chart.setLegendVisible(true);
    chart.setGrid(ChartGrid::Dots);
    chart.setCursorVisible(true);
    chart.setCursorTime(kT0 + 21.3);
    chart.setMeasureCursor(0, kT0 + 60);
    chart.setMeasureCursor(1, kT0 + 95);
    chart.setReadoutText([](int, double v) -> QString { return QLocale().toString(v, 'f', 1) + QStringLiteral(" %"); });
    const QImage trendPicture = chart.render(QSize(1000, 420));
    ASSERT_FALSE(trendPicture.isNull());
    if (!folder.isEmpty()) {
        EXPECT_TRUE(meterPicture.save(QDir(folder).filePath(QStringLiteral("meters_strip_chart.png"))));
        EXPECT_TRUE(trendPicture.save(QDir(folder).filePath(QStringLiteral("strip_chart.png"))));
    }
    QLocale::setDefault(before);
}

// A value just over the top of the y range is drawn inside the plot along its top edge with an
// over-range mark below it (and one under the range along the bottom); a value at the top itself
// is drawn inside too, without a mark.
TEST(StripChartPaint, OverRangeIsHeldInsideTheEdgeWithAMark)
{
    const QSize size(600, 300);
    ChartView view = oneRedChannel(kT0, 10, 0, 100);
    view.channels[0].width = 3;
    const QRectF plot = StripChart::plotArea(QRectF(QPointF(0, 0), QSizeF(size)), nullptr, view);
    // The value from the window's start to 7 s, 50 after it.
    auto draw = [&](double value) {
        ChartData data(1);
        for (int i = 0; i <= 100; ++i)
            data.append(0, kT0 + i * 0.1, i <= 70 ? value : 50.0);
        return paintToImage(size, &data, view);
    };
    const double x0 = plot.left() + plot.width() * 0.35, x1 = plot.left() + plot.width() * 0.65;
    // Just over the top: the line runs just under the frame, all along the stretch.
    const QImage over = draw(100.5);
    EXPECT_GT(redIn(over, x0, x1, plot.top() + 0.5, plot.top() + 4), (x1 - x0) * 0.9);
    // The mark: below the line where the stretch begins (the window's left edge), once.
    const double markTop = plot.top() + 5, markBottom = plot.top() + 24;
    EXPECT_GT(redIn(over, plot.left(), plot.left() + 24, markTop, markBottom), 10);
    EXPECT_EQ(redIn(over, plot.left() + 30, plot.left() + plot.width() * 0.6, markTop, markBottom), 0);
    // At the top itself: held inside, no mark.
    const QImage atTop = draw(100);
    EXPECT_GT(redIn(atTop, x0, x1, plot.top() + 0.5, plot.top() + 4), (x1 - x0) * 0.9);
    EXPECT_EQ(redIn(atTop, plot.left(), plot.left() + 24, markTop, markBottom), 0);
    // Far under the bottom (and minus infinity): along the bottom edge with a mark above it.
    for (double low : {-1e6, -kInf}) {
        const QImage under = draw(low);
        EXPECT_GT(redIn(under, x0, x1, plot.bottom() - 4, plot.bottom() - 0.5), (x1 - x0) * 0.9) << low;
        EXPECT_GT(redIn(under, plot.left(), plot.left() + 24, plot.bottom() - 24, plot.bottom() - 5), 10) << low;
    }
    // Automatic scaling takes everything in: nothing is over range.
    view.autoY = true;
    const QImage fitted = draw(100.5);
    EXPECT_EQ(redIn(fitted, plot.left(), plot.left() + 24, markTop, markBottom), 0);
}

// The time labels: 24-hour clock by default, 12-hour with AM/PM when asked; milliseconds only
// when the labels are less than a second apart.
TEST(StripChartTimeAxis, TwentyFourHourClockAndMillisecondsOnlyWhenNeeded)
{
    StripChart chart;
    chart.resize(700, 300);
    const double pm = static_cast<double>(QDateTime(QDate(2026, 3, 5), QTime(22, 43, 20)).toMSecsSinceEpoch()) / 1000.0;
    const struct {
        double span;
        bool twelveHour;
        const char* format;
    } cases[] = {
        {60, false, "HH:mm:ss"},          {10, false, "HH:mm:ss"},     {0.5, false, "HH:mm:ss.zzz"},
        {3600 * 8, false, "HH:mm:ss"},    {60, true, "hh:mm:ss AP"},   {0.5, true, "hh:mm:ss.zzz AP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.span) + (c.twelveHour ? " 12h" : " 24h"));
        chart.setTwelveHour(c.twelveHour);
        chart.setTimeWindow(pm, c.span);
        EXPECT_EQ(chart.timeLabelFormat(), QString::fromLatin1(c.format));
        EXPECT_EQ(chart.timeLabelStep() >= 1, !QString::fromLatin1(c.format).contains(QLatin1String("zzz")));
    }
    EXPECT_FALSE(ChartView{}.twelveHour);
    EXPECT_EQ(QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(qint64(pm * 1000)), StripChart::timeFormat(false, false)),
              QStringLiteral("22:43:20"));
    EXPECT_EQ(QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(qint64(pm * 1000)), StripChart::timeFormat(true, true)),
              QStringLiteral("10:43:20.000 PM"));
}

// The cursor stands on a sample: of its own channel, or, when that channel has none, of the first
// shown channel that has some; the readout then names the same moment as the values.
TEST(StripChartCursor, SnapsToAChannelWithSamples)
{
    ChartData data(4);
    for (int i = 0; i < 10; ++i) {
        data.append(1, kT0 + i * 0.1 + 0.03, i * 1.0);
        data.append(2, kT0 + i * 0.1 + 0.07, i * 2.0);
    }
    StripChart chart;
    chart.setData(&data);
    for (int ch = 0; ch < 4; ++ch)
        chart.setChannel(ch, ChartChannel{QString::number(ch), {}, Qt::red, 2, ch != 1});
    chart.setTimeWindow(kT0, 1);
    chart.setCursorChannel(3); // no samples
    EXPECT_EQ(chart.snapChannel(), 2); // channel 1 has samples but is hidden
    chart.setCursorTime(kT0 + 0.55);
    EXPECT_NEAR(chart.cursorTime(), kT0 + 0.57, 1e-6);
    chart.setCursorChannel(1);
    chart.setCursorTime(kT0 + 0.55);
    EXPECT_NEAR(chart.cursorTime(), kT0 + 0.53, 1e-6);
    // Nothing shown has samples: any channel with samples will do.
    chart.setChannelVisible(2, false);
    chart.setCursorChannel(0);
    EXPECT_EQ(chart.snapChannel(), 1);
    // In and out of the window.
    chart.setCursorVisible(true);
    EXPECT_TRUE(chart.cursorInWindow());
    QSignalSpy window(&chart, &StripChart::timeWindowChanged);
    chart.scrollBy(2);
    EXPECT_EQ(window.count(), 1);
    EXPECT_FALSE(chart.cursorInWindow());
}

// The labels follow the text size of the screen: a small chart on a 200 % desktop font gets
// labels twice the size of those at 100 %, not a fixed few pixels.
TEST(StripChartPaint, LabelsScaleWithTheFont)
{
    ChartView view = oneRedChannel(kT0, 10, 0, 100);
    view.fontScale = 0.62; // as the trend recorder asks
    auto labelRows = [&](int pixelSize) {
        QImage img(QSize(500, 220), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QFont f = p.font();
        f.setPixelSize(pixelSize);
        p.setFont(f);
        StripChart::paint(p, QRectF(0, 0, img.width(), img.height()), nullptr, view);
        p.end();
        // Height of the ink below the plot: the time labels.
        int top = -1, bottom = -1;
        for (int y = img.height() - 1; y >= 0; --y) {
            bool ink = false;
            for (int x = img.width() / 4; x < img.width() * 3 / 4 && !ink; ++x)
                ink = qGray(img.pixel(x, y)) < 128;
            if (ink && bottom < 0)
                bottom = y;
            if (ink)
                top = y;
            else if (bottom >= 0)
                break;
        }
        return bottom - top + 1;
    };
    const int normal = labelRows(12);
    const int doubled = labelRows(24);
    EXPECT_GE(normal, 6);
    EXPECT_NEAR(doubled, 2.0 * normal, normal * 0.35) << normal << " " << doubled;
}

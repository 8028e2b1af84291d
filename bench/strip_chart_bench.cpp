// Strip chart frames: the time to paint one frame of the trend chart (1200 x 500, six channels of
// the recorder's default 4-pixel lines, grid, legend, cursor readout) while panning and while
// zooming, with 6 x 50,000 and 6 x 1,000,000 samples, against an empty chart painted the same way
// in the same run. Goal: 95% of the frames of every case under 16 ms (one frame at 60 Hz).
// The trend recorder's frames are timed as well: the widget itself repainted after each move of
// its window (setTimeWindow + repaint, as a scroll drag or a zoom box does), with the band between
// two measure cursors and the cursor box with value texts formatted per channel.
// Frames are timed in CPU time of the process, so other work on a shared machine does not count;
// the wall time is printed beside it.
// Usage: strip_chart_bench [frames]      (default 120 frames per case)
#include "strip_chart.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QLocale>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <ctime>
#include <vector>

using namespace zrv;

namespace {

constexpr double kLimitMs = 16.0;
constexpr double kT0 = 1'765'000'000.0;
constexpr double kStep = 0.1; // seconds between samples

struct Result {
    double median = 0; // CPU ms
    double p95 = 0;    // CPU ms
    double worst = 0;  // CPU ms
    double mean = 0;   // CPU ms
    double wall = 0;   // median wall ms
};

// CPU time of the whole process (painting helpers of Qt included).
double cpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void fill(ChartData& data, int perChannel)
{
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 1.5);
    data.clear();
    for (int i = 0; i < perChannel; ++i) {
        const double s = i * kStep;
        double row[6];
        for (int ch = 0; ch < 6; ++ch)
            row[ch] = 50 + 30 * std::sin(s / (40.0 + ch * 17)) + 10 * std::sin(s / 3.1 + ch) + noise(rng);
        data.appendRow(kT0 + s, row);
    }
}

ChartView trendView()
{
    ChartView v;
    const QColor colours[6] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0), QColor(0, 128, 0),
                               QColor(128, 0, 128), QColor(0, 255, 255)};
    for (int ch = 0; ch < 6; ++ch)
        v.channels.append(ChartChannel{QStringLiteral("Signal %1").arg(ch + 1), QStringLiteral("%"), colours[ch], 4, true});
    v.yMin = 0;
    v.yMax = 120;
    v.grid = ChartGrid::Solid;
    v.legend = true;
    v.yTitle = QStringLiteral("%");
    v.cursorVisible = true;
    return v;
}

// Paints `frames` frames, each with the window chosen by `window(frame)`, and times each one.
Result run(const ChartData* data, int frames, const std::function<void(int, ChartView&)>& window)
{
    QImage frame(1200, 500, QImage::Format_ARGB32_Premultiplied);
    ChartView view = trendView();
    std::vector<double> ms;
    std::vector<double> wall;
    ms.reserve(static_cast<size_t>(frames));
    {
        // One frame untimed: the first paint loads fonts and grows caches once per program.
        window(0, view);
        QPainter p(&frame);
        StripChart::paint(p, QRectF(0, 0, frame.width(), frame.height()), data, view);
    }
    for (int f = 0; f < frames; ++f) {
        window(f, view);
        view.cursorTime = view.start + view.span * 0.4;
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        {
            QPainter p(&frame);
            StripChart::paint(p, QRectF(0, 0, frame.width(), frame.height()), data, view);
        }
        ms.push_back(cpuMs() - cpu);
        wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    Result r;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    r.median = sorted[sorted.size() / 2];
    r.p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    r.worst = sorted.back();
    double sum = 0;
    for (double v : ms)
        sum += v;
    r.mean = sum / static_cast<double>(ms.size());
    std::sort(wall.begin(), wall.end());
    r.wall = wall[wall.size() / 2];
    return r;
}

// The same through the widget in the trend recorder's measure mode.
Result runWidget(const ChartData* data, int frames, const std::function<void(int, ChartView&)>& window)
{
    StripChart chart;
    const ChartView look = trendView();
    for (int ch = 0; ch < look.channels.size(); ++ch)
        chart.setChannel(ch, look.channels[ch]);
    chart.setData(data);
    chart.setFollowLive(false);
    chart.setYRange(look.yMin, look.yMax);
    chart.setGrid(look.grid);
    chart.setLegendVisible(look.legend);
    chart.setYTitle(look.yTitle);
    chart.setMode(ChartMode::Cursor);
    chart.setCursorVisible(true);
    const QLocale locale;
    chart.setReadoutText([&locale](int, double v) -> QString { return locale.toString(v, 'f', 1) + QStringLiteral(" A"); });
    chart.resize(1200, 500);
    chart.show();
    QCoreApplication::processEvents();
    ChartView v = look;
    auto place = [&](int f) {
        window(f, v);
        chart.setTimeWindow(v.start, v.span);
        chart.setCursorTime(v.start + v.span * 0.4);
        chart.setMeasureCursor(0, v.start + v.span * 0.2);
        chart.setMeasureCursor(1, v.start + v.span * 0.7);
    };
    place(0);
    chart.repaint(); // untimed, as above
    std::vector<double> ms, wall;
    const int before = chart.paintCount();
    for (int f = 0; f < frames; ++f) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        place(f);
        chart.repaint();
        ms.push_back(cpuMs() - cpu);
        wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    if (chart.paintCount() - before < frames)
        std::printf("  (the widget painted %d of %d frames)\n", chart.paintCount() - before, frames);
    Result r;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    r.median = sorted[sorted.size() / 2];
    r.p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    r.worst = sorted.back();
    double sum = 0;
    for (double x : ms)
        sum += x;
    r.mean = sum / static_cast<double>(ms.size());
    std::sort(wall.begin(), wall.end());
    r.wall = wall[wall.size() / 2];
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 120;

    std::printf("strip chart frame, 1200 x 500, six channels, %d frames per case (milliseconds of CPU)\n", frames);
    std::printf("%-38s %9s %9s %9s %9s %8s %10s\n", "case", "median", "mean", "95%", "worst", "ratio",
                "wall med.");
    bool allFast = true;
    for (const int n : {50'000, 1'000'000}) {
        ChartData data(6);
        QElapsedTimer fillTime;
        fillTime.start();
        fill(data, n);
        const double total = n * kStep;
        std::printf("6 x %d samples (stored in %.0f ms)\n", n, static_cast<double>(fillTime.elapsed()));
        ChartData empty(6);
        // Panning: a quarter of the recording in view, moved from its start to its end.
        auto pan = [&](int f, ChartView& v) {
            v.span = total / 4;
            v.start = kT0 + (total - v.span) * f / (frames - 1);
        };
        // Zooming: from the whole recording down to a thousandth of it, around the middle.
        auto zoom = [&](int f, ChartView& v) {
            v.span = total * std::pow(1000.0, -static_cast<double>(f) / (frames - 1));
            v.start = kT0 + total / 2 - v.span / 2;
        };
        const struct {
            const char* name;
            std::function<void(int, ChartView&)> window;
        } cases[] = {{"pan", pan}, {"zoom", zoom}};
        using Runner = Result (*)(const ChartData*, int, const std::function<void(int, ChartView&)>&);
        const struct {
            const char* prefix;
            Runner runner;
        } ways[] = {{"", &run}, {"widget, measure, ", &runWidget}};
        for (const auto& w : ways) {
            for (const auto& c : cases) {
                const Result base = w.runner(&empty, frames, c.window);
                const Result full = w.runner(&data, frames, c.window);
                const bool ok = full.p95 < kLimitMs;
                allFast = allFast && ok;
                std::printf("  %-36s %9.2f %9.2f %9.2f %9.2f %8s %10.2f\n",
                            QByteArray(QByteArray(w.prefix) + "empty chart, " + c.name).constData(), base.median, base.mean,
                            base.p95, base.worst, "1.00", base.wall);
                std::printf("  %-36s %9.2f %9.2f %9.2f %9.2f %8.2f %10.2f %s\n",
                            QByteArray(QByteArray(w.prefix) + "data, " + c.name).constData(), full.median, full.mean, full.p95,
                            full.worst, full.median / base.median, full.wall, ok ? "under 16 ms" : "OVER 16 ms");
            }
        }
    }
    std::printf("%s\n", allFast ? "95% of the frames of every case under 16 ms of CPU"
                                 : "a case has more than 5% of its frames over 16 ms of CPU");
    return allFast ? 0 : 1;
}

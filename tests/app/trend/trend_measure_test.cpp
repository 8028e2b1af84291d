// The trend recorder's chart offline, filled with known points: the chart modes and their hints,
// the cursor readout against the plotted values (the percent rules as a table), the measure mode
// between two cursors against values computed from the points, and the trend report read back
// from its PDF and XLSX, the e-mail through a stand-in mail program and the clipboard copy.
#include "link_rig.h"
#include "number_format.h"
#include "project_information_window.h"
#include "report_test_support.h"
#include "send_mail.h"
#include "signal_table.h"
#include "strip_chart.h"
#include "trend_file_reader.h"
#include "trend_recorder_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace zrv {
namespace {

using linktest::LinkRig;
using linktest::Sim;

// Number of samples given to every fixture trace; with kStep they cover 200 × 0.1 = 20 s, which is
// the time window plot() sets, so the whole fixture is in view.
constexpr int kPoints = 200;
// Seconds between samples: sample i sits at t0 + i × 0.1, so sample 57 is 5.7 s after t0 and
// sample 140 is 14 s after it.
constexpr double kStep = 0.1;

// Writes a picture of the widget only when ZRV_SCREENSHOT_DIR is set; otherwise it does nothing,
// so ordinary runs leave no files behind.
void saveShot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(name));
}

// Full scale and values of one channel of the fixture.
struct Trace {
    // Full scale handed to Plot_Array with every point of the channel, in fixed point (built with
    // fx).
    fixed_t maximum;
    fixed_t minimum;
    // Value of the channel at sample index i, in units; plot() and valueOf() both pass it through
    // fx, so the expectations carry the same fixed-point rounding as the plotted points.
    std::function<double(int i)> value;
};

// Builds a recorder over the LinkRig's project, link and prompter, with its ini file and private
// work folder in the rig's temporary folder, shows it before each test and closes it after. The
// chart helpers below read traces_, so plot() or plotStandard() must run before valueOf() is used.
class TrendMeasure : public ::testing::Test {
protected:
    // The recorder is shown and exposed before any test runs, so the chart has its real geometry
    // and the mouse clicks from clickChart land where pixelOf computes.
    void SetUp() override
    {
        ini = rig.dir.filePath(QStringLiteral("trend.ini"));
        work = rig.dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        // The fixture's start time, in seconds since the epoch as a double. The clock texts
        // expected in measure mode follow from its 10:15:00: sample 140 is 14 s later and reads
        // 10:15:14.000.
        t0 = static_cast<double>(QDateTime(QDate(2026, 3, 5), QTime(10, 15, 0)).toMSecsSinceEpoch()) / 1000.0;
        // The work folder is where the recorder puts the chart picture and the mailed PDF; the
        // report tests look for their files there.
        recorder = std::make_unique<TTrender>(rig.project, rig.link, rig.prompter, nullptr, ini, work);
        recorder->resize(1240, 860);
        recorder->FormShow();
        recorder->FormActivate();
        recorder->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(recorder.get()));
    }
    void TearDown() override
    {
        // FormClose runs before the recorder is destroyed, so its closing steps run on a live
        // object.
        recorder->FormClose();
        recorder.reset();
    }
    // Signal-table row of a role; the signal selectors carry these rows as their item data.
    int rowOf(TDependencyIndex role) const { return rig.project.signalTable.roleRow(role); }
    void select(int n, int row)
    {
        QComboBox* box = recorder->signalSelector(n);
        // A row of zero or less picks the first entry, which plot() uses for "no signal"; any
        // other row must be offered by the selector, or the assertion fails and returns from this
        // helper.
        const int at = row <= 0 ? 0 : box->findData(row);
        ASSERT_GE(at, 0) << n;
        box->setCurrentIndex(at);
    }
    // Signals 1..traces.size() plotted at t0, t0 + 0.1 s, ...; the others without signal.
    void plot(const std::vector<Trace>& traces, bool realValues)
    {
        // Unchecked, the chart draws percentages of each channel's full scale, while the readouts
        // give units.
        recorder->realValuesBox()->setChecked(realValues);
        // Channels after the given traces are set to no signal, so a selection left from the
        // recorder's settings adds no channel; with three traces, channels 4 to kTrendChannels are
        // cleared.
        for (int n = static_cast<int>(traces.size()) + 1; n <= kTrendChannels; ++n)
            select(n, 0);
        recorder->FormActivate(); // the chart's channels follow the signals chosen
        // Each sample first opens its time slot, then every trace adds its value to channel k + 1
        // at that time.
        for (int i = 0; i < kPoints; ++i) {
            recorder->openChartPoint(t0 + i * kStep);
            for (std::size_t k = 0; k < traces.size(); ++k)
                recorder->Plot_Array(0, static_cast<int>(k) + 1, fx(traces[k].value(i)), traces[k].maximum,
                                     traces[k].minimum);
        }
        // The chart is told of the new points only once all are in; the window then starts at t0
        // and spans the 20 s of samples.
        recorder->chart()->dataChanged();
        recorder->chart()->setTimeWindow(t0, kPoints * kStep);
        // Kept so valueOf can recompute what each channel was given.
        traces_ = traces;
    }
    // The standard fixture: current, voltage and motor load with known shapes.
    void plotStandard(bool realValues)
    {
        // Channels 1 to 3 get the current, the voltage and the motor load, in that order, to match
        // the three traces below.
        select(1, rowOf(deiPhaseACurrent));
        select(2, rowOf(deiAverageVoltage));
        select(3, rowOf(deiMotorLoadPercentOfFla));
        // Current is a sine from 50 to 350 on a full scale of 600; voltage steps up by 3.5 from
        // 4160 and wraps every 17 samples, at most 4216 of 8000; motor load rises by 0.25 from 40
        // to 64.75 at sample 99, jumps to 90 at sample 100 and falls by 0.125 to 77.625 at sample
        // 199.
        plot({{fx(600), 0, [](int i) { return 200 + 150 * std::sin(i / 9.0); }},
              {fx(8000), 0, [](int i) { return 4160 + (i % 17) * 3.5; }},
              {fx(150), 0, [](int i) { return i < 100 ? 40.0 + i * 0.25 : 90.0 - (i - 100) * 0.125; }}},
             realValues);
    }
    // Channel n is 1-based; the value goes through fx and back through kFixedOne, so it equals
    // what the recorder was handed.
    double valueOf(int n, int i) const { return static_cast<double>(fx(traces_[static_cast<std::size_t>(n - 1)].value(i))) / kFixedOne; }
    double timeOf(int i) const { return t0 + i * kStep; }
    // Maps a time linearly onto the chart's plot area, on its vertical middle. In the 20 s window
    // from t0, sample 57 at t0 + 5.7 s lands 5.7 / 20 = 28.5 % of the plot width from its left
    // edge.
    QPoint pixelOf(double t) const
    {
        StripChart* c = recorder->chart();
        const QRectF plot = StripChart::plotArea(c->rect(), c->data(), c->view());
        const double x = plot.left() + (t - c->windowStart()) / c->windowSpan() * plot.width();
        return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(plot.center().y()));
    }
    void clickChart(Qt::MouseButton button, double t)
    {
        QTest::mouseClick(recorder->chart(), button, Qt::NoModifier, pixelOf(t));
    }
    QString unitsOf(int n) const
    {
        // Takes the readout's last word, the units, so measured results can be checked against the
        // units the cursor readout shows.
        const QString label = recorder->valueLabel(n)->text();
        return label.mid(label.lastIndexOf(u' ') + 1);
    }

    LinkRig rig;
    QString ini;
    QString work;
    double t0 = 0;
    std::vector<Trace> traces_;
    std::unique_ptr<TTrender> recorder;
};

// ---- modes -------------------------------------------------------------------------------------

TEST_F(TrendMeasure, ModeButtonsSetTheModeAndTheHintFollowsIt)
{
    plotStandard(true);
    StripChart* chart = recorder->chart();
    // For each mode button: the mode it must set, the hint shown right after the click, and the
    // mode's own hint that the periodic refresh puts on the chart; the two differ for zoom and
    // plot.
    const struct {
        const char* button;
        ChartMode mode;
        const char* clickHint;
        const char* modeHint;
    } cases[] = {
        {"ZoomModeOn1", ChartMode::Zoom, "Hold right mouse button down to draw zoom box",
         "ZOOM MODE: Hold right mouse button down to draw zoom box"},
        {"ScrollModeOn1", ChartMode::Scroll, "Hold left mouse button down to scroll",
         "Hold left mouse button down to scroll"},
        {"CursorModeOn1", ChartMode::Cursor, "CURSOR MODE: Click right mouse button to hide cursor",
         "CURSOR MODE: Click right mouse button to hide cursor"},
        {"NormalModeOn1", ChartMode::Plot, "Click here to activate cursor, right button to hide cursor",
         "DRAW MODE: Click here to activate the measurement cursor"},
    };
    for (const auto& c : cases) {
        // Buttons are found by object name; a missing one fails this case alone.
        QPushButton* b = recorder->modeButton(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr) << c.button;
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(chart->mode(), c.mode) << c.button;
        EXPECT_EQ(chart->cursorVisible(), c.mode == ChartMode::Cursor) << c.button;
        EXPECT_TRUE(b->isChecked()) << c.button;
        EXPECT_EQ(recorder->hintLabel()->text(), QString::fromLatin1(c.clickHint)) << c.button;
        // The 250 ms refresh puts the mode's own hint on the chart.
        for (int waited = 0; waited < 1000 && chart->toolTip() != QString::fromLatin1(c.modeHint); waited += 50)
            QTest::qWait(50);
        EXPECT_EQ(chart->toolTip(), QString::fromLatin1(c.modeHint)) << c.button;
        EXPECT_EQ(recorder->hintLabel()->text(), QString::fromLatin1(c.modeHint)) << c.button;
    }
    // The cursor-signal selector offers one entry per signal, six in all, the last reading "6".
    EXPECT_EQ(recorder->modeButton(QStringLiteral("bibMeasMode"))->text(), QStringLiteral("Measure"));
    EXPECT_EQ(recorder->timeSelect()->toolTip(), QStringLiteral("Cursor signal"));
    EXPECT_EQ(recorder->timeSelect()->count(), 6);
    EXPECT_EQ(recorder->timeSelect()->itemText(5), QStringLiteral("6"));

    // The demonstration leaves the modes alone and locks the buttons.
    recorder->DemoModeClick();
    // The demonstration must be running before the zoom click, so the unchanged Plot mode shows
    // the click was refused rather than never sent.
    ASSERT_TRUE(recorder->demoRunning());
    recorder->ZoomModeOn1Click();
    EXPECT_EQ(chart->mode(), ChartMode::Plot);
    EXPECT_FALSE(recorder->modeButton(QStringLiteral("CursorModeOn1"))->isEnabled());
    EXPECT_TRUE(recorder->chartHint().isEmpty());
    // Stopping the demonstration makes the mode buttons usable again.
    recorder->StopBClick();
    EXPECT_TRUE(recorder->modeButton(QStringLiteral("CursorModeOn1"))->isEnabled());
}

TEST_F(TrendMeasure, ClicksOnTheChartSwitchBetweenPlotAndCursor)
{
    plotStandard(true);
    StripChart* chart = recorder->chart();
    // Left in plot mode: cursor mode, the cursor on the point under the click.
    clickChart(Qt::LeftButton, timeOf(57) + 0.02);
    EXPECT_EQ(chart->mode(), ChartMode::Cursor);
    EXPECT_TRUE(chart->cursorVisible());
    EXPECT_EQ(chart->cursorIndex(0), 57);
    // Right: back to plot mode, cursor hidden.
    clickChart(Qt::RightButton, timeOf(80));
    EXPECT_EQ(chart->mode(), ChartMode::Plot);
    EXPECT_FALSE(chart->cursorVisible());
    // Zoom and scroll keep their mode whatever button is pressed.
    for (const char* name : {"ZoomModeOn1", "ScrollModeOn1"}) {
        recorder->modeButton(QString::fromLatin1(name))->click();
        const ChartMode mode = chart->mode();
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            recorder->OSC1MouseDown(b);
            EXPECT_EQ(chart->mode(), mode) << name;
        }
    }
    // In measure mode a right click does not leave the cursor.
    recorder->bibMeasModeClick();
    recorder->OSC1MouseDown(Qt::RightButton);
    EXPECT_EQ(chart->mode(), ChartMode::Cursor);
}

TEST_F(TrendMeasure, ZoomBoxZoomsToItsTimesAndValues)
{
    plotStandard(true);
    StripChart* chart = recorder->chart();
    recorder->ZoomModeOn1Click();
    const QPoint from = pixelOf(timeOf(40));
    const QPoint to = pixelOf(timeOf(120));
    // Box corners: 60 pixels above the middle at sample 40 and 40 pixels below it at sample 120.
    const QPoint a(from.x(), from.y() - 60), b(to.x(), to.y() + 40);
    // The values under the corners are read before the zoom, as yValueAt follows the current
    // scale.
    const double yTop = chart->yValueAt(a.y()), yBottom = chart->yValueAt(b.y());
    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, a);
    // The move is built by hand so it carries the right button as held, which the chart needs to
    // draw the box while dragging.
    QMouseEvent move(QEvent::MouseMove, b, chart->mapToGlobal(b), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, b);
    // Half a sample step of tolerance on the new window's ends.
    EXPECT_NEAR(chart->windowStart(), timeOf(40), 0.05);
    EXPECT_NEAR(chart->windowEnd(), timeOf(120), 0.05);
    EXPECT_NEAR(chart->yMax(), yTop, 1e-6);
    EXPECT_NEAR(chart->yMin(), yBottom, 1e-6);
}

TEST_F(TrendMeasure, CursorColourAndSignalFollowTheirControls)
{
    plotStandard(true);
    // chooseColor replaces the colour dialog; the swatch's style must then name the colour in hex,
    // 10, 200, 30 giving #0ac81e.
    recorder->chooseColor = [](const QColor&) { return QColor(10, 200, 30); };
    recorder->CSRCLRMouseDown();
    EXPECT_EQ(recorder->chart()->view().cursorColor, QColor(10, 200, 30));
    EXPECT_TRUE(recorder->cursorSwatch()->styleSheet().contains(QStringLiteral("#0ac81e")));
    recorder->chooseColor = [](const QColor&) { return QColor(); }; // cancelled: unchanged
    recorder->CSRCLRMouseDown();
    EXPECT_EQ(recorder->chart()->view().cursorColor, QColor(10, 200, 30));
}

// The cursor stops on samples: with a cursor signal that is not used, on those of the first used
// signal, so the time it shows is the moment of the values beside it.
TEST_F(TrendMeasure, CursorOnAnUnusedSignalStopsOnTheFirstUsedOnesSamples)
{
    plotStandard(true);
    // Signal 5 has no signal in plotStandard, as channels 4 and up are cleared.
    recorder->timeSelect()->setCurrentIndex(4); // signal 5: not used
    // 0.03 s past sample 57 still snaps to it, and the time shown is that sample's own time.
    clickChart(Qt::LeftButton, timeOf(57) + 0.03);
    StripChart* chart = recorder->chart();
    ASSERT_EQ(chart->mode(), ChartMode::Cursor);
    EXPECT_NEAR(chart->cursorTime(), timeOf(57), 1e-6);
    // The expected text is built from the selector's row: the value formatted with that signal's
    // decimals, then its units.
    const int row = recorder->signalSelector(1)->currentData().toInt();
    const QString expected = QStringLiteral("1: ") +
                             FormatNumber(fx(valueOf(1, 57)), rig.project.signalTable.SignalDecimals(row)) + u' ' +
                             rig.project.signalTable.SignalUnitsText(row, false);
    EXPECT_EQ(recorder->valueLabel(1)->text(), expected);
    // The measure cursors too.
    recorder->bibMeasModeClick();
    // In measure mode the first measure cursor takes the click; 0.02 s before sample 80 snaps to
    // it.
    clickChart(Qt::LeftButton, timeOf(80) - 0.02);
    EXPECT_EQ(recorder->measureCursorIndex(1), 80);
    // The cursor field shows the sample's local clock time in the C locale, with milliseconds,
    // from the time rounded to whole milliseconds.
    EXPECT_EQ(recorder->measureCursorField(1)->text(),
              QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(std::llround(timeOf(80) * 1000)),
                                    QStringLiteral("HH:mm:ss.zzz")));
}

// Scrolled away from the cursor, the readout shows no values; back in view, it shows them again.
TEST_F(TrendMeasure, CursorValuesGoWhenTheCursorLeavesTheWindow)
{
    plotStandard(true);
    recorder->CursorModeOn1Click();
    StripChart* chart = recorder->chart();
    // Sample 50, 5 s after t0, well inside the full window.
    chart->setCursorTime(timeOf(50));
    const QString shown = recorder->valueLabel(1)->text();
    ASSERT_NE(shown, QStringLiteral("1: -"));
    // A window from 12 s to 17 s after t0 leaves the cursor at 5 s outside it, so every used
    // channel reads "n: -".
    chart->setTimeWindow(timeOf(120), 5); // a playback step, a scroll or a zoom: all set the window
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(recorder->valueLabel(n)->text(), QStringLiteral("%1: -").arg(n));
    // Scrolling back must bring the cursor into view, asserted before the label is compared with
    // the text shown before.
    chart->scrollBy(-10);
    ASSERT_TRUE(chart->cursorInWindow());
    EXPECT_EQ(recorder->valueLabel(1)->text(), shown);
}

// The time axis uses the program's 24-hour clock unless "12 Hr am/pm X-axis" is ticked, and
// leaves out the milliseconds when its labels are a second or more apart.
TEST_F(TrendMeasure, TimeAxisOnTheTwentyFourHourClock)
{
    plotStandard(true);
    StripChart* chart = recorder->chart();
    QCheckBox* ampm = recorder->findChild<QCheckBox*>(QStringLiteral("AMPM"));
    ASSERT_NE(ampm, nullptr);
    EXPECT_FALSE(ampm->isChecked());
    // The program's 24-hour clock is the default with the box unticked.
    EXPECT_EQ(chart->timeLabelFormat(), QStringLiteral("HH:mm:ss"));
    ampm->setChecked(true);
    EXPECT_EQ(chart->timeLabelFormat(), QStringLiteral("hh:mm:ss AP"));
    // The ticked box is kept in the recorder's settings too.
    EXPECT_TRUE(recorder->trendSettings().ampm);
    // A 0.8 s window puts the axis labels less than a second apart, so the milliseconds come back
    // in both clock styles.
    chart->setTimeWindow(t0, 0.8);
    EXPECT_EQ(chart->timeLabelFormat(), QStringLiteral("hh:mm:ss.zzz AP"));
    ampm->setChecked(false);
    EXPECT_EQ(chart->timeLabelFormat(), QStringLiteral("HH:mm:ss.zzz"));
    // The status line's clock follows the same rule.
    QLabel* clock = recorder->findChild<QLabel*>(QStringLiteral("Timedisplay"));
    ASSERT_NE(clock, nullptr);
    // Two digits for hours, minutes and seconds and nothing after, so an AM/PM suffix fails the
    // match.
    const QRegularExpression twentyFour(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    // Waits up to five seconds for the clock's own refresh to rewrite the label.
    for (int waited = 0; waited < 5000 && !twentyFour.match(clock->text()).hasMatch(); waited += 50)
        QTest::qWait(50);
    EXPECT_TRUE(twentyFour.match(clock->text()).hasMatch()) << clock->text().toStdString();
}

// At the window's own size the Y-axis options are on the side panel's second page, whole, with
// no scrolling.
TEST(TrendSidePanel, YAxisOptionsFitAtTheWindowsOwnSize)
{
    // No fixture and no resize, so the recorder keeps the size it gives itself.
    LinkRig rig;
    TTrender recorder(rig.project, rig.link, rig.prompter, nullptr, rig.dir.filePath(QStringLiteral("trend.ini")),
                      rig.dir.filePath(QStringLiteral("work")));
    recorder.FormShow();
    recorder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&recorder));
    auto* tabs = recorder.findChild<QTabWidget*>(QStringLiteral("SidePanelTabs"));
    ASSERT_NE(tabs, nullptr);
    auto* scroll = recorder.findChild<QScrollArea*>(QStringLiteral("SidePanelScroll"));
    ASSERT_NE(scroll, nullptr);
    QWidget* yAxis = recorder.findChild<QWidget*>(QStringLiteral("YAxisPanel"));
    ASSERT_NE(yAxis, nullptr);
    // The page is chosen by the tab that holds the Y-axis panel, whatever its index.
    tabs->setCurrentIndex(tabs->indexOf(yAxis->parentWidget()));
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Y-Axis / Display"));
    // Lets the layout settle before the scroll position and geometries are read.
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    const QRect viewport = scroll->viewport()->rect();
    for (const char* name : {"AutoScaleCheckBox", "MaxScaleAdjust", "MinScaleAdjust", "RealVal", "YAXISRANGING",
                             "Showlegend1", "AMPM", "GridSelect"}) {
        QWidget* w = recorder.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
        // Each control's rectangle is mapped into the scroll area's viewport, where it must lie
        // whole.
        const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport.contains(at)) << name << " at " << at.y() << ".." << at.bottom() << " in a viewport of "
                                           << viewport.height() << " (window " << recorder.height() << ")";
    }
    recorder.FormClose();
}

// ---- cursor readout ----------------------------------------------------------------------------

TEST_F(TrendMeasure, CursorReadoutShowsEachSignalInItsUnits)
{
    plotStandard(true);
    // Channel 3 switched off must read "3: -", like channel 4, which has no signal.
    recorder->onOffBox(3)->setChecked(false);
    recorder->CursorModeOn1Click();
    SignalTable& t = rig.project.signalTable;
    // Samples at both ends of the data and two inside it.
    for (int i : {0, 33, 150, 199}) {
        recorder->chart()->setCursorTime(timeOf(i));
        for (int n : {1, 2}) {
            const int row = recorder->signalSelector(n)->currentData().toInt();
            const QString expected = QStringLiteral("%1: ").arg(n) +
                                     FormatNumber(fx(valueOf(n, i)), t.SignalDecimals(row)) + u' ' +
                                     t.SignalUnitsText(row, false);
            EXPECT_EQ(recorder->valueLabel(n)->text(), expected) << n << " at " << i;
        }
        EXPECT_EQ(recorder->valueLabel(3)->text(), QStringLiteral("3: -"));
        EXPECT_EQ(recorder->valueLabel(4)->text(), QStringLiteral("4: -"));
    }
    // Thousands separators on the voltage.
    EXPECT_TRUE(recorder->valueLabel(2)->text().contains(ScreenNumberFormat().groupSeparator));
    // Switching a signal back on in cursor mode shows its value at once.
    recorder->onOffBox(3)->setChecked(true);
    // Switched on again, channel 3's value appears without moving the cursor.
    EXPECT_NE(recorder->valueLabel(3)->text(), QStringLiteral("3: -"));
}

TEST_F(TrendMeasure, CursorReadoutConvertsPercentBackByTheFullScaleRules)
{
    // Plotted as percentages of full scale, read back in units by the rules: minimum = -maximum
    // (whole percent, so 33.3 of 100 comes back as 33), minimum != maximum (the span; the
    // minimum is not added), minimum = maximum (0).
    const struct {
        // Full scale, value plotted as a percentage of it, and the units the readout must give
        // back.
        double maximum, minimum, value, readout;
    } cases[] = {
        {200, -200, 100, 100}, {200, 0, 100, 100}, {200, 100, 50, 50}, {100, -100, 33.3, 33}, {7, 7, 5, 0},
        {1000, -1000, -250, -250},
    };
    const int n = static_cast<int>(std::size(cases));
    // Each case takes a channel of its own, so there can be no more cases than channels.
    ASSERT_LE(n, kTrendChannels);
    std::vector<Trace> traces;
    for (int k = 0; k < n; ++k) {
        select(k + 1, rowOf(deiPhaseACurrent));
        const double v = cases[k].value;
        // The value is the same at every sample, so any cursor position reads it.
        traces.push_back({fx(cases[k].maximum), fx(cases[k].minimum), [v](int) { return v; }});
    }
    // false: the points are plotted as percentages, and the readout must convert them back.
    plot(traces, false);
    recorder->CursorModeOn1Click();
    recorder->chart()->setCursorTime(timeOf(10));
    SignalTable& t = rig.project.signalTable;
    const int decimals = t.SignalDecimals(rowOf(deiPhaseACurrent));
    for (int k = 0; k < n; ++k) {
        const QString label = recorder->valueLabel(k + 1)->text();
        // Only the number and the space after it are checked; the units text is left out.
        EXPECT_TRUE(label.startsWith(QStringLiteral("%1: ").arg(k + 1) + FormatNumber(fx(cases[k].readout), decimals) + u' '))
            << "max " << cases[k].maximum << " min " << cases[k].minimum << ": " << label.toStdString();
    }
}

TEST_F(TrendMeasure, CursorReadoutShowsTheListTextOfAListSignal)
{
    SignalTable& t = rig.project.signalTable;
    QComboBox* box = recorder->signalSelector(1);
    int listRow = 0;
    // Index 0 is skipped as the no-signal entry; the scan stops at the first row the signal table
    // calls list-valued.
    for (int i = 1; i < box->count() && listRow == 0; ++i)
        if (t.isListValued(box->itemData(i).toInt()))
            listRow = box->itemData(i).toInt();
    if (listRow == 0)
        GTEST_SKIP() << "no list-valued signal offered by this firmware";
    // The first value with a list text, and one without.
    fixed_t item = -1;
    // Searches values 0 to 50 for the first one with a list text.
    for (fixed_t v = 0; v <= 50 && item < 0; ++v)
        if (!t.SignalListText(listRow, fx(static_cast<double>(v))).isEmpty())
            item = v;
    ASSERT_GE(item, 0);
    select(1, listRow);
    const double a = static_cast<double>(item);
    // The list value for the first 100 samples, 777 after them, which the readout must show as a
    // number.
    plot({{fx(1000), 0, [a](int i) { return i < 100 ? a : 777.0; }}}, true);
    recorder->CursorModeOn1Click();
    recorder->chart()->setCursorTime(timeOf(5));
    EXPECT_TRUE(recorder->valueLabel(1)->text().startsWith(QStringLiteral("1: ") + t.SignalListText(listRow, fx(a))))
        << recorder->valueLabel(1)->text().toStdString();
    recorder->chart()->setCursorTime(timeOf(150));
    EXPECT_TRUE(recorder->valueLabel(1)->text().startsWith(QStringLiteral("1: 777")))
        << recorder->valueLabel(1)->text().toStdString();
}

// ---- measure mode ------------------------------------------------------------------------------

TEST_F(TrendMeasure, MeasureModeComputesEveryFigureBetweenTwoCursors)
{
    plotStandard(true);
    recorder->onOffBox(2)->setChecked(false);
    // A widget named Forward1 is added to the recorder so the checks can see measure mode disable
    // it and cancel enable it again.
    auto* forward = new QPushButton(QStringLiteral("Forward"), recorder.get()); // a playback button
    forward->setObjectName(QStringLiteral("Forward1"));
    recorder->modeButton(QStringLiteral("bibMeasMode"))->click();
    ASSERT_TRUE(recorder->measureMode());
    EXPECT_EQ(recorder->chart()->mode(), ChartMode::Cursor);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_FALSE(recorder->modeButton(QStringLiteral("NormalModeOn1"))->isEnabled());
    EXPECT_FALSE(recorder->calculateButton()->isEnabled());
    EXPECT_TRUE(recorder->chartHint().isEmpty());
    // The first measure cursor is active on entry, its time field marked yellow.
    EXPECT_TRUE(recorder->measureCursorButton(1)->isChecked());
    EXPECT_EQ(recorder->measureCursorField(1)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_TRUE(recorder->measureLabel(1)->isVisibleTo(recorder.get()));
    EXPECT_FALSE(recorder->measureLabel(2)->isVisibleTo(recorder.get())); // switched off
    EXPECT_FALSE(recorder->measureLabel(4)->isVisibleTo(recorder.get())); // no signal
    // Each measure label is the signal's selector text with a colon.
    EXPECT_EQ(recorder->measureLabel(1)->text(), recorder->signalSelector(1)->currentText() + u':');

    // Cursors set by clicks on the chart, the second before the first in time.
    const int lo = 30, hi = 140;
    // Cursor 1 is active, so this click places it at sample 140.
    clickChart(Qt::LeftButton, timeOf(hi));
    recorder->measureCursorButton(2)->click();
    EXPECT_EQ(recorder->measureCursorField(2)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(recorder->measureCursorField(1)->palette().color(QPalette::Base), QColor(Qt::white));
    // With cursor 2 active, the chart draws the other cursor's line at cursor 1's time.
    EXPECT_NEAR(recorder->chart()->measureCursor(0), timeOf(hi), 1e-6); // the other cursor's line
    clickChart(Qt::LeftButton, timeOf(lo));
    EXPECT_EQ(recorder->measureCursorIndex(1), hi);
    EXPECT_EQ(recorder->measureCursorIndex(2), lo);
    // Sample 140 is 14 s after 10:15:00, sample 30 is 3 s after; the period is the 11 s between
    // them, with a colon before the milliseconds.
    EXPECT_EQ(recorder->measureCursorField(1)->text(), QStringLiteral("10:15:14.000"));
    EXPECT_EQ(recorder->measureCursorField(2)->text(), QStringLiteral("10:15:03.000"));
    EXPECT_EQ(recorder->measurePeriodField()->text(), QStringLiteral("00:00:11:000"));
    EXPECT_TRUE(recorder->calculateButton()->isEnabled());

    const char* const kinds[] = {"Average Value (Mean)", "Minimum (Smallest) Value", "Maximum (Largest) Value",
                                 "Peak to Peak Value (Range)"};
    // The kinds run in the order of the expected array: mean, minimum, maximum, range.
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(recorder->measureKind(kind)->text(), QString::fromLatin1(kinds[kind]));
        recorder->measureKind(kind)->click();
        recorder->calculateButton()->click();
        for (int n : {1, 3}) {
            double sum = 0, mn = 1e300, mx = -1e300;
            // Both cursor samples count: 30 to 140 is 111 samples, the mean's divisor.
            for (int i = lo; i <= hi; ++i) {
                const double v = valueOf(n, i);
                sum += v;
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            const double expected[] = {sum / (hi - lo + 1), mn, mx, mx - mn};
            // Results always carry three decimals, whatever the signal's own decimals.
            EXPECT_EQ(recorder->measureResult(n)->text(), FormatNumber(fx(expected[kind]), 3) + u' ' + unitsOf(n))
                << "signal " << n << " kind " << kind;
        }
    }
    saveShot(*recorder, QStringLiteral("trend_measure.png"));

    // Cancel: the chart and the controls as they were before.
    recorder->bibMeasMode_CnclClick();
    EXPECT_FALSE(recorder->measureMode());
    EXPECT_EQ(recorder->chart()->mode(), ChartMode::Plot);
    EXPECT_FALSE(recorder->chart()->cursorVisible());
    // NaN stands for no measure line on the chart.
    EXPECT_TRUE(std::isnan(recorder->chart()->measureCursor(0)));
    EXPECT_TRUE(std::isnan(recorder->chart()->measureCursor(1)));
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_TRUE(recorder->modeButton(QStringLiteral("NormalModeOn1"))->isEnabled());
    EXPECT_FALSE(recorder->chartHint().isEmpty());
}

TEST_F(TrendMeasure, MeasureInPercentDisplayGivesUnits)
{
    plotStandard(false);
    recorder->bibMeasModeClick();
    // Cursor 1 at sample 0, cursor 2 at sample 99; kind 2 is the maximum.
    recorder->chart()->setCursorTime(timeOf(0));
    recorder->spbMeasMode_Curs2Click();
    recorder->chart()->setCursorTime(timeOf(99));
    recorder->measureKind(2)->click();
    recorder->bibMeasMode_CalcClick();
    // Motor load rises to 64.75 at point 99; 64.75 % of 150 comes back as 64.75.
    EXPECT_EQ(recorder->measureResult(3)->text(), FormatNumber(fx(64.75), 3) + u' ' + unitsOf(3));
}

TEST_F(TrendMeasure, SameIndexTurnsRedAndDisablesCalculate)
{
    plotStandard(true);
    recorder->bibMeasModeClick();
    recorder->chart()->setCursorTime(timeOf(50));
    recorder->spbMeasMode_Curs2Click();
    recorder->chart()->setCursorTime(timeOf(60));
    EXPECT_TRUE(recorder->calculateButton()->isEnabled());
    // 0.01 s past sample 50 snaps onto it, so both cursors share an index.
    recorder->chart()->setCursorTime(timeOf(50) + 0.01); // snaps onto the first cursor's point
    for (int k : {1, 2})
        EXPECT_EQ(recorder->measureCursorField(k)->palette().color(QPalette::Text), QColor(Qt::red)) << k;
    EXPECT_FALSE(recorder->calculateButton()->isEnabled());
    EXPECT_EQ(recorder->measurePeriodField()->text(), QStringLiteral("00:00:00:000"));
    // Moving apart again restores black text and lets the calculation run.
    recorder->chart()->setCursorTime(timeOf(70));
    for (int k : {1, 2})
        EXPECT_EQ(recorder->measureCursorField(k)->palette().color(QPalette::Text), QColor(Qt::black)) << k;
    EXPECT_TRUE(recorder->calculateButton()->isEnabled());
}

TEST_F(TrendMeasure, SecondCursorSetFirstShowsNothingUntilBothAreSet)
{
    plotStandard(true);
    recorder->bibMeasModeClick();
    recorder->spbMeasMode_Curs2Click();
    recorder->chart()->setCursorTime(timeOf(120));
    // -1 marks a measure cursor not yet set.
    EXPECT_EQ(recorder->measureCursorIndex(1), -1);
    EXPECT_EQ(recorder->measureCursorIndex(2), 120);
    EXPECT_TRUE(recorder->measurePeriodField()->text().isEmpty());
    EXPECT_FALSE(recorder->calculateButton()->isEnabled());
    EXPECT_TRUE(std::isnan(recorder->chart()->measureCursor(0)));
    EXPECT_TRUE(std::isnan(recorder->chart()->measureCursor(1)));
    recorder->bibMeasMode_CalcClick(); // not possible yet: nothing computed
    EXPECT_TRUE(recorder->measureResult(1)->text().isEmpty());

    // Switching to cursor 1 shows cursor 2's line at sample 120 straight away.
    recorder->spbMeasMode_Curs1Click();
    EXPECT_NEAR(recorder->chart()->measureCursor(1), timeOf(120), 1e-6);
    recorder->chart()->setCursorTime(timeOf(20));
    // Samples 20 and 120 are 100 steps of 0.1 s apart: 10 s.
    EXPECT_EQ(recorder->measurePeriodField()->text(), QStringLiteral("00:00:10:000"));
    EXPECT_TRUE(recorder->calculateButton()->isEnabled());
    // Both set: the band between them.
    EXPECT_NEAR(recorder->chart()->measureCursor(0), timeOf(20), 1e-6);
    EXPECT_NEAR(recorder->chart()->measureCursor(1), timeOf(120), 1e-6);
    // Moving the first cursor again keeps the period right.
    recorder->chart()->setCursorTime(timeOf(115));
    EXPECT_EQ(recorder->measurePeriodField()->text(), QStringLiteral("00:00:00:500"));
}

// ---- on a recording played back ---------------------------------------------------------------

TEST_F(TrendMeasure, RecordingPlayedBackReadsAndMeasuresAsTheFileSays)
{
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=ramp:0:300:2")}))
        << qPrintable(sim.error());
    // The recorder polls the simulator through the rig's link.
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    recorder->FormShow();
    recorder->FormActivate();
    select(1, rowOf(deiPhaseACurrent));
    select(2, rowOf(deiAverageVoltage));
    for (int n = 3; n <= kTrendChannels; ++n)
        select(n, 0);
    // Recording is armed before the acquisition starts, so its points go to a file.
    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording()) << qPrintable(rig.prompter.texts().join(u'|'));
    // The stop is queued before StartBClick, so that it fires while the acquisition runs; the file
    // path is read only after that.
    QTimer::singleShot(2500, recorder.get(), [this] { recorder->StopBClick(); });
    recorder->StartBClick();
    const QString file = recorder->recording().recordingFilePath();

    // The live points: the cursor reads them back from the percentages shown.
    {
        const ChartData& live = recorder->chartData();
        ASSERT_GT(live.size(0), 4);
        // The middle live sample of channel 1.
        const qsizetype i = live.size(0) / 2;
        recorder->CursorModeOn1Click();
        recorder->chart()->setCursorTime(live.time(0, i));
        const int row = rowOf(deiPhaseACurrent);
        EXPECT_TRUE(recorder->valueLabel(1)->text().startsWith(
            QStringLiteral("1: ") + FormatNumber(fx(live.value(0, i)), rig.project.signalTable.SignalDecimals(row)) + u' '))
            << recorder->valueLabel(1)->text().toStdString();
        // Plot mode again, so the later chart click switches to cursor mode.
        recorder->NormalModeOn1Click();
    }

    // The file is read on its own, so the expectations come from what it holds rather than from
    // the recorder.
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    TrendData data;
    ASSERT_TRUE(reader.ReadTrendHeader(file, header));
    ASSERT_TRUE(reader.ReadTrendData(file, header, 1, header.dataLines, data));
    // More than a dozen lines, so the measure range from 2 to last - 2 holds several samples.
    ASSERT_GT(data.lines, 12);

    recorder->realValuesBox()->setChecked(false); // percentages on the chart, units in the readout
    ASSERT_TRUE(recorder->LoadTrendFile(file, false)) << qPrintable(rig.prompter.texts().join(u'|'));
    // From the first sample to the last, with 0.2 s to spare after it.
    recorder->chart()->setTimeWindow(static_cast<double>(data.firstMsecs) / 1000.0,
                                     static_cast<double>(data.lastMsecs - data.firstMsecs) / 1000.0 + 0.2);
    // The file's times are milliseconds; the chart works in seconds.
    auto fileTime = [&](int i) { return static_cast<double>(data.msecs[static_cast<std::size_t>(i)]) / 1000.0; };
    auto fileValue = [&](int n, int i) { return data.values[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(i)]; };

    SignalTable& t = rig.project.signalTable;
    const int last = data.lines - 1;
    clickChart(Qt::LeftButton, fileTime(last / 2));
    ASSERT_EQ(recorder->chart()->mode(), ChartMode::Cursor);
    // The click lands on a whole pixel and the cursor reads the sample nearest to it (the earlier
    // on a tie): on a busy machine two live samples can lie closer than a pixel, so that sample is
    // looked up in the file rather than taken to be the middle one.
    const double at = recorder->chart()->cursorTime();
    int read = 0;
    // Strict comparison, so on a tie the earlier sample stays.
    for (int i = 1; i <= last; ++i)
        if (std::abs(fileTime(i) - at) < std::abs(fileTime(read) - at))
            read = i;
    // The sample read must lie within a hundredth of the window of the sample aimed at.
    EXPECT_LE(std::abs(fileTime(read) - fileTime(last / 2)), recorder->chart()->windowSpan() / 100);
    for (int n : {1, 2}) {
        const int row = recorder->signalSelector(n)->currentData().toInt();
        // Units come from the file's header, as the file was written.
        EXPECT_EQ(recorder->valueLabel(n)->text(),
                  QStringLiteral("%1: ").arg(n) + FormatNumber(fx(fileValue(n, read)), t.SignalDecimals(row)) + u' ' +
                      header.channels[static_cast<std::size_t>(n - 1)].units)
            << n;
    }

    recorder->bibMeasModeClick();
    EXPECT_FALSE(recorder->findChild<QWidget*>(QStringLiteral("Forward1"))->isEnabled());
    // Two samples in from each end.
    const int lo = 2, hi = last - 2;
    recorder->chart()->setCursorTime(fileTime(lo));
    recorder->spbMeasMode_Curs2Click();
    recorder->chart()->setCursorTime(fileTime(hi));
    recorder->measureKind(0)->click();
    recorder->bibMeasMode_CalcClick();
    // Kept before kind 3 is run, since the result label is rewritten.
    const QString mean1 = recorder->measureResult(1)->text();
    recorder->measureKind(3)->click();
    recorder->bibMeasMode_CalcClick();
    double sum = 0, mn = 1e300, mx = -1e300;
    for (int i = lo; i <= hi; ++i) {
        sum += fileValue(1, i);
        mn = std::min(mn, fileValue(1, i));
        mx = std::max(mx, fileValue(1, i));
    }
    const QString units = header.channels[0].units;
    EXPECT_EQ(mean1, FormatNumber(fx(sum / (hi - lo + 1)), 3) + u' ' + units);
    EXPECT_EQ(recorder->measureResult(1)->text(), FormatNumber(fx(mx - mn), 3) + u' ' + units);
    EXPECT_GT(mx - mn, 50); // the ramp moved between the cursors
    saveShot(*recorder, QStringLiteral("trend_playback_measure.png"));
    recorder->bibMeasMode_CnclClick();
    EXPECT_TRUE(recorder->findChild<QWidget*>(QStringLiteral("Forward1"))->isEnabled());
}

// ---- report ------------------------------------------------------------------------------------

TEST_F(TrendMeasure, ReportPdfCarriesTheChartSignalsAndCursorValues)
{
    // The project name must come out in the report.
    rig.project.state.ProjectName = QStringLiteral("Pump 7");
    plotStandard(true);
    recorder->reportInformation() = QStringList{QStringLiteral("Start-up of pump 7"), QStringLiteral("Second line")};
    recorder->CursorModeOn1Click();
    recorder->chart()->setCursorTime(timeOf(77));
    const QString pdf = rig.dir.filePath(QStringLiteral("trend.pdf"));
    // The scripted save dialog answers with this path.
    rig.prompter.answerSave(pdf);
    recorder->exportClick(report::ReportFormat::Pdf);
    ASSERT_TRUE(QFile::exists(pdf)) << qPrintable(rig.prompter.texts().join(u'|'));
    // The suggested file name starts with the 17 characters "ZRV PROJECT Trend".
    EXPECT_EQ(rig.prompter.dialogs.back().fileName.left(17), QStringLiteral("ZRV PROJECT Trend"));

    // The chart picture went through the private work folder at 750 x 275.
    const QImage picture(QDir(work).filePath(QStringLiteral("TRDCHART.PNG")));
    EXPECT_EQ(picture.size(), QSize(750, 275));

    // -layout keeps the report's lines together, so the readout labels can be found whole.
    const auto text = report::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    for (const QString& expected :
         {recorder->signalSelector(1)->currentText(), recorder->signalSelector(3)->currentText(), QStringLiteral("OFFLINE"),
          QStringLiteral("Pump 7"), QStringLiteral("Start-up of pump 7"), QStringLiteral("Second line"),
          recorder->valueLabel(1)->text(), recorder->valueLabel(2)->text()})
        EXPECT_TRUE(text.out.contains(expected)) << expected.toStdString() << "\n" << text.out.toStdString();
    const auto images = report::test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_EQ(images.exitCode, 0) << images.err.toStdString();
    EXPECT_GE(images.out.split(u'\n', Qt::SkipEmptyParts).size(), 3) << images.out.toStdString(); // header, rule, image
    if (const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR"); !folder.isEmpty())
        QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("trend_report.pdf")));

    // Out of cursor mode the cursor values are not printed.
    recorder->NormalModeOn1Click();
    const QString plain = rig.dir.filePath(QStringLiteral("plain.pdf"));
    rig.prompter.answerSave(plain);
    recorder->exportClick(report::ReportFormat::Pdf);
    // Without -layout the text is enough for a plain search.
    const auto text2 = report::test::runTool(QStringLiteral("pdftotext"), {plain, QStringLiteral("-")});
    EXPECT_FALSE(text2.out.contains(QStringLiteral("Cursor:"))) << text2.out.toStdString();
    // The first report did carry cursor values, so their absence from the second is due to the
    // mode.
    EXPECT_TRUE(text.out.contains(QStringLiteral("Cursor:")));
}

TEST_F(TrendMeasure, ReportAsWorkbookHoldsTheSignalsAndThePicture)
{
    plotStandard(true);
    const QString xlsx = rig.dir.filePath(QStringLiteral("trend.xlsx"));
    rig.prompter.answerSave(xlsx);
    recorder->exportClick(report::ReportFormat::Xlsx);
    ASSERT_TRUE(QFile::exists(xlsx)) << qPrintable(rig.prompter.texts().join(u'|'));
    // The picture is stored in the workbook's media folder.
    const auto list = report::test::runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), xlsx});
    EXPECT_TRUE(list.out.contains(QStringLiteral("xl/media/"))) << list.out.toStdString();
    const auto strings =
        report::test::runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")});
    // Shared strings are XML, so the signal name is HTML-escaped before the search.
    EXPECT_TRUE(strings.out.contains(recorder->signalSelector(2)->currentText().toHtmlEscaped()))
        << strings.out.toStdString();
}

TEST_F(TrendMeasure, ReportGoesByMailAsAPdfFromTheWorkFolder)
{
    plotStandard(true);
    // The mail program records the arguments it is called with.
    report::test::StubMailProgram stub;
    MailSettings mail;
    // Without the portal the recorder calls the mail program.
    mail.usePortal = false;
    recorder->setMailSettings(mail);
    recorder->Export1Click();
    // The export command switches the side panel to the export page.
    EXPECT_EQ(recorder->pages()->tabText(recorder->pages()->currentIndex()), QStringLiteral("Export / E-Mail"));
    recorder->recipientField()->setText(QStringLiteral("service@plant.example"));
    recorder->subjectField()->setText(QStringLiteral("Trend of pump 7"));
    recorder->CreateMailClick();
    const QStringList args = stub.arguments();
    ASSERT_TRUE(args.contains(QStringLiteral("--attach"))) << qPrintable(args.join(u' '));
    // The attachment is the argument after --attach.
    const QString attachment = args[args.indexOf(QStringLiteral("--attach")) + 1];
    // The PDF is written to the work folder under the suggested report name.
    EXPECT_EQ(attachment, QDir(work).filePath(QStringLiteral("ZRV PROJECT Trend.pdf")));
    EXPECT_EQ(args.last(), QStringLiteral("service@plant.example"));
    // "-" shows that nothing was reported after the send.
    EXPECT_EQ(recorder->mailStatus()->text(), QStringLiteral("-"));
    const auto text = report::test::runTool(QStringLiteral("pdftotext"), {attachment, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains(recorder->signalSelector(1)->currentText())) << text.out.toStdString();
    saveShot(*recorder, QStringLiteral("trend_export_mail.png"));
}

TEST_F(TrendMeasure, CopyPutsTheChartOnTheClipboard)
{
    plotStandard(true);
    // Cleared first, so the image read back can only come from the copy.
    QApplication::clipboard()->clear();
    recorder->CopytoClipboard1Click();
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.size(), recorder->chart()->size());
    // The picture is the chart: the first signal's colour is on it.
    const QColor red = recorder->chart()->channel(0).color;
    bool found = false;
    // Every other pixel in both directions is checked, for an exact match of the first channel's
    // colour.
    for (int y = 0; y < image.height() && !found; y += 2)
        for (int x = 0; x < image.width() && !found; x += 2)
            found = image.pixelColor(x, y) == red;
    EXPECT_TRUE(found);
}

TEST_F(TrendMeasure, TrendInformationIsKeptForTheReport)
{
    TUserInformation2* dialog = recorder->reportInfoDialog();
    // Queued before Comments1Click opens the dialog; it fills the memo with two lines and accepts,
    // so the call returns.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->informationMemo()->setPlainText(QStringLiteral("Line one\nLine two"));
        dialog->acceptButton()->click();
    });
    recorder->Comments1Click();
    // The memo's text is kept as one entry per line.
    EXPECT_EQ(recorder->reportInformation(), (QStringList{QStringLiteral("Line one"), QStringLiteral("Line two")}));
}

TEST_F(TrendMeasure, CursorScreenshot)
{
    // Runs only when pictures are wanted.
    if (qEnvironmentVariableIsEmpty("ZRV_SCREENSHOT_DIR"))
        GTEST_SKIP() << "only with ZRV_SCREENSHOT_DIR";
    plotStandard(true);
    recorder->legendBox()->setChecked(true);
    // The cursor set on sample 64, with the legend showing, for the picture.
    clickChart(Qt::LeftButton, timeOf(64));
    saveShot(*recorder, QStringLiteral("trend_cursor.png"));
}

} // namespace
} // namespace zrv

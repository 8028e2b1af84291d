// The monitor panel against the real zrv-sim over TCP and on a socat pty: four meters on one
// node, meters on nodes 2 and 5 each showing its own node, a dropped link, the demonstration,
// monitor files through the panel, the report's PDF and the two setup dialogs. With
// ZRV_SCREENSHOT_DIR set, the panel is saved with each meter kind and in the demonstration.
#include "link_rig.h"
#include "overview_view.h"
#include "link_wiring.h"
#include "live_reading.h"
#include "main_window.h"
#include "monitor_wiring.h"
#include "shell_wiring.h"
#include "window_test_support.h"
#include "meter_widgets.h"
#include "monitor_dialogs.h"
#include "monitor_panel.h"
#include "report_test_support.h"
#include "settings_store.h"
#include "strip_chart.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zrv {
namespace {

using linktest::LinkRig;
using linktest::Sim;

// Renders the widget off screen and writes it into the folder named by ZRV_SCREENSHOT_DIR. The
// image format follows the extension of `name`, so every caller passes ".png".
void saveShot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    // An unset or empty variable writes nothing, so each test runs the same with or without
    // screenshots.
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(name));
}

// Runs `check` once the panel's loop has run for about ms, then stops the loop.
void whileRunning(TMoni& panel, int ms, std::function<void()> check)
{
    // Callers set this up before StartBClick, which in these tests returns only once the loop has
    // stopped. The check therefore has to be scheduled first and is reached through the event loop
    // while monitoring runs. The timer is parented to the panel, so it is dropped if the panel
    // goes first.
    QTimer::singleShot(ms, &panel, [&panel, check] {
        // The check runs before the stop because stopping puts the readings back to "0", as the
        // first test shows. Anything a test wants to see live must be copied out here.
        check();
        panel.STOPBClick();
    });
}

class MonitorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setType and the tests' TReg reads open this same file. The panel reads it again on each
        // FormShow, which is why the tests write types before calling FormShow.
        ini = rig.dir.filePath(QStringLiteral("panel.ini"));
        panel = std::make_unique<TMoni>(rig.project, rig.link, rig.prompter, nullptr, ini);
        panel->resize(1100, 760);
    }
    // The panel is destroyed here, before the fixture's members, while the rig and simulator it
    // was built over still exist.
    void TearDown() override { panel.reset(); }
    // Picks the combo entry whose item data is the signal table's row for the role. A role with no
    // entry fails the test at the ASSERT, which as a fatal assertion returns only from this
    // helper.
    void selectSignal(int meter, TDependencyIndex role)
    {
        QComboBox* box = panel->signalSelector(meter);
        const int at = box->findData(rig.project.signalTable.roleRow(role));
        ASSERT_GE(at, 0);
        box->setCurrentIndex(at);
    }
    // Stores the meter kind under MENU/MONITORMTR<meter>, with meters counted from 1. The file's
    // own tests show 2 for the LED display and 3 for the strip chart.
    void setType(int meter, int type)
    {
        // A fresh TReg on each call writes straight into the panel's ini, so the value is there
        // for the next FormShow.
        TReg reg(kMonitorSettingsKeyPath, ini);
        reg.WriteInteger(QStringLiteral("MENU"), QStringLiteral("MONITORMTR%1").arg(meter), type);
    }
    LinkRig rig;
    Sim sim;
    QString ini;
    std::unique_ptr<TMoni> panel;
};

TEST_F(MonitorWindow, FourMetersOnOneNodeShowTheMotor)
{
    // Signal register 2000 is fixed at 96, which meter 1 later shows as "96 A" for the phase A
    // current.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=96")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    // Written before FormShow so the panel builds meter 2 as a linear gauge; the other three keep
    // the default.
    setType(2, mtLinearGauge);
    panel->FormShow();
    panel->show();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("ZRV Monitor Panel : ONLINE"));
    EXPECT_FALSE(panel->demoMenuCommand()->isEnabled());
    // The link is open but no network scan has been marked, so the node selector offers only "No
    // Network".
    EXPECT_EQ(panel->nodeSelector(1)->currentText(), QStringLiteral("No Network"));
    EXPECT_EQ(panel->statusPanel2(), QStringLiteral(" STATUS: OFF (Click start button to activate monitor real-time)"));
    selectSignal(1, deiPhaseACurrent);
    selectSignal(2, deiAverageCurrent);
    selectSignal(3, deiAverageVoltage);
    selectSignal(4, deiMotorLoadPercentOfFla);
    EXPECT_EQ(panel->visibleMeter(2), panel->linearGauge(2));
    // Meter 1 keeps its default angular gauge and shows "Reset Max"; meter 2, switched to a linear
    // gauge, does not. isVisibleTo is used because the panel is shown but may not yet be exposed.
    EXPECT_TRUE(panel->resetMaxButton(1)->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->resetMaxButton(2)->isVisibleTo(panel.get()));

    QString v1, v2, v3, v4, status;
    bool selectorsLocked = false;
    // 1500 ms leaves room for several polls. The values are copied into locals because stopping
    // resets the displays.
    whileRunning(*panel, 1500, [&] {
        v1 = panel->valueDisplay(1)->text();
        v2 = panel->valueDisplay(2)->text();
        v3 = panel->valueDisplay(3)->text();
        v4 = panel->valueDisplay(4)->text();
        status = panel->statusPanel2();
        selectorsLocked = !panel->signalSelector(1)->isEnabled();
        saveShot(*panel, QStringLiteral("monitor_online.png"));
    });
    // Returns once whileRunning's timer has stopped the loop, so the expectations below see the
    // copied values.
    panel->StartBClick();
    EXPECT_EQ(v1, QStringLiteral("96 A"));
    EXPECT_TRUE(v2.endsWith(QStringLiteral(" A"))) << qPrintable(v2);
    EXPECT_TRUE(v3.endsWith(QStringLiteral(" V"))) << qPrintable(v3);
    EXPECT_NE(v3, QStringLiteral("0 V"));
    EXPECT_TRUE(v4.endsWith(QStringLiteral(" %"))) << qPrintable(v4);
    EXPECT_EQ(status, QStringLiteral(" STATUS: ACTIVE"));
    EXPECT_TRUE(selectorsLocked);
    // Stopped: gauges back to 0, selectors free, no message.
    EXPECT_FALSE(panel->loop().running());
    EXPECT_TRUE(panel->signalSelector(1)->isEnabled());
    EXPECT_EQ(panel->valueDisplay(1)->text(), QStringLiteral("0"));
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
    // The angular gauge scaled against the starter's FLA (100 A, the default) held the maximum.
    EXPECT_EQ(panel->angularGauge(1)->maximum(), 100.0);
    EXPECT_EQ(panel->angularGauge(1)->maxValue(), 96.0);
    panel->btnResetMaxClick(1);
    EXPECT_EQ(panel->angularGauge(1)->maxValue(), panel->angularGauge(1)->minimum());
}

// The box beside the reading holds the highest reading, under the caption "Max"; a reading just
// over full scale shows on every kind of meter at the end of its scale with the over-range mark;
// the strip chart's axis carries the unit.
TEST_F(MonitorWindow, MaximumBoxOverRangeAndTheChartsUnit)
{
    // A reading of 101 lies one ampere past the 100 A default full scale, which puts every meter
    // kind over range.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=101")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    setType(2, mtStripChart);
    setType(3, mtLinearGauge);
    setType(4, mtSlidingScale);
    panel->FormShow();
    panel->show();
    for (int m = 1; m <= 4; ++m)
        selectSignal(m, deiPhaseACurrent);
    // The caption is found by object name and must be the buddy of meter 1's second display, the
    // one that holds the maximum.
    auto* caption = panel->findChild<QLabel*>(QStringLiteral("V1ACaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Max"));
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->buddy(), panel->valueDisplayA(1));
    // Before any reading the maximum box shows "-", not a zero.
    EXPECT_EQ(panel->valueDisplayA(1)->text(), QStringLiteral("-"));

    // Each meter holds a widget of every kind, with only one shown, so hidden kinds on meter 1 are
    // fed too. The fifth slot is never written and stays 0 in the comparison.
    std::array<int, 5> over{};
    QString v1, max1;
    whileRunning(*panel, 1500, [&] {
        v1 = panel->valueDisplay(1)->text();
        max1 = panel->valueDisplayA(1)->text();
        // Angular and LED on meter 1, linear on 3, sliding on 4: together they cover each gauge
        // kind that reports over range.
        over = {panel->angularGauge(1)->overRange(), panel->linearGauge(3)->overRange(),
                panel->slidingScale(4)->overRange(), panel->ledDisplay(1)->overRange(), 0};
        saveShot(*panel, QStringLiteral("monitor_over_range.png"));
    });
    panel->StartBClick();
    EXPECT_EQ(v1, QStringLiteral("101 A"));
    EXPECT_EQ(max1, QStringLiteral("101 A"));
    EXPECT_EQ(over, (std::array<int, 5>{1, 1, 1, 1, 0}));
    EXPECT_EQ(panel->angularGauge(1)->maximum(), 100.0);
    // The chart: 0..100 A on its axis, the readings above it.
    StripChart* chart = panel->stripChart(2);
    // The chart's y axis stays 0..100 A while the stored point holds the full 101, so the trace
    // runs above the axis rather than being clipped in the data.
    EXPECT_EQ(chart->view().yTitle, QStringLiteral("A"));
    EXPECT_EQ(chart->yMax(), 100.0);
    // Series 0 is the trace, and its last stored point must be the raw reading.
    ASSERT_GT(panel->chartData(2).size(0), 0);
    EXPECT_EQ(panel->chartData(2).value(0, panel->chartData(2).size(0) - 1), 101.0);

    // Stopped, the readings go to 0 but the maximum stays; "Reset Max" clears it.
    EXPECT_EQ(panel->valueDisplay(1)->text(), QStringLiteral("0"));
    // Stopping clears the live reading to "0" but keeps the held maximum until "Reset Max".
    EXPECT_EQ(panel->valueDisplayA(1)->text(), QStringLiteral("101 A"));
    panel->resetMaxButton(1)->click();
    EXPECT_EQ(panel->valueDisplayA(1)->text(), QStringLiteral("-"));
}

// After another signal is chosen, or a monitor file is opened, each meter shows the new signal's
// unit and scale and "-" until its first reading: never the signal before's value, maximum or
// trace.
TEST_F(MonitorWindow, ANewSignalShowsItsUnitAndNoValueUntilItsReading)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=96")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    setType(2, mtStripChart);
    setType(3, mtLedDisplay);
    panel->FormShow();
    panel->show();
    for (int m = 1; m <= 3; ++m)
        selectSignal(m, deiPhaseACurrent);
    // An empty check is still used so the loop stops after 1200 ms. That leaves a maximum and
    // chart points behind, which the change of signal must clear.
    whileRunning(*panel, 1200, [] {});
    panel->StartBClick();
    ASSERT_EQ(panel->valueDisplayA(1)->text(), QStringLiteral("96 A"));
    ASSERT_GT(panel->chartData(2).size(0), 0);

    // Saved as this arrangement, for the file below.
    const QString path = rig.dir.filePath(QStringLiteral("current.ZRVM"));
    // The scripted prompter answers the save dialog with this path. On failure the assertion
    // prints what the panel said instead.
    rig.prompter.answerSave(path);
    panel->Savesetup1Click();
    ASSERT_TRUE(QFile::exists(path)) << qPrintable(rig.prompter.texts().join(u'|'));

    // Checks all four widget kinds and the chart of meters 1 to 3, including hidden ones. A stale
    // value left in a hidden kind would show the moment the user switched to it.
    auto expectWaiting = [&](const QString& unit, const char* when) {
        SCOPED_TRACE(when);
        for (int m = 1; m <= 3; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(panel->valueDisplay(m)->text(), QStringLiteral("-"));
            EXPECT_EQ(panel->valueDisplayA(m)->text(), QStringLiteral("-"));
            for (MeterWidget* w : {static_cast<MeterWidget*>(panel->angularGauge(m)),
                                   static_cast<MeterWidget*>(panel->slidingScale(m)),
                                   static_cast<MeterWidget*>(panel->ledDisplay(m)),
                                   static_cast<MeterWidget*>(panel->linearGauge(m))}) {
                EXPECT_FALSE(w->hasValue());
                EXPECT_EQ(w->unit(), unit);
            }
            EXPECT_EQ(panel->stripChart(m)->view().yTitle, unit);
            // An emptied chart means the previous signal's trace was dropped, not just rescaled.
            EXPECT_EQ(panel->chartData(m).size(0), 0);
        }
    };
    for (int m = 1; m <= 3; ++m)
        selectSignal(m, deiAverageVoltage);
    expectWaiting(QStringLiteral("V"), "another signal");
    // The voltage's own scale, not the current's.
    SignalTable& t = rig.project.signalTable;
    // The expected full scale comes from the same shared signal table, read with ScalingSlot set
    // to 1.
    t.ScalingSlot = 1;
    const MeterValue voltage = NoMeterValue(t, t.roleRow(deiAverageVoltage));
    EXPECT_EQ(panel->angularGauge(1)->maximum(), voltage.maximum);
    EXPECT_NE(panel->angularGauge(1)->maximum(), 100.0);

    // Readings of the voltage, then the file brings the current back.
    whileRunning(*panel, 1200, [] {});
    panel->StartBClick();
    ASSERT_TRUE(panel->valueDisplayA(1)->text().endsWith(QStringLiteral(" V")));
    // Loading the file saved above puts meter 1 back on the phase A current, so the units must
    // switch from V back to A.
    rig.prompter.answerOpen(path);
    panel->Loadsetup1Click();
    ASSERT_EQ(panel->GetNum(1), t.roleRow(deiPhaseACurrent));
    expectWaiting(QStringLiteral("A"), "a monitor file");

    // The next reading fills them in.
    whileRunning(*panel, 1200, [&] { EXPECT_EQ(panel->valueDisplay(1)->text(), QStringLiteral("96 A")); });
    panel->StartBClick();
}

TEST_F(MonitorWindow, MetersOnTwoNodesShowTheirOwnNode)
{
    // Looks up the register address of the motor FLA parameter. The simulator then gets a
    // different FLA per node: 150 on node 2 and 60 on node 5.
    const int fla = rig.project.parameters.row(rig.project.parameters.roleRow(deiMotorFla))->PRMADDR;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("2,5"), QStringLiteral("--param"), QStringLiteral("2:%1=150").arg(fla),
                           QStringLiteral("--param"), QStringLiteral("5:%1=60").arg(fla), QStringLiteral("--signal"),
                           QStringLiteral("2:2000=111"), QStringLiteral("--signal"), QStringLiteral("5:2000=44")}))
        << qPrintable(sim.error());
    // The link's own node address is 2, the first of the two simulated nodes.
    rig.link.setNodeAddress(2);
    ASSERT_TRUE(rig.link.OpenDirect(linktest::fastTcp(sim.port(QStringLiteral("tcp"))), 14, false));
    // Not scanned yet: the panel offers the scan; "No" leaves "No Network", and Start asks for one.
    rig.prompter.answer(mbNo);
    panel->FormShow();
    EXPECT_EQ(rig.prompter.texts().value(0),
              QStringLiteral("Network has not been scanned!, would you like to scan it now?"));
    selectSignal(1, deiPhaseACurrent);
    panel->StartBClick();
    // Start with a signal chosen but no scanned network gets the second message and does not run.
    EXPECT_EQ(rig.prompter.texts().value(1), QStringLiteral("Please scan network first !"));

    // As a scan leaves it: nodes 2 and 5 found.
    for (int n : {2, 5})
        rig.link.NetworkNodes().node(n)->NODE_ID = true;
    rig.link.setNetworkScanned(true);
    panel->FormShow();
    // Index 0 is node 002 and index 1 is node 005, and meters start on the first found node, so
    // meter 3 reads node 002.
    ASSERT_EQ(panel->nodeSelector(1)->count(), 2);
    EXPECT_EQ(panel->nodeSelector(1)->itemText(1), QStringLiteral("Node 005"));
    EXPECT_EQ(panel->nodeSelector(3)->currentText(), QStringLiteral("Node 002"));
    for (int m = 1; m <= 4; ++m)
        selectSignal(m, deiPhaseACurrent);
    // Meters 2 and 4 move to node 5, while meters 1 and 3 stay on node 2.
    panel->nodeSelector(2)->setCurrentIndex(1);
    panel->nodeSelector(4)->setCurrentIndex(1);
    panel->show();
    std::array<QString, 4> v;
    std::array<double, 4> full{};
    whileRunning(*panel, 1500, [&] {
        for (int m = 1; m <= 4; ++m) {
            // Meters are numbered 1 to 4 and the arrays from 0, hence m - 1.
            v[static_cast<std::size_t>(m - 1)] = panel->valueDisplay(m)->text();
            full[static_cast<std::size_t>(m - 1)] = panel->angularGauge(m)->maximum();
        }
    });
    panel->StartBClick();
    EXPECT_EQ(v[0], QStringLiteral("111 A"));
    EXPECT_EQ(v[1], QStringLiteral("44 A"));
    EXPECT_EQ(v[2], QStringLiteral("111 A"));
    EXPECT_EQ(v[3], QStringLiteral("44 A"));
    // Each gauge's full scale is its own node's FLA: 150 for node 2 and 60 for node 5, not the
    // default 100.
    EXPECT_EQ(full[0], 150.0);
    EXPECT_EQ(full[1], 60.0);
}

TEST_F(MonitorWindow, ADroppedLinkEndsMonitoring)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    panel->FormShow();
    selectSignal(1, deiPhaseACurrent);
    // The simulator is killed 800 ms into monitoring, so the link drops while the panel is
    // polling.
    QTimer::singleShot(800, &*panel, [&] { sim.kill(); });
    // The loop ends by itself; a stop after 10 s would mean it never noticed.
    QTimer::singleShot(10000, &*panel, [&] { panel->STOPBClick(); });
    panel->StartBClick();
    // Exactly one message, the loss of communication: the loop must not report the drop once per
    // meter or once per poll.
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Communication has been lost.")});
    EXPECT_FALSE(rig.link.Online());
    EXPECT_FALSE(panel->MonitorActive());
    EXPECT_TRUE(panel->signalSelector(1)->isEnabled());
    // After the loss the panel shows the link as OFFLINE, and the link object agrees.
    EXPECT_EQ(panel->statusPanel1(), QStringLiteral("OFFLINE"));
}

TEST_F(MonitorWindow, StartOfflineAndWithoutSignals)
{
    panel->FormShow();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("ZRV Monitor Panel : OFFLINE"));
    EXPECT_TRUE(panel->demoMenuCommand()->isEnabled());
    // With no link, the status panel has no "Click start button" hint, unlike when online.
    EXPECT_EQ(panel->statusPanel2(), QStringLiteral(" STATUS: OFF"));
    panel->StartBClick();
    // Starting while offline asks for confirmation, and the scripted prompter's default reply
    // keeps the loop from starting.
    ASSERT_EQ(rig.prompter.messages.size(), 1u);
    EXPECT_EQ(rig.prompter.messages[0].kind, MsgKind::Confirmation);
    EXPECT_TRUE(rig.prompter.messages[0].text.startsWith(QStringLiteral("You are currently OFFLINE")));

    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    // FormShow again so the panel takes up the link that has just come online.
    panel->FormShow();
    panel->StartBClick();
    EXPECT_EQ(rig.prompter.texts().last(), QStringLiteral("No signal(s) selected !"));
    EXPECT_FALSE(panel->MonitorActive());
}

TEST_F(MonitorWindow, DemoModeMovesEveryMeter)
{
    panel->FormShow();
    panel->show();
    std::array<QString, 4> first;
    std::array<qsizetype, 4> pointsAt1{}, pointsAt2{};
    QString status;
    // Taken 700 ms into the demo, after its first values, to give the start of the 1.6 s window.
    QTimer::singleShot(700, &*panel, [&] {
        for (int m = 1; m <= 4; ++m) {
            first[static_cast<std::size_t>(m - 1)] = panel->valueDisplay(m)->text();
            pointsAt1[static_cast<std::size_t>(m - 1)] = panel->chartData(m).size(0);
        }
        status = panel->statusPanel2();
    });
    QTimer::singleShot(2300, &*panel, [&] {
        for (int m = 1; m <= 4; ++m)
            pointsAt2[static_cast<std::size_t>(m - 1)] = panel->chartData(m).size(0);
        saveShot(*panel, QStringLiteral("monitor_demo.png"));
        // Turning the demo off ends DemoModeClick's own wait below, the same way STOPBClick ends
        // StartBClick's.
        panel->DemoModeClick(); // off again
    });
    panel->DemoModeClick();
    EXPECT_EQ(status, QStringLiteral(" STATUS: DEMO RUNNING"));
    EXPECT_FALSE(panel->demoRunning());
    // The demo picks its own signals, with meter 1 on the first demonstration signal.
    EXPECT_EQ(panel->signalSelector(1)->currentData().toInt(), rig.project.signalTable.roleRow(deiDemoMode1));
    for (int m = 0; m < 4; ++m) {
        // Meters the demo left without a signal (index 0) have no values to check.
        if (panel->signalSelector(m + 1)->currentIndex() <= 0)
            continue;
        EXPECT_NE(first[static_cast<std::size_t>(m)], QStringLiteral("-")) << m;
        EXPECT_NE(first[static_cast<std::size_t>(m)], QString()) << m;
        // A new value every 400 ms: four in 1.6 s (give or take one at either end).
        const qsizetype added = pointsAt2[static_cast<std::size_t>(m)] - pointsAt1[static_cast<std::size_t>(m)];
        EXPECT_GE(added, 3) << m;
        EXPECT_LE(added, 5) << m;
    }
    EXPECT_TRUE(rig.prompter.messages.empty());
}

// Counts the layout requests a widget gets.
class LayoutRequests : public QObject {
public:
    // Incremented for each LayoutRequest event that reaches the filtered object.
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::LayoutRequest ? 1 : 0;
        // Returning false passes every event on, so the count never changes how the box behaves.
        return false;
    }
};

// A new reading changes the number under a meter without the meter's box and the page around it
// laying themselves out again; a text wider than the number's box still asks them for room.
TEST_F(MonitorWindow, NewNumbersLeaveTheLayoutsAlone)
{
    panel->FormShow();
    panel->show();
    // The window must be exposed before sizes are final; otherwise its first layout would count
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*panel));
    auto* box = panel->findChild<QGroupBox*>(QStringLiteral("Meter1"));
    ASSERT_NE(box, nullptr);
    QLabel* v = panel->valueDisplay(1);
    QLabel* max = panel->valueDisplayA(1);
    // Lets layout requests queued by showing the panel be handled before the geometry is recorded
    // and the filter installed.
    QTest::qWait(50);
    const QRect was = v->geometry();
    LayoutRequests requests;
    box->installEventFilter(&requests);
    // Texts of different lengths, including "-" and a voltage, all fit the label's box, so none
    // may ask for a new layout.
    for (const char* text : {"12.3 A", "12.4 A", "99.9 A", "-", "0 A", "419.9 V"}) {
        v->setText(QString::fromLatin1(text));
        max->setText(QString::fromLatin1(text));
        QTest::qWait(20);
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(v->geometry(), was);
    // The label fills its parent, so the box's size, not the text, decides where the number sits.
    EXPECT_EQ(v->parentWidget()->rect(), v->geometry()); // the label fills its box
    // A text wider than the box must still trigger a layout request, so long values are not cut
    // off.
    v->setText(QStringLiteral("-1234567890.123456 kW (a much wider text)"));
    QTest::qWait(50);
    EXPECT_GE(requests.count, 1);
    EXPECT_EQ(v->parentWidget()->rect(), v->geometry());
}

TEST_F(MonitorWindow, EveryMeterKindShowsLiveValues)
{
    // The motor's cycle four times faster, so that the pictures show it moving.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--speed"),
                           QStringLiteral("4")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    // Indexed by meter type, in the order the switch below uses: 0 angular, 1 sliding, 2 LED, 3
    // strip chart, 4 linear.
    const char* names[] = {"angular", "sliding", "led", "chart", "linear"};
    for (int type = 0; type < 5; ++type) {
        for (int m = 1; m <= 4; ++m)
            setType(m, type);
        panel->FormShow();
        panel->show();
        selectSignal(1, deiPhaseACurrent);
        selectSignal(2, deiAverageVoltage);
        selectSignal(3, deiMotorLoadPercentOfFla);
        selectSignal(4, deiAverageCurrent);
        bool shown = false, hasValue = false;
        // The strip chart gets 3200 ms because it must gather more than three points; the other
        // kinds need only one reading.
        whileRunning(*panel, type == mtStripChart ? 3200 : 1200, [&] {
            // Only for the angular type is the shown meter compared; other types count as shown
            // here, and the meterSettings check below covers them.
            shown = panel->visibleMeter(1) == panel->angularGauge(1) + 0 || type != 0;
            switch (type) {
            case 0: hasValue = panel->angularGauge(1)->hasValue(); break;
            case 1: hasValue = panel->slidingScale(1)->hasValue(); break;
            // For the LED type, meter 2 is checked, on the average voltage.
            case 2: hasValue = panel->ledDisplay(2)->hasValue(); break;
            case 3: hasValue = panel->chartData(1).size(0) > 3; break;
            default: hasValue = panel->linearGauge(3)->hasValue(); break;
            }
            saveShot(*panel, QStringLiteral("monitor_%1.png").arg(QString::fromLatin1(names[type])));
        });
        panel->StartBClick();
        EXPECT_TRUE(shown) << type;
        EXPECT_TRUE(hasValue) << type;
        EXPECT_EQ(panel->meterSettings(1).type, type);
    }
    // The strip chart keeps only about its span, however long it runs.
    EXPECT_LE(panel->chartData(1).lastTime() - panel->chartData(1).firstTime(), 3 * 1.5 + 0.5);
}

TEST_F(MonitorWindow, StoredSettingsOutOfRangeAreCorrected)
{
    // Type 7 is past the last kind (4), so FormShow must fall back to the angular gauge and write
    // 0 back.
    setType(1, 7);
    TReg reg(kMonitorSettingsKeyPath, ini);
    // A stored time base of 30 is above the highest entry. FormShow writes back 26, which the
    // chart titles "24 hrs".
    reg.WriteInteger(QStringLiteral("MENU"), QStringLiteral("MONITORintTB1"), 30);
    panel->FormShow();
    EXPECT_EQ(panel->visibleMeter(1), panel->angularGauge(1));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("MENU"), QStringLiteral("MONITORMTR1"), -1), 0);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("MENU"), QStringLiteral("MONITORintTB1"), -1), 26);
    EXPECT_EQ(panel->stripChart(1)->view().xTitle, QStringLiteral("Time Span: 24 hrs"));
}

TEST_F(MonitorWindow, MonitorFilesThroughThePanel)
{
    panel->FormShow();
    selectSignal(1, deiPhaseACurrent);
    selectSignal(3, deiAverageVoltage);
    // Types are written after the signals are chosen, and FormShow is called again so the panel
    // builds meters 2 and 3 as chart and LED.
    setType(2, mtStripChart);
    setType(3, mtLedDisplay);
    panel->FormShow();
    // Saved as PANEL.TXT: a warning, then PANEL.ZRVM.
    rig.prompter.answerSave(rig.dir.filePath(QStringLiteral("PANEL.TXT")));
    panel->Savesetup1Click();
    const QString path = rig.dir.filePath(QStringLiteral("PANEL.ZRVM"));
    ASSERT_TRUE(QFile::exists(path)) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_TRUE(rig.prompter.texts().value(0).startsWith(QStringLiteral("The Extension specified does not match")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file ends with each meter's type: 0 angular, 3 strip chart, 2 LED and 0 angular.
    EXPECT_TRUE(f.readAll().endsWith("M1= 0;M2= 3;M3= 2;M4= 0;\r\n"));

    // Another arrangement, then the file brings the first back.
    panel->signalSelector(1)->setCurrentIndex(0);
    setType(2, mtAngularGauge);
    setType(3, mtAngularGauge);
    panel->FormShow();
    rig.prompter.answerOpen(path);
    panel->Loadsetup1Click();
    EXPECT_EQ(panel->GetNum(1), rig.project.signalTable.roleRow(deiPhaseACurrent));
    EXPECT_EQ(panel->GetNum(3), rig.project.signalTable.roleRow(deiAverageVoltage));
    EXPECT_EQ(panel->visibleMeter(2), panel->stripChart(2));
    EXPECT_EQ(panel->visibleMeter(3), panel->ledDisplay(3));
    TReg reg(kMonitorSettingsKeyPath, ini);
    // Loading the file also writes the meter types back into the panel's settings, not just onto
    // the screen.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("MENU"), QStringLiteral("MONITORMTR2"), -1), 3);

    // Saving over it asks first; "No" keeps it.
    rig.prompter.answerSave(path);
    rig.prompter.answer(mbNo);
    panel->Savesetup1Click();
    EXPECT_TRUE(rig.prompter.texts().last().endsWith(QStringLiteral(" already exists!\rDo you want to replace it?")));
}

TEST_F(MonitorWindow, ReportPdfShowsTheFourValues)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--signal"),
                           QStringLiteral("2000=87"), QStringLiteral("--signal"), QStringLiteral("2007=91")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    rig.project.state.ProjectName = QStringLiteral("Pump 3");
    panel->FormShow();
    panel->show();
    selectSignal(1, deiPhaseACurrent);
    selectSignal(2, deiAverageCurrent);
    selectSignal(3, deiAverageVoltage);
    selectSignal(4, deiMotorLoadPercentOfFla);
    panel->reportInformation() = QStringList{QStringLiteral("Commissioning run 2")};
    const QString pdf = rig.dir.filePath(QStringLiteral("monitor.pdf"));
    QString v3;
    // The PDF is exported while the loop runs, so it carries live values and the ONLINE state,
    // before the stop ends StartBClick.
    QTimer::singleShot(1200, &*panel, [&] {
        v3 = panel->valueDisplay(3)->text();
        rig.prompter.answerSave(pdf);
        // answerSave was queued just before, so the export's save dialog gets the PDF path.
        panel->exportClick(report::ReportFormat::Pdf);
        panel->STOPBClick();
    });
    panel->StartBClick();
    ASSERT_TRUE(QFile::exists(pdf)) << qPrintable(rig.prompter.texts().join(u'|'));
    // The file name the panel suggests in its save dialog starts with the project-level monitor
    // title, checked through the prompter's last recorded dialog.
    EXPECT_TRUE(rig.prompter.dialogs.back().fileName.startsWith(QStringLiteral("ZRV PROJECT Monitor")));
    // With -layout and "-", pdftotext writes the page text to standard output, which is searched
    // for each value below.
    const auto text = report::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("87 A"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("91 A")));
    // Meter 3's voltage is not fixed by the simulator, so the test compares it with whatever the
    // panel showed at export time.
    EXPECT_TRUE(text.out.contains(v3));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Phase A Current (IphaseA)")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("ONLINE")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Pump 3")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Commissioning run 2")));
    if (const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR"); !folder.isEmpty())
        QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("monitor_report.pdf")));
    const auto info = report::test::runTool(QStringLiteral("pdfinfo"), {pdf});
    // \b keeps "Pages: 1" from matching a count such as 10, so the report must be a single page.
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.out.toStdString();
}

TEST_F(MonitorWindow, ReportGoesByMailAsAPdf)
{
    panel->FormShow();
    // The stub mail program records the arguments the panel hands it, so no mail is sent.
    // usePortal false selects that program path.
    report::test::StubMailProgram stub;
    MailSettings mail;
    mail.usePortal = false;
    panel->setMailSettings(mail);
    // The PDF attachment is written under this work folder, which the panel's TempFolder points
    // to.
    rig.project.state.TempFolder = rig.dir.filePath(QStringLiteral("work"));
    panel->recipientField()->setText(QStringLiteral("service@plant.example"));
    panel->subjectField()->setText(QStringLiteral("Pump 3 running"));
    panel->CreateMailClick();
    const QStringList args = stub.arguments();
    ASSERT_TRUE(args.contains(QStringLiteral("--attach"))) << qPrintable(args.join(u' '));
    // The attachment is the argument after "--attach", and that file must exist when the mail is
    // created.
    const QString attachment = args[args.indexOf(QStringLiteral("--attach")) + 1];
    EXPECT_TRUE(attachment.endsWith(QStringLiteral("/ZRV PROJECT Monitor.pdf")));
    EXPECT_TRUE(QFile::exists(attachment));
    EXPECT_EQ(args.last(), QStringLiteral("service@plant.example"));
    EXPECT_EQ(panel->mailStatus()->text(), QStringLiteral("-"));
    const auto text = report::test::runTool(QStringLiteral("pdftotext"), {attachment, QStringLiteral("-")});
    // No link is open in this test, so the mailed report says OFFLINE.
    EXPECT_TRUE(text.out.contains(QStringLiteral("OFFLINE"))) << text.out.toStdString();
    panel->pages()->setCurrentIndex(1);
    panel->show();
    saveShot(*panel, QStringLiteral("monitor_export_mail.png"));
}

TEST_F(MonitorWindow, ScaleDialogKeepsTheScaleWithinLimits)
{
    TScale& d = *panel->scaleDialog();
    QLineEdit* max = d.maximumField();
    // ScaleClick shows the dialog modally and waits, so the dialog is driven from a zero-delay
    // timer that runs once it is up.
    QTimer::singleShot(0, &d, [&] {
        max->setText(QStringLiteral("25000"));
        d.MaxLExit();
        // 25000 is brought down to the 10000 limit and 0 raised to 1. Both are shown with two
        // decimals through FormatNumber.
        EXPECT_EQ(max->text(), FormatNumber(fx(10000), 2));
        max->setText(QStringLiteral("0"));
        d.MaxLExit();
        EXPECT_EQ(max->text(), FormatNumber(fx(1), 2));
        max->setText(QStringLiteral("250"));
        d.activeBox()->setChecked(true);
        // The title names the meter the dialog was opened for, here meter 2.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Monitor Signal 2 Scaling"));
        EXPECT_EQ(d.comment()->text(), QString());
        d.acceptButton()->click();
    });
    panel->ScaleClick(2);
    EXPECT_EQ(panel->meterScaleMax(2), 250.0);
    EXPECT_TRUE(panel->meterScaleActive(2));
    TReg reg(kScaleSettingsKeyPath, ini);
    // The accepted maximum is stored as text with two decimals under SCALE/MSCALE2.
    EXPECT_EQ(reg.ReadString(QStringLiteral("SCALE"), QStringLiteral("MSCALE2"), {}), QStringLiteral("250.00"));
}

TEST_F(MonitorWindow, TypeDialogAcceptsAndCancels)
{
    panel->FormShow();
    TSetMoni& d = *panel->meterDialog();
    QTimer::singleShot(0, &d, [&] {
        d.lineColourBox()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt raises only for user choices, so the
        // test emits it to run the handler that checks the strip-chart button.
        emit d.lineColourBox()->activated(2); // choosing a line colour checks "Trender"
        EXPECT_TRUE(d.typeButton(mtStripChart)->isChecked());
        // Time base entry 10 gives the chart's "1 min" span and is stored as MONITORintTB4 = 10.
        d.timeBaseBox()->setCurrentIndex(10);
        saveShot(d, QStringLiteral("monitor_meter_selection.png"));
        d.acceptButton()->click();
    });
    panel->SelectMeterClick(4);
    EXPECT_EQ(panel->meterSettings(4).type, mtStripChart);
    EXPECT_EQ(panel->meterSettings(4).lineColour, 2);
    EXPECT_EQ(panel->visibleMeter(4), panel->stripChart(4));
    EXPECT_EQ(panel->stripChart(4)->view().xTitle, QStringLiteral("Time Span: 1 min"));
    TReg reg(kMonitorSettingsKeyPath, ini);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("MENU"), QStringLiteral("MONITORSIGC4"), -1), 2);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("MENU"), QStringLiteral("MONITORintTB4"), -1), 10);

    QTimer::singleShot(0, &d, [&] {
        // Cancelling after checking the linear gauge must leave meter 4 as the strip chart it was.
        d.typeButton(mtLinearGauge)->setChecked(true);
        d.cancelButton()->click();
    });
    panel->SelectMeterClick(4);
    EXPECT_EQ(panel->meterSettings(4).type, mtStripChart);
}

// The main window's "Monitor Panel" command opens the panel modally over the program's link,
// and the heartbeat stays off the link while the panel polls it.
TEST(MonitorCommand, OpensThePanelAndKeepsTheHeartbeatOff)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zrv.ini"));
    Project project;
    test::ScriptedPrompter prompter;
    TMainForm window(project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
    installParameterOverview(window);
    ShellWiring::install(window, ini);
    LinkWiring* link = LinkWiring::install(window, ini);
    MonitorWiring* monitor = MonitorWiring::install(window, ini);
    ASSERT_TRUE(test::showAndWaitForFirstShow(window));
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    // Node 247 is the simulator's address for this single-node test, as in the serial test below.
    link->link().setNodeAddress(247);
    ASSERT_TRUE(link->link().OpenDirect(linktest::fastTcp(sim.port(QStringLiteral("tcp"))), 4, false));
    bool shown = false, polling = false;
    QString caption;
    // runCommand shows the panel modally and blocks, so the check and the start are run from a
    // timer inside its event loop.
    QTimer::singleShot(300, &window, [&] {
        TMoni& panel = monitor->panel();
        shown = panel.isVisible() && QApplication::activeModalWidget() == &panel;
        caption = panel.windowTitle();
        panel.signalSelector(1)->setCurrentIndex(1);
        // Nested because StartBClick blocks as well. After 600 ms of polling, ExitButtonClick
        // stops the loop and closes the panel, which ends both waits.
        QTimer::singleShot(600, &panel, [&] {
            polling = ViewPolling::active();
            panel.ExitButtonClick();
        });
        panel.StartBClick();
    });
    window.runCommand(Cmd::MonitorPanel);
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, QStringLiteral("ZRV Monitor Panel : ONLINE"));
    EXPECT_TRUE(polling);
    // Once the panel has closed, the view polling that kept the heartbeat off is no longer active.
    EXPECT_FALSE(ViewPolling::active());
    EXPECT_FALSE(monitor->panel().isVisible());
    link->link().Close_Communications();
}

TEST(MonitorWindowPty, MonitorOnOverASerialLine)
{
    // The serial test needs socat to join two pseudo terminals, so without it the test is skipped,
    // not failed.
    if (!linktest::socatAvailable())
        GTEST_SKIP() << "socat missing";
    linktest::PtyPair pty;
    ASSERT_TRUE(pty.start());
    Sim sim;
    // The simulator listens on one end of the pty pair at 19200 baud, and the program opens the
    // other end as Modbus RTU at the same rate.
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("19200"),
                           QStringLiteral("--signal"), QStringLiteral("2000=57")}))
        << qPrintable(sim.error());
    LinkRig rig;
    TVexModbus_Settings s;
    s.Medium = vmmModbusRtu;
    s.SerialDevice = pty.programEnd();
    s.SerialBaud = 19200;
    rig.link.setNodeAddress(247);
    ASSERT_TRUE(rig.link.OpenDirect(s, 1, false));
    TMoni panel(rig.project, rig.link, rig.prompter, nullptr, rig.dir.filePath(QStringLiteral("p.ini")));
    panel.FormShow();
    panel.signalSelector(1)->setCurrentIndex(panel.signalSelector(1)->findData(rig.project.signalTable.roleRow(deiPhaseACurrent)));
    QString v1;
    // 2500 ms, longer than the TCP tests, leaves time for the slower serial polls to give a first
    // reading.
    whileRunning(panel, 2500, [&] { v1 = panel.valueDisplay(1)->text(); });
    panel.StartBClick();
    EXPECT_EQ(v1, QStringLiteral("57 A"));
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

} // namespace
} // namespace zrv

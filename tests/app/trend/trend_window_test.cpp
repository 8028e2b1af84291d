// The trend recorder against the real zrv-sim over TCP: live plotting of the simulated motor, a
// second "Trender On", a level trigger on a ramped signal, a recording saved as a trend file and
// read back by the trend reader, and the playback-only window offline. With ZRV_SCREENSHOT_DIR
// set, the recorder is saved while it runs.
#include "link_rig.h"
#include "settings_store.h"
#include "strip_chart.h"
#include "trend_file_reader.h"
#include "trend_recorder_window.h"
#include "window_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace zrv {
namespace {

using linktest::LinkRig;
using linktest::Sim;

// Saves a grab of the widget as a PNG named `name` inside the folder given by ZRV_SCREENSHOT_DIR,
// and does nothing when that variable is unset or empty, so tests may call it unconditionally.
void saveShot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(name));
}

// Runs `check` once the recorder's loop has run for about ms, then "Trender Off".
void whileRunning(TTrender& recorder, int ms, std::function<void()> check = {})
{
    // The tests call this before StartBClick, which returns only once the loop has stopped, so the
    // timer fires from inside that running loop. Using the recorder as context drops the call if
    // the recorder is gone first. `check` is captured by value because the lambda outlives this
    // function.
    QTimer::singleShot(ms, &recorder, [&recorder, check] {
        if (check)
            check();
        // `check` runs before the stop so that it sees the running state, such as locked selectors
        // and the ACTIVE status, which are undone once the loop ends.
        recorder.StopBClick();
    });
}

// Copies one chart channel's values in index order, giving an empty vector for a channel that
// holds no points, so checks can use standard algorithms on it.
std::vector<double> channelValues(const ChartData& data, int ch)
{
    std::vector<double> v;
    for (qsizetype i = 0; i < data.size(ch); ++i)
        v.push_back(data.value(ch, i));
    return v;
}

// Each test gets a fresh LinkRig (temporary dir, project, link, prompter) and a fresh Sim. The
// recorder is built in SetUp on an ini file and a work folder inside the rig's dir, so settings
// and recordings never leak between tests.
class TrendWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offline test builds a second recorder on this same ini path to check that colours,
        // time base and knob persist.
        ini = rig.dir.filePath(QStringLiteral("trend.ini"));
        work = rig.dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        // There is no parent widget; the fixture owns the recorder through the unique_ptr, and it
        // references the rig's project, link and prompter.
        recorder = std::make_unique<TTrender>(rig.project, rig.link, rig.prompter, nullptr, ini, work);
        recorder->resize(1240, 860);
    }
    // Destroys the recorder explicitly, while the rig and simulator it refers to still exist.
    void TearDown() override { recorder.reset(); }
    // Mirrors the form's own show sequence: FormShow, then FormActivate, then the Qt show.
    void open()
    {
        recorder->FormShow();
        recorder->FormActivate();
        recorder->show();
    }
    // `n` is the 1-based selector number. deiNone picks index 0, meaning no signal; any other role
    // is found by the item data equal to its signal-table row. The ASSERT only leaves this helper,
    // not the calling test, when the role is missing.
    void selectSignal(int n, TDependencyIndex role)
    {
        QComboBox* box = recorder->signalSelector(n);
        const int at = role == deiNone ? 0 : box->findData(rig.project.signalTable.roleRow(role));
        ASSERT_GE(at, 0);
        box->setCurrentIndex(at);
    }
    // Leaves the chart with signal 1 only, so chart channel 0 and its percentage twin are the only
    // ones filled by signal data.
    void onlyPhaseA()
    {
        selectSignal(1, deiPhaseACurrent);
        for (int n = 2; n <= kTrendChannels; ++n)
            selectSignal(n, deiNone);
    }
    LinkRig rig;
    Sim sim;
    QString ini;
    QString work;
    std::unique_ptr<TTrender> recorder;
};

// A single TCP node with the motor running and a fixed signal value of 96, which the checks below
// expect as the Phase A reading on channel 1.
TEST_F(TrendWindow, TrenderOnPlotsTheMotorAndRunsAgainAfterOff)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=96")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    // With a link open the recorder is not in playback-only mode, unlike the offline test.
    EXPECT_FALSE(recorder->playbackOnly());
    EXPECT_EQ(recorder->windowTitle(), QStringLiteral("Trend Recorder Quellarin ZRV Series Terva Software"));
    // A single direct connection shows "No Network" in the node selector rather than a node list.
    EXPECT_EQ(recorder->nodeSelector(1)->currentText(), QStringLiteral("No Network"));
    selectSignal(1, deiPhaseACurrent);
    selectSignal(2, deiAverageVoltage);
    for (int n = 3; n <= kTrendChannels; ++n)
        selectSignal(n, deiNone);

    // These are filled by the timer callback while the loop runs and are checked only after
    // StartBClick has returned.
    QString label, status;
    bool selectorsLocked = false;
    qsizetype pointsWhileRunning = 0;
    whileRunning(*recorder, 1200, [&] {
        label = recorder->valueLabel(1)->text();
        status = recorder->statusPanel2();
        selectorsLocked = !recorder->signalSelector(1)->isEnabled();
        pointsWhileRunning = recorder->chartData().size(0);
    });
    // Blocks, running the sampling loop, until the timer's StopBClick ends it about 1.2 s later.
    recorder->StartBClick();
    EXPECT_EQ(label, QStringLiteral("1: 96 A"));
    EXPECT_EQ(status, QStringLiteral(" STATUS: ACTIVE"));
    EXPECT_TRUE(selectorsLocked);
    // More than two points in about 1.2 s shows that sampling repeated rather than running once.
    EXPECT_GT(pointsWhileRunning, 2);
    EXPECT_FALSE(recorder->running());
    // Stopping unlocks the signal selectors again.
    EXPECT_TRUE(recorder->signalSelector(1)->isEnabled());
    // Actual values on channel 0, percentages of the same signal on channel 6; signal 2 on 1 and 7.
    const std::vector<double> a = channelValues(recorder->chartData(), 0);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double v) { return v == 96.0; }));
    // The percentage channel gets one point for each actual-value point of the same signal, so the
    // sizes match.
    EXPECT_EQ(recorder->chartData().size(6), recorder->chartData().size(0));
    EXPECT_GT(recorder->chartData().size(1), 0);
    // Selector 3 was cleared, so its chart channel stays empty.
    EXPECT_EQ(recorder->chartData().size(2), 0);
    EXPECT_TRUE(recorder->scaleLabel(1)->text().startsWith(QStringLiteral("100% = "))) << qPrintable(recorder->scaleLabel(1)->text());
    // The export ring took every sampling pass; "CSV" writes it.
    EXPECT_GT(recorder->exportRing().count(), 0);
    const QString csv = rig.dir.filePath(QStringLiteral("run.CSV"));
    // The prompter answers the next save dialog with this path.
    rig.prompter.answerSave(csv);
    recorder->CSVClick();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly)) << qPrintable(rig.prompter.texts().join(u'|'));
    const QStringList csvLines = QString::fromLatin1(csvFile.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(csvLines.size(), 2);
    EXPECT_TRUE(csvLines[0].startsWith(QStringLiteral("Time,S1 : Phase A Current"))) << qPrintable(csvLines[0]);
    EXPECT_EQ(csvLines.size() - 1, recorder->exportRing().count());
    // The second field of the first data row is signal 1 written with two decimals.
    EXPECT_EQ(csvLines[1].split(u',').value(1), QStringLiteral("96.00")) << qPrintable(csvLines[1]);

    // A second "Trender On" runs again (the last stop must not end it at once).
    const std::uint64_t firstRounds = recorder->loop().rounds();
    EXPECT_GT(firstRounds, 1u);
    qsizetype pointsSecondRun = 0;
    whileRunning(*recorder, 800, [&] { pointsSecondRun = recorder->chartData().size(0); });
    recorder->StartBClick();
    EXPECT_GT(recorder->loop().rounds(), 1u);
    EXPECT_GT(pointsSecondRun, 1);
    // No message box may have appeared during either run.
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

// A trigger on signal 1 rising above 50.00 A, the signal ramping 0 -> 100 A over 3 s and starting
// again: a repeated trigger plots only while the level holds; a single shot plots freely after
// the first time it holds.
TEST_F(TrendWindow, TriggerOnARampStartsThePlot)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=ramp:0:100:3")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    // Index 1 selects signal 1 as the trigger source and edge index 0 the rising edge, as the
    // heading describes; index 0 of the channel list is not a signal.
    recorder->triggerChannel()->setCurrentIndex(1);
    recorder->edge()->setCurrentIndex(0);
    // The level is typed as "50" and is shown reformatted to "50.00" after the run.
    recorder->triggerLevel()->setText(QStringLiteral("50"));

    // The same window runs twice, first repeated and then single shot; SCOPED_TRACE tags any
    // failure with the pass.
    for (const bool singleShot : {false, true}) {
        SCOPED_TRACE(singleShot ? "single shot" : "repeated");
        recorder->singleShot()->setChecked(singleShot);
        bool armedAtStart = false;
        bool triggerPanelLocked = false;
        // At 100 ms the loop is already running: this records whether the trigger was armed and
        // whether its panel was locked.
        QTimer::singleShot(100, recorder.get(), [&] {
            armedAtStart = recorder->loop().trigger().armed();
            triggerPanelLocked = !recorder->triggerChannel()->isEnabled();
        });
        // 4.5 s spans one and a half ramp periods, so the ramp restarts from 0 at least once
        // during the run.
        whileRunning(*recorder, 4500);
        recorder->StartBClick();
        EXPECT_EQ(recorder->triggerLevel()->text(), QStringLiteral("50.00"));
        // A single shot may hold at once (the ramp's phase is free) and disarm.
        if (!singleShot) {
            EXPECT_TRUE(armedAtStart);
        }
        EXPECT_TRUE(triggerPanelLocked);
        const ChartData& data = recorder->chartData();
        const std::vector<double> v = channelValues(data, 0);
        ASSERT_GT(v.size(), 3u);
        // Nothing below the level is plotted before the trigger holds.
        EXPECT_GE(v.front(), 50.0);
        const bool anyBelow = std::any_of(v.begin(), v.end(), [](double x) { return x < 50.0; });
        // Repeated mode never plots below 50; single shot keeps plotting after its first hold, so
        // the ramp's restart to 0 within 4.5 s must show up as values below 50.
        EXPECT_EQ(anyBelow, singleShot);
        if (!singleShot) {
            // The ramp starts again from 0 every 3 s: plotting pauses below the level (a gap of
            // about 1.5 s) and starts again as the ramp crosses 50 A.
            double longestGap = 0;
            for (qsizetype i = 1; i < data.size(0); ++i)
                longestGap = std::max(longestGap, data.time(0, i) - data.time(0, i - 1));
            EXPECT_GT(longestGap, 1.0);
            // The ramp rises 100 A in 3 s, so 6 A takes about 0.18 s; a value in [50, 56) shows
            // plotting resumes right at the crossing.
            EXPECT_TRUE(std::any_of(v.begin(), v.end(), [](double x) { return x >= 50.0 && x < 56.0; }));
        }
    }
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

TEST_F(TrendWindow, RecordingIsSavedAsATrendFileTheReaderReadsBack)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=96")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    selectSignal(2, deiAverageVoltage);

    // Recording is switched on before Trender On; the On button locks and the Off button unlocks.
    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording()) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_FALSE(recorder->recordOnButton()->isEnabled());
    EXPECT_TRUE(recorder->recordOffButton()->isEnabled());
    whileRunning(*recorder, 1500);
    recorder->StartBClick();
    // "Trender Off" ended the recording.
    EXPECT_FALSE(recorder->recording().recording());
    EXPECT_TRUE(recorder->recordOnButton()->isEnabled());
    const int records = recorder->recording().writer().recordCount();
    EXPECT_GT(records, 2);

    const QString target = rig.dir.filePath(QStringLiteral("motor run.ZRVO"));
    // Two queued answers: Yes to the "Save recording?" question, then this path to the save
    // dialog. Only the question appears in the prompter's texts.
    rig.prompter.answer(mbYes);
    rig.prompter.answerSave(target);
    recorder->SaveRecordClick();
    ASSERT_TRUE(QFileInfo::exists(target)) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Save recording?")});

    // The reader works from the project's models and signal table, just as when opening a trend
    // file from disk.
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    ASSERT_TRUE(reader.ReadTrendHeader(target, header)) << qPrintable(reader.messages().join(u'|'));
    // The header names every channel by its selector's text, the unused ones "NOT USED".
    EXPECT_TRUE(header.selectorTexts[0].startsWith(QStringLiteral("Phase A Current"))) << qPrintable(header.selectorTexts[0]);
    // The loop starts at 2 because index 1 holds signal 2 (Average Voltage); only the selectors
    // cleared by onlyPhaseA read "NOT USED".
    for (int k = 2; k < kTrendChannels; ++k)
        EXPECT_EQ(header.selectorTexts[static_cast<std::size_t>(k)], QStringLiteral("NOT USED")) << k;
    TrendData data;
    ASSERT_TRUE(reader.ReadTrendData(target, header, 1, 50000, data)) << qPrintable(reader.messages().join(u'|'));
    // The read-back line count equals the writer's own count, so every record counted was written.
    EXPECT_EQ(data.lines, records);
    ASSERT_EQ(data.values[0].size(), static_cast<std::size_t>(records));
    EXPECT_TRUE(std::all_of(data.values[0].begin(), data.values[0].end(), [](double v) { return v == 96.0; }));
    ASSERT_FALSE(data.values[1].empty());
    // Average voltage comes back positive; channel 3 was never selected, so it holds nothing.
    EXPECT_GT(data.values[1].front(), 0.0);
    EXPECT_TRUE(data.values[2].empty());

    // The saved recording is not asked about again; closing while recording asks about the new one.
    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording());
    rig.prompter.answer(mbNo);
    recorder->CloseBClick();
    EXPECT_EQ(rig.prompter.texts().last(), QStringLiteral("Save recorder data?"));
    EXPECT_EQ(rig.prompter.texts().size(), 2);
    EXPECT_FALSE(recorder->recording().recording());
    // CloseBClick hides the window even though the unsaved recording was declined.
    EXPECT_FALSE(recorder->isVisible());
}

// Long-term trending cut by trigger episodes: each time the ramp rises through the level a new
// file of the series begins; every file reads back with values at or above the level only.
TEST_F(TrendWindow, LongTermRecordingStartsAFileForEveryTriggerEpisode)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=ramp:0:100:2")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    const QString series = rig.dir.filePath(QStringLiteral("series"));
    QDir().mkpath(series);
    // The chosen name night.run.ZRVO is shown as night.ZRVO. The series files are then found with
    // the pattern night.*.ZRVO below.
    rig.prompter.answerSave(QDir(series).filePath(QStringLiteral("night.run.ZRVO")));
    recorder->btnLongTermFileClick();
    EXPECT_EQ(recorder->longTermFileLabel()->text(), QDir(series).filePath(QStringLiteral("night.ZRVO")));
    recorder->longTermBox()->setChecked(true);
    // The triggered frequency opens a new series file at each trigger episode.
    recorder->longTermFrequency()->setCurrentIndex(kLongTermTriggered);
    recorder->triggerChannel()->setCurrentIndex(1);
    recorder->triggerLevel()->setText(QStringLiteral("50.00"));

    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording()) << qPrintable(rig.prompter.texts().join(u'|'));
    // A 2 s ramp over 5.2 s crosses 50 A rising at least twice, hence at least two files.
    whileRunning(*recorder, 5200);
    recorder->StartBClick();
    EXPECT_FALSE(recorder->recording().recording());

    const QStringList files = QDir(series).entryList({QStringLiteral("night.*.ZRVO")}, QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 2) << qPrintable(files.join(u' '));
    // Each file is read by its own reader and must hold values at or above the level only.
    for (const QString& f : files) {
        SCOPED_TRACE(qPrintable(f));
        TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
        TrendHeader header;
        ASSERT_TRUE(reader.ReadTrendHeader(QDir(series).filePath(f), header)) << qPrintable(reader.messages().join(u'|'));
        TrendData data;
        ASSERT_TRUE(reader.ReadTrendData(QDir(series).filePath(f), header, 1, 50000, data));
        ASSERT_FALSE(data.values[0].empty());
        EXPECT_TRUE(std::all_of(data.values[0].begin(), data.values[0].end(), [](double v) { return v >= 50.0; }));
    }
    // Nothing to save afterwards: the series is on disk already.
    recorder->SaveRecordClick();
    EXPECT_EQ(rig.prompter.texts().last(), msg::LongTermFilesSaved);
}

TEST_F(TrendWindow, OfflineTheRecorderIsForPlaybackOnly)
{
    // Neither the simulator nor the link is opened here, so the recorder comes up offline.
    open();
    EXPECT_TRUE(recorder->playbackOnly());
    // Offline, the start, record, trigger and sample controls are all disabled.
    EXPECT_EQ(recorder->statusPanel1(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(recorder->startButton()->isEnabled());
    EXPECT_FALSE(recorder->recordOnButton()->isEnabled());
    EXPECT_FALSE(recorder->triggerChannel()->isEnabled());
    EXPECT_FALSE(recorder->sampleBox()->isEnabled());
    selectSignal(1, deiPhaseACurrent);
    // Each click is refused with its own message, in this order: first recording, then Trender On.
    recorder->RecordingClick();
    recorder->StartBClick();
    EXPECT_EQ(rig.prompter.texts(),
              (QStringList{QStringLiteral("Option not active, playback mode only!"), trendmsg::Offline}));
    EXPECT_FALSE(recorder->recording().recording());

    // The demonstration runs offline and plots four generated signals.
    recorder->DemoModeClick();
    EXPECT_TRUE(recorder->demoRunning());
    EXPECT_EQ(recorder->statusPanel2(), QStringLiteral(" STATUS: DEMO RUNNING"));
    QTest::qWait(600);
    recorder->StopBClick();
    EXPECT_FALSE(recorder->demoRunning());
    int demoSignals = 0;
    // Only selectors 1 to 4 are looked at, and only those the demo filled (index above 0); each
    // must have plotted more than two points on channel n-1.
    for (int n = 1; n <= 4; ++n) {
        if (recorder->signalSelector(n)->currentIndex() <= 0)
            continue;
        ++demoSignals;
        EXPECT_GT(recorder->chartData().size(n - 1), 2) << n;
    }
    EXPECT_GT(demoSignals, 0);

    // A colour is stored at once; the time base and knob when the window closes, and a new
    // window shows them.
    recorder->chooseColor = [](const QColor&) { return QColor(10, 20, 30); };
    recorder->SigColorxMouseDown(2);
    // The colour is stored at once as blue*65536 + green*256 + red: 30*65536 + 20*256 + 10 =
    // 1966080 + 5120 + 10 = 1971210.
    EXPECT_EQ(TReg(kTrendSettingsKeyPath, ini).ReadInteger(QStringLiteral("COLORS"), QStringLiteral("COLORSIG2"), 0),
              30 * 65536 + 20 * 256 + 10);
    // Index 3 is the 1 min base, as the new window shows, and knob 80 makes the label read 0.80
    // min.
    recorder->timeBase()->setCurrentIndex(3);
    recorder->knob()->setValue(80);
    EXPECT_EQ(recorder->timeBaseLabel()->text(), QStringLiteral("0.80 min"));
    // Closing is what stores the time base and knob; the colour was stored earlier.
    recorder->FormClose();
    // A second recorder on the same ini and work folder must show the stored settings after
    // FormShow.
    TTrender again(rig.project, rig.link, rig.prompter, nullptr, ini, work);
    again.FormShow();
    EXPECT_EQ(again.timeBase()->currentText(), QStringLiteral("1 min"));
    EXPECT_EQ(again.knob()->value(), 80);
    // Signal 2's colour applies to both its chart channels: 1 for actual values and 7 for
    // percentages.
    EXPECT_EQ(again.chart()->channel(1).color, QColor(10, 20, 30));
    EXPECT_EQ(again.chart()->channel(7).color, QColor(10, 20, 30));
    EXPECT_EQ(recorder->chartData().size(4), 0);
}

// Long-term trending with "Automatic Start and Stop": the edits' rules, and a recording that
// samples only between the two dates although "Trender On" runs before and after them.
TEST_F(TrendWindow, LongTermAutomaticStartAndStopSampleOnlyBetweenTheDates)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=96")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    const QString series = rig.dir.filePath(QStringLiteral("auto"));
    QDir().mkpath(series);
    rig.prompter.answerSave(QDir(series).filePath(QStringLiteral("pump.ZRVO")));
    recorder->btnLongTermFileClick();
    recorder->longTermBox()->setChecked(true);

    QDateTimeEdit* start = recorder->longTermStartEdit();
    QDateTimeEdit* stop = recorder->longTermStopEdit();
    // Before a start mode is chosen, the start edit reads "Not set" and is disabled.
    EXPECT_EQ(start->text(), QStringLiteral("Not set"));
    EXPECT_FALSE(start->isEnabled());
    // Choosing the mode starts now, and the stop a minute later.
    const QDateTime chosenAt = QDateTime::currentDateTime();
    recorder->longTermStartMode()->setCurrentIndex(static_cast<int>(LongTermStart::AutomaticStartAndStop));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_LE(std::abs(recorder->longTermDates().start.secsTo(chosenAt)), 1);
    EXPECT_EQ(recorder->longTermDates().start.secsTo(recorder->longTermDates().stop), 60);
    // A stop before the start is put a minute after it.
    QDateTime from = QDateTime::currentDateTime().addSecs(2);
    from.setTime(QTime(from.time().hour(), from.time().minute(), from.time().second()));
    start->setDateTime(from);
    // Each edit change is followed by a direct call to its handler, which applies the date rules.
    recorder->LongTermStartEdited();
    // A stop 30 s before the start is moved to start + 60 s, in both the stored dates and the
    // edit.
    stop->setDateTime(from.addSecs(-30));
    recorder->LongTermStopEdited();
    EXPECT_EQ(recorder->longTermDates().stop, from.addSecs(60));
    EXPECT_EQ(stop->dateTime(), from.addSecs(60));
    // The window is only two seconds long, from `from` to `to`.
    const QDateTime to = from.addSecs(2);
    stop->setDateTime(to);
    recorder->LongTermStopEdited();
    ASSERT_EQ(recorder->longTermDates().stop, to);

    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording()) << qPrintable(rig.prompter.texts().join(u'|'));
    bool datesLocked = false;
    QString waiting;
    std::uint64_t idleRounds = 0;
    // At 500 ms the start, about 2 s ahead, has not come yet: the dates are locked, the samples
    // label is waiting, and the rounds made so far are counted.
    QTimer::singleShot(500, recorder.get(), [&] {
        datesLocked = !start->isEnabled() && !stop->isEnabled();
        waiting = recorder->findChild<QLabel*>(QStringLiteral("lblSamples"))->text();
        idleRounds = recorder->loop().rounds();
    });
    // The run length is measured at call time, ending 1.5 s after the stop date so that the loop
    // is seen running past it.
    whileRunning(*recorder, static_cast<int>(QDateTime::currentDateTime().msecsTo(to)) + 1500);
    recorder->StartBClick();
    EXPECT_TRUE(datesLocked);
    // Before the start the loop rests between its empty rounds (tens, not many thousands).
    EXPECT_GT(idleRounds, 0u);
    // Fewer than 100 rounds in 0.5 s shows the loop rests between its empty rounds instead of
    // spinning.
    EXPECT_LT(idleRounds, 100u);
    // The waiting text uses two spaces and the MM/dd/yyyy hh:mm:ss form.
    EXPECT_EQ(waiting, QStringLiteral("Samples: 0  Waiting for the start at ") + from.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")));
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));

    // The chart's points and the file's records lie between the dates (the end-of-run point
    // that keeps the line flat aside).
    const ChartData& data = recorder->chartData();
    ASSERT_GT(data.size(0), 3);
    // Chart times are seconds since the epoch as doubles, so the dates are converted the same way.
    const double fromS = static_cast<double>(from.toMSecsSinceEpoch()) / 1000.0;
    const double toS = static_cast<double>(to.toMSecsSinceEpoch()) / 1000.0;
    EXPECT_GE(data.time(0, 0), fromS);
    EXPECT_LT(data.time(0, 0), fromS + 0.5);
    // size-2 skips the final end-of-run point, which may lie after the stop.
    EXPECT_LT(data.time(0, data.size(0) - 2), toS);
    const QStringList files = QDir(series).entryList({QStringLiteral("pump.*.ZRVO")}, QDir::Files, QDir::Name);
    // A single automatic window gives exactly one series file.
    ASSERT_EQ(files.size(), 1);
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    const QString file = QDir(series).filePath(files[0]);
    ASSERT_TRUE(reader.ReadTrendHeader(file, header)) << qPrintable(reader.messages().join(u'|'));
    TrendData records;
    ASSERT_TRUE(reader.ReadTrendData(file, header, 1, 50000, records));
    ASSERT_GT(records.lines, 3);
    EXPECT_GE(records.firstMsecs, from.toMSecsSinceEpoch());
    EXPECT_LT(records.lastMsecs, to.toMSecsSinceEpoch());
    // The last record lies within the final 0.5 s before the stop.
    EXPECT_GE(records.lastMsecs, to.toMSecsSinceEpoch() - 500);

    // "Disabled" clears both dates.
    recorder->longTermStartMode()->setCurrentIndex(static_cast<int>(LongTermStart::Disabled));
    EXPECT_FALSE(recorder->longTermDates().start.isValid());
    EXPECT_EQ(stop->text(), QStringLiteral("Not set"));
}

// The recorder's clock set to New Year's Eve: the mode's default dates and a window from
// 23:59:59 to 00:00:01 of the next day, which the acquisition keeps to across midnight.
TEST_F(TrendWindow, AutomaticStartAndStopAcrossMidnight)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    // The fake clock starts at 23:59:58 and advances with real elapsed time, so the run crosses
    // midnight within a few seconds.
    const QDateTime base(QDate(2026, 12, 31), QTime(23, 59, 58));
    QElapsedTimer elapsed;
    elapsed.start();
    // The clock is set before open so that the mode's default dates already use it.
    recorder->setClock([&] { return base.addMSecs(elapsed.elapsed()); });
    open();
    onlyPhaseA();
    rig.prompter.answerSave(rig.dir.filePath(QStringLiteral("eve.ZRVO")));
    recorder->btnLongTermFileClick();
    recorder->longTermBox()->setChecked(true);
    recorder->longTermStartMode()->setCurrentIndex(static_cast<int>(LongTermStart::AutomaticStartAndStop));
    // The default stop is a minute after the start: 23:59:58 + 60 s is 00:00:58 on the next day,
    // hence the next date.
    EXPECT_EQ(recorder->longTermDates().start.date(), QDate(2026, 12, 31));
    EXPECT_EQ(recorder->longTermDates().stop.date(), QDate(2027, 1, 1));
    const QDateTime from(QDate(2026, 12, 31), QTime(23, 59, 59)), to(QDate(2027, 1, 1), QTime(0, 0, 1));
    recorder->longTermStartEdit()->setDateTime(from);
    recorder->LongTermStartEdited();
    recorder->longTermStopEdit()->setDateTime(to);
    recorder->LongTermStopEdited();
    ASSERT_EQ(recorder->longTermDates().start, from);
    ASSERT_EQ(recorder->longTermDates().stop, to);

    // 4 s of fake time runs from 23:59:58 to about 00:00:02, past the stop at 00:00:01.
    whileRunning(*recorder, 4000);
    recorder->StartBClick();
    const ChartData& data = recorder->chartData();
    ASSERT_GT(data.size(0), 3);
    const double fromS = static_cast<double>(from.toMSecsSinceEpoch()) / 1000.0;
    const double toS = static_cast<double>(to.toMSecsSinceEpoch()) / 1000.0;
    EXPECT_GE(data.time(0, 0), fromS);
    EXPECT_LT(data.time(0, 0), fromS + 0.5);
    // Points on both sides of midnight, none after the stop (the flat end of the line aside).
    const double midnight = static_cast<double>(QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()) / 1000.0;
    // The second point lies before midnight, because sampling starts at 23:59:59.
    EXPECT_LT(data.time(0, 1), midnight);
    EXPECT_GE(data.time(0, data.size(0) - 2), midnight);
    EXPECT_LT(data.time(0, data.size(0) - 2), toS);
    // The last real point falls after midnight but inside the final 0.5 s before the stop.
    EXPECT_GE(data.time(0, data.size(0) - 2), toS - 0.5);
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

// A multi-drop network: channel 1 on node 2 and channel 2 on node 5 of one simulator, each
// showing its own node's value and scaled by its own node's motor.
TEST_F(TrendWindow, ChannelsOnTwoNodesShowTheirOwnNode)
{
    // The motor FLA parameter's address from the project table; the simulator gives it 150 on node
    // 2 and 60 on node 5.
    const int fla = rig.project.parameters.row(rig.project.parameters.roleRow(deiMotorFla))->PRMADDR;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("2,5"), QStringLiteral("--param"), QStringLiteral("2:%1=150").arg(fla),
                           QStringLiteral("--param"), QStringLiteral("5:%1=60").arg(fla), QStringLiteral("--signal"),
                           QStringLiteral("2:2000=111"), QStringLiteral("--signal"), QStringLiteral("5:2000=44")}))
        << qPrintable(sim.error());
    // The node address is set before OpenDirect; opening must then report a multi-drop link.
    rig.link.setNodeAddress(2);
    ASSERT_TRUE(rig.link.OpenDirect(linktest::fastTcp(sim.port(QStringLiteral("tcp"))), 14, false));
    ASSERT_TRUE(rig.link.IsMultiDrop());
    // Nodes 2 and 5 are marked present and the network as scanned, so the node selector lists
    // exactly these two.
    for (int n : {2, 5})
        rig.link.NetworkNodes().node(n)->NODE_ID = true;
    rig.link.setNetworkScanned(true);
    open();
    ASSERT_EQ(recorder->nodeSelector(1)->count(), 2);
    selectSignal(1, deiPhaseACurrent);
    selectSignal(2, deiPhaseACurrent);
    for (int n = 3; n <= kTrendChannels; ++n)
        selectSignal(n, deiNone);
    // Node entries are named with three digits, as in "Node 002".
    recorder->nodeSelector(1)->setCurrentIndex(recorder->nodeSelector(1)->findText(QStringLiteral("Node 002")));
    recorder->nodeSelector(2)->setCurrentIndex(recorder->nodeSelector(2)->findText(QStringLiteral("Node 005")));
    recorder->RecordingClick();
    std::array<QString, 2> labels;
    whileRunning(*recorder, 1500, [&] {
        labels = {recorder->valueLabel(1)->text(), recorder->valueLabel(2)->text()};
    });
    recorder->StartBClick();
    EXPECT_EQ(labels[0], QStringLiteral("1: 111 A"));
    EXPECT_EQ(labels[1], QStringLiteral("2: 44 A"));
    const std::vector<double> a = channelValues(recorder->chartData(), 0), b = channelValues(recorder->chartData(), 1);
    ASSERT_GT(a.size(), 2u);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double v) { return v == 111.0; }));
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](double v) { return v == 44.0; }));
    // Full scale from each node's FLA: the same signal gets two different 100 % values.
    EXPECT_NE(recorder->scaleLabel(1)->text(), recorder->scaleLabel(2)->text());
    // These are the first percentage points of signals 1 and 2. Any common scale factor cancels in
    // their ratio: (111/150)/(44/60) = 0.74/0.733 ≈ 1.009, with a tolerance of 0.02.
    const double pa = recorder->chartData().value(6, 0), pb = recorder->chartData().value(7, 0);
    EXPECT_NEAR(pa / pb, (111.0 / 150.0) / (44.0 / 60.0), 0.02) << pa << " " << pb;
    // The recording holds both nodes' values.
    const QString target = rig.dir.filePath(QStringLiteral("two nodes.ZRVO"));
    // Yes to "Save recording?" and this path to the save dialog; that question must be the only
    // text.
    rig.prompter.answer(mbYes);
    rig.prompter.answerSave(target);
    recorder->SaveRecordClick();
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    ASSERT_TRUE(reader.ReadTrendHeader(target, header)) << qPrintable(reader.messages().join(u'|'));
    TrendData data;
    ASSERT_TRUE(reader.ReadTrendData(target, header, 1, 50000, data));
    ASSERT_FALSE(data.values[0].empty());
    EXPECT_EQ(data.values[0].back(), 111.0);
    EXPECT_EQ(data.values[1].back(), 44.0);
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Save recording?")});
}

// The motor's ratings cannot be read: the recorder says so, stops and can be started again.
TEST_F(TrendWindow, FailedRatingReadStopsWithTheMessage)
{
    const int fla = rig.project.parameters.row(rig.project.parameters.roleRow(deiMotorFla))->PRMADDR;
    // The fault hits reads of the FLA register once, so the rating read fails on the first start
    // only.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                           QStringLiteral("exception=4@reg=%1,count=1").arg(fla)}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    // A stop after 5 s bounds the run in case the loop does not end by itself.
    QTimer::singleShot(5000, recorder.get(), [&] { recorder->StopBClick(); });
    recorder->StartBClick();
    // One CommFailed message, no chart points, every control unlocked, and the link still online.
    EXPECT_EQ(rig.prompter.texts(), QStringList{trendmsg::CommFailed});
    EXPECT_FALSE(recorder->running());
    EXPECT_EQ(recorder->chartData().size(0), 0);
    EXPECT_TRUE(recorder->startButton()->isEnabled());
    EXPECT_TRUE(recorder->signalSelector(1)->isEnabled());
    EXPECT_TRUE(recorder->triggerChannel()->isEnabled());
    EXPECT_TRUE(rig.link.Online());
    // The fault was a single one: "Press Start to Retry" works.
    whileRunning(*recorder, 800);
    recorder->StartBClick();
    EXPECT_GT(recorder->chartData().size(0), 1);
    EXPECT_EQ(rig.prompter.texts().size(), 1);
}

// The simulator dies while recording: the loop ends by itself with "Communication has been
// lost." and the recording file holds every record that was counted.
TEST_F(TrendWindow, LostLinkWhileRecordingKeepsEveryRecord)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=96")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    selectSignal(2, deiAverageVoltage);
    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording());
    // The path is taken now, while recording, to read the file back after the link loss.
    const QString file = recorder->recording().writer().path();
    // The simulator is killed after 1.2 s; the 15 s stop is only a backstop in case the loop does
    // not end by itself.
    QTimer::singleShot(1200, recorder.get(), [&] { sim.kill(); });
    QTimer::singleShot(15000, recorder.get(), [&] { recorder->StopBClick(); });
    recorder->StartBClick();
    EXPECT_EQ(rig.prompter.texts(), QStringList{trendmsg::CommLost});
    EXPECT_FALSE(recorder->running());
    EXPECT_FALSE(recorder->recording().recording());
    // The ended recording is still marked unsaved, so it can be saved later.
    EXPECT_TRUE(recorder->recording().unsaved());
    const int records = recorder->recording().writer().recordCount();
    ASSERT_GT(records, 2);
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    ASSERT_TRUE(reader.ReadTrendHeader(file, header)) << qPrintable(reader.messages().join(u'|'));
    // The header's line count matches the writer's count, with none skipped, so the file is
    // complete up to the loss.
    EXPECT_EQ(header.dataLines, records);
    EXPECT_EQ(header.skippedLines, 0);
    TrendData data;
    ASSERT_TRUE(reader.ReadTrendData(file, header, 1, 50000, data));
    EXPECT_EQ(data.values[0].size(), static_cast<std::size_t>(records));
    EXPECT_EQ(data.values[0].back(), 96.0);
}

// A source that answers at once, so that the chart reaches its 50,000 points in seconds; the
// link to the simulator is only there for the ratings.
class InstantSource final : public SampleSource {
public:
    // `atEnd` runs exactly once, on the pace call that brings the pass count to kPasses.
    explicit InstantSource(std::function<void()> atEnd) : m_atEnd(std::move(atEnd)) {}
    // Every poll succeeds at once, and every value is a fixed 20; the source reports itself as not
    // generated.
    bool prepare(const PollEntries&, const CancelFlag*) override { return true; }
    ReadResult readNode(std::uint8_t, int, const CancelFlag*) override { return ReadResult::Read; }
    fixed_t value(int) override { return fx(20); }
    bool generated() const override { return false; }
    // Each pace call counts one pass; only the call that reaches kPasses exactly fires `atEnd`.
    void pace(const CancelFlag*) override
    {
        if (++m_passes == kPasses)
            m_atEnd();
    }
    std::uint8_t singleNode(int) const override { return 247; }
    // Six times (kChartPoints + 10) passes; the test below expects the stop about ten chart points
    // past the clearing.
    static constexpr int kPasses = 6 * (AcquisitionState::kChartPoints + 10);

private:
    std::function<void()> m_atEnd;
    int m_passes = 0;
};

// The chart is cleared at its 50,000th point and goes on; the recording (one record in five
// rounds here) goes on unaffected and holds every record.
TEST_F(TrendWindow, FullChartStartsAgainWhileRecordingGoesOn)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})) << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    onlyPhaseA();
    // Index 1 is "5", one record in five rounds; the change handler is called as the user's pick
    // would call it.
    recorder->sampleBox()->setCurrentIndex(1); // "5", as the user picks it
    recorder->SampleBoxChange(1);
    qsizetype before = 0;
    // The hook replaces the sampling source; its end callback notes the chart size before stopping
    // the loop.
    recorder->makeSource = [&] {
        return std::make_unique<InstantSource>([&] {
            before = recorder->chartData().size(0);
            recorder->StopBClick();
        });
    };
    recorder->RecordingClick();
    // Hidden: 50,000 rounds without a repaint of the chart at each of them.
    recorder->hide();
    recorder->StartBClick();
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
    const auto rounds = static_cast<int>(recorder->loop().rounds());
    EXPECT_GE(rounds, AcquisitionState::kChartPoints + 9);
    // Cleared once at 50,000 points: the chart holds the points since then.
    EXPECT_GE(before, 9);
    EXPECT_LE(before, 11);
    const int records = recorder->recording().writer().recordCount();
    // One record per five rounds: for example 50,010 rounds give 10,002 records, allowing ±1.
    EXPECT_NEAR(records, rounds / 5, 1);
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    ASSERT_TRUE(reader.ReadTrendHeader(recorder->recording().writer().path(), header));
    EXPECT_EQ(header.dataLines, records);
}

// The recorder over a 19200-baud serial line (a socat pty pair).
TEST(TrendWindowPty, RecorderOnASerialLine)
{
    // The test needs socat for the pty pair and is skipped without it.
    if (!linktest::socatAvailable())
        GTEST_SKIP() << "socat missing";
    linktest::PtyPair pty;
    ASSERT_TRUE(pty.start());
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), pty.simEnd(), QStringLiteral("--baud"), QStringLiteral("19200"),
                           QStringLiteral("--motor"), QStringLiteral("running"), QStringLiteral("--signal"),
                           QStringLiteral("2000=57")}))
        << qPrintable(sim.error());
    LinkRig rig;
    // Modbus RTU over the program's end of the pty, at the simulator's 19200 baud; the node
    // address is set before opening.
    TVexModbus_Settings s;
    s.Medium = vmmModbusRtu;
    s.SerialDevice = pty.programEnd();
    s.SerialBaud = 19200;
    rig.link.setNodeAddress(247);
    ASSERT_TRUE(rig.link.OpenDirect(s, 1, false));
    const QString work = rig.dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    // A stack recorder with its own ini; it is never shown, only FormShow and FormActivate are
    // called.
    TTrender recorder(rig.project, rig.link, rig.prompter, nullptr, rig.dir.filePath(QStringLiteral("t.ini")), work);
    recorder.FormShow();
    recorder.FormActivate();
    // Works like selectSignal without the assertion, since there is no fixture here.
    auto pick = [&](int n, TDependencyIndex role) {
        QComboBox* box = recorder.signalSelector(n);
        box->setCurrentIndex(role == deiNone ? 0 : box->findData(rig.project.signalTable.roleRow(role)));
    };
    pick(1, deiPhaseACurrent);
    pick(2, deiAverageVoltage);
    for (int n = 3; n <= kTrendChannels; ++n)
        pick(n, deiNone);
    recorder.RecordingClick();
    QString label;
    // 2.5 s at 19200 baud still gives more than five points and records.
    whileRunning(recorder, 2500, [&] { label = recorder.valueLabel(1)->text(); });
    recorder.StartBClick();
    EXPECT_EQ(label, QStringLiteral("1: 57 A"));
    EXPECT_GT(recorder.chartData().size(0), 5);
    EXPECT_GT(recorder.chartData().value(1, 0), 1000.0);
    EXPECT_GT(recorder.recording().writer().recordCount(), 5);
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
}

// Six signals of the simulated motor through starts (percent of full scale), then the long-term
// page set for an automatic start and stop.
TEST_F(TrendWindow, ScreenshotsOfSixSignalsAndTheLongTermPage)
{
    // Runs only when screenshots are wanted.
    if (qEnvironmentVariable("ZRV_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "ZRV_SCREENSHOT_DIR not set";
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("cycle"), QStringLiteral("--speed"), QStringLiteral("4")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    const TDependencyIndex roles[] = {deiPhaseACurrent, deiAverageVoltage, deiKw,
                                      deiKvar,          deiPowerFactor,    deiHottestStatorRtdTemperature};
    for (int n = 1; n <= kTrendChannels; ++n)
        selectSignal(n, roles[n - 1]);
    // Shows percentages of full scale instead of real values, with a legend.
    recorder->realValuesBox()->setChecked(false);
    recorder->legendBox()->setChecked(true);
    recorder->timeBase()->setCurrentIndex(1); // "20 s"
    recorder->knob()->setValue(100);
    recorder->RecordingClick();
    // The grab is taken inside the running loop at 19.5 s, just before the stop.
    whileRunning(*recorder, 19500, [&] { saveShot(*recorder, QStringLiteral("trend_recorder_running.png")); });
    recorder->StartBClick();

    rig.prompter.answerSave(QStringLiteral("/home/engineer/Pump 3/Pump 3 night.ZRVO"));
    recorder->btnLongTermFileClick();
    recorder->longTermBox()->setChecked(true);
    // Index 7 is "1 hour has elapsed".
    recorder->longTermFrequency()->setCurrentIndex(7); // "1 hour has elapsed"
    recorder->longTermStartMode()->setCurrentIndex(static_cast<int>(LongTermStart::AutomaticStartAndStop));
    // The automatic window runs from 22:00 today until 9 hours later.
    const QDateTime tonight(QDate::currentDate(), QTime(22, 0));
    recorder->longTermStartEdit()->setDateTime(tonight);
    recorder->LongTermStartEdited();
    recorder->longTermStopEdit()->setDateTime(tonight.addSecs(9 * 3600));
    recorder->LongTermStopEdited();
    // Switches to the second tab; processEvents lets it lay out before the grab.
    recorder->findChild<QTabWidget*>()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    saveShot(*recorder, QStringLiteral("trend_recorder_long_term.png"));
}

TEST_F(TrendWindow, ScreenshotOfTheRecorderRunning)
{
    if (qEnvironmentVariable("ZRV_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "ZRV_SCREENSHOT_DIR not set";
    // Motor cycling at speed 6; four signals are plotted and selector 5 is cleared.
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("cycle"), QStringLiteral("--speed"), QStringLiteral("6")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    selectSignal(1, deiPhaseACurrent);
    selectSignal(2, deiAverageCurrent);
    selectSignal(3, deiAverageVoltage);
    selectSignal(4, deiMotorLoadPercentOfFla);
    selectSignal(5, deiNone);
    recorder->realValuesBox()->setChecked(false);
    recorder->legendBox()->setChecked(true);
    recorder->RecordingClick();
    // The grab is taken while running, after 9 s, before Trender Off.
    whileRunning(*recorder, 9000, [&] { saveShot(*recorder, QStringLiteral("trend_recorder.png")); });
    recorder->StartBClick();
}

} // namespace
} // namespace zrv

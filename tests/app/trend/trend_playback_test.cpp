// Trend playback in the recorder: a run recorded from the real zrv-sim played back step by step,
// automatically to the end, with the slide bar and back to the start; the chooser and the open
// dialog; files without data; the save question when a file of another firmware would replace a
// modified project; an aborted load; a long-term series of three files as one trace. With
// ZRV_SCREENSHOT_DIR set, the playback and the loading window are saved.
#include "link_rig.h"
#include "strip_chart.h"
#include "trend_file_reader.h"
#include "trend_playback.h"
#include "trend_playback_files.h"
#include "trend_recorder_window.h"
#include "trend_series.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace zrv {
namespace {

using linktest::LinkRig;
using linktest::Sim;

const QString kCaption = QStringLiteral("Trend Recorder Quellarin ZRV Series Terva Software : ");

void saveShot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(name));
}

QPushButton* button(TTrender& r, const char* name) { return r.findChild<QPushButton*>(QString::fromLatin1(name)); }

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini = rig.dir.filePath(QStringLiteral("trend.ini"));
        work = rig.dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        recorder = std::make_unique<TTrender>(rig.project, rig.link, rig.prompter, nullptr, ini, work);
        recorder->resize(1240, 860);
        recorder->saveProject = [this] {
            ++saves;
            return saveSucceeds;
        };
    }
    void TearDown() override { recorder.reset(); }
    void open()
    {
        recorder->FormShow();
        recorder->FormActivate();
        recorder->show();
    }
    // A span of span/100 of ten seconds.
    void setSpan(int knob)
    {
        recorder->timeBase()->setCurrentIndex(0);
        recorder->knob()->setValue(knob);
    }
    test::HandTrendFile handFile(int lines) const
    {
        test::HandTrendFile f;
        f.modelName = rig.project.models.modelName(rig.project.state.ModelNumber);
        f.flashNumber = rig.project.state.FlashNumber;
        f.lines = lines;
        return f;
    }
    QString write(const QString& name, const test::HandTrendFile& f)
    {
        const QString path = rig.dir.filePath(name);
        EXPECT_TRUE(test::writeHandTrendFile(path, f));
        return path;
    }
    void selectSignal(int n, TDependencyIndex role)
    {
        QComboBox* box = recorder->signalSelector(n);
        box->setCurrentIndex(role == deiNone ? 0 : box->findData(rig.project.signalTable.roleRow(role)));
    }
    double start() const { return recorder->chart()->windowStart(); }

    LinkRig rig;
    QString ini;
    QString work;
    std::unique_ptr<TTrender> recorder;
    int saves = 0;
    bool saveSucceeds = true;
};

TEST_F(Playback, RecordedRunPlaysBackStepByStepAutomaticallyAndWithTheSlideBar)
{
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("running"), QStringLiteral("--signal"), QStringLiteral("2000=ramp:0:100:2")}))
        << qPrintable(sim.error());
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    open();
    selectSignal(1, deiPhaseACurrent);
    selectSignal(2, deiAverageVoltage);
    for (int n = 3; n <= kTrendChannels; ++n)
        selectSignal(n, deiNone);
    recorder->RecordingClick();
    ASSERT_TRUE(recorder->recording().recording()) << qPrintable(rig.prompter.texts().join(u'|'));
    QTimer::singleShot(2500, recorder.get(), [this] { recorder->StopBClick(); });
    recorder->StartBClick();
    const QString file = recorder->recording().recordingFilePath();
    ASSERT_TRUE(QFileInfo::exists(file));

    // What the file holds, read independently.
    TrendFileReader reader(rig.project.models, rig.project.signalTable, nullptr);
    TrendHeader header;
    TrendData data;
    ASSERT_TRUE(reader.ReadTrendHeader(file, header));
    ASSERT_TRUE(reader.ReadTrendData(file, header, 1, header.dataLines, data));
    ASSERT_GT(data.lines, 10);
    const double first = static_cast<double>(data.firstMsecs) / 1000.0;
    const double last = static_cast<double>(data.lastMsecs) / 1000.0;
    ASSERT_GT(last - first, 1.5);

    // Choose the type of the signals away, then "&Playback last recording" brings them back.
    selectSignal(1, deiNone);
    selectSignal(2, deiNone);
    setSpan(1);
    recorder->chooseTrendSource = [] { return int(TOscTransfer::LastRecording); };
    int highest = -1;
    bool windowShown = false;
    recorder->loadProgressed = [&](int p) {
        highest = std::max(highest, p);
        windowShown = windowShown || (recorder->loadWindow() && recorder->loadWindow()->isVisible());
    };
    recorder->PlaybackClick();
    ASSERT_TRUE(recorder->playbackActive()) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_EQ(highest, 100);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(recorder->loadWindow(), nullptr);
    EXPECT_EQ(recorder->windowTitle(),
              kCaption + QStringLiteral("QLZRVOSC.TMP : ") +
                  QFileInfo(file).lastModified().date().toString(QStringLiteral("MM/dd/yyyy")));
    EXPECT_EQ(recorder->signalSelector(1)->currentData().toInt(), rig.project.signalTable.roleRow(deiPhaseACurrent));
    EXPECT_EQ(recorder->signalSelector(2)->currentData().toInt(), rig.project.signalTable.roleRow(deiAverageVoltage));
    EXPECT_EQ(recorder->signalSelector(3)->currentIndex(), 0);
    EXPECT_TRUE(recorder->onOffBox(1)->isChecked());
    EXPECT_TRUE(recorder->scaleLabel(1)->text().startsWith(QStringLiteral("100% = "))) << qPrintable(recorder->scaleLabel(1)->text());
    const ChartData& chart = recorder->chartData();
    ASSERT_EQ(chart.size(0), data.lines);
    EXPECT_EQ(chart.size(6), data.lines);
    EXPECT_EQ(chart.size(2), 0);
    for (qsizetype i : {qsizetype(0), qsizetype(data.lines / 2), qsizetype(data.lines - 1)}) {
        EXPECT_DOUBLE_EQ(chart.value(0, i), data.values[0][static_cast<std::size_t>(i)]) << i;
        EXPECT_DOUBLE_EQ(chart.time(0, i), static_cast<double>(data.msecs[static_cast<std::size_t>(i)]) / 1000.0) << i;
    }
    EXPECT_EQ(recorder->exportRing().count(), data.lines);
    EXPECT_EQ(recorder->positionReadout()->intValue(), data.lines);
    EXPECT_EQ(recorder->playbackBar()->maximum(), data.lines);
    EXPECT_EQ(recorder->playbackBar()->value(), 1);
    EXPECT_DOUBLE_EQ(start(), first);
    EXPECT_NEAR(recorder->chart()->windowSpan(), 0.1, 1e-9);

    // Steps of 0.1 s and 1 s; back stops at the first line.
    recorder->FWDNORMAL();
    EXPECT_NEAR(start(), first + 0.1, 1e-6);
    recorder->FASTFORWARD();
    EXPECT_NEAR(start(), first + 1.1, 1e-6);
    recorder->REVNORMAL();
    EXPECT_NEAR(start(), first + 1.0, 1e-6);
    recorder->FASTREVERSE();
    EXPECT_NEAR(start(), first, 1e-6);
    recorder->REVNORMAL();
    recorder->FASTREVERSE();
    EXPECT_NEAR(start(), first, 1e-6);

    // The slide bar puts the window at its share of the recording.
    const int p = data.lines / 2;
    recorder->playbackBar()->setValue(p);
    EXPECT_EQ(recorder->positionReadout()->intValue(), p);
    EXPECT_NEAR(start(), first + (last - first) / data.lines * p, 1e-6);
    recorder->HOME();
    EXPECT_DOUBLE_EQ(start(), first);
    EXPECT_EQ(recorder->playbackBar()->value(), 1);

    // Stepping moves the slide bar and the counter with the window, so the bar continues from
    // what is on screen.
    recorder->FASTFORWARD();
    const int stepped = recorder->playbackBar()->value();
    EXPECT_NEAR(stepped, (start() - first) * data.lines / (last - first), 1.0);
    EXPECT_GT(stepped, 1);
    EXPECT_EQ(recorder->positionReadout()->intValue(), stepped);
    recorder->HOME();
    EXPECT_EQ(recorder->playbackBar()->value(), 1);

    // Automatic playback at full speed runs to the end and stops by itself.
    recorder->speedBar()->setValue(20);
    recorder->AUTOMATIC();
    ASSERT_TRUE(recorder->automaticPlayback());
    EXPECT_EQ(recorder->playbackTimerInterval(), 25);
    EXPECT_FALSE(button(*recorder, "Forward1")->isEnabled());
    EXPECT_FALSE(button(*recorder, "FastReverse1")->isEnabled());
    EXPECT_TRUE(button(*recorder, "HOMEStartPoint1")->isEnabled());
    EXPECT_TRUE(recorder->speedBar()->isEnabled());
    EXPECT_FALSE(recorder->playbackBar()->isEnabled());
    EXPECT_FALSE(recorder->onOffBox(1)->isEnabled());
    for (const auto& [speed, interval] : {std::pair{1, 500}, std::pair{10, 275}, std::pair{20, 25}}) {
        recorder->speedBar()->setValue(speed);
        EXPECT_EQ(recorder->playbackTimerInterval(), interval) << speed;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder->automaticPlayback(); }, 15000));
    EXPECT_GT(recorder->chart()->windowEnd(), last);
    EXPECT_GT(start(), first + 1.0);
    EXPECT_GT(recorder->playbackBar()->value(), stepped);
    EXPECT_TRUE(button(*recorder, "Forward1")->isEnabled());
    EXPECT_TRUE(recorder->onOffBox(1)->isEnabled());
    EXPECT_FALSE(recorder->speedBar()->isEnabled());
    // The last line is in view: Forward has nothing more to show.
    const double end = start();
    recorder->FWDNORMAL();
    recorder->FASTFORWARD();
    EXPECT_DOUBLE_EQ(start(), end);

    // HOME stops automatic playback first, then rewinds.
    recorder->HOME();
    recorder->AUTOMATIC();
    recorder->HOME();
    EXPECT_FALSE(recorder->automaticPlayback());
    recorder->HOME();
    EXPECT_DOUBLE_EQ(start(), first);

    // With every signal switched off automatic playback stops at its first tick.
    recorder->onOffBox(1)->setChecked(false);
    recorder->onOffBox(2)->setChecked(false);
    recorder->AUTOMATIC();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder->automaticPlayback(); }, 3000));
    EXPECT_EQ(rig.prompter.texts().last(), trendmsg::NoPlaybackSignals);
    EXPECT_DOUBLE_EQ(start(), first);

    // "Trender On" ends playback; the playback controls are idle again.
    recorder->onOffBox(1)->setChecked(true);
    QTimer::singleShot(600, recorder.get(), [this] { recorder->StopBClick(); });
    recorder->StartBClick();
    EXPECT_FALSE(recorder->playbackActive());
    EXPECT_FALSE(button(*recorder, "Forward1")->isEnabled());
    EXPECT_FALSE(button(*recorder, "AutomaticPlayback1")->isEnabled());
    EXPECT_TRUE(recorder->playbackOpenButton()->isEnabled());
}

TEST_F(Playback, ChooserOpenDialogAndFilesWithoutData)
{
    open();
    EXPECT_FALSE(button(*recorder, "Forward1")->isEnabled());
    EXPECT_EQ(recorder->playbackOpenButton()->toolTip(), QStringLiteral("Open Trend File"));

    recorder->chooseTrendSource = [] { return int(TOscTransfer::LastRecording); };
    recorder->PlaybackClick();
    EXPECT_EQ(rig.prompter.texts(), QStringList{trendmsg::DataFileMissing});

    recorder->chooseTrendSource = [] { return int(TOscTransfer::Cancel); };
    recorder->PlaybackClick();
    EXPECT_TRUE(rig.prompter.dialogs.empty());

    recorder->chooseTrendSource = [] { return int(TOscTransfer::OpenFromDisk); };
    rig.prompter.answerOpen(QString()); // cancelled
    recorder->PlaybackClick();
    ASSERT_EQ(rig.prompter.dialogs.size(), 1u);
    EXPECT_EQ(rig.prompter.dialogs[0].caption, QStringLiteral("Open ZRV Trend Recorder Files"));
    EXPECT_EQ(rig.prompter.dialogs[0].filter, QStringLiteral("ZRV Trend Recorder Files (*.ZRVO)"));
    EXPECT_EQ(rig.prompter.dialogs[0].fileName, QStringLiteral("*.ZRVO"));
    EXPECT_FALSE(recorder->playbackActive());

    {
        TOscTransfer chooser(recorder.get());
        chooser.adjustSize();
        saveShot(chooser, QStringLiteral("trend_file_chooser.png"));
    }

    // Actual values above a fixed y axis switch automatic scaling on, so that they are seen.
    QCheckBox* autoScaling = nullptr;
    for (QCheckBox* b : recorder->findChildren<QCheckBox*>())
        if (b->text() == QStringLiteral("Automatic Scaling"))
            autoScaling = b;
    ASSERT_NE(autoScaling, nullptr);
    autoScaling->setChecked(false);
    recorder->realValuesBox()->setChecked(true);
    const QString good = write(QStringLiteral("good.ZRVO"), handFile(40)); // signal 2 at 4000 V
    rig.prompter.answerOpen(good);
    recorder->PlaybackClick();
    ASSERT_TRUE(recorder->playbackActive()) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_EQ(recorder->chartData().size(0), 40);
    EXPECT_TRUE(autoScaling->isChecked());
    EXPECT_GE(recorder->chart()->yMax(), 4000.0);

    // Files that hold no data say so, and the recording shown stays.
    const QString empty = rig.dir.filePath(QStringLiteral("empty.ZRVO"));
    const QString garbage = rig.dir.filePath(QStringLiteral("garbage.ZRVO"));
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile g(garbage);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(5000, '\x07') + "\r\n[TREND RECORDER DATA]\r\nS1=12\r\n");
    }
    const QString headerOnly = write(QStringLiteral("header only.ZRVO"), handFile(0));
    for (const QString& bad : {empty, garbage, headerOnly, rig.dir.filePath(QStringLiteral("missing.ZRVO"))}) {
        SCOPED_TRACE(qPrintable(bad));
        rig.prompter.messages.clear();
        for (int i = 0; i < 4; ++i)
            rig.prompter.answer(mbOk);
        EXPECT_FALSE(recorder->LoadTrendFile(bad, true));
        ASSERT_FALSE(rig.prompter.texts().isEmpty());
        EXPECT_EQ(rig.prompter.texts().last(), trendmsg::FileContainsNoData);
        EXPECT_EQ(recorder->chartData().size(0), 40);
        EXPECT_TRUE(recorder->playbackOpenButton()->isEnabled());
    }
}

// A file recorded under another firmware replaces the project's catalogue: a modified project
// is offered for saving first, and nothing changes until the file has been read.
TEST_F(Playback, FileOfAnotherFirmwareAsksTheSaveQuestionOfNewFirst)
{
    open();
    Project& p = rig.project;
    ASSERT_GT(p.firmware.count(), 1);
    const int otherFlash = p.firmware.row(1)->FlashNum;
    ASSERT_NE(otherFlash, p.state.FlashNumber);
    test::HandTrendFile f = handFile(200);
    f.flashNumber = otherFlash;
    const QString file = write(QStringLiteral("other firmware.ZRVO"), f);
    const int flaRow = p.parameters.roleRow(deiMotorFla);
    ASSERT_GT(flaRow, 0);
    const int col = p.state.ControlModeColumn;
    const fixed_t defaultFla = p.parameters.GetValue(flaRow, col);

    struct Case {
        const char* name;
        MsgButton answer;
        bool saveSucceeds;
        bool abortRead;
        bool switched;
        int saves;
    };
    const Case cases[] = {
        {"Abort keeps everything", mbAbort, true, false, false, 0},
        {"Yes with the save cancelled keeps everything", mbYes, false, false, false, 1},
        {"No, then the read aborted, keeps everything", mbNo, true, true, false, 0},
        {"No switches without saving", mbNo, true, false, true, 0},
        {"Yes saves, then switches", mbYes, true, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.selectFirmwareRow(0);
        recorder->FormActivate();
        p.parameters.SetValue(flaRow, col, defaultFla + fx(7), true);
        p.state.ProjectModified = true;
        rig.prompter.messages.clear();
        saves = 0;
        saveSucceeds = c.saveSucceeds;
        rig.prompter.answer(c.answer);
        bool clicked = false;
        recorder->loadProgressed = [&](int percent) {
            if (c.abortRead && percent >= 30 && !clicked) {
                clicked = true;
                recorder->loadWindow()->abortButton()->click();
            }
        };
        const bool loaded = recorder->LoadTrendFile(file, true);
        EXPECT_EQ(loaded, c.switched);
        EXPECT_EQ(rig.prompter.texts().value(0), QStringLiteral("Save ZRV active parameter settings?"));
        EXPECT_EQ(rig.prompter.texts().size(), 1) << qPrintable(rig.prompter.texts().join(u'|'));
        EXPECT_EQ(saves, c.saves);
        if (c.switched) {
            EXPECT_EQ(p.state.FirmwareIndex, 1);
            EXPECT_EQ(p.state.FlashNumber, otherFlash);
            EXPECT_FALSE(p.state.ProjectModified);
            EXPECT_EQ(p.parameters.GetValue(flaRow, col), defaultFla);
            EXPECT_EQ(recorder->signalSelector(1)->currentData().toInt(), p.signalTable.roleRow(deiPhaseACurrent));
            EXPECT_EQ(recorder->chartData().size(0), 200);
        } else {
            EXPECT_EQ(p.state.FirmwareIndex, 0);
            EXPECT_TRUE(p.state.ProjectModified);
            EXPECT_EQ(p.parameters.GetValue(flaRow, col), defaultFla + fx(7));
            EXPECT_FALSE(recorder->playbackActive());
        }
        recorder->loadProgressed = nullptr;
        recorder->FormShow(); // leaves playback
    }

    // An unmodified project switches without a question.
    rig.selectFirmwareRow(0);
    rig.prompter.messages.clear();
    EXPECT_TRUE(recorder->LoadTrendFile(file, false));
    EXPECT_TRUE(rig.prompter.texts().isEmpty()) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_EQ(p.state.FirmwareIndex, 1);

    // Unknown firmware and model end the load with a message, also when not interactive.
    rig.selectFirmwareRow(0);
    f.flashNumber = 9999;
    const QString unknownFirmware = write(QStringLiteral("unknown firmware.ZRVO"), f);
    rig.prompter.messages.clear();
    EXPECT_FALSE(recorder->LoadTrendFile(unknownFirmware, false));
    EXPECT_EQ(rig.prompter.texts(), QStringList{trendmsg::PlaybackFirmwareNotSupported});
    EXPECT_EQ(p.state.FirmwareIndex, 0);
}

TEST_F(Playback, AbortEndsALongLoadAndLeavesTheChartAsItWas)
{
    open();
    const QString file = write(QStringLiteral("long.ZRVO"), handFile(50000));
    bool clicked = false;
    int after = -1;
    recorder->loadProgressed = [&](int percent) {
        if (clicked) {
            after = percent;
            return;
        }
        if (percent >= 40) {
            saveShot(*recorder->loadWindow(), QStringLiteral("trend_loading.png"));
            EXPECT_EQ(recorder->loadWindow()->windowTitle(), QStringLiteral("Trend Recorder"));
            EXPECT_GE(recorder->loadWindow()->progressBar()->value(), 30);
            EXPECT_FALSE(recorder->playbackOpenButton()->isEnabled());
            clicked = true;
            recorder->loadWindow()->abortButton()->click();
        }
    };
    EXPECT_FALSE(recorder->LoadTrendFile(file, true));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(after, -1) << "the read went on after Abort";
    EXPECT_TRUE(rig.prompter.messages.empty()) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_FALSE(recorder->playbackActive());
    EXPECT_EQ(recorder->chartData().size(0), 0);
    EXPECT_EQ(recorder->loadWindow(), nullptr);
    EXPECT_TRUE(recorder->playbackOpenButton()->isEnabled());

    // Loaded without interruption it gives its 50,000 lines.
    recorder->loadProgressed = nullptr;
    EXPECT_TRUE(recorder->LoadTrendFile(file, true));
    EXPECT_EQ(recorder->chartData().size(0), 50000);
}

// Three long-term files of one night, 20,000 lines each, across midnight, behind a damaged one:
// opened as one trace of 60,000 samples per channel, or only the chosen file when the user says No.
TEST_F(Playback, LongTermSeriesOfThreeFilesOpensAsOneTrace)
{
    open();
    const QString base = rig.dir.filePath(QStringLiteral("night.ZRVO"));
    const QDateTime begun[] = {QDateTime(QDate(2024, 3, 5), QTime(23, 50, 0)),
                               QDateTime(QDate(2024, 3, 6), QTime(0, 6, 45)),
                               QDateTime(QDate(2024, 3, 6), QTime(0, 24, 25))};
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        test::HandTrendFile f = handFile(20000);
        f.start = begun[i].time();
        f.date = begun[i].date().toString(Qt::ISODate);
        f.stepMs = 50;
        const int offset = i * 20000;
        f.values = [offset](int line) { return TrendValues{fx((offset + line) % 1000), fx(4000), 0, 0, 0, 0}; };
        files << TrendFileWriter::LongTermFileName(base, begun[i]);
        ASSERT_TRUE(test::writeHandTrendFile(files.last(), f));
    }
    // A damaged file begun before them is part of the series by its name, and left out.
    const QString damaged = TrendFileWriter::LongTermFileName(base, begun[0].addSecs(-600));
    {
        QFile bad(damaged);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("[FILE INFO]\r\n\0\0\0");
    }
    rig.prompter.answer(mbYes);
    ASSERT_TRUE(recorder->LoadTrendFile(files[1], true)) << qPrintable(rig.prompter.texts().join(u'|'));
    ASSERT_EQ(rig.prompter.texts().size(), 2) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_EQ(rig.prompter.texts()[0], kSeriesQuestion.arg(4));
    EXPECT_EQ(rig.prompter.texts()[1], trendmsg::SeriesFilesLeftOut + u'\r' + QFileInfo(damaged).fileName());
    EXPECT_EQ(recorder->playbackFiles(), files);
    const ChartData& chart = recorder->chartData();
    ASSERT_EQ(chart.size(0), 60000);
    EXPECT_EQ(chart.size(6), 60000);
    EXPECT_EQ(recorder->playbackLines(), 60000);
    EXPECT_EQ(recorder->playbackBar()->maximum(), 60000);
    auto secs = [](const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0; };
    EXPECT_DOUBLE_EQ(recorder->playbackFirstTime(), secs(begun[0]));
    EXPECT_DOUBLE_EQ(chart.time(0, 12000), secs(QDateTime(QDate(2024, 3, 6), QTime(0, 0)))); // past midnight
    EXPECT_DOUBLE_EQ(chart.time(0, 20000), secs(begun[1]));
    EXPECT_DOUBLE_EQ(recorder->playbackLastTime(), secs(begun[2].addMSecs(19999 * 50)));
    EXPECT_DOUBLE_EQ(chart.value(0, 45678), 678.0);
    EXPECT_TRUE(recorder->windowTitle().startsWith(kCaption + QStringLiteral("night.2024_03_05__23_50_00.ZRVO (+2 files) : ")))
        << qPrintable(recorder->windowTitle());

    // The slide bar reaches into the third file.
    recorder->playbackBar()->setValue(50000);
    EXPECT_GT(start(), secs(begun[2]));

    rig.prompter.messages.clear();
    rig.prompter.answer(mbNo);
    ASSERT_TRUE(recorder->LoadTrendFile(files[2], true));
    EXPECT_EQ(rig.prompter.texts(), QStringList{kSeriesQuestion.arg(4)});
    EXPECT_TRUE(recorder->windowTitle().startsWith(kCaption + QFileInfo(files[2]).fileName() + QStringLiteral(" : ")));
    EXPECT_EQ(recorder->chartData().size(0), 20000);
    EXPECT_EQ(recorder->playbackFiles(), QStringList{files[2]});
}

// "Fit All" shows the whole playback in one window, with its span under the chart and the slide
// bar at the start; the rewind goes back to the time base's window.
TEST_F(Playback, FitAllShowsTheWholePlayback)
{
    open();
    setSpan(50); // 5 s
    test::HandTrendFile f = handFile(6001); // ten minutes at 100 ms
    f.values = [](int i) { return TrendValues{fx(i % 500), fx(4000), 0, 0, 0, 0}; };
    ASSERT_TRUE(recorder->LoadTrendFile(write(QStringLiteral("long.ZRVO"), f), false));
    QPushButton* fit = button(*recorder, "FitAll1");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->text(), QStringLiteral("Fit All"));
    EXPECT_FALSE(fit->toolTip().isEmpty());
    ASSERT_TRUE(fit->isEnabled());
    recorder->playbackBar()->setValue(3000);
    ASSERT_GT(start(), recorder->playbackFirstTime());
    StripChart* chart = recorder->chart();
    EXPECT_EQ(chart->view().xTitle, QStringLiteral("Time Span: 5.00 s"));

    fit->click();
    EXPECT_DOUBLE_EQ(chart->windowStart(), recorder->playbackFirstTime());
    EXPECT_NEAR(chart->windowEnd(), recorder->playbackLastTime(), 1e-6);
    EXPECT_EQ(recorder->playbackBar()->value(), 1);
    EXPECT_EQ(chart->view().xTitle, QStringLiteral("Time Span: 10.00 min"));
    // Ten minutes: labels on the second, without milliseconds.
    EXPECT_EQ(chart->timeLabelFormat(), QStringLiteral("HH:mm:ss"));

    recorder->HOME();
    EXPECT_DOUBLE_EQ(chart->windowStart(), recorder->playbackFirstTime());
    EXPECT_NEAR(chart->windowSpan(), 5.0, 1e-9);
    EXPECT_EQ(chart->view().xTitle, QStringLiteral("Time Span: 5.00 s"));
}

// What playback cannot show is said: damaged lines skipped (with their count and the first line
// number) break the traces instead of being bridged; lines beyond the 50,000 read are named; a
// damaged scaling line is the file's error, not traces flat at 0 %.
TEST_F(Playback, DamagedLinesAreToldAndBreakTheTraces)
{
    open();
    const QString path = write(QStringLiteral("trip.ZRVO"), handFile(5));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    const int dataHeader = static_cast<int>(lines.indexOf("[TREND RECORDER DATA]\r"));
    ASSERT_GT(dataHeader, 0);
    const int damagedLine = dataHeader + 4; // the third data line, numbered from 1
    lines[damagedLine - 1][5] = '\0';
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
    f.close();

    ASSERT_TRUE(recorder->LoadTrendFile(path, true)) << qPrintable(rig.prompter.texts().join(u'|'));
    EXPECT_EQ(rig.prompter.texts(), QStringList{trendmsg::DamagedLinesSkipped.arg(1).arg(damagedLine).arg(QString())});
    EXPECT_EQ(recorder->playbackLines(), 4);
    const ChartData& chart = recorder->chartData();
    for (int ch : {0, 6}) { // actual values and percentages
        ASSERT_EQ(chart.size(ch), 5) << "four samples and the gap between the second and the third";
        EXPECT_DOUBLE_EQ(chart.value(ch, 1), ch == 0 ? 1.0 : 0.2);
        EXPECT_TRUE(std::isnan(chart.value(ch, 2)));
        EXPECT_GT(chart.time(ch, 2), chart.time(ch, 1));
        EXPECT_LT(chart.time(ch, 2), chart.time(ch, 3));
        EXPECT_DOUBLE_EQ(chart.value(ch, 3), ch == 0 ? 3.0 : 0.6);
    }
    EXPECT_EQ(recorder->exportRing().count(), 4) << "the CSV holds the lines read, no gap rows";

    // A maximum-scaling line with a NUL in a value: the error with its line number.
    QList<QByteArray> scaled = test::handFileLines(handFile(5));
    const int maxLine = static_cast<int>(scaled.indexOf("[TREND RECORDER MAX SCALING]")) + 3;
    scaled[maxLine - 1][5] = '\0';
    const QString badScale = rig.dir.filePath(QStringLiteral("scale.ZRVO"));
    {
        QFile out(badScale);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(scaled.join("\r\n") + "\r\n");
    }
    rig.prompter.messages.clear();
    rig.prompter.answer(mbOk);
    EXPECT_FALSE(recorder->LoadTrendFile(badScale, true));
    EXPECT_EQ(rig.prompter.texts(), (QStringList{trendmsg::MaxScalingLineError + QString::number(maxLine) + u'!',
                                                 trendmsg::FileContainsNoData}));
    EXPECT_EQ(recorder->chartData().size(0), 5) << "the file shown before stays";

    // A file longer than playback reads says where it was cut.
    const QString longFile = write(QStringLiteral("long.ZRVO"), handFile(kTrendMaxRecords + 10));
    rig.prompter.messages.clear();
    ASSERT_TRUE(recorder->LoadTrendFile(longFile, true));
    EXPECT_EQ(rig.prompter.texts(), QStringList{trendmsg::FileCut.arg(kTrendMaxRecords + 10).arg(kTrendMaxRecords)});
    EXPECT_EQ(recorder->playbackLines(), kTrendMaxRecords);
}

// Several breaks, one after two damaged lines in a row: every channel and its percentages hold
// each line's value at that line's time, with a break (NaN, halfway in time) only where lines are
// missing.
TEST_F(Playback, EveryBreakSitsWhereLinesAreMissing)
{
    open();
    QList<QByteArray> lines = test::handFileLines(handFile(12));
    const auto firstData = lines.indexOf("[TREND RECORDER DATA]") + 1;
    ASSERT_GT(firstData, 0);
    for (int damaged : {1, 5, 6, 9})
        lines[firstData + damaged][5] = '\0';
    const QString path = rig.dir.filePath(QStringLiteral("breaks.ZRVO"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lines.join("\r\n") + "\r\n");
    }
    ASSERT_TRUE(recorder->LoadTrendFile(path, false)) << qPrintable(rig.prompter.texts().join(u'|'));
    const int shown[] = {0, -1, 2, 3, 4, -1, 7, 8, -1, 10, 11}; // the line of each sample, -1 a break
    auto secondsOf = [](int line) {
        return static_cast<double>(QDateTime(QDate(2024, 3, 5), QTime(10, 0).addMSecs(100 * line)).toMSecsSinceEpoch()) / 1000.0;
    };
    const ChartData& chart = recorder->chartData();
    for (int ch : {0, 1, 6, 7}) {
        SCOPED_TRACE(ch);
        ASSERT_EQ(chart.size(ch), 11);
        for (int i = 0; i < 11; ++i) {
            const int line = shown[i];
            if (line < 0) {
                EXPECT_TRUE(std::isnan(chart.value(ch, i))) << i;
                EXPECT_DOUBLE_EQ(chart.time(ch, i), (secondsOf(shown[i - 1]) + secondsOf(shown[i + 1])) / 2) << i;
                continue;
            }
            const double actual = ch % kTrendChannels == 0 ? line : 4000.0;
            const double full = ch % kTrendChannels == 0 ? 500.0 : 4160.0;
            EXPECT_DOUBLE_EQ(chart.value(ch, i), ch < kTrendChannels ? actual : actual * 100 / full) << i;
            EXPECT_DOUBLE_EQ(chart.time(ch, i), secondsOf(line)) << i;
        }
    }
}

// The y axis of a loaded file reaches the smallest and the largest value of its signals, in
// actual values and in percent of full scale alike.
TEST_F(Playback, TheYAxisTakesInTheRangeOfTheFile)
{
    open();
    int boxes = 0;
    for (QCheckBox* b : recorder->findChildren<QCheckBox*>())
        if (b->text() == QStringLiteral("Automatic Scaling") || b->text().endsWith(QStringLiteral("Adjust Enabled"))) {
            b->setChecked(true);
            ++boxes;
        }
    ASSERT_EQ(boxes, 3);
    test::HandTrendFile f = handFile(40);
    // Signal 1 (full scale 500 A) from -300 A to 450 A, signal 2 at 100 V (of 4160 V).
    f.values = [](int i) { return TrendValues{fx(i == 3 ? -300 : i == 30 ? 450 : 10), fx(100), 0, 0, 0, 0}; };
    const QString path = write(QStringLiteral("range.ZRVO"), f);
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "actual values" : "percent");
        recorder->realValuesBox()->setChecked(real);
        ASSERT_TRUE(recorder->LoadTrendFile(path, false)) << qPrintable(rig.prompter.texts().join(u'|'));
        EXPECT_LE(recorder->chart()->yMin(), real ? -300.0 : -60.0);
        EXPECT_GE(recorder->chart()->yMax(), real ? 450.0 : 90.0);
    }
}

TEST_F(Playback, ScreenshotOfAPlayback)
{
    if (qEnvironmentVariable("ZRV_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "ZRV_SCREENSHOT_DIR not set";
    Sim sim;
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
    selectSignal(6, deiNone);
    recorder->realValuesBox()->setChecked(false);
    recorder->legendBox()->setChecked(true);
    recorder->RecordingClick();
    QTimer::singleShot(12000, recorder.get(), [this] { recorder->StopBClick(); });
    recorder->StartBClick();
    const QString file = rig.dir.filePath(QStringLiteral("Pump 3 start.ZRVO"));
    ASSERT_TRUE(QFile::copy(recorder->recording().recordingFilePath(), file));
    setSpan(80);
    ASSERT_TRUE(recorder->LoadTrendFile(file, true));
    recorder->FASTFORWARD();
    recorder->FASTFORWARD();
    // Playing back, the display side of the panel is the one in use.
    if (auto* tabs = recorder->findChild<QTabWidget*>(QStringLiteral("SidePanelTabs")))
        tabs->setCurrentIndex(1);
    QTest::qWait(200);
    saveShot(*recorder, QStringLiteral("trend_playback.png"));
}

} // namespace
} // namespace zrv

// Trend playback in the trend recorder: choosing and loading a file or a long-term series, and
// moving through it by steps, automatically, with the slide bar and back to the start.
#include "trend_playback.h"

#include "live_reading.h"
#include "number_format.h"
#include "project_commands.h"
#include "signal_table.h"
#include "strip_chart.h"
#include "trend_file_reader.h"
#include "trend_recorder_window.h"
#include "trend_series.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zrv {

namespace {

// One step of the playback buttons: 0.1 s, and 1 s for the fast ones.
constexpr double kStepSeconds = 0.1;
// kStepSeconds moves the window by 0.1 s for the normal step buttons and each automatic tick, and
// this 1 s is for the fast step buttons. kIdleTimerMs is the timer1 interval whenever automatic
// playback is off.
constexpr double kFastStepSeconds = 1.0;
constexpr int kIdleTimerMs = 250;

// Builds one of the small fixed-size bold playback buttons, parented to the bar so the bar's
// layout and lifetime own it; callers connect its clicked signal themselves.
QPushButton* playButton(const QString& text, const QString& name, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setFixedSize(38, 30);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
TOscTransfer::TOscTransfer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TOscTransfer"));
    setWindowTitle(QStringLiteral("Trend File"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(8);
    // Each button records its Choice in m_choice before closing the dialog, so choose() can read
    // which one ended exec().
    auto add = [&](const QString& caption, const QString& name, Choice choice) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumSize(260, 34);
        connect(b, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            // Cancel rejects and the two sources accept; the caller only reads m_choice, not
            // exec()'s result.
            choice == Cancel ? reject() : accept();
        });
        v->addWidget(b);
        return b;
    };
    add(QStringLiteral("&Open Trend file from disk"), QStringLiteral("OpenFromDisk"), OpenFromDisk)->setDefault(true);
    add(QStringLiteral("&Playback last recording"), QStringLiteral("LastRecording"), LastRecording);
    add(QStringLiteral("&Cancel"), QStringLiteral("CancelButton"), Cancel);
}

TOscTransfer::Choice TOscTransfer::choose()
{
    // Reset before each exec so that closing the dialog any other way (window close or Escape,
    // both of which reject) reports Cancel rather than the previous answer.
    m_choice = Cancel;
    exec();
    return m_choice;
}

TLoadTrendWindow::TLoadTrendWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TLoadTrendWindow"));
    setWindowTitle(QStringLiteral("Trend Recorder"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(12);
    auto* text = new QLabel(QStringLiteral("Please wait loading Trend Recorder file..."), this);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(360);
    m_abort = new QPushButton(QStringLiteral("&Abort"), this);
    m_abort->setObjectName(QStringLiteral("AbortButton"));
    // The click only sets a flag; the reading loop sees it through progress() returning false.
    connect(m_abort, &QPushButton::clicked, this, [this] { m_aborted = true; });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_abort);
    buttons->addStretch(1);
    v->addWidget(text);
    v->addWidget(m_bar);
    v->addLayout(buttons);
    // Started here so the first progress() call pumps events only once 40 ms have passed since
    // construction.
    m_sinceEvents.start();
}

bool TLoadTrendWindow::progress(int percent)
{
    // A negative percent leaves the bar alone and only pumps events; values above 100 are clamped,
    // so 130 shows as 100.
    if (percent >= 0 && percent != m_bar->value())
        m_bar->setValue(std::min(percent, 100));
    // Often enough for the bar and the button, rarely enough not to slow the read.
    if (m_sinceEvents.elapsed() >= 40) {
        // Pumping events here is what lets a click on Abort be delivered during a long read and
        // set m_aborted.
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    return !m_aborted;
}

// ---------------------------------------------------------------------------------------------
QWidget* TTrender::buildPlaybackBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PlaybackPanel"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 4, 0, 0);
    h->setSpacing(4);
    m_playOpen = new QPushButton(QIcon(QStringLiteral(":/icons/open.svg")), QStringLiteral("&Playback"), bar);
    m_playOpen->setObjectName(QStringLiteral("PlayBack1"));
    m_playOpen->setToolTip(QStringLiteral("Open Trend File"));
    m_playOpen->setMinimumHeight(30);
    m_fastReverse = playButton(QStringLiteral("\u25C0\u25C0"), QStringLiteral("FastReverse1"), QStringLiteral("Fast reverse"), bar);
    m_reverse = playButton(QStringLiteral("\u25C0"), QStringLiteral("Reverse1"), QStringLiteral("Reverse"), bar);
    m_automatic = playButton(QStringLiteral("Auto"), QStringLiteral("AutomaticPlayback1"), QStringLiteral("Automatic Playback"), bar);
    m_automatic->setCheckable(true);
    m_automatic->setFixedWidth(56);
    m_forward = playButton(QStringLiteral("\u25B6"), QStringLiteral("Forward1"), QStringLiteral("Forward"), bar);
    m_fastForward = playButton(QStringLiteral("\u25B6\u25B6"), QStringLiteral("FastForward1"), QStringLiteral("Fast forward"), bar);
    m_home = playButton(QStringLiteral("|\u25C0"), QStringLiteral("HOMEStartPoint1"), QStringLiteral("Rewind to starting point"), bar);
    m_playBar = new QSlider(Qt::Horizontal, bar);
    m_playBar->setObjectName(QStringLiteral("PLAYBACKBAR"));
    m_playBar->setToolTip(QStringLiteral("Playback slide bar"));
    m_playBar->setRange(1, 1);
    // Eight digits, enough for the line count of a loaded file or the current sample shown by
    // followPlaybackPosition and PLAYBACKBARChange.
    m_posReadout = new QLCDNumber(8, bar);
    m_posReadout->setObjectName(QStringLiteral("POSREADOUT"));
    m_posReadout->setToolTip(QStringLiteral("Samples recorded, Active sample"));
    m_posReadout->setSegmentStyle(QLCDNumber::Flat);
    m_posReadout->setFixedSize(120, 30);
    m_posReadout->setStyleSheet(QStringLiteral("QLCDNumber { background: #102010; color: #40ff60; }"));
    m_speedBar = new QSlider(Qt::Horizontal, bar);
    m_speedBar->setObjectName(QStringLiteral("Speedbar"));
    m_speedBar->setToolTip(QStringLiteral("Playback Speed"));
    // Speed 1 to 20 feeds playbackTimerInterval; 10 is the middle.
    m_speedBar->setRange(1, 20);
    m_speedBar->setValue(10);
    m_speedBar->setFixedWidth(110);
    h->addWidget(m_playOpen);
    h->addSpacing(8);
    for (QPushButton* b : {m_home, m_fastReverse, m_reverse, m_forward, m_fastForward})
        h->addWidget(b);
    h->addSpacing(4);
    h->addWidget(m_automatic);
    h->addSpacing(8);
    h->addWidget(m_playBar, 1);
    h->addWidget(m_posReadout);
    h->addSpacing(8);
    h->addWidget(new QLabel(QStringLiteral("Speed"), bar));
    h->addWidget(m_speedBar);

    connect(m_playOpen, &QPushButton::clicked, this, &TTrender::PlaybackClick);
    connect(m_fastReverse, &QPushButton::clicked, this, &TTrender::FASTREVERSE);
    connect(m_reverse, &QPushButton::clicked, this, &TTrender::REVNORMAL);
    connect(m_forward, &QPushButton::clicked, this, &TTrender::FWDNORMAL);
    connect(m_fastForward, &QPushButton::clicked, this, &TTrender::FASTFORWARD);
    connect(m_home, &QPushButton::clicked, this, &TTrender::HOME);
    connect(m_automatic, &QPushButton::clicked, this, &TTrender::AUTOMATIC);
    connect(m_playBar, &QSlider::valueChanged, this, &TTrender::PLAYBACKBARChange);
    // The speed only matters during automatic playback, so a change is applied to the running
    // timer only then.
    connect(m_speedBar, &QSlider::valueChanged, this, [this] {
        if (m_autoPlayback)
            m_timer1.setInterval(playbackTimerInterval());
    });
    return bar;
}

int TTrender::playbackTimerInterval() const
{
    // Speed 1 gives 525 − 25 = 500 ms per tick, the default 10 gives 275 ms and 20 gives 25 ms;
    // when not playing automatically the idle 250 ms is used.
    return m_autoPlayback ? static_cast<int>(std::lround(525.0 - 25.0 * m_speedBar->value())) : kIdleTimerMs;
}

void TTrender::updatePlaybackControls()
{
    // Nothing to update before buildPlaybackBar has created the buttons.
    if (!m_playOpen)
        return;
    // Idle means no acquisition run and no file being loaded; single steps and the slide bar need
    // a loaded file as well and are locked out while automatic playback drives the window.
    const bool idle = !running() && !m_loading;
    const bool stepping = idle && m_playback && !m_autoPlayback;
    m_playOpen->setEnabled(idle);
    for (QPushButton* b : {m_fastReverse, m_reverse, m_forward, m_fastForward})
        b->setEnabled(stepping);
    m_home->setEnabled(idle && m_playback);
    m_automatic->setEnabled(idle && m_playback);
    {
        // Keeps the check mark in step with m_autoPlayback, for instance after playback stops at
        // the end of the data, without emitting signals from the button.
        const QSignalBlocker block(m_automatic);
        m_automatic->setChecked(m_autoPlayback);
    }
    m_playBar->setEnabled(stepping);
    m_speedBar->setEnabled(idle && m_autoPlayback);
    // During automatic playback channels cannot be switched or changed, so the set of shown
    // signals stays fixed; afterwards only the value fields are re-enabled here.
    if (m_autoPlayback) {
        for (Channel& c : m_channels) {
            c.onOff->setEnabled(false);
            c.value->setEnabled(false);
        }
    } else {
        for (Channel& c : m_channels)
            c.value->setEnabled(true);
    }
    if (m_loading) {
        // While a file loads, rate, sample, save, trigger, real-value and clear controls are all
        // locked; after loading only m_realVal is turned back on by this method.
        for (QWidget* w : {static_cast<QWidget*>(m_custRate), static_cast<QWidget*>(m_sampleBox),
                           static_cast<QWidget*>(m_save), static_cast<QWidget*>(m_triggerPanel),
                           static_cast<QWidget*>(m_realVal), static_cast<QWidget*>(m_clear)})
            w->setEnabled(false);
    } else {
        m_realVal->setEnabled(true);
    }
}

void TTrender::leavePlayback()
{
    // Stopped first so the timer is back at its idle interval before the playback state it depends
    // on is cleared.
    if (m_autoPlayback)
        stopAutomaticPlayback();
    m_playback = false;
    m_playLines = 0;
    m_playFiles.clear();
    // Live acquisition keeps the chart to its last points again.
    m_data.setCapacity(AcquisitionState::kChartPoints);
    if (m_playBar) {
        const QSignalBlocker block(m_playBar);
        // An empty range with signals blocked, so PLAYBACKBARChange is not called and the slide
        // bar and counter show 0.
        m_playBar->setRange(0, 0);
        m_posReadout->display(0);
    }
    updatePlaybackControls();
}

void TTrender::PlaybackClick()
{
    // No file can be opened during a run or while another file loads.
    if (running() || m_loading)
        return;
    int choice = TOscTransfer::Cancel;
    // When the chooseTrendSource hook is set it answers in place of the TOscTransfer dialog.
    if (chooseTrendSource) {
        choice = chooseTrendSource();
    } else {
        TOscTransfer chooser(this);
        choice = chooser.choose();
    }
    if (choice == TOscTransfer::LastRecording) {
        const QString path = m_recording->recordingFilePath();
        // The last recording is played only if its file exists on disk; otherwise the user is told
        // and nothing changes.
        if (!QFileInfo::exists(path)) {
            m_prompter.information(trendmsg::DataFileMissing);
            return;
        }
        LoadTrendFile(path, true);
    } else if (choice == TOscTransfer::OpenFromDisk) {
        FileDialogRequest request;
        request.caption = trendmsg::OpenTrendCaption;
        request.filter = kTrendFilter;
        request.fileName = QStringLiteral("*.ZRVO");
        const QString path = m_prompter.openFileName(request);
        // An empty path means the file dialog was cancelled.
        if (!path.isEmpty())
            LoadTrendFile(path, true);
    }
}

bool TTrender::showLoadProgress(int percent)
{
    // Without a loading window (a non-interactive load) progress is not shown and the read is
    // never aborted.
    if (!m_loadWindow)
        return true;
    // loadProgressed hears only real percentages, not the negative event-pump-only calls.
    if (percent >= 0 && loadProgressed)
        loadProgressed(percent);
    return m_loadWindow->progress(percent);
}

bool TTrender::LoadTrendFile(const QString& path, bool interactive)
{
    // Refuses a second load while one runs, while acquisition starts or while the acquisition loop
    // runs; the false return tells the caller nothing was loaded.
    if (m_loading || m_starting || m_loop.running())
        return false;
    if (m_demoTimer.isActive()) {
        m_demoTimer.stop();
        // A running demo timer is stopped and the form shown again before the file replaces the
        // chart.
        FormShow();
    }
    // In automatic playback HOME only stops it, returning the timer to idle before loading.
    if (m_autoPlayback)
        HOME();
    leaveMeasureMode(); // its cursors point into the data about to be replaced
    m_loading = true;
    for (Channel& c : m_channels)
        c.scale->setText(QStringLiteral("-"));
    // Recording is switched off so the recorder does not keep writing while the chart shows a
    // file.
    if (m_recording->recording())
        m_recording->Turn_record_off();
    updateControls();
    // Asked before the loading window comes up.
    QStringList files{path};
    const QStringList series = FindTrendSeries(path);
    // A series is offered only when FindTrendSeries finds more than one file; answering No loads
    // the chosen file alone.
    if (series.size() > 1 &&
        m_prompter.message(MsgKind::Confirmation, kSeriesQuestion.arg(series.size()), mbYes | mbNo) == mbYes)
        files = series;
    // The window is owned here and m_loadWindow is only a borrowed pointer, so it is cleared
    // before the window is destroyed and nothing reaches a deleted window.
    std::unique_ptr<TLoadTrendWindow> window;
    if (interactive) {
        window = std::make_unique<TLoadTrendWindow>(this);
        m_loadWindow = window.get();
        window->show();
        window->raise();
        // Lets the window paint before the read blocks the event loop.
        QCoreApplication::processEvents();
    }
    // The model and firmware messages are shown by either kind of load: a file that does not
    // open must say why, wherever it was opened from.
    const bool ok = loadPlaybackData(path, files);
    m_loadWindow = nullptr;
    window.reset();
    // Cleared after the window is gone so updateControls re-enables the controls; the first page
    // is shown whether or not the load worked.
    m_loading = false;
    updateControls();
    m_pages->setCurrentIndex(0);
    return ok;
}

bool TTrender::loadPlaybackData(const QString& path, QStringList files)
{
    // aborted() is false for a load without a window, so the "no data" message is then always
    // shown on failure.
    auto aborted = [this] { return m_loadWindow && m_loadWindow->aborted(); };
    auto progress = [this](int percent) { return showLoadProgress(percent); };

    TrendHeader header;
    {
        TrendFileReader reader(m_project.models, m_project.signalTable, &m_prompter);
        reader.setProgress(progress);
        // A header that cannot be read and one that reports zero data lines are both treated as
        // "no data"; after an abort the message is skipped.
        if (!reader.ReadTrendHeader(path, header) || header.dataLines == 0) {
            if (!aborted())
                m_prompter.information(trendmsg::FileContainsNoData);
            return false;
        }
    }

    resetLabels();
    ResetRatingBasis(m_project, m_project.signalTable.ScalingSlot);

    // A file of another firmware or model names its signals in that catalogue, and playing it
    // back switches the project over, which returns every parameter to its default. The project
    // is switched only once the file has been read; the user's edits are offered for saving first.
    // Files name their model, which reads back as the first number of its range: the model row
    // is what must match.
    ProjectState& s = m_project.state;
    // Both model numbers are mapped to their row with findModel, so two numbers in the same model
    // range count as the same model.
    const bool sameModel = m_project.models.findModel(header.modelNumber, 0) == m_project.models.findModel(s.ModelNumber, 0);
    const bool switching = !sameModel || header.flashNumber != s.FlashNumber;
    int firmwareRow = -1;
    int modelPosition = 0;
    std::unique_ptr<Project> fileProject;
    if (switching) {
        firmwareRow = m_project.firmware.findFlashNumber(header.flashNumber);
        // A negative row means the file's firmware is not in the firmware table, and the load
        // stops before anything changes.
        if (firmwareRow < 0) {
            m_prompter.warning(trendmsg::PlaybackFirmwareNotSupported);
            return false;
        }
        modelPosition = m_project.models.findModel(header.modelNumber, 0);
        // findModel returns positions from 1, so anything below 1 means the model is unknown;
        // ModelIndex later stores position − 1.
        if (modelPosition < 1) {
            m_prompter.warning(trendmsg::PlaybackTypeNotSupported);
            return false;
        }
        // With unsaved edits the user may save, discard or abort; a false result from the offer
        // ends the load with the project untouched.
        if (s.ProjectModified &&
            !OfferToSaveProject(m_prompter, mbYes | mbNo | mbAbort, [this] { return saveProject && saveProject(); }))
            return false;
        // A separate Project is set to the file's firmware and model so its signal table can
        // decode the file while m_project stays as it was until the read succeeds.
        fileProject = std::make_unique<Project>(m_project.flags);
        fileProject->applyFlags(m_project.flags);
        fileProject->state.ModelNumber = sameModel ? s.ModelNumber : header.modelNumber;
        fileProject->state.ModelIndex = modelPosition - 1;
        fileProject->selectFirmware(firmwareRow);
        TrendHeader own;
        // The header is read again against the file's own catalogue without a prompter, so this
        // second pass raises no messages of its own.
        TrendFileReader quiet(fileProject->models, fileProject->signalTable, nullptr);
        quiet.setProgress(progress);
        if (!quiet.ReadTrendHeader(path, own)) {
            if (!aborted())
                m_prompter.information(trendmsg::FileContainsNoData);
            return false;
        }
        // The special-scaling switch from the first header read is kept over the one from the
        // second pass.
        own.activateSpecialScaling = header.activateSpecialScaling;
        header = own;
    }

    // The data, read aside so that a failed or aborted read leaves the chart as it was.
    SignalTable& table = fileProject ? fileProject->signalTable : m_project.signalTable;
    const ModelTable& models = fileProject ? fileProject->models : m_project.models;
    TrendData data;
    ExportRing ring;
    QStringList leftOut;
    // What the chart does not show of the file is said, not hidden: damaged lines skipped (the
    // traces break there) and lines past what playback reads.
    QStringList notes;
    bool read = false;
    if (files.size() > 1) {
        TrendSeriesReader reader(models, table);
        reader.setProgress(progress);
        read = reader.read(files, header, data, &ring);
        leftOut = reader.leftOut();
        if (reader.skippedLines() > 0)
            notes << trendmsg::DamagedLinesSkipped.arg(reader.skippedLines())
                         .arg(reader.firstSkippedLine())
                         .arg(QStringLiteral(" of ") + QFileInfo(reader.firstSkippedFile()).fileName());
    } else {
        TrendFileReader reader(models, table, &m_prompter);
        reader.setProgress(progress);
        read = reader.ReadTrendData(path, header, 1, std::min(header.dataLines, kTrendMaxRecords), data, &ring);
        if (header.skippedLines > 0)
            notes << trendmsg::DamagedLinesSkipped.arg(header.skippedLines)
                         .arg(header.skippedLineNumbers.empty() ? 0 : header.skippedLineNumbers.front())
                         .arg(QString());
        // A file longer than kTrendMaxRecords is cut at that count and the user is told both
        // numbers.
        if (header.dataLines > kTrendMaxRecords)
            notes << trendmsg::FileCut.arg(header.dataLines).arg(kTrendMaxRecords);
    }
    // A failed read or one with zero lines returns before any project, chart or caption change.
    if (!read || data.lines == 0) {
        if (!aborted())
            m_prompter.information(trendmsg::FileContainsNoData);
        return false;
    }

    if (fileProject) {
        // The firmware row's flash number is used when that row exists, else the header's number;
        // the model number changes only when the model row differs.
        const FLASH_REC* fw = m_project.firmware.row(firmwareRow);
        s.FirmwareIndex = firmwareRow;
        s.FlashNumber = static_cast<std::uint16_t>(fw ? fw->FlashNum : header.flashNumber);
        if (!sameModel)
            s.ModelNumber = header.modelNumber;
        s.ModelIndex = modelPosition - 1;
        s.ProjectModified = false;
        // The catalogue is rebuilt and the scaling basis reset only after a successful read, then
        // the file's project is dropped since m_project now matches it.
        m_project.RebuildCatalogue(false);
        ResetRatingBasis(m_project, m_project.signalTable.ScalingSlot);
        fileProject.reset();
        m_filledFlash = -2; // refill the selectors for the new firmware
        FormActivate();
    }
    // The export ring read with the data replaces the previous one only on success.
    m_ring = std::move(ring);
    // Files the series reader left out are dropped so the caption and m_playFiles name only files
    // that were read.
    for (const QString& f : leftOut)
        files.removeAll(f);
    // The caption names the file shown (a series by its first file and the number of the others)
    // and the day it was last written; a load that fails leaves the caption with the chart.
    QString shownName = QFileInfo(files.first()).fileName();
    if (files.size() > 1)
        shownName += QStringLiteral(" (+%1 files)").arg(files.size() - 1);
    setWindowTitle(QStringLiteral("Trend Recorder Quellarin ZRV Series Terva Software : ") + shownName + QStringLiteral(" : ") +
                   QFileInfo(files.last()).lastModified().date().toString(QStringLiteral("MM/dd/yyyy")));

    // Signals of the file.
    m_playback = true;
    setChartMode(ChartMode::Plot);
    for (int n = 1; n <= kTrendChannels; ++n) {
        const TrendChannelInfo& info = header.channels[static_cast<std::size_t>(n - 1)];
        Channel& c = ch(n);
        // The signal selector's index 0 is used for channels the file does not carry; a row not
        // found (−1) or found only at 0 leaves the channel at index 0 and switched off.
        const int at = header.hasSignal(n - 1) ? c.signal->findData(info.row) : 0;
        c.signal->setCurrentIndex(at > 0 ? at : 0);
        // Blocked so switching channels on and off here does not run their handlers before
        // setupChannels.
        const QSignalBlocker block(c.onOff);
        c.onOff->setChecked(at > 0);
    }
    if (header.unitsRead || header.scaleActiveRead) {
        for (int k = 0; k < kTrendChannels; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (header.unitsRead)
                m_settings.scaleUnit[i] = header.channels[i].units;
            if (header.scaleActiveRead)
                m_settings.scaleActive[i] = header.activateSpecialScaling && header.channels[i].specialScaling;
        }
        applySetupPage();
    }
    setupChannels();
    SignalTable& t = m_project.signalTable;
    for (int n = 1; n <= kTrendChannels; ++n) {
        const int row = selectedRow(n);
        // Channels with no signal selected keep their previous limits and "-" scale text.
        if (row <= 0)
            continue;
        const TrendChannelInfo& info = header.channels[static_cast<std::size_t>(n - 1)];
        Channel& c = ch(n);
        c.maximum = info.maximum;
        c.minimum = info.minimum;
        if (!info.units.isEmpty())
            c.units = info.units;
        ChartChannel cc = m_chart->channel(n - 1);
        cc.unit = c.units;
        m_chart->setChannel(n - 1, cc);
        // For example a maximum of 12.5 with one decimal and units A reads "100% = 12.5 A".
        c.scale->setText(QStringLiteral("100% = ") + FormatNumber(c.maximum, t.SignalDecimals(row)) + u' ' + c.units);
    }

    // Into the chart: actual values on channels 0..5, percentages of full scale on 6..11.
    Osc1_ClearData();
    // The live capacity that leavePlayback restores is replaced by 0 while a file is shown.
    m_data.setCapacity(0);
    ResetYAxis(true);
    YAxisScaler::Options o = yOptions();
    bool widenAxis = false;
    // The time axis, with a gap (NaN) halfway to the sample before wherever lines are missing: the
    // same for every channel, made once and shared by them all. Each channel's values are handed to
    // the chart whole, the actual ones as the reader gave them (NaN put in at the gaps in place).
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> times;
    std::vector<std::size_t> gapAt; // where the gaps are on that axis
    times.reserve(data.msecs.size() + data.gaps.size());
    // data.gaps holds, in ascending order, indexes of samples that follow missing lines; each gets
    // an extra axis point first. With samples at 1000 ms and 3000 ms and a gap before the second,
    // the axis gains 2.0 s between 1.0 s and 3.0 s.
    for (std::size_t i = 0, gap = 0; i < data.msecs.size(); ++i) {
        const double at = static_cast<double>(data.msecs[i]) / 1000.0;
        if (gap < data.gaps.size() && data.gaps[gap] == i) {
            gapAt.push_back(times.size());
            times.push_back((static_cast<double>(data.msecs[i - 1]) / 1000.0 + at) / 2);
            ++gap;
        }
        times.push_back(at);
    }
    const std::size_t axisSize = times.size();
    const ChartData::TimeAxis timeAxis(std::move(times));
    for (int n = 1; n <= kTrendChannels; ++n) {
        std::vector<double>& values = data.values[static_cast<std::size_t>(n - 1)];
        // Channels without a signal, or that the file gave no values for, get no samples at all.
        if (selectedRow(n) <= 0 || values.empty())
            continue;
        const Channel& c = ch(n);
        std::vector<double> percent(axisSize);
        auto gap = gapAt.begin();
        // at runs over the axis and i over the values; at each recorded gap position the
        // percentage is NaN and at moves on one more, so the percentage vector lines up with the
        // shared time axis.
        for (std::size_t i = 0, at = 0; i < values.size(); ++i, ++at) {
            if (gap != gapAt.end() && *gap == at) {
                percent[at++] = kNaN;
                ++gap;
            }
            // values[i] is the file's fixed-point value / 10000: times 10000 it lies within a hair
            // of that whole number, so rounding half away from zero inline gives it back as llround
            // would.
            const double x = values[i] * kFixedOne;
            percent[at] = PercentOfFullScale(static_cast<fixed_t>(x >= 0 ? x + 0.5 : x - 0.5), c.maximum, c.minimum);
        }
        if (!gapAt.empty()) {
            // From the back, each value moves up by the number of gaps before it.
            std::size_t from = values.size();
            std::size_t to = axisSize;
            values.resize(axisSize);
            for (auto g = gapAt.rbegin(); g != gapAt.rend(); ++g) {
                while (to > *g + 1)
                    values[--to] = values[--from];
                values[--to] = kNaN;
            }
        }
        // Channel n's actual values go to chart channel n − 1 and its percentages to n +
        // kTrendChannels − 1; both share the one time axis.
        m_data.appendSamples(n - 1, timeAxis, std::move(values));
        m_data.appendSamples(n + kTrendChannels - 1, timeAxis, std::move(percent));
        // The ranges of the values and percentages, from the chart's summaries (the breaks skipped).
        const ChartData::Bucket actual = m_data.summarize(n - 1, 0, m_data.size(n - 1));
        const ChartData::Bucket percents = m_data.summarize(n + kTrendChannels - 1, 0, m_data.size(n + kTrendChannels - 1));
        // The y scaler is widened by every loaded channel's range, actual values and percentages
        // kept apart by the second argument.
        for (double v : {actual.min, actual.max})
            m_y.widen(v, false, o);
        for (double p : {percents.min, percents.max})
            m_y.widen(p, true, o);
        // With real values and fixed scaling, data above the current axis maximum switches the
        // axis to automatic so no trace is cut off.
        if (o.realValues && !o.autoScaling && actual.max > m_y.axis().maximum)
            widenAxis = true;
    }
    if (widenAxis) {
        // The three boxes are changed with their signals blocked, then stored into the settings
        // and the options read again so the axis applied below follows them.
        const QSignalBlocker b1(m_autoY), b2(m_maxY), b3(m_minY);
        m_autoY->setChecked(true);
        m_maxY->setChecked(true);
        m_minY->setChecked(true);
        storeSettingsFromControls();
        o = yOptions();
    }
    const AxisRange axis = m_y.apply(false, o);
    m_chart->setYRange(axis.minimum, axis.maximum);
    m_chart->setYTitle(m_y.axisTitle(o));

    // These bounds feed the step buttons, followPlaybackPosition, PLAYBACKBARChange and Fit All.
    m_playLines = data.lines;
    m_playFirst = static_cast<double>(data.firstMsecs) / 1000.0;
    m_playLast = static_cast<double>(data.lastMsecs) / 1000.0;
    m_playFiles = files;
    m_axisStart = m_playFirst;
    // The window width comes from the current time base and knob setting; HOME later returns to
    // this start and width.
    m_axisSpan = static_cast<double>(TimeSpanMs(m_settings.timeBase, m_settings.knob)) / 1000.0;
    // The chart stops following new samples so the window stays where playback puts it.
    m_chart->setFollowLive(false);
    m_chart->setTimeWindow(m_axisStart, m_axisSpan);
    m_chart->dataChanged();
    m_chart->update();
    {
        const QSignalBlocker block(m_playBar);
        // Set with signals blocked so PLAYBACKBARChange does not move the window; the range is at
        // least 1 to 1 even for a single line.
        m_playBar->setRange(1, std::max(1, m_playLines));
        m_playBar->setValue(1);
    }
    m_posReadout->display(m_playLines);
    if (!leftOut.isEmpty()) {
        QStringList names;
        for (const QString& f : leftOut)
            names << QFileInfo(f).fileName();
        // Files of the series that were left out are listed, one per line, after the chart is
        // loaded.
        m_prompter.information(trendmsg::SeriesFilesLeftOut + u'\r' + names.join(u'\r'));
    }
    if (!notes.isEmpty())
        m_prompter.warning(notes.join(u'\r'));
    return true;
}

// ---------------------------------------------------------------------------------------------
void TTrender::FWDNORMAL()
{
    // A step forward is taken only while the data's last time is at or past the window's right
    // edge; either way the slide bar is brought in line with the window.
    if (m_playback && m_playLast >= m_chart->windowEnd())
        m_chart->scrollBy(kStepSeconds);
    followPlaybackPosition();
}

void TTrender::FASTFORWARD()
{
    if (m_playback && m_playLast >= m_chart->windowEnd())
        m_chart->scrollBy(kFastStepSeconds);
    followPlaybackPosition();
}

void TTrender::REVNORMAL()
{
    // A step back is taken only while the data starts before the window's left edge.
    if (m_playback && m_playFirst < m_chart->windowStart())
        m_chart->scrollBy(-kStepSeconds);
    followPlaybackPosition();
}

void TTrender::FASTREVERSE()
{
    if (m_playback && m_playFirst < m_chart->windowStart())
        m_chart->scrollBy(-kFastStepSeconds);
    followPlaybackPosition();
}

void TTrender::HOME()
{
    if (!m_playback)
        return;
    // During automatic playback HOME only stops it and does not rewind.
    if (m_autoPlayback) {
        stopAutomaticPlayback();
        return;
    }
    // Back to the window set at load time, at the file's first time with the time-base width.
    m_chart->setTimeWindow(m_axisStart, m_axisSpan);
    followPlaybackPosition();
}

void TTrender::AUTOMATIC()
{
    // With no file loaded the click only resets the button's check state from m_autoPlayback.
    if (!m_playback) {
        updatePlaybackControls();
        return;
    }
    if (m_autoPlayback) {
        stopAutomaticPlayback();
        return;
    }
    m_autoPlayback = true;
    // The timer, already running at its idle interval, is set to the speed-based interval;
    // updateControls then locks stepping and channel controls.
    m_timer1.setInterval(playbackTimerInterval());
    updateControls();
}

void TTrender::stopAutomaticPlayback()
{
    m_autoPlayback = false;
    m_timer1.setInterval(kIdleTimerMs);
    updateControls();
}

void TTrender::playbackTick()
{
    // Playback stops with a warning when no channel both has a signal selected and is switched on.
    bool anyShown = false;
    for (int n = 1; n <= kTrendChannels; ++n)
        anyShown = anyShown || (selectedRow(n) > 0 && ch(n).onOff->isChecked());
    if (!anyShown) {
        stopAutomaticPlayback();
        m_prompter.warning(trendmsg::NoPlaybackSignals);
        return;
    }
    // Steps forward by 0.1 s while data remains beyond the window's right edge; once the data ends
    // the automatic mode stops itself.
    if (m_playLast >= m_chart->windowEnd())
        m_chart->scrollBy(kStepSeconds);
    else
        stopAutomaticPlayback(); // the end of the data
    followPlaybackPosition();
}

// The slide bar and the counter show the sample at the window's left edge wherever the window was
// moved from (steps, automatic playback, rewind, a scroll drag or a zoom box), the inverse of
// PLAYBACKBARChange, so a later touch of the slide bar continues from what is on screen.
void TTrender::followPlaybackPosition()
{
    if (!m_playback || m_playLines <= 0)
        return;
    int position = 1;
    // With first and last equal (a single time) the position stays 1 and the division by zero is
    // avoided. Otherwise, for example, first 0 s, last 100 s, 1000 lines and the window starting
    // at 25 s give p = 250, clamped to 1 to 1000.
    if (m_playLast > m_playFirst) {
        const double p = (m_chart->windowStart() - m_playFirst) * m_playLines / (m_playLast - m_playFirst);
        position = static_cast<int>(std::clamp<double>(std::round(p), 1.0, m_playLines));
    }
    // Blocked so setting the slide bar does not call PLAYBACKBARChange and move the window again.
    const QSignalBlocker block(m_playBar);
    m_playBar->setValue(position);
    m_posReadout->display(position);
}

void TTrender::FitAllClick()
{
    // Not during a run, a load or measuring, where the window is controlled elsewhere.
    if (running() || m_loading || measureMode())
        return;
    // Starts inverted so any sample found narrows it; if nothing is found first stays above last.
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    if (m_playback && m_playLines > 0) {
        first = m_playFirst;
        last = m_playLast;
    } else {
        // No file loaded: whatever the chart holds (a run just stopped).
        for (int k = 0; k < m_data.channelCount(); ++k) {
            if (m_data.size(k) == 0)
                continue;
            first = std::min(first, m_data.time(k, 0));
            last = std::max(last, m_data.time(k, m_data.size(k) - 1));
        }
    }
    // Also catches a NaN time, since any comparison with NaN is false.
    if (!(first <= last))
        return;
    // A single point in time keeps the current window width and only moves the window there.
    m_chart->setTimeWindow(first, last > first ? last - first : m_chart->windowSpan());
    followPlaybackPosition();
}

void TTrender::PLAYBACKBARChange(int position)
{
    // Without a loaded file the slider is held at 0, with signals blocked so this method is not
    // entered again.
    if (m_playLines <= 0) {
        const QSignalBlocker block(m_playBar);
        m_playBar->setValue(0);
        return;
    }
    m_posReadout->display(position);
    const double span = static_cast<double>(TimeSpanMs(m_settings.timeBase, m_settings.knob)) / 1000.0;
    // Position p puts the window start at first + p × (last − first) / lines: with 0 to 100 s over
    // 1000 lines, position 250 starts at 25 s, the inverse of followPlaybackPosition. The width
    // comes from the current time-base settings.
    m_chart->setTimeWindow(m_playFirst + (m_playLast - m_playFirst) / m_playLines * position, span);
}

} // namespace zrv

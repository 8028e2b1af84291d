/*
 * Builds and drives the trend recorder dialog. The constructor lays out the menus, the tool panel,
 * a tabbed page holding the strip chart, the side panel and the channel rows, and the status line,
 * then connects the timers. execute() runs FormShow, FormActivate, the modal exec and FormClose in
 * that order; the first two reload settings and signal lists only while no acquisition runs.
 * StartBClick fills the TrendLoop's callbacks for plotting, export rows, optional recording and
 * long-term waits, then runs the loop synchronously; finishLoop reports how it ended and stops.
 * Demo mode instead plots from the signal table on its own QTimer, and most commands end with
 * updateControls, which enables each control from running(), the recording state and
 * m_playbackOnly.
 */
#include "trend_recorder_window.h"
#include "window_geometry.h"
#include "trend_recorder_parts.h"

#include "led_lamp.h"
#include "network_nodes.h"
#include "number_format.h"
#include "send_mail.h"
#include "serial_setup.h"
#include "signal_table.h"
#include "strip_chart.h"
#include "ui_helpers.h"
#include "work_folder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>


// The recorder's window: its controls, the six channels, the commands and the acquisition.
namespace zrv {

using namespace trendparts;

// The loop is built on the project's signal table. An empty settingsFile makes settings() use the
// default store, and an empty workFolder falls back to PrivateWorkFolder().
TTrender::TTrender(Project& project, TSerialSetup& link, Prompter& prompter, QWidget* parent,
                   const QString& settingsFile, const QString& workFolder)
    : LiveWindow(project, link, prompter, QStringLiteral("Trend_Recorder"), parent),
      m_settingsFile(settingsFile),
      m_loop(project.signalTable)
{
    setObjectName(QStringLiteral("TTrender"));
    setWindowTitle(QStringLiteral("Trend Recorder Quellarin ZRV Series Terva Software : "));
    setSizeGripEnabled(true);
    QString folder = workFolder;
    if (folder.isEmpty())
        folder = PrivateWorkFolder();
    // Created before any control is built, because updateControls at the end of the constructor
    // already asks it for the recording state and record count.
    m_recording = std::make_unique<TrendRecording>(prompter, folder);
    // The loop's state holds a pointer to the window's divider, so a rate chosen in the window
    // (select below, customRateEnabled in updateControls) is what the acquisition uses.
    m_loop.state().divider = &m_divider;
    // The chart reads m_data through a pointer (setData below), so the capacity set here bounds
    // how many points it can show.
    m_data.setCapacity(AcquisitionState::kChartPoints);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // buildMenus returns the File menu, so the trender's own commands are appended to it here,
    // ahead of the report actions and Exit.
    QMenu* file = buildMenus(root, true);
    file->addAction(QStringLiteral("Trender On"), this, &TTrender::StartBClick)->setObjectName(QStringLiteral("StartB"));
    file->addAction(QStringLiteral("Trender Off"), this, &TTrender::StopBClick)->setObjectName(QStringLiteral("StopB"));
    file->addAction(QStringLiteral("Demo Mode"), this, &TTrender::DemoModeClick);
    file->addAction(QStringLiteral("Signal Colors"), this, &TTrender::SetSignalColorsClick);
    addReportActions(file);
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &TTrender::CloseBClick);
    addNetworkAndHelpMenus();

    // Tool panel.
    QHBoxLayout* th = beginToolPanel(root, 40);
    m_start = toolButton(QStringLiteral("Trender On"), QStringLiteral(":/icons/online.svg"), QStringLiteral("START1"));
    m_stop = toolButton(QStringLiteral("Trender Off"), QStringLiteral(":/icons/offline.svg"), QStringLiteral("STOP1"));
    m_recOn = toolButton(QStringLiteral("Rec.\nOn"), QString(), QStringLiteral("Recording1"));
    m_recOff = toolButton(QStringLiteral("Rec.\nOff"), QString(), QStringLiteral("Recording_Off1"));
    m_save = toolButton(QStringLiteral("&Save"), QStringLiteral(":/icons/save.svg"), QStringLiteral("SaveRecord1"));
    m_clear = toolButton(QStringLiteral("C&lear"), QString(), QStringLiteral("CLEAR1"));
    m_demo = toolButton(QStringLiteral("Demo On/Off"), QString(), QStringLiteral("DemoMode"));
    m_colors = toolButton(QStringLiteral("Colors"), QString(), QStringLiteral("SetSignalColors"));
    m_colors->setToolTip(QStringLiteral("Change signal colors"));
    m_csv = toolButton(QStringLiteral("CSV"), QStringLiteral(":/icons/export.svg"), QStringLiteral("CSV1"));
    m_csv->setToolTip(QStringLiteral("Export the last samples as CSV"));
    // The lamp sits in the tool panel's widget; tick() switches it on every other round while
    // recording, which makes it blink.
    m_recordLed = new LedLamp(QColor(220, 0, 0), QStringLiteral("REC"), th->parentWidget());
    m_recordLed->setObjectName(QStringLiteral("RECORDLED"));
    connect(m_start, &QPushButton::clicked, this, &TTrender::StartBClick);
    connect(m_stop, &QPushButton::clicked, this, &TTrender::StopBClick);
    connect(m_recOn, &QPushButton::clicked, this, &TTrender::RecordingClick);
    connect(m_recOff, &QPushButton::clicked, this, &TTrender::Turn_record_off);
    connect(m_save, &QPushButton::clicked, this, &TTrender::SaveRecordClick);
    connect(m_clear, &QPushButton::clicked, this, &TTrender::ClearBClick);
    connect(m_demo, &QPushButton::clicked, this, &TTrender::DemoModeClick);
    connect(m_colors, &QPushButton::clicked, this, &TTrender::SetSignalColorsClick);
    connect(m_csv, &QPushButton::clicked, this, &TTrender::CSVClick);
    for (QWidget* w : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_stop)})
        th->addWidget(w);
    th->addSpacing(12);
    for (QWidget* w : {static_cast<QWidget*>(m_recOn), static_cast<QWidget*>(m_recOff), static_cast<QWidget*>(m_recordLed),
                       static_cast<QWidget*>(m_save)})
        th->addWidget(w);
    th->addSpacing(12);
    th->addWidget(m_clear);
    th->addWidget(m_demo);
    th->addWidget(m_colors);
    th->addWidget(m_csv);
    // The panel's close action is routed through CloseBClick, like every other way of leaving the
    // window, so the loop is stopped first.
    endToolPanel(th, [this] { CloseBClick(); });

    // The trender page: chart and side panel above the six channel rows.
    m_pages = new QTabWidget(this);
    relayoutOnlyWhenHintsChange(m_pages);
    auto* page = new QWidget(m_pages);
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    m_chart = new StripChart(page);
    // The chart paints through m_frames; roundEnded queues the samples label on the same clock, so
    // label and chart are drawn together.
    m_chart->setFrameClock(&m_frames);
    m_chart->setObjectName(QStringLiteral("OSC1"));
    m_chart->setData(&m_data);
    m_chart->setMinimumSize(480, 220);
    m_chart->setFontScale(0.62);
    pv->addWidget(buildChartModeBar());
    top->addWidget(m_chart, 1);
    // The side panel scrolls on short screens (a 1366 x 768 laptop) instead of pushing the window
    // past the screen's bottom edge; the chart takes what height is left.
    auto* sideScroll = new QScrollArea(page);
    sideScroll->setObjectName(QStringLiteral("SidePanelScroll"));
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll->setWidgetResizable(true);
    sideScroll->setWidget(buildSidePanel());
    // The scroll area is fixed to the panel's minimum width plus the width of a vertical scroll
    // bar, so a bar that appears on a short screen never narrows or covers the panel.
    sideScroll->setFixedWidth(sideScroll->widget()->minimumWidth() + sideScroll->verticalScrollBar()->sizeHint().width());
    top->addWidget(sideScroll);
    pv->addLayout(top, 1);
    pv->addWidget(buildPlaybackBar());
    auto* channels = new QGroupBox(QStringLiteral("Signals"), page);
    auto* cg = new QVBoxLayout(channels);
    cg->setSpacing(2);
    // Rows are numbered from 1 because ch(n), the object names and the row labels all use 1-based
    // channel numbers.
    for (int n = 1; n <= kTrendChannels; ++n)
        cg->addWidget(buildChannelRow(n));
    pv->addWidget(channels);
    // The measure page is handed the Signals box, which is therefore built before it.
    buildMeasurePage(channels);
    m_pages->addTab(page, QStringLiteral("Trender"));
    m_pages->addTab(buildSetupPage(), QStringLiteral("Setup"));
    m_pages->addTab(buildTrendExportPage(), QStringLiteral("Export / E-Mail"));
    root->addWidget(scrollingContainer(m_pages, this), 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status1 = new QLabel(this);
    m_status1->setObjectName(QStringLiteral("StatusPanel1"));
    m_status1->setMinimumWidth(80);
    m_status2 = new QLabel(this);
    m_status2->setObjectName(QStringLiteral("StatusPanel2"));
    m_samples = new QLabel(this);
    m_samples->setObjectName(QStringLiteral("lblSamples"));
    m_elapsed = new QLabel(QStringLiteral("00:00:00"), this);
    m_elapsed->setObjectName(QStringLiteral("Timelabel"));
    m_timeDisplay = new QLabel(this);
    m_timeDisplay->setObjectName(QStringLiteral("Timedisplay"));
    m_dateDisplay = new QLabel(this);
    m_dateDisplay->setObjectName(QStringLiteral("Datedisplay"));
    status->addWidget(m_status1);
    status->addWidget(m_status2, 1);
    // Texts that follow the rounds and the clock: their boxes keep the status line's layout still.
    status->addPermanentWidget(steadyLabelBox(m_samples));
    status->addPermanentWidget(steadyLabelBox(m_elapsed));
    status->addPermanentWidget(steadyLabelBox(m_timeDisplay));
    status->addPermanentWidget(m_dateDisplay);
    root->addWidget(status);

    // Creation defaults: trigger Auto / Rise / 0.00, rate "1", time base 1 with the knob at 50.
    m_triggerChannel->setCurrentIndex(0);
    m_edge->setCurrentIndex(0);
    m_triggerLevel->setText(TriggerLevelText(0));
    m_sampleBox->setCurrentIndex(0);
    m_divider.select(0);

    // The intervals are set in FormShow: tick every 250 ms, refreshStatus every 500 ms and the
    // elapsed clock every second.
    connect(&m_timer1, &QTimer::timeout, this, &TTrender::tick);
    connect(&m_timer2, &QTimer::timeout, this, &TTrender::refreshStatus);
    // While nothing runs, m_startTime keeps following the clock, so a run starts counting from
    // zero. Example: a start at 10:00:00 seen at 10:01:05 shows 00:01:05. QTime wraps at a day, so
    // 90000 seconds show as 01:00:00.
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] {
        if (running())
            m_elapsed->setText(QTime(0, 0).addSecs(m_startTime.secsTo(QDateTime::currentDateTime())).toString(
                QStringLiteral("hh:mm:ss")));
        else
            m_startTime = QDateTime::currentDateTime();
    });
    connect(&m_demoTimer, &QTimer::timeout, this, &TTrender::demoTick);
    // The demo ticks at the rate of the demo sample source, which keeps the time axis consistent
    // with that source.
    m_demoTimer.setInterval(DemoSampleSource::kTickMs);
    refreshStatus();
    updateControls();
    // Fitted last, once every page and panel exists, so their size hints are known.
    fitOnScreen(this, QSize(1180, 820));
}

TTrender::~TTrender()
{
    // A loop still running inside StartBClick is asked to stop, and the demo timer is stopped so
    // demoTick cannot fire on a window being destroyed.
    m_loop.requestStop();
    m_demoTimer.stop();
}

TReg& TTrender::settings()
{
    // Created on first use. An empty m_settingsFile selects the default store under
    // kTrendSettingsKeyPath; otherwise that file is used under the same key path.
    if (!m_reg)
        m_reg = m_settingsFile.isEmpty() ? std::make_unique<TReg>(kTrendSettingsKeyPath)
                                         : std::make_unique<TReg>(kTrendSettingsKeyPath, m_settingsFile);
    return *m_reg;
}

QWidget* TTrender::buildChannelRow(int n)
{
    // The widgets are stored in the channel record; SignalChange, setupChannels and updateControls
    // reach them later through ch(n).
    Channel& c = ch(n);
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    c.onOff = new QCheckBox(QString::number(n), row);
    c.onOff->setObjectName(QStringLiteral("S%1CC").arg(n));
    // A new channel starts visible; whether it is actually drawn also depends on a signal being
    // chosen (S1CCClick, setupChannels).
    c.onOff->setChecked(true);
    c.signal = new QComboBox(row);
    c.signal->setObjectName(QStringLiteral("Signal%1").arg(n));
    c.signal->setMinimumWidth(260);
    c.node = new QComboBox(row);
    c.node->setObjectName(QStringLiteral("Node%1").arg(n));
    c.node->setMinimumWidth(100);
    c.swatch = new QPushButton(row);
    c.swatch->setObjectName(QStringLiteral("SIGCOLOR%1").arg(n));
    c.swatch->setFixedSize(36, 20);
    c.swatch->setToolTip(QStringLiteral("Change signal colors"));
    c.width = new QComboBox(row);
    c.width->setObjectName(QStringLiteral("W%1").arg(n));
    // The item index 0..3 is stored as the line width in m_settings.lineWidth[n-1].
    c.width->addItems({QStringLiteral("1X"), QStringLiteral("2X"), QStringLiteral("3X"), QStringLiteral("4X")});
    c.value = new QLabel(QStringLiteral("%1:").arg(n), row);
    c.value->setObjectName(QStringLiteral("S%1C").arg(n));
    c.value->setMinimumWidth(170);
    QFont f = c.value->font();
    f.setBold(true);
    c.value->setFont(f);
    c.scale = new QLabel(QStringLiteral("-"), row);
    c.scale->setObjectName(QStringLiteral("SIG%1SCALE").arg(n));
    c.scale->setMinimumWidth(150);
    h->addWidget(c.onOff);
    h->addWidget(c.signal, 2);
    h->addWidget(c.node);
    h->addWidget(c.swatch);
    h->addWidget(c.width);
    h->addWidget(steadyLabelBox(c.value), 1); // the reading under the cursor, every round
    h->addWidget(c.scale, 1);
    // currentIndexChanged also fires on programmatic changes; FormActivate blocks it while
    // refilling and calls SignalChange itself afterwards.
    connect(c.signal, &QComboBox::currentIndexChanged, this, [this, n] { SignalChange(n); });
    connect(c.onOff, &QCheckBox::toggled, this, [this, n] { S1CCClick(n); });
    connect(c.swatch, &QPushButton::clicked, this, [this, n] { SigColorxMouseDown(n); });
    // activated fires only on a user's choice, so applying loaded settings to the combo does not
    // write back into m_settings.
    connect(c.width, &QComboBox::activated, this, [this, n](int i) {
        m_settings.lineWidth[static_cast<std::size_t>(n - 1)] = i;
        applyChannelLook(n);
    });
    return row;
}

int TTrender::execute()
{
    // The order matters: FormShow starts the timers and loads the settings, FormActivate fills the
    // signal lists that depend on them, and FormClose stores everything after the modal exec
    // returns.
    FormShow();
    FormActivate();
    const int rc = exec();
    FormClose();
    return rc;
}

void TTrender::FormShow()
{
    m_startTime = QDateTime::currentDateTime();
    m_pages->setCurrentIndex(0);
    m_timer1.start(250);
    m_timer2.start(500);
    m_elapsedTimer.start(1000);
    // Reloading happens only when no acquisition runs, so the settings, the chart data and the
    // lists of a run in progress are left untouched.
    if (!running()) {
        readSettings();
        applySettings();
        applySetupPage();
        setWindowTitle(QStringLiteral("Trend Recorder Quellarin ZRV Series Terva Software"));
        leavePlayback();
        Osc1_ClearData();
        // With the link offline the window is for playback only: updateControls then disables
        // Start, trigger, rate, recording, Save and Clear, and allows Demo.
        m_playbackOnly = !m_link.Online();
        m_recording->noteExistingRecording();
        resetLabels();
        fillNodeSelectors();
    }
    // Set only after the settings are applied; ResetYAxis and TIMEBASEChange below then act on the
    // loaded values.
    m_shown = true;
    ResetYAxis(true);
    TIMEBASEChange();
    refreshStatus();
    updateControls();
}

void TTrender::FormActivate()
{
    if (running())
        return;
    std::vector<QComboBox*> boxes;
    for (Channel& c : m_channels)
        boxes.push_back(c.signal);
    // m_filledFlash is the firmware number the lists were last filled for; -1 means they were
    // never filled or the last fill added nothing.
    const bool sameFirmware = m_filledFlash == m_project.state.FlashNumber;
    const SignalListsFill fill = refillSignalLists(boxes, true);
    for (int n = 1; n <= kTrendChannels; ++n) {
        QComboBox* box = ch(n).signal;
        // The blocker avoids one SignalChange per index set; SignalChange is run once per channel
        // after the loop instead.
        const QSignalBlocker block(box);
        // For the same firmware the previous choices are restored; otherwise each list goes to
        // index 0, the entry that SignalChange treats as no signal.
        int idx = sameFirmware ? fill.previous[static_cast<std::size_t>(n - 1)] : 0;
        // A first opening offers signals 1..6 in the six channels.
        if (m_filledFlash < 0)
            idx = n - 1;
        // An index outside the list falls back to 0. Example: a list of 4 entries with a stored
        // index of 5 gets 0.
        box->setCurrentIndex(idx >= 0 && idx < box->count() ? idx : 0);
    }
    if (!sameFirmware) {
        resetLabels();
        for (Channel& c : m_channels)
            c.onOff->setChecked(true);
    }
    // When the fill added nothing, -1 is stored, so the next opening is again treated as a first
    // one.
    m_filledFlash = fill.added > 0 ? m_project.state.FlashNumber : -1;
    for (int n = 1; n <= kTrendChannels; ++n)
        SignalChange(n);
    setupChannels();
    updateControls();
    // A file handed over by the main window loads once the window is up, so that its questions
    // and messages stand over it.
    if (!m_strFileToLoad.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!m_strFileToLoad.isEmpty() && !running())
                m_lastLoadOk = LoadTrendFile(std::exchange(m_strFileToLoad, QString()), false);
        });
}

void TTrender::CSVClick()
{
    // Channels without a signal get an empty title.
    std::array<QString, kTrendChannels> titles;
    for (int n = 1; n <= kTrendChannels; ++n)
        titles[static_cast<std::size_t>(n - 1)] = selectedRow(n) > 0 ? ch(n).signal->currentText() : QString();
    m_recording->setProposedNames(m_project.state.ProjectFileName, m_project.state.ProjectName);
    m_recording->CSVClick(running(), m_ring, titles);
}

void TTrender::SignalChange(int n)
{
    Channel& c = ch(n);
    // Index 0 is the no-signal entry, so "on" means any real signal is chosen.
    const bool on = c.signal->currentIndex() > 0;
    c.signal->setStyleSheet(on ? QStringLiteral("QComboBox { background: #ffff80; }") : QString());
    if (!on) {
        c.value->setText(QStringLiteral("%1:").arg(n));
        c.scale->setText(QStringLiteral("-"));
    }
    updateControls();
}

void TTrender::S1CCClick(int n)
{
    const bool real = m_realVal->isChecked();
    // Each channel owns two chart channels (see setupChannels); which one is shown depends on the
    // real-value box, and the other is always hidden.
    m_chart->setChannelVisible(DisplayedChartChannel(n, real), ch(n).onOff->isChecked() && selectedRow(n) > 0);
    m_chart->setChannelVisible(HiddenChartChannel(n, real), false);
}

int TTrender::selectedRow(int n) const
{
    const QComboBox* box = ch(n).signal;
    // The item data holds the signal table row; index 0 yields 0, which every caller reads as "no
    // signal".
    return box->currentIndex() > 0 ? box->currentData().toInt() : 0;
}

std::array<int, kTrendChannels> TTrender::selectedRows() const
{
    std::array<int, kTrendChannels> rows{};
    for (int n = 1; n <= kTrendChannels; ++n)
        rows[static_cast<std::size_t>(n - 1)] = selectedRow(n);
    return rows;
}

std::array<std::uint8_t, kTrendChannels> TTrender::pollNodes() const
{
    std::array<std::uint8_t, kTrendChannels> nodes{};
    // On a single link every channel polls the link's own node address and the node lists are
    // ignored.
    const bool network = m_link.IsMultiDrop();
    for (int n = 1; n <= kTrendChannels; ++n) {
        if (!network) {
            nodes[static_cast<std::size_t>(n - 1)] = m_link.NodeAddress();
            continue;
        }
        const int a = ch(n).node->currentData().toInt();
        // Node addresses outside 1..254 become 0.
        nodes[static_cast<std::size_t>(n - 1)] = a >= 1 && a <= 254 ? static_cast<std::uint8_t>(a) : 0;
    }
    return nodes;
}

void TTrender::fillNodeSelectors()
{
    std::vector<QComboBox*> lists;
    for (Channel& c : m_channels)
        lists.push_back(c.node);
    fillNodeLists(lists, trendmsg::NoNetwork, trendmsg::ScanQuestion);
}

void TTrender::resetLabels()
{
    for (int n = 1; n <= kTrendChannels; ++n) {
        ch(n).value->setText(QStringLiteral("%1: ").arg(n));
        ch(n).scale->setText(QStringLiteral("-"));
    }
}

void TTrender::setupChannels()
{
    SignalTable& t = m_project.signalTable;
    const bool real = m_realVal->isChecked();
    // ScalingSlot is shared state of the signal table. It is set per channel for the title, range
    // and units lookups and restored afterwards, so other users of the table see the slot
    // unchanged.
    const std::uint8_t previous = t.ScalingSlot;
    for (int n = 1; n <= kTrendChannels; ++n) {
        Channel& c = ch(n);
        const int row = selectedRow(n);
        QString title = QStringLiteral("-");
        if (row > 0) {
            // The demo uses slot 1 for every channel, the same slot that DemoModeClick and
            // demoTick reset with ResetRatingBasis.
            t.ScalingSlot = static_cast<std::uint8_t>(demoRunning() ? 1 : n);
            title = t.row(row)->Title;
            c.maximum = t.SignalMaximum(row);
            c.minimum = t.SignalMinimum(row);
            // A channel with active custom scaling shows its configured unit instead of the
            // table's units text.
            c.units = m_settings.scaleActive[static_cast<std::size_t>(n - 1)]
                          ? m_settings.scaleUnit[static_cast<std::size_t>(n - 1)]
                          : t.SignalUnitsText(row, demoRunning());
        }
        // Chart channels n-1 and n-1+kTrendChannels belong to channel n; the second is labelled in
        // percent. With six channels, channel 2 fills chart channels 1 and 7.
        for (int k : {n - 1, n + kTrendChannels - 1}) {
            ChartChannel cc = m_chart->channel(k);
            cc.name = QStringLiteral("%1: ").arg(n) + title;
            cc.unit = k < kTrendChannels ? c.units : QStringLiteral("%");
            m_chart->setChannel(k, cc);
        }
        applyChannelLook(n);
        m_chart->setChannelVisible(DisplayedChartChannel(n, real), row > 0 && c.onOff->isChecked());
        m_chart->setChannelVisible(HiddenChartChannel(n, real), false);
    }
    t.ScalingSlot = previous;
}

void TTrender::updateControls()
{
    const bool run = running();
    const bool rec = m_recording->recording();
    bool anySignalList = false;
    for (const Channel& c : m_channels)
        anySignalList = anySignalList || c.signal->count() > 1;
    for (int n = 1; n <= kTrendChannels; ++n) {
        Channel& c = ch(n);
        const bool on = c.signal->currentIndex() > 0;
        c.signal->setEnabled(!run && anySignalList);
        c.node->setEnabled(!run && on && m_link.IsMultiDrop());
        c.onOff->setEnabled(on);
        c.width->setEnabled(on);
    }
    m_start->setEnabled(!run && !m_playbackOnly);
    m_stop->setEnabled(run);
    m_triggerPanel->setEnabled(!run && !m_playbackOnly);
    m_sampleBox->setEnabled(!run && !m_playbackOnly);
    // The custom rate edit also needs a divider selection that allows a custom rate.
    m_custRate->setEnabled(!run && !m_playbackOnly && m_divider.customRateEnabled());
    m_scalingPanel->setEnabled(!run);
    for (QWidget* w : {static_cast<QWidget*>(m_longTerm), static_cast<QWidget*>(m_longTermFile),
                       static_cast<QWidget*>(m_longTermFreq)})
        w->setEnabled(!run && !rec && !m_playbackOnly);
    showLongTermDates();
    m_clear->setEnabled(!run && !m_playbackOnly);
    m_recOn->setEnabled(!run && !m_playbackOnly && !rec);
    m_recOff->setEnabled(rec);
    m_save->setEnabled(!run && !rec && !m_playbackOnly);
    m_demo->setEnabled(!m_loop.running() && m_playbackOnly);
    m_csv->setEnabled(!run);
    // The count comes from the recording's writer, so it shows records written to the file, not
    // chart points.
    m_samples->setText(QStringLiteral("Samples: %1").arg(m_recording->writer().recordCount()));
    updatePlaybackControls();
    updateChartModeControls();
}

void TTrender::StartBClick()
{
    if (running())
        return;
    m_pages->setCurrentIndex(0);
    // Link and network checks come first; the divider is reset only once both pass.
    if (!linkOnlineOrSay(MsgKind::Confirmation, trendmsg::Offline) || !networkScannedOrSay(trendmsg::ScanFirst))
        return;
    m_divider.reset();
    if (m_playbackOnly) {
        m_prompter.information(msg::PlaybackModeOnly);
        return;
    }
    resetLabels();
    TriggerSettings ts;
    ts.channel = m_triggerChannel->currentIndex();
    ts.fall = m_edge->currentIndex() == 1;
    // A level that does not parse becomes 0, and the edit is rewritten with the text of the level
    // actually used.
    const std::optional<fixed_t> level = ParseTriggerLevel(m_triggerLevel->text());
    ts.level = level.value_or(0);
    m_triggerLevel->setText(TriggerLevelText(ts.level));
    ts.singleShot = m_singleShot->isChecked();
    const std::array<int, kTrendChannels> rows = selectedRows();
    std::array<bool, kTrendChannels> hasSignal{};
    bool any = false;
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        hasSignal[k] = rows[k] > 0;
        any = any || hasSignal[k];
    }
    // A trigger on a channel without a signal falls back to the first trigger entry and says so,
    // but the run still goes on.
    if (m_loop.trigger().begin(ts, hasSignal) == TriggerGate::Arm::ChannelWithoutSignal) {
        m_triggerChannel->setCurrentIndex(0);
        m_prompter.information(msg::TriggerChannelNotActive);
    }
    if (!any) {
        m_prompter.information(msg::NoTrendSignals);
        updateControls();
        return;
    }

    leavePlayback();
    Osc1_ClearData();
    m_ring.clear();
    // The visible span in seconds. Example: TimeSpanMs returning 60000 gives a 60 s window that
    // ends at the current time.
    const double span = static_cast<double>(TimeSpanMs(m_settings.timeBase, m_settings.knob)) / 1000.0;
    setChartMode(ChartMode::Plot);
    m_chart->setTimeWindow(secondsOf(QDateTime::currentDateTime()), span);
    m_chart->setFollowLive(true);
    m_startTime = QDateTime::currentDateTime();

    // Events are processed at each pass of the synchronous loop; this is how a Stop or Close click
    // reaches requestStop while run() is still inside StartBClick.
    m_loop.passStarted = [this] { QCoreApplication::processEvents(); };
    // When the point buffer is full the chart is cleared before the new point is opened.
    m_loop.pointOpened = [this](const QDateTime& at, bool full) {
        if (full)
            Osc1_ClearData();
        openPoint(at);
    };
    m_loop.plot = [this](int n, fixed_t v, fixed_t maximum, fixed_t minimum) { Plot_Array(1, n, v, maximum, minimum); };
    m_loop.sampled = [this](const QDateTime& at, const TrendValues& values) { m_ring.AddExportRow(values, at); };
    // Cleared first so that a recording callback from an earlier run does not remain when
    // recording is now off.
    m_loop.record = nullptr;
    if (m_recording->recording()) {
        m_loop.record = [this](const TrendValues& values, TrendTriggerFlags& flags) {
            return m_recording->WriteTrendRecord(values, flags, scaling());
        };
    }
    // Long-term trending samples only inside its automatic start (and stop); until the start
    // the loop waits in the event loop instead of spinning.
    const LongTermDates window = LongTermWindow(
        m_settings.longTerm, static_cast<LongTermStart>(m_longTermStartMode->currentIndex()), m_longTermDates);
    m_loop.roundEnded = [this, window] {
        m_chart->dataChanged();
        QString text = QStringLiteral("Samples: %1").arg(m_recording->writer().recordCount());
        // An empty chart before an automatic start is not a fault: say what it waits for.
        const QDateTime t = now();
        if (window.start.isValid() && t < window.start)
            text += QStringLiteral("  Waiting for the start at %1").arg(window.start.toString(kLongTermDateFormat));
        else if (window.stop.isValid() && t >= window.stop)
            text += QStringLiteral("  Stopped at %1").arg(window.stop.toString(kLongTermDateFormat));
        // Painted with the chart, inside a request's wait.
        m_frames.request(m_samples, [this, text] { m_samples->setText(text); });
        if (m_recording->recording())
            m_posReadout->display(m_recording->writer().recordCount());
    };
    m_loop.longTerm = m_settings.longTerm;
    m_loop.windowStart = window.start;
    m_loop.windowStop = window.stop;
    // The 50 ms local event loop keeps timers, painting and clicks alive while the time is outside
    // the long-term window, instead of returning to the loop at once.
    m_loop.outsideWindow = [this] {
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    };
    // Called by the loop once it is prepared, so channels, status and controls reflect the running
    // state.
    m_loop.prepared = [this] {
        setupChannels();
        refreshStatus();
        updateControls();
    };
    const bool single = !m_link.IsMultiDrop();
    // When makeSource is set, it replaces the live source.
    std::unique_ptr<SampleSource> source =
        makeSource ? makeSource() : std::make_unique<LiveSampleSource>(m_project, m_link);
    // The controls are locked before the rating bases are read: those requests let clicks in.
    m_starting = true;
    updateControls();
    // run() returns only when the acquisition ends; each channel's rating basis is loaded with the
    // loop's stop request, so a stop can interrupt that load as well.
    const TrendLoop::Result r = m_loop.run(*source, pollNodes(), rows, [this, single](int n, std::uint8_t node) {
        return LoadRatingBasis(m_project, m_link.link(), node, n, single, &m_loop.stopRequest());
    });
    m_starting = false;
    finishLoop(r);
}

void TTrender::finishLoop(TrendLoop::Result r)
{
    // The last queued label texts are painted before any message box appears.
    m_frames.flush(); // the labels' last texts

    switch (r) {
    // A refused run returns without ending the line or calling StopBClick.
    case TrendLoop::Result::Refused:
        return;
    case TrendLoop::Result::NoSignal:
        m_prompter.information(msg::NoTrendSignals);
        break;
    case TrendLoop::Result::PrepareFailed:
        m_prompter.message(MsgKind::Warning, trendmsg::CommFailed, mbOk);
        break;
    case TrendLoop::Result::LinkLost:
        m_prompter.message(MsgKind::Information, trendmsg::CommLost, mbOk);
        break;
    default:
        break;
    }
    // The line is ended flat except after PrepareFailed and NoSignal.
    if (r != TrendLoop::Result::PrepareFailed && r != TrendLoop::Result::NoSignal)
        endLineFlat();
    // StopBClick is skipped while CloseBClick has m_closing set; closing handles the recording
    // through closeWindow.
    if (!m_closing)
        StopBClick();
    refreshStatus();
    updateControls();
}

void TTrender::StopBClick()
{
    // A running demo stops by its timer alone; the loop and the recording are not touched.
    if (m_demoTimer.isActive()) {
        m_demoTimer.stop();
        refreshStatus();
        updateControls();
        return;
    }
    // Only requests a stop; a running loop notices it on its next pass and finishLoop does the
    // rest.
    m_loop.requestStop();
    if (m_recording->recording())
        Turn_record_off();
    refreshStatus();
    updateControls();
}

void TTrender::RecordingClick()
{
    bool any = false;
    for (int n = 1; n <= kTrendChannels; ++n)
        any = any || selectedRow(n) > 0;
    m_recording->setProposedNames(m_project.state.ProjectFileName, m_project.state.ProjectName);
    m_recording->setLongTerm(m_settings.longTerm, m_settings.longTermFile, m_settings.longTermFrequency);
    m_recording->RecordingClick(m_playbackOnly, any, fileSetup());
    updateControls();
}

void TTrender::Turn_record_off()
{
    m_recording->Turn_record_off();
    updateControls();
}

void TTrender::SaveRecordClick()
{
    if (running()) {
        m_prompter.information(msg::StopTrendRecorderFirst);
        return;
    }
    m_recording->setProposedNames(m_project.state.ProjectFileName, m_project.state.ProjectName);
    m_recording->SaveRecordClick();
    updateControls();
}

void TTrender::ClearBClick()
{
    ResetYAxis(true);
    Osc1_ClearData();
    m_ring.clear();
}

void TTrender::DemoModeClick()
{
    if (m_link.Online()) {
        m_prompter.information(trendmsg::DemoOffline);
        return;
    }
    if (m_loop.running())
        return;
    SignalTable& t = m_project.signalTable;
    const TDependencyIndex roles[] = {deiDemoMode1, deiDemoMode2, deiDemoMode3, deiDemoMode4};
    for (int n = 1; n <= kTrendChannels; ++n) {
        QComboBox* box = ch(n).signal;
        // Only channels 1..4 get demo signals, found by role; the rest, and roles missing from a
        // list (findData gives -1), go to index 0.
        const int at = n <= 4 ? box->findData(t.roleRow(roles[n - 1])) : 0;
        box->setCurrentIndex(at >= 0 ? at : 0);
    }
    // The lists are set before this test, so stopping the demo by a second click also leaves
    // channels 1..4 on the demo signals.
    if (m_demoTimer.isActive()) {
        StopBClick();
        return;
    }
    leavePlayback();
    Osc1_ClearData();
    ResetRatingBasis(m_project, 1);
    const double span = static_cast<double>(TimeSpanMs(m_settings.timeBase, m_settings.knob)) / 1000.0;
    m_chart->setTimeWindow(secondsOf(QDateTime::currentDateTime()), span);
    m_chart->setFollowLive(true);
    m_demoTimer.start();
    // Custom scaling is switched off so that setupChannels takes the units from the signal table.
    for (std::size_t k = 0; k < kTrendChannels; ++k)
        m_settings.scaleActive[k] = false;
    setupChannels();
    m_startTime = QDateTime::currentDateTime();
    refreshStatus();
    updateControls();
}

void TTrender::demoTick()
{
    SignalTable& t = m_project.signalTable;
    openPoint(QDateTime::currentDateTime());
    // Slot 1 matches the slot setupChannels uses while the demo runs.
    t.ScalingSlot = 1;
    ResetRatingBasis(m_project, 1);
    // Only the four demo channels are plotted; rows without a signal are skipped.
    for (int n = 1; n <= 4; ++n) {
        const int row = selectedRow(n);
        if (row <= 0)
            continue;
        Plot_Array(1, n, t.SignalValue(row, true), t.SignalMaximum(row), t.SignalMinimum(row));
    }
    m_chart->dataChanged();
}

void TTrender::tick()
{
    if (m_autoPlayback)
        playbackTick();
    const QDateTime now = QDateTime::currentDateTime();
    m_timeDisplay->setText(now.time().toString(m_settings.ampm ? QStringLiteral("hh:mm:ss ap") : QStringLiteral("hh:mm:ss")));
    m_dateDisplay->setText(now.date().toString(QStringLiteral("MM/dd/yyyy")));
    // The tick runs every 250 ms, so each lamp is on for 250 ms and off for 250 ms, a 2 Hz blink.
    m_blink = !m_blink;
    const bool armed = m_loop.running() && m_loop.trigger().armed();
    m_trgLed->setOn(armed && m_blink);
    m_recordLed->setOn(m_recording->recording() && m_blink);
}

void TTrender::refreshStatus()
{
    m_status1->setText(statusPanel1());
    m_status2->setText(statusPanel2());
}

QString TTrender::statusPanel1() const { return linkStateText(); }

QString TTrender::statusPanel2() const
{
    return loopStateText(m_demoTimer.isActive(), m_loop.active(), QStringLiteral("trend-recorder real-time"));
}

void TTrender::CloseBClick()
{
    // m_closing is raised only around the stop and the recording's closeWindow, which keeps
    // finishLoop from calling StopBClick meanwhile.
    m_closing = true;
    m_loop.requestStop();
    if (m_recording->recording())
        m_recording->closeWindow();
    m_closing = false;
    accept();
}

void TTrender::closeEvent(QCloseEvent* event)
{
    // Every way of closing, including Escape through reject(), goes through CloseBClick, so the
    // loop is stopped and the recording closed.
    CloseBClick();
    QDialog::closeEvent(event);
}

void TTrender::reject()
{
    CloseBClick();
}

void TTrender::FormClose()
{
    // Stopping comes first so that the settings stored below are not changed by a run that is
    // still active; the settings are written last.
    StopBClick();
    leaveMeasureMode();
    setChartMode(ChartMode::Plot);
    m_timer1.stop();
    m_timer2.stop();
    m_elapsedTimer.stop();
    storeSettingsFromControls();
    WriteTrendSettings(settings(), m_settings);
}

} // namespace zrv

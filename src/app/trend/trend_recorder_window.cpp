#include "trend_recorder_window.h"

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

namespace zrv {

namespace {

// Decimal colour numbers of the settings: blue x 65536 + green x 256 + red.
QColor colorOf(std::uint32_t v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }
std::uint32_t numberOf(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// The date edits and the status line: the recorder's date form with the time to the second.
const QString kLongTermDateFormat = QStringLiteral("MM/dd/yyyy hh:mm:ss");

double secondsOf(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0; }

// The level edit takes only the keys the trigger level is typed with.
class LevelKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Delete ||
                k->key() == Qt::Key_Tab || k->key() == Qt::Key_Home || k->key() == Qt::Key_End)
                return false;
            if (t.size() == 1 && !TriggerLevelKeyAccepted(t.at(0)))
                return true;
        }
        return QObject::eventFilter(o, e);
    }
};

const char* const kGridNames[kGridStyles] = {"Solid", "Dash", "Dots", "Dot Dash Dot", "Dash Dot Dot", "None"};

} // namespace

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
    m_recording = std::make_unique<TrendRecording>(prompter, folder);
    m_loop.state().divider = &m_divider;
    m_data.setCapacity(AcquisitionState::kChartPoints);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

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
    endToolPanel(th, [this] { CloseBClick(); });

    // The trender page: chart and side panel above the six channel rows.
    m_pages = new QTabWidget(this);
    auto* page = new QWidget(m_pages);
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    m_chart = new StripChart(page);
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
    sideScroll->setFixedWidth(sideScroll->widget()->minimumWidth() + sideScroll->verticalScrollBar()->sizeHint().width());
    top->addWidget(sideScroll);
    pv->addLayout(top, 1);
    pv->addWidget(buildPlaybackBar());
    auto* channels = new QGroupBox(QStringLiteral("Signals"), page);
    auto* cg = new QVBoxLayout(channels);
    cg->setSpacing(2);
    for (int n = 1; n <= kTrendChannels; ++n)
        cg->addWidget(buildChannelRow(n));
    pv->addWidget(channels);
    buildMeasurePage(channels);
    m_pages->addTab(page, QStringLiteral("Trender"));
    m_pages->addTab(buildSetupPage(), QStringLiteral("Setup"));
    m_pages->addTab(buildTrendExportPage(), QStringLiteral("Export / E-Mail"));
    root->addWidget(m_pages, 1);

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
    status->addPermanentWidget(m_samples);
    status->addPermanentWidget(m_elapsed);
    status->addPermanentWidget(m_timeDisplay);
    status->addPermanentWidget(m_dateDisplay);
    root->addWidget(status);

    // Creation defaults: trigger Auto / Rise / 0.00, rate "1", time base 1 with the knob at 50.
    m_triggerChannel->setCurrentIndex(0);
    m_edge->setCurrentIndex(0);
    m_triggerLevel->setText(TriggerLevelText(0));
    m_sampleBox->setCurrentIndex(0);
    m_divider.select(0);

    connect(&m_timer1, &QTimer::timeout, this, &TTrender::tick);
    connect(&m_timer2, &QTimer::timeout, this, &TTrender::refreshStatus);
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] {
        if (running())
            m_elapsed->setText(QTime(0, 0).addSecs(m_startTime.secsTo(QDateTime::currentDateTime())).toString(
                QStringLiteral("hh:mm:ss")));
        else
            m_startTime = QDateTime::currentDateTime();
    });
    connect(&m_demoTimer, &QTimer::timeout, this, &TTrender::demoTick);
    m_demoTimer.setInterval(DemoSampleSource::kTickMs);
    refreshStatus();
    updateControls();
    resize(1180, 820);
    if (const QScreen* screen = this->screen()) {
        // Never open taller or wider than the screen leaves room for (title bar and panels).
        const QSize room = screen->availableGeometry().size() - QSize(16, 48);
        resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    }
}

TTrender::~TTrender()
{
    m_loop.requestStop();
    m_demoTimer.stop();
}

TReg& TTrender::settings()
{
    if (!m_reg)
        m_reg = m_settingsFile.isEmpty() ? std::make_unique<TReg>(kTrendSettingsKeyPath)
                                         : std::make_unique<TReg>(kTrendSettingsKeyPath, m_settingsFile);
    return *m_reg;
}

QWidget* TTrender::buildSidePanel()
{
    auto* side = new QWidget(this);
    side->setFixedWidth(270);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);

    // Trigger.
    auto* trigger = new QGroupBox(QStringLiteral("Trigger"), side);
    m_triggerPanel = trigger;
    auto* tf = new QFormLayout(trigger);
    m_triggerChannel = new QComboBox(trigger);
    m_triggerChannel->setObjectName(QStringLiteral("Triggerchannel"));
    m_triggerChannel->addItem(QStringLiteral("Auto"));
    for (int n = 1; n <= kTrendChannels; ++n)
        m_triggerChannel->addItem(QStringLiteral("Signal %1").arg(n));
    connect(m_triggerChannel, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_loop.running())
            m_loop.trigger().channelChanged(i, i > 0 && selectedRow(i) > 0);
    });
    m_edge = new QComboBox(trigger);
    m_edge->setObjectName(QStringLiteral("Edge"));
    m_edge->addItems({QStringLiteral("Rise"), QStringLiteral("Fall")});
    m_triggerLevel = new QLineEdit(trigger);
    m_triggerLevel->setObjectName(QStringLiteral("TRIGGERLEV"));
    m_triggerLevel->setAlignment(Qt::AlignRight);
    m_triggerLevel->installEventFilter(new LevelKeyFilter(m_triggerLevel));
    connect(m_triggerLevel, &QLineEdit::editingFinished, this, [this] {
        m_triggerLevel->setText(TriggerLevelText(ParseTriggerLevel(m_triggerLevel->text()).value_or(0)));
    });
    m_singleShot = new QCheckBox(QStringLiteral("Single shot"), trigger);
    m_singleShot->setObjectName(QStringLiteral("Singleshot"));
    m_trgLed = new LedLamp(QColor(255, 170, 0), QStringLiteral("Armed"), trigger);
    m_trgLed->setObjectName(QStringLiteral("TRGLED"));
    tf->addRow(QStringLiteral("Channel"), m_triggerChannel);
    tf->addRow(QStringLiteral("Edge"), m_edge);
    tf->addRow(QStringLiteral("Level"), m_triggerLevel);
    auto* shot = new QHBoxLayout;
    shot->addWidget(m_singleShot);
    shot->addStretch(1);
    shot->addWidget(m_trgLed);
    tf->addRow(shot);
    v->addWidget(trigger);

    // Time base and span knob.
    auto* time = new QGroupBox(QStringLiteral("Time Base"), side);
    auto* tg = new QGridLayout(time);
    m_timeBase = new QComboBox(time);
    m_timeBase->setObjectName(QStringLiteral("TimeBase"));
    for (const TimeBaseItem& item : TimeBaseItems())
        m_timeBase->addItem(QString::fromLatin1(item.text));
    m_knob = new QDial(time);
    m_knob->setObjectName(QStringLiteral("PKNOB"));
    m_knob->setRange(1, 100);
    m_knob->setNotchesVisible(true);
    m_knob->setFixedSize(72, 72);
    m_timeBaseLabel = new QLabel(time);
    m_timeBaseLabel->setObjectName(QStringLiteral("Timebase_label"));
    QFont big = m_timeBaseLabel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_timeBaseLabel->setFont(big);
    m_minTimeLabel = new QLabel(time);
    m_minTimeLabel->setObjectName(QStringLiteral("MinTime_Label"));
    tg->addWidget(new QLabel(QStringLiteral("Range"), time), 0, 0);
    tg->addWidget(m_timeBase, 0, 1);
    tg->addWidget(m_knob, 1, 0, 2, 1);
    tg->addWidget(m_timeBaseLabel, 1, 1);
    tg->addWidget(m_minTimeLabel, 2, 1);
    connect(m_timeBase, &QComboBox::currentIndexChanged, this, &TTrender::TIMEBASEChange);
    connect(m_knob, &QDial::valueChanged, this, &TTrender::TIMEBASEChange);
    v->addWidget(time);

    // Sample rate.
    auto* rate = new QGroupBox(QStringLiteral("Sample Rate"), side);
    auto* rh = new QHBoxLayout(rate);
    m_sampleBox = new QComboBox(rate);
    m_sampleBox->setObjectName(QStringLiteral("SampleBox"));
    m_sampleBox->setToolTip(QStringLiteral("Sample rate"));
    for (const QString& s : SampleDivider::items())
        m_sampleBox->addItem(s);
    m_custRate = new QPushButton(QStringLiteral("Set Custom Rate"), rate);
    m_custRate->setObjectName(QStringLiteral("CustRate"));
    connect(m_sampleBox, &QComboBox::activated, this, &TTrender::SampleBoxChange);
    connect(m_custRate, &QPushButton::clicked, this, &TTrender::CustRateClick);
    rh->addWidget(m_sampleBox);
    rh->addWidget(m_custRate);
    v->addWidget(rate);

    // Y axis.
    auto* y = new QGroupBox(QStringLiteral("Y-Axis"), side);
    m_scalingPanel = y;
    auto* yv = new QVBoxLayout(y);
    m_autoY = new QCheckBox(QStringLiteral("Automatic Scaling"), y);
    m_maxY = new QCheckBox(QStringLiteral("Maximum Adjust Enabled"), y);
    m_minY = new QCheckBox(QStringLiteral("Minimum Adjust Enabled"), y);
    m_realVal = new QCheckBox(QStringLiteral("Display Actual Values on Y-Axis"), y);
    m_realVal->setObjectName(QStringLiteral("RealVal"));
    m_yScale = new QComboBox(y);
    m_yScale->addItems({QStringLiteral("0 - 120%"), QStringLiteral("-120% to 120%")});
    for (QCheckBox* b : {m_autoY, m_maxY, m_minY, m_realVal})
        yv->addWidget(b);
    yv->addWidget(m_yScale);
    auto yChanged = [this] {
        storeSettingsFromControls();
        m_y.apply(false, yOptions());
        ResetYAxis(!m_realVal->isChecked());
        setupChannels();
    };
    for (QCheckBox* b : {m_autoY, m_maxY, m_minY, m_realVal})
        connect(b, &QCheckBox::toggled, this, yChanged);
    connect(m_yScale, &QComboBox::currentIndexChanged, this, yChanged);
    v->addWidget(y);

    // Display.
    auto* display = new QGroupBox(QStringLiteral("Display"), side);
    auto* df = new QFormLayout(display);
    m_legend = new QCheckBox(QStringLiteral("Show legend"), display);
    m_legend->setObjectName(QStringLiteral("Showlegend1"));
    m_ampm = new QCheckBox(QStringLiteral("12 Hr am/pm X-axis"), display);
    m_ampm->setObjectName(QStringLiteral("AMPM"));
    m_grid = new QComboBox(display);
    for (const char* g : kGridNames)
        m_grid->addItem(QString::fromLatin1(g));
    df->addRow(m_legend);
    df->addRow(m_ampm);
    df->addRow(QStringLiteral("Grid"), m_grid);
    connect(m_legend, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.legend = on;
        m_chart->setLegendVisible(on);
    });
    connect(m_ampm, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.ampm = on;
        m_chart->setTwelveHour(on);
    });
    connect(m_grid, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_settings.grid = i < 0 ? 0 : i;
        m_chart->setGrid(static_cast<ChartGrid>(m_settings.grid));
    });
    v->addWidget(display);
    v->addStretch(1);
    return side;
}

QWidget* TTrender::buildSetupPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 12, 12, 12);
    auto* scaling = new QGroupBox(QStringLiteral("Special Scaling"), page);
    auto* g = new QGridLayout(scaling);
    g->addWidget(new QLabel(QStringLiteral("Signal"), scaling), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Minimum"), scaling), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Maximum"), scaling), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Units"), scaling), 0, 3);
    for (int n = 1; n <= kTrendChannels; ++n) {
        Scale& sc = m_scales[static_cast<std::size_t>(n - 1)];
        sc.active = new QCheckBox(QStringLiteral("Signal %1").arg(n), scaling);
        sc.active->setObjectName(QStringLiteral("CB%1").arg(n));
        sc.minimum = new QLineEdit(scaling);
        sc.minimum->setObjectName(QStringLiteral("MINL%1").arg(n));
        sc.maximum = new QLineEdit(scaling);
        sc.maximum->setObjectName(QStringLiteral("MAXL%1").arg(n));
        sc.unit = new QLineEdit(scaling);
        sc.unit->setObjectName(QStringLiteral("SIG%1UNIT").arg(n));
        for (QLineEdit* e : {sc.minimum, sc.maximum})
            e->setAlignment(Qt::AlignRight);
        g->addWidget(sc.active, n, 0);
        g->addWidget(sc.minimum, n, 1);
        g->addWidget(sc.maximum, n, 2);
        g->addWidget(sc.unit, n, 3);
        connect(sc.active, &QCheckBox::toggled, this, [this, n](bool on) {
            m_settings.scaleActive[static_cast<std::size_t>(n - 1)] = on;
        });
        connect(sc.unit, &QLineEdit::editingFinished, this, [this, n] {
            m_settings.scaleUnit[static_cast<std::size_t>(n - 1)] = m_scales[static_cast<std::size_t>(n - 1)].unit->text();
        });
        connect(sc.minimum, &QLineEdit::editingFinished, this, [this, n] { scaleLimitLeft(n, false); });
        connect(sc.maximum, &QLineEdit::editingFinished, this, [this, n] { scaleLimitLeft(n, true); });
    }
    v->addWidget(scaling);

    auto* longTerm = new QGroupBox(QStringLiteral("Long-Term Trending"), page);
    auto* lf = new QFormLayout(longTerm);
    // Lists and dates at their own width; the file name row has its label's room.
    lf->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_longTerm = new QCheckBox(QStringLiteral("Enable long-term trending"), longTerm);
    connect(m_longTerm, &QCheckBox::toggled, this, [this](bool on) { m_settings.longTerm = on; });
    auto* fileRow = new QHBoxLayout;
    m_longTermFileValue = new QLabel(longTerm);
    m_longTermFileValue->setObjectName(QStringLiteral("lblLongTermFile_Valu"));
    m_longTermFileValue->setFrameShape(QFrame::StyledPanel);
    m_longTermFileValue->setMinimumWidth(420);
    m_longTermFile = new QPushButton(QStringLiteral("..."), longTerm);
    m_longTermFile->setObjectName(QStringLiteral("btnLongTermFile"));
    m_longTermFile->setMaximumWidth(40);
    connect(m_longTermFile, &QPushButton::clicked, this, &TTrender::btnLongTermFileClick);
    fileRow->addWidget(m_longTermFileValue, 1);
    fileRow->addWidget(m_longTermFile);
    m_longTermFreq = new QComboBox(longTerm);
    m_longTermFreq->setObjectName(QStringLiteral("cboLongTermFreq"));
    const auto& freqs = LongTermFrequencies();
    for (int i = 0; i < static_cast<int>(freqs.size()); ++i)
        m_longTermFreq->addItem(freqs[static_cast<std::size_t>(i)].description, i);
    connect(m_longTermFreq, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_settings.longTermFrequency = i < 0 ? 0 : i; });
    lf->addRow(m_longTerm);
    lf->addRow(QStringLiteral("Base file name"), fileRow);
    lf->addRow(QStringLiteral("Start a new file when"), m_longTermFreq);
    m_longTermStartMode = new QComboBox(longTerm);
    m_longTermStartMode->setObjectName(QStringLiteral("cboLongTermStart"));
    m_longTermStartMode->addItems(LongTermStartItems());
    connect(m_longTermStartMode, &QComboBox::currentIndexChanged, this, &TTrender::LongTermStartModeChange);
    auto dateEdit = [longTerm](const QString& name) {
        auto* e = new QDateTimeEdit(longTerm);
        e->setObjectName(name);
        e->setDisplayFormat(kLongTermDateFormat);
        e->setCalendarPopup(true);
        // The lowest date stands for "not set".
        e->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        e->setSpecialValueText(QStringLiteral("Not set"));
        e->setDateTime(e->minimumDateTime());
        e->setMinimumWidth(200);
        return e;
    };
    m_longTermStart = dateEdit(QStringLiteral("dtpLongTermStart"));
    m_longTermStop = dateEdit(QStringLiteral("dtpLongTermStop"));
    connect(m_longTermStart, &QDateTimeEdit::editingFinished, this, &TTrender::LongTermStartEdited);
    connect(m_longTermStop, &QDateTimeEdit::editingFinished, this, &TTrender::LongTermStopEdited);
    lf->addRow(QStringLiteral("Automatic start"), m_longTermStartMode);
    lf->addRow(QStringLiteral("Start recording at"), m_longTermStart);
    lf->addRow(QStringLiteral("Stop recording at"), m_longTermStop);
    showLongTermDates();
    v->addWidget(longTerm);
    v->addStretch(1);
    return page;
}

void TTrender::applySetupPage()
{
    for (int n = 1; n <= kTrendChannels; ++n) {
        const std::size_t k = static_cast<std::size_t>(n - 1);
        Scale& sc = m_scales[k];
        const QSignalBlocker b(sc.active);
        sc.active->setChecked(m_settings.scaleActive[k]);
        sc.minimum->setText(FormatNumber(m_settings.scaleMin[k], 2));
        sc.maximum->setText(FormatNumber(m_settings.scaleMax[k], 2));
        sc.unit->setText(m_settings.scaleUnit[k]);
    }
    const QSignalBlocker b1(m_longTerm), b2(m_longTermFreq);
    m_longTerm->setChecked(m_settings.longTerm);
    m_longTermFileValue->setText(m_settings.longTermFile);
    m_longTermFreq->setCurrentIndex(m_settings.longTermFrequency);
}

namespace {
QDateTime editedDate(const QDateTimeEdit* e)
{
    return e->dateTime() <= e->minimumDateTime() ? QDateTime() : e->dateTime();
}
} // namespace

void TTrender::showLongTermDates()
{
    const QSignalBlocker b1(m_longTermStart), b2(m_longTermStop);
    m_longTermStart->setDateTime(m_longTermDates.start.isValid() ? m_longTermDates.start
                                                                 : m_longTermStart->minimumDateTime());
    m_longTermStop->setDateTime(m_longTermDates.stop.isValid() ? m_longTermDates.stop
                                                               : m_longTermStop->minimumDateTime());
    const auto mode = static_cast<LongTermStart>(m_longTermStartMode->currentIndex());
    const bool idle = !running() && !m_playbackOnly;
    m_longTermStartMode->setEnabled(idle);
    m_longTermStart->setEnabled(idle && mode != LongTermStart::Disabled);
    m_longTermStop->setEnabled(idle && mode == LongTermStart::AutomaticStartAndStop);
}

void TTrender::LongTermStartModeChange(int item)
{
    LongTermModeChosen(m_longTermDates, static_cast<LongTermStart>(std::max(item, 0)), now());
    showLongTermDates();
}

void TTrender::LongTermStartEdited()
{
    m_longTermDates.start = editedDate(m_longTermStart);
    LongTermStartChanged(m_longTermDates);
    showLongTermDates();
}

void TTrender::LongTermStopEdited()
{
    m_longTermDates.stop = editedDate(m_longTermStop);
    LongTermStopChanged(m_longTermDates);
    showLongTermDates();
}

void TTrender::scaleLimitLeft(int n, bool maximum)
{
    const std::size_t k = static_cast<std::size_t>(n - 1);
    QLineEdit* edit = maximum ? m_scales[k].maximum : m_scales[k].minimum;
    fixed_t& kept = maximum ? m_settings.scaleMax[k] : m_settings.scaleMin[k];
    const std::optional<fixed_t> v = ParseNumber(edit->text());
    if (!v) {
        edit->setText(FormatNumber(kept, 2));
        return;
    }
    if ((maximum && *v < m_settings.scaleMin[k]) || (!maximum && *v > m_settings.scaleMax[k])) {
        m_prompter.warning(trendmsg::MinimumExceedsMaximum);
        edit->setText(FormatNumber(kept, 2));
        return;
    }
    kept = std::clamp(*v, -kSpecialScaleLimit, kSpecialScaleLimit);
    edit->setText(FormatNumber(kept, 2));
}

void TTrender::btnLongTermFileClick()
{
    FileDialogRequest request;
    request.caption = trendmsg::SelectBaseFileName;
    request.filter = kTrendFilter;
    request.fileName = !m_project.state.ProjectFileName.isEmpty() ? m_project.state.ProjectFileName
                       : !m_project.state.ProjectName.isEmpty()   ? m_project.state.ProjectName
                                                                  : kTrendDefaultName;
    QString chosen = m_prompter.saveFileName(request);
    if (chosen.isEmpty())
        return;
    // Every extension goes; the files of the series get their times and ".ZRVO".
    QFileInfo info(chosen);
    QString base = info.fileName();
    while (base.contains(u'.') && !base.startsWith(u'.'))
        base = base.left(base.lastIndexOf(u'.'));
    chosen = info.dir().filePath(base) + QStringLiteral(".ZRVO");
    m_settings.longTermFile = chosen;
    m_longTermFileValue->setText(chosen);
}

QWidget* TTrender::buildChannelRow(int n)
{
    Channel& c = ch(n);
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    c.onOff = new QCheckBox(QString::number(n), row);
    c.onOff->setObjectName(QStringLiteral("S%1CC").arg(n));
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
    h->addWidget(c.value, 1);
    h->addWidget(c.scale, 1);
    connect(c.signal, &QComboBox::currentIndexChanged, this, [this, n] { SignalChange(n); });
    connect(c.onOff, &QCheckBox::toggled, this, [this, n] { S1CCClick(n); });
    connect(c.swatch, &QPushButton::clicked, this, [this, n] { SigColorxMouseDown(n); });
    connect(c.width, &QComboBox::activated, this, [this, n](int i) {
        m_settings.lineWidth[static_cast<std::size_t>(n - 1)] = i;
        applyChannelLook(n);
    });
    return row;
}

int TTrender::execute()
{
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
    if (!running()) {
        readSettings();
        applySettings();
        applySetupPage();
        setWindowTitle(QStringLiteral("Trend Recorder Quellarin ZRV Series Terva Software"));
        leavePlayback();
        Osc1_ClearData();
        m_playbackOnly = !m_link.Online();
        m_recording->noteExistingRecording();
        resetLabels();
        fillNodeSelectors();
    }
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
    SignalTable& t = m_project.signalTable;
    std::array<SignalPickList, kTrendChannels> lists;
    std::vector<SignalPickList*> ptrs;
    for (auto& l : lists)
        ptrs.push_back(&l);
    std::array<int, kTrendChannels> remembered{};
    for (int n = 1; n <= kTrendChannels; ++n)
        remembered[static_cast<std::size_t>(n - 1)] = ch(n).signal->currentIndex();
    const bool sameFirmware = m_filledFlash == m_project.state.FlashNumber;
    const int added = t.FillSignalSelectors(ptrs, true, &m_prompter);
    for (int n = 1; n <= kTrendChannels; ++n) {
        QComboBox* box = ch(n).signal;
        const QSignalBlocker block(box);
        box->clear();
        for (const SignalChoice& c : lists[static_cast<std::size_t>(n - 1)])
            box->addItem(c.text, c.row);
        int idx = sameFirmware ? remembered[static_cast<std::size_t>(n - 1)] : 0;
        // A first opening offers signals 1..6 in the six channels.
        if (m_filledFlash < 0)
            idx = n - 1;
        box->setCurrentIndex(idx >= 0 && idx < box->count() ? idx : 0);
    }
    if (!sameFirmware) {
        resetLabels();
        for (Channel& c : m_channels)
            c.onOff->setChecked(true);
    }
    m_filledFlash = added > 0 ? m_project.state.FlashNumber : -1;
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

void TTrender::readSettings() { m_settings = ReadTrendSettings(settings()); }

void TTrender::applySettings()
{
    const TrendSettings s = m_settings; // the signals below write into m_settings
    m_legend->setChecked(s.legend);
    m_chart->setLegendVisible(s.legend);
    m_ampm->setChecked(s.ampm);
    m_chart->setTwelveHour(s.ampm);
    m_grid->setCurrentIndex(s.grid);
    m_chart->setGrid(static_cast<ChartGrid>(s.grid));
    {
        const QSignalBlocker b1(m_autoY), b2(m_maxY), b3(m_minY), b4(m_realVal), b5(m_yScale), b6(m_timeBase),
            b7(m_knob);
        m_autoY->setChecked(s.autoY);
        m_maxY->setChecked(s.maxY);
        m_minY->setChecked(s.minY);
        m_realVal->setChecked(s.realValues);
        m_yScale->setCurrentIndex(s.yScale);
        m_timeBase->setCurrentIndex(s.timeBase);
        m_knob->setValue(s.knob);
    }
    m_settings = s;
    for (int n = 1; n <= kTrendChannels; ++n) {
        ch(n).width->setCurrentIndex(s.lineWidth[static_cast<std::size_t>(n - 1)]);
        setSwatch(n);
        applyChannelLook(n);
    }
}

void TTrender::storeSettingsFromControls()
{
    m_settings.legend = m_legend->isChecked();
    m_settings.ampm = m_ampm->isChecked();
    m_settings.grid = m_grid->currentIndex();
    m_settings.yScale = m_yScale->currentIndex();
    m_settings.timeBase = m_timeBase->currentIndex();
    m_settings.knob = m_knob->value();
    m_settings.autoY = m_autoY->isChecked();
    m_settings.maxY = m_maxY->isChecked();
    m_settings.minY = m_minY->isChecked();
    m_settings.realValues = m_realVal->isChecked();
    for (int n = 1; n <= kTrendChannels; ++n)
        m_settings.lineWidth[static_cast<std::size_t>(n - 1)] = ch(n).width->currentIndex();
}

YAxisScaler::Options TTrender::yOptions() const
{
    YAxisScaler::Options o;
    o.realValues = m_realVal->isChecked();
    o.autoScaling = m_autoY->isChecked();
    o.maxAdjust = m_maxY->isChecked();
    o.minAdjust = m_minY->isChecked();
    o.yScale = m_yScale->currentIndex();
    return o;
}

void TTrender::ResetYAxis(bool reset)
{
    const YAxisScaler::Options o = yOptions();
    const AxisRange a = m_y.apply(reset, o);
    m_chart->setYRange(a.minimum, a.maximum);
    m_chart->setYTitle(m_y.axisTitle(o));
}

void TTrender::TIMEBASEChange()
{
    const int tb = std::max(0, m_timeBase->currentIndex());
    const int knob = m_knob->value();
    m_settings.timeBase = tb;
    m_settings.knob = knob;
    m_timeBaseLabel->setText(TimeBaseLabel(tb, knob));
    m_minTimeLabel->setText(MinTimeLabel(tb));
    const double span = static_cast<double>(TimeSpanMs(tb, knob)) / 1000.0;
    m_chart->setXTitle(QStringLiteral("Time Span: ") + TimeBaseLabel(tb, knob));
    if (!m_shown)
        return;
    const double start = m_data.isEmpty() ? secondsOf(QDateTime::currentDateTime()) : m_chart->windowStart();
    m_chart->setTimeWindow(start, span);
}

void TTrender::SampleBoxChange(int item)
{
    m_divider.select(item);
    updateControls();
}

void TTrender::CustRateClick()
{
    const int current = m_divider.customRate();
    int rate = 0;
    if (askCustomRate) {
        rate = askCustomRate(current);
    } else {
        bool ok = false;
        rate = QInputDialog::getInt(this, QStringLiteral("Sample Rate"), trendmsg::SampleRateText, current < 1 ? 1 : current,
                                    1, kCustomRateMax, 1, &ok);
        if (!ok)
            rate = 0;
    }
    if (rate > 0)
        m_divider.setCustomRate(rate);
}

void TTrender::setSwatch(int n)
{
    const QColor c = colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]);
    ch(n).swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #404040; }").arg(c.name()));
}

void TTrender::applyChannelLook(int n)
{
    const QColor color = colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]);
    const double width = TrendSettings::drawnWidth(m_settings.lineWidth[static_cast<std::size_t>(n - 1)]);
    for (int c : {n - 1, n + kTrendChannels - 1}) {
        m_chart->setChannelColor(c, color);
        m_chart->setChannelWidth(c, width);
    }
}

QColor TTrender::askColor(const QColor& current)
{
    return chooseColor ? chooseColor(current) : QColorDialog::getColor(current, this, QStringLiteral("Signal Colors"));
}

void TTrender::setSignalColor(int n, const QColor& color)
{
    m_settings.colors[static_cast<std::size_t>(n - 1)] = numberOf(color);
    setSwatch(n);
    applyChannelLook(n);
    // Stored at once, whatever happens to the window afterwards.
    settings().WriteInteger(QStringLiteral("COLORS"), QStringLiteral("COLORSIG%1").arg(n),
                            static_cast<std::int32_t>(numberOf(color)));
}

void TTrender::SigColorxMouseDown(int n)
{
    const QColor chosen = askColor(colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]));
    if (chosen.isValid())
        setSignalColor(n, chosen);
}

void TTrender::SetSignalColorsClick()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("TSigColor"));
    d.setWindowTitle(QStringLiteral("Signal Colors"));
    auto* v = new QVBoxLayout(&d);
    auto* grid = new QGridLayout;
    std::array<QLabel*, kTrendChannels> swatches{};
    for (int n = 1; n <= kTrendChannels; ++n) {
        auto* sw = new QLabel(&d);
        sw->setFixedSize(60, 20);
        sw->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #404040;")
                              .arg(colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]).name()));
        swatches[static_cast<std::size_t>(n - 1)] = sw;
        auto* change = new QPushButton(QStringLiteral("Change"), &d);
        connect(change, &QPushButton::clicked, &d, [this, n, sw] {
            const QColor chosen = askColor(colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]));
            if (!chosen.isValid())
                return;
            setSignalColor(n, chosen);
            sw->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #404040;").arg(chosen.name()));
        });
        grid->addWidget(new QLabel(QStringLiteral("Signal %1").arg(n), &d), n - 1, 0);
        grid->addWidget(sw, n - 1, 1);
        grid->addWidget(change, n - 1, 2);
    }
    v->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(QStringLiteral("&Accept"), &d);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), &d);
    connect(accept, &QPushButton::clicked, &d, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // Every change was stored and shown at once; Accept and Cancel only close.
    d.exec();
}

void TTrender::CSVClick()
{
    std::array<QString, kTrendChannels> titles;
    for (int n = 1; n <= kTrendChannels; ++n)
        titles[static_cast<std::size_t>(n - 1)] = selectedRow(n) > 0 ? ch(n).signal->currentText() : QString();
    m_recording->setProposedNames(m_project.state.ProjectFileName, m_project.state.ProjectName);
    m_recording->CSVClick(running(), m_ring, titles);
}

void TTrender::SignalChange(int n)
{
    Channel& c = ch(n);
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
    m_chart->setChannelVisible(DisplayedChartChannel(n, real), ch(n).onOff->isChecked() && selectedRow(n) > 0);
    m_chart->setChannelVisible(HiddenChartChannel(n, real), false);
}

int TTrender::selectedRow(int n) const
{
    const QComboBox* box = ch(n).signal;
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
    const bool network = m_link.IsMultiDrop();
    for (int n = 1; n <= kTrendChannels; ++n) {
        if (!network) {
            nodes[static_cast<std::size_t>(n - 1)] = m_link.NodeAddress();
            continue;
        }
        const int a = ch(n).node->currentData().toInt();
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
    const std::uint8_t previous = t.ScalingSlot;
    for (int n = 1; n <= kTrendChannels; ++n) {
        Channel& c = ch(n);
        const int row = selectedRow(n);
        QString title = QStringLiteral("-");
        if (row > 0) {
            t.ScalingSlot = static_cast<std::uint8_t>(demoRunning() ? 1 : n);
            title = t.row(row)->Title;
            c.maximum = t.SignalMaximum(row);
            c.minimum = t.SignalMinimum(row);
            c.units = m_settings.scaleActive[static_cast<std::size_t>(n - 1)]
                          ? m_settings.scaleUnit[static_cast<std::size_t>(n - 1)]
                          : t.SignalUnitsText(row, demoRunning());
        }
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

void TTrender::Osc1_ClearData()
{
    m_data.clear();
    m_chart->dataChanged();
    m_chart->update();
}

void TTrender::openPoint(const QDateTime& at) { m_pointTime = secondsOf(at); }

void TTrender::Plot_Array(int mode, int n, fixed_t v, fixed_t maximum, fixed_t minimum)
{
    Channel& c = ch(n);
    c.maximum = maximum;
    c.minimum = minimum;
    const YAxisScaler::Options o = yOptions();
    const double actual = static_cast<double>(v) / kFixedOne;
    const double percent = PercentOfFullScale(v, maximum, minimum);
    m_y.widen(actual, false, o);
    m_data.append(n - 1, m_pointTime, actual);
    m_y.widen(percent, true, o);
    m_data.append(n + kTrendChannels - 1, m_pointTime, percent);
    const AxisRange& shown = o.realValues ? m_y.actual() : m_y.percent();
    if (o.autoScaling && (shown.maximum > m_y.axis().maximum || shown.minimum < m_y.axis().minimum)) {
        const AxisRange a = m_y.apply(false, o);
        m_chart->setYRange(a.minimum, a.maximum);
    }

    SignalTable& t = m_project.signalTable;
    const int row = selectedRow(n);
    if (row <= 0)
        return;
    const std::uint8_t previous = t.ScalingSlot;
    t.ScalingSlot = static_cast<std::uint8_t>(demoRunning() ? 1 : n);
    const bool special = m_settings.scaleActive[static_cast<std::size_t>(n - 1)];
    const QString units = special ? m_settings.scaleUnit[static_cast<std::size_t>(n - 1)]
                                  : t.SignalUnitsText(row, demoRunning());
    c.units = units;
    if (mode == 1) {
        const MeterValue mv = ComputeMeterValue(t, row, v, demoRunning());
        c.value->setText(QStringLiteral("%1: ").arg(n) + mv.text + u' ' + units);
    }
    c.scale->setText(QStringLiteral("100% = ") + FormatNumber(maximum, t.SignalDecimals(row)) + u' ' + units);
    t.ScalingSlot = previous;
}

TrendFileSetup TTrender::fileSetup() const
{
    const SignalTable& t = m_project.signalTable;
    TrendFileSetup setup;
    setup.modelName = m_project.models.modelName(m_project.state.ModelNumber);
    setup.flashNumber = m_project.state.FlashNumber;
    for (int n = 1; n <= kTrendChannels; ++n) {
        const int row = selectedRow(n);
        const std::size_t k = static_cast<std::size_t>(n - 1);
        setup.saveIds[k] = row > 0 ? t.row(row)->SaveId : QStringLiteral("NotUsd");
        setup.selectorTexts[k] = row > 0 ? ch(n).signal->currentText() : QString();
    }
    return setup;
}

TrendScaling TTrender::scaling() const
{
    TrendScaling s;
    for (int n = 1; n <= kTrendChannels; ++n) {
        const std::size_t k = static_cast<std::size_t>(n - 1);
        s.maxima[k] = ch(n).maximum;
        s.minima[k] = ch(n).minimum;
        s.units[k] = ch(n).units;
    }
    return s;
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
    m_samples->setText(QStringLiteral("Samples: %1").arg(m_recording->writer().recordCount()));
    updatePlaybackControls();
    updateChartModeControls();
}

void TTrender::StartBClick()
{
    if (running())
        return;
    m_pages->setCurrentIndex(0);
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
    const double span = static_cast<double>(TimeSpanMs(m_settings.timeBase, m_settings.knob)) / 1000.0;
    setChartMode(ChartMode::Plot);
    m_chart->setTimeWindow(secondsOf(QDateTime::currentDateTime()), span);
    m_chart->setFollowLive(true);
    m_startTime = QDateTime::currentDateTime();

    m_loop.passStarted = [this] { QCoreApplication::processEvents(); };
    m_loop.pointOpened = [this](const QDateTime& at, bool full) {
        if (full)
            Osc1_ClearData();
        openPoint(at);
    };
    m_loop.plot = [this](int n, fixed_t v, fixed_t maximum, fixed_t minimum) { Plot_Array(1, n, v, maximum, minimum); };
    m_loop.sampled = [this](const QDateTime& at, const TrendValues& values) { m_ring.AddExportRow(values, at); };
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
        m_samples->setText(text);
        if (m_recording->recording())
            m_posReadout->display(m_recording->writer().recordCount());
    };
    m_loop.longTerm = m_settings.longTerm;
    m_loop.windowStart = window.start;
    m_loop.windowStop = window.stop;
    m_loop.outsideWindow = [this] {
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    };
    m_loop.prepared = [this] {
        setupChannels();
        refreshStatus();
        updateControls();
    };
    const bool single = !m_link.IsMultiDrop();
    std::unique_ptr<SampleSource> source =
        makeSource ? makeSource() : std::make_unique<LiveSampleSource>(m_project, m_link);
    // The controls are locked before the rating bases are read: those requests let clicks in.
    m_starting = true;
    updateControls();
    const TrendLoop::Result r = m_loop.run(*source, pollNodes(), rows, [this, single](int n, std::uint8_t node) {
        return LoadRatingBasis(m_project, m_link.link(), node, n, single, &m_loop.stopRequest());
    });
    m_starting = false;
    finishLoop(r);
}

void TTrender::endLineFlat()
{
    // The line ends flat at the moment acquisition stopped.
    const double t = secondsOf(QDateTime::currentDateTime());
    for (int n = 1; n <= kTrendChannels; ++n) {
        if (ch(n).maximum <= 0)
            continue;
        for (int k : {n - 1, n + kTrendChannels - 1}) {
            const qsizetype size = m_data.size(k);
            if (size > 0)
                m_data.append(k, t, m_data.value(k, size - 1));
        }
    }
    m_chart->dataChanged();
}

void TTrender::finishLoop(TrendLoop::Result r)
{
    switch (r) {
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
    if (r != TrendLoop::Result::PrepareFailed && r != TrendLoop::Result::NoSignal)
        endLineFlat();
    if (!m_closing)
        StopBClick();
    refreshStatus();
    updateControls();
}

void TTrender::StopBClick()
{
    if (m_demoTimer.isActive()) {
        m_demoTimer.stop();
        refreshStatus();
        updateControls();
        return;
    }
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
        const int at = n <= 4 ? box->findData(t.roleRow(roles[n - 1])) : 0;
        box->setCurrentIndex(at >= 0 ? at : 0);
    }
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
    t.ScalingSlot = 1;
    ResetRatingBasis(m_project, 1);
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

QString TTrender::statusPanel1() const { return m_link.Online() ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"); }

QString TTrender::statusPanel2() const
{
    if (m_demoTimer.isActive())
        return QStringLiteral(" STATUS: DEMO RUNNING");
    if (m_loop.active() && m_link.Online())
        return QStringLiteral(" STATUS: ACTIVE");
    if (m_link.Online())
        return QStringLiteral(" STATUS: OFF (Click start button to activate trend-recorder real-time)");
    return QStringLiteral(" STATUS: OFF");
}

void TTrender::CloseBClick()
{
    m_closing = true;
    m_loop.requestStop();
    if (m_recording->recording())
        m_recording->closeWindow();
    m_closing = false;
    accept();
}

void TTrender::closeEvent(QCloseEvent* event)
{
    CloseBClick();
    QDialog::closeEvent(event);
}

void TTrender::reject()
{
    CloseBClick();
}

void TTrender::FormClose()
{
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

/*
 * Runs the monitor panel: a dialog that shows live or demonstration readings on a grid of meters,
 * two per row, and can save, load and report the arrangement. Each meter owns a stack of five
 * displays, and its stored type chooses which one is visible, while the signal and node combo
 * boxes say what it reads. Starting goes through runLoop, which hands a live or demo sample source
 * to m_loop; the loop calls updateMeter for each reading and updateUnits at the start of each
 * pass. A Start or Demo click while the other mode runs asks the loop to stop and is kept in
 * m_pending until runLoop returns. Settings come from a TReg that settings() creates on first use.
 */
#include "monitor_panel.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "meter_widgets.h"
#include "monitor_dialogs.h"
#include "project_information_window.h"
#include "report_output.h"
#include "report_export_page.h"
#include "report_print.h"
#include "serial_setup.h"
#include "signal_table.h"
#include "strip_chart.h"
#include "ui_helpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace zrv {

namespace {

// The same filter serves both the save and the open dialog.
const QString kMonitorFilter = QStringLiteral("ZRV Monitor Files (*.ZRVM)");

// Wall-clock seconds. They are the strip charts' time axis, both for appended points and for the
// window origin.
double nowSeconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// QColor::fromRgb ignores the alpha byte of a QRgb, so the colour is always opaque.
QColor rgb(unsigned v) { return QColor::fromRgb(v); }

// Colour sections of the linear gauge: green, yellow and red toward the ends of the scale.
QList<MeterSection> linearSections(double minimum, double maximum)
{
    // Example with 0..100: green 0..80, yellow 80..90, red 90..100. The bands are fractions of the
    // span counted from zero, not from the minimum.
    const QColor green(0, 170, 0), yellow(230, 200, 0), red(215, 0, 0);
    if (minimum >= 0) {
        const double span = maximum - minimum;
        return {{minimum, span * 0.8, green}, {span * 0.8, span * 0.9, yellow}, {span * 0.9, maximum, red}};
    }
    // A negative minimum gives symmetric bands. For -100..100 they are red -100..-90, yellow
    // -90..-80, green -80..80, yellow 80..90 and red 90..100.
    return {{minimum, minimum * 0.9, red},
            {minimum * 0.9, minimum * 0.8, yellow},
            {minimum * 0.8, maximum * 0.8, green},
            {maximum * 0.8, maximum * 0.9, yellow},
            {maximum * 0.9, maximum, red}};
}

} // namespace

// m_loop is bound to the project's signal table. The body builds the menus, tool panel, pages and
// status bar, then the dialogs, the stored scales and the first zero readings, and sizes the
// window last so that sizeHint covers everything.
TMoni::TMoni(Project& project, TSerialSetup& link, Prompter& prompter, QWidget* parent, const QString& settingsFile)
    : LiveWindow(project, link, prompter, QStringLiteral("Monitor_Panel"), parent),
      m_settingsFile(settingsFile),
      m_loop(project.signalTable)
{
    setObjectName(QStringLiteral("TMoni"));
    setWindowTitle(QStringLiteral("Monitor Panel"));
    setSizeGripEnabled(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Menus: "File", "Network" and "Help"; the "Control" menu stays hidden.
    QMenu* file = buildMenus(root, true);
    // The File menu actions and the tool buttons call the same slots, so both routes behave alike.
    QAction* startMenu = file->addAction(QStringLiteral("Monitor On"), this, &TMoni::StartBClick);
    startMenu->setObjectName(QStringLiteral("StartB"));
    QAction* stopMenu = file->addAction(QStringLiteral("Monitor Off"), this, &TMoni::STOPBClick);
    stopMenu->setObjectName(QStringLiteral("StopB"));
    // The Demo action is kept in a member so that fillSignalSelectors can enable it only when the
    // panel was opened offline.
    m_demoMenu = file->addAction(QStringLiteral("Demo Mode"), this, &TMoni::DemoModeClick);
    m_demoMenu->setObjectName(QStringLiteral("DemoMode"));
    file->addSeparator();
    file->addAction(QStringLiteral("Open..."), this, &TMoni::Loadsetup1Click);
    file->addAction(QStringLiteral("Save..."), this, &TMoni::Savesetup1Click);
    file->addSeparator();
    file->addAction(QStringLiteral("Print preview"), this, &TMoni::PreviewClick);
    file->addAction(QStringLiteral("Print..."), this, &TMoni::print1Click);
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &TMoni::ExitButtonClick);
    addNetworkAndHelpMenus();

    // The tool panel.
    QHBoxLayout* th = beginToolPanel(root);
    auto* start = toolButton(QStringLiteral("Monitor On"), QStringLiteral(":/icons/online.svg"), QStringLiteral("Start1"));
    auto* stop = toolButton(QStringLiteral("Monitor Off"), QStringLiteral(":/icons/offline.svg"), QStringLiteral("Stop1"));
    auto* demo = toolButton(QStringLiteral("Demo On/Off"), QString(), QStringLiteral("DemoButton"));
    auto* open = toolButton(QString(), QStringLiteral(":/icons/open.svg"), QStringLiteral("OpenFile"));
    open->setToolTip(QStringLiteral("Open Configuration File"));
    auto* save = toolButton(QString(), QStringLiteral(":/icons/save.svg"), QStringLiteral("SaveFile"));
    save->setToolTip(QStringLiteral("Save Signal Selection"));
    connect(start, &QPushButton::clicked, this, &TMoni::StartBClick);
    connect(stop, &QPushButton::clicked, this, &TMoni::STOPBClick);
    connect(demo, &QPushButton::clicked, this, &TMoni::DemoModeClick);
    connect(open, &QPushButton::clicked, this, &TMoni::Loadsetup1Click);
    connect(save, &QPushButton::clicked, this, &TMoni::Savesetup1Click);
    // Start, stop and demo form one group, and the file buttons sit after a gap.
    for (QWidget* w : {static_cast<QWidget*>(start), static_cast<QWidget*>(stop), static_cast<QWidget*>(demo)})
        th->addWidget(w);
    th->addSpacing(16);
    th->addWidget(open);
    th->addWidget(save);
    endToolPanel(th, [this] { ExitButtonClick(); });

    // Pages: the meters, and the report's export and e-mail.
    m_pages = new QTabWidget(this);
    relayoutOnlyWhenHintsChange(m_pages);
    auto* monitorPage = new QWidget(m_pages);
    auto* grid = new QGridLayout(monitorPage);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);
    // Meter n goes to row (n-1)/2 and column (n-1)%2. For example, meter 1 lands at (0,0), meter 2
    // at (0,1) and meter 3 at (1,0).
    for (int n = 1; n <= kMeterCount; ++n)
        grid->addWidget(buildMeter(n), (n - 1) / 2, (n - 1) % 2);
    m_pages->addTab(monitorPage, QStringLiteral("Monitor"));
    m_pages->addTab(buildReportPage(), QStringLiteral("Export / E-Mail"));
    root->addWidget(scrollingContainer(m_pages, this), 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status1 = new QLabel(this);
    m_status1->setObjectName(QStringLiteral("StatusPanel1"));
    m_status1->setMinimumWidth(90);
    m_status2 = new QLabel(this);
    m_status2->setObjectName(QStringLiteral("StatusPanel2"));
    status->addWidget(m_status1);
    status->addWidget(m_status2, 1);
    root->addWidget(status);

    // Both dialogs are created once and reused for every meter's Type and Set Scale clicks.
    m_setMoni = new TSetMoni(this);
    m_scale = new TScale(this);

    // Only the full-scale values are read from the settings. Activation starts off every time the
    // panel is built, and ScaleClick stores only the maximum.
    m_scaleMax = ReadMeterScales(settings());
    m_scaleActive.fill(false);

    // The panel starts with value 0 on a 0..100 scale.
    for (int n = 1; n <= kMeterCount; ++n) {
        MeterValue v;
        v.hasValue = true;
        v.text = QStringLiteral("0");
        updateMeter(n, v);
    }
    // The timer keeps the link and loop texts current every 500 ms. The direct call fills the
    // labels before the first tick.
    connect(&m_statusTimer, &QTimer::timeout, this, &TMoni::refreshStatus);
    m_statusTimer.start(500);
    refreshStatus();
    fitOnScreen(this, QSize(1040, 700).expandedTo(sizeHint())); // the meters whole where there is room
}

TMoni::~TMoni()
{
    // The loop is asked to stop so that no callback reaches this panel's widgets once it is gone.
    m_loop.requestStop();
}

// The TReg is created on first use and cached. It uses the given settings file when one was
// passed, otherwise the default key path.
TReg& TMoni::settings()
{
    if (!m_reg)
        m_reg = m_settingsFile.isEmpty() ? std::make_unique<TReg>(kMonitorSettingsKeyPath)
                                         : std::make_unique<TReg>(kMonitorSettingsKeyPath, m_settingsFile);
    return *m_reg;
}

// Fills meterAt(n) with its widgets and returns the group box that holds them. The order in which
// the displays enter the stack is the index that showMeterType selects with the settings' type, so
// it must follow the type numbering.
QWidget* TMoni::buildMeter(int n)
{
    Meter& m = meterAt(n);
    auto* box = new QGroupBox(QStringLiteral("Meter %1").arg(n), this);
    box->setObjectName(QStringLiteral("Meter%1").arg(n));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    m.signal = new QComboBox(box);
    m.signal->setObjectName(QStringLiteral("MonSig%1").arg(n));
    m.signal->setAutoFillBackground(true);
    m.signal->setMinimumWidth(200);
    m.signal->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m.node = new QComboBox(box);
    m.node->setObjectName(QStringLiteral("Node%1").arg(n));
    // The node list holds only the no-network entry until fillNodeSelectors refills it on each
    // show.
    m.node->addItem(monmsg::NoNetwork);
    top->addWidget(m.signal, 3);
    top->addWidget(m.node, 1);
    v->addLayout(top);

    m.stack = new QStackedWidget(box);
    m.gauge = new AngularGauge(m.stack);
    m.gauge->setObjectName(QStringLiteral("L%1").arg(n));
    m.sliding = new SlidingScale(m.stack);
    m.sliding->setObjectName(QStringLiteral("LS%1").arg(n));
    m.led = new LedDisplay(m.stack);
    m.led->setObjectName(QStringLiteral("DIG%1").arg(n));
    m.chart = new StripChart(m.stack);
    m.chart->setObjectName(QStringLiteral("CHART0%1").arg(n));
    // Each meter has its own one-channel data set. The Meter owns it, and the chart only gets a
    // pointer to it.
    m.data = std::make_unique<ChartData>(1);
    m.chart->setData(m.data.get());
    m.chart->setChannel(0, ChartChannel{QStringLiteral("Signal %1").arg(n), QString(), Qt::black, 2, true});
    m.chart->setFollowLive(true);
    m.linear = new LinearGauge(m.stack);
    m.linear->setObjectName(QStringLiteral("LN%1").arg(n));
    // A meter's cell is wider than high: the bar lies down.
    m.linear->setOrientation(Qt::Horizontal);
    for (QWidget* w : {static_cast<QWidget*>(m.gauge), static_cast<QWidget*>(m.sliding), static_cast<QWidget*>(m.led),
                       static_cast<QWidget*>(m.chart), static_cast<QWidget*>(m.linear)})
        m.stack->addWidget(w);
    // The four gauge-like displays share m_frames as their frame clock. The chart is repainted
    // through m_frames.request in updateMeter instead.
    for (MeterWidget* w : {static_cast<MeterWidget*>(m.gauge), static_cast<MeterWidget*>(m.sliding),
                           static_cast<MeterWidget*>(m.led), static_cast<MeterWidget*>(m.linear)})
        w->setFrameClock(&m_frames);
    m.stack->setMinimumHeight(200);
    v->addWidget(m.stack, 1);

    auto* bottom = new QHBoxLayout;
    m.v = new QLabel(box);
    m.v->setObjectName(QStringLiteral("V%1").arg(n));
    m.v->setAutoFillBackground(true);
    m.v->setFrameShape(QFrame::StyledPanel);
    m.v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = m.v->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    m.v->setFont(big);
    m.v->setMinimumWidth(170);
    m.va = new QLabel(box);
    m.va->setObjectName(QStringLiteral("V%1A").arg(n));
    m.va->setAutoFillBackground(true);
    m.va->setFrameShape(QFrame::StyledPanel);
    m.va->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m.va->setMinimumWidth(60); // with its caption, the room the box alone took before
    m.va->setToolTip(QStringLiteral("Highest reading since Reset Max or the choice of the signal"));
    m.vaCaption = new QLabel(QStringLiteral("Max"), box);
    m.vaCaption->setObjectName(QStringLiteral("V%1ACaption").arg(n));
    m.vaCaption->setBuddy(m.va);
    m.vaCaption->setToolTip(m.va->toolTip());
    m.unitsLabel = new QLabel(box);
    m.unitsLabel->setObjectName(QStringLiteral("LN%1Label1").arg(n));
    m.unitsLabel->hide();
    m.resetMax = hintedButton(QString(), QStringLiteral("Reset Max"), box);
    m.resetMax->setObjectName(QStringLiteral("btnResetMax%1").arg(n));
    m.resetMax->setText(QStringLiteral("Reset Max"));
    m.type = hintedButton(QStringLiteral("Type"), QStringLiteral("Select the meter type"), box);
    m.type->setObjectName(QStringLiteral("btnMeterType0%1").arg(n));
    m.scale = hintedButton(QStringLiteral("Set Scale"), QStringLiteral("Custom scaling of this meter"), box);
    m.scale->setObjectName(QStringLiteral("SetScale%1").arg(n));
    // The numbers change with every reading: their boxes keep the layouts still.
    bottom->addWidget(steadyLabelBox(m.v), 2);
    bottom->addWidget(m.vaCaption);
    bottom->addWidget(steadyLabelBox(m.va), 1);
    bottom->addWidget(m.resetMax);
    bottom->addWidget(m.type);
    bottom->addWidget(m.scale);
    v->addLayout(bottom);

    // The lambdas capture n, so one handler serves every meter. currentIndexChanged also fires on
    // programmatic changes, except where a QSignalBlocker is held.
    connect(m.signal, &QComboBox::currentIndexChanged, this, [this, n] { MonSigChange(n); });
    connect(m.resetMax, &QPushButton::clicked, this, [this, n] { btnResetMaxClick(n); });
    connect(m.type, &QPushButton::clicked, this, [this, n] { SelectMeterClick(n); });
    connect(m.scale, &QPushButton::clicked, this, [this, n] { ScaleClick(n); });
    return box;
}

QWidget* TMoni::buildReportPage()
{
    return buildExportMailPage(m_pages, reportPageSetup(QStringLiteral("Monitor Report"), QStringLiteral("Report &Info")));
}

// ---- showing and closing -----------------------------------------------------------------------

int TMoni::execute()
{
    // FormShow prepares the panel before the modal loop, and FormClose stops any monitoring once
    // exec returns, whatever closed the dialog.
    FormShow();
    const int rc = exec();
    FormClose();
    return rc;
}

// Every show switches to the meter tab, sets the title from the link state and refills the node
// lists.
void TMoni::FormShow()
{
    m_pages->setCurrentIndex(0);
    const bool online = m_link.Online();
    setWindowTitle(online ? QStringLiteral("ZRV Monitor Panel : ONLINE") : QStringLiteral("ZRV Monitor Panel : OFFLINE"));
    fillNodeSelectors();
    // While a loop is still running, its meters keep their settings and selections. Otherwise both
    // are reloaded.
    if (!m_loop.running()) {
        readMeterSettings();
        fillSignalSelectors();
    }
    resetChartAxes();
    // MonSigChange runs for each meter so that maxima, highlight colours, chart captions and
    // scales match the current selections.
    for (int n = 1; n <= kMeterCount; ++n)
        MonSigChange(n);
    refreshStatus();
}

void TMoni::fillNodeSelectors()
{
    std::vector<QComboBox*> lists;
    for (Meter& m : m_meters)
        lists.push_back(m.node);
    fillNodeLists(lists, monmsg::NoNetwork, monmsg::ScanQuestion);
}

// For each meter this reads the stored settings, then applies the colours and time span, then
// shows the chosen display.
void TMoni::readMeterSettings()
{
    for (int n = 1; n <= kMeterCount; ++n) {
        meterAt(n).settings = ReadMeterSettings(settings(), n);
        applyMeterLook(n);
        showMeterType(n);
    }
}

void TMoni::fillSignalSelectors()
{
    std::vector<QComboBox*> boxes;
    for (Meter& m : m_meters)
        boxes.push_back(m.signal);
    // This is compared before m_filledFlash is updated below. The earlier positions are restored
    // only when the firmware number is the same as at the last fill.
    const bool sameFirmware = m_filledFlash == m_project.state.FlashNumber;
    const SignalListsFill fill = refillSignalLists(boxes, false);
    // With no signals in the lists, the selectors are disabled and nothing else changes, including
    // m_filledFlash and the Demo action.
    if (fill.added == 0) {
        setSelectorsEnabled(false);
        return;
    }
    for (int n = 1; n <= kMeterCount; ++n) {
        QComboBox* box = meterAt(n).signal;
        // The blocker keeps MonSigChange from running for each index set here. FormShow calls it
        // for every meter afterwards.
        const QSignalBlocker block(box);
        const int idx = sameFirmware ? fill.previous[static_cast<std::size_t>(n - 1)] : 0;
        // A stored position that no longer fits falls back to 0. For example, position 3 in a box
        // of 2 entries becomes 0, which counts as no signal selected.
        box->setCurrentIndex(idx >= 0 && idx < box->count() ? idx : 0);
    }
    m_filledFlash = m_project.state.FlashNumber;
    setSelectorsEnabled(true);
    for (int n = 1; n <= kMeterCount; ++n) {
        Meter& m = meterAt(n);
        m.gauge->setUnit(QString());
        m.unitsLabel->clear();
        showNoValue(n);
    }
    // Demo mode can be switched on from the menu only when the signals were filled while offline.
    m_openedOffline = !m_link.Online();
    m_demoMenu->setEnabled(m_openedOffline);
    if (!m_openedOffline)
        ResetRatingBasis(m_project, 1);
}

// Closing from the title bar and with Escape (reject) go through FormClose too, so every way out
// stops the loop.
void TMoni::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TMoni::reject()
{
    FormClose();
    QDialog::reject();
}

void TMoni::FormClose()
{
    // The queued click is dropped first so that runPending finds nothing to start once the stopped
    // loop returns.
    m_pending = Pending::None;
    m_loop.requestStop();
}

void TMoni::ExitButtonClick()
{
    // Exit stops monitoring and closes with an Accepted result.
    FormClose();
    accept();
}

// ---- meters ------------------------------------------------------------------------------------

void TMoni::applyMeterLook(int n)
{
    Meter& m = meterAt(n);
    // The stored colour choices are turned into RGB values through ledColourRgb and lineColourRgb.
    m.led->setLedColor(rgb(ledColourRgb(m.settings.ledColour)));
    m.chart->setChannelColor(0, rgb(lineColourRgb(m.settings.lineColour)));
    // Only the span on screen is kept: a day at several points a second would grow without end.
    m.data->setKeepSpan(monitorTimeSpan(m.settings.timeSpan).seconds * 1.5);
}

void TMoni::resetChartAxes()
{
    // All meters get the same origin, so their charts start together at the current time.
    const double now = nowSeconds();
    for (Meter& m : m_meters) {
        m.chart->setTimeWindow(now, monitorTimeSpan(m.settings.timeSpan).seconds);
        m.chart->setXTitle(timeSpanTitle(m.settings.timeSpan));
    }
}

void TMoni::showMeterType(int n)
{
    Meter& m = meterAt(n);
    // Reset Max is hidden first, so a type outside 0..kMeterTypeCount-1 leaves it hidden and the
    // stack unchanged. Only the angular gauge shows the button, since resetMaximum clears only
    // that display's marker.
    m.resetMax->hide();
    if (m.settings.type < 0 || m.settings.type >= kMeterTypeCount)
        return;
    m.stack->setCurrentIndex(m.settings.type);
    m.resetMax->setVisible(m.settings.type == mtAngularGauge);
}

QWidget* TMoni::visibleMeter(int meter) const { return meterAt(meter).stack->currentWidget(); }

// The settings are written even when the dialog is cancelled; cancel leaves them unchanged, so the
// same values are written back. Loadsetup1Click calls this without the dialog after taking types
// from a file. resetChartAxes restarts every meter's chart window, not only meter n.
void TMoni::MonitorSetup(int n, bool withDialog)
{
    Meter& m = meterAt(n);
    if (withDialog)
        m_setMoni->execute(m.settings);
    WriteMeterSettings(settings(), n, m.settings);
    applyMeterLook(n);
    resetChartAxes();
    showMeterType(n);
}

void TMoni::SelectMeterClick(int n) { MonitorSetup(n, true); }

// The dialog edits the stored scale and flag in place, and only the maximum is written to the
// settings on accept. Nothing here calls applyScale, so the new scale shows at the meter's next
// reading or signal change.
void TMoni::ScaleClick(int n)
{
    double& max = meterScaleMax(n);
    bool& active = meterScaleActive(n);
    if (m_scale->execute(n, max, active))
        WriteMeterScale(settings(), n, max);
}

void TMoni::btnResetMaxClick(int n) { resetMaximum(n); }

// NaN marks "no maximum yet". updateMeter's isnan test then makes the next reading the maximum
// whatever its value.
void TMoni::resetMaximum(int n)
{
    Meter& m = meterAt(n);
    m.gauge->resetMax();
    m.maxValue = std::numeric_limits<double>::quiet_NaN();
    m.va->setText(QStringLiteral("-"));
}

// A selected signal gets a pale yellow background with black text in its combo box and both value
// labels. With no signal they fall back to the panel's own base and window colours with gray text.
void TMoni::MonSigChange(int n)
{
    Meter& m = meterAt(n);
    resetMaximum(n);
    const bool selected = SignalIsSelected(n);
    for (QWidget* w : {static_cast<QWidget*>(m.signal), static_cast<QWidget*>(m.v), static_cast<QWidget*>(m.va)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, selected ? QColor(255, 255, 160) : palette().color(QPalette::Base));
        p.setColor(QPalette::Window, selected ? QColor(255, 255, 160) : palette().color(QPalette::Window));
        p.setColor(QPalette::Text, selected ? Qt::black : Qt::gray);
        p.setColor(QPalette::WindowText, selected ? Qt::black : Qt::gray);
        p.setColor(QPalette::ButtonText, selected ? Qt::black : Qt::gray);
        w->setPalette(p);
    }
    m.chart->setChannel(0, ChartChannel{m.signal->currentText(), QString(), rgb(lineColourRgb(m.settings.lineColour)), 2,
                                        true});
    showNewSignal(n);
}

// Prepares meter n for a new signal: units, scale and limits from the signal table, an empty value
// and an empty chart.
void TMoni::showNewSignal(int n)
{
    Meter& m = meterAt(n);
    SignalTable& t = m_project.signalTable;
    const int row = GetNum(n);
    MeterValue mv;
    if (SignalIsSelected(n) && t.validRow(row)) {
        // The signal's limits in this meter's rating basis, as its readings will have them.
        const std::uint8_t previous = t.ScalingSlot;
        t.ScalingSlot = static_cast<std::uint8_t>(n);
        mv = NoMeterValue(t, row);
        t.ScalingSlot = previous;
    }
    // With no valid signal, mv stays a default MeterValue, and its empty units clear the label.
    if (m.unitsLabel->text() != mv.units)
        m.unitsLabel->setText(mv.units);
    applyScale(n, mv);
    showNoValue(n);
    m.data->clear();
    m.chart->dataChanged();
    m.chart->update();
}

int TMoni::GetNum(int n) const
{
    const QComboBox* box = meterAt(n).signal;
    // Each entry carries its signal-table row as item data. An empty box, index -1, gives row 0.
    return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}

// Index 0 counts as no signal, so only a higher index means a signal is chosen.
bool TMoni::SignalIsSelected(int n) const { return meterAt(n).signal->currentIndex() > 0; }

void TMoni::setSelectorsEnabled(bool on)
{
    for (Meter& m : m_meters)
        m.signal->setEnabled(on);
}

// Sets the gauge, sliding scale, LED and number to zero. The linear gauge and chart are left as
// they are. Clearing lastValueText makes the next reading rewrite the label.
void TMoni::ResetAllGauges()
{
    for (Meter& m : m_meters) {
        m.gauge->setValue(0);
        m.sliding->setValue(0);
        m.led->setValue(0);
        m.v->setText(QStringLiteral("0"));
        m.lastValueText.clear();
    }
}

// "-" in the number and no value on the four displays mark a meter that is waiting for a reading.
void TMoni::showNoValue(int n)
{
    Meter& m = meterAt(n);
    for (MeterWidget* w : {static_cast<MeterWidget*>(m.gauge), static_cast<MeterWidget*>(m.sliding),
                           static_cast<MeterWidget*>(m.led), static_cast<MeterWidget*>(m.linear)})
        w->setNoValue();
    m.v->setText(QStringLiteral("-"));
    m.lastValueText.clear();
}

// Shows one reading: the number with units, the maximum, the scale, the four displays and a new
// chart point. A reading without a value only blanks the meter.
void TMoni::updateMeter(int n, const MeterValue& mv)
{
    Meter& m = meterAt(n);
    if (!mv.hasValue) {
        showNoValue(n);
        return;
    }
    const QString units = m.unitsLabel->text();
    const int decimals = std::clamp(mv.decimals, 0, 4);
    // The meters get the value as the numeric displays round it (halves to even), so that the
    // digits of a meter never differ from the number beside it.
    fixed_t unit = kFixedOne;
    // Each decimal divides the step by ten. With 2 decimals the step is kFixedOne/100, so the
    // value is rounded to the nearest hundredth before it becomes a double.
    for (int k = 0; k < decimals; ++k)
        unit /= 10;
    const double value = static_cast<double>(divRoundHalfEven(mv.value, unit) * unit) / kFixedOne;
    // The numeric displays; a label is set only when its text changes, so nothing repaints for
    // an unchanged value.
    const QString text = mv.text + (units.isEmpty() ? QString() : QStringLiteral(" ") + units);
    if (text != m.lastValueText) {
        m.v->setText(text);
        m.lastValueText = text;
    }
    // The maximum is compared on the rounded value, and Max shows that reading's text with its
    // units.
    if (std::isnan(m.maxValue) || value > m.maxValue) {
        m.maxValue = value;
        m.va->setText(text);
    }
    // The scale is applied on every reading, so it follows the signal's limits and any scale
    // change made meanwhile.
    applyScale(n, mv);
    for (MeterWidget* w : {static_cast<MeterWidget*>(m.gauge), static_cast<MeterWidget*>(m.sliding),
                           static_cast<MeterWidget*>(m.led), static_cast<MeterWidget*>(m.linear)})
        w->setValue(value);
    // The point is stamped with wall-clock time. The chart's repaint goes through the frame clock,
    // which flushes pending requests later, as runLoop and reportData do.
    m.data->append(0, nowSeconds(), value);
    StripChart* chart = m.chart;
    m_frames.request(chart, [chart] { chart->dataChanged(); });
}

// Sets range, decimals and unit on the four displays and matches the sliding span, linear bands
// and chart axis to them.
void TMoni::applyScale(int n, const MeterValue& mv)
{
    Meter& m = meterAt(n);
    const QString units = m.unitsLabel->text();
    const int decimals = std::clamp(mv.decimals, 0, 4);
    // Scale limits: the custom full scale, or the signal's rounded limits.
    double minimum = mv.minimum, maximum = mv.maximum;
    // The custom scale applies only to meters up to kScaleSlots whose scale is active. The minimum
    // turns negative only if the gauge's previous range was already below zero. Example: maximum
    // 500 with the gauge at -100..100 gives -500..500.
    if (n <= kScaleSlots && m_scaleActive[static_cast<std::size_t>(n - 1)]) {
        maximum = m_scaleMax[static_cast<std::size_t>(n - 1)];
        if (m.gauge->minimum() < 0)
            minimum = -maximum;
    }
    for (MeterWidget* w : {static_cast<MeterWidget*>(m.gauge), static_cast<MeterWidget*>(m.sliding),
                           static_cast<MeterWidget*>(m.led), static_cast<MeterWidget*>(m.linear)}) {
        w->setRange(minimum, maximum);
        w->setDecimals(decimals);
        w->setUnit(units);
    }
    // The sliding scale spans twice the maximum. For example, a maximum of 50 gives a span of 100.
    m.sliding->setSpan(2 * maximum);
    // The bands and chart range are taken from the gauge after setRange, so all displays share its
    // limits.
    m.linear->setSections(linearSections(m.gauge->minimum(), m.gauge->maximum()));
    m.chart->setYRange(m.gauge->minimum(), m.gauge->maximum());
    // The strip chart's axis carries the unit, as the dial and the digits do.
    if (m.chart->view().yTitle != units)
        m.chart->setYTitle(units);
}

// Runs at the start of each loop pass. The demo flag selects which unit text the signal table
// returns.
void TMoni::updateUnits()
{
    SignalTable& t = m_project.signalTable;
    const bool demo = m_loop.DemoRunning();
    for (int n = 1; n <= kMeterCount; ++n) {
        Meter& m = meterAt(n);
        const int row = GetNum(n);
        const QString units = SignalIsSelected(n) && t.validRow(row) ? t.SignalUnitsText(row, demo) : QString();
        if (m.unitsLabel->text() != units)
            m.unitsLabel->setText(units);
    }
}

// ---- monitoring --------------------------------------------------------------------------------

std::array<std::uint8_t, kMeterCount> TMoni::pollNodes() const
{
    std::array<std::uint8_t, kMeterCount> nodes{};
    const bool network = m_link.IsMultiDrop();
    for (int n = 1; n <= kMeterCount; ++n) {
        // Without a multi-drop network, every meter polls the link's own node address.
        if (!network) {
            nodes[static_cast<std::size_t>(n - 1)] = m_link.NodeAddress();
            continue;
        }
        // "Node 007": the three digits after "Node ".
        bool ok = false;
        // "Node 007" gives 7. Text that is not a number, or that falls outside 1..254, gives node
        // 0.
        const int a = meterAt(n).node->currentText().mid(5, 3).toInt(&ok);
        nodes[static_cast<std::size_t>(n - 1)] = ok && a >= 1 && a <= 254 ? static_cast<std::uint8_t>(a) : 0;
    }
    return nodes;
}

std::array<int, kMeterCount> TMoni::selectedRows() const
{
    std::array<int, kMeterCount> rows{};
    for (int n = 1; n <= kMeterCount; ++n)
        rows[static_cast<std::size_t>(n - 1)] = SignalIsSelected(n) ? GetNum(n) : 0;
    return rows;
}

// Runs one monitoring or demonstration session with the given source, nodes and rows, then handles
// how it ended.
void TMoni::runLoop(SampleSource& source, const std::array<std::uint8_t, kMeterCount>& nodes,
                    const std::array<int, kMeterCount>& rows)
{
    // The callbacks are set on every run, so updateMeter and updateUnits always reach this panel's
    // meters.
    m_loop.meterUpdated = [this](int n, const MeterValue& v) { updateMeter(n, v); };
    m_loop.passStarted = [this] { updateUnits(); };
    setSelectorsEnabled(false);
    refreshStatus();
    // run returns only when the loop has ended. A Start or Demo click made during the run waits in
    // m_pending for runPending below.
    const MonitorLoop::Result r = m_loop.run(source, nodes, rows);
    // The last readings are on screen (and in the charts' views) when the command returns.
    m_frames.flush();
    switch (r) {
    // A refused run leaves the panel as it was: no status refresh and no queued click.
    case MonitorLoop::Result::Refused:
        return;
    // With no signal chosen, the gauges keep their values and any queued click is not run.
    case MonitorLoop::Result::NoSignal:
        QApplication::beep();
        setSelectorsEnabled(true);
        m_prompter.message(MsgKind::Information, monmsg::NoSignal, mbOk);
        return;
    case MonitorLoop::Result::PrepareFailed:
        ResetAllGauges();
        setSelectorsEnabled(true);
        m_prompter.message(MsgKind::Warning, monmsg::CommFailed, mbOk);
        break;
    case MonitorLoop::Result::LinkLost:
        ResetAllGauges();
        setSelectorsEnabled(true);
        m_prompter.message(MsgKind::Information, monmsg::CommLost, mbOk);
        break;
    // A read failure or a requested stop ends quietly, without a message.
    case MonitorLoop::Result::ReadFailed:
    case MonitorLoop::Result::Stopped:
        ResetAllGauges();
        setSelectorsEnabled(true);
        break;
    }
    refreshStatus();
    runPending();
}

void TMoni::runPending()
{
    // m_pending is cleared before the click is replayed. The replayed handler can then queue a new
    // one without it being lost or run twice.
    const Pending p = m_pending;
    m_pending = Pending::None;
    if (p == Pending::Start)
        StartBClick();
    else if (p == Pending::Demo)
        DemoModeClick();
}

// Starts live monitoring, or first stops a running demonstration and queues the start.
void TMoni::StartBClick()
{
    if (m_loop.DemoRunning()) {
        STOPBClick();
        m_pending = Pending::Start; // once the demonstration's loop has ended
        return;
    }
    if (m_pages->currentIndex() != 0)
        m_pages->setCurrentIndex(0);
    // A second Start during monitoring does nothing.
    if (m_loop.MonitorActive() || m_loop.running())
        return;
    if (!linkOnlineOrSay(MsgKind::Confirmation, monmsg::Offline))
        return;
    // The chart axes are reset before the network check, so a refused start still leaves fresh
    // axes.
    resetChartAxes();
    if (!networkScannedOrSay(monmsg::ScanFirst))
        return;
    for (Meter& m : m_meters)
        m.data->clear();
    // The source lives on the stack for the whole blocking run.
    LiveSampleSource source(m_project, m_link);
    runLoop(source, pollNodes(), selectedRows());
}

void TMoni::STOPBClick()
{
    // After a demonstration the selectors stay disabled; DemoModeClick enables them when the user
    // switches demo off. After monitoring they are enabled at once. With neither running, only the
    // status is refreshed.
    if (m_loop.DemoRunning()) {
        m_loop.requestStop();
        ResetAllGauges();
        setSelectorsEnabled(false);
    } else if (m_loop.MonitorActive()) {
        m_loop.requestStop();
        setSelectorsEnabled(true);
        ResetAllGauges();
    }
    refreshStatus();
}

void TMoni::DemoModeClick()
{
    // Scaling slot 1, the reset rating basis and the cleared units apply on every click, including
    // the one that switches demo off.
    m_project.signalTable.ScalingSlot = 1;
    ResetRatingBasis(m_project, 1);
    for (Meter& m : m_meters) {
        m.gauge->setUnit(QString());
        m.unitsLabel->clear();
    }
    // The button toggles: a running demonstration is stopped, and running monitoring is stopped
    // with the demo queued.
    if (m_loop.DemoRunning()) {
        STOPBClick();
        setSelectorsEnabled(true);
        return;
    }
    if (m_loop.MonitorActive()) {
        STOPBClick();
        m_pending = Pending::Demo; // once the monitoring loop has ended
        return;
    }
    if (m_loop.running())
        return;
    SignalTable& t = m_project.signalTable;
    const TDependencyIndex demoRoles[] = {deiDemoMode1, deiDemoMode2, deiDemoMode3, deiDemoMode4};
    // Each meter gets the demo row for its role. selectRow falls back to index 0 when that row is
    // not in the list.
    for (int n = 1; n <= kMeterCount; ++n)
        selectRow(n, t.roleRow(demoRoles[n - 1]));
    for (Meter& m : m_meters)
        m.data->clear();
    resetChartAxes();
    DemoSampleSource source(m_project);
    // The demonstration polls nodes 1 to 4, one per meter, whatever the node lists show.
    runLoop(source, {1, 2, 3, 4}, selectedRows());
}

void TMoni::selectRow(int n, int row)
{
    QComboBox* box = meterAt(n).signal;
    const int at = box->findData(row);
    // Setting the index fires MonSigChange when the index changes, so the meter is reset for the
    // new signal.
    box->setCurrentIndex(at >= 0 ? at : 0);
}

void TMoni::refreshStatus()
{
    m_status1->setText(statusPanel1());
    m_status2->setText(statusPanel2());
}

QString TMoni::statusPanel1() const { return linkStateText(); }

// The last argument names the activity shown while monitoring runs.
QString TMoni::statusPanel2() const
{
    return loopStateText(m_loop.DemoRunning(), m_loop.MonitorActive(), QStringLiteral("monitor real-time"));
}

// ---- monitor files -----------------------------------------------------------------------------

void TMoni::Savesetup1Click()
{
    // Any running loop is stopped before the dialogs open.
    STOPBClick();
    const ProjectState& s = m_project.state;
    FileDialogRequest req;
    req.caption = QStringLiteral("Save ZRV Monitor Files");
    req.filter = kMonitorFilter;
    req.defaultSuffix = kMonitorFileExtension;
    // The suggested name is the project file's base name, else the project name, else "ZRV
    // PROJECT", each with ".ZRVM" added.
    req.fileName = !s.ProjectFileName.isEmpty() ? QFileInfo(s.ProjectFileName).completeBaseName()
                   : !s.ProjectName.isEmpty()   ? s.ProjectName
                                                : QStringLiteral("ZRV PROJECT");
    req.fileName += QStringLiteral(".ZRVM");
    QString path = m_prompter.saveFileName(req);
    if (path.isEmpty())
        return;
    const QFileInfo fi(path);
    if (!fi.suffix().isEmpty() && fi.suffix() != kMonitorFileExtension)
        m_prompter.message(MsgKind::Warning, monmsg::ExtensionWarning, mbOk);
    // Whatever suffix was typed is replaced. "plan.txt" warns and becomes "plan." plus the monitor
    // extension, while "plan" just gets the extension.
    const QString base = fi.suffix().isEmpty() ? path : path.left(path.size() - fi.suffix().size() - 1);
    path = base + QStringLiteral(".") + kMonitorFileExtension;
    // No is the default answer, so replacing a file needs an explicit Yes.
    if (QFileInfo::exists(path)
        && m_prompter.message(MsgKind::Warning, path + QStringLiteral(" already exists!\rDo you want to replace it?"),
                              mbYes | mbNo, mbNo)
            != mbYes)
        return;
    // For each meter the file gets the signal and node texts, the row, the node position and the
    // meter type.
    MonitorFileContent c;
    for (int n = 1; n <= kMeterCount; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        c.signalTexts[i] = meterAt(n).signal->currentText();
        c.nodeTexts[i] = meterAt(n).node->currentText();
        c.signalRows[i] = GetNum(n);
        c.nodeIndexes[i] = meterAt(n).node->currentIndex();
        c.meterTypes[i] = meterAt(n).settings.type;
    }
    QString error;
    if (!WriteMonitorFile(path, m_project, c, &error))
        m_prompter.message(MsgKind::Warning, monfilemsg::FileError, mbOk);
}

void TMoni::Loadsetup1Click()
{
    // Only an online link is stopped before loading.
    if (m_link.Online())
        STOPBClick();
    FileDialogRequest req;
    req.caption = QStringLiteral("Open File");
    req.filter = kMonitorFilter;
    req.fileName = QStringLiteral("*.ZRVM");
    const QString path = m_prompter.openFileName(req);
    if (path.isEmpty())
        return;
    const MonitorFileResult r = ReadMonitorFile(path, m_project, m_prompter);
    if (!r.success)
        return;
    // Rows of 0 or rows missing from a meter's list keep that meter's current selection. Setting
    // an index runs MonSigChange.
    if (r.signalsRead) {
        for (int n = 1; n <= kMeterCount; ++n) {
            const int row = r.signalRows[static_cast<std::size_t>(n - 1)];
            const int at = row > 0 ? meterAt(n).signal->findData(row) : -1;
            if (at >= 0)
                meterAt(n).signal->setCurrentIndex(at);
        }
    }
    // Types from the file are written to the settings through MonitorSetup without opening its
    // dialog.
    if (r.typesRead) {
        for (int n = 1; n <= kMeterCount; ++n) {
            meterAt(n).settings.type = r.meterTypes[static_cast<std::size_t>(n - 1)];
            MonitorSetup(n, false);
        }
    }
    // Every meter waits for its first reading under the file's arrangement.
    for (int n = 1; n <= kMeterCount; ++n)
        showNewSignal(n);
}

// ---- report ------------------------------------------------------------------------------------

MonitorReportData TMoni::reportData() const
{
    // Pending chart repaints are flushed first, so the pictures include the last reading.
    m_frames.flush(); // the charts' views up to the last reading
    MonitorReportData d;
    d.multiDrop = m_link.IsMultiDrop();
    d.online = m_link.Online();
    d.demoRunning = m_loop.DemoRunning();
    for (int n = 1; n <= kMeterCount; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const Meter& m = meterAt(n);
        d.signalTexts[i] = m.signal->currentText();
        d.nodeTexts[i] = m.node->currentText();
        d.valueTexts[i] = m.v->text();
        // Each picture is whichever display the meter currently shows.
        d.meterPictures[i] = m.stack->currentWidget()->grab().toImage();
    }
    // Lines edited for the report take precedence. Without them, the project's non-empty
    // information lines are used.
    d.information = m_reportLines;
    if (d.information.isEmpty()) {
        for (const INFO_REC& line : m_project.state.ProjectInfo)
            if (!line.LINE.isEmpty())
                d.information << line.LINE;
    }
    return d;
}

report::Report TMoni::buildReport() const { return MonReport(m_project, reportData()); }

// Gives the report name and the opening and idle texts of the report e-mail.
LiveReportTexts TMoni::liveReportTexts() const { return {kMonReportName, kMonMailOpeningText, kMonMailIdleText}; }

// The report slots only forward to the shared report actions.
void TMoni::PreviewClick() { previewReport(); }
void TMoni::print1Click() { printReport(); }
void TMoni::exportClick(report::ReportFormat format) { exportReport(format); }
void TMoni::CreateMailClick() { mailReport(); }
void TMoni::ReportInfoClick() { editReportInformation(); }

} // namespace zrv

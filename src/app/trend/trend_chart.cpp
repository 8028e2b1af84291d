/*
 * Builds the trend recorder's side panel: trigger, time base with a span knob and sample rate on
 * one tab, and Y-axis and display options on the other. It also handles how each acquired point
 * reaches the chart. Plot_Array stores every signal twice, once as its actual value and once as a
 * percent of full scale, in two chart channels, widens the Y-axis scaler and refreshes the value
 * and scale labels. openPoint sets the time that the following Plot_Array calls stamp on their
 * points. Trace colours live in m_settings, are applied to both chart channels of a signal and are
 * written to the settings store as soon as they are chosen.
 */
#include "trend_recorder_window.h"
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


// The side panel beside the chart (trigger, time base, sample rate, Y axis) and the chart's wiring: points, Y axis, file setup and scaling.
namespace zrv {

using namespace trendparts;

QWidget* TTrender::buildSidePanel()
{
    // Two pages: what acquisition does (trigger, time base, sample rate) and how the chart shows
    // it (Y axis, legend, clock, grid). Together they are taller than the chart at the window's
    // own size; a page each, both are in reach without scrolling.
    auto* side = new QWidget(this);
    // The panel stays 270 pixels wide whatever the window's width, so any change in width goes to
    // the widgets beside it.
    side->setFixedWidth(270);
    auto* sv = new QVBoxLayout(side);
    sv->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(side);
    tabs->setObjectName(QStringLiteral("SidePanelTabs"));
    tabs->setDocumentMode(true);
    sv->addWidget(tabs);
    auto* acquisition = new QWidget(tabs);
    acquisition->setObjectName(QStringLiteral("AcquisitionPage"));
    auto* v = new QVBoxLayout(acquisition);
    v->setContentsMargins(0, 4, 0, 0);

    // Trigger.
    auto* trigger = new QGroupBox(QStringLiteral("Trigger"), side);
    m_triggerPanel = trigger;
    auto* tf = new QFormLayout(trigger);
    m_triggerChannel = new QComboBox(trigger);
    m_triggerChannel->setObjectName(QStringLiteral("Triggerchannel"));
    // Index 0 is Auto and indices 1 to kTrendChannels are signals 1 to kTrendChannels, so a combo
    // index equals the signal number.
    m_triggerChannel->addItem(QStringLiteral("Auto"));
    for (int n = 1; n <= kTrendChannels; ++n)
        m_triggerChannel->addItem(QStringLiteral("Signal %1").arg(n));
    // A change reaches the trigger only while the loop runs. It passes the index and whether that
    // index is a signal with a selected row. For example, Signal 3 with a row picked sends (3,
    // true), and Auto sends (0, false).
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
        // Leaving the field rewrites its text from the parsed level. Text that doesn't parse
        // becomes the text of level 0, so the field never keeps input the trigger can't read.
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
    // Items follow the order of TimeBaseItems(), so a combo index is an index into that list.
    for (const TimeBaseItem& item : TimeBaseItems())
        m_timeBase->addItem(QString::fromLatin1(item.text));
    m_knob = new QDial(time);
    m_knob->setObjectName(QStringLiteral("PKNOB"));
    // The knob runs from 1 to 100, with notches drawn.
    m_knob->setRange(1, 100);
    m_knob->setNotchesVisible(true);
    m_knob->setFixedSize(72, 72);
    m_timeBaseLabel = new QLabel(time);
    m_timeBaseLabel->setObjectName(QStringLiteral("Timebase_label"));
    QFont big = m_timeBaseLabel->font();
    big.setBold(true);
    // The time-base label is bold and 1.2 times the default point size.
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_timeBaseLabel->setFont(big);
    m_minTimeLabel = new QLabel(time);
    m_minTimeLabel->setObjectName(QStringLiteral("MinTime_Label"));
    tg->addWidget(new QLabel(QStringLiteral("Range"), time), 0, 0);
    tg->addWidget(m_timeBase, 0, 1);
    // The knob spans grid rows 1 and 2, to the left of the time-base label and the minimum-time
    // label.
    tg->addWidget(m_knob, 1, 0, 2, 1);
    tg->addWidget(m_timeBaseLabel, 1, 1);
    tg->addWidget(m_minTimeLabel, 2, 1);
    // Either a range pick or a turn of the knob runs TIMEBASEChange.
    connect(m_timeBase, &QComboBox::currentIndexChanged, this, &TTrender::TIMEBASEChange);
    connect(m_knob, &QDial::valueChanged, this, &TTrender::TIMEBASEChange);
    v->addWidget(time);

    // Sample rate: a row of the time base's box, which keeps the page within the chart's height.
    QWidget* rate = time;
    auto* rh = new QHBoxLayout;
    rh->addWidget(new QLabel(QStringLiteral("Rate"), time));
    // Row 3 spans both columns and holds the Rate label, the sample combo and the custom-rate
    // button.
    tg->addLayout(rh, 3, 0, 1, 2);
    m_sampleBox = new QComboBox(rate);
    m_sampleBox->setObjectName(QStringLiteral("SampleBox"));
    m_sampleBox->setToolTip(QStringLiteral("Sample rate"));
    for (const QString& s : SampleDivider::items())
        m_sampleBox->addItem(s);
    m_custRate = new QPushButton(QStringLiteral("Set Custom Rate"), rate);
    m_custRate->setObjectName(QStringLiteral("CustRate"));
    // activated fires only on a user's pick, so setting the combo from code does not run
    // SampleBoxChange.
    connect(m_sampleBox, &QComboBox::activated, this, &TTrender::SampleBoxChange);
    connect(m_custRate, &QPushButton::clicked, this, &TTrender::CustRateClick);
    rh->addWidget(m_sampleBox);
    rh->addWidget(m_custRate);
    // The stretch keeps the groups at the top of the page when the panel is taller than they are.
    v->addStretch(1);
    tabs->addTab(acquisition, QStringLiteral("Acquisition"));
    auto* displayPage = new QWidget(tabs);
    displayPage->setObjectName(QStringLiteral("DisplayPage"));
    v = new QVBoxLayout(displayPage);
    v->setContentsMargins(0, 4, 0, 0);

    // Y axis.
    auto* y = new QGroupBox(QStringLiteral("Y-Axis"), side);
    y->setObjectName(QStringLiteral("YAxisPanel"));
    m_scalingPanel = y;
    auto* yv = new QVBoxLayout(y);
    m_autoY = new QCheckBox(QStringLiteral("Automatic Scaling"), y);
    m_maxY = new QCheckBox(QStringLiteral("Maximum Adjust Enabled"), y);
    m_minY = new QCheckBox(QStringLiteral("Minimum Adjust Enabled"), y);
    m_realVal = new QCheckBox(QStringLiteral("Display Actual Values on Y-Axis"), y);
    m_realVal->setObjectName(QStringLiteral("RealVal"));
    m_yScale = new QComboBox(y);
    // Index 0 is 0 to 120 percent and index 1 is minus 120 to 120 percent. yOptions passes this
    // index on as yScale.
    m_yScale->addItems({QStringLiteral("0 - 120%"), QStringLiteral("-120% to 120%")});
    for (QCheckBox* b : {m_autoY, m_maxY, m_minY, m_realVal})
        yv->addWidget(b);
    yv->addWidget(m_yScale);
    // Any Y option runs one sequence. First the controls are copied into the settings. Then the
    // scaler is applied once without a reset. Then ResetYAxis applies it again, resetting only
    // when percent values are shown, and gives the chart its range and title. setupChannels runs
    // last.
    auto yChanged = [this] {
        storeSettingsFromControls();
        m_y.apply(false, yOptions());
        ResetYAxis(!m_realVal->isChecked());
        setupChannels();
    };
    // toggled also fires when code calls setChecked, so loading these boxes from the settings runs
    // yChanged as well.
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
    // The combo index is cast straight to ChartGrid, so kGridNames must list the grids in
    // ChartGrid's order.
    for (const char* g : kGridNames)
        m_grid->addItem(QString::fromLatin1(g));
    df->addRow(m_legend);
    df->addRow(m_ampm);
    df->addRow(QStringLiteral("Grid"), m_grid);
    // Legend and clock format go straight to the settings and the chart, without the Y-axis
    // sequence.
    connect(m_legend, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.legend = on;
        m_chart->setLegendVisible(on);
    });
    connect(m_ampm, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.ampm = on;
        m_chart->setTwelveHour(on);
    });
    connect(m_grid, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A cleared combo reports index -1. It is stored as grid 0, so the cast never sees a
        // negative value.
        m_settings.grid = i < 0 ? 0 : i;
        m_chart->setGrid(static_cast<ChartGrid>(m_settings.grid));
    });
    v->addWidget(display);
    v->addStretch(1);
    tabs->addTab(displayPage, QStringLiteral("Y-Axis / Display"));
    return side;
}

// Reads the five Y-axis controls fresh on each call, so the options reflect the boxes at that
// moment, not m_settings.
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

// The range and the axis title come from the same option snapshot. reset is handed to the scaler's
// apply.
void TTrender::ResetYAxis(bool reset)
{
    const YAxisScaler::Options o = yOptions();
    const AxisRange a = m_y.apply(reset, o);
    m_chart->setYRange(a.minimum, a.maximum);
    m_chart->setYTitle(m_y.axisTitle(o));
}

// Drops every stored point. dataChanged tells the chart to re-read, and update repaints it.
void TTrender::Osc1_ClearData()
{
    m_data.clear();
    m_chart->dataChanged();
    m_chart->update();
}

// Every Plot_Array until the next openPoint stamps its points with this time, so all signals of
// one sample share one moment.
void TTrender::openPoint(const QDateTime& at) { m_pointTime = secondsOf(at); }

// Signal n (counting from 1) writes its actual value, v divided by kFixedOne, to chart channel
// n-1, and its percent of full scale to channel n+kTrendChannels-1. For example, v of 2.5 times
// kFixedOne gives an actual value of 2.5.
void TTrender::Plot_Array(int mode, int n, fixed_t v, fixed_t maximum, fixed_t minimum)
{
    Channel& c = ch(n);
    c.maximum = maximum;
    c.minimum = minimum;
    const YAxisScaler::Options o = yOptions();
    const double actual = static_cast<double>(v) / kFixedOne;
    const double percent = PercentOfFullScale(v, maximum, minimum);
    // Each kind keeps its own tracked range. Switching between actual and percent display
    // therefore finds an up-to-date range for either.
    m_y.widen(actual, false, o);
    m_data.append(n - 1, m_pointTime, actual);
    m_y.widen(percent, true, o);
    m_data.append(n + kTrendChannels - 1, m_pointTime, percent);
    const AxisRange& shown = o.realValues ? m_y.actual() : m_y.percent();
    // The axis is reapplied only when autoscaling is on and the range of the kind being shown has
    // grown past the current axis. Otherwise no range is sent to the chart.
    if (o.autoScaling && (shown.maximum > m_y.axis().maximum || shown.minimum < m_y.axis().minimum)) {
        const AxisRange a = m_y.apply(false, o);
        m_chart->setYRange(a.minimum, a.maximum);
    }

    SignalTable& t = m_project.signalTable;
    const int row = selectedRow(n);
    // A signal without a selected row keeps its data but gets no label update.
    if (row <= 0)
        return;
    const std::uint8_t previous = t.ScalingSlot;
    // The table reads scaling from ScalingSlot, so the slot is set to this signal (slot 1 in demo)
    // for the unit and meter calls and restored at the end.
    t.ScalingSlot = static_cast<std::uint8_t>(demoRunning() ? 1 : n);
    // A signal with its own active scaling shows that scaling's unit instead of the table's.
    const bool special = m_settings.scaleActive[static_cast<std::size_t>(n - 1)];
    const QString units = special ? m_settings.scaleUnit[static_cast<std::size_t>(n - 1)]
                                  : t.SignalUnitsText(row, demoRunning());
    c.units = units;
    // While acquiring, the labels take their texts on the chart's frame clock, inside a
    // request's wait, instead of being painted between two requests.
    auto show = [this](QLabel* label, const QString& text) {
        if (m_loop.running())
            m_frames.request(label, [label, text] { label->setText(text); });
        else
            label->setText(text);
    };
    // Only mode 1 writes the value label. The full-scale label is written on every call.
    if (mode == 1) {
        const MeterValue mv = ComputeMeterValue(t, row, v, demoRunning());
        show(c.value, QStringLiteral("%1: ").arg(n) + mv.text + u' ' + units);
    }
    show(c.scale, QStringLiteral("100% = ") + FormatNumber(maximum, t.SignalDecimals(row)) + u' ' + units);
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

void TTrender::endLineFlat()
{
    // The line ends flat at the moment acquisition stopped.
    const double t = secondsOf(QDateTime::currentDateTime());
    // Signals whose maximum is zero or below are left as they are.
    for (int n = 1; n <= kTrendChannels; ++n) {
        if (ch(n).maximum <= 0)
            continue;
        // The actual and percent channels of the signal each get a copy of their last value at the
        // stop time. A channel with no points gets nothing.
        for (int k : {n - 1, n + kTrendChannels - 1}) {
            const qsizetype size = m_data.size(k);
            if (size > 0)
                m_data.append(k, t, m_data.value(k, size - 1));
        }
    }
    // One dataChanged after all appends, not one per point.
    m_chart->dataChanged();
}

// ---- the traces' colours and widths ----

void TTrender::setSwatch(int n)
{
    // Colours are stored as numbers. colorOf turns the stored number back into a QColor.
    const QColor c = colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]);
    ch(n).swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #404040; }").arg(c.name()));
}

void TTrender::applyChannelLook(int n)
{
    const QColor color = colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]);
    // drawnWidth turns the stored width setting into the width actually drawn.
    const double width = TrendSettings::drawnWidth(m_settings.lineWidth[static_cast<std::size_t>(n - 1)]);
    // Both chart channels of a signal get the same look, so its actual and percent traces match.
    for (int c : {n - 1, n + kTrendChannels - 1}) {
        m_chart->setChannelColor(c, color);
        m_chart->setChannelWidth(c, width);
    }
}

QColor TTrender::askColor(const QColor& current)
{
    // When the chooseColor hook is set, it replaces the modal dialog. getColor returns an invalid
    // colour on cancel, and every caller checks isValid.
    return chooseColor ? chooseColor(current) : QColorDialog::getColor(current, this, QStringLiteral("Signal Colors"));
}

void TTrender::setSignalColor(int n, const QColor& color)
{
    // Settings first, then the window's swatch, then the chart. All three show the same colour
    // once this returns.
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
    // A cancelled pick leaves colour, swatch and stored setting unchanged.
    if (chosen.isValid())
        setSignalColor(n, chosen);
}

void TTrender::SetSignalColorsClick()
{
    // The dialog lives on the stack. Its child widgets have it as parent and go when it is
    // destroyed at the end of the method.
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
        // The dialog is the connection's context, so the connection ends with it.
        connect(change, &QPushButton::clicked, &d, [this, n, sw] {
            const QColor chosen = askColor(colorOf(m_settings.colors[static_cast<std::size_t>(n - 1)]));
            if (!chosen.isValid())
                return;
            setSignalColor(n, chosen);
            // setSignalColor repaints only the window's own swatch, so the dialog's swatch is
            // repainted here.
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

} // namespace zrv

/*
 * Builds the trend recorder's Setup page and keeps the window's TrendSettings (m_settings) in step
 * with the controls. Each control's signal writes its own field into m_settings as the user edits.
 * applySetupPage and applySettings go the other way, writing m_settings into the controls. While
 * they do, signals are blocked or a copy of the settings is held, so that filling one control
 * cannot write half-restored values back. storeSettingsFromControls reads the chart controls back
 * in one pass. The time base and knob set the chart's time span and its axis title, and the sample
 * rate choice goes through m_divider.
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


// The "Setup" page, the time base and sample rate, and the settings the window stores.
namespace zrv {

using namespace trendparts;

// Header labels take grid row 0, and channel n (1..kTrendChannels) takes row n. The checkbox and
// unit write into m_settings as soon as they change. Minimum and maximum go through scaleLimitLeft
// when the field is left, so they are checked before they are stored.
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
    // Item data is the index into LongTermFrequencies, the same number that is stored as
    // longTermFrequency.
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
    // Both date edits are built alike; only their object names differ.
    auto dateEdit = [longTerm](const QString& name) {
        auto* e = new QDateTimeEdit(longTerm);
        e->setObjectName(name);
        e->setDisplayFormat(kLongTermDateFormat);
        e->setCalendarPopup(true);
        // The lowest date stands for "not set".
        e->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        // Qt shows the special value text while the edit holds its minimum, so a new edit reads
        // "Not set" until a date is chosen.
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
    // Called only after both date edits exist, since it fills them.
    showLongTermDates();
    v->addWidget(longTerm);
    v->addStretch(1);
    return page;
}

// The scale checkbox is blocked because its toggled handler writes into m_settings. Line edits
// need no blocker, since setText does not emit editingFinished. Limits are shown with two
// decimals.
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
    // Blocked so that their handlers do not write back into m_settings while it is being shown.
    const QSignalBlocker b1(m_longTerm), b2(m_longTermFreq);
    m_longTerm->setChecked(m_settings.longTerm);
    m_longTermFileValue->setText(m_settings.longTermFile);
    m_longTermFreq->setCurrentIndex(m_settings.longTermFrequency);
}

// Runs when the minimum or maximum field of channel n is left. Unparsable text puts the stored
// value back. A minimum above the stored maximum, or a maximum below the stored minimum, brings a
// warning and also puts the stored value back. For example, with min 0 and max 100 stored, typing
// 150 as minimum warns and restores "0.00".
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
    // The clamp comes after the order check, so a minimum typed below -kSpecialScaleLimit passes
    // the check and is stored as -kSpecialScaleLimit.
    kept = std::clamp(*v, -kSpecialScaleLimit, kSpecialScaleLimit);
    edit->setText(FormatNumber(kept, 2));
}

// Replaces the whole of m_settings with what is read from the window's settings store.
void TTrender::readSettings() { m_settings = ReadTrendSettings(settings()); }

void TTrender::applySettings()
{
    // The unblocked setChecked and setCurrentIndex calls fire handlers that write into m_settings.
    // Every value is therefore read from this copy, and the copy is written back once the blocked
    // controls are set.
    const TrendSettings s = m_settings; // the signals below write into m_settings
    m_legend->setChecked(s.legend);
    m_chart->setLegendVisible(s.legend);
    m_ampm->setChecked(s.ampm);
    m_chart->setTwelveHour(s.ampm);
    m_grid->setCurrentIndex(s.grid);
    m_chart->setGrid(static_cast<ChartGrid>(s.grid));
    {
        // While blocked, their handlers (such as the time base change) do not run during the
        // restore.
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
        // Width, swatch and look are applied per channel after m_settings is restored, so they
        // work from the restored values.
        ch(n).width->setCurrentIndex(s.lineWidth[static_cast<std::size_t>(n - 1)]);
        setSwatch(n);
        applyChannelLook(n);
    }
}

// Reads only the chart controls. The Setup page fields need no pass here, since their own handlers
// keep m_settings current.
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

void TTrender::TIMEBASEChange()
{
    // A time base index of -1 (empty combo) is taken as 0.
    const int tb = std::max(0, m_timeBase->currentIndex());
    const int knob = m_knob->value();
    m_settings.timeBase = tb;
    m_settings.knob = knob;
    m_timeBaseLabel->setText(TimeBaseLabel(tb, knob));
    m_minTimeLabel->setText(MinTimeLabel(tb));
    // TimeSpanMs gives milliseconds, so 60000 becomes a 60.0 s span.
    const double span = static_cast<double>(TimeSpanMs(tb, knob)) / 1000.0;
    // Before the window is shown only the title changes; the chart's window is left alone.
    if (!m_shown) {
        showSpanTitle();
        return;
    }
    // With no data the window starts now. Otherwise it keeps its current left edge and only its
    // width changes.
    const double start = m_data.isEmpty() ? secondsOf(QDateTime::currentDateTime()) : m_chart->windowStart();
    m_chart->setTimeWindow(start, span);
    showSpanTitle();
}

// While the chart's span equals the time base span (within a relative 1e-9), the title shows the
// time base label. A zoomed or panned span shows its own length instead, in seconds below 120 s,
// minutes below 7200 s and hours above. For example, 300 s falls in the minutes branch and shows
// as 5 minutes.
void TTrender::showSpanTitle()
{
    const int tb = std::max(0, m_timeBase->currentIndex());
    const int knob = m_knob->value();
    const double base = static_cast<double>(TimeSpanMs(tb, knob)) / 1000.0;
    const double span = m_chart->windowSpan();
    QString text;
    if (!m_shown || std::abs(span - base) <= base * 1e-9)
        text = TimeBaseLabel(tb, knob);
    else if (span < 120)
        text = FormatNumber(static_cast<fixed_t>(std::llround(span * kFixedOne)), 2) + QStringLiteral(" s");
    else if (span < 7200)
        text = FormatNumber(static_cast<fixed_t>(std::llround(span / 60 * kFixedOne)), 2) + QStringLiteral(" min");
    else
        text = FormatNumber(static_cast<fixed_t>(std::llround(span / 3600 * kFixedOne)), 2) + QStringLiteral(" hr");
    const QString title = QStringLiteral("Time Span: ") + text;
    if (m_chart->view().xTitle != title) // the window slides with every live sample
        m_chart->setXTitle(title);
}

// The chosen rate goes to the divider before the controls are refreshed, so they show the new
// rate.
void TTrender::SampleBoxChange(int item)
{
    m_divider.select(item);
    updateControls();
}

// An askCustomRate hook, when set, replaces the dialog. The dialog allows 1..kCustomRateMax and
// starts at the current rate, or at 1 when that is below 1. A cancel, or a hook answer of 0 or
// less, leaves the rate as it was.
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

} // namespace zrv

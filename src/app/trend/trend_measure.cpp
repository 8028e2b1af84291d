// The trend recorder's chart modes (plot, cursor, scroll, zoom box) with their hints, the value
// readout at the cursor and the measure mode between two cursors.
#include "trend_recorder_window.h"

#include "number_format.h"
#include "signal_table.h"
#include "strip_chart.h"
#include "ui_helpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zrv {

namespace {

// kHintDraw is the hint for Plot mode.
const QString kHintDraw = QStringLiteral("DRAW MODE: Click here to activate the measurement cursor");
const QString kHintZoom = QStringLiteral("ZOOM MODE: Hold right mouse button down to draw zoom box");
const QString kHintCursor = QStringLiteral("CURSOR MODE: Click right mouse button to hide cursor");
const QString kHintScroll = QStringLiteral("Hold left mouse button down to scroll");

// Object names looked up with findChild. A name this window lacks is skipped wherever the list is
// used.
const char* const kPlaybackControls[] = {"FastReverse1", "Reverse1",        "AutomaticPlayback1", "Forward1",
                                         "FastForward1", "HOMEStartPoint1", "PLAYBACKBAR"};

// Plot, and any value outside the four named modes, gets the draw hint.
QString modeHint(ChartMode mode)
{
    switch (mode) {
    case ChartMode::Zoom:
        return kHintZoom;
    case ChartMode::Cursor:
        return kHintCursor;
    case ChartMode::Scroll:
        return kHintScroll;
    case ChartMode::Plot:
        break;
    }
    return kHintDraw;
}

void setFieldColors(QLineEdit* edit, const QColor& base, const QColor& text)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    edit->setPalette(p);
}

// Rounds to the nearest fixed-point step: the value times kFixedOne, rounded half away from zero.
fixed_t toFixed(double v) { return static_cast<fixed_t>(std::llround(v * static_cast<double>(kFixedOne))); }

// A time difference as hours:minutes:seconds:milliseconds; hours keep counting past a day.
QString periodText(double seconds)
{
    // The sign is dropped. For example, 3725.5 seconds gives 3725500 ms and then 01:02:05:500.
    const qint64 ms = std::llround(std::abs(seconds) * 1000.0);
    return QStringLiteral("%1:%2:%3:%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

// Needs m_chart to exist, since the bar wires the chart's signals and cursor colour. It also
// starts a 250 ms timer that keeps the hint in step with the chart's mode.
QWidget* TTrender::buildChartModeBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ChartModeBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 4);
    h->setSpacing(4);
    const struct {
        const char* caption;
        const char* name;
        void (TTrender::*click)();
    } modes[] = {
        {"Normal", "NormalModeOn1", &TTrender::NormalModeOn1Click},
        {"Cursor", "CursorModeOn1", &TTrender::CursorModeOn1Click},
        {"Scroll", "ScrollModeOn1", &TTrender::ScrollModeOn1Click},
        {"Zoom", "ZoomModeOn1", &TTrender::ZoomModeOn1Click},
        {"Measure", "bibMeasMode", &TTrender::bibMeasModeClick},
        {"Fit All", "FitAll1", &TTrender::FitAllClick},
    };
    for (const auto& m : modes) {
        auto* b = new QPushButton(QString::fromLatin1(m.caption), bar);
        b->setObjectName(QString::fromLatin1(m.name));
        // Measure and Fit All are one-shot buttons. The four mode buttons are checkable, and their
        // checked state is set by updateChartModeControls.
        b->setCheckable(m.click != &TTrender::bibMeasModeClick && m.click != &TTrender::FitAllClick);
        if (m.click == &TTrender::FitAllClick)
            b->setToolTip(QStringLiteral("Show the whole playback in the chart"));
        b->setMinimumWidth(72);
        b->setAutoDefault(false); // Enter in the window's fields must not switch the chart's mode
        connect(b, &QPushButton::clicked, this, m.click);
        h->addWidget(b);
        // modeButton and updateChartModeControls search this list. Buttons are added in the
        // table's order.
        m_modeButtons.push_back(b);
    }
    h->addSpacing(12);
    h->addWidget(new QLabel(QStringLiteral("Cursor signal"), bar));
    m_timeSelect = new QComboBox(bar);
    m_timeSelect->setObjectName(QStringLiteral("TimeSelect"));
    m_timeSelect->setToolTip(QStringLiteral("Cursor signal"));
    // Items 1 to kTrendChannels, so combo index i is chart cursor channel i.
    for (int n = 1; n <= kTrendChannels; ++n)
        m_timeSelect->addItem(QString::number(n));
    connect(m_timeSelect, &QComboBox::currentIndexChanged, this, &TTrender::TimeSelectChange);
    h->addWidget(m_timeSelect);
    m_cursorSwatch = new QPushButton(bar);
    m_cursorSwatch->setObjectName(QStringLiteral("CSRCLR"));
    m_cursorSwatch->setToolTip(QStringLiteral("Cursor color"));
    m_cursorSwatch->setFixedSize(36, 20);
    m_cursorSwatch->setAutoDefault(false);
    connect(m_cursorSwatch, &QPushButton::clicked, this, &TTrender::CSRCLRMouseDown);
    h->addWidget(m_cursorSwatch);
    h->addSpacing(12);
    m_hintLabel = new QLabel(bar);
    m_hintLabel->setObjectName(QStringLiteral("ChartHint"));
    QFont f = m_hintLabel->font();
    f.setItalic(true);
    m_hintLabel->setFont(f);
    m_hintLabel->setStyleSheet(QStringLiteral("color: #505860;"));
    h->addWidget(m_hintLabel, 1);
    m_copyButton = new QPushButton(QStringLiteral("Copy"), bar);
    m_copyButton->setObjectName(QStringLiteral("CopytoClipboard1"));
    m_copyButton->setToolTip(QStringLiteral("Copy the chart to the clipboard"));
    m_copyButton->setAutoDefault(false);
    connect(m_copyButton, &QPushButton::clicked, this, &TTrender::CopytoClipboard1Click);
    h->addWidget(m_copyButton);

    // The chart's own cursor colour is pushed back to it and painted on the swatch, so the two
    // agree from the start.
    m_chart->setCursorColor(m_chart->view().cursorColor);
    m_cursorSwatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #404040; }")
                                      .arg(m_chart->view().cursorColor.name()));
    connect(m_chart, &StripChart::clicked, this, [this](Qt::MouseButton b, double) { OSC1MouseDown(b); });
    connect(m_chart, &StripChart::cursorMoved, this, [this](double) { OSC1CursorChange(); });
    // The readout beside the cursor line says what the labels under the chart say.
    m_chart->setReadoutText([this](int k, double v) -> QString {
        // Chart channel k maps to signal k % kTrendChannels + 1, so a signal's actual and percent
        // channels map to the same signal. Percent values are turned back into units, so the
        // readout is always in the signal's units.
        const int n = k % kTrendChannels + 1;
        if (std::isnan(v))
            return QStringLiteral("-");
        if (k >= kTrendChannels)
            v = ValueOfPercent(v, ch(n).maximum, ch(n).minimum);
        return unitValueText(n, v) + u' ' + ch(n).units;
    });
    connect(m_chart, &StripChart::zoomRequested, this, [this](double start, double end, double lo, double hi) {
        // A zoom box of zero or negative width changes only the Y range.
        if (end > start)
            m_chart->setTimeWindow(start, end - start);
        m_chart->setYRange(lo, hi);
        followPlaybackPosition();
    });
    connect(m_chart, &StripChart::windowChanged, this, [this] { followPlaybackPosition(); });
    // However the window moves, the span under it says what is shown, and the cursor's values
    // go when the cursor leaves the window.
    connect(m_chart, &StripChart::timeWindowChanged, this, [this] {
        showSpanTitle();
        if (!measureMode() && m_chart->mode() == ChartMode::Cursor)
            OSC1CursorChange();
    });

    // From here on, the timer replaces this text with modeHint's text for the chart's current mode
    // every 250 ms.
    m_modeHint = kHintDraw;
    m_hintTimer.setInterval(250);
    connect(&m_hintTimer, &QTimer::timeout, this, &TTrender::refreshChartHint);
    m_hintTimer.start();
    return bar;
}

// Matches object names. Returns nullptr for a name not on the bar, or when the bar has not been
// built.
QPushButton* TTrender::modeButton(const QString& objectName) const
{
    for (QPushButton* b : m_modeButtons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

void TTrender::setChartMode(ChartMode mode)
{
    m_chart->setMode(mode);
    if (mode == ChartMode::Cursor) {
        // The cursor appears where the user looks: inside the window, on a point.
        const double t = m_chart->cursorTime();
        // The negated test is also true for a NaN time. For example, with a window of 100 to 160 s
        // and the cursor at 20, the cursor moves to 130.
        if (!(t >= m_chart->windowStart() && t <= m_chart->windowEnd()))
            m_chart->setCursorTime(m_chart->windowStart() + m_chart->windowSpan() / 2);
        m_chart->setCursorVisible(true);
    } else {
        m_chart->setCursorVisible(false);
    }
    updateChartModeControls();
}

void TTrender::updateChartModeControls()
{
    // Does nothing before the bar exists, so calls made during construction are harmless.
    if (m_modeButtons.empty())
        return;
    // Acquisition takes the chart over: a measurement in progress ends.
    if (running() && measureMode())
        leaveMeasureMode();
    // Mode buttons are disabled while busy or measuring. The cursor signal, Copy and Print follow
    // only busy, so they stay usable during a measurement.
    const bool measuring = measureMode();
    const bool busy = running() || m_loading;
    const bool enabled = !busy && !measuring;
    // The button of the chart's current mode is the only one left checked. Plot maps to
    // NormalModeOn1.
    const char* checked = m_chart->mode() == ChartMode::Zoom     ? "ZoomModeOn1"
                          : m_chart->mode() == ChartMode::Scroll ? "ScrollModeOn1"
                          : m_chart->mode() == ChartMode::Cursor ? "CursorModeOn1"
                                                                 : "NormalModeOn1";
    for (QPushButton* b : m_modeButtons) {
        b->setEnabled(enabled);
        if (b->isCheckable())
            b->setChecked(b->objectName() == QLatin1String(checked));
    }
    m_timeSelect->setEnabled(!busy);
    m_copyButton->setEnabled(!busy);
    if (m_copyAction)
        m_copyAction->setEnabled(!busy);
    if (m_print1)
        m_print1->setEnabled(!busy);
    // The playback controls wait while measuring, whatever enabled them meanwhile.
    if (measuring)
        for (const char* name : kPlaybackControls)
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
                w->setEnabled(false);
}

void TTrender::ZoomModeOn1Click()
{
    // Ignored while the demo runs, like the other mode clicks.
    if (demoRunning())
        return;
    setChartMode(ChartMode::Zoom);
    // This text lasts until the next refreshChartHint, which replaces m_modeHint with modeHint's
    // text for the chart's mode.
    m_modeHint = QStringLiteral("Hold right mouse button down to draw zoom box");
    m_hintLabel->setText(m_modeHint);
}

void TTrender::ScrollModeOn1Click()
{
    if (demoRunning())
        return;
    setChartMode(ChartMode::Scroll);
    m_modeHint = QStringLiteral("Hold left mouse button down to scroll");
    m_hintLabel->setText(m_modeHint);
}

void TTrender::NormalModeOn1Click()
{
    if (demoRunning())
        return;
    setChartMode(ChartMode::Plot);
    m_modeHint = QStringLiteral("Click here to activate cursor, right button to hide cursor");
    m_hintLabel->setText(m_modeHint);
}

void TTrender::CursorModeOn1Click()
{
    if (demoRunning())
        return;
    setChartMode(ChartMode::Cursor);
    m_modeHint = kHintCursor;
    m_hintLabel->setText(m_modeHint);
    // Fills the value labels at once, without waiting for the cursor to move.
    OSC1CursorChange();
}

void TTrender::OSC1MouseDown(Qt::MouseButton button)
{
    // Ignored in measure mode, while running, and in zoom and scroll modes.
    if (measureMode() || running() || m_chart->mode() == ChartMode::Zoom || m_chart->mode() == ChartMode::Scroll)
        return;
    if (button == Qt::LeftButton && m_chart->mode() != ChartMode::Cursor) {
        // The chart then takes the same press as a cursor press and moves the cursor there.
        setChartMode(ChartMode::Cursor);
        OSC1CursorChange();
    } else if (button == Qt::RightButton) {
        setChartMode(ChartMode::Plot);
    }
    refreshChartHint();
}

void TTrender::refreshChartHint()
{
    // Re-derived from the chart's mode each time. The tooltip and label are set only when their
    // text differs.
    m_modeHint = modeHint(m_chart->mode());
    const QString hint = chartHint();
    if (m_chart->toolTip() != hint)
        m_chart->setToolTip(hint);
    if (m_hintLabel->text() != hint)
        m_hintLabel->setText(hint);
}

QString TTrender::chartHint() const
{
    // Empty while hints are off, as measure mode turns them off, or while acquisition runs.
    if (!m_chartHintOn || running())
        return QString();
    return m_modeHint;
}

void TTrender::TimeSelectChange(int item)
{
    // A cleared combo's -1 becomes channel 0.
    m_chart->setCursorChannel(std::clamp(item, 0, kTrendChannels - 1));
    // Snap to a point of the newly chosen signal.
    m_chart->setCursorTime(m_chart->cursorTime());
}

void TTrender::CSRCLRMouseDown()
{
    const QColor chosen = askColor(m_chart->view().cursorColor);
    if (!chosen.isValid())
        return;
    m_chart->setCursorColor(chosen);
    m_cursorSwatch->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid #404040; }").arg(chosen.name()));
}

int TTrender::pointChannel() const
{
    // The channel the chart's cursor stops on: the cursor signal's, or the first used one's.
    const int snapped = m_chart->snapChannel();
    // snapChannel is negative when the chart has none. The cursor signal's index is then used,
    // with -1 taken as 0.
    return snapped >= 0 ? snapped : std::max(m_timeSelect->currentIndex(), 0);
}

double TTrender::unitValue(int n, qsizetype index) const
{
    const bool real = m_realVal->isChecked();
    // DisplayedChartChannel chooses the actual or the percent channel of signal n from the Actual
    // Values box.
    const int k = DisplayedChartChannel(n, real);
    // An index outside the channel's points gives NaN, which callers show as a dash.
    if (index < 0 || index >= m_data.size(k))
        return std::numeric_limits<double>::quiet_NaN();
    const double v = m_data.value(k, index);
    if (real || std::isnan(v))
        return v;
    // Percent points are turned back into units with the signal's maximum and minimum, so the
    // result is always in units.
    return ValueOfPercent(v, ch(n).maximum, ch(n).minimum);
}

QString TTrender::unitValueText(int n, double value) const
{
    SignalTable& t = m_project.signalTable;
    const int row = selectedRow(n);
    const fixed_t v = toFixed(value);
    // A list-valued row shows its list text when one exists for the value. Otherwise the number is
    // shown.
    if (row > 0 && t.isListValued(row)) {
        const QString item = t.SignalListText(row, v);
        if (!item.isEmpty())
            return item;
    }
    const std::uint8_t previous = t.ScalingSlot;
    // Decimals are read with ScalingSlot set to this signal and then restored. They are kept to 0
    // to 9, and 0 for a signal without a row.
    t.ScalingSlot = static_cast<std::uint8_t>(n);
    const int decimals = row > 0 ? std::clamp(t.SignalDecimals(row), 0, 9) : 0;
    t.ScalingSlot = previous;
    return FormatNumber(v, decimals);
}

QString TTrender::axisTimeText(double t) const
{
    // t is seconds since the epoch, rounded to milliseconds. The C locale keeps the text
    // independent of the system's language.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(std::llround(t * 1000.0));
    // The cursor's own moment, to the millisecond, on the chart's clock.
    return QLocale::c().toString(at, StripChart::timeFormat(m_ampm->isChecked(), true));
}

void TTrender::OSC1CursorChange()
{
    // In measure mode, a cursor move sets the selected measuring cursor instead of the readout.
    if (measureMode()) {
        setMeasureCursorFromChart();
        return;
    }
    if (m_chart->mode() != ChartMode::Cursor)
        return;
    const double t = m_chart->cursorTime();
    const bool real = m_realVal->isChecked();
    // A cursor outside the window points at nothing on screen: its values go with it.
    const bool inWindow = m_chart->cursorInWindow();
    for (int n = 1; n <= kTrendChannels; ++n) {
        Channel& c = ch(n);
        // A hidden, switched-off or unused signal shows n followed by a dash.
        if (!inWindow || !c.onOff->isChecked() || selectedRow(n) <= 0) {
            c.value->setText(QStringLiteral("%1: -").arg(n));
            continue;
        }
        // Channels are sampled together; each is looked up at the cursor's time all the same.
        const double v = unitValue(n, m_data.nearestIndex(DisplayedChartChannel(n, real), t));
        const QString text = std::isnan(v) ? QStringLiteral("-") : unitValueText(n, v);
        c.value->setText(QStringLiteral("%1: ").arg(n) + text + u' ' + c.units);
    }
}

// ---- measure mode ----------------------------------------------------------------------------

void TTrender::buildMeasurePage(QWidget* signalsPage)
{
    // Swaps signalsPage in its parent's layout for a stack holding signalsPage and the measure
    // page. measureMode compares the stack's current page to the measure page. The side panel's
    // controls and the channels must already exist, since they are renamed and wired here.
    QLayout* owner = signalsPage->parentWidget()->layout();
    m_signalsPage = signalsPage;
    m_signalStack = new QStackedWidget(signalsPage->parentWidget());
    m_signalStack->setObjectName(QStringLiteral("SignalPages"));
    // replaceWidget hands back the layout item that held the old page. Deleting it frees the item,
    // while the page itself moves into the stack.
    delete owner->replaceWidget(signalsPage, m_signalStack);
    m_signalStack->addWidget(signalsPage);

    auto* page = new QGroupBox(QStringLiteral("Measure Mode"), m_signalStack);
    page->setObjectName(QStringLiteral("ctsMeasMode"));
    m_measPage = page;
    auto* h = new QHBoxLayout(page);

    // Cursors and the time between them.
    auto* cursors = new QGridLayout;
    // Index 0 is the first cursor and index 1 the second. The button and field arrays use the same
    // indices.
    for (int k = 0; k < 2; ++k) {
        auto* b = new QPushButton(k == 0 ? QStringLiteral("1st Cursor:") : QStringLiteral("2nd Cursor:"), page);
        b->setObjectName(k == 0 ? QStringLiteral("spbMeasMode_Curs1") : QStringLiteral("spbMeasMode_Curs2"));
        b->setCheckable(true);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                k == 0 ? &TTrender::spbMeasMode_Curs1Click : &TTrender::spbMeasMode_Curs2Click);
        auto* e = new QLineEdit(page);
        e->setObjectName(k == 0 ? QStringLiteral("edtMeasMode_Curs1") : QStringLiteral("edtMeasMode_Curs2"));
        e->setReadOnly(true);
        e->setMinimumWidth(130);
        m_measCursButton[static_cast<std::size_t>(k)] = b;
        m_measCursField[static_cast<std::size_t>(k)] = e;
        cursors->addWidget(b, k, 0);
        cursors->addWidget(e, k, 1);
    }
    m_measPeriod = new QLineEdit(page);
    m_measPeriod->setObjectName(QStringLiteral("edtMeasMode_TimePeriod"));
    m_measPeriod->setReadOnly(true);
    cursors->addWidget(new QLabel(QStringLiteral("Measured Time Period:"), page), 2, 0);
    cursors->addWidget(m_measPeriod, 2, 1);
    auto* note = new QLabel(QStringLiteral("Note: Click button to set 1st or 2nd measurement cursor position."), page);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #505860;"));
    cursors->addWidget(note, 3, 0, 1, 2);
    cursors->setRowStretch(4, 1);
    h->addLayout(cursors);
    h->addSpacing(12);

    // What to compute.
    auto* kinds = new QVBoxLayout;
    // The group makes the four radio buttons exclusive. Their order (mean, minimum, maximum, peak
    // to peak) is the kind number that bibMeasMode_CalcClick switches on.
    auto* group = new QButtonGroup(page);
    const char* const kindTexts[] = {"Average Value (Mean)", "Minimum (Smallest) Value", "Maximum (Largest) Value",
                                     "Peak to Peak Value (Range)"};
    for (int k = 0; k < 4; ++k) {
        auto* r = new QRadioButton(QString::fromLatin1(kindTexts[k]), page);
        r->setObjectName(QStringLiteral("rbtMeasMode_%1").arg(k + 1));
        group->addButton(r, k);
        kinds->addWidget(r);
        m_measKind[static_cast<std::size_t>(k)] = r;
    }
    m_measKind[0]->setChecked(true);
    kinds->addStretch(1);
    auto* buttons = new QHBoxLayout;
    m_measCalc = new QPushButton(QStringLiteral("C&alculate"), page);
    m_measCalc->setObjectName(QStringLiteral("bibMeasMode_Calc"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), page);
    cancel->setObjectName(QStringLiteral("bibMeasMode_Cncl"));
    m_measCalc->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(m_measCalc, &QPushButton::clicked, this, &TTrender::bibMeasMode_CalcClick);
    connect(cancel, &QPushButton::clicked, this, &TTrender::bibMeasMode_CnclClick);
    buttons->addWidget(m_measCalc);
    buttons->addWidget(cancel);
    kinds->addLayout(buttons);
    h->addLayout(kinds);
    h->addSpacing(12);

    // One result per signal.
    auto* results = new QGridLayout;
    results->setVerticalSpacing(2);
    // One row per signal. bibMeasModeClick shows only the rows of signals in use.
    for (int n = 1; n <= kTrendChannels; ++n) {
        MeasureRow& r = m_measRows[static_cast<std::size_t>(n - 1)];
        r.shape = new QFrame(page);
        r.shape->setObjectName(QStringLiteral("shpMeasMode_Sgnl%1").arg(n));
        r.shape->setFixedSize(14, 14);
        r.shape->setFrameShape(QFrame::Box);
        r.shape->setAutoFillBackground(true);
        r.label = new QLabel(page);
        r.label->setObjectName(QStringLiteral("lblMeasMode_Sgnl%1").arg(n));
        r.field = new QLineEdit(page);
        r.field->setObjectName(QStringLiteral("edtMeasMode_Sgnl%1").arg(n));
        r.field->setReadOnly(true);
        r.field->setAlignment(Qt::AlignRight);
        r.field->setMinimumWidth(150);
        results->addWidget(r.shape, n - 1, 0);
        results->addWidget(r.label, n - 1, 1);
        results->addWidget(r.field, n - 1, 2);
    }
    results->setColumnStretch(3, 1);
    results->setRowStretch(kTrendChannels, 1);
    h->addLayout(results, 1);
    m_signalStack->addWidget(page);

    // The display options carry the names the settings and the help speak of.
    m_autoY->setObjectName(QStringLiteral("AutoScaleCheckBox"));
    m_maxY->setObjectName(QStringLiteral("MaxScaleAdjust"));
    m_minY->setObjectName(QStringLiteral("MinScaleAdjust"));
    m_yScale->setObjectName(QStringLiteral("YAXISRANGING"));
    m_grid->setObjectName(QStringLiteral("GridSelect"));

    // An on/off box changed in cursor mode: the readout follows.
    for (int n = 1; n <= kTrendChannels; ++n)
        connect(ch(n).onOff, &QCheckBox::toggled, this, [this] {
            if (!measureMode() && m_chart->mode() == ChartMode::Cursor)
                OSC1CursorChange();
        });
}

// False until buildMeasurePage has built the stack.
bool TTrender::measureMode() const { return m_signalStack && m_signalStack->currentWidget() == m_measPage; }

void TTrender::bibMeasModeClick()
{
    // Ignored when already measuring or while acquisition runs.
    if (measureMode() || running())
        return;
    // Calculate stays disabled until both cursors sit on different points.
    m_measCalc->setEnabled(false);
    for (QLineEdit* e : m_measCursField)
        e->clear();
    m_measPeriod->clear();
    for (int n = 1; n <= kTrendChannels; ++n) {
        MeasureRow& r = m_measRows[static_cast<std::size_t>(n - 1)];
        r.field->clear();
        QPalette p = r.shape->palette();
        p.setColor(QPalette::Window, m_chart->channel(n - 1).color);
        r.shape->setPalette(p);
        // Rows are shown only for signals that are switched on and have a selected row.
        // bibMeasMode_CalcClick skips the hidden ones.
        const bool shown = ch(n).onOff->isChecked() && selectedRow(n) > 0;
        r.label->setText(ch(n).signal->currentText() + u':');
        for (QWidget* w : {static_cast<QWidget*>(r.shape), static_cast<QWidget*>(r.label), static_cast<QWidget*>(r.field)})
            w->setVisible(shown);
    }
    m_measOriginalShowHint = m_chartHintOn;
    m_measOriginalMode = static_cast<int>(m_chart->mode());
    // The point index is kept rather than the time, or -1 when the cursor is hidden.
    // leaveMeasureMode restores the cursor from it.
    m_measOriginalCursorIndex = m_chart->cursorVisible() ? m_data.nearestIndex(pointChannel(), m_chart->cursorTime()) : -1;
    m_measIndex = {-1, -1};
    m_measTime = {0, 0};
    m_chartHintOn = false;
    refreshChartHint();
    // The playback controls (when this window has them) wait until the measurement ends.
    m_measDisabled.clear();
    for (const char* name : kPlaybackControls)
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) {
            // Each control's enabled state is recorded so leaving restores it as it was.
            m_measDisabled.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
    // Cursor mode first: a cursor brought into view by it is not yet a measuring cursor.
    setChartMode(ChartMode::Cursor);
    m_signalStack->setCurrentWidget(m_measPage);
    updateChartModeControls();
    // The first cursor is selected, and both fields start empty.
    selectMeasureCursor(0);
}

void TTrender::spbMeasMode_Curs1Click() { selectMeasureCursor(0); }
void TTrender::spbMeasMode_Curs2Click() { selectMeasureCursor(1); }

void TTrender::selectMeasureCursor(int k)
{
    m_measSelected = k;
    for (int i = 0; i < 2; ++i) {
        m_measCursButton[static_cast<std::size_t>(i)]->setChecked(i == k);
        // The selected cursor's field turns yellow and the other white. The text colour is kept.
        setFieldColors(m_measCursField[static_cast<std::size_t>(i)], i == k ? QColor(255, 255, 0) : QColor(Qt::white),
                       m_measCursField[static_cast<std::size_t>(i)]->palette().color(QPalette::Text));
    }
    const std::size_t s = static_cast<std::size_t>(k);
    // A cursor already set brings the chart's cursor to its point, so moving the cursor moves that
    // measuring cursor.
    if (m_measIndex[s] >= 0)
        m_chart->setCursorTime(m_measTime[s]);
    showMeasureCursors();
}

void TTrender::showMeasureCursors()
{
    m_chart->clearMeasureCursors();
    const int other = 1 - m_measSelected;
    const bool both = m_measIndex[0] >= 0 && m_measIndex[1] >= 0;
    // While only one is set, the selected cursor shows as the chart's ordinary cursor alone.
    if (m_measIndex[static_cast<std::size_t>(other)] >= 0)
        m_chart->setMeasureCursor(other, m_measTime[static_cast<std::size_t>(other)]);
    // The band between the two appears only once both are set.
    if (both)
        m_chart->setMeasureCursor(m_measSelected, m_measTime[static_cast<std::size_t>(m_measSelected)]);
}

void TTrender::setMeasureCursorFromChart()
{
    const int channel = pointChannel();
    const qsizetype index = m_data.nearestIndex(channel, m_chart->cursorTime());
    // With no point on that channel, nothing changes.
    if (index < 0)
        return;
    const std::size_t s = static_cast<std::size_t>(m_measSelected);
    m_measIndex[s] = index;
    // The point's own time is stored, not the cursor's, so both cursors sit on samples.
    m_measTime[s] = m_data.time(channel, index);
    m_measCursField[s]->setText(axisTimeText(m_measTime[s]));
    const bool both = m_measIndex[0] >= 0 && m_measIndex[1] >= 0;
    // Nothing to measure until both cursors are set, whichever was set first.
    m_measPeriod->setText(both ? periodText(m_measTime[1] - m_measTime[0]) : QString());
    // Both cursors on one point turn both fields' text red and keep Calculate disabled.
    const bool same = both && m_measIndex[0] == m_measIndex[1];
    for (int i = 0; i < 2; ++i) {
        QLineEdit* e = m_measCursField[static_cast<std::size_t>(i)];
        setFieldColors(e, e->palette().color(QPalette::Base), same ? QColor(Qt::red) : QColor(Qt::black));
    }
    m_measCalc->setEnabled(both && !same);
    showMeasureCursors();
}

void TTrender::bibMeasMode_CalcClick()
{
    if (m_measIndex[0] < 0 || m_measIndex[1] < 0)
        return;
    // Ordering the times lets the cursors be set in either order.
    const double t0 = std::min(m_measTime[0], m_measTime[1]);
    const double t1 = std::max(m_measTime[0], m_measTime[1]);
    const bool real = m_realVal->isChecked();
    int kind = -1;
    for (int k = 0; k < 4; ++k)
        if (m_measKind[static_cast<std::size_t>(k)]->isChecked())
            kind = k;
    for (int n = 1; n <= kTrendChannels; ++n) {
        QLineEdit* field = m_measRows[static_cast<std::size_t>(n - 1)].field;
        // Visibility relative to the page reflects the setVisible made on entry, whether or not
        // the page is on screen.
        if (!field->isVisibleTo(m_measPage)) {
            field->clear();
            continue;
        }
        // The points lo..hi of the cursor signal are the same moments in every signal.
        const int k = DisplayedChartChannel(n, real);
        const qsizetype lo = m_data.lowerBound(k, t0);
        const qsizetype hi = m_data.upperBound(k, t1);
        // For example, values 2, 5 and 3 give a mean of 3.333, a minimum of 2, a maximum of 5 and
        // a peak to peak of 3. NaN points are skipped.
        double sum = 0, mn = std::numeric_limits<double>::infinity(), mx = -mn;
        qsizetype count = 0;
        for (qsizetype i = lo; i < hi; ++i) {
            const double v = unitValue(n, i);
            if (std::isnan(v))
                continue;
            sum += v;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            ++count;
        }
        double result = 0;
        if (count > 0) {
            switch (kind) {
            case 0: result = sum / static_cast<double>(count); break;
            case 1: result = mn; break;
            case 2: result = mx; break;
            case 3: result = mx - mn; break;
            default: break;
            }
        }
        // Results are rounded to fixed point and shown with three decimals. A signal with no
        // points in the span shows a dash.
        field->setText(count > 0 ? FormatNumber(toFixed(result), 3) + u' ' + ch(n).units : QStringLiteral("-"));
    }
}

void TTrender::bibMeasMode_CnclClick() { leaveMeasureMode(); }

void TTrender::leaveMeasureMode()
{
    // Does nothing outside measure mode, so Cancel and updateChartModeControls can both call it.
    if (!measureMode())
        return;
    m_chart->clearMeasureCursors();
    m_measIndex = {-1, -1};
    // The stack switches before setChartMode, so the updateChartModeControls run inside it no
    // longer sees measure mode and re-enables the mode buttons.
    m_signalStack->setCurrentWidget(m_signalsPage);
    m_chartHintOn = m_measOriginalShowHint;
    const auto mode = static_cast<ChartMode>(m_measOriginalMode);
    // A saved index beyond the channel's current size is not used.
    if (m_measOriginalCursorIndex >= 0 && m_measOriginalCursorIndex < m_data.size(pointChannel()))
        m_chart->setCursorTime(m_data.time(pointChannel(), m_measOriginalCursorIndex));
    setChartMode(mode);
    for (const auto& [w, enabled] : m_measDisabled)
        w->setEnabled(enabled);
    m_measDisabled.clear();
    updateControls();
    // The readout was not updated while measuring, so it is refreshed for the restored cursor.
    if (mode == ChartMode::Cursor)
        OSC1CursorChange();
    refreshChartHint();
}

} // namespace zrv

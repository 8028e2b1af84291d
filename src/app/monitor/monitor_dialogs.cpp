/*
 * Holds two modal dialogs for monitor meters. TSetMoni picks one of five meter kinds, either by
 * radio button or by clicking a live sample widget, along with the LED colour, the chart time span
 * and the line colour; it writes them into MeterSettings only on Accept. TScale edits a meter's
 * maximum scale in a field that takes only digits, the decimal point and editing keys. It clamps
 * the value with clampMeterScale when editing finishes, on Accept and when the result is returned.
 */
#include "monitor_dialogs.h"

#include "meter_widgets.h"
#include "number_format.h"
#include "strip_chart.h"
#include "ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zrv {

namespace {

// QColor::fromRgb ignores any alpha byte, so the colour is always opaque.
QColor rgb(unsigned v) { return QColor::fromRgb(v); }

} // namespace

// ---- TSetMoni ---------------------------------------------------------------------------------

TSetMoni::TSetMoni(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSetMoni"));
    setWindowTitle(QStringLiteral("Meter Selection"));
    auto* v = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("Note: All meters use automatic scaling during operation unless manual scaling is active."), this);
    note->setWordWrap(true);
    v->addWidget(note);

    auto* grid = new QGridLayout;
    // names, captions and m_samples share one index order. The lookups by mtLedDisplay and
    // mtStripChart, through typeButton and m_samples, rely on that order.
    const char* names[] = {"L1S", "LS1S", "DIG", "Trend", "LN1S"};
    const char* captions[] = {"Angular Gauge", "Sliding Scale", "LED Display", "Trender", "Linear Gauge"};
    auto* gauge = new AngularGauge(this);
    gauge->setRange(0, 100);
    gauge->setValue(62);
    gauge->setUnit(QStringLiteral("A"));
    auto* sliding = new SlidingScale(this);
    sliding->setRange(0, 100);
    sliding->setSpan(60);
    sliding->setValue(48);
    m_ledSample = new LedDisplay(this);
    m_ledSample->setRange(0, 100);
    m_ledSample->setDecimals(1);
    m_ledSample->setValue(73.5);
    auto* chart = new StripChart(this);
    chart->setChannel(0, ChartChannel{QStringLiteral("Sample"), QString(), Qt::black, 2, true});
    chart->setYRange(0, 100);
    auto* linear = new LinearGauge(this);
    linear->setRange(0, 100);
    linear->setValue(70);
    linear->setSections({{0, 80, QColor(0, 170, 0)}, {80, 90, QColor(230, 200, 0)}, {90, 100, QColor(220, 0, 0)}});
    m_samples = {gauge, sliding, m_ledSample, chart, linear};
    for (int k = 0; k < 5; ++k) {
        auto* b = new QRadioButton(QString::fromLatin1(captions[k]), this);
        b->setObjectName(QString::fromLatin1(names[k]));
        m_types[static_cast<std::size_t>(k)] = b;
        QWidget* s = m_samples[static_cast<std::size_t>(k)];
        // The angular gauge gets a 130 by 130 box and the linear gauge a tall 70 by 130 box; the
        // other three get 190 by 90.
        s->setFixedSize(k == 0 ? QSize(130, 130) : k == 4 ? QSize(70, 130) : QSize(190, 90));
        // The filter lets a click on a sample check that sample's radio button.
        s->installEventFilter(this);
        s->setCursor(Qt::PointingHandCursor);
        s->setToolTip(QString::fromLatin1(captions[k]));
        // Each entry takes two grid rows, a button above its sample. Entries 0 to 2 fill rows 0
        // and 1; entries 3 and 4 fill rows 2 and 3. For example, k=4 puts its button at (2,1) and
        // its sample at (3,1).
        grid->addWidget(b, k / 3 * 2, k % 3);
        grid->addWidget(s, k / 3 * 2 + 1, k % 3, Qt::AlignLeft | Qt::AlignTop);
    }
    v->addLayout(grid);

    auto* form = new QFormLayout;
    m_ledColour = new QComboBox(this);
    m_ledColour->setObjectName(QStringLiteral("COLORBOX"));
    m_ledColour->addItems({QStringLiteral("Lime"), QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Yellow")});
    m_timeBase = new QComboBox(this);
    m_timeBase->setObjectName(QStringLiteral("TIMEBASE"));
    for (const MonitorTimeSpan& s : MonitorTimeSpans)
        m_timeBase->addItem(QString::fromLatin1(s.text));
    m_lineColour = new QComboBox(this);
    m_lineColour->setObjectName(QStringLiteral("SIGCOLORBOX"));
    m_lineColour->addItems({QStringLiteral("Black"), QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Yellow"),
                            QStringLiteral("Lime")});
    m_swatch = new QFrame(this);
    m_swatch->setObjectName(QStringLiteral("Sig1Color"));
    m_swatch->setFixedSize(40, 18);
    m_swatch->setFrameShape(QFrame::Box);
    m_swatch->setAutoFillBackground(true);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(m_lineColour, 1);
    lineRow->addWidget(m_swatch);
    form->addRow(QStringLiteral("LED Color:"), m_ledColour);
    form->addRow(QStringLiteral("Time Span:"), m_timeBase);
    form->addRow(QStringLiteral("Color:"), lineRow);
    v->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Select meter then press accept."), this), 1);
    m_accept = hintedButton(QStringLiteral("&Accept"), QString(), this, 90);
    m_cancel = hintedButton(QStringLiteral("&Cancel"), QString(), this, 90);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    v->addLayout(buttons);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user's choice, not on setCurrentIndex, so picking a colour checks
    // the matching meter while execute's own setup leaves the type alone.
    connect(m_ledColour, &QComboBox::activated, this, [this] {
        typeButton(mtLedDisplay)->setChecked(true);
        colourSamples();
    });
    connect(m_lineColour, &QComboBox::activated, this, [this] {
        typeButton(mtStripChart)->setChecked(true);
        colourSamples();
    });
}

// The swatch and the sample chart's line share the single line colour index.
void TSetMoni::colourSamples()
{
    m_ledSample->setLedColor(rgb(ledColourRgb(m_ledColour->currentIndex())));
    QPalette p = m_swatch->palette();
    p.setColor(QPalette::Window, rgb(lineColourRgb(m_lineColour->currentIndex())));
    m_swatch->setPalette(p);
    auto* chart = static_cast<StripChart*>(m_samples[mtStripChart]);
    chart->setChannelColor(0, rgb(lineColourRgb(m_lineColour->currentIndex())));
}

// Returns -1 when no button is checked, which happens after execute clears them all for a type
// outside 0 to 4.
int TSetMoni::checkedType() const
{
    for (int k = 0; k < 5; ++k)
        if (m_types[static_cast<std::size_t>(k)]->isChecked())
            return k;
    return -1;
}

bool TSetMoni::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k < 5; ++k)
            if (watched == m_samples[static_cast<std::size_t>(k)])
                m_types[static_cast<std::size_t>(k)]->setChecked(true);
    }
    // The base result is returned, so the press still reaches the sample widget.
    return QDialog::eventFilter(watched, event);
}

bool TSetMoni::execute(MeterSettings& s)
{
    const int remembered = s.type;
    for (auto* b : m_types)
        b->setAutoExclusive(false), b->setChecked(false), b->setAutoExclusive(true);
    if (s.type >= 0 && s.type < 5)
        m_types[static_cast<std::size_t>(s.type)]->setChecked(true);
    // Stored indexes are clamped to each combo's range; for example, ledColour 7 shows Yellow, at
    // index 3.
    m_ledColour->setCurrentIndex(std::clamp(s.ledColour, 0, 3));
    m_timeBase->setCurrentIndex(std::clamp(s.timeSpan, 0, kTimeSpanCount - 1));
    m_lineColour->setCurrentIndex(std::clamp(s.lineColour, 0, 4));
    colourSamples();
    // The sample chart shows a little of the chosen colour.
    auto* chart = static_cast<StripChart*>(m_samples[mtStripChart]);
    // The data is static and is set on the chart only on the first call. It is 61 points of 50 +
    // 30·sin(k/6), 0.05 s apart, spanning the 3-second window.
    static ChartData sampleData(1);
    if (sampleData.size(0) == 0) {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        for (int k = 0; k <= 60; ++k)
            sampleData.append(0, now + k * 0.05, 50 + 30 * std::sin(k / 6.0));
        chart->setData(&sampleData);
        chart->setTimeWindow(now, 3);
    }
    if (exec() == QDialog::Accepted) {
        const int t = checkedType();
        // If no meter is checked on Accept, the remembered type is kept instead of -1.
        s.type = t < 0 ? remembered : t;
        s.ledColour = m_ledColour->currentIndex();
        s.timeSpan = m_timeBase->currentIndex();
        s.lineColour = m_lineColour->currentIndex();
        return true;
    }
    // On Cancel, s keeps every value it came in with.
    s.type = remembered;
    return false;
}

// ---- TScale -----------------------------------------------------------------------------------

TScale::TScale(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TScale"));
    setWindowTitle(QStringLiteral("Signal Scaling"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Enter maximum value to scale meter."), this));
    auto* form = new QFormLayout;
    m_max = new QLineEdit(this);
    m_max->setObjectName(QStringLiteral("MaxL"));
    m_max->setToolTip(QStringLiteral("Enter maximum level"));
    m_max->installEventFilter(this);
    form->addRow(QStringLiteral("Maximum:"), m_max);
    v->addLayout(form);
    m_active = new QCheckBox(QStringLiteral("Activate scaling"), this);
    m_active->setObjectName(QStringLiteral("CB1"));
    m_active->setToolTip(QStringLiteral("Activate custom scaling"));
    v->addWidget(m_active);
    m_comment = new QLabel(QStringLiteral("-"), this);
    m_comment->setObjectName(QStringLiteral("Comment"));
    v->addWidget(m_comment);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_accept = hintedButton(QStringLiteral("&Accept"), QString(), this, 90);
    m_cancel = hintedButton(QStringLiteral("&Cancel"), QString(), this, 90);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    v->addLayout(buttons);
    // MaxLExit runs first, so the field shows the clamped value; execute clamps again when it
    // reads the field.
    connect(m_accept, &QPushButton::clicked, this, [this] {
        MaxLExit();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_max, &QLineEdit::editingFinished, this, &TScale::MaxLExit);
    // The field shows kScaleDefault until execute puts in the caller's value.
    showValue(kScaleDefault);
}

// ParseNumber yields a fixed-point raw value, which is divided by kFixedOne; text that does not
// parse counts as 0.
double TScale::fieldValue() const
{
    const auto v = ParseNumber(m_max->text());
    return v ? static_cast<double>(*v) / kFixedOne : 0.0;
}

// The value goes through Fixed and is shown with 2 decimals in the screen number format.
void TScale::showValue(double v) { m_max->setText(FormatNumber(Fixed::fromDouble(v).raw(), 2)); }

void TScale::MaxLExit() { showValue(clampMeterScale(fieldValue())); }

bool TScale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_max && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Digits, the screen format's decimal point, and the editing and navigation keys pass.
        // Everything else, including a minus sign and letters, is swallowed.
        const bool pass = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter
            || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Delete
            || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Home
            || k->key() == Qt::Key_End || (t.size() == 1 && (t[0].isDigit() || t[0] == ScreenNumberFormat().decimalPoint));
        if (!pass)
            return true;
        // Return and Enter are consumed, so they do not reach the dialog's buttons. The field is
        // only reformatted here, without clamping.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            showValue(fieldValue());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// On Cancel, returns false and leaves scaleMax and active untouched. On Accept, both are written,
// with scaleMax clamped.
bool TScale::execute(int meter, double& scaleMax, bool& active)
{
    setWindowTitle(QStringLiteral("Monitor Signal %1 Scaling").arg(meter));
    m_comment->setText(QString());
    showValue(scaleMax);
    m_active->setChecked(active);
    if (exec() != QDialog::Accepted)
        return false;
    scaleMax = clampMeterScale(fieldValue());
    active = m_active->isChecked();
    return true;
}

} // namespace zrv

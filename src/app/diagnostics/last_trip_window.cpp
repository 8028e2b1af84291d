/*
 * Shows one node's last-trip values in a dialog. The constructor lays out one label per kItems
 * entry. load reads the whole last-trip register block in one holding-register request, stores it
 * in the project's signal table and fills each label with its role's value and units text.
 * m_values is filled in kItems order, so index k of both names the same row. ResetClick sends the
 * reset byte command and closes the dialog with accept when it succeeds, and valueText finds a
 * label by its caption.
 */
#include "last_trip_window.h"
#include "window_geometry.h"

#include "modbus_frame.h"
#include "signal_table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zrv {

namespace {

struct LastTripItem {
    const char* caption;
    TDependencyIndex role;
};

// The order here is the rows' order, and load pairs kItems[k] with m_values[k], so both arrays
// must keep this order.
const LastTripItem kItems[] = {
    {"Cause", deiLastTripCause},
    {"Measured Phase Current", deiLastTripValue},
    {"Phase A Current", deiLastTripIPhaseA},
    {"Phase B Current", deiLastTripIPhaseB},
    {"Phase C Current", deiLastTripIPhaseC},
    {"Ground Fault Current", deiLastTripGf},
    {"Phase A Voltage", deiLastTripVPhaseA},
    {"Phase B Voltage", deiLastTripVPhaseB},
    {"Phase C Voltage", deiLastTripVPhaseC},
    {"Power Factor", deiLastTripPf},
    {"Imbalance", deiLastTripIb},
    {"Line Frequency", deiLastTripLineFrequency},
    {"kW", deiLastTripKw},
    {"Hot Stator RTD #", deiLastTripHotStatorRtd},
    {"Hot Stator RTD Temperature", deiLastTripHotStatorRtdTemperature},
    {"Hot Non-Stator RTD #", deiLastTripHotNonStatorRtd},
    {"Hot Non-Stator RTD Temperature", deiLastTripHotNonStatorRtdTemperature},
    {"Phase Order", deiLastTripPhaseOrder},
};

} // namespace

TfrmLastTripDetails::TfrmLastTripDetails(TSerialSetup& link, std::uint8_t node, QWidget* parent)
    : QDialog(parent), m_link(link), m_node(node)
{
    setObjectName(QStringLiteral("TfrmLastTripDetails"));
    setWindowTitle(QStringLiteral("Last Trip Details"));
    auto* form = new QFormLayout;
    for (const LastTripItem& item : kItems) {
        auto* value = new QLabel;
        value->setMinimumWidth(200);
        const QString caption = QString::fromLatin1(item.caption);
        // The row shows a colon after the caption, but m_values keeps the caption without it, so
        // valueText("Cause") finds the row.
        form->addRow(caption + u':', value);
        m_values.emplace_back(caption, value);
    }
    m_reset = new QPushButton(QStringLiteral("Reset"));
    m_reset->setToolTip(QStringLiteral("Clear Trip Indicator"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close Last Trip Details"));
    connect(m_reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_reset);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    scrollContents(this, true);
    fitOnScreen(this);
}

bool TfrmLastTripDetails::load()
{
    SignalTable& signalTable = m_link.project().signalTable;
    const SignalBlock* block = signalTable.signalBlock(signalTable.LastTripBlock());
    // A last-trip block number of 0, a block not found, or one with no registers all mean there is
    // nothing to read.
    if (signalTable.LastTripBlock() == 0 || !block || block->registerCount() <= 0)
        return false;
    // One 16-bit word per register, read in a single request starting at FirstRegister.
    std::vector<std::uint16_t> words(static_cast<std::size_t>(block->registerCount()));
    // If the read fails, false is returned and every label stays empty, as the constructor left
    // it.
    if (!m_link.link().ReadHoldingRegisters(m_node, block->FirstRegister, words, vmoAutoIgnoreError))
        return false;
    // The words are stored first because the value texts below come from the signal table, not
    // from words.
    signalTable.StoreRegisters(block->FirstRegister, words);
    for (std::size_t k = 0; k < m_values.size(); ++k) {
        const TDependencyIndex role = kItems[k].role;
        m_values[k].second->setText(signalTable.RoleValueText(role, false, ReadColumn) + u' '
                                    + signalTable.RoleUnitsText(role, false, ReadColumn));
    }
    return true;
}

bool TfrmLastTripDetails::ResetClick()
{
    // When the command is not confirmed, the dialog stays open and the details remain shown.
    if (!m_link.link().StarterByteCommand(m_node, kByteCommandResetLastTrip, kResetLastTripData))
        return false;
    accept();
    return true;
}

QString TfrmLastTripDetails::valueText(const QString& caption) const
{
    // Returns the first row whose caption matches. An unknown caption gives an empty string, the
    // same as an empty label.
    for (const auto& [c, label] : m_values)
        if (c == caption)
            return label->text();
    return {};
}

} // namespace zrv

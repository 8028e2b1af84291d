#pragma once
// "Last Trip Details" (TfrmLastTripDetails): the last-trip block of one node, read in one request
// when the main window's Last Trip or Last Alarm lamp is clicked, and its "Reset" (byte command
// 0x30 with data 3), which clears the starter's trip indicator.
#include "serial_setup.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;

namespace zrv {

class TfrmLastTripDetails : public QDialog {
    Q_OBJECT
public:
    TfrmLastTripDetails(TSerialSetup& link, std::uint8_t node, QWidget* parent = nullptr);

    // Reads the block and fills the labels; false (nothing to show) when the read failed or the
    // catalogue has no last-trip block.
    bool load();
    // "Reset": true (and the window closed) when the starter confirmed the command.
    bool ResetClick();
    std::uint8_t wrdDeviceAddress() const { return m_node; }
    // The value text of a label by its caption ("Cause").
    QString valueText(const QString& caption) const;
    QPushButton* resetButton() const { return m_reset; }

private:
    TSerialSetup& m_link;
    std::uint8_t m_node;
    std::vector<std::pair<QString, QLabel*>> m_values;
    QPushButton* m_reset = nullptr;
};

} // namespace zrv

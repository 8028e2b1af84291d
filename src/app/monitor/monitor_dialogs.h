#pragma once
// The monitor panel's two setup dialogs: "Meter Selection" (TSetMoni), the meter type with a
// sample of each kind, the LED colour, the time span and the strip chart's line colour; and
// "Signal Scaling" (TScale), a meter's custom full scale.
#include "meter_settings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zrv {

class LedDisplay;

class TSetMoni : public QDialog {
    Q_OBJECT
public:
    explicit TSetMoni(QWidget* parent = nullptr);

    // Shows the meter's settings. "&Accept": the checked type (none checked keeps the type),
    // colours and span into s; "&Cancel": s as it was. True when accepted.
    bool execute(MeterSettings& s);

    QRadioButton* typeButton(int type) const { return m_types[static_cast<std::size_t>(type)]; }
    QWidget* sample(int type) const { return m_samples[static_cast<std::size_t>(type)]; }
    QComboBox* ledColourBox() const { return m_ledColour; }
    QComboBox* timeBaseBox() const { return m_timeBase; }
    QComboBox* lineColourBox() const { return m_lineColour; }
    QFrame* lineSwatch() const { return m_swatch; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The type the radio buttons give, -1 when none is checked.
    int checkedType() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void colourSamples();

    std::array<QRadioButton*, 5> m_types{};
    std::array<QWidget*, 5> m_samples{};
    LedDisplay* m_ledSample = nullptr;
    QComboBox* m_ledColour = nullptr;
    QComboBox* m_timeBase = nullptr;
    QComboBox* m_lineColour = nullptr;
    QFrame* m_swatch = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
};

class TScale : public QDialog {
    Q_OBJECT
public:
    explicit TScale(QWidget* parent = nullptr);

    // Opens for meter n with its scale and activation; "&Accept" changes both (the scale kept
    // within 1 .. 10,000). True when accepted.
    bool execute(int meter, double& scaleMax, bool& active);

    QLineEdit* maximumField() const { return m_max; }
    QCheckBox* activeBox() const { return m_active; }
    QLabel* comment() const { return m_comment; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Reads the field (user's format), keeps it within limits and shows it with two decimals.
    void MaxLExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double fieldValue() const;
    void showValue(double v);

    QLineEdit* m_max = nullptr;
    QCheckBox* m_active = nullptr;
    QLabel* m_comment = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace zrv

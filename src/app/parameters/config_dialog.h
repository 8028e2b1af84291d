#pragma once
// The configuration window of the visual setup screen (TDlg1): what a terminal or button is, what
// it is programmed for, and "Modify Setting".
#include "config_window.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace zrv {

class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigDialog(QWidget* parent = nullptr);

    // ShowDlg1_2: shows the texts modally; true when closed with "Modify Setting".
    bool showTexts(const ConfigWindowTexts& texts);
    // The texts without showing the window (the screenshot and the tests).
    void setTexts(const ConfigWindowTexts& texts);

    QLabel* terminalLabel() const { return m_terminal; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* programmedForLabel() const { return m_programmedFor; }
    QPushButton* modifyButton() const { return m_modify; }
    QPushButton* okButton() const { return m_ok; }
    bool modifyChosen() const { return m_modifyChosen; }

private:
    QLabel* m_terminal = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_programmedFor = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_modifyChosen = false;
};

} // namespace zrv

#pragma once
// "Communication Setup" (TSerialSetup's window): the serial and Ethernet pages, the test panel and
// the buttons, over the link's fields and its Accept, Cancel, Test and Abort. The link's observer
// forwards the test's progress and the enabled state of the controls here while it is shown.
#include "link_commands.h"
#include "serial_setup.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zrv {

class TSerialSetupWindow : public QDialog {
    Q_OBJECT
public:
    explicit TSerialSetupWindow(TSerialSetup& link, QWidget* parent = nullptr);

    // FormShow, the fields into the controls, the window modally, FormClose.
    void execute();

    // The test panel and the controls while a test runs (the link's observer calls these).
    void showTestProgress(int percent, const QString& label);
    void setControlsEnabled(bool enabled, bool abortEnabled);

    // The link's fields into the controls / the controls into the fields.
    void fieldsToWidgets();
    void widgetsToFields();

    QTabWidget* pages() const { return m_pages; }
    QRadioButton* connectionButton(int tag) const;
    QComboBox* portBox() const { return m_port; }
    QComboBox* baudBox() const { return m_baud; }
    QComboBox* stopBitsBox() const { return m_stopBits; }
    QComboBox* parityBox() const { return m_parity; }
    QLineEdit* transmitDelayEdit() const { return m_transmitDelay; }
    QLineEdit* responseDelayEdit() const { return m_responseDelay; }
    QLineEdit* addressEdit() const { return m_address; }
    QCheckBox* echoBackBox() const { return m_echoBack; }
    QCheckBox* rtsBox() const { return m_rts; }
    QComboBox* protocolBox() const { return m_protocol; }
    QLineEdit* ipAddressEdit() const { return m_ipAddress; }
    QLineEdit* tcpPortEdit() const { return m_tcpPort; }
    QLineEdit* ipTransmitDelayEdit() const { return m_ipTransmitDelay; }
    QLineEdit* ipResponseDelayEdit() const { return m_ipResponseDelay; }
    QProgressBar* testBar() const { return m_testBar; }
    QLabel* testLabel() const { return m_testLabel; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* abortButton() const { return m_abort; }
    QPushButton* helpButton() const { return m_help; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void reject() override; // Escape and the title-bar button: as "&Cancel - Close Comm."
    void done(int r) override;

private:
    void AcceptClick();
    void CancelClick();
    void TestClick();
    void fillPorts();
    // The exit rule of a field, applied when it loses the focus.
    void exitRule(QLineEdit* edit);
    QWidget* buildSerialPage();
    QWidget* buildEthernetPage();
    QWidget* buildTestPanel();

    TSerialSetup& m_link;
    QTabWidget* m_pages = nullptr;
    QButtonGroup* m_serialButtons = nullptr;
    QButtonGroup* m_tcpButtons = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_parity = nullptr;
    QLineEdit* m_transmitDelay = nullptr;
    QLineEdit* m_responseDelay = nullptr;
    QLineEdit* m_address = nullptr;
    QCheckBox* m_echoBack = nullptr;
    QCheckBox* m_rts = nullptr;
    QComboBox* m_protocol = nullptr;
    QLineEdit* m_ipAddress = nullptr;
    QLineEdit* m_tcpPort = nullptr;
    QLineEdit* m_ipTransmitDelay = nullptr;
    QLineEdit* m_ipResponseDelay = nullptr;
    QProgressBar* m_testBar = nullptr;
    QLabel* m_testLabel = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_abort = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_syncing = false;
    bool m_shown = false;
};

// "ZRV Soft Starter Connected?": the question asked after going online on a single link.
class ConnectedQuestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectedQuestionDialog(QWidget* parent = nullptr);
    // Shown modally: "&Yes", "&No", or closed otherwise.
    LinkCommandHooks::ConnectedAnswer ask();

    QLabel* textLabel() const { return m_text; }
    QLabel* noteLabel() const { return m_note; }
    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }

private:
    QLabel* m_text = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    LinkCommandHooks::ConnectedAnswer m_answer = LinkCommandHooks::ConnectedAnswer::Closed;
};

} // namespace zrv

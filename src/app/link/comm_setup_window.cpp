/*
 * Builds the "Communication Setup" dialog over a TSerialSetup link: a Serial page and an Ethernet
 * page of settings, a test panel with a segmented bar, and Help, Accept and Cancel. Data moves
 * between the link's fields and the controls in two directions. fieldsToWidgets writes every
 * control from the fields, guarded by m_syncing. widgetsToFields copies the controls back before
 * each action handed to the link (Accept, Test, a stop-bits or parity choice), and the fields are
 * usually written back to the controls afterwards. execute brackets the modal run with the link's
 * FormShow and FormClose. While a test is running, Accept, Cancel and Test do nothing and closing
 * the window aborts the test instead. ConnectedQuestionDialog is a separate Yes/No question that
 * reports Closed when it is dismissed any other way.
 */
#include "comm_setup_window.h"
#include "window_geometry.h"

#include "help_viewer.h"
#include "widget_prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui_helpers.h"

namespace zrv {

namespace {
// A plain forward to hintedButton.
QPushButton* button(const QString& caption, const QString& hint, QWidget* parent)
{
    return hintedButton(caption, hint, parent);
}

// The validator accepts from zero to five digits while typing. An empty field is allowed, and a
// sixth digit or any letter is refused. Ranges and defaults are left to the field's exit rule.
QLineEdit* numberEdit(QWidget* parent, const QString& name, int width = 70)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Digits only; Backspace and the other editing keys pass as usual.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), e));
    e->setMaximumWidth(width);
    return e;
}

// The delays count in units of 10 ms; the unit label keeps the program's own "ms." and the
// tooltip says what a unit is.
QLabel* unitLabel(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("ms."), parent);
    l->setToolTip(QStringLiteral("Entered in units of 10 ms: 10 is 100 ms"));
    return l;
}

// A word-wrapped italic hint shown under a page's groups.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setObjectName(QStringLiteral("SetupNote"));
    l->setStyleSheet(QStringLiteral("color: #34495e; font-style: italic;"));
    return l;
}

// Puts the caption in column 0. Column 1 holds the edit, the unit label and a stretch, so the edit
// keeps its maximum width and the unit label sits right next to it.
void addDelayRow(QGridLayout* g, int row, const QString& caption, QLineEdit* edit, QWidget* parent)
{
    g->addWidget(new QLabel(caption, parent), row, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(edit);
    h->addWidget(unitLabel(parent));
    h->addStretch(1);
    g->addLayout(h, row, 1);
}
} // namespace

TSerialSetupWindow::TSerialSetupWindow(TSerialSetup& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("TSerialSetup"));
    setWindowTitle(QStringLiteral("Communication Setup"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pages = new QTabWidget(this);
    // The tab order matters: index 0 is Serial and index 1 is Ethernet. fieldsToWidgets and
    // widgetsToFields both map f.page to and from these indices.
    m_pages->addTab(buildSerialPage(), QStringLiteral("Serial"));
    m_pages->addTab(buildEthernetPage(), QStringLiteral("Ethernet"));

    m_help = button(QStringLiteral("&Help"), QString(), this);
    m_accept = button(QStringLiteral("&Accept - Open Comm."), QStringLiteral("Open communication channel."), this);
    m_cancel = button(QStringLiteral("&Cancel - Close Comm."), QStringLiteral("Close communication channel."), this);
    m_accept->setDefault(true);
    connect(m_help, &QPushButton::clicked, this, [] { HelpViewer::showTopic(QStringLiteral("Establish_Communication")); });
    connect(m_accept, &QPushButton::clicked, this, &TSerialSetupWindow::AcceptClick);
    connect(m_cancel, &QPushButton::clicked, this, &TSerialSetupWindow::CancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_pages, 1);
    v->addWidget(buildTestPanel());
    v->addLayout(buttons);
    setMinimumWidth(640);
    // On a short screen (200 % on a laptop) the pages scroll; the buttons stay in view.
    scrollContents(this, true);
    fitOnScreen(this);
}

QWidget* TSerialSetupWindow::buildSerialPage()
{
    auto* page = new QWidget(this);

    auto* connection = new QGroupBox(QStringLiteral("Connection"), page);
    auto* cv = new QVBoxLayout(connection);
    // The group's ids are the connection tags, so checkedId() and button(tag) translate directly
    // to and from the fields' serialType.
    m_serialButtons = new QButtonGroup(this);
    auto* comm = new QGroupBox(QStringLiteral("Communication Settings"), page);
    auto* cg = new QGridLayout(comm);
    auto* address = new QGroupBox(QStringLiteral("Address Selection"), page);
    auto* ag = new QGridLayout(address);

    for (const ConnectionButton& b : ConnectionButtons()) {
        if (b.page != spSerial)
            continue;
        auto* r = new QRadioButton(ConnectionCaption(b.tag, spSerial), connection);
        r->setObjectName(QString::fromLatin1(b.name));
        // A tag without a caption for this page still gets a button in the group, but the button
        // is hidden. A stored tag therefore still finds its button and stays checked.
        r->setVisible(!r->text().isEmpty());
        m_serialButtons->addButton(r, b.tag);
        cv->addWidget(r);
    }
    cv->addStretch(1);

    m_port = new QComboBox(comm);
    m_port->setObjectName(QStringLiteral("ComPort"));
    // The user may type a device that is not in the list. NoInsert keeps typed text out of the
    // list, and widgetsToFields reads it through currentText().
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    // The box is wide enough for about 16 characters, so long device paths stay readable.
    m_port->setMinimumContentsLength(16);
    m_port->setToolTip(QStringLiteral("The serial port: choose one of this computer or type its device"));
    m_baud = new QComboBox(comm);
    m_baud->setObjectName(QStringLiteral("BaudR"));
    m_baud->addItems(BaudRateItems());
    m_stopBits = new QComboBox(comm);
    m_stopBits->setObjectName(QStringLiteral("StopBits"));
    m_stopBits->addItems(StopBitsItems());
    m_parity = new QComboBox(comm);
    m_parity->setObjectName(QStringLiteral("Parity"));
    m_parity->addItems(ParityItems());
    m_transmitDelay = numberEdit(comm, QStringLiteral("Transmit_Delay"));
    m_responseDelay = numberEdit(comm, QStringLiteral("Response"));

    cg->addWidget(new QLabel(QStringLiteral("Port"), comm), 0, 0);
    cg->addWidget(m_port, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Baud Rate"), comm), 1, 0);
    cg->addWidget(m_baud, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("Stop Bits"), comm), 2, 0);
    cg->addWidget(m_stopBits, 2, 1);
    cg->addWidget(new QLabel(QStringLiteral("Parity"), comm), 3, 0);
    cg->addWidget(m_parity, 3, 1);
    addDelayRow(cg, 4, QStringLiteral("Transmission Delay"), m_transmitDelay, comm);
    addDelayRow(cg, 5, QStringLiteral("Response Delay"), m_responseDelay, comm);
    cg->setColumnStretch(1, 1);
    // The empty row 6 takes the spare height, so the settings rows stay together at the top.
    cg->setRowStretch(6, 1);

    m_address = numberEdit(address, QStringLiteral("Address"));
    m_address->setToolTip(QStringLiteral("Address used for Test Communications Option"));
    m_echoBack = new QCheckBox(QStringLiteral("Echo Back Suppression"), address);
    m_echoBack->setObjectName(QStringLiteral("EchoB"));
    m_rts = new QCheckBox(QStringLiteral("RTS Control"), address);
    m_rts->setObjectName(QStringLiteral("Usb"));
    ag->addWidget(new QLabel(QStringLiteral("Modbus Address"), address), 0, 0);
    ag->addWidget(m_address, 0, 1);
    ag->addWidget(m_echoBack, 1, 0, 1, 2);
    ag->addWidget(m_rts, 2, 0, 1, 2);
    ag->setRowStretch(3, 1);
    ag->setColumnStretch(2, 1);

    auto* grid = new QGridLayout(page);
    grid->addWidget(connection, 0, 0);
    grid->addWidget(address, 1, 0);
    // The settings group spans both rows, beside the Connection and Address groups.
    grid->addWidget(comm, 0, 1, 2, 1);
    grid->addWidget(note(QStringLiteral("Communications for the ZRV Series can be configured on Page 11: Communication."),
                         page),
                    2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // The exit rule runs when the user presses Enter or the field loses focus.
    for (QLineEdit* e : {m_transmitDelay, m_responseDelay, m_address})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { exitRule(e); });
    // activated fires only on a choice made by the user, not on setCurrentIndex. The whole form
    // goes into the fields first, because fieldsToWidgets afterwards rewrites every control from
    // the fields; without the first step, edits not yet copied would be reverted.
    connect(m_stopBits, &QComboBox::activated, this, [this](int i) {
        widgetsToFields();
        m_link.fields().chooseStopBits(i);
        fieldsToWidgets();
    });
    connect(m_parity, &QComboBox::activated, this, [this](int i) {
        widgetsToFields();
        m_link.fields().chooseParity(i);
        fieldsToWidgets();
    });
    return page;
}

QWidget* TSerialSetupWindow::buildEthernetPage()
{
    auto* page = new QWidget(this);
    auto* connection = new QGroupBox(QStringLiteral("Connection"), page);
    auto* cv = new QVBoxLayout(connection);
    m_tcpButtons = new QButtonGroup(this);
    for (const ConnectionButton& b : ConnectionButtons()) {
        if (b.page != spEthernet)
            continue;
        auto* r = new QRadioButton(ConnectionCaption(b.tag, spEthernet), connection);
        r->setObjectName(QString::fromLatin1(b.name));
        r->setVisible(!r->text().isEmpty());
        m_tcpButtons->addButton(r, b.tag);
        cv->addWidget(r);
    }
    cv->addStretch(1);

    auto* settings = new QGroupBox(QStringLiteral("Ethernet Settings"), page);
    auto* g = new QGridLayout(settings);
    m_protocol = new QComboBox(settings);
    m_protocol->setObjectName(QStringLiteral("cboModbTcp_Medm"));
    m_protocol->addItems(ProtocolItems());
    m_ipAddress = new QLineEdit(settings);
    m_ipAddress->setObjectName(QStringLiteral("IpAddr"));
    m_ipAddress->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,31}")), m_ipAddress));
    m_ipAddress->setMaximumWidth(160);
    m_tcpPort = numberEdit(settings, QStringLiteral("FixedPort502"));
    m_ipTransmitDelay = numberEdit(settings, QStringLiteral("Transmit_Delay_Ip"));
    m_ipResponseDelay = numberEdit(settings, QStringLiteral("Response_Delay_Ip"));
    g->addWidget(new QLabel(QStringLiteral("Protocol"), settings), 0, 0);
    g->addWidget(m_protocol, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("IP Address"), settings), 1, 0);
    g->addWidget(m_ipAddress, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Port"), settings), 2, 0);
    g->addWidget(m_tcpPort, 2, 1);
    addDelayRow(g, 3, QStringLiteral("Transmission Delay"), m_ipTransmitDelay, settings);
    addDelayRow(g, 4, QStringLiteral("Response Delay"), m_ipResponseDelay, settings);
    g->setColumnStretch(2, 1);
    g->setRowStretch(5, 1);

    auto* grid = new QGridLayout(page);
    grid->addWidget(connection, 0, 0);
    grid->addWidget(settings, 0, 1);
    grid->addWidget(
        note(QStringLiteral("ZRV communication settings have to match Ethernet gateway communication port settings. "
                            "Ethernet communication option uses the \"Communication Settings\" and \"Address "
                            "Selection\" located under the Serial tab."),
             page),
        1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Row 0 takes the spare height, so the note stays directly below the groups.
    grid->setRowStretch(0, 1);

    for (QLineEdit* e : {m_ipAddress, m_tcpPort, m_ipTransmitDelay, m_ipResponseDelay})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { exitRule(e); });
    return page;
}

QWidget* TSerialSetupWindow::buildTestPanel()
{
    auto* panel = new QGroupBox(QStringLiteral("Test Communication"), this);
    m_testBar = new QProgressBar(panel);
    m_testBar->setObjectName(QStringLiteral("TestLedBar"));
    // The bar shows the test's progress in percent.
    m_testBar->setRange(0, 100);
    m_testBar->setTextVisible(false);
    m_testBar->setFixedHeight(16);
    // Lit segments, as a LED bar.
    m_testBar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #7f8c8d; background: #1b2631; }"
        "QProgressBar::chunk { background: #2ecc71; width: 10px; margin: 1px; }"));
    m_testLabel = new QLabel(QStringLiteral("0 %"), panel);
    m_testLabel->setObjectName(QStringLiteral("TestPercent"));
    m_testLabel->setMinimumWidth(48);
    m_testLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_test = button(QStringLiteral("&Test"), QStringLiteral("Open the link and read the firmware version three times"), panel);
    m_abort = button(QStringLiteral("A&bort"), QStringLiteral("End the test"), panel); // Alt+A accepts
    connect(m_test, &QPushButton::clicked, this, &TSerialSetupWindow::TestClick);
    // Abort goes straight to the link. Unlike Accept, Cancel and Test, it is not blocked by a
    // running test.
    connect(m_abort, &QPushButton::clicked, this, [this] { m_link.AbortClick(); });
    auto* h = new QHBoxLayout(panel);
    h->addWidget(m_testBar, 1);
    h->addWidget(m_testLabel);
    h->addWidget(m_test);
    h->addWidget(m_abort);
    return panel;
}

// Looks for the tag in the serial group first and then in the Ethernet group. It returns null when
// neither group has a button with that id.
QRadioButton* TSerialSetupWindow::connectionButton(int tag) const
{
    if (auto* b = m_serialButtons->button(tag))
        return qobject_cast<QRadioButton*>(b);
    return qobject_cast<QRadioButton*>(m_tcpButtons->button(tag));
}

void TSerialSetupWindow::fillPorts()
{
    // The current path is read before clear(), which empties the editable text.
    const QString current = m_link.fields().serialDevicePath();
    m_port->clear();
    // The list is rebuilt from the ports the link reports for the current path, and each port's
    // description becomes its tooltip.
    for (const SerialPortChoice& c : AvailableSerialPorts(current)) {
        m_port->addItem(c.device);
        if (!c.description.isEmpty())
            m_port->setItemData(m_port->count() - 1, c.description, Qt::ToolTipRole);
    }
    // Setting the edit text keeps the stored device shown even when it is not among the listed
    // ports.
    m_port->setEditText(current);
}

void TSerialSetupWindow::fieldsToWidgets()
{
    // While this is set, any widgetsToFields call that is reached does nothing, so controls that
    // are only half rewritten are never copied back into the fields.
    m_syncing = true;
    const SerialSetupFields& f = m_link.fields();
    m_pages->setCurrentIndex(f.page == spEthernet ? 1 : 0);
    // A stored tag of no button leaves every button of its page unchecked.
    for (QButtonGroup* g : {m_serialButtons, m_tcpButtons}) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // switched off to clear every button and then switched back on.
        g->setExclusive(false);
        for (QAbstractButton* b : g->buttons())
            b->setChecked(false);
        g->setExclusive(true);
    }
    if (QAbstractButton* b = m_serialButtons->button(f.serialType))
        b->setChecked(true);
    if (QAbstractButton* b = m_tcpButtons->button(f.tcpInterface))
        b->setChecked(true);
    // The port box is rebuilt on each sync, so the list follows the link's current device.
    fillPorts();
    m_baud->setCurrentIndex(f.baudIndex);
    m_stopBits->setCurrentIndex(f.stopBitsIndex);
    m_parity->setCurrentIndex(f.parityIndex);
    m_transmitDelay->setText(f.transmitDelay);
    m_responseDelay->setText(f.responseDelay);
    m_address->setText(f.address);
    m_echoBack->setChecked(f.echoBack);
    m_rts->setChecked(f.rtsControl);
    m_protocol->setCurrentIndex(f.tcpProtocol);
    m_ipAddress->setText(f.ipAddress);
    m_tcpPort->setText(f.tcpPort);
    m_ipTransmitDelay->setText(f.ipTransmitDelay);
    m_ipResponseDelay->setText(f.ipResponseDelay);
    m_syncing = false;
}

void TSerialSetupWindow::widgetsToFields()
{
    if (m_syncing)
        return;
    SerialSetupFields& f = m_link.fields();
    f.page = m_pages->currentIndex() == 1 ? spEthernet : spSerial;
    // checkedId() is -1 when no button is checked. Only positive ids are stored, so a page with no
    // checked button keeps the tag already in the fields.
    if (m_serialButtons->checkedId() > 0)
        f.serialType = m_serialButtons->checkedId();
    if (m_tcpButtons->checkedId() > 0)
        f.tcpInterface = m_tcpButtons->checkedId();
    // The device is chosen only when it differs from the stored path, after surrounding spaces are
    // trimmed.
    const QString device = m_port->currentText().trimmed();
    if (device != f.serialDevicePath())
        f.chooseSerialDevice(device);
    f.baudIndex = m_baud->currentIndex();
    f.stopBitsIndex = m_stopBits->currentIndex();
    f.parityIndex = m_parity->currentIndex();
    f.transmitDelay = m_transmitDelay->text();
    f.responseDelay = m_responseDelay->text();
    f.address = m_address->text();
    f.echoBack = m_echoBack->isChecked();
    f.rtsControl = m_rts->isChecked();
    f.tcpProtocol = m_protocol->currentIndex();
    f.ipAddress = m_ipAddress->text();
    f.tcpPort = m_tcpPort->text();
    f.ipTransmitDelay = m_ipTransmitDelay->text();
    f.ipResponseDelay = m_ipResponseDelay->text();
}

// Each edit is mapped to its rule, and the delay rules fall back to the default of their own
// setting. An edit without a rule returns at once. The text is replaced only when the rule changed
// it, so an accepted value and its cursor position are left alone.
void TSerialSetupWindow::exitRule(QLineEdit* e)
{
    QString t;
    if (e == m_address)
        t = AddressExitText(e->text());
    else if (e == m_transmitDelay)
        t = DelayExitText(e->text(), comsetting::TransmissionDelay.DefaultValue);
    else if (e == m_responseDelay)
        t = DelayExitText(e->text(), comsetting::ResponseDelay.DefaultValue);
    else if (e == m_ipTransmitDelay)
        t = DelayExitText(e->text(), comsetting::TcpRequestDelay.DefaultValue);
    else if (e == m_ipResponseDelay)
        t = DelayExitText(e->text(), comsetting::TcpResponseTimeout.DefaultValue);
    else if (e == m_tcpPort)
        t = PortExitText(e->text());
    else if (e == m_ipAddress)
        t = IpAddressExitText(e->text());
    else
        return;
    if (t != e->text())
        e->setText(t);
}

// FormShow runs first. m_shown then tells done() to pair it with FormClose. The test panel shows
// the link's last progress, every control and Abort are enabled, and the fields fill the controls
// before exec() blocks.
void TSerialSetupWindow::execute()
{
    m_link.FormShow();
    m_shown = true;
    showTestProgress(m_link.testPercent(), m_link.testLabel());
    setControlsEnabled(true, true);
    fieldsToWidgets();
    m_accept->setFocus();
    exec();
}

void TSerialSetupWindow::showTestProgress(int percent, const QString& label)
{
    m_testBar->setValue(percent);
    m_testLabel->setText(label);
}

void TSerialSetupWindow::setControlsEnabled(bool enabled, bool abortEnabled)
{
    // Disabling the tab widget disables every control on both pages.
    m_pages->setEnabled(enabled);
    for (QPushButton* b : {m_help, m_accept, m_cancel, m_test})
        b->setEnabled(enabled);
    m_abort->setEnabled(abortEnabled);
}

void TSerialSetupWindow::AcceptClick()
{
    // A click during a test is ignored, so the fields cannot change under the running test.
    if (m_link.testRunning())
        return;
    widgetsToFields();
    // The link decides whether the window closes: a false return leaves the window open.
    const bool closes = m_link.AcceptClick();
    // The address field shows what the link kept (a refused address is put back).
    m_address->setText(m_link.fields().address);
    if (closes)
        accept();
}

void TSerialSetupWindow::CancelClick()
{
    if (m_link.testRunning())
        return;
    // The link cancels first, and the controls then show the fields the link kept. QDialog::reject
    // is called directly, because this class's reject() would lead back to CancelClick.
    m_link.CancelClick();
    fieldsToWidgets();
    QDialog::reject();
}

void TSerialSetupWindow::TestClick()
{
    if (m_link.testRunning())
        return;
    // The controls go into the fields before the test, so the test uses what is on screen. The
    // fields are written back afterwards, so the controls show what the test left.
    widgetsToFields();
    m_link.TestClick();
    fieldsToWidgets();
}

void TSerialSetupWindow::reject()
{
    // Closing while a test waits ends the test first; the window stays.
    if (m_link.testRunning()) {
        m_link.AbortClick();
        return;
    }
    CancelClick();
}

void TSerialSetupWindow::done(int r)
{
    // The flag makes FormClose run once per execute(), and not at all when done() is reached
    // without execute().
    if (m_shown) {
        m_shown = false;
        m_link.FormClose();
    }
    QDialog::done(r);
}

// =============================================================================================
ConnectedQuestionDialog::ConnectedQuestionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectedQuestion"));
    setWindowTitle(linkcmdmsg::ConnectedCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* icon = new QLabel(this);
    // The icon has a fixed size of 40 by 40 pixels.
    icon->setPixmap(messageIcon(MsgKind::Confirmation).pixmap(40, 40));
    icon->setAlignment(Qt::AlignTop);
    // The text passes through WidgetPrompter::displayText and is shown as plain text.
    m_text = new QLabel(WidgetPrompter::displayText(linkcmdmsg::ConnectedText), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_note = new QLabel(linkcmdmsg::ConnectedNote, this);
    m_note->setStyleSheet(QStringLiteral("color: #5d6d7e;"));
    m_yes = button(linkcmdmsg::YesButton, linkcmdmsg::YesHint, this);
    m_no = button(linkcmdmsg::NoButton, linkcmdmsg::NoHint, this);
    m_yes->setDefault(true);
    m_yes->setMinimumWidth(96);
    m_no->setMinimumWidth(96);
    // Both buttons store their answer before accepting, and ask() returns it after exec().
    connect(m_yes, &QPushButton::clicked, this, [this] {
        m_answer = LinkCommandHooks::ConnectedAnswer::Yes;
        accept();
    });
    connect(m_no, &QPushButton::clicked, this, [this] {
        m_answer = LinkCommandHooks::ConnectedAnswer::No;
        accept();
    });
    auto* texts = new QVBoxLayout;
    texts->addWidget(m_text);
    texts->addWidget(m_note);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
    setMinimumWidth(460);
}

LinkCommandHooks::ConnectedAnswer ConnectedQuestionDialog::ask()
{
    // Reset before each run, so Escape or the title-bar button returns Closed and no earlier
    // answer carries over.
    m_answer = LinkCommandHooks::ConnectedAnswer::Closed;
    exec();
    return m_answer;
}

} // namespace zrv

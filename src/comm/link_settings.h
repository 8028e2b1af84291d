#pragma once
// The communication settings of the link: the fields of the "Communication Setup" window as plain
// data, their persisted form under "SOFTWARE\QUELLARIN\ZRV\COM\SETTINGS" (section "SETUP"), the
// rules each field keeps when it loses the focus, the connection buttons with their captions, and
// how the fields become the client's settings.
#include "modbus_types.h"
#include "settings_store.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace zrv {

inline const QString kComSettingsSection = QStringLiteral("SETUP");

// One descriptor per persisted value.
namespace comsetting {
inline const TKeyValueSettings_Boolean EchoBack{false, QStringLiteral("ECHOBACK")};
inline const TKeyValueSettings_Boolean Rts{true, QStringLiteral("RTS")};
inline const TKeyValueSettings_Integer Address{247, 1, 254, QStringLiteral("ADDRESS")};
inline const TKeyValueSettings_Integer Medium{0, 0, 1, QStringLiteral("MEDIUM")};
inline const TKeyValueSettings_Integer BaudRate{1, 0, 5, QStringLiteral("BAUDRATE")};
inline const TKeyValueSettings_Integer Type{1, 1, 13, QStringLiteral("TYPE")};
inline const TKeyValueSettings_Integer Parity{0, 0, 2, QStringLiteral("PARITY")};
inline const TKeyValueSettings_Integer Port{0, 0, 15, QStringLiteral("PORT")};
// The device path of the serial port chosen on this system ("/dev/ttyUSB0"). PORT alone cannot
// name a USB adapter; it is kept beside for the files and settings that rely on it.
inline const TKeyValueSettings_String PortDevice{QString(), QStringLiteral("PORT_DEVICE")};
inline const TKeyValueSettings_Integer TransmissionDelay{10, 10, 10000, QStringLiteral("TRANSMISSION_DELAY2A")};
inline const TKeyValueSettings_Integer ResponseDelay{50, 10, 10000, QStringLiteral("RESPONSE_DELAY2A")};
inline const TKeyValueSettings_Integer StopBits{0, 0, 1, QStringLiteral("STOPBITS")};
inline const TKeyValueSettings_Integer TcpInterface{4, 4, 14, QStringLiteral("ModbusTcp_Interface")};
inline const TKeyValueSettings_Integer TcpMedium{0, 0, 1, QStringLiteral("ModbusTcp_Medium")};
inline const TKeyValueSettings_Integer TcpPort{502, 0, 65535, QStringLiteral("ModbusTcp_Port")};
inline const TKeyValueSettings_Integer TcpRequestDelay{10, 10, 10000, QStringLiteral("ModbusTcp_RequestDelay2A")};
inline const TKeyValueSettings_Integer TcpResponseTimeout{100, 10, 10000, QStringLiteral("ModbusTcp_ResponseTimeout2A")};
inline const TKeyValueSettings_String TcpHost{QStringLiteral("192.168.0.100"), QStringLiteral("ModbusTcp_Host")};
} // namespace comsetting

// The choices of the window's lists, in list order.
const QStringList& BaudRateItems();  // "4800" ... "115200"
const QStringList& ParityItems();    // "No Parity", "Odd Parity", "Even Parity"
const QStringList& StopBitsItems();  // "1 Stop Bit", "2 Stop Bits"
const QStringList& ComPortItems();   // "Com1" ... "Com16"
const QStringList& ProtocolItems();  // "Modbus TCP", "Modbus over TCP"

// Pages of the window.
enum SetupPage : int { spSerial = 0, spEthernet = 1 };

// A connection radio button.
struct ConnectionButton {
    const char* name; // Rs422L, Rs232L, Rs485L, optModbTcp, optModbTcp_Mult
    int tag;          // interface identifier; above 10: a multi-drop network
    SetupPage page;
};
// The five buttons, serial page first.
const std::array<ConnectionButton, 5>& ConnectionButtons();

// Identifier to texts: interface "RS232", "RS422", "RS485", "Ethernet" (empty for none) and
// "Network" for identifiers above 10 (else empty).
void InterfaceDescription(int identifier, QString& interfaceText, QString& connectionTypeText);
// "Direct Link (RS232 Single ZRV)", "Multi-Drop (RS485 Network)", "Direct IP (Ethernet Single ZRV)";
// empty when the identifier gives no interface text (the button is hidden).
QString ConnectionCaption(int identifier, SetupPage page);

// The window's fields. The number fields are kept as typed; they are made whole by the exit
// rules below and read as numbers only when the link opens or the settings are saved.
struct SerialSetupFields {
    int page = spSerial;            // MEDIUM
    // "Serial"
    int serialType = 1;             // TYPE: tag of the checked serial button
    int portIndex = 0;              // PORT: "Com1".."Com16"
    QString serialDevice;           // PORT_DEVICE; empty: the port of portIndex
    int baudIndex = 1;              // BAUDRATE
    int stopBitsIndex = 0;          // STOPBITS
    int parityIndex = 0;            // PARITY
    QString transmitDelay = QStringLiteral("10");  // TRANSMISSION_DELAY2A, units of 10 ms
    QString responseDelay = QStringLiteral("50");  // RESPONSE_DELAY2A, units of 10 ms
    QString address = QStringLiteral("247");       // "Modbus Address"
    bool echoBack = false;          // ECHOBACK
    bool rtsControl = true;         // RTS
    // "Ethernet"
    int tcpInterface = 4;           // ModbusTcp_Interface: tag of the checked Ethernet button
    int tcpProtocol = 0;            // ModbusTcp_Medium
    QString ipAddress = comsetting::TcpHost.DefaultValue;
    QString tcpPort = QStringLiteral("502");
    QString ipTransmitDelay = QStringLiteral("10");
    QString ipResponseDelay = QStringLiteral("100");

    // Tag of the checked button of the active page when it is one of that page's buttons, else 0.
    int selectedIdentifier() const;
    // The device the serial link opens: serialDevice, or the system's name of the Com port.
    QString serialDevicePath() const;

    // Choosing "2 Stop Bits" sets "No Parity"; choosing any parity sets "1 Stop Bit".
    void chooseStopBits(int index);
    void chooseParity(int index);
    // A device picked from the offered ports or typed; PORT follows when it is /dev/ttyS0..15.
    void chooseSerialDevice(const QString& device);

    friend bool operator==(const SerialSetupFields&, const SerialSetupFields&) = default;
};

// Reads every value (missing or unreadable ones give the defaults, numbers clamped) / writes them.
SerialSetupFields LoadSerialSetupFields(const TReg& reg);
void SaveSerialSetupFields(TReg& reg, const SerialSetupFields& fields);

// Exit rules of the fields.
QString AddressExitText(const QString& text);                 // 1..254, not a number: 247
QString DelayExitText(const QString& text, int defaultValue); // 10..10000, not a number: default
QString PortExitText(const QString& text);                    // 0..65535, not a number: 502
// Four dot-separated whole numbers 0..255; a missing or unreadable part is 0; empty: the default.
QString IpAddressExitText(const QString& text);
// Keys the number fields take (digits, Backspace) and the IP address field (also ".").
bool NumberFieldKeyAllowed(QChar key);
bool IpAddressKeyAllowed(QChar key);
// Applies every exit rule (as if each field had lost the focus).
void NormaliseFields(SerialSetupFields& fields);

// Text to parity and stop bits as the client takes them (first match of "even", "mark", "no",
// "odd", "space" / "1.5", "1", "2", letter case ignored).
TVexModbus_SerialParity ParityOfText(const QString& text);
TVexModbus_SerialStopBits StopBitsOfText(const QString& text);

// The serial line of a connection, one rule for the setup window and zrv-cli alike: the RS232
// link sends and expects the check word high byte first; RTS switches the line direction (the
// port's RS-485 mode) only on an RS485 link with "RTS Control" checked. An RS232 line has no
// direction to switch, so the box, checked by default, leaves an RS232 port as it is (a port put
// into RS-485 mode may not talk RS232 at all, or not open).
void ApplySerialInterface(TVexModbus_Settings& settings, int interfaceIdentifier, bool rtsControl);

// The client's settings of the fields: delays and time-outs in units of 10 ms, the retry pause
// twice the response time-out; RTU on the serial page, its line by ApplySerialInterface.
TVexModbus_Settings ModbusSettingsOfFields(const SerialSetupFields& fields);

// ---- a link for this run only ---------------------------------------------------------------
// The built-in simulator answers Modbus TCP on a loopback port that changes with every run. The
// fields show it over the stored settings, and it never reaches them.
struct SessionLink {
    QString host;
    quint16 port = 0;
    int address = 247;
    // What the user chose over the session link in the setup window (single or multi-drop,
    // protocol, node): kept with it for the run, since it never reaches the stored settings.
    int tcpInterface = 4;
    int tcpProtocol = 0;
};
// Points the fields at the session link: Ethernet page, its connection and protocol (single Modbus
// TCP at first), host, port, node.
void ApplySessionLink(SerialSetupFields& fields, const SessionLink& session);
// The fields still name the session link's endpoint on the Ethernet page.
bool FieldsUseSessionLink(const SerialSetupFields& fields, const SessionLink& session);
// What may be stored of fields shown over a session link: never its endpoint; while the fields
// still use it, the page, connection, protocol and node address stay as stored too.
SerialSetupFields StorableFields(const SerialSetupFields& fields, const SerialSetupFields& stored,
                                 const SessionLink& session);
// Takes the connection, protocol and node of fields that still use the session link into it.
void KeepSessionChoices(SessionLink& session, const SerialSetupFields& fields);
// Some communication setting has been stored in this file (empty: the user's file).
bool CommunicationSettingsStored(const QString& iniFile = QString());

// A serial port this system offers.
struct SerialPortChoice {
    QString device;      // "/dev/ttyUSB0"
    QString description; // "USB-Serial Controller (FTDI)"
};
// The ports QSerialPortInfo finds, plus the fields' own device when it is not among them (a pty
// or a port that is unplugged now).
std::vector<SerialPortChoice> AvailableSerialPorts(const QString& currentDevice = QString());

} // namespace zrv

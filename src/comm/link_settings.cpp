/*
 * Converts between the setup window's fields, the stored settings and the Modbus client's
 * settings. SerialSetupFields keeps list indexes and raw text. The ExitText helpers tidy that text
 * when a field is left. ModbusSettingsOfFields clamps everything again, so fields that were never
 * tidied still give usable settings. A session link (host, port, address given for this run) can
 * overlay the fields. KeepSessionChoices and StorableFields keep the session's host and port out
 * of the stored settings while keeping the user's other choices.
 */
#include "link_settings.h"

#include "network_nodes.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <limits>

namespace zrv {

namespace {

// The client counts its delays in 16-bit milliseconds.
std::uint16_t msOfUnits(int units)
{
    // Field values are in 10 ms units, so 300 gives 3000 ms. Anything above 6553 units saturates
    // at 65535 ms, and negative values give 0.
    const qint64 ms = static_cast<qint64>(units) * 10;
    return static_cast<std::uint16_t>(std::clamp<qint64>(ms, 0, std::numeric_limits<std::uint16_t>::max()));
}

int wholeOr(const QString& text, int fallback, int low, int high)
{
    std::int32_t v = 0;
    // Text that does not parse returns the fallback unclamped, while parsed values are clamped.
    // With address limits 1..254, "0" gives 1 and "abc" gives 247.
    if (!TReg::parseWholeNumber(text, v))
        return fallback;
    return std::clamp<int>(v, low, high);
}

int indexIn(int value, const QStringList& items)
{
    // Assumes a non-empty list (otherwise low > high). Each list passed here has items.
    return std::clamp<int>(value, 0, static_cast<int>(items.size()) - 1);
}

} // namespace

const QStringList& BaudRateItems()
{
    static const QStringList l{QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
                               QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
    return l;
}

const QStringList& ParityItems()
{
    static const QStringList l{QStringLiteral("No Parity"), QStringLiteral("Odd Parity"), QStringLiteral("Even Parity")};
    return l;
}

const QStringList& StopBitsItems()
{
    static const QStringList l{QStringLiteral("1 Stop Bit"), QStringLiteral("2 Stop Bits")};
    return l;
}

const QStringList& ComPortItems()
{
    static const QStringList l = [] {
        QStringList items;
        // Port indexes are stored 0-based: index 0 is Com1, and SerialPort is written as index +
        // 1.
        for (int i = 1; i <= 16; ++i)
            items << QStringLiteral("Com%1").arg(i);
        return items;
    }();
    return l;
}

const QStringList& ProtocolItems()
{
    static const QStringList l{QStringLiteral("Modbus TCP"), QStringLiteral("Modbus over TCP")};
    return l;
}

const std::array<ConnectionButton, 5>& ConnectionButtons()
{
    // The names are historical: the captions follow the tags.
    static const std::array<ConnectionButton, 5> b{{
        {"Rs422L", 1, spSerial},
        {"Rs232L", 3, spSerial},
        {"Rs485L", 13, spSerial},
        {"optModbTcp", 4, spEthernet},
        {"optModbTcp_Mult", 14, spEthernet},
    }};
    return b;
}

void InterfaceDescription(int identifier, QString& interfaceText, QString& connectionTypeText)
{
    // Identifiers above 10 are network variants of the same interface: 13 gives "RS485" and
    // "Network", and 14 gives "Ethernet" and "Network".
    const bool network = identifier > 10;
    const int i = network ? identifier - 10 : identifier;
    switch (i) {
    case 1: interfaceText = QStringLiteral("RS232"); break;
    case 2: interfaceText = QStringLiteral("RS422"); break;
    case 3: interfaceText = QStringLiteral("RS485"); break;
    case 4: interfaceText = QStringLiteral("Ethernet"); break;
    default: interfaceText.clear(); break;
    }
    connectionTypeText = network ? QStringLiteral("Network") : QString();
}

QString ConnectionCaption(int identifier, SetupPage page)
{
    QString iface, type;
    InterfaceDescription(identifier, iface, type);
    if (iface.isEmpty())
        return {};
    const bool network = identifier > 10;
    // Examples: 13 gives "Multi-Drop (RS485 Network)"; 4 on the Ethernet page gives "Direct IP
    // (Ethernet Single ZRV)"; 1 gives "Direct Link (RS232 Single ZRV)"; an unknown identifier
    // gives an empty caption.
    const QString word = network ? QStringLiteral("Multi-Drop")
                                 : (page == spEthernet ? QStringLiteral("Direct IP") : QStringLiteral("Direct Link"));
    return word + QStringLiteral(" (") + iface
        + (network ? QStringLiteral(" ") + type : QStringLiteral(" Single ") + QStringLiteral("ZRV")) + u')';
}

int SerialSetupFields::selectedIdentifier() const
{
    // Any page other than Ethernet counts as serial. A stored tag with no button on that page
    // yields 0.
    const SetupPage p = page == spEthernet ? spEthernet : spSerial;
    const int tag = p == spEthernet ? tcpInterface : serialType;
    for (const ConnectionButton& b : ConnectionButtons())
        if (b.page == p && b.tag == tag)
            return tag;
    return 0;
}

QString SerialSetupFields::serialDevicePath() const
{
    TVexModbus_Settings s;
    // Builds the path through TVexModbus_Settings so the window shows the same device the
    // connection would open.
    s.SerialPort = static_cast<std::uint8_t>(indexIn(portIndex, ComPortItems()) + 1);
    s.SerialDevice = serialDevice;
    return s.serialDevicePath();
}

void SerialSetupFields::chooseStopBits(int index)
{
    stopBitsIndex = indexIn(index, StopBitsItems());
    // Two stop bits and parity exclude each other: choosing 2 stop bits sets No Parity, and
    // choosing any parity resets to 1 stop bit.
    if (stopBitsIndex == 1)
        parityIndex = 0;
}

void SerialSetupFields::chooseParity(int index)
{
    parityIndex = indexIn(index, ParityItems());
    stopBitsIndex = 0;
}

void SerialSetupFields::chooseSerialDevice(const QString& device)
{
    serialDevice = device.trimmed();
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d+)$"));
    const auto m = ttyS.match(serialDevice);
    if (m.hasMatch()) {
        // Example: "/dev/ttyS3" selects index 3 (Com4). Other device names, or numbers of 16 and
        // above, leave the index unchanged.
        const int n = m.captured(1).toInt();
        if (n >= 0 && n < 16)
            portIndex = n;
    }
}

SerialSetupFields LoadSerialSetupFields(const TReg& reg)
{
    using namespace comsetting;
    const QString& s = kComSettingsSection;
    SerialSetupFields f;
    // Values are read raw, without range checks. LoadSerialSetupFields and SaveSerialSetupFields
    // cover the same keys one for one, so a new field needs both.
    f.echoBack = reg.ReadBoolean(s, EchoBack);
    f.rtsControl = reg.ReadBoolean(s, Rts);
    f.address = reg.ReadIntegerAsString(s, Address);
    f.page = reg.ReadInteger(s, Medium);
    f.baudIndex = reg.ReadInteger(s, BaudRate);
    f.serialType = reg.ReadInteger(s, Type);
    f.parityIndex = reg.ReadInteger(s, Parity);
    f.portIndex = reg.ReadInteger(s, Port);
    f.serialDevice = reg.ReadString(s, PortDevice).trimmed();
    f.transmitDelay = reg.ReadIntegerAsString(s, TransmissionDelay);
    f.responseDelay = reg.ReadIntegerAsString(s, ResponseDelay);
    f.stopBitsIndex = reg.ReadInteger(s, StopBits);
    f.tcpInterface = reg.ReadInteger(s, TcpInterface);
    f.tcpProtocol = reg.ReadInteger(s, TcpMedium);
    f.tcpPort = reg.ReadIntegerAsString(s, TcpPort);
    f.ipTransmitDelay = reg.ReadIntegerAsString(s, TcpRequestDelay);
    f.ipResponseDelay = reg.ReadIntegerAsString(s, TcpResponseTimeout);
    f.ipAddress = reg.ReadString(s, TcpHost);
    return f;
}

void SaveSerialSetupFields(TReg& reg, const SerialSetupFields& f)
{
    using namespace comsetting;
    const QString& s = kComSettingsSection;
    reg.WriteBoolean(s, EchoBack, f.echoBack);
    reg.WriteBoolean(s, Rts, f.rtsControl);
    reg.WriteIntegerAsString(s, Address, f.address);
    reg.WriteInteger(s, Medium, f.page);
    reg.WriteInteger(s, BaudRate, f.baudIndex);
    reg.WriteInteger(s, Type, f.serialType);
    reg.WriteInteger(s, Parity, f.parityIndex);
    reg.WriteInteger(s, Port, f.portIndex);
    reg.WriteString(s, PortDevice, f.serialDevice);
    reg.WriteIntegerAsString(s, TransmissionDelay, f.transmitDelay);
    reg.WriteIntegerAsString(s, ResponseDelay, f.responseDelay);
    reg.WriteInteger(s, StopBits, f.stopBitsIndex);
    reg.WriteInteger(s, TcpInterface, f.tcpInterface);
    reg.WriteInteger(s, TcpMedium, f.tcpProtocol);
    reg.WriteIntegerAsString(s, TcpPort, f.tcpPort);
    reg.WriteIntegerAsString(s, TcpRequestDelay, f.ipTransmitDelay);
    reg.WriteIntegerAsString(s, TcpResponseTimeout, f.ipResponseDelay);
    reg.WriteString(s, TcpHost, f.ipAddress);
}

void ApplySessionLink(SerialSetupFields& fields, const SessionLink& session)
{
    // The session always forces the Ethernet page and replaces host, port, interface, protocol and
    // address.
    fields.page = spEthernet;
    fields.tcpInterface = session.tcpInterface;
    fields.tcpProtocol = session.tcpProtocol;
    fields.ipAddress = session.host;
    fields.tcpPort = QString::number(session.port);
    fields.address = QString::number(session.address);
}

void KeepSessionChoices(SessionLink& session, const SerialSetupFields& fields)
{
    // Choices are kept only while the fields still point at the session's host and port. An
    // address is kept only within 1..kMaxNetworkNodes.
    if (!FieldsUseSessionLink(fields, session))
        return;
    session.tcpInterface = fields.tcpInterface;
    session.tcpProtocol = fields.tcpProtocol;
    std::int32_t a = 0;
    if (TReg::parseWholeNumber(fields.address, a) && a >= 1 && a <= kMaxNetworkNodes)
        session.address = a;
}

bool FieldsUseSessionLink(const SerialSetupFields& fields, const SessionLink& session)
{
    // The port is compared after PortExitText, so an empty port field counts as 502.
    return fields.page == spEthernet && fields.ipAddress.trimmed() == session.host
        && PortExitText(fields.tcpPort) == QString::number(session.port);
}

SerialSetupFields StorableFields(const SerialSetupFields& fields, const SerialSetupFields& stored,
                                 const SessionLink& session)
{
    SerialSetupFields out = fields;
    // The session's host and port are never stored. If the fields merely contain them, the stored
    // ones are put back whatever the page. Page, interface, protocol and address are restored only
    // when the fields actually use the session link.
    if (out.ipAddress.trimmed() == session.host && PortExitText(out.tcpPort) == QString::number(session.port)) {
        out.ipAddress = stored.ipAddress;
        out.tcpPort = stored.tcpPort;
    }
    if (FieldsUseSessionLink(fields, session)) {
        out.page = stored.page;
        out.tcpInterface = stored.tcpInterface;
        out.tcpProtocol = stored.tcpProtocol;
        out.address = stored.address;
    }
    return out;
}

bool CommunicationSettingsStored(const QString& iniFile)
{
    // An empty file name uses the default settings file. The result is whether the settings
    // section opens.
    TReg reg(kComSettingsKeyPath, iniFile.isEmpty() ? TReg::defaultFileName() : iniFile);
    reg.setSection(kComSettingsSection);
    return reg.Open();
}

QString AddressExitText(const QString& text) { return QString::number(wholeOr(text, 247, 1, 254)); }

QString DelayExitText(const QString& text, int defaultValue)
{
    return QString::number(wholeOr(text, defaultValue, 10, 10000));
}

QString PortExitText(const QString& text) { return QString::number(wholeOr(text, 502, 0, 65535)); }

QString IpAddressExitText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return comsetting::TcpHost.DefaultValue;
    const QStringList parts = t.split(u'.');
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << QString::number(i < parts.size() ? wholeOr(parts[i], 0, 0, 255) : 0);
    return out.join(u'.');
}

// QChar(8) is Backspace, so editing keys still work in number fields.
bool NumberFieldKeyAllowed(QChar key) { return key.isDigit() || key == QChar(8); }

bool IpAddressKeyAllowed(QChar key) { return NumberFieldKeyAllowed(key) || key == u'.'; }

void NormaliseFields(SerialSetupFields& f)
{
    using namespace comsetting;
    f.address = AddressExitText(f.address);
    f.transmitDelay = DelayExitText(f.transmitDelay, TransmissionDelay.DefaultValue);
    f.responseDelay = DelayExitText(f.responseDelay, ResponseDelay.DefaultValue);
    f.ipTransmitDelay = DelayExitText(f.ipTransmitDelay, TcpRequestDelay.DefaultValue);
    f.ipResponseDelay = DelayExitText(f.ipResponseDelay, TcpResponseTimeout.DefaultValue);
    f.tcpPort = PortExitText(f.tcpPort);
    f.ipAddress = IpAddressExitText(f.ipAddress);
}

TVexModbus_SerialParity ParityOfText(const QString& text)
{
    // Unrecognised text falls back to no parity.
    const QString t = text.toLower();
    if (t.contains(QLatin1String("even")))
        return mspEven;
    if (t.contains(QLatin1String("mark")))
        return mspMark;
    if (t.contains(QLatin1String("no")))
        return mspNone;
    if (t.contains(QLatin1String("odd")))
        return mspOdd;
    if (t.contains(QLatin1String("space")))
        return mspSpace;
    return mspNone;
}

TVexModbus_SerialStopBits StopBitsOfText(const QString& text)
{
    // "1.5" must be tested before '1', because it also contains '1'.
    if (text.contains(QLatin1String("1.5")))
        return msbOneAndOneHalf;
    if (text.contains(u'1'))
        return msbOne;
    if (text.contains(u'2'))
        return msbTwo;
    return msbOne;
}

void ApplySerialInterface(TVexModbus_Settings& s, int interfaceIdentifier, bool rtsControl)
{
    QString iface, type;
    InterfaceDescription(interfaceIdentifier, iface, type);
    // Only an RS232 interface sets vmoInvertErrorCheck; all others clear it. RS485 mode needs both
    // an RS485 interface and RTS control, and anything else runs as RS232.
    if (iface.contains(QLatin1String("232")))
        s.Options = s.Options.with(vmoInvertErrorCheck);
    else
        s.Options = s.Options.without(vmoInvertErrorCheck);
    s.SerialInterface = rtsControl && iface.contains(QLatin1String("485")) ? msiRs485 : msiRs232;
}

TVexModbus_Settings ModbusSettingsOfFields(const SerialSetupFields& f)
{
    using namespace comsetting;
    TVexModbus_Settings s;
    s.Clear();
    // Options is emptied after Clear, so every option set later comes only from these fields.
    s.Options = {};
    int between = 0, response = 0;
    if (f.page == spEthernet) {
        between = wholeOr(f.ipTransmitDelay, TcpRequestDelay.DefaultValue, 10, 10000);
        s.TcpHost = f.ipAddress.trimmed().isEmpty() ? TcpHost.DefaultValue : f.ipAddress.trimmed();
        s.TcpPort = static_cast<std::uint16_t>(wholeOr(f.tcpPort, TcpPort.DefaultValue, 0, 65535));
        response = wholeOr(f.ipResponseDelay, TcpResponseTimeout.DefaultValue, 10, 10000);
        // Protocol item 1 ("Modbus over TCP") selects vmmTcpIp; any other value selects
        // vmmModbusTcp.
        s.Medium = f.tcpProtocol == 1 ? vmmTcpIp : vmmModbusTcp;
    } else {
        between = wholeOr(f.transmitDelay, TransmissionDelay.DefaultValue, 10, 10000);
        s.Medium = vmmModbusRtu; // the serial link always speaks RTU
        s.SerialBaud = BaudRateItems()[indexIn(f.baudIndex, BaudRateItems())].toUInt();
        s.SerialEcho = f.echoBack;
        s.SerialParity = ParityOfText(ParityItems()[indexIn(f.parityIndex, ParityItems())]);
        s.SerialPort = static_cast<std::uint8_t>(indexIn(f.portIndex, ComPortItems()) + 1);
        s.SerialDevice = f.serialDevice.trimmed();
        s.SerialStopBits = StopBitsOfText(StopBitsItems()[indexIn(f.stopBitsIndex, StopBitsItems())]);
        response = wholeOr(f.responseDelay, ResponseDelay.DefaultValue, 10, 10000);
        ApplySerialInterface(s, f.selectedIdentifier(), f.rtsControl);
    }
    s.Delay.BetweenCommands = msOfUnits(between);
    s.Timeout.Response = msOfUnits(response);
    // The transient-error delay is twice the response timeout: 300 units gives a 3000 ms timeout
    // and a 6000 ms delay.
    s.Delay.TransientError = msOfUnits(2 * response);
    return s;
}

std::vector<SerialPortChoice> AvailableSerialPorts(const QString& currentDevice)
{
    std::vector<SerialPortChoice> out;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        QString d = p.description();
        // The manufacturer is appended only when the description does not already mention it.
        if (!p.manufacturer().isEmpty() && !d.contains(p.manufacturer()))
            d += QStringLiteral(" (") + p.manufacturer() + u')';
        out.push_back({p.systemLocation(), d});
    }
    std::sort(out.begin(), out.end(), [](const SerialPortChoice& a, const SerialPortChoice& b) { return a.device < b.device; });
    const QString cur = currentDevice.trimmed();
    // A configured device that is not currently present is appended last with no description, so
    // it stays selectable.
    if (!cur.isEmpty()
        && std::none_of(out.begin(), out.end(), [&](const SerialPortChoice& c) { return c.device == cur; }))
        out.push_back({cur, QString()});
    return out;
}

} // namespace zrv

// The communication settings: what is stored under which name, how bad stored values and bad
// field entries are taken, the connection buttons, and the client settings the fields make.
#include "link_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;

namespace {

class StoredSettings : public ::testing::Test {
protected:
    TReg store() { return TReg(kComSettingsKeyPath, dir.filePath(QStringLiteral("zrv.ini"))); }
    QString raw(const QString& name)
    {
        TReg r = store();
        return r.ReadString(kComSettingsSection, name, QStringLiteral("<none>"));
    }
    QTemporaryDir dir;
};

TEST_F(StoredSettings, EmptyStoreGivesTheDefaults)
{
    TReg r = store();
    const SerialSetupFields f = LoadSerialSetupFields(r);
    EXPECT_EQ(f, SerialSetupFields());
    EXPECT_EQ(f.address, QStringLiteral("247"));
    EXPECT_EQ(f.serialType, 1);
    EXPECT_EQ(f.baudIndex, 1);
    EXPECT_TRUE(f.rtsControl);
    EXPECT_EQ(f.tcpPort, QStringLiteral("502"));
    EXPECT_EQ(f.ipResponseDelay, QStringLiteral("100"));
}

TEST_F(StoredSettings, EveryValueIsStoredAsTextUnderItsName)
{
    SerialSetupFields f;
    f.page = spEthernet;
    f.serialType = 13;
    f.portIndex = 3;
    f.serialDevice = QStringLiteral("/dev/ttyUSB1");
    f.baudIndex = 2;
    f.stopBitsIndex = 1;
    f.parityIndex = 0;
    f.transmitDelay = QStringLiteral("20");
    f.responseDelay = QStringLiteral("60");
    f.address = QStringLiteral("12");
    f.echoBack = true;
    f.rtsControl = false;
    f.tcpInterface = 14;
    f.tcpProtocol = 1;
    f.ipAddress = QStringLiteral("10.0.0.7");
    f.tcpPort = QStringLiteral("5020");
    f.ipTransmitDelay = QStringLiteral("11");
    f.ipResponseDelay = QStringLiteral("120");
    {
        TReg r = store();
        SaveSerialSetupFields(r, f);
    }
    // The Ethernet page is stored as MEDIUM "1", and every number is stored as its text.
    const struct {
        const char* name;
        const char* text;
    } expected[] = {{"ECHOBACK", "1"},
                    {"RTS", "0"},
                    {"ADDRESS", "12"},
                    {"MEDIUM", "1"},
                    {"BAUDRATE", "2"},
                    {"TYPE", "13"},
                    {"PARITY", "0"},
                    {"PORT", "3"},
                    {"PORT_DEVICE", "/dev/ttyUSB1"},
                    {"TRANSMISSION_DELAY2A", "20"},
                    {"RESPONSE_DELAY2A", "60"},
                    {"STOPBITS", "1"},
                    {"ModbusTcp_Interface", "14"},
                    {"ModbusTcp_Medium", "1"},
                    {"ModbusTcp_Port", "5020"},
                    {"ModbusTcp_RequestDelay2A", "11"},
                    {"ModbusTcp_ResponseTimeout2A", "120"},
                    {"ModbusTcp_Host", "10.0.0.7"}};
    for (const auto& e : expected)
        EXPECT_EQ(raw(QString::fromLatin1(e.name)), QString::fromLatin1(e.text)) << e.name;
    TReg r = store();
    // A saved set of fields loads back equal.
    EXPECT_EQ(LoadSerialSetupFields(r), f);
}

TEST_F(StoredSettings, BadStoredValuesReadAsDefaultOrClamped)
{
    {
        TReg r = store();
        r.WriteString(kComSettingsSection, QStringLiteral("BAUDRATE"), QStringLiteral("abc"));
        r.WriteString(kComSettingsSection, QStringLiteral("ADDRESS"), QStringLiteral("0"));
        r.WriteString(kComSettingsSection, QStringLiteral("PORT"), QStringLiteral("99"));
        r.WriteString(kComSettingsSection, QStringLiteral("RESPONSE_DELAY2A"), QStringLiteral("5"));
        r.WriteString(kComSettingsSection, QStringLiteral("ModbusTcp_Port"), QStringLiteral("70000"));
    }
    TReg r = store();
    SerialSetupFields f = LoadSerialSetupFields(r);
    // abc is not a number, so the baud index falls back to 1. Address 0 rises to 1, port 99 drops
    // to 15, a response delay of 5 rises to 10, and TCP port 70000 drops to 65535.
    EXPECT_EQ(f.baudIndex, 1);
    EXPECT_EQ(f.address, QStringLiteral("1"));
    EXPECT_EQ(f.portIndex, 15);
    EXPECT_EQ(f.responseDelay, QStringLiteral("10"));
    EXPECT_EQ(f.tcpPort, QStringLiteral("65535"));

    r.WriteString(kComSettingsSection, QStringLiteral("BAUDRATE"), QStringLiteral("9"));
    // Baud index 9 is clamped to 5, the highest.
    EXPECT_EQ(LoadSerialSetupFields(r).baudIndex, 5);
}

TEST_F(StoredSettings, FieldThatIsNotANumberIsNotWritten)
{
    TReg r = store();
    SerialSetupFields f;
    f.transmitDelay = QStringLiteral("30");
    SaveSerialSetupFields(r, f);
    f.transmitDelay = QStringLiteral("3x");
    f.address = QStringLiteral("500");
    SaveSerialSetupFields(r, f);
    // 3x is not a number, so the earlier 30 stays. Address 500 is stored clamped to 254.
    EXPECT_EQ(raw(QStringLiteral("TRANSMISSION_DELAY2A")), QStringLiteral("30"));
    EXPECT_EQ(raw(QStringLiteral("ADDRESS")), QStringLiteral("254"));
}

TEST(FieldRules, ExitTextsClampOrFallBack)
{
    const struct {
        QString (*rule)(const QString&);
        const char* in;
        const char* out;
    } cases[] = {
        {AddressExitText, "0", "1"},        {AddressExitText, "300", "254"},      {AddressExitText, "x", "247"},
        {AddressExitText, " 17 ", "17"},    {PortExitText, "70000", "65535"},     {PortExitText, "", "502"},
        {IpAddressExitText, "10.1", "10.1.0.0"}, {IpAddressExitText, "300.2.x.4", "255.2.0.4"},
        {IpAddressExitText, "1.2.3.4.5", "1.2.3.4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rule(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(IpAddressExitText(QString()), comsetting::TcpHost.DefaultValue);
    // Delays are kept to 10..10000, and text falls back to the default passed in, here 50.
    EXPECT_EQ(DelayExitText(QStringLiteral("5"), 50), QStringLiteral("10"));
    EXPECT_EQ(DelayExitText(QStringLiteral("20000"), 50), QStringLiteral("10000"));
    EXPECT_EQ(DelayExitText(QStringLiteral("abc"), 50), QStringLiteral("50"));

    EXPECT_TRUE(NumberFieldKeyAllowed(u'7'));
    // Character 8 passes along with digits. The period passes only in IP address fields.
    EXPECT_TRUE(NumberFieldKeyAllowed(QChar(8)));
    EXPECT_FALSE(NumberFieldKeyAllowed(u'.'));
    EXPECT_TRUE(IpAddressKeyAllowed(u'.'));
    EXPECT_FALSE(IpAddressKeyAllowed(u'a'));
}

TEST(FieldRules, StopBitsAndParityExcludeEachOther)
{
    SerialSetupFields f;
    f.parityIndex = 2;
    // Choosing stop-bits index 1 sets parity to index 0, and choosing parity index 1 sets stop
    // bits back to index 0.
    f.chooseStopBits(1);
    EXPECT_EQ(f.stopBitsIndex, 1);
    EXPECT_EQ(f.parityIndex, 0);
    f.chooseParity(1);
    EXPECT_EQ(f.parityIndex, 1);
    EXPECT_EQ(f.stopBitsIndex, 0);
}

TEST(FieldRules, ChosenDevicePathKeepsTheComPortWhereOneMatches)
{
    SerialSetupFields f;
    // /dev/ttyS3 sets port index 3. A USB device keeps that index but becomes the path, and an
    // empty device falls back to /dev/ttyS3.
    f.chooseSerialDevice(QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(f.portIndex, 3);
    f.chooseSerialDevice(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(f.portIndex, 3);
    EXPECT_EQ(f.serialDevicePath(), QStringLiteral("/dev/ttyUSB0"));
    f.chooseSerialDevice(QString());
    EXPECT_EQ(f.serialDevicePath(), QStringLiteral("/dev/ttyS3"));
    // The device the user typed is offered even when the system does not list it.
    const auto ports = AvailableSerialPorts(QStringLiteral("/tmp/no-such-pty"));
    // The typed device is the last entry offered.
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.back().device, QStringLiteral("/tmp/no-such-pty"));
}

TEST(ConnectionButtons, CaptionsFollowTheTags)
{
    const struct {
        int tag;
        SetupPage page;
        const char* caption;
    } cases[] = {{1, spSerial, "Direct Link (RS232 Single ZRV)"},
                 {3, spSerial, "Direct Link (RS485 Single ZRV)"},
                 {13, spSerial, "Multi-Drop (RS485 Network)"},
                 {4, spEthernet, "Direct IP (Ethernet Single ZRV)"},
                 {14, spEthernet, "Multi-Drop (Ethernet Network)"},
                 {2, spSerial, "Direct Link (RS422 Single ZRV)"},
                 {5, spSerial, ""}};
    // Tag 5 has no caption.
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionCaption(c.tag, c.page), QString::fromLatin1(c.caption)) << c.tag;
    QString iface, type;
    // Tag 14 describes Ethernet and Network, while tag 3 gives no type text.
    InterfaceDescription(14, iface, type);
    EXPECT_EQ(iface, QStringLiteral("Ethernet"));
    EXPECT_EQ(type, QStringLiteral("Network"));
    InterfaceDescription(3, iface, type);
    EXPECT_EQ(type, QString());
    // The buttons' names are historical; the tags decide.
    EXPECT_STREQ(ConnectionButtons()[0].name, "Rs422L");
    EXPECT_EQ(ConnectionButtons()[0].tag, 1);
}

TEST(ClientSettings, SerialFieldsMakeAnRtuLink)
{
    SerialSetupFields f;
    f.serialType = 3; // "Direct Link (RS485 Single ZRV)"
    f.baudIndex = 2;
    f.parityIndex = 2;
    f.transmitDelay = QStringLiteral("12");
    f.responseDelay = QStringLiteral("5");
    // Baud index 2 is 19200 and parity index 2 is even. The transmit delay of 12 becomes 120, and
    // the response delay of 10 becomes a 100 time-out and a 200 transient-error delay.
    NormaliseFields(f); // "Response Delay" leaves the field at 10
    EXPECT_EQ(f.responseDelay, QStringLiteral("10"));
    TVexModbus_Settings s = ModbusSettingsOfFields(f);
    EXPECT_EQ(s.Medium, vmmModbusRtu);
    EXPECT_EQ(s.SerialBaud, 19200u);
    EXPECT_EQ(s.SerialParity, mspEven);
    EXPECT_EQ(s.SerialStopBits, msbOne);
    EXPECT_EQ(s.Delay.BetweenCommands, 120);
    EXPECT_EQ(s.Timeout.Response, 100);
    EXPECT_EQ(s.Delay.TransientError, 200);
    EXPECT_EQ(s.Timeout.Connect, 5000);
    EXPECT_EQ(s.MaxAttempts, 5);
    EXPECT_FALSE(s.Options.contains(vmoInvertErrorCheck)); // RS485: check word low byte first
    EXPECT_EQ(s.SerialInterface, msiRs485);                 // "RTS Control" checked
    EXPECT_EQ(s.serialDevicePath(), QStringLiteral("/dev/ttyS0"));

    // RS232 turns the inverted error check on. Parity index 1 is odd, and stop-bits index 1 is
    // two.
    f.serialType = 1; // "Direct Link (RS232 Single ZRV)"
    f.rtsControl = false;
    f.parityIndex = 1;
    f.stopBitsIndex = 1;
    s = ModbusSettingsOfFields(f);
    EXPECT_TRUE(s.Options.contains(vmoInvertErrorCheck));
    EXPECT_EQ(s.SerialInterface, msiRs232);
    EXPECT_EQ(s.SerialParity, mspOdd);
    EXPECT_EQ(s.SerialStopBits, msbTwo);

    // Ten thousand units are more than the client's 16-bit milliseconds hold.
    f.responseDelay = QStringLiteral("10000");
    s = ModbusSettingsOfFields(f);
    // 10000 × 10 = 100000 and 10000 × 20 = 200000, both capped at 65535.
    EXPECT_EQ(s.Timeout.Response, 65535);
    EXPECT_EQ(s.Delay.TransientError, 65535);
}

// One rule for the setup window and zrv-cli: RTS switches the line direction on an RS485 link only.
TEST(ClientSettings, TheSerialLineOfEachConnection)
{
    const struct {
        int identifier;
        bool rts;
        TVexModbus_SerialInterface line;
        bool inverted;
    } cases[] = {
        {1, true, msiRs232, true},   // the program's default: Direct Link (RS232), "RTS Control" checked
        {1, false, msiRs232, true},
        {3, true, msiRs485, false},  // Direct Link (RS485)
        {3, false, msiRs232, false}, // an adapter that switches by itself
        {13, true, msiRs485, false}, // Multi-Drop (RS485 Network)
    };
    for (const auto& c : cases) {
        TVexModbus_Settings s;
        // Starting with the inversion set shows ApplySerialInterface clearing it as well as
        // setting it.
        s.Options = {vmoInvertErrorCheck}; // whatever was there before
        ApplySerialInterface(s, c.identifier, c.rts);
        EXPECT_EQ(s.SerialInterface, c.line) << c.identifier << " " << c.rts;
        EXPECT_EQ(s.Options.contains(vmoInvertErrorCheck), c.inverted) << c.identifier;
    }
    // The fields as they are when nothing was ever saved.
    const TVexModbus_Settings defaults = ModbusSettingsOfFields(SerialSetupFields{});
    EXPECT_EQ(defaults.SerialInterface, msiRs232);
    EXPECT_TRUE(defaults.Options.contains(vmoInvertErrorCheck));
}

TEST(ClientSettings, EthernetFieldsMakeATcpLink)
{
    SerialSetupFields f;
    f.page = spEthernet;
    f.serialType = 1; // the serial page's RS232 choice does not reach the TCP link
    f.ipAddress = QStringLiteral(" 10.0.0.9 ");
    f.tcpPort = QStringLiteral("5020");
    f.ipTransmitDelay = QStringLiteral("15");
    f.ipResponseDelay = QStringLiteral("100");
    // The host's spaces are trimmed. 15 becomes 150 between commands, and 100 becomes a 1000
    // time-out and a 2000 transient-error delay.
    TVexModbus_Settings s = ModbusSettingsOfFields(f);
    EXPECT_EQ(s.Medium, vmmModbusTcp);
    EXPECT_EQ(s.GetTcpHost(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s.TcpPort, 5020);
    EXPECT_EQ(s.Delay.BetweenCommands, 150);
    EXPECT_EQ(s.Timeout.Response, 1000);
    EXPECT_EQ(s.Delay.TransientError, 2000);
    EXPECT_TRUE(s.Options.empty());
    // TCP protocol 1 selects the TcpIp medium instead of Modbus TCP.
    f.tcpProtocol = 1;
    EXPECT_EQ(ModbusSettingsOfFields(f).Medium, vmmTcpIp);
}

TEST(ClientSettings, ParityAndStopBitsFromTheirTexts)
{
    EXPECT_EQ(ParityOfText(QStringLiteral("No Parity")), mspNone);
    EXPECT_EQ(ParityOfText(QStringLiteral("Odd Parity")), mspOdd);
    // Upper-case text and extra words after the key word are both accepted.
    EXPECT_EQ(ParityOfText(QStringLiteral("EVEN")), mspEven);
    EXPECT_EQ(ParityOfText(QStringLiteral("Space")), mspSpace);
    EXPECT_EQ(StopBitsOfText(QStringLiteral("1.5 Stop Bits")), msbOneAndOneHalf);
    EXPECT_EQ(StopBitsOfText(QStringLiteral("2 Stop Bits")), msbTwo);
    EXPECT_EQ(StopBitsOfText(QStringLiteral("1 Stop Bit")), msbOne);
}

} // namespace

// The built-in simulator's link for one run: shown in the setup window's fields over the stored
// settings, never written to them, and ended by saving settings that point elsewhere.
#include "link_test_support.h"
#include "scripted_prompter.h"
#include "serial_setup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;

namespace {

class SessionLinkTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("zrv.ini")); }
    SerialSetupFields stored() const
    {
        const TReg r(kComSettingsKeyPath, file());
        return LoadSerialSetupFields(r);
    }
    void store(const SerialSetupFields& f)
    {
        TReg r(kComSettingsKeyPath, file());
        SaveSerialSetupFields(r, f);
    }

    QTemporaryDir dir;
    Project project;
    test::ScriptedPrompter prompter;
    TSerialSetup link{project, prompter, file()};
    const SessionLink sim{QStringLiteral("127.0.0.1"), 40123, 247};
};

TEST_F(SessionLinkTest, FieldsShowTheSessionOverTheStoredSettings)
{
    SerialSetupFields user;
    user.page = spSerial;
    user.serialType = 13;
    user.baudIndex = 3;
    user.address = QStringLiteral("12");
    user.tcpInterface = 14;
    user.tcpProtocol = 1;
    user.ipAddress = QStringLiteral("10.1.2.3");
    store(user);

    link.setSessionLink(sim);
    link.LoadStoredSettings();
    const SerialSetupFields& f = link.fields();
    EXPECT_EQ(f.page, spEthernet);
    EXPECT_EQ(f.selectedIdentifier(), 4); // single Modbus TCP link
    EXPECT_EQ(f.tcpProtocol, 0);
    EXPECT_EQ(f.ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(f.tcpPort, QStringLiteral("40123"));
    EXPECT_EQ(link.NodeAddress(), 247);
    // The rest is the user's.
    EXPECT_EQ(f.serialType, 13);
    EXPECT_EQ(f.baudIndex, 3);
    const TVexModbus_Settings s = ModbusSettingsOfFields(f);
    EXPECT_EQ(s.Medium, vmmModbusTcp);
    EXPECT_EQ(s.TcpPort, 40123);
}

TEST_F(SessionLinkTest, SavingUnchangedSessionFieldsWritesNothing)
{
    link.setSessionLink(sim);
    link.Load_Baud();
    link.Save_Baud();
    EXPECT_FALSE(CommunicationSettingsStored(file()));
    EXPECT_TRUE(link.sessionLink().has_value());
}

// Each case edits the fields shown over the session and saves them.
struct SaveCase {
    const char* name;
    void (*edit)(SerialSetupFields&);
    bool sessionGoesOn;
    void (*check)(const SerialSetupFields& stored);
};

const SaveCase kSaveCases[] = {
    {"another baud rate is stored, the session endpoint and page are not",
     [](SerialSetupFields& f) { f.baudIndex = 4; }, true,
     [](const SerialSetupFields& s) {
         EXPECT_EQ(s.baudIndex, 4);
         EXPECT_EQ(s.page, spSerial);
         EXPECT_EQ(s.ipAddress, QStringLiteral("10.1.2.3"));
         EXPECT_EQ(s.tcpPort, QStringLiteral("5020"));
         EXPECT_EQ(s.address, QStringLiteral("12"));
     }},
    {"the serial page chosen: stored, but never the simulator's port",
     [](SerialSetupFields& f) { f.page = spSerial; }, false,
     [](const SerialSetupFields& s) {
         EXPECT_EQ(s.page, spSerial);
         EXPECT_EQ(s.ipAddress, QStringLiteral("10.1.2.3"));
         EXPECT_EQ(s.tcpPort, QStringLiteral("5020"));
         EXPECT_EQ(s.address, QStringLiteral("247")); // what the window showed and was accepted
     }},
    {"a real gateway typed in: everything stored",
     [](SerialSetupFields& f) {
         f.ipAddress = QStringLiteral("10.9.9.9");
         f.tcpPort = QStringLiteral("502");
     },
     false,
     [](const SerialSetupFields& s) {
         EXPECT_EQ(s.page, spEthernet);
         EXPECT_EQ(s.ipAddress, QStringLiteral("10.9.9.9"));
         EXPECT_EQ(s.tcpPort, QStringLiteral("502"));
     }},
};

TEST_F(SessionLinkTest, SavingEditedSessionFields)
{
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.name);
        SerialSetupFields user;
        user.ipAddress = QStringLiteral("10.1.2.3");
        user.tcpPort = QStringLiteral("5020");
        user.address = QStringLiteral("12");
        store(user);
        link.setSessionLink(sim);
        link.Load_Baud();
        c.edit(link.fields());
        link.Save_Baud();
        EXPECT_EQ(link.sessionLink().has_value(), c.sessionGoesOn);
        c.check(stored());
        // Once ended, the fields come from the file alone.
        link.Load_Baud();
        EXPECT_EQ(FieldsUseSessionLink(link.fields(), sim), c.sessionGoesOn);
    }
}

} // namespace

namespace {
// Multi-drop chosen over the simulator's link stays chosen when the link is reopened from the
// settings (a scan does that), although it never reaches the stored settings.
TEST_F(SessionLinkTest, ChoicesOverTheSessionLinkSurviveAReload)
{
    link.setSessionLink(sim);
    link.Load_Baud();
    EXPECT_EQ(link.fields().tcpInterface, 4);
    link.fields().tcpInterface = 14;
    link.fields().address = QStringLiteral("5");
    link.Save_Baud();
    EXPECT_FALSE(CommunicationSettingsStored(file()));
    link.Load_Baud();
    EXPECT_TRUE(FieldsUseSessionLink(link.fields(), sim));
    EXPECT_EQ(link.fields().tcpInterface, 14);
    EXPECT_EQ(link.fields().address, "5");
}
} // namespace

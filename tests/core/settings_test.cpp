/*
 * Exercises the settings layer against a throwaway INI file per test: the TReg key store, the
 * program flag reader and writer, the access password store and check, the password dialog logic
 * and the settings window logic. Values go in through TReg, the window logic or raw QFile writes.
 * They come back through ReadProgramSettings, a raw QSettings or the file text, so the tests pin
 * both what the code returns and what lands on disk. ScriptedPrompter records every message shown
 * and supplies scripted answers, so dialogs run without a screen. Each test starts from an empty
 * temporary directory, so a first read sees nothing stored.
 */
#include "access_password.h"
#include "program_settings.h"
#include "project_commands.h"
#include "scripted_prompter.h"
#include "settings_store.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture, so stored values never carry
// over from one test to the next.
struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    // Only a path: the file need not exist, and several tests rely on reads against a file that
    // was never written.
    QString file() const { return dir.filePath(QStringLiteral("zrv-terva.ini")); }
    QString fileText() const
    {
        QFile f(file());
        // A missing or unreadable file gives an empty string rather than failing, so text checks
        // on it simply find nothing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Stores raw text the way a hand-edited or older file would hold it.
    void storeRaw(const QString& value, const QString& text)
    {
        // Uses the same key path and section as the program settings, so ReadProgramSettings sees
        // this raw text exactly as stored.
        TReg reg(kSetupKeyPath, file());
        reg.WriteString(kProgramSettingsSection, value, text);
    }
};

} // namespace

// With no file, every flag must come out at its descriptor's default; the loop checks all 22
// descriptors through their member pointers.
TEST_F(SettingsFixture, FirstRunGivesTheDefaultsOfEveryProgramSetting)
{
    const ProgramFlags f = ReadProgramSettings(file());
    const QStringList onByDefault = {"L4", "L7", "L8", "L12", "L13", "L26", "L28", "L32"};
    for (const auto& d : ProgramSettingDescriptors())
        EXPECT_EQ(f.*(d.flag), onByDefault.contains(d.setting.KeyName)) << d.setting.KeyName.toStdString();
    EXPECT_EQ(f.NodesToScan, 16);
    EXPECT_EQ(ProgramSettingDescriptors().size(), 22u);
    // Nothing stored: the start-up firmware is the latest standard one.
    const StartupFirmware fw = chooseStartupFirmware(f);
    EXPECT_EQ(fw.firmwareIndex, 13);
    EXPECT_EQ(fw.flashNumber, 46);
}

// For NSC, numbers are clamped to 1..254, and empty or non-numeric text gives the default 16. For
// the Booleans, a positive number is on and zero or negative is off. Other text, empty included,
// comes out equal to the key's default: off for L3, on for L32.
TEST_F(SettingsFixture, StoredTextIsReadWithDefaultsAndClamping)
{
    const struct {
        const char* value;
        const char* stored;
        int nodes;           // NSC as read, or
        bool flag;           // the Boolean as read
    } cases[] = {
        {"NSC", "300", 254, false}, {"NSC", "0", 1, false},     {"NSC", "-3", 1, false},
        {"NSC", "abc", 16, false},  {"NSC", "", 16, false},     {"NSC", "17", 17, false},
        {"L3", "2", 0, true},       {"L3", "-1", 0, false},     {"L3", "0", 0, false},
        {"L3", "yes", 0, false},    {"L32", "yes", 0, true},    {"L32", "true", 0, true},
        {"L32", "0", 0, false},     {"L32", "", 0, true},       {"L32", " 1 ", 0, true},
    };
    for (const auto& c : cases) {
        // Removing the file first makes each case see only its own stored value.
        QFile::remove(file());
        storeRaw(QString::fromLatin1(c.value), QString::fromLatin1(c.stored));
        const ProgramFlags f = ReadProgramSettings(file());
        const std::string what = std::string(c.value) + "=" + c.stored;
        if (QString::fromLatin1(c.value) == u"NSC")
            EXPECT_EQ(f.NodesToScan, c.nodes) << what;
        else if (QString::fromLatin1(c.value) == u"L3")
            EXPECT_EQ(f.AutoScanAfterOnline, c.flag) << what;
        else
            EXPECT_EQ(f.DefaultToLatestFirmware, c.flag) << what;
    }
}

// Booleans are stored as the texts 1 and 0 and integers as decimal text; the inner block ends the
// store's lifetime before the file is read raw.
TEST_F(SettingsFixture, ValuesAreTextUnderTheKeyPathSectionAndName)
{
    {
        TReg reg(kSetupKeyPath, file());
        reg.WriteBoolean(QStringLiteral("PRG"), QStringLiteral("L1A"), true);
        reg.WriteBoolean(QStringLiteral("PRG"), QStringLiteral("L15"), false);
        reg.WriteInteger(QStringLiteral("PRG"), QStringLiteral("NSC"), 32);
        reg.WriteString(QStringLiteral("FHIS"), QStringLiteral("SF"), QStringLiteral("ramp, time"));
    }
    // QSettings joins groups with slashes, while the file lines keep backslashes under a
    // [SOFTWARE] group, so both views of the same keys are checked.
    QSettings raw(file(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("SOFTWARE/QUELLARIN/ZRV/SETUP/PRG/L1A").toString(), "1");
    EXPECT_EQ(raw.value("SOFTWARE/QUELLARIN/ZRV/SETUP/PRG/L15").toString(), "0");
    EXPECT_EQ(raw.value("SOFTWARE/QUELLARIN/ZRV/SETUP/PRG/NSC").toString(), "32");
    EXPECT_EQ(raw.value("SOFTWARE/QUELLARIN/ZRV/SETUP/FHIS/SF").toString(), "ramp, time");
    const QString text = fileText();
    EXPECT_TRUE(text.contains("[SOFTWARE]"));
    EXPECT_TRUE(text.contains("QUELLARIN\\ZRV\\SETUP\\PRG\\L1A=1"));
    EXPECT_TRUE(text.contains("QUELLARIN\\ZRV\\SETUP\\PRG\\NSC=32"));

    // Another store (another screen) on another key of the same file sees its own values only.
    TReg com(kComSettingsKeyPath + "\\", file());
    // A store on the COM key path must not see the PRG value written under the setup key path,
    // though both live in one file.
    EXPECT_FALSE(com.ReadBoolean(QStringLiteral("PRG"), QStringLiteral("L1A"), false));
    // The trailing backslash on the key path and those around the section must still collapse to
    // single separators, as the raw key below shows.
    com.WriteString(QStringLiteral("\\Serial\\"), QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(raw.value("SOFTWARE/QUELLARIN/ZRV/COM/SETTINGS/Serial/Port").toString(), "/dev/ttyUSB0");
    // A value edited by hand with a comma (no quotes) is still the one string.
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // A raw QSettings reads an unquoted a,b as a list; TReg has to hand it back as the one
        // string.
        f.write("\n[HAND]\nEDITED\\S\\V=a,b\n");
    }
    TReg hand(QStringLiteral("HAND\\EDITED"), file());
    EXPECT_EQ(hand.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), "a,b");
}

// Writing with kNodesToScanSetting applies that setting's 1..254 bounds, so 999 is stored as 254;
// the overload with explicit bounds clamps -5 up to 1.
TEST_F(SettingsFixture, BoundedWritesClampAndTextWritesNeedAWholeNumber)
{
    TReg reg(kSetupKeyPath, file());
    const QString s = QStringLiteral("PRG");
    reg.WriteInteger(s, kNodesToScanSetting, 999);
    EXPECT_EQ(reg.ReadString(s, "NSC", {}), "254");
    reg.WriteInteger(s, "NSC", -5, 1, 254);
    EXPECT_EQ(reg.ReadString(s, "NSC", {}), "1");
    reg.WriteIntegerAsString(s, kNodesToScanSetting, "40");
    EXPECT_EQ(reg.ReadIntegerAsString(s, kNodesToScanSetting), "40");
    // Text that is not a whole number, empty included, leaves the stored 40 untouched instead of
    // writing a default.
    for (const char* junk : {"1.5", "abc", "", "12x"}) {
        reg.WriteIntegerAsString(s, kNodesToScanSetting, QString::fromLatin1(junk));
        EXPECT_EQ(reg.ReadString(s, "NSC", {}), "40") << junk;
    }
    // A whole number out of range is still clamped on the way in, here to 254.
    reg.WriteIntegerAsString(s, kNodesToScanSetting, "1000");
    EXPECT_EQ(reg.ReadInteger(s, kNodesToScanSetting), 254);
    // Unbounded integers keep their value; a number beyond 32 bits is unreadable.
    reg.WriteInteger(s, "BIG", -70000);
    EXPECT_EQ(reg.ReadInteger(s, "BIG", 0), -70000);
    reg.WriteString(s, "HUGE", "99999999999");
    // 99999999999 does not fit in 32 bits, so the read gives the fallback 7.
    EXPECT_EQ(reg.ReadInteger(s, "HUGE", 7), 7);
}

// Open only reports whether the section exists. Failed Opens and Close must not create it, which
// is why the second Open is still false.
TEST_F(SettingsFixture, OpenTellsWhetherAKeyExistsWithoutCreatingIt)
{
    TReg reg(kSetupKeyPath, file());
    reg.setSection(QStringLiteral("PRG"));
    EXPECT_FALSE(reg.Open());
    reg.Close();
    EXPECT_FALSE(reg.Open());
    // Only an actual write creates the section, after which Open succeeds.
    reg.WriteBoolean(QStringLiteral("PRG"), QStringLiteral("L2"), true);
    EXPECT_TRUE(reg.Open());
    reg.Close();
    EXPECT_FALSE(reg.isOpen());
}

// A default ProgramFlags with a few fields changed; DefaultToLatestFirmware, which defaults to on,
// reads back true, and NodesToScan 500 is clamped to 254 on the round trip.
TEST_F(SettingsFixture, WrittenSettingsReadBack)
{
    ProgramFlags f;
    f.FactoryMode = true;
    f.ShowWelcomeScreen = false;
    f.L31 = true;
    f.NodesToScan = 500;
    WriteProgramSettings(f, file());
    const ProgramFlags back = ReadProgramSettings(file());
    EXPECT_TRUE(back.FactoryMode);
    EXPECT_FALSE(back.ShowWelcomeScreen);
    EXPECT_TRUE(back.L31);
    EXPECT_TRUE(back.DefaultToLatestFirmware);
    EXPECT_EQ(back.NodesToScan, 254);
}

// --- access passwords ----------------------------------------------------------------------------

TEST_F(SettingsFixture, BuiltInPasswordsAreAcceptedPerSetWithLetterCase)
{
    // Without stored hashes each set accepts only its built-in passwords. Matching is exact, so
    // letter case and a trailing space count. One password is accepted by both sets, and empty
    // text is refused.
    const struct {
        PasswordSet set;
        const char* typed;
        bool accepted;
    } cases[] = {
        {PasswordSet::Factory, "KTWDELTAGROUP9", true}, {PasswordSet::Factory, "KTW584920", true},
        {PasswordSet::Factory, "KTW7315", false},       {PasswordSet::Factory, "ktwdeltagroup9", false},
        {PasswordSet::Factory, "KTW584920 ", false},    {PasswordSet::Factory, "", false},
        {PasswordSet::Custom, "KTW7315", true},         {PasswordSet::Custom, "KTW584920", true},
        {PasswordSet::Custom, "KTWDELTAGROUP9", false}, {PasswordSet::Custom, "ktw7315", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAccessPassword(c.set, QString::fromLatin1(c.typed), file()), c.accepted) << c.typed;
}

TEST_F(SettingsFixture, StoredPasswordsAreSaltedHashesThatReplaceTheBuiltInOnes)
{
    // Storing a list for one set replaces that set's built-ins with salted argon2id hashes; the
    // plain texts never reach the file.
    ASSERT_TRUE(StoreAccessPasswords(PasswordSet::Factory, {"Service-2024", "KTW584920"}, file()));
    EXPECT_TRUE(CheckAccessPassword(PasswordSet::Factory, "Service-2024", file()));
    EXPECT_TRUE(CheckAccessPassword(PasswordSet::Factory, "KTW584920", file()));
    EXPECT_FALSE(CheckAccessPassword(PasswordSet::Factory, "KTWDELTAGROUP9", file()));
    EXPECT_FALSE(CheckAccessPassword(PasswordSet::Factory, "service-2024", file()));
    EXPECT_TRUE(CheckAccessPassword(PasswordSet::Custom, "KTW7315", file())); // the other set is untouched

    const QString text = fileText();
    EXPECT_FALSE(text.contains("Service-2024"));
    EXPECT_FALSE(text.contains("KTW584920"));
    EXPECT_TRUE(text.contains("$argon2id$"));
    // One stored hash per listed password, in this set only.
    const QStringList hashes = AccessPasswordHashes(PasswordSet::Factory, file());
    ASSERT_EQ(hashes.size(), 2);
    for (const QString& h : hashes)
        EXPECT_FALSE(h.contains("Service") || h.contains("KTW"));

    // The same password hashes differently every time (salted).
    EXPECT_NE(HashAccessPassword("KTW584920"), HashAccessPassword("KTW584920"));
    EXPECT_FALSE(VerifyAccessPassword("KTW584920", "KTW584920")); // clear text is no hash

    // An empty list goes back to the built-in passwords.
    ASSERT_TRUE(StoreAccessPasswords(PasswordSet::Factory, {}, file()));
    EXPECT_TRUE(CheckAccessPassword(PasswordSet::Factory, "KTWDELTAGROUP9", file()));
}

// A wrong password beeps once through the callback and shows one warning, with the dialog left
// unaccepted; the right one then accepts without another message.
TEST_F(SettingsFixture, PasswordDialogWarnsAndStaysOpenOnAWrongPassword)
{
    ScriptedPrompter prompter;
    int beeps = 0;
    PasswordDialogLogic dlg(PasswordSet::Custom, prompter, [&] { ++beeps; }, file());
    dlg.FormShow();
    EXPECT_FALSE(dlg.OkClick("ktw7315"));
    EXPECT_FALSE(dlg.accepted());
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompter.messages[0].text, "The password that you entered is not correct. Please try again.");
    EXPECT_TRUE(dlg.OkClick("KTW7315"));
    EXPECT_TRUE(dlg.accepted());
    EXPECT_EQ(prompter.messages.size(), 1u);
}

// --- the settings window's logic -----------------------------------------------------------------

TEST_F(SettingsFixture, FactoryModeNeedsThePasswordAndTakesEffectOnAccept)
{
    // The password callback records which set it is asked for and returns the current answer, so
    // the test decides per tick whether the dialog succeeds.
    ProgramFlags flags;
    ScriptedPrompter prompter;
    std::vector<PasswordSet> asked;
    bool answer = false;
    ProgramSettingsForm form(flags, prompter, [&](PasswordSet s) { asked.push_back(s); return answer; }, file());
    form.FormCreate();
    form.FormShow();

    EXPECT_FALSE(form.setBox("L15", true)); // password dialog cancelled
    EXPECT_FALSE(form.box("L15"));
    answer = true;
    EXPECT_TRUE(form.setBox("L15", true));
    EXPECT_TRUE(form.setBox("L30", true));
    // Three asks: the cancelled L15, the accepted L15 and L30, the last of which asks for the
    // Custom set.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], PasswordSet::Custom);
    EXPECT_FALSE(form.setBox("L15", false)); // unticking asks nothing
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(form.setBox("L15", true));
    EXPECT_FALSE(flags.FactoryMode); // only Accept changes the flags
    // SaveSetupClick copies the boxes into flags and the file; it returns false here because no
    // model question comes up.
    EXPECT_FALSE(form.SaveSetupClick());
    EXPECT_TRUE(flags.FactoryMode);
    // L30, ticked with the Custom password, becomes CustomMode on save.
    EXPECT_TRUE(flags.CustomMode);
    EXPECT_TRUE(ReadProgramSettings(file()).FactoryMode);
    EXPECT_TRUE(prompter.messages.empty());
}

// Ticking L1 and accepting asks the Yes/No model question once; the scripted Yes sets
// ForceStandardFirmware.
TEST_F(SettingsFixture, ChangedStandardSoftwareAsksForTheModelOnAcceptOnce)
{
    ProgramFlags flags;
    ScriptedPrompter prompter;
    ProgramSettingsForm form(flags, prompter, {}, file());
    form.FormCreate();
    form.FormShow();
    form.setBox("L1", true);
    prompter.answer(mbYes);
    EXPECT_TRUE(form.SaveSetupClick());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "Standard software setup has been changed, to activate this function select ZRV model. Proceed?");
    EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbNo);
    EXPECT_TRUE(flags.ForceStandardFirmware);

    // Showing the window again reloads the boxes from flags, so L1 no longer counts as changed and
    // nothing is asked.
    form.FormShow();
    EXPECT_FALSE(form.SaveSetupClick());
    EXPECT_EQ(prompter.messages.size(), 1u);

    // Identification switched the flag off in memory: showing the window stores that.
    flags.ForceStandardFirmware = false;
    form.FormShow();
    EXPECT_FALSE(form.box("L1A"));
    EXPECT_FALSE(ReadProgramSettings(file()).ForceStandardFirmware);
}

// While the welcome screen box L4 is ticked, L5 and L6 each show a note but stay ticked; once L4
// is unticked, ticking L5 shows nothing.
TEST_F(SettingsFixture, WelcomeScreenNotesAndTheNodeField)
{
    ProgramFlags flags;
    ScriptedPrompter prompter;
    ProgramSettingsForm form(flags, prompter, {}, file());
    form.FormCreate();
    form.FormShow();
    EXPECT_TRUE(form.setBox("L5", true)); // the box stays ticked
    EXPECT_TRUE(form.setBox("L6", true));
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts()[0], "Uncheck the welcome screen option for the startup questions to work!");
    EXPECT_EQ(prompter.texts()[1], "Please uncheck the welcome screen option for this option to work!");
    form.setBox("L4", false);
    form.setBox("L5", true);
    EXPECT_EQ(prompter.texts().size(), 2);

    const struct {
        const char* typed;
        const char* kept;
    } exits[] = {{"0", "1"}, {"999", "254"}, {"", "1"}, {"-4", "1"}, {"1.5", "1.5"}, {"30", "30"}};
    for (const auto& e : exits)
        EXPECT_EQ(NodeFieldExitText(e.typed), e.kept) << e.typed;
    // The key filter admits digits and the dot, so 1.5 can be typed at all.
    EXPECT_TRUE(NodeFieldKeyAllowed(u'7'));
    EXPECT_TRUE(NodeFieldKeyAllowed(u'.'));
    EXPECT_FALSE(NodeFieldKeyAllowed(u'a'));

    form.setNodeText("40");
    form.SaveSetupClick();
    EXPECT_EQ(flags.NodesToScan, 40);
    form.FormShow();
    form.setNodeText("1.5");
    form.SCANNODEExit();
    EXPECT_EQ(form.nodeText(), "1.5");
    // 1.5 reaches the save as typed; it is ignored there and NSC keeps 40.
    form.SaveSetupClick();
    EXPECT_EQ(flags.NodesToScan, 40); // not a whole number: NSC keeps what it had
    // L4 unticked and L5 ticked earlier reach the flags on save as ShowWelcomeScreen off and
    // StartupQuestions on.
    EXPECT_FALSE(flags.ShowWelcomeScreen);
    EXPECT_TRUE(flags.StartupQuestions);
}

// The file holds user names and password hashes: only its owner may read it, whatever the umask,
// and a file an older version left readable is narrowed. Modes are read back with stat.
TEST_F(SettingsFixture, TheSettingsFileIsPrivateToItsOwner)
{
    // Keeps only the permission bits; -1 when stat fails, which no 0600 check would accept.
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // With a zero umask, a new file would be created with whatever mode the store asks for, so a
    // 0600 result shows the store sets the mode itself.
    const mode_t oldMask = ::umask(0);
    {
        TReg reg(kSetupKeyPath, file());
        reg.WriteString(QStringLiteral("PRG"), QStringLiteral("L1A"), QStringLiteral("1"));
    }
    ::umask(oldMask);
    EXPECT_EQ(modeOf(file()), 0600);
    EXPECT_TRUE(fileText().contains(QStringLiteral("L1A=1")));

    // A file left 0644: reading alone narrows it, and the value written next keeps the mode.
    const QString old = dir.filePath(QStringLiteral("old.ini"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SOFTWARE]\nQUELLARIN\\ZRV\\SETUP\\PRG\\L15=1\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
    // A plain read of the 0644 file must already narrow it to 0600.
    EXPECT_TRUE(TReg(kSetupKeyPath, old).ReadBoolean(QStringLiteral("PRG"), QStringLiteral("L15"), false));
    EXPECT_EQ(modeOf(old), 0600);
    {
        TReg reg(kSetupKeyPath, old);
        reg.WriteString(QStringLiteral("PRG"), QStringLiteral("L2"), QStringLiteral("1"));
    }
    EXPECT_EQ(modeOf(old), 0600);

    // Reading a store that does not exist creates nothing.
    const QString none = dir.filePath(QStringLiteral("none.ini"));
    // The read falls back to false and leaves no file behind.
    EXPECT_FALSE(TReg(kSetupKeyPath, none).ReadBoolean(QStringLiteral("PRG"), QStringLiteral("L2"), false));
    EXPECT_FALSE(QFile::exists(none));
}

/*
 * Maps INI value names to boolean members of ProgramFlags, then loads and stores those flags
 * through TReg, checks the node-count field, and runs the settings form. The form keeps two
 * copies. m_flags holds the live settings, and m_boxes holds the ticked state being edited, which
 * reaches m_flags only when SaveSetupClick writes it to the store and reads it back. The expected
 * order is FormCreate, then FormShow, then any number of setBox calls, then SaveSetupClick. The
 * L15 and L30 boxes can only be ticked through the password callback.
 */
#include "program_settings.h"

namespace zrv {

namespace {

// Builds one descriptor. The control name falls back to the value name, so an entry can be found
// by either name: "L1A" can also be found as "L1". Value and control names are read as Latin-1,
// and caption and hint as UTF-8.
ProgramSettingDescriptor d(const char* value, bool def, bool ProgramFlags::*flag, int page, const char* caption,
                           const char* hint = "", const char* control = nullptr)
{
    return ProgramSettingDescriptor{TKeyValueSettings_Boolean{def, QString::fromLatin1(value)}, flag,
                                    QString::fromLatin1(control ? control : value), QString::fromUtf8(caption),
                                    QString::fromUtf8(hint), page};
}

} // namespace

const std::vector<ProgramSettingDescriptor>& ProgramSettingDescriptors()
{
    using F = ProgramFlags;
    // The function-local static is built once, on the first call, and never changes, so pointers
    // that FindProgramSetting returns into it stay valid. Entries with page 0 have no title in
    // ProgramSettingsPageTitle.
    static const std::vector<ProgramSettingDescriptor> table = {
        d("L1A", false, &F::ForceStandardFirmware, 1, "Standard software",
          "Software works independent from firmware revision", "L1"),
        d("L3", false, &F::AutoScanAfterOnline, 1, "Automatically scan for ZRV type after going online",
          "Automatically scan type after going online"),
        d("L27", false, &F::CheckLimitsOnRead, 1, "Check parameter limits during read operation",
          "Verify parameter limits during read operation"),
        d("L32", true, &F::DefaultToLatestFirmware, 1, "Default to lastest standard software on startup"),
        d("L4", true, &F::ShowWelcomeScreen, 2, "Show welcome screen at program startup",
          "Select to show welcome message during startup of this program"),
        d("L5", false, &F::StartupQuestions, 2, "Startup questions (e.g. ZRV connected, etc.)",
          "Ask startup questions"),
        d("L6", false, &F::OpenVisualSetupFirst, 2, "Open Visual setup screen first after startup",
          "Open visual programming window during startup"),
        d("L26", true, &F::OfferBackupAfterOnline, 2, "Program shows backup option after going online",
          "Program will ask the user to make a backup copy of the setting after going online"),
        d("L7", true, &F::OverviewAfterRead, 3,
          "Open parameter overview window after reading parameters from the ZRV",
          "Open overview window after reading all parameters"),
        d("L8", true, &F::UserInfoAfterLoad, 3, "Open user information screen after a file has been loaded",
          "Open user information screen automatically (only when file contains information)"),
        d("L13", true, &F::OverviewAfterLoad, 3, "Open parameter overview after a file has been loaded",
          "Open parameter overview after a parameter file has been loaded."),
        d("L2", false, &F::ConfirmStarterWrite, 3, "Parameter change confirmation (ZRV)",
          "Confirmation before parameters are changed in memory."),
        d("L20", false, &F::ConfirmProgramChange, 3, "Parameter change confirmation (Program)",
          "Confirmation before parameters are changed in program memory."),
        d("L12", true, &F::ShowScanResults, 3, "Show information dialog window after automatic ZRV scan",
          "Check to show automatic scan dialog window."),
        d("L22", false, &F::IgnoreCommErrors, 3, "Ignore parameter communication errors",
          "Check to ignore parameters errors."),
        d("L15", false, &F::FactoryMode, 3, "Factory mode", "Allow editing of advanced parameters"),
        d("L30", false, &F::CustomMode, 3, "Custom mode"),
        d("L28", true, &F::KeypadWarning, 4, "Show warning when activating the HMI / Keypad"),
        d("L16", false, &F::L16, 4, ""),
        d("L9", false, &F::L9, 0, ""),
        d("L14", false, &F::L14, 0, ""),
        d("L31", false, &F::L31, 0, ""),
    };
    return table;
}

const ProgramSettingDescriptor* FindProgramSetting(const QString& name)
{
    // Linear search where the first match on key name or control name wins.
    for (const auto& s : ProgramSettingDescriptors())
        if (s.setting.KeyName == name || s.control == name)
            return &s;
    return nullptr;
}

QString ProgramSettingsPageTitle(int page)
{
    // Page 0 and any unlisted page number give an empty title.
    switch (page) {
    case 1: return QStringLiteral("ZRV Software/Network");
    case 2: return QStringLiteral("Program Startup");
    case 3: return QStringLiteral("Parameter Edit/Overview");
    case 4: return QStringLiteral("Keypad Control");
    default: return QString();
    }
}

ProgramFlags ReadProgramSettings(const QString& iniFile)
{
    // An empty file name selects the TReg default file, the same rule the form constructor
    // applies.
    const TReg reg(kSetupKeyPath, iniFile.isEmpty() ? TReg::defaultFileName() : iniFile);
    ProgramFlags f;
    // Each descriptor flag gets the stored value, or the default in its TKeyValueSettings_Boolean.
    for (const auto& s : ProgramSettingDescriptors())
        f.*(s.flag) = reg.ReadBoolean(kProgramSettingsSection, s.setting);
    // The node count is not in the descriptor table, so it is read on its own as an integer.
    f.NodesToScan = reg.ReadInteger(kProgramSettingsSection, kNodesToScanSetting);
    return f;
}

void WriteProgramSettings(const ProgramFlags& f, const QString& iniFile)
{
    TReg reg(kSetupKeyPath, iniFile.isEmpty() ? TReg::defaultFileName() : iniFile);
    for (const auto& s : ProgramSettingDescriptors())
        reg.WriteBoolean(kProgramSettingsSection, s.setting, f.*(s.flag));
    reg.WriteInteger(kProgramSettingsSection, kNodesToScanSetting, f.NodesToScan);
}

bool NodeFieldKeyAllowed(QChar key)
{
    // Allows digits, '-', '.', and code 8 (backspace in ASCII), so the field can still be edited;
    // range checks wait until the field is left.
    return (key >= u'0' && key <= u'9') || key == u'-' || key == u'.' || key == QChar(8);
}

QString NodeFieldExitText(const QString& text)
{
    // Clamps on exit: empty, "0" and "-3" all become "1", and anything above MaxValue becomes
    // MaxValue. Text that does not parse as a whole number is returned unchanged.
    if (text.isEmpty())
        return QStringLiteral("1");
    std::int32_t n = 0;
    if (!TReg::parseWholeNumber(text, n))
        return text;
    if (n <= 0)
        return QStringLiteral("1");
    if (n > kNodesToScanSetting.MaxValue)
        return QString::number(kNodesToScanSetting.MaxValue);
    return text;
}

ProgramSettingsForm::ProgramSettingsForm(ProgramFlags& flags, Prompter& prompter, PasswordAsker askPassword,
                                         const QString& iniFile)
    : m_flags(flags), m_prompter(prompter), m_askPassword(std::move(askPassword)),
      m_iniFile(iniFile.isEmpty() ? TReg::defaultFileName() : iniFile)
{
}

void ProgramSettingsForm::FormCreate()
{
    // Loads the stored settings and starts the boxes from them.
    m_flags = ReadProgramSettings(m_iniFile);
    m_boxes = m_flags;
    m_nodeText = QString::number(m_flags.NodesToScan);
}

void ProgramSettingsForm::FormShow()
{
    // While m_loading is set, setBox skips its prompts and password checks.
    m_loading = true;
    TReg reg(kSetupKeyPath, m_iniFile);
    const auto* standard = FindProgramSetting(QStringLiteral("L1A"));
    // Identification may have switched the flag off in memory; the store follows it.
    if (reg.ReadBoolean(kProgramSettingsSection, standard->setting) != m_flags.ForceStandardFirmware)
        reg.WriteBoolean(kProgramSettingsSection, standard->setting, m_flags.ForceStandardFirmware);
    // Only the boxes and NodesToScan are refreshed from the store; the other members of m_flags
    // keep their in-memory values.
    const ProgramFlags stored = ReadProgramSettings(m_iniFile);
    for (const auto& s : ProgramSettingDescriptors())
        m_boxes.*(s.flag) = stored.*(s.flag);
    // Remembers the shown standard-software state so SaveSetupClick can tell whether the user
    // changed it.
    m_standardAsShown = m_boxes.ForceStandardFirmware;
    m_nodeText = QString::number(stored.NodesToScan);
    m_flags.NodesToScan = stored.NodesToScan;
    m_loading = false;
}

bool ProgramSettingsForm::box(const QString& valueName) const
{
    // An unknown name reads as unticked.
    const auto* s = FindProgramSetting(valueName);
    return s && m_boxes.*(s->flag);
}

bool ProgramSettingsForm::setBox(const QString& valueName, bool ticked)
{
    const auto* s = FindProgramSetting(valueName);
    if (!s)
        return false;
    m_boxes.*(s->flag) = ticked;
    // Unticking, or any change made while loading, happens silently.
    if (m_loading || !ticked)
        return ticked;
    const QString& name = s->setting.KeyName;
    // The L5 and L6 notices only inform the user; the box stays ticked.
    if (name == u"L5" && m_boxes.ShowWelcomeScreen)
        m_prompter.information(QStringLiteral("Uncheck the welcome screen option for the startup questions to work!"));
    else if (name == u"L6" && m_boxes.ShowWelcomeScreen)
        m_prompter.information(QStringLiteral("Please uncheck the welcome screen option for this option to work!"));
    else if (name == u"L15" || name == u"L30") {
        // Factory or custom mode stays ticked only if a password callback exists and accepts;
        // otherwise the box is reverted. The return value gives the resulting state so the caller
        // can show it.
        const PasswordSet set = name == u"L15" ? PasswordSet::Factory : PasswordSet::Custom;
        if (!m_askPassword || !m_askPassword(set))
            m_boxes.*(s->flag) = false;
    }
    return m_boxes.*(s->flag);
}

bool ProgramSettingsForm::SaveSetupClick()
{
    // Writes every box, then the node text as entered.
    TReg reg(kSetupKeyPath, m_iniFile);
    for (const auto& s : ProgramSettingDescriptors())
        reg.WriteBoolean(kProgramSettingsSection, s.setting, m_boxes.*(s.flag));
    // A node count that is not a whole number is not stored.
    reg.WriteIntegerAsString(kProgramSettingsSection, kNodesToScanSetting, m_nodeText);
    // Closes the store before it is read back below.
    reg.Close();

    // m_flags is replaced by what the store now holds, so a node count that was not stored keeps
    // its previous value.
    m_flags = ReadProgramSettings(m_iniFile);
    m_boxes = m_flags;
    // Returns false when the standard-software flag did not change since it was shown. Otherwise
    // the new state is recorded and the result is true only if the user answers Yes.
    if (m_boxes.ForceStandardFirmware == m_standardAsShown)
        return false;
    m_standardAsShown = m_boxes.ForceStandardFirmware;
    return m_prompter.message(MsgKind::Warning,
                              QStringLiteral("Standard software setup has been changed, to activate this "
                                             "function select ZRV model. Proceed?"),
                              mbYes | mbNo)
        == mbYes;
}

} // namespace zrv

#pragma once
// The program settings (key "SOFTWARE\QUELLARIN\ZRV\SETUP", section "PRG") as one table of
// descriptors, their reading into the program-wide flags at start-up, and the logic of the
// "Program Properties" window without its widgets.
#include "access_password.h"
#include "project_state.h"
#include "prompter.h"
#include "settings_store.h"

#include <QString>
#include <functional>
#include <vector>

namespace zrv {

inline const QString kProgramSettingsSection = QStringLiteral("PRG");
inline const TKeyValueSettings_Integer kNodesToScanSetting{16, 1, 254, QStringLiteral("NSC")};

// Other values under the setup key that belong to other screens.
inline const QString kSearchHistorySection = QStringLiteral("FHIS");
inline const TKeyValueSettings_String kLastSearchTextSetting{QString(), QStringLiteral("SF")};
inline const QString kProgramInfoSection = QStringLiteral("PROGRAM");
inline const TKeyValueSettings_String kInstallPathSetting{QString(), QStringLiteral("INSTALLPATH")};
inline const TKeyValueSettings_String kVersionSetting{QString(), QStringLiteral("VERSION")};

// Pages of the window: 1 "ZRV Software/Network", 2 "Program Startup", 3 "Parameter Edit/Overview",
// 4 the hidden "Keypad Control" page; 0 for settings that have no box.
struct ProgramSettingDescriptor {
    TKeyValueSettings_Boolean setting; // value name and default
    bool ProgramFlags::*flag;
    QString control;                   // the check box ("L1" stores "L1A")
    QString caption;
    QString hint;
    int page = 0;
};

// Every Boolean program setting, in window order.
const std::vector<ProgramSettingDescriptor>& ProgramSettingDescriptors();
// The descriptor of a value name ("L15") or of a control name ("L1"), or nullptr.
const ProgramSettingDescriptor* FindProgramSetting(const QString& name);
QString ProgramSettingsPageTitle(int page);

// Reads every program setting with its default; the node count clamped to 1..254.
// iniFile empty: the user's settings file.
ProgramFlags ReadProgramSettings(const QString& iniFile = QString());
// Writes every setting of flags (the node count clamped).
void WriteProgramSettings(const ProgramFlags& flags, const QString& iniFile = QString());

// The node field: keystrokes it takes, and the text it keeps on leaving ("" and 0 or less give
// "1", above 254 gives "254", anything else stays as typed).
bool NodeFieldKeyAllowed(QChar key);
QString NodeFieldExitText(const QString& text);

// "Program Properties" (TPSetup) without its widgets. The window shows boxes() and nodeText(),
// forwards each tick to setBox and the buttons to Accept / Cancel.
class ProgramSettingsForm {
public:
    // Asks the password of a set (the password dialog); true when accepted.
    using PasswordAsker = std::function<bool(PasswordSet)>;

    ProgramSettingsForm(ProgramFlags& flags, Prompter& prompter, PasswordAsker askPassword,
                        const QString& iniFile = QString());

    // Creation at start-up: every setting read into the flags.
    void FormCreate();
    // Shown: the stored "L1A" follows ForceStandardFirmware when identification switched it off;
    // the boxes and the node field are loaded from the store.
    void FormShow();
    // A box ticked or unticked by the user; returns the state the box ends in (a refused password
    // unticks it again). Notes about the welcome screen are shown through the prompter.
    bool setBox(const QString& valueName, bool ticked);
    bool box(const QString& valueName) const;
    const ProgramFlags& boxes() const { return m_boxes; }

    QString nodeText() const { return m_nodeText; }
    void setNodeText(const QString& text) { m_nodeText = text; }
    // Leaving the node field.
    void SCANNODEExit() { m_nodeText = NodeFieldExitText(m_nodeText); }

    // "&Accept": writes the boxes and (when a whole number) the node count, reads the flags back.
    // Returns true when the user asked to open the model and firmware selection now.
    bool SaveSetupClick();
    // "&Cancel": nothing is written; the flags keep their values.
    void CancelSetupClick() {}

private:
    ProgramFlags& m_flags;
    Prompter& m_prompter;
    PasswordAsker m_askPassword;
    QString m_iniFile;
    ProgramFlags m_boxes;
    QString m_nodeText;
    bool m_loading = false;
    bool m_standardAsShown = false;
};

} // namespace zrv

#pragma once
// The one project every view works on, and the program-wide flags read from the settings.
#include "records.h"

#include <QString>
#include <array>

namespace zrv {

inline constexpr int kInfoLines = 20;

struct ProjectState {
    int FirmwareIndex = 0;
    std::uint16_t FlashNumber = 0;
    int ModelNumber = 0;
    int ModelIndex = 0;
    std::uint8_t ControlModeColumn = 0;
    std::uint8_t NodeAddress = 247;
    bool Online = false;
    bool ProjectModified = false;
    bool NetworkLink = false; // the link is multi-drop (kept here so the status strip can say so)
    QString ProjectName;
    QString UserName;
    std::array<INFO_REC, kInfoLines> ProjectInfo{};
    std::array<INFO_REC, kInfoLines> ReportInfo{};
    QString ProjectFileName;
    QString ProgramFolder;
    QString TempFolder;
    QString StartupFileName;
    // The starter the last comparison read (series and firmware as identified), for the
    // "Compare to:" block of the comparison report.
    QString CompareSeries;
    QString CompareFirmware;
};

// Program-settings flags that the catalogue and the start-up consult.
struct ProgramFlags {
    bool ForceStandardFirmware = false;   // "L1A"
    bool FactoryMode = false;             // "L15"
    bool CustomMode = false;              // "L30"
    bool DefaultToLatestFirmware = true;  // "L32"
    // The other program settings (section "PRG"), named by what they switch; the value name
    // of each is in the comment. See program_settings.h for the table that reads and writes them.
    bool AutoScanAfterOnline = false;     // "L3"
    bool CheckLimitsOnRead = false;       // "L27"
    int NodesToScan = 16;                 // "NSC", 1..254
    bool ShowWelcomeScreen = true;        // "L4"
    bool StartupQuestions = false;        // "L5"
    bool OpenVisualSetupFirst = false;    // "L6"
    bool OfferBackupAfterOnline = true;   // "L26"
    bool OverviewAfterRead = true;        // "L7"
    bool UserInfoAfterLoad = true;        // "L8"
    bool OverviewAfterLoad = true;        // "L13"
    bool ConfirmStarterWrite = false;     // "L2"
    bool ConfirmProgramChange = false;    // "L20"
    bool ShowScanResults = true;          // "L12"
    bool IgnoreCommErrors = false;        // "L22"
    bool KeypadWarning = true;            // "L28"
    bool L9 = false;                      // stored only
    bool L14 = false;                     // stored only
    bool L16 = false;                     // stored only
    bool L31 = false;                     // stored only
};

} // namespace zrv

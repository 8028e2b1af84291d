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
};

// Program-settings flags that the catalogue and the start-up consult.
struct ProgramFlags {
    bool ForceStandardFirmware = false;
    bool FactoryMode = false;
    bool CustomMode = false;
    bool DefaultToLatestFirmware = true;
};

} // namespace zrv

#pragma once
// The main window's commands: their ids, and in one table each one's object name, caption,
// hint, icon and keys. The window makes an action of each row; the ribbon, the file view and
// the features refer to them by id.
#include <span>

namespace zrv {

enum class Cmd : int {
    New, Open, Save, SaveAs, ProjectInfo,
    Online, ModelVersion, CommunicationSetup, Read, Write,
    ViewWelcome, ViewParameters, ViewHelp, ViewVisual,
    Parameters, VisualSetup, ParameterReport, ModifiedParameters, StartupWizard,
    Compare, CompareFile, Restore, Email, Export, Search,
    TrendRecorder, MonitorPanel, Diagnostics,
    SubmitWarranty,
    HelpContents, CheckForUpdates,
    NetworkGo, ScanNetwork,
    Print, Properties, Quit,
    DeviceParameterView, LoadBackup, LastTrip, MotorFlaSetting, UpdateSoftware,
    NetworkTree,
    Undo, Redo,
    Count
};

struct CommandInfo {
    Cmd cmd;
    const char* name;    // object name: the handler name where the program has one
    const char* caption;
    const char* hint;    // empty: the caption
    const char* icon;
    const char* shortcut;
};

// One row per command.
std::span<const CommandInfo> commandTable();

} // namespace zrv

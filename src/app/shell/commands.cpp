/*
 * Holds the constant table of the main window's commands, one row per Cmd id, and hands it out as
 * a span. Each row carries its own Cmd, so a user of the table can match rows by that field. Rows
 * with an empty caption or hint keep them empty here, and several rows share one icon name, for
 * example "parameters", "help", "visual", "update" and "scan". Only Open, Save, SaveAs, Undo and
 * Redo have keys.
 */
#include "commands.h"

#include <iterator>

namespace zrv {

namespace {
// Captions of the "%p1%" commands are set afterwards from their templates.
constexpr CommandInfo kCommands[] = {
    {Cmd::New, "NewClick", "&New", "Start a new project", "new", ""},
    {Cmd::Open, "OpenClick", "&Open", "Open an existing project", "open", "Ctrl+O"},
    {Cmd::Save, "SaveClick", "&Save", "Save current project", "save", "Ctrl+S"},
    {Cmd::SaveAs, "SaveAsClick", "Save As...", "Save current project under a different name", "save_as", "Ctrl+Shift+S"},
    {Cmd::ProjectInfo, "ProjectInfoClick", "Project &Info", "View/Edit project information", "project_info", ""},
    {Cmd::Online, "OLNClick", "OFF&LINE", "Click here to go Online!", "offline", ""},
    {Cmd::ModelVersion, "ModelVersionClick", "", "", "version", ""},
    {Cmd::CommunicationSetup, "SerialSetup1Click", "", "", "comm", ""},
    {Cmd::Read, "Readsettingsfromdrive1Click", "", "", "read", ""},
    {Cmd::Write, "WriteClick", "", "", "write", ""},
    {Cmd::ViewWelcome, "ViewWelcomeClick", "Welcome", "", "welcome", ""},
    {Cmd::ViewParameters, "ViewParametersClick", "Parameters", "", "parameters", ""},
    {Cmd::ViewHelp, "ViewHelpClick", "Help", "View Help Documents", "help", ""},
    {Cmd::ViewVisual, "ViewVisualClick", "Visual Setup", "", "visual", ""},
    {Cmd::Parameters, "MemorySettings1Click", "Parameters", "Parameter Overview", "parameters", ""},
    {Cmd::VisualSetup, "VisualSetupClick", "Visual Setup", "Show Terminal Representation", "visual", ""},
    {Cmd::ParameterReport, "ParameterReportClick", "Parameter Report", "Preview active parameter overview", "report", ""},
    {Cmd::ModifiedParameters, "ModifiedParametersClick", "Modified Parameters", "", "modified", ""},
    {Cmd::StartupWizard, "QuickSetupClick", "Basic Startup Wizard", "", "wizard", ""},
    {Cmd::Compare, "CompareClick", "", "", "compare", ""},
    {Cmd::CompareFile, "CompareFileClick", "", "", "compare_file", ""},
    {Cmd::Restore, "RestoreDefaultClick", "Restore", "", "restore", ""},
    {Cmd::Email, "EmailClick", "E-&mail", "Email active parameter overview", "email", ""},
    {Cmd::Export, "ExportClick", "&Export", "", "export", ""},
    {Cmd::Search, "SearchClick", "Search", "", "search", ""},
    {Cmd::TrendRecorder, "TrendRecorderClick", "Trend Recorder", "Open trend recorder", "trend", ""},
    {Cmd::MonitorPanel, "MonitorPanelClick", "Monitor Panel", "Open monitor panel", "monitor", ""},
    {Cmd::Diagnostics, "DiagnosticsClick", "Diagnostics", "Open diagnostics panel", "diagnostics", ""},
    {Cmd::SubmitWarranty, "SubmitWarrantyClick", "Submit Warranty", "", "warranty", ""},
    {Cmd::HelpContents, "HelpContentsClick", "Help Contents", "Help and documentation", "help", ""},
    {Cmd::CheckForUpdates, "CheckForUpdatesClick", "Check for updates", "", "update", ""},
    {Cmd::NetworkGo, "NetworkGoClick", "Go!", "", "go", ""},
    {Cmd::ScanNetwork, "ScanNetworkClick", "Scan Network", "", "scan", ""},
    {Cmd::Print, "PrintClick", "Print", "", "print", ""},
    {Cmd::Properties, "PropertiesClick", "Properties", "", "properties", ""},
    {Cmd::Quit, "QuitProgram1Click", "E&xit", "End the program", "exit", ""},
    {Cmd::DeviceParameterView, "DeviceParameterViewClick", "", "", "parameters", ""},
    {Cmd::LoadBackup, "LoadBackupClick", "Load Backup", "", "backup", ""},
    {Cmd::LastTrip, "LastTripClick", "Last Trip", "", "", ""},
    {Cmd::MotorFlaSetting, "MotorFlaClick", "F01 Motor FLA", "Click here to view or modify setting", "", ""},
    {Cmd::UpdateSoftware, "UpdateAvailableClick", "Update Available", "Click here to update software", "update", ""},
    {Cmd::NetworkTree, "NetworkTreeClick", "Network Tree", "The scanned nodes: quick scan, back up all nodes, audit", "scan", ""},
    {Cmd::Undo, "UndoClick", "&Undo", "Undo the last parameter edit", "undo", "Ctrl+Z"},
    {Cmd::Redo, "RedoClick", "Re&do", "Redo the parameter edit undone", "redo", "Ctrl+Shift+Z"},
};
// The check compares counts only: adding a Cmd without a row, or a row without a Cmd, stops the
// build, but rows out of enum order or one id listed twice in place of another pass unnoticed.
static_assert(std::size(kCommands) == static_cast<std::size_t>(Cmd::Count), "every command has its row");
} // namespace

// The array has static storage, so the span stays valid for the whole run; the array converts to
// the span implicitly.
std::span<const CommandInfo> commandTable() { return kCommands; }

} // namespace zrv

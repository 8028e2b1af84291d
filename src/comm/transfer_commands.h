#pragma once
// The main window's transfer commands (Read from drive, Read, Write to drive, Compare project
// and Compare file with drive, the backup after going online, "Go!" on a node's parameters):
// the checks of link, node, firmware and model with their exact questions, then the transfer.
// zrv-cli runs the same commands; the windows answer TransferHooks.
#include "identification.h"
#include "network_scan.h"
#include "serial_setup.h"
#include "transfer.h"

#include <QString>

namespace zrv {

class ParameterFileCommands;

namespace cmdmsg {
inline const QString ReadOffline =
    QStringLiteral("You are currently offline, please go online to read all parameters from the ZRV.");
inline const QString ReadNotConnected = QStringLiteral(
    "You are currently not connected to the ZRV.\r\rPlease establish communication in order to read all parameters.");
inline const QString WriteOffline =
    QStringLiteral("You are currently offline, please go online to write the parameters to the ZRV.");
inline const QString CompareOffline = QStringLiteral("You are currently offline, please go online to compare ZRV parameters.");
inline const QString UnableToCommunicate = QStringLiteral("Unable to communicate with the ZRV.");
inline const QString FirmwareNotSupported = QStringLiteral("Firmware Version not supported by program.");
inline const QString ModelNotSupported = QStringLiteral("ZRV model not supported by program.");
inline const QString OverwriteQuestion = QStringLiteral("Overwrite ZRV settings?");
inline const QString WriteFirmwareMismatch =
    QStringLiteral("Firmware Version does not match active Firmware Version selected in program.\r\r");
inline const QString WriteFirmwareRefused =
    WriteFirmwareMismatch + QStringLiteral("To download parameters to the ZRV the Firmware Version has to match.");
inline const QString WriteFirmwareQuestion = WriteFirmwareMismatch + QStringLiteral("Proceed anyway?");
inline const QString CompareFirmwareRefused = QStringLiteral(
    "Firmware Version does not match Firmware Version selected in Program. Please use ZRV setup to change Firmware "
    "Version.");
inline const QString CompareFirmwareQuestion =
    QStringLiteral("Firmware Version does not match Firmware Version selected in Program! Proceed anyway?");
inline const QString CompareFirmwareNewer = QStringLiteral(
    "Firmware Version does not match Firmware Version selected in program. Please use ZRV setup to change Firmware "
    "Version.");
inline const QString BackupFirmwareMismatch = QStringLiteral(
    "Firmware Version does not match Firmware Version selected in Program!, use ZRV Setup to change Firmware Version.");
inline const QString CompareFileCaption = QStringLiteral("Open ZRV File");
inline const QString CompareFileFilter = QStringLiteral("ZRV Program Files (*.ZRVS)");
inline const QString CompareFileTitlePrefix = QStringLiteral("ZRV Software: ");
} // namespace cmdmsg

// What the commands need from the windows. Every default does nothing (or answers "no").
class TransferHooks {
public:
    virtual ~TransferHooks() = default;
    // The communication setup window, shown modally (the command continues when it closes).
    virtual void openCommunicationSetup() {}
    // The scan command (the scan window, modal).
    virtual void scanNetwork() {}
    // The model and firmware selection window, modal; true when it was accepted.
    virtual bool showSelectionWindow() { return false; }
    virtual void refreshStatus() {}
    // The dependent values of the working column (full-load-current limits).
    virtual void refreshDependentValues() {}
    virtual void refreshParameterViews() {}
    // The parameter overview ("Parameters (Program memory)").
    virtual void openOverview() {}
    // The parameter screen with the comparison view (project and ReadColumn side by side).
    virtual void showComparison() {}
    virtual void setWindowTitle(const QString& title) { Q_UNUSED(title); }
    virtual void addRecentDocument(const QString& path) { Q_UNUSED(path); }
    // The Save As flow of the parameter file; true when saved.
    virtual bool saveProjectAs() { return false; }
};

class TransferCommands {
public:
    TransferCommands(ParameterTransfer& transfer, TransferHooks& hooks);

    void setPicker(NetworkNodePicker* picker) { m_picker = picker; }
    // The file half of the backup after going online.
    void setFileCommands(ParameterFileCommands* files) { m_files = files; }

    // "Select the node": on a multi-drop link, a scan when none was made (after asking) and a
    // node picked in the network tree, which becomes the node address. False: stop.
    bool SelectNode();

    // Read from drive: the project takes the starter's firmware and model and its values.
    bool Readsettingsfromdrive1Click();
    // Read (Ctrl+Alt+V): the same without opening the setup window; rebuilds only when the
    // starter's firmware or model differ from the project's.
    bool DriveSettings1Click();
    // Write to drive.
    bool Writesettingstodrive1Click();
    // Compare the project with the drive: the starter's values into ReadColumn, then the view.
    bool Programsettingstodrive1Click();
    // Compare a parameter file with the drive: the file becomes the project, then as above.
    bool CompareFiletodrive1Click();
    // The backup after going online (the backup window's "Yes").
    bool BackupAfterGoingOnline();
    // Its read: identify, check the firmware, read every parameter, take the identification and
    // the values over. The desktop program's backup window saves the file itself.
    bool ReadStarterForBackup();
    // "Go!" on "NNN: Parameters" (the node address is already set): identify, select the
    // starter's firmware, read and take over, open the overview.
    bool ReadNodeParameters();

    ParameterTransfer& transfer() { return m_transfer; }

private:
    // Identifies the starter at the selected node; says "unable to communicate" when it cannot.
    bool identifyStarter();
    // After the identification of Read from drive: select the starter's firmware and model,
    // rebuild, read; the project comes back as it was when the read fails.
    bool readIdentified(bool rebuildAlways, bool overviewAlways);
    bool comparison();
    // A read that takes the starter's values over replaces unsaved edits: they are offered for
    // saving first, as New and Open do. False: the user kept them (Abort, or Save As cancelled).
    bool offerToSaveBeforeReplacing();

    ParameterTransfer& m_transfer;
    TSerialSetup& m_link;
    ModelSelection& m_selection;
    Project& m_project;
    Prompter& m_prompter;
    TransferHooks& m_hooks;
    NetworkNodePicker* m_picker = nullptr;
    ParameterFileCommands* m_files = nullptr;
};

} // namespace zrv

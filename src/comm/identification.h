#pragma once
// The model and firmware selection ("Selection" dialog, TCtrlMeth) without its widgets, and the
// identification of the connected starter from the firmware code it reports
// (scandriveprocedure). The dialog shows firmwareItems()/modelItems() with the shown items
// selected and forwards its buttons to the Click methods; the transfer, the network "Go!" and
// the connection question identify through scandriveprocedure(1).
#include "project.h"
#include "prompter.h"
#include "serial_setup.h"

#include <QString>
#include <QStringList>

namespace zrv {

namespace selmsg {
inline const QString Caption = QStringLiteral("Selection");
inline const QString ModelListLabel = QStringLiteral("ZRV Selection");
inline const QString FirmwareListLabel = QStringLiteral("Firmware Version");
inline const QString NotAZrv = QStringLiteral("The device connected is not a ") + QStringLiteral("ZRV")
    + QStringLiteral(".\r\rThis software can only be used in combination with a ") + QStringLiteral("ZRV")
    + QStringLiteral(".");
inline const QString FirmwareNotSupported = QStringLiteral("Firmware Version not supported by program.");
inline const QString TypeNotSupported = QStringLiteral("ZRV type not supported by program.");
inline const QString NoFirmware = QStringLiteral("No Firmware Version Available!");
inline const QString NoModels = QStringLiteral("No ZRV Models Available!");
inline const QString ModelChanged = QStringLiteral(
    "The ZRV model has been changed, the program will now setup the software to work with the selected model.\r\rProceed?");
inline const QString FirmwareChanged = QStringLiteral(
    "The ZRV firmware has been changed, the program will now setup the software to work with the selected "
    "firmware.\r\rProceed?");
inline const QString NotConnected = QStringLiteral(
    "You are currently not connected to a ZRV.\r\rWould you like to setup and establish communication with the ZRV?");
inline const QString HelpTopic = QStringLiteral("Selecting_Device_Type");
} // namespace selmsg

// The firmware of the starter at a node, as an identification would select its row (the standard
// row while "Force standard firmware" holds), read now without a question or a message and
// without touching the project's selection. Records the starter keeps (its event history) decode
// with it. row -1: no answer, or a code no firmware row knows.
struct StarterFirmware {
    int row = -1;
    QString versionText; // "6.86"
};
StarterFirmware IdentifyStarterFirmware(TSerialSetup& link, std::uint8_t node, const CancelFlag* cancel = nullptr);

inline constexpr int kFirmwareItemsShown = 8;
inline constexpr int kModelItemsShown = 12;

// What the selection needs from the windows.
class SelectionHooks {
public:
    virtual ~SelectionHooks() = default;
    // The scan-results window (TWinV) with the series and the version found; called only while
    // "Show information dialog window after automatic ZRV scan" is on.
    virtual void showScanResults(const QString& series, const QString& version)
    {
        Q_UNUSED(series);
        Q_UNUSED(version);
    }
    // The communication setup window, shown modally (the Scan button while offline).
    virtual void openCommunicationSetup() {}
    // The shown items or the enabled state changed.
    virtual void selectionShown() {}
    virtual void showHelp(const QString& topic) { Q_UNUSED(topic); }
};

class ModelSelection {
public:
    ModelSelection(Project& project, Prompter& prompter, TSerialSetup& link, SelectionHooks* hooks = nullptr);
    ~ModelSelection();
    ModelSelection(const ModelSelection&) = delete;
    ModelSelection& operator=(const ModelSelection&) = delete;

    void setHooks(SelectionHooks* hooks) { m_hooks = hooks; }

    // ---- the dialog ---------------------------------------------------------------------------
    // Fills the lists; an empty firmware or model table stops the program (CatalogueBuildError
    // with "No Firmware Version Available!" / "No ZRV Models Available!").
    void FormCreate();
    // Custom mode added firmware rows: the list follows the table.
    void refreshLists();
    const QStringList& firmwareItems() const { return m_firmwareItems; }
    const QStringList& modelItems() const { return m_modelItems; }
    // Busy counter raised until FormClose; the project's items shown and recorded as the
    // previous selection.
    void FormShow();
    void FormClose();
    // "Accept": true when the dialog closes (a changed selection asks first).
    bool CTRLOKClick();
    // "Cancel": the previous items again; the dialog closes.
    void CANCELClick();
    // "Scan": asks to set up the link when offline, then identifies in mode 0.
    void SCANDRIVEClick();
    void HELPClick();

    int shownFirmware() const { return m_shownFirmware; }
    int shownModel() const { return m_shownModel; }
    void setShownFirmware(int row);
    void setShownModel(int item);
    bool accepted() const { return m_accepted; }
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    bool listsEnabled() const { return m_listsEnabled; }
    // The firmware list is also disabled while ForceStandardFirmware is on.
    bool firmwareListEnabled() const { return m_listsEnabled && !m_project.flags.ForceStandardFirmware; }

    // ---- applying and identifying -------------------------------------------------------------
    // The shown items become the project's (a changed selection rebuilds the catalogue).
    void Update_Control_Table_and_Default_settings();
    // Identifies the starter at the node address: mode 0 for the Scan button (the dialog shows
    // the result), 1 for another operation. True on success.
    bool scandriveprocedure(int mode);
    // Applies the shown items, records them as the previous selection, then shows the identified
    // items (they take effect when the dialog is next accepted or a take-over is repeated).
    void Transfer_ScanData_to_Table();

    // The last identification: the firmware code (-1 none), its decoded flash number and version,
    // the firmware row (row 0 with ForceStandardFirmware), the model number and item.
    int identifiedCode() const { return m_identifiedCode; }
    int identifiedFlashNumber() const { return m_identifiedFlashNumber; }
    QString identifiedVersionText() const { return m_identifiedVersion; }
    int identifiedFirmwareRow() const { return m_identifiedFirmwareRow; }
    int identifiedModelNumber() const { return m_identifiedModelNumber; }
    int identifiedModelItem() const { return m_identifiedModelItem; }
    // The starter's control-mode column. No starter reports one: it is always control mode 1.
    int identifiedControlMode() const { return 0; }

private:
    void shown();

    Project& m_project;
    Prompter& m_prompter;
    TSerialSetup& m_link;
    SelectionHooks* m_hooks;
    QStringList m_firmwareItems;
    QStringList m_modelItems;
    int m_shownFirmware = 0;
    int m_shownModel = 0;
    int m_prevFirmware = 0;
    int m_prevModel = 0;
    bool m_accepted = false;
    bool m_buttonsEnabled = true;
    bool m_listsEnabled = true;
    bool m_busyRaised = false;

    int m_identifiedCode = -1;
    int m_identifiedFlashNumber = -1;
    QString m_identifiedVersion;
    int m_identifiedFirmwareRow = -1;
    int m_identifiedModelNumber = -1;
    int m_identifiedModelItem = -1;
};

} // namespace zrv

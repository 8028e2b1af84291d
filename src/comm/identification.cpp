/*
 * Holds the selection dialog's shown and previous firmware and model items against the project's
 * state, and identifies the connected starter from the firmware code it reports. FormCreate fills
 * the lists and rejects empty tables. FormShow raises the busy counter and seeds the shown and
 * previous items from the project. Accept, Cancel and Transfer_ScanData_to_Table compare shown
 * with previous, and a change rebuilds the catalogue. FormClose lowers the counter again. Firmware
 * rows count from 0 but model rows from 1, so a model list item is its row minus one.
 * IdentifyStarterFirmware repeats the firmware lookup without touching the selection.
 */
#include "identification.h"

#include "busy_counter.h"
#include "errors.h"

#include <algorithm>

namespace zrv {

ModelSelection::ModelSelection(Project& project, Prompter& prompter, TSerialSetup& link, SelectionHooks* hooks)
    : m_project(project), m_prompter(prompter), m_link(link), m_hooks(hooks)
{
}

ModelSelection::~ModelSelection()
{
    // Balances a FormShow that was never followed by FormClose, so the busy counter is not left
    // raised.
    if (m_busyRaised)
        BusyCounter::lower();
}

void ModelSelection::shown()
{
    if (m_hooks)
        m_hooks->selectionShown();
}

void ModelSelection::refreshLists()
{
    m_firmwareItems.clear();
    for (int i = 0; i < m_project.firmware.count(); ++i)
        m_firmwareItems << m_project.firmware.row(i)->FlashStr;
    m_modelItems.clear();
    // Model rows start at 1: list item 0 is model row 1, and the +1/-1 conversions below depend on
    // this.
    for (int i = 1; i <= m_project.models.count(); ++i)
        m_modelItems << m_project.models.row(i)->InvStrDisp;
}

void ModelSelection::FormCreate()
{
    refreshLists();
    // Throws before any index is seeded, so no caller ever sees a selection into an empty list.
    if (m_firmwareItems.isEmpty())
        throw CatalogueBuildError(selmsg::NoFirmware);
    if (m_modelItems.isEmpty())
        throw CatalogueBuildError(selmsg::NoModels);
    m_shownFirmware = m_prevFirmware = 0;
    m_shownModel = m_prevModel = 0;
}

void ModelSelection::setShownFirmware(int row)
{
    if (row >= 0 && row < m_firmwareItems.size())
        m_shownFirmware = row;
}

void ModelSelection::setShownModel(int item)
{
    if (item >= 0 && item < m_modelItems.size())
        m_shownModel = item;
}

void ModelSelection::FormShow()
{
    // The flag keeps a repeated FormShow without a FormClose from raising the counter twice.
    if (!m_busyRaised) {
        BusyCounter::raise();
        m_busyRaised = true;
    }
    refreshLists();
    m_accepted = false;
    // std::clamp needs low <= high, and max(0, size-1) keeps the upper bound at 0 or more.
    // Example: FirmwareIndex 9 with 5 items is shown as row 4.
    m_shownFirmware = std::clamp<int>(m_project.state.FirmwareIndex, 0, std::max<int>(0, m_firmwareItems.size() - 1));
    m_shownModel = std::clamp<int>(m_project.state.ModelIndex, 0, std::max<int>(0, m_modelItems.size() - 1));
    // The project's own items are the previous selection; "Standard software" only changes what
    // is shown, so that Accept sees the change and rebuilds, and Cancel leaves the project alone.
    m_prevFirmware = m_shownFirmware;
    m_prevModel = m_shownModel;
    if (m_project.flags.ForceStandardFirmware)
        m_shownFirmware = 0;
    m_buttonsEnabled = true;
    m_listsEnabled = true;
    shown();
}

void ModelSelection::FormClose()
{
    if (m_busyRaised) {
        BusyCounter::lower();
        m_busyRaised = false;
    }
}

void ModelSelection::Update_Control_Table_and_Default_settings()
{
    ProjectState& s = m_project.state;
    s.ModelIndex = m_shownModel;
    const FLASH_REC* fw = m_project.firmware.row(m_shownFirmware);
    // An unchanged selection only stores the firmware index and its flash number and skips the
    // rebuild. ModelIndex is written on both paths.
    if (m_shownFirmware == m_prevFirmware && m_shownModel == m_prevModel) {
        s.FirmwareIndex = m_shownFirmware;
        s.FlashNumber = static_cast<std::uint16_t>(fw ? fw->FlashNum : 0);
        return;
    }
    // Converts the list item to its model row. A missing row yields model number 0.
    const INVERTER_REC* model = m_project.models.row(m_shownModel + 1);
    s.ModelNumber = model ? model->InvNum.Maximum : 0;
    s.FlashNumber = static_cast<std::uint16_t>(fw ? fw->FlashNum : 0);
    s.ProjectModified = false;
    s.FirmwareIndex = m_shownFirmware;
    m_project.RebuildCatalogue(false);
}

bool ModelSelection::CTRLOKClick()
{
    m_accepted = true;
    // The question follows what changed: if only the model changed it asks ModelChanged, and any
    // firmware change asks FirmwareChanged.
    if (m_shownFirmware != m_prevFirmware || m_shownModel != m_prevModel) {
        const QString& question = m_shownFirmware == m_prevFirmware ? selmsg::ModelChanged : selmsg::FirmwareChanged;
        if (m_prompter.message(MsgKind::Warning, question, mbYes | mbNo) != mbYes)
            return false;
    }
    Update_Control_Table_and_Default_settings();
    return true;
}

void ModelSelection::CANCELClick()
{
    m_accepted = false;
    m_shownFirmware = m_prevFirmware;
    m_shownModel = m_prevModel;
    // Writes the previous items back into the project state, undoing anything that was set while
    // the dialog was open.
    m_project.state.FirmwareIndex = m_prevFirmware;
    m_project.state.ModelIndex = m_prevModel;
    shown();
}

void ModelSelection::SCANDRIVEClick()
{
    // On Yes the setup window opens and the scan runs anyway. scandriveprocedure checks Online
    // itself, so a setup left offline ends on its failure path without a message.
    if (!m_link.Online()) {
        if (m_prompter.message(MsgKind::Confirmation, selmsg::NotConnected, mbYes | mbNo) != mbYes)
            return;
        if (m_hooks)
            m_hooks->openCommunicationSetup();
    }
    m_buttonsEnabled = false;
    m_listsEnabled = false;
    shown();
    scandriveprocedure(0);
    m_buttonsEnabled = true;
    m_listsEnabled = true;
    shown();
}

void ModelSelection::HELPClick()
{
    if (m_hooks)
        m_hooks->showHelp(selmsg::HelpTopic);
}

StarterFirmware IdentifyStarterFirmware(TSerialSetup& link, std::uint8_t node, const CancelFlag* cancel)
{
    StarterFirmware out;
    fixed_t value = 0;
    // Each early return gives the default result: row -1 and an empty version. Unlike
    // scandriveprocedure, this reads at the node it is given, and it leaves ForceStandardFirmware
    // unchanged.
    if (!link.Online() || !link.link().ReadDependencyValue(node, deiFirmwareRev, value, cancel, vmoAutoIgnoreError))
        return out;
    const DecodedFirmware decoded = DecodeFirmwareCode(static_cast<int>(Fixed(value).wholePart()));
    if (!decoded.valid)
        return out;
    const Project& project = link.project();
    const int row = project.firmware.findFlashNumber(decoded.flashNumber);
    if (row < 0)
        return out;
    out.versionText = decoded.versionText;
    // As scandriveprocedure: a 1500 V unit never runs the standard rows.
    out.row = project.flags.ForceStandardFirmware && !project.firmware.row(row)->boolUnit1500V ? 0 : row;
    return out;
}

bool ModelSelection::scandriveprocedure(int mode)
{
    m_buttonsEnabled = false;
    // Resets every identified field first, so a failure never leaves values from an earlier scan.
    m_identifiedCode = -1;
    m_identifiedFlashNumber = -1;
    m_identifiedVersion.clear();
    m_identifiedFirmwareRow = -1;
    m_identifiedModelNumber = -1;
    m_identifiedModelItem = -1;
    shown();
    auto fail = [this] {
        m_buttonsEnabled = true;
        shown();
        return false;
    };

    int code = -1;
    fixed_t value = 0;
    if (m_link.Online()
        && m_link.link().ReadDependencyValue(m_link.NodeAddress(), deiFirmwareRev, value, nullptr, vmoAutoIgnoreError))
        code = static_cast<int>(Fixed(value).wholePart());
    DecodedFirmware decoded;
    // A reply that does not decode warns NotAZrv. No reply at all (code -1) fails silently.
    if (code >= 0) {
        decoded = DecodeFirmwareCode(code);
        if (!decoded.valid) {
            m_prompter.warning(selmsg::NotAZrv);
            code = -1;
        }
    }
    if (code < 0)
        return fail();

    m_identifiedCode = code;
    m_identifiedVersion = decoded.versionText;
    // The model number is taken from the first model row rather than read from the starter.
    // findModel then locates that number in the table.
    const INVERTER_REC* firstModel = m_project.models.row(1);
    const int modelNumber = firstModel ? firstModel->InvNum.Maximum : 0;
    if (m_project.flags.ShowScanResults && m_hooks)
        m_hooks->showScanResults(m_project.models.modelDisplayName(modelNumber), decoded.versionText);

    const int flash = decoded.flashNumber;
    m_identifiedFlashNumber = flash;
    int row = m_project.firmware.findFlashNumber(flash);
    if (row < 0) {
        m_prompter.warning(selmsg::FirmwareNotSupported);
        return fail();
    }
    // Only mode 0 moves the shown items. Mode 1 only records the identified fields, and
    // Transfer_ScanData_to_Table shows them later.
    if (mode == 0)
        m_shownFirmware = row;
    // Runs before the ForceStandardFirmware check below, so a 1500 V row is kept rather than
    // replaced by row 0.
    if (m_project.firmware.row(row)->boolUnit1500V)
        m_project.flags.ForceStandardFirmware = false; // in memory only
    if (m_project.flags.ForceStandardFirmware) {
        row = 0;
        if (mode == 0)
            m_shownFirmware = 0;
    }
    m_identifiedFirmwareRow = row;

    const int position = m_project.models.findModel(modelNumber, -1);
    // findModel gives a 1-based row; anything below 1 means not found.
    if (position < 1) {
        m_prompter.warning(selmsg::TypeNotSupported);
        return fail();
    }
    m_identifiedModelNumber = modelNumber;
    m_identifiedModelItem = position - 1;
    if (mode == 0)
        m_shownModel = position - 1;
    m_buttonsEnabled = true;
    shown();
    return true;
}

void ModelSelection::Transfer_ScanData_to_Table()
{
    // Items left over from before the project's selection changed elsewhere (a file opened, a
    // read from the starter) are stale: start from what the project uses now.
    if (!m_busyRaised
        && (m_prevFirmware != m_project.state.FirmwareIndex || m_prevModel != m_project.state.ModelIndex)) {
        m_prevFirmware = m_shownFirmware = m_project.state.FirmwareIndex;
        m_prevModel = m_shownModel = m_project.state.ModelIndex;
    }
    Update_Control_Table_and_Default_settings();
    // The applied items become the previous ones. Identified items that differ from them are then
    // seen as a change at the next Accept.
    m_prevFirmware = m_shownFirmware;
    m_prevModel = m_shownModel;
    if (m_identifiedFirmwareRow >= 0)
        m_shownFirmware = m_identifiedFirmwareRow;
    if (m_identifiedModelItem >= 0)
        m_shownModel = m_identifiedModelItem;
    shown();
}

} // namespace zrv

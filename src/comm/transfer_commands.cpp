/*
 * The main window's transfer commands, each run as one busy scope: they check the link where
 * needed, pick a node on a multi-drop link, offer to save unsaved edits, identify the starter,
 * check its firmware against the project, then hand off to ParameterTransfer and refresh the
 * windows through TransferHooks. Commands that switch the project to the starter's or a file's
 * firmware and model take a ProjectSnapshot first and restore it when the later read fails. The
 * snapshot must therefore come before the rebuild or selection change. Compare file with drive
 * loads the file in two passes, then runs the project comparison.
 */
#include "transfer_commands.h"

#include "busy_counter.h"
#include "parameter_file.h"
#include "parameter_file_commands.h"
#include "project_commands.h"

#include <QFileInfo>

namespace zrv {

TransferCommands::TransferCommands(ParameterTransfer& transfer, TransferHooks& hooks)
    : m_transfer(transfer),
      m_link(transfer.link()),
      m_selection(transfer.selection()),
      m_project(transfer.link().project()),
      m_prompter(transfer.link().prompter()),
      m_hooks(hooks)
{
}

bool TransferCommands::SelectNode()
{
    // On a single-drop link the node address already set is used as it is.
    if (!m_link.IsMultiDrop())
        return true;
    if (!m_link.NetworkScanned()) {
        if (m_prompter.message(MsgKind::Information, netmsg::NotScanned, mbYes | mbNo) == mbYes)
            m_hooks.scanNetwork();
        // Checked again after the offer, so answering No, or a scan that leaves the network
        // unscanned, stops the command.
        if (!m_link.NetworkScanned())
            return false;
    }
    // With no picker set, node is -1, which fails the range check below and stops the command.
    const int node = m_picker ? m_picker->PickNetworkNode() : -1;
    if (node < 1 || node > kMaxNetworkNodes)
        return false;
    m_link.setNodeAddress(static_cast<std::uint8_t>(node));
    return true;
}

bool TransferCommands::readIdentified(bool rebuildAlways, bool overviewAlways)
{
    // When ForceStandardFirmware is set, flash number 0 is looked up instead of the starter's
    // identified number.
    const int flash = m_project.flags.ForceStandardFirmware ? 0 : m_selection.identifiedFlashNumber();
    const int row = m_project.firmware.findFlashNumber(flash);
    if (row < 0) {
        m_prompter.warning(cmdmsg::FirmwareNotSupported);
        return false;
    }
    const int modelNumber = m_selection.identifiedModelNumber();
    // A position below 1 means the model was not found; ModelIndex is position - 1, so position 3
    // gives index 2.
    const int position = m_project.models.findModel(modelNumber, -1);
    if (position < 1) {
        m_prompter.warning(cmdmsg::ModelNotSupported);
        return false;
    }
    ProjectState& s = m_project.state;
    // Taken before any change so that a failed read puts back the selection, the values and the
    // modified flag.
    const ProjectSnapshot before(m_project);
    bool rebuilt = false;
    // Read from drive always rebuilds; Read rebuilds only when the firmware row or the model
    // number differs, and otherwise keeps the current catalogue.
    if (rebuildAlways || row != s.FirmwareIndex || modelNumber != s.ModelNumber) {
        s.FirmwareIndex = row;
        s.FlashNumber = static_cast<std::uint16_t>(m_project.firmware.row(row)->FlashNum);
        s.ModelNumber = modelNumber;
        s.ModelIndex = position - 1;
        // The rebuilt project holds the starter's selection rather than user edits, so it starts
        // unmodified.
        s.ProjectModified = false;
        m_project.RebuildCatalogue(false);
        m_hooks.refreshStatus();
        rebuilt = true;
    }
    // The read fills ReadColumn only; TakeOverReadValues below moves the values into the working
    // column.
    if (!m_transfer.ReadAllParameters(s.ControlModeColumn)) {
        // The values the user had are not lost to a read that did not finish.
        if (rebuilt) {
            before.restore(m_project);
            m_hooks.refreshStatus();
            m_hooks.refreshParameterViews();
        }
        return false;
    }
    m_transfer.TakeOverReadValues();
    m_hooks.refreshParameterViews();
    if (overviewAlways || m_project.flags.OverviewAfterRead)
        m_hooks.openOverview();
    return true;
}

bool TransferCommands::offerToSaveBeforeReplacing()
{
    if (!m_project.state.ProjectModified)
        return true;
    // Abort in the save offer, or a cancelled Save As, returns false and stops the calling
    // command.
    return OfferToSaveProject(m_prompter, mbYes | mbNo | mbAbort, [this] { return m_hooks.saveProjectAs(); });
}

bool TransferCommands::identifyStarter()
{
    // On failure the user is told, and DropIfNeverAnswered is called on the link before the
    // command stops.
    if (m_selection.scandriveprocedure(1))
        return true;
    m_prompter.information(cmdmsg::UnableToCommunicate);
    m_link.DropIfNeverAnswered();
    return false;
}

bool TransferCommands::Readsettingsfromdrive1Click()
{
    BusyScope busy;
    if (!m_link.Online()) {
        m_hooks.openCommunicationSetup();
        if (!m_link.Online()) {
            m_prompter.information(cmdmsg::ReadOffline);
            return false;
        }
    }
    if (!SelectNode())
        return false;
    if (!offerToSaveBeforeReplacing())
        return false;
    if (!identifyStarter())
        return false;
    // The firmware and model are always re-selected and the catalogue rebuilt, even when they
    // equal the project's.
    return readIdentified(true, false);
}

bool TransferCommands::DriveSettings1Click()
{
    BusyScope busy;
    if (!m_link.Online()) {
        // Unlike Read from drive, no setup window is offered; being offline simply stops the
        // command.
        m_prompter.information(cmdmsg::ReadNotConnected);
        return false;
    }
    if (!SelectNode())
        return false;
    if (!offerToSaveBeforeReplacing())
        return false;
    if (!identifyStarter())
        return false;
    return readIdentified(false, false);
}

bool TransferCommands::Writesettingstodrive1Click()
{
    BusyScope busy;
    if (!m_link.Online()) {
        m_hooks.openCommunicationSetup();
        if (!m_link.Online()) {
            m_prompter.information(cmdmsg::WriteOffline);
            return false;
        }
    }
    if (!SelectNode())
        return false;
    // Runs before the overwrite question so that the working column sent reflects the current
    // dependent limits.
    m_hooks.refreshDependentValues();
    if (m_prompter.message(MsgKind::Confirmation, cmdmsg::OverwriteQuestion, mbYes | mbAbort, mbAbort) != mbYes)
        return false;
    if (!identifyStarter())
        return false;
    const int b = m_selection.identifiedFlashNumber();
    const int c = m_project.state.FlashNumber;
    // With the standard firmware forced, only identified flash numbers below 830 are written, with
    // no question asked.
    if (m_project.flags.ForceStandardFirmware) {
        if (b >= 830) {
            m_prompter.information(cmdmsg::WriteFirmwareRefused);
            return false;
        }
    } else if (b != c && c != 0) {
        // The write is refused when the starter's number lies outside 0..96 or is not above the
        // project's: b 40, c 35 asks the question, while b 30, c 35 refuses.
        if (b < 0 || b > 96 || b <= c) {
            m_prompter.information(cmdmsg::WriteFirmwareRefused);
            return false;
        }
        if (m_prompter.message(MsgKind::Warning, cmdmsg::WriteFirmwareQuestion, mbYes | mbNo, mbNo) != mbYes) {
            // Answering No opens the selection window, and the write stops whatever happens there.
            m_hooks.showSelectionWindow();
            return false;
        }
    }
    const bool ok = m_transfer.WriteAllParameters(m_project.state.ControlModeColumn);
    // The status is refreshed whether or not the write succeeded.
    m_hooks.refreshStatus();
    return ok;
}

bool TransferCommands::comparison()
{
    if (!identifyStarter())
        return false;
    if (!m_project.flags.ForceStandardFirmware) {
        const int b = m_selection.identifiedFlashNumber();
        const int c = m_project.state.FlashNumber;
        if (b != c) {
            // Here a starter number outside 0..96 refuses, regardless of which side is newer.
            if (b < 0 || b > 96) {
                m_prompter.warning(cmdmsg::CompareFirmwareRefused);
                return false;
            }
            // When the project is older (c < b), Yes goes on, and No goes on only if the selection
            // window is accepted; when the starter is older, the window must be accepted.
            if (c < b) {
                if (m_prompter.message(MsgKind::Warning, cmdmsg::CompareFirmwareQuestion, mbYes | mbNo) != mbYes
                    && !m_hooks.showSelectionWindow())
                    return false;
            } else {
                m_prompter.warning(cmdmsg::CompareFirmwareNewer);
                if (!m_hooks.showSelectionWindow())
                    return false;
            }
        }
    }
    if (!m_transfer.ReadAllParameters(m_project.state.ControlModeColumn))
        return false;
    // The starter as identified: after "Proceed anyway" its firmware is not the project's.
    const FLASH_REC* firmware = m_project.firmware.row(m_selection.identifiedFirmwareRow());
    m_project.state.CompareSeries = m_project.models.modelName(m_selection.identifiedModelNumber());
    // With the standard firmware forced, the row says nothing of the starter's own version.
    m_project.state.CompareFirmware = firmware && !m_project.flags.ForceStandardFirmware
        ? firmware->FlashVersionDisplay
        : m_selection.identifiedVersionText();
    m_hooks.refreshDependentValues();
    m_hooks.showComparison();
    return true;
}

bool TransferCommands::Programsettingstodrive1Click()
{
    BusyScope busy;
    if (!m_link.Online()) {
        m_hooks.openCommunicationSetup();
        if (!m_link.Online()) {
            m_prompter.information(cmdmsg::CompareOffline);
            return false;
        }
    }
    if (!SelectNode())
        return false;
    return comparison();
}

bool TransferCommands::CompareFiletodrive1Click()
{
    BusyScope busy;
    // The file becomes the project: unsaved edits are offered for saving first, as Open does.
    if (!offerToSaveBeforeReplacing())
        return false;
    FileDialogRequest request;
    request.caption = cmdmsg::CompareFileCaption;
    request.filter = cmdmsg::CompareFileFilter;
    request.defaultSuffix = QStringLiteral("ZRVS");
    const QString path = m_prompter.openFileName(request);
    if (path.isEmpty())
        return false;
    QStringList lines;
    if (!LoadParameterFileLines(m_prompter, path, lines))
        return false;
    ParameterFileReader reader(m_project, m_prompter);
    // Pass 0 reads only the file's firmware and model information; the values are read in pass 1,
    // after the selection has been applied.
    if (!reader.readLines(lines, 0))
        return false;
    int firmwareRow = 0, modelPosition = 0;
    if (!CheckFileSelection(m_project, m_prompter, reader.info(), &firmwareRow, &modelPosition))
        return false;
    // Taken before ApplyFileSelection so that a failed value pass leaves the project exactly as it
    // was.
    const ProjectSnapshot before(m_project);
    ApplyFileSelection(m_project, firmwareRow, modelPosition, reader.info().flashNumber, reader.info().modelNumber);
    if (!reader.readLines(lines, 1)) {
        before.restore(m_project);
        m_hooks.refreshStatus();
        m_hooks.refreshParameterViews();
        return false;
    }
    TakeOverFileValues(m_project);
    TakeOverFileInformation(m_project.state, reader.info());
    // The loaded file counts as the saved state, so the project starts unmodified under the file's
    // name.
    m_project.state.ProjectModified = false;
    m_project.state.ProjectFileName = path;
    m_hooks.setWindowTitle(cmdmsg::CompareFileTitlePrefix + QFileInfo(path).fileName());
    m_hooks.addRecentDocument(path);
    m_hooks.refreshStatus();
    m_hooks.refreshParameterViews();
    // Continues as Compare project with drive, including its offline check and node selection.
    return Programsettingstodrive1Click();
}

bool TransferCommands::BackupAfterGoingOnline()
{
    BusyScope busy;
    // Without file commands set, the read still runs but the result is false.
    return ReadStarterForBackup() && m_files && m_files->SaveOnlineBackup();
}

bool TransferCommands::ReadStarterForBackup()
{
    BusyScope busy;
    if (!offerToSaveBeforeReplacing())
        return false;
    if (!identifyStarter())
        return false;
    // The backup needs the identified firmware row to equal the project's; no Proceed anyway is
    // offered.
    if (m_selection.identifiedFirmwareRow() != m_project.state.FirmwareIndex) {
        m_prompter.warning(cmdmsg::BackupFirmwareMismatch);
        m_hooks.showSelectionWindow();
        return false;
    }
    if (!m_transfer.ReadAllParameters(m_project.state.ControlModeColumn))
        return false;
    m_selection.Transfer_ScanData_to_Table();
    m_transfer.TakeOverReadValues();
    m_hooks.refreshParameterViews();
    return true;
}

bool TransferCommands::ReadNodeParameters()
{
    BusyScope busy;
    if (!offerToSaveBeforeReplacing())
        return false;
    // No link check, node selection or message happens here, because the node address is already
    // set; a failed identification stops silently.
    if (!m_selection.scandriveprocedure(1))
        return false;
    // Always rebuilds, and opens the overview whatever OverviewAfterRead says.
    return readIdentified(true, true);
}

} // namespace zrv

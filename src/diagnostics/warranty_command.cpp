/*
 * Reads a connected starter's settings for page 2 of the warranty form. It stops with a message
 * already shown when the link is offline, no node is selected, the starter is not identified, its
 * firmware or model is unknown, or the user declines. When the starter's flash number or model
 * differs from the project's, the project state is switched and the catalogue rebuilt for the read
 * only. A snapshot taken before that switch puts the project back on every return that follows it.
 */
#include "warranty_command.h"

#include "busy_counter.h"

namespace zrv {

WarrantyCommand::WarrantyCommand(TransferCommands& commands, ModelSelection& selection)
    : m_commands(commands), m_selection(selection)
{
}

std::optional<WarrantySettingsLines> WarrantyCommand::readStarter()
{
    BusyScope busy;
    ParameterTransfer& transfer = m_commands.transfer();
    TSerialSetup& link = transfer.link();
    Project& project = link.project();
    Prompter& prompter = link.prompter();
    auto refresh = [this] {
        if (m_refreshStatus)
            m_refreshStatus();
    };

    if (!link.Online()) {
        prompter.information(warrmsg::Offline);
        return std::nullopt;
    }
    if (!m_commands.SelectNode())
        return std::nullopt;
    if (!m_selection.scandriveprocedure(1)) {
        prompter.information(cmdmsg::UnableToCommunicate);
        return std::nullopt;
    }

    ProjectState& s = project.state;
    // Taken before any change, so restore can bring back firmware, model and every value after the
    // read has overwritten them.
    const ProjectSnapshot before(project);
    bool switched = false;
    auto restore = [&] {
        if (!switched)
            return;
        before.restore(project);
        switched = false;
        refresh();
    };
    // With ForceStandardFirmware set, the flash number compared is always 0.
    const int flash = project.flags.ForceStandardFirmware ? 0 : m_selection.identifiedFlashNumber();
    const int modelNumber = m_selection.identifiedModelNumber();
    // A project model number of 0 or less never forces a switch on its own. For example,
    // ModelNumber 0, a starter model 5 and equal flash numbers leave the catalogue as it is.
    if (flash != s.FlashNumber || (modelNumber != s.ModelNumber && s.ModelNumber > 0)) {
        const int row = project.firmware.findFlashNumber(flash);
        if (row < 0) {
            prompter.warning(cmdmsg::FirmwareNotSupported);
            return std::nullopt;
        }
        const int position = project.models.findModel(modelNumber, -1);
        // findModel gives a 1-based position, so anything below 1 means not found, and ModelIndex
        // stores the position minus 1.
        if (position < 1) {
            prompter.warning(cmdmsg::ModelNotSupported);
            return std::nullopt;
        }
        // The starter's catalogue for the read only; the project's own comes back below.
        s.FirmwareIndex = row;
        s.FlashNumber = static_cast<std::uint16_t>(project.firmware.row(row)->FlashNum);
        s.ModelNumber = modelNumber;
        s.ModelIndex = position - 1;
        project.RebuildCatalogue(false);
        switched = true;
    }
    if (prompter.message(MsgKind::Information, warrmsg::ReadQuestion, mbYes | mbNo) != mbYes) {
        // restore refreshes only when it undid a switch, so this refresh updates the status bar in
        // the unswitched case too.
        restore();
        refresh();
        return std::nullopt;
    }
    if (!transfer.ReadAllParameters(s.ControlModeColumn)) {
        restore();
        refresh();
        return std::nullopt;
    }
    // Built before restore because the lines must come from the starter's catalogue and the values
    // just read.
    WarrantySettingsLines lines = BuildWarrantySettings(project.parameters, prompter);
    restore();
    refresh();
    return lines;
}

} // namespace zrv

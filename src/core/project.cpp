/*
 * Builds the project and keeps it in step with the chosen firmware and model. The constructor
 * resets the state, builds the catalogue once and then fills the firmware and model tables.
 * RebuildCatalogue refills the parameter table and lists, then the signal table and lists, and
 * after that calls onRebuilt. The status-strip texts are worked out from the state and those
 * tables each time they are asked for.
 */
#include "project.h"

#include "standard_table.h"
#include "work_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace zrv {

namespace {
QString withoutTrailingSeparator(QString path)
{
    // Strips every trailing slash or backslash but keeps a one-character path, e.g. "/opt/zrv//"
    // gives "/opt/zrv" while "/" stays "/".
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}
} // namespace

// parameters and signalTable take references to state and flags, which come earlier in the class,
// so they already exist here; moving those members below them would bind to unbuilt objects.
Project::Project(const ProgramFlags& f)
    : flags(f), parameters(state, flags), signalTable(state, flags, parameters)
{
    setDefaults();
    RebuildCatalogue(true);
    firmware.fillBuiltIn();
    models.fillBuiltIn();
}

void Project::setDefaults()
{
    state = ProjectState{};
    // Without a QCoreApplication there is no application folder, so the current directory is used
    // instead.
    state.ProgramFolder = withoutTrailingSeparator(
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
    // Working files (mail attachments, report pictures, the trend recording) go to the user's
    // private folder, created when first written to.
    state.TempFolder = withoutTrailingSeparator(PrivateWorkFolderPath());
}

void Project::RebuildCatalogue(bool firstBuild)
{
    const ModelDefaults model = models.defaults(state.ModelNumber);
    BuildStandardTable(parameters, firstBuild, state.FirmwareIndex, model);
    BuildStandardLists(parameters, state.FirmwareIndex);
    signalTable.setLineVoltageDefault(model.LineVoltage);
    signalTable.BuildSignalTable(!firstBuild);
    signalTable.BuildSignalLists(!firstBuild);
    // windowsReady starts false, so the constructor's first build never calls onRebuilt.
    if (windowsReady && onRebuilt)
        onRebuilt();
}

void Project::selectFirmware(int firmwareIndex)
{
    // An unknown index falls back to row 0 with flash number 0 rather than keeping the previous
    // selection.
    const FLASH_REC* r = firmware.row(firmwareIndex);
    state.FirmwareIndex = r ? firmwareIndex : 0;
    state.FlashNumber = r ? static_cast<std::uint16_t>(r->FlashNum) : 0;
    state.ProjectModified = false;
    RebuildCatalogue(false);
}

void Project::applyFlags(const ProgramFlags& f)
{
    flags = f;
    // Custom rows are added whenever custom mode is on; this method never removes them when it is
    // off.
    if (flags.CustomMode)
        firmware.addCustomRows();
}

QString Project::statusLinkText() const
{
    // e.g. online on a multi-drop link gives " ONLINE, NETWORK".
    return QStringLiteral(" ") + (state.Online ? QStringLiteral("ONLINE, ") : QStringLiteral("OFFLINE, "))
        + (state.NetworkLink ? QStringLiteral("NETWORK") : QStringLiteral("SINGLE"));
}

QString Project::statusModelText() const
{
    return QStringLiteral(" ") + models.modelDisplayName(state.ModelNumber);
}

QString Project::statusModelHint() const
{
    return models.modelDisplayName(state.ModelNumber) + QStringLiteral(" (Click to change)");
}

QString Project::statusFirmwareText() const
{
    const FLASH_REC* r = firmware.row(state.FirmwareIndex);
    return QStringLiteral(" Firmware: ") + (r ? r->FlashVersionDisplay : QString());
}

void Project::clearProjectInformation()
{
    state.ProjectName.clear();
    state.UserName.clear();
    for (auto& l : state.ProjectInfo)
        l.LINE.clear();
    for (auto& l : state.ReportInfo)
        l.LINE.clear();
}

} // namespace zrv

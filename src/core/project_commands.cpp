/*
 * Carries out New, Restore defaults, Quit and window closing. Each command asks its questions
 * through the prompter, changes the project directly and hands every other step to the shell.
 * OfferToSaveProject is the shared save question: New and closing ask it only for a modified
 * project, and Quit always asks it. The free functions pick the start-up firmware and interpret
 * the start-up arguments.
 */
#include "project_commands.h"

#include <QFileInfo>

namespace zrv {

namespace {
const QString kSaveQuestion = QStringLiteral("Save ZRV active parameter settings?");
}

bool OfferToSaveProject(Prompter& prompter, MsgButtons buttons, const std::function<bool()>& save)
{
    const MsgButton b = prompter.message(MsgKind::Confirmation, kSaveQuestion, buttons);
    if (b == mbYes)
        return save();
    // No lets the command go on without saving.
    return b == mbNo;
}

void ProjectCommands::NewClick()
{
    // A refused save (Abort, or a Save As that failed) leaves the current project as it was.
    if (m_project.state.ProjectModified
        && !OfferToSaveProject(m_prompter, mbYes | mbNo | mbAbort, [this] { return m_shell.saveProjectAs(); }))
        return;
    m_shell.showWelcome();
    // Cleared before the rebuild so that the fresh defaults do not count as edits.
    m_project.state.ProjectModified = false;
    m_project.RebuildCatalogue(false);
    m_project.clearProjectInformation();
    // Model selection and the overview follow only an accepted dialog; the status refresh and the
    // cleared file name happen either way.
    const bool accepted = m_shell.editProjectInformation();
    if (accepted)
        m_shell.selectModelAndFirmware();
    m_shell.refreshStatus();
    m_project.state.ProjectFileName.clear();
    if (accepted)
        m_shell.openOverview();
}

void ProjectCommands::RestoreDefaultClick()
{
    // No is the default button, so confirming by accident keeps the current values.
    if (m_prompter.message(MsgKind::Confirmation,
                           QStringLiteral("Restore program parameters to factory default values, are you sure?"),
                           mbYes | mbNo, mbNo)
        != mbYes)
        return;
    m_project.state.ProjectModified = false;
    m_project.RebuildCatalogue(false);
    if (m_project.state.Online
        && m_prompter.message(MsgKind::Confirmation, QStringLiteral("Would you like to download default parameters to the ZRV?"),
                              mbYes | mbNo, mbNo)
            == mbYes)
        m_shell.writeAllToStarter();
}

bool ProjectCommands::QuitProgram1Click()
{
    // Stored before the question, so the settings are kept even when the quit is cancelled.
    m_shell.storeCommunicationSettings();
    if (m_prompter.message(MsgKind::Confirmation, QStringLiteral("End ZRV Software?"), mbOk | mbCancel) != mbOk)
        return false;
    // Quit always offers to save, changed or not.
    if (!OfferToSaveProject(m_prompter, mbYes | mbNo, [this] { return m_shell.saveProjectAs(); }))
        return false;
    m_shell.closePort();
    return true;
}

bool ProjectCommands::FormCloseQuery()
{
    // Unlike Quit, closing the window offers a save only when the project is modified.
    if (m_prompter.message(MsgKind::Confirmation, QStringLiteral("End Software?"), mbOk | mbCancel) != mbOk)
        return false;
    if (m_project.state.ProjectModified
        && !OfferToSaveProject(m_prompter, mbYes | mbNo, [this] { return m_shell.saveProjectAs(); }))
        return false;
    m_shell.processPendingEvents();
    return true;
}

void ProjectCommands::FormClose()
{
    m_shell.storeCommunicationSettings();
    m_shell.storeLastSearchText();
    m_shell.closePort();
}

StartupFirmware chooseStartupFirmware(const ProgramFlags& flags)
{
    // Forcing standard firmware wins over the latest-firmware default; with neither flag set the
    // start is also row 0.
    if (flags.ForceStandardFirmware)
        return {0, 0};
    if (flags.DefaultToLatestFirmware)
        return {kLatestStandardFirmwareRow, kLatestStandardFlashNumber};
    return {0, 0};
}

// e.g. {"C:/My", "Files/a.ZRVS"} becomes "C:/My Files/a.ZRVS".
QString joinStartupArguments(const QStringList& arguments) { return arguments.join(u' '); }

bool isTrendFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".ZRVO"), Qt::CaseInsensitive);
}

} // namespace zrv

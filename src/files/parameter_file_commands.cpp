/*
 * Implements the commands that open, save and back up parameter projects, using the prompter for
 * every dialog and question and the hooks for window, view and communication updates. Opening goes
 * through loadFile: it loads the lines once, runs reader pass 0, checks the file's firmware and
 * model, applies them, then runs pass 1 on the same lines with the same reader before taking the
 * values over. Saving goes through WriteParameterFile, whose info mode decides whether project
 * information is written. ProjectModified and ProjectFileName change only after a load or a
 * project write has succeeded.
 */
#include "parameter_file_commands.h"

#include "project_commands.h"

#include <QFileInfo>

namespace zrv {

namespace msg {
// The two sentences are joined with '\r', like the reader's other message texts.
QString replaceQuestion(const QString& path)
{
    return path + QStringLiteral(" already exists!") + u'\r' + QStringLiteral("Do you want to replace it?");
}
} // namespace msg

namespace {

// Position of the extension's "." in path, or -1 when the file name has none.
qsizetype extensionStart(const QString& path)
{
    // A dot before the last slash belongs to a folder, not the file name: for "dir.v2/file" the
    // dot is at 3 and the slash at 6, so the result is -1.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? dot : -1;
}

// False for a missing path and for a directory.
bool isFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

} // namespace

// warn must point somewhere. Examples: "proj" gets the extension with no warning; "proj.txt"
// becomes "proj" plus the extension and sets warn. The comparison is case-sensitive, so an
// upper/lower-case variant of the extension is also replaced with a warning.
QString ParameterFileCommands::withParameterExtension(const QString& path, bool* warn)
{
    const qsizetype dot = extensionStart(path);
    *warn = false;
    if (dot < 0)
        return path + kParameterExtension;
    if (path.mid(dot) == kParameterExtension)
        return path;
    *warn = true;
    return path.left(dot) + kParameterExtension;
}

// Unlike the parameter extension, a foreign extension is kept and the backup extension is
// appended: "b.txt" becomes "b.txt" plus the extension, with no warning.
QString ParameterFileCommands::withBackupExtension(const QString& path)
{
    const qsizetype dot = extensionStart(path);
    if (dot >= 0 && path.mid(dot) == kBackupExtension)
        return path;
    return path + kBackupExtension;
}

bool ParameterFileCommands::WriteParameterFile(const QString& path)
{
    bool withInformation = false;
    // With Ask, information is written only when the user answers Yes and the information editor
    // then returns true.
    switch (m_infoMode) {
    case ProjectInfoMode::Ask:
        if (m_prompter.message(MsgKind::Confirmation, msg::InformationQuestion, mbYes | mbNo) == mbYes)
            withInformation = m_hooks.editProjectInformation(false);
        break;
    case ProjectInfoMode::Include:
        withInformation = true;
        break;
    case ProjectInfoMode::Omit:
        break;
    }
    // The beep hook sounds before each pick-list warning raised while the lines are built.
    return WriteParameterFileContents(m_project, m_prompter, path, withInformation, [this] { m_hooks.beep(); });
}

bool ParameterFileCommands::loadFile(const QString& path, LoadKind kind, ParameterFileInfo* info)
{
    if (!isFile(path)) {
        m_prompter.error(msg::FileDoesNotExist);
        return false;
    }
    // Both passes read the same lines, so a file changed in between cannot mix two versions.
    QStringList lines;
    if (!LoadParameterFileLines(m_prompter, path, lines))
        return false;
    ParameterFileReader reader(m_project, m_prompter);
    reader.setBeep([this] { m_hooks.beep(); });
    if (!reader.readLines(lines, 0))
        return false;
    int firmwareRow = 0, modelPosition = 0;
    // Every failure up to here leaves the project untouched, because neither pass 0 nor
    // CheckFileSelection changes it.
    if (!CheckFileSelection(m_project, m_prompter, reader.info(), &firmwareRow, &modelPosition))
        return false;

    // From here on the project belongs to the file.
    ProjectState& s = m_project.state;
    // A backup leaves no file name, so a later Save goes through Save As instead of writing over
    // the backup.
    if (kind == LoadKind::Project) {
        s.ProjectModified = false;
        s.ProjectFileName = path;
    } else {
        s.ProjectFileName.clear();
    }
    // This rebuilds the catalogue at the file firmware's defaults, so the previous project's
    // values are gone from here on.
    ApplyFileSelection(m_project, firmwareRow, modelPosition, reader.info().flashNumber, reader.info().modelNumber);
    m_hooks.selectionChanged();

    // Lines answered in pass 0 are not asked about again.
    if (!reader.readLines(lines, 1)) {
        // The catalogue holds the defaults of the file's firmware now; it is no longer the file
        // the project was, so a Save must not overwrite that file with them.
        s.ProjectFileName.clear();
        s.ProjectName.clear();
        s.UserName.clear();
        for (auto& l : s.ProjectInfo)
            l.LINE.clear();
        m_hooks.refreshStatus();
        m_hooks.refreshParameterViews();
        return false;
    }
    // Values reach the project only here, after pass 1 has stored and checked them all.
    TakeOverFileValues(m_project);
    TakeOverFileInformation(s, reader.info());
    *info = reader.info();
    return true;
}

bool ParameterFileCommands::OpenParameterFile(const QString& path, OpenOrigin origin)
{
    // Opening replaces the project: a modified one is offered for saving first, as New does.
    if (m_project.state.ProjectModified
        && !OfferToSaveProject(m_prompter, mbYes | mbNo | mbAbort, [this] { return SaveProjectAs(); }))
        return false;
    ParameterFileInfo info;
    if (!loadFile(path, LoadKind::Project, &info))
        return false;
    const QString name = QFileInfo(path).fileName();
    // The title prefix depends on where the open came from, and only the Open command records the
    // path as a recent document.
    m_hooks.setWindowTitle((origin == OpenOrigin::OpenCommand ? kTitleAfterOpenCommand : kTitleAfterOtherOpen) + name);
    m_hooks.refreshStatus();
    if (origin == OpenOrigin::OpenCommand)
        m_hooks.addRecentDocument(path);
    const ProgramFlags& set = m_project.flags;
    // The information editor opens only when both flags are set and the file holds a non-blank
    // information line.
    if (set.OverviewAfterRead && set.UserInfoAfterLoad && info.hasInformation())
        m_hooks.editProjectInformation(true);
    m_hooks.refreshParameterViews();
    if (set.OverviewAfterLoad)
        m_hooks.openOverview();
    return true;
}

bool ParameterFileCommands::OpenProject()
{
    FileDialogRequest request;
    request.caption = kOpenCaption;
    request.filter = kOpenFilter;
    const QString path = m_prompter.openFileName(request);
    if (path.isEmpty())
        return false;
    // Trend files go to their own hook; the path is added to recent documents only when that open
    // succeeded and the path is a file.
    if (isTrendFileName(path)) {
        const bool ok = m_hooks.openTrendFile(path);
        if (ok && isFile(path))
            m_hooks.addRecentDocument(path);
        return ok;
    }
    return OpenParameterFile(path, OpenOrigin::OpenCommand);
}

bool ParameterFileCommands::SaveProjectAs()
{
    const ProjectState& s = m_project.state;
    FileDialogRequest request;
    request.caption = kSaveCaption;
    request.filter = kSaveFilter;
    // Suggested name: the current file, else the project name, else the default name.
    request.fileName = !s.ProjectFileName.isEmpty() ? s.ProjectFileName
        : !s.ProjectName.isEmpty()                  ? s.ProjectName
                                                    : kDefaultProjectFileName;
    const QString chosen = m_prompter.saveFileName(request);
    if (chosen.isEmpty())
        return false;
    bool warn = false;
    const QString path = withParameterExtension(chosen, &warn);
    if (warn)
        m_prompter.warning(msg::ExtensionWarning);
    // Replacing an existing file needs an explicit Yes; No is the default button.
    if (QFileInfo::exists(path)
        && m_prompter.message(MsgKind::Confirmation, msg::replaceQuestion(path), mbYes | mbNo, mbNo) != mbYes)
        return false;
    // The flag and the name change only once the file is really there: a failed save keeps the
    // project marked as changed.
    if (!WriteParameterFile(path))
        return false;
    m_project.state.ProjectModified = false;
    m_project.state.ProjectFileName = path;
    m_hooks.refreshStatus();
    if (isFile(path))
        m_hooks.addRecentDocument(path);
    return true;
}

bool ParameterFileCommands::Saveproject(bool saveAs)
{
    const QString path = m_project.state.ProjectFileName;
    // A missing name, a forced Save As, or a file that no longer exists all fall back to the Save
    // As dialog.
    if (path.isEmpty() || saveAs || !isFile(path))
        return SaveProjectAs();
    if (!WriteParameterFile(path))
        return false;
    m_project.state.ProjectModified = false;
    m_hooks.refreshStatus();
    return true;
}

bool ParameterFileCommands::LoadBackupfile1Click()
{
    FileDialogRequest request;
    request.caption = kOpenBackupCaption;
    request.filter = kOpenBackupFilter;
    const QString path = m_prompter.openFileName(request);
    if (path.isEmpty())
        return false;
    ParameterFileInfo info;
    if (!loadFile(path, LoadKind::Backup, &info))
        return false;
    m_hooks.setWindowTitle(kTitleAfterOtherOpen + QFileInfo(path).fileName());
    m_hooks.refreshStatus();
    const ProgramFlags& set = m_project.flags;
    if (set.OverviewAfterRead && set.UserInfoAfterLoad && info.hasInformation())
        m_hooks.editProjectInformation(true);
    m_hooks.refreshParameterViews();
    if (set.OverviewAfterRead)
        m_hooks.openOverview();
    // When offline, the communication setup is opened first; the write to the device happens only
    // if that leaves the project online.
    if (m_prompter.message(MsgKind::Confirmation, msg::DownloadBackupQuestion, mbYes | mbNo, mbNo) == mbYes) {
        if (!m_project.state.Online)
            m_hooks.openCommunicationSetup();
        if (m_project.state.Online)
            m_hooks.writeAllToStarter();
    }
    return true;
}

bool ParameterFileCommands::SaveOnlineBackup()
{
    FileDialogRequest request;
    request.caption = kSaveBackupCaption;
    request.filter = kSaveBackupFilter;
    request.fileName = kDefaultBackupFileName;
    const QString chosen = m_prompter.saveFileName(request);
    if (chosen.isEmpty())
        return false;
    const QString path = withBackupExtension(chosen);
    // Saving a backup changes neither the project's file name nor its modified flag.
    if (QFileInfo::exists(path) && m_prompter.message(MsgKind::Warning, msg::BackupExists, mbOk | mbCancel) != mbOk)
        return false;
    return WriteParameterFile(path);
}

} // namespace zrv

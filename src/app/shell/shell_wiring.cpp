/*
 * Connects the main window to the project file commands and settings. ShellWiring is a QObject
 * child of the window, and install() returns the existing one when the window already has one; its
 * constructor fills the window's hooks and command slots with lambdas that call the file commands,
 * the setup dialog and the project information dialog. FileDialogFolders wraps the window's
 * prompter and picks each dialog's starting folder: an override folder when one is set, otherwise
 * the folder of an absolute proposed name, otherwise the last folder used, remembered separately
 * for opening and for saving. The small methods at the end let the file commands reach back into
 * the window for the status bar, title, recent documents and parameter views.
 */
#include "shell_wiring.h"

#include "app_texts.h"
#include "busy_counter.h"
#include "file_view.h"
#include "main_window.h"
#include "program_settings.h"
#include "program_setup_window.h"
#include "project_commands.h"
#include "project_information_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace zrv {

// ---------------------------------------------------------------------------------------------
FileDialogRequest FileDialogFolders::prepared(const FileDialogRequest& request, const QString& remembered) const
{
    // Example: with override "/data", a request for "/home/a/p.zrv" becomes folder "/data" and
    // name "p.zrv". Without an override, an empty folder and that name give "/home/a"; a relative
    // name or none gives the remembered folder, and a request that already names a folder keeps
    // it.
    FileDialogRequest r = request;
    if (!m_override.isEmpty()) {
        r.folder = m_override;
        // The proposed name goes into the chosen folder, not the one it came from.
        if (!r.fileName.isEmpty())
            r.fileName = QFileInfo(r.fileName).fileName();
    } else if (r.folder.isEmpty()) {
        if (!r.fileName.isEmpty() && QFileInfo(r.fileName).isAbsolute())
            r.folder = QFileInfo(r.fileName).absolutePath();
        else
            r.folder = remembered;
    }
    return r;
}

QString FileDialogFolders::openFileName(const FileDialogRequest& request)
{
    const QString path = m_inner.openFileName(prepared(request, m_openFolder));
    // An empty path means the dialog was cancelled; while an override is set the remembered folder
    // is left unchanged.
    if (!path.isEmpty() && m_override.isEmpty())
        m_openFolder = QFileInfo(path).absolutePath();
    return path;
}

QString FileDialogFolders::saveFileName(const FileDialogRequest& request)
{
    const QString path = m_inner.saveFileName(prepared(request, m_saveFolder));
    if (!path.isEmpty() && m_override.isEmpty())
        m_saveFolder = QFileInfo(path).absolutePath();
    return path;
}

// ---------------------------------------------------------------------------------------------
ShellWiring* ShellWiring::install(TMainForm& window, const QString& settingsFile)
{
    if (ShellWiring* existing = of(window))
        return existing;
    return new ShellWiring(window, settingsFile);
}

ShellWiring* ShellWiring::of(TMainForm& window)
{
    // An empty name matches any name, so this finds the window's first direct ShellWiring child.
    return window.findChild<ShellWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

// An empty settings file name means the settings go to TReg's default file.
ShellWiring::ShellWiring(TMainForm& window, const QString& settingsFile)
    : QObject(&window), m_window(window),
      m_settingsFile(settingsFile.isEmpty() ? TReg::defaultFileName() : settingsFile), m_folders(window.prompter()),
      m_files(window.project(), m_folders, *this)
{
    setObjectName(QStringLiteral("ShellWiring"));
    // Created with the main window, before its first show: the flags hold the stored settings
    // from here on (the first show then picks the start-up firmware from them).
    m_setup = new TPSetup(window.project().flags, window.prompter(), m_settingsFile, &window);

    ShellHooks& h = window.hooks();
    h.saveProjectAs = [this] { return m_files.SaveProjectAs(); };
    h.editProjectInformation = [this] { return showProjectInformation(false); };
    // The window opens the command-line file and the recent documents by path; both give the
    // title "ZRV Software: " + name and leave the recent lists as they are.
    h.openParameterFile = [this](const QString& path) { return openFromPath(path, OpenOrigin::RecentDocuments); };
    // An empty folder opens the dialog in the remembered folder; any other folder is used for this
    // one dialog only.
    h.openDialogIn = [this](const QString& folder) {
        if (folder.isEmpty())
            return m_files.OpenProject();
        return m_folders.inFolder(folder, [this] { return m_files.OpenProject(); });
    };
    h.saveAsDialogIn = [this](const QString& folder) {
        if (folder.isEmpty())
            return m_files.SaveProjectAs();
        return m_folders.inFolder(folder, [this] { return m_files.SaveProjectAs(); });
    };
    h.readStartupSettings = [this] { readStartupSettings(); };
    h.storeLastSearchText = [this] { storeLastSearchText(); };
    h.welcomeScreenEnabled = [this] { return m_window.project().flags.ShowWelcomeScreen; };

    window.setCommand(Cmd::Save, [this] { m_files.Saveproject(); });
    window.setCommand(Cmd::LoadBackup, [this] {
        // A backup chosen in the file view closes it once loaded.
        if (m_files.LoadBackupfile1Click() && m_window.isFileViewShown())
            m_window.closeFileView();
    });
    window.setCommand(Cmd::Properties, [this] { PropertiesClick(); });
}

void ShellWiring::readStartupSettings()
{
    // Reads the last search text, then writes the install folder, in the platform's separators,
    // and the program version into the settings file.
    TReg reg(kSetupKeyPath, m_settingsFile);
    m_lastSearchText = reg.ReadString(kSearchHistorySection, kLastSearchTextSetting);
    reg.WriteString(kProgramInfoSection, kInstallPathSetting,
                    QDir::toNativeSeparators(m_window.project().state.ProgramFolder));
    reg.WriteString(kProgramInfoSection, kVersionSetting, kProgramVersion);
}

void ShellWiring::storeLastSearchText()
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    // Writes back whatever the last search text currently holds.
    reg.WriteString(kSearchHistorySection, kLastSearchTextSetting, m_lastSearchText);
}

bool ShellWiring::openFromPath(const QString& path, OpenOrigin origin)
{
    // The recent documents also list trend files; they belong to the trend recorder.
    if (isTrendFileName(path))
        return openTrendFile(path);
    return m_files.OpenParameterFile(path, origin);
}

void ShellWiring::PropertiesClick()
{
    // The return value of execute() is not checked, so the status bar, hints and settingsChanged
    // signal are refreshed however the dialog ends.
    m_setup->execute();
    if (m_setup->modelSelectionRequested())
        m_window.selectModelAndFirmware();
    m_window.StatusBarRefresh();
    m_window.update_hints();
    Q_EMIT m_window.settingsChanged();
}

bool ShellWiring::offerBackupAfterOnline(const std::function<bool()>& readStarterIntoProject)
{
    // Stops at the first refusal: a declined offer, a missing callback or a failed read returns
    // false without saving anything.
    if (!TBackupView::offerBackup(&m_window))
        return false;
    if (!readStarterIntoProject || !readStarterIntoProject())
        return false;
    // The project now holds the starter's values, so the status bar and the parameter views are
    // refreshed before the backup is saved.
    refreshStatus();
    refreshParameterViews();
    return m_files.SaveOnlineBackup();
}

bool ShellWiring::showProjectInformation(bool readOnly)
{
    // Created once, parented to the window, and reused on later calls.
    if (!m_information)
        m_information = new TUserInformation(m_window.prompter(), &m_window);
    return m_information->execute(m_window.project().state, readOnly);
}

// ---------------------------------------------------------------------------------------------
void ShellWiring::addRecentDocument(const QString& path) { m_window.addRecentDocument(path); }
void ShellWiring::refreshStatus() { m_window.StatusBarRefresh(); }
void ShellWiring::setWindowTitle(const QString& title) { m_window.setCaption(title); }
void ShellWiring::refreshParameterViews() { Q_EMIT m_window.parameterValuesChanged(); }
void ShellWiring::openOverview() { m_window.openOverview(); }
bool ShellWiring::editProjectInformation(bool readOnly) { return showProjectInformation(readOnly); }

bool ShellWiring::openTrendFile(const QString& path)
{
    if (m_window.hooks().openTrendFile)
        return m_window.hooks().openTrendFile(path);
    // Without a trend hook, the user is told the feature is unavailable, using the trend recorder
    // action's text as its name.
    m_window.notAvailable(m_window.action(Cmd::TrendRecorder)->text());
    return false;
}

void ShellWiring::openCommunicationSetup() { m_window.runCommand(Cmd::CommunicationSetup); }
void ShellWiring::writeAllToStarter() { m_window.writeAllToStarter(); }
void ShellWiring::beep() { QApplication::beep(); }

} // namespace zrv

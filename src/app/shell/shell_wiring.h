#pragma once
// The project-file and program-settings side of the main window: Open, Save, Save As, Load
// Backup, the recent documents and folders, the command-line file, "Project &Info" and
// "Properties", the settings read at start-up, and the dialogs they show.
//
// ShellWiring::install(window) connects all of it; the window owns the result. Other parts
// reach it through ShellWiring::of(window): fileCommands() for the backup after going online,
// lastSearchText() for the overview's search.
#include "parameter_file_commands.h"
#include "prompter.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace zrv {

class TMainForm;
class TPSetup;
class TUserInformation;

// A Prompter in front of another that decides where file dialogs start: in the folder the same
// kind of dialog was last left in, in the folder of a proposed full path, or, inside inFolder(),
// in a folder the user picked from the recent folders (which the next dialogs then forget).
class FileDialogFolders : public Prompter {
public:
    explicit FileDialogFolders(Prompter& inner) : m_inner(inner) {}

    MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton = mbNone) override
    {
        return m_inner.message(kind, text, buttons, defaultButton);
    }
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;

    // Runs f with every file dialog starting in folder.
    template <class F>
    auto inFolder(const QString& folder, F f)
    {
        struct Restore {
            QString& target;
            QString saved;
            ~Restore() { target = saved; }
        } restore{m_override, m_override};
        m_override = folder;
        return f();
    }

    QString openFolder() const { return m_openFolder; }
    QString saveFolder() const { return m_saveFolder; }

private:
    FileDialogRequest prepared(const FileDialogRequest& request, const QString& remembered) const;

    Prompter& m_inner;
    QString m_override;
    QString m_openFolder;
    QString m_saveFolder;
};

class ShellWiring : public QObject, public ParameterFileHooks {
    Q_OBJECT
public:
    // Creates the settings window, which reads the program settings into the project's flags,
    // and connects the commands. settingsFile empty: the user's settings file.
    static ShellWiring* install(TMainForm& window, const QString& settingsFile = QString());
    static ShellWiring* of(TMainForm& window);

    ParameterFileCommands& fileCommands() { return m_files; }
    FileDialogFolders& dialogFolders() { return m_folders; }
    TPSetup* programProperties() const { return m_setup; }
    QString settingsFile() const { return m_settingsFile; }

    // "FHIS"\"SF": read at the first show, written when the window closes.
    QString lastSearchText() const { return m_lastSearchText; }
    void setLastSearchText(const QString& text) { m_lastSearchText = text; }

    // The backup offered after going online: the "Backup Parameters" window; on "&Yes",
    // readStarterIntoProject (identification, the firmware check, reading every parameter and
    // taking the values over: the link's part) and, when it succeeded, the ".ZRVB" saved.
    // True when a backup file was written.
    bool offerBackupAfterOnline(const std::function<bool()>& readStarterIntoProject);

    // The commands.
    bool openFromPath(const QString& path, OpenOrigin origin);
    void PropertiesClick();
    bool showProjectInformation(bool readOnly);

    // ParameterFileHooks.
    void addRecentDocument(const QString& path) override;
    void refreshStatus() override;
    void setWindowTitle(const QString& title) override;
    void refreshParameterViews() override;
    void openOverview() override;
    bool editProjectInformation(bool readOnly) override;
    bool openTrendFile(const QString& path) override;
    void openCommunicationSetup() override;
    void writeAllToStarter() override;
    void beep() override;

private:
    ShellWiring(TMainForm& window, const QString& settingsFile);
    void readStartupSettings();
    void storeLastSearchText();

    TMainForm& m_window;
    QString m_settingsFile;
    FileDialogFolders m_folders;
    ParameterFileCommands m_files;
    TPSetup* m_setup = nullptr;
    QPointer<TUserInformation> m_information;
    QString m_lastSearchText;
};

} // namespace zrv

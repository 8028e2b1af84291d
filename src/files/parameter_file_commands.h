#pragma once
// Open, Save, Save As, Load Backup and the backup after going online: the decisions and the
// messages, with every question asked through the Prompter and every view update handed to the
// hooks, so that the main window only wires its buttons to these calls.
#include "parameter_file.h"
#include "project.h"
#include "prompter.h"

#include <QString>

namespace zrv {

// Texts of the commands.
namespace msg {
inline const QString FileDoesNotExist = QStringLiteral("The file you are trying to load does not exist!");
inline const QString InformationQuestion =
    QStringLiteral("Would you like to change or view the project information before saving this file?");
inline const QString ExtensionWarning = QStringLiteral(
    "The Extension specified does not match the program's file extension, the program will automatically update the "
    "specified extension to the correct extension.");
QString replaceQuestion(const QString& path); // path + " already exists!" + "\r" + "Do you want to replace it?"
inline const QString BackupExists = QStringLiteral("File Already Exists!, Overwrite");
inline const QString DownloadBackupQuestion = QStringLiteral("Would you like to download the backup parameters to the ZRV?");
// The backup window offered after going online.
inline const QString BackupCaption = QStringLiteral("Backup Parameters");
inline const QString BackupQuestion =
    QStringLiteral("Would you like to make a backup copy of the ZRV parameters before continuing?");
inline const QString BackupNote = QStringLiteral("A backup can help you recover your setup in case of system failure.");
inline const QString BackupFirmwareMismatch = QStringLiteral(
    "Firmware Version does not match Firmware Version selected in Program!, use ZRV Setup to change Firmware Version.");
} // namespace msg

inline const QString kParameterExtension = QStringLiteral(".ZRVS");
inline const QString kBackupExtension = QStringLiteral(".ZRVB");
inline const QString kDefaultProjectFileName = QStringLiteral("ZRV PROJECT.ZRVS");
inline const QString kDefaultBackupFileName = QStringLiteral("BACKUP");
inline const QString kOpenCaption = QStringLiteral("Open ZRV File");
inline const QString kOpenFilter = QStringLiteral("ZRV Program Files (*.ZRVS *.ZRVO)");
inline const QString kSaveCaption = QStringLiteral("Save ZRV File");
inline const QString kSaveFilter = QStringLiteral("ZRV Program Files (*.ZRVS)");
inline const QString kOpenBackupCaption = QStringLiteral("Open ZRV Backup File");
inline const QString kOpenBackupFilter = QStringLiteral("ZRV Recovery Backup Files (*.ZRVB)");
inline const QString kSaveBackupCaption = QStringLiteral("Save ZRV Program Files");
inline const QString kSaveBackupFilter = QStringLiteral("ZRV Program Files (*.ZRVB)");
inline const QString kTitleAfterOpenCommand = QStringLiteral("ZRV Series Terva Software: ");
inline const QString kTitleAfterOtherOpen = QStringLiteral("ZRV Software: ");

// What the flows need from the rest of the program; the main window implements it. The program
// settings they consult are the project's flags: OverviewAfterRead ("L7"), UserInfoAfterLoad
// ("L8") and OverviewAfterLoad ("L13").
class ParameterFileHooks {
public:
    virtual ~ParameterFileHooks() = default;
    virtual void addRecentDocument(const QString& path) { Q_UNUSED(path); }
    virtual void refreshStatus() {}
    virtual void setWindowTitle(const QString& title) { Q_UNUSED(title); }
    // The selection changed with an opened file (the selection dialog shows the new items).
    virtual void selectionChanged() {}
    virtual void refreshParameterViews() {}
    virtual void openOverview() {}
    // The project-information dialog; true when it was accepted (read-only: closed).
    virtual bool editProjectInformation(bool readOnly)
    {
        Q_UNUSED(readOnly);
        return false;
    }
    // A trend file chosen in Open; true when the trend recorder opened it.
    virtual bool openTrendFile(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }
    // After "download the backup parameters": open the link setup (when offline), then write.
    virtual void openCommunicationSetup() {}
    virtual void writeAllToStarter() {}
    virtual void beep() {}
};

enum class OpenOrigin {
    OpenCommand,     // title "ZRV Series Terva Software: " + name; added to the recent documents
    CommandLine,     // title "ZRV Software: " + name
    RecentDocuments, // title "ZRV Software: " + name
};

// Whether saving asks about the project information first (the program), writes it whenever
// the project has some, or never.
enum class ProjectInfoMode { Ask, Include, Omit };

class ParameterFileCommands {
public:
    ParameterFileCommands(Project& project, Prompter& prompter, ParameterFileHooks& hooks)
        : m_project(project), m_prompter(prompter), m_hooks(hooks)
    {
    }

    void setProjectInfoMode(ProjectInfoMode mode) { m_infoMode = mode; }

    // Open: a file dialog; trend files go to the trend recorder, parameter files are opened.
    bool OpenProject();
    // The two-pass open (Open, the recent documents, the command line).
    bool OpenParameterFile(const QString& path, OpenOrigin origin);
    // Save; Save As when the project has no file yet, when asked for, or when its file is gone.
    bool Saveproject(bool saveAs = false);
    bool SaveProjectAs();
    // Load Backup: opens a ".ZRVB" into the project without taking its name, then offers to
    // download it to the starter.
    bool LoadBackupfile1Click();
    // The file half of the backup after going online: the starter's values are already the
    // project's; asks for the name and writes the ".ZRVB".
    bool SaveOnlineBackup();
    // Asks about the project information (as the mode says) and writes the file.
    bool WriteParameterFile(const QString& path);

    // Save As name rules: another extension is replaced (warn = true), a missing one added.
    static QString withParameterExtension(const QString& path, bool* warn);
    // Backup name rule: ".ZRVB" is appended unless the name already ends with it.
    static QString withBackupExtension(const QString& path);

private:
    enum class LoadKind { Project, Backup };
    bool loadFile(const QString& path, LoadKind kind, ParameterFileInfo* info);
    void showLoadedFile(const ParameterFileInfo& info, bool backup);

    Project& m_project;
    Prompter& m_prompter;
    ParameterFileHooks& m_hooks;
    ProjectInfoMode m_infoMode = ProjectInfoMode::Ask;
};

} // namespace zrv

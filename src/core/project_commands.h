#pragma once
// New project, Restore defaults, Quit and closing the main window: the decisions, with every
// question asked through the Prompter and every other step handed to the shell.
#include "project.h"
#include "prompter.h"

#include <QStringList>

#include <functional>

namespace zrv {

// What these commands need from the rest of the program. The main window implements it.
class ProjectShell {
public:
    virtual ~ProjectShell() = default;
    virtual bool saveProjectAs() = 0;             // the Save As flow of the parameter file
    virtual bool editProjectInformation() = 0;    // true when the dialog was accepted
    virtual void selectModelAndFirmware() {}
    virtual void showWelcome() {}
    virtual void openOverview() {}
    virtual void writeAllToStarter() {}
    virtual void storeCommunicationSettings() {}
    virtual void storeLastSearchText() {}
    virtual void closePort() {}
    virtual void refreshStatus() {}
    virtual void processPendingEvents() {}
};

class ProjectCommands {
public:
    ProjectCommands(Project& project, Prompter& prompter, ProjectShell& shell)
        : m_project(project), m_prompter(prompter), m_shell(shell)
    {
    }

    void NewClick();
    void RestoreDefaultClick();
    // True when the program is to end now.
    bool QuitProgram1Click();
    // True when the window may close.
    bool FormCloseQuery();
    void FormClose();

private:
    Project& m_project;
    Prompter& m_prompter;
    ProjectShell& m_shell;
};

// "Save ZRV active parameter settings?" with the given buttons; Yes runs save. False when the
// command that asked must stop: Abort (or the window closed), or a save that did not happen, since
// going on would drop the edits the user just chose to keep.
bool OfferToSaveProject(Prompter& prompter, MsgButtons buttons, const std::function<bool()>& save);

struct StartupFirmware {
    int firmwareIndex = 0;
    std::uint16_t flashNumber = 0;
};
StartupFirmware chooseStartupFirmware(const ProgramFlags& flags);

// The command-line arguments joined by single blanks, so that an unquoted path with blanks works.
QString joinStartupArguments(const QStringList& arguments);
// Trend files go to the trend recorder; the extension is compared without regard to case.
bool isTrendFileName(const QString& path);

} // namespace zrv

#pragma once
// The main window: ribbon, file view, network bar, the four screens and the status strip.
//
// How the other parts of the program plug in:
//  - A ribbon command: setCommand(Cmd::X, handler). Until a handler is set, a command whose
//    logic has not arrived says "<caption>: not available yet". action(Cmd::X) is its QAction.
//  - Flows the project commands need (Save As, project information, open by path ...): hooks().
//  - The parameter overview (installed by the parameters feature, like every other feature):
//    parametersScreen()->setOverview(widget); it takes over the search
//    text (searchTextChanged) and the page requests (pageRequested) of the Visual screen.
//  - The link: setOnlineButtonState(), ShowNetworkToolbar() (reads ProjectState::NetworkLink),
//    the lamps (setTripAlarmLamps, setHeartbeatLamp, toggleHeartbeatLamp), StatusBarRefresh().
//  - Messages: prompter() is the one Prompter of the program.
#include "parameter_undo.h"
#include "busy_counter.h"
#include "commands.h"
#include "documents.h"
#include "project.h"
#include "project_commands.h"
#include "prompter.h"
#include "recent_documents.h"
#include "screens.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>
#include <memory>

class QAction;
class QComboBox;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace zrv {

class EmbeddedSimulator;
class FileView;
class LedLamp;
class LinkServices;
class Ribbon;

// Flows of other parts that the window's own commands call. Empty ones that a user asked for
// say "<caption>: not available yet"; empty ones the user never sees do nothing.
struct ShellHooks {
    std::function<bool()> saveProjectAs;                        // Save As flow; true when saved
    std::function<bool()> editProjectInformation;               // true when accepted
    std::function<bool(const QString& path)> openParameterFile; // open from a path
    std::function<bool(const QString& path)> openTrendFile;     // the trend recorder opens and shows it
    std::function<bool(const QString& folder)> openDialogIn;    // Open dialog; empty folder: its own
    std::function<bool(const QString& folder)> saveAsDialogIn;  // Save As dialog; empty folder: its own
    std::function<void()> loadCommunicationSettings;
    std::function<void()> storeCommunicationSettings;
    std::function<void()> readStartupSettings;                  // settings key at first show
    std::function<void()> storeLastSearchText;
    std::function<void()> closePort;
    std::function<void()> startStartupQuestions;                // when the welcome screen is off
    std::function<bool()> welcomeScreenEnabled;                 // "PRG"\"L4", true when empty
    std::function<QString()> motorFlaSummary;                   // tooltip of "F01 Motor FLA"
    std::function<bool()> simulatedLink;                        // the built-in simulated starter is the link
    std::function<void()> startUpdateCheck;                     // a moment after the first show
    std::function<int()> comparisonDifferences;                 // parameters the comparison finds different
    std::function<void()> showStarterComparison;                // the overview shows the comparison
};

// Makes the compiled-in pictures and help pages available (the library is linked statically).
void initAppResources();

class TMainForm : public QMainWindow, public ProjectShell {
    Q_OBJECT
public:
    enum Lamp { LastAlarmLamp = 0, HeartbeatLamp = 1, LastTripLamp = 2 };
    static constexpr int kHomeTab = 0;

    // The recent-documents file defaults to TRecentDocumentsController::defaultFilePath(ProgramFolder).
    TMainForm(Project& project, Prompter& prompter, QWidget* parent = nullptr, const QString& recentFile = {});
    ~TMainForm() override;

    Project& project() { return m_project; }
    // The edit history of the project's parameters (Undo / Redo).
    ParameterUndo& undoHistory() { return m_undo; }
    Prompter& prompter() { return m_prompter; }
    ShellHooks& hooks() { return m_hooks; }

    // Commands.
    QAction* action(Cmd c) const { return m_actions[static_cast<std::size_t>(c)]; }
    void setCommand(Cmd c, std::function<void()> handler);
    void runCommand(Cmd c);
    // The information box of a command whose logic has not arrived.
    void notAvailable(const QString& caption);

    // Screens.
    void showScreen(Screen s);
    Screen currentScreen() const;
    WelcomeScreen* welcomeScreen() const { return m_welcome; }
    ParametersScreen* parametersScreen() const { return m_parameters; }
    // Made when first asked for.
    VisualScreen* visualScreen() const;
    HelpScreen* helpScreen() const;
    // The Visual screen's refresh: tooltip of "F01 Motor FLA", page 13 in factory mode.
    void update_hints();

    // Ribbon and file view.
    Ribbon* ribbon() const { return m_ribbon; }
    // Built when first opened (or asked for here).
    FileView* fileView();
    void showFileView();
    void closeFileView();
    bool isFileViewShown() const;

    // Status strip and link state.
    void StatusBarRefresh();
    // The window's caption; while the built-in simulated starter is the link it ends with
    // " (simulated starter)", so nobody takes it for a plant.
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    // The title as the window system shows it without the modified mark ("[*]" is Qt's place
    // holder for it).
    QString shownTitle() const { return windowTitle().remove(QStringLiteral("[*]")); }
    // Compares the project with what was last opened, saved or started afresh: the caption's
    // modified mark follows it (also called every 500 ms).
    void updateModifiedMark();
    // The project as it is now counts as saved (after a save, an open, New).
    void markProjectSaved();
    bool simulatedStarterShown() const;
    QLabel* statusPanel(int leftToRight) const; // 0 model, 1 firmware, 2 link
    QWidget* updateAvailablePanel() const { return m_updatePanel; }
    void setUpdateAvailable(bool available);
    LedLamp* lamp(Lamp l) const { return m_lamps[static_cast<std::size_t>(l)]; }
    void setTripAlarmLamps(bool trip, bool alarm, int node);
    void setHeartbeatLamp(bool on);
    void toggleHeartbeatLamp();
    void setOnlineButtonState(bool online);

    // The network bar: shown only while the link is a multi-drop network.
    void ShowNetworkToolbar();
    void setNetworkBarVisible(bool visible);
    bool isNetworkBarVisible() const;
    QComboBox* networkSelector() const;

    // Recent documents: a successful open or Save As reports its path here.
    TRecentDocumentsController& recentDocuments() { return m_recent; }
    void addRecentDocument(const QString& path);
    QString recentDocumentsFile() const { return m_recentFile; }

    // The link the other windows use (see link_services.h); nullptr until the link's wiring
    // registers itself, and again once owner is gone.
    void setLinkServices(LinkServices* services, QObject* owner);
    LinkServices* linkServices() const { return m_linkOwner ? m_linkServices : nullptr; }

    DocumentOpener& documents() { return m_documents; }
    void openDocument(const QString& fileName) { m_documents.open(fileName); }

    void setSplash(QWidget* splash) { m_splash = splash; }
    void setEmbeddedSimulator(EmbeddedSimulator* sim) { m_simulator = sim; }
    EmbeddedSimulator* embeddedSimulator() const { return m_simulator; }

    // What "terminate at once" does after Quit; tests replace it.
    std::function<void()> terminate;

    // Work that waits until the window has painted for the first time, so that the window is on
    // screen before it: queued in order, then the first-show steps. The program entry installs
    // its features this way; work added after the first paint runs at once.
    void afterFirstPaint(std::function<void()> work);
    // The first-show steps; run once, queued after the first paint (after the work above).
    void FormShow();
    bool firstShowDone() const { return m_firstShowDone; }

    // Project commands (also the ribbon's).
    void NewClick() { m_commands.NewClick(); }
    void RestoreDefaultClick() { m_commands.RestoreDefaultClick(); }
    void QuitProgram1Click();

    // ProjectShell.
    bool saveProjectAs() override;
    bool editProjectInformation() override;
    void selectModelAndFirmware() override;
    void showWelcome() override;
    void openOverview() override;
    void writeAllToStarter() override;
    void storeCommunicationSettings() override;
    void storeLastSearchText() override;
    void closePort() override;
    void refreshStatus() override { StatusBarRefresh(); }
    void processPendingEvents() override;

Q_SIGNALS:
    // After every catalogue rebuild once the windows are ready: the views refill themselves.
    void catalogueRebuilt();
    // Undo or redo changed parameter values (the views repaint them).
    void parametersUndone();
    void screenChanged(zrv::Screen screen);
    // The program settings window has closed: views that follow the flags refresh themselves.
    void settingsChanged();
    // Values were taken over into the project (a file or backup opened): the parameter views
    // show them again.
    void parameterValuesChanged();
    // The link's wiring registered itself or went: linkServices() has changed.
    void linkServicesChanged();

protected:
    void showEvent(QShowEvent* e) override;
    void firstPaintDone();
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // A command's keys follow its tooltip ("Save current project (Ctrl+S)").
    static void showShortcutInToolTip(QAction* a);

private:
    void updateUndoActions();
    void applyTitle();
    void createActions();
    void buildRibbon();
    QToolBar* networkBar();
    void buildStatusStrip();
    void buildScreens();
    void connectFileView();
    void applyCaptionTemplates();
    void defaultCommand(Cmd c);
    void MemorySettings1Click();
    void openStartupFile();
    void VisualTerminalClick(TerminalDrawing::Terminal kind, int tag);
    void VisualPageClick(int page);
    void updateActiveViewButtons();

    Project& m_project;
    ParameterUndo m_undo{m_project};
    Prompter& m_prompter;
    ProjectCommands m_commands;
    ShellHooks m_hooks;
    TRecentDocumentsController m_recent;
    QString m_recentFile;
    DocumentOpener m_documents;

    std::array<QAction*, static_cast<std::size_t>(Cmd::Count)> m_actions{};
    std::array<std::function<void()>, static_cast<std::size_t>(Cmd::Count)> m_handlers{};

    QStackedWidget* m_frame = nullptr; // the main page or the file view
    QWidget* m_mainPage = nullptr;
    Ribbon* m_ribbon = nullptr;
    FileView* m_fileView = nullptr;
    QToolBar* m_networkBar = nullptr;
    mutable QComboBox* m_networkSelector = nullptr;
    QStackedWidget* m_screens = nullptr;
    WelcomeScreen* m_welcome = nullptr;
    ParametersScreen* m_parameters = nullptr;
    mutable VisualScreen* m_visual = nullptr;
    mutable HelpScreen* m_help = nullptr;

    std::array<QLabel*, 3> m_panels{};
    QLabel* m_simulatedPanel = nullptr;
    QString m_caption;
    quint64 m_savedDigest = 0;
    QTimer* m_modifiedTimer = nullptr;
    QToolButton* m_searchIcon = nullptr;
    QLabel* m_updatePanel = nullptr;
    std::array<LedLamp*, 3> m_lamps{};

    QPointer<QWidget> m_splash;
    EmbeddedSimulator* m_simulator = nullptr;
    LinkServices* m_linkServices = nullptr;
    QPointer<QObject> m_linkOwner;
    bool m_firstShowQueued = false;
    bool m_firstPaintSeen = false;
    bool m_firstShowDone = false;
    std::vector<std::function<void()>> m_afterFirstPaint;
    bool m_quitting = false;
};

} // namespace zrv

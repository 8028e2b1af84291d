/*
 * The program's main window. The constructor makes one action per entry of the command table, then
 * the ribbon, the stack of screens inside a scroll area, and the status strip, and it ties the
 * project's rebuild and value-replacement callbacks to the undo history. Every command goes
 * through runCommand: a handler installed with setCommand is used if there is one, otherwise
 * defaultCommand. Missing hooks in m_hooks become a "not available" message. The Visual and Help
 * screens, the file view, the network bar and its selector are built only when first needed.
 * Start-up work waits for the first paint and runs once in FormShow. A digest of the project,
 * taken whenever it counts as saved and compared every 500 ms, drives the window's modified mark.
 */
#include "main_window.h"

#include "app_texts.h"
#include "caption_template.h"
#include "file_icon.h"
#include "file_view.h"
#include "help_viewer.h"
#include "main_window_style.h"
#include "window_geometry.h"
#include "window_keys.h"
#include "led_lamp.h"
#include "ribbon.h"
#include "work_folder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE has to be used outside any namespace, so this wrapper sits at file scope and
// initAppResources forwards to it.
static void initAppResourcesOutsideNamespace() { Q_INIT_RESOURCE(app); }

namespace zrv {

void initAppResources() { initAppResourcesOutsideNamespace(); }

namespace {
// This turns a command into its slot in m_actions and m_handlers.
constexpr std::size_t idx(Cmd c) { return static_cast<std::size_t>(c); }
} // namespace

// An empty recentFile means the recent-documents file at the controller's default place under the
// program folder.
TMainForm::TMainForm(Project& project, Prompter& prompter, QWidget* parent, const QString& recentFile)
    : QMainWindow(parent), m_project(project), m_prompter(prompter), m_commands(project, prompter, *this),
      m_recentFile(recentFile.isEmpty() ? TRecentDocumentsController::defaultFilePath(project.state.ProgramFolder)
                                        : recentFile),
      m_documents(prompter, ProgramDataFolder(project.state.ProgramFolder))
{
    // Resources come first, because the window icon and the action icons below are read from them.
    initAppResources();
    WindowKeys::install();
    setObjectName(QStringLiteral("TMainForm"));
    setCaption(kProgramTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/visual.svg")));
    // terminate sets m_quitting before quitting, so closeEvent accepts any close that follows
    // without asking again.
    terminate = [this] {
        m_quitting = true;
        QCoreApplication::quit();
    };

    // Actions are made first, because the ribbon, the caption templates and the status strip all
    // look them up by command.
    createActions();
    m_frame = new QStackedWidget(this);
    m_mainPage = new QWidget(m_frame);
    auto* v = new QVBoxLayout(m_mainPage);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildRibbon();
    // The ribbon is item 0 of the page's layout, and networkBar later inserts its bar at index 1,
    // just below it.
    v->addWidget(m_ribbon);
    buildScreens();
    // The screens scroll when the window is smaller than they are (200 % on a laptop screen);
    // the ribbon and the status strip stay in view.
    QScrollArea* screensScroll = scrollingContainer(m_screens, m_mainPage);
    screensScroll->setObjectName(QStringLiteral("ScreensScroll"));
    v->addWidget(screensScroll, 1);
    m_frame->addWidget(m_mainPage);

    // The recent-documents lists live as long as the window; the file view over them is built
    // when it is first opened.
    m_recent.LoadFromIniFile(m_recentFile);
    setCentralWidget(m_frame);

    buildStatusStrip();
    applyCaptionTemplates();
    setOnlineButtonState(m_project.state.Online);
    // setCaption with the program title also takes a new saved digest, so a rebuild never leaves
    // the mark set.
    m_project.onRebuilt = [this] {
        setCaption(kProgramTitle);
        // Another catalogue (or every value back to its default): the old steps no longer
        // apply. Restore defaults records its own step around this.
        m_undo.clear();
        Q_EMIT catalogueRebuilt();
    };
    // Values read from the starter or a file start a new history.
    m_project.onValuesReplaced = [this] { m_undo.clear(); };
    // Redo answers to two key sequences, but the tooltips show only the first one, Ctrl+Shift+Z.
    action(Cmd::Redo)->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    // After an undo or redo is applied, the status strip is refreshed and other windows are told
    // through parametersUndone.
    m_undo.applied = [this] {
        StatusBarRefresh();
        Q_EMIT parametersUndone();
    };
    // Every change of the history updates both the Undo and Redo buttons and the modified mark.
    connect(&m_undo, &ParameterUndo::changed, this, &TMainForm::updateUndoActions);
    connect(&m_undo, &ParameterUndo::changed, this, &TMainForm::updateModifiedMark);
    updateUndoActions();
    // Edits reach the project from many windows; the mark catches up twice a second.
    m_modifiedTimer = new QTimer(this);
    // Each tick recomputes the whole digest, whose cost grows with the number of parameters.
    m_modifiedTimer->setInterval(500);
    connect(m_modifiedTimer, &QTimer::timeout, this, &TMainForm::updateModifiedMark);
    m_modifiedTimer->start();
    // This runs after updateUndoActions has already added keys to Undo and Redo. The endsWith
    // check in showShortcutInToolTip keeps the suffix from being added twice.
    for (QAction* a : m_actions)
        showShortcutInToolTip(a);
    showScreen(Screen::Welcome);
    StatusBarRefresh();
    // The style sheet comes once the window's parts are in place: given to a finished tree it
    // styles each part once, where parts moved into place under it were styled again with each move.
    setStyleSheet(QString::fromLatin1(kMainWindowStyle));
    // The window asks for 1280 by 860 through fitOnScreen, and FormShow maximises it later.
    fitOnScreen(this, QSize(1280, 860));
}

TMainForm::~TMainForm()
{
    // Both callbacks capture this, so they are cleared before the window's members go.
    m_project.onRebuilt = nullptr;
    m_project.onValuesReplaced = nullptr;
    // Losing the recent lists is not worth a message at the end of the program.
    (void)m_recent.SaveToIniFile(m_recentFile);
    // The link's wiring goes after the window's members: it must not call back into them.
    if (m_linkOwner)
        disconnect(m_linkOwner, nullptr, this, nullptr);
}

// The services and the owner are kept only as a pair: a null owner drops the services, and null
// services drop the owner. When the owner is destroyed its signal clears the services, and every
// change is announced through linkServicesChanged.
void TMainForm::setLinkServices(LinkServices* services, QObject* owner)
{
    // The previous owner is disconnected first so that its destruction cannot clear services that
    // arrive later.
    if (m_linkOwner)
        disconnect(m_linkOwner, nullptr, this, nullptr);
    m_linkServices = owner ? services : nullptr;
    m_linkOwner = services ? owner : nullptr;
    if (m_linkOwner) {
        connect(m_linkOwner, &QObject::destroyed, this, [this] {
            m_linkServices = nullptr;
            Q_EMIT linkServicesChanged();
        });
    }
    Q_EMIT linkServicesChanged();
}

// ---------------------------------------------------------------------------------------------
void TMainForm::createActions()
{
    // Each table entry becomes one action stored at its command's index and added to the window.
    for (const CommandInfo& info : commandTable()) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(info.name));
        a->setText(QString::fromLatin1(info.caption));
        const QString hint = QString::fromLatin1(info.hint);
        // An empty hint leaves the action without a tooltip or a status tip.
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        // *info.icon tests the first character, so an empty string in the table means no icon. The
        // same test is used for the shortcut.
        if (*info.icon)
            a->setIcon(fileIcon(QStringLiteral(":/icons/") + QString::fromLatin1(info.icon) + QStringLiteral(".svg")));
        if (*info.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        const Cmd c = info.cmd;
        connect(a, &QAction::triggered, this, [this, c] { runCommand(c); });
        m_actions[idx(c)] = a;
        addAction(a); // shortcuts work whichever tab is shown
    }
    // The communication setup sits under the online button's arrow.
    auto* onlineMenu = new QMenu(this);
    onlineMenu->addAction(action(Cmd::CommunicationSetup));
    action(Cmd::Online)->setMenu(onlineMenu);
}

void TMainForm::applyCaptionTemplates()
{
    // Read, Write and ModelVersion each get two templates. The HintOnly call comes after the
    // CaptionAndHint one.
    applyCaptionTemplate(action(Cmd::ModelVersion), QStringLiteral("%p1% Version"), TemplateTarget::CaptionAndHint);
    applyCaptionTemplate(action(Cmd::ModelVersion), QStringLiteral("Select %p1% Firmware Version"), TemplateTarget::HintOnly);
    applyCaptionTemplate(action(Cmd::CommunicationSetup), QStringLiteral("Communication Setup"), TemplateTarget::CaptionAndHint);
    applyCaptionTemplate(action(Cmd::Read), QStringLiteral("&Read from %p1%"), TemplateTarget::CaptionAndHint);
    applyCaptionTemplate(action(Cmd::Read), QStringLiteral("Read all parameters from the %p1%"), TemplateTarget::HintOnly);
    applyCaptionTemplate(action(Cmd::Write), QStringLiteral("&Write to %p1%"), TemplateTarget::CaptionAndHint);
    applyCaptionTemplate(action(Cmd::Write), QStringLiteral("Write all parameters to the %p1%"), TemplateTarget::HintOnly);
    applyCaptionTemplate(action(Cmd::Compare), QStringLiteral("Compare to %p1%"), TemplateTarget::CaptionAndHint);
    applyCaptionTemplate(action(Cmd::CompareFile), QStringLiteral("Compare file to %p1%"), TemplateTarget::CaptionAndHint);
    applyCaptionTemplate(action(Cmd::DeviceParameterView), QStringLiteral("Parameters (%p1% memory)"),
                         TemplateTarget::CaptionAndHint);
}

void TMainForm::buildRibbon()
{
    m_ribbon = new Ribbon(m_mainPage);
    // This collects the actions of a list of commands, in the given order, for one ribbon group.
    auto actions = [this](std::initializer_list<Cmd> cmds) {
        QList<QAction*> out;
        for (Cmd c : cmds)
            out << action(c);
        return out;
    };
    // Every tab ends with the same Active View group. Its actions are shared, so the enabling set
    // by updateActiveViewButtons shows on every tab.
    auto activeView = [&](int tab) {
        m_ribbon->addGroup(tab, QStringLiteral("Active View"),
                           actions({Cmd::ViewWelcome, Cmd::ViewParameters, Cmd::ViewHelp, Cmd::ViewVisual}));
    };
    const int home = m_ribbon->addTab(QStringLiteral("HOME"));
    m_ribbon->addGroup(home, QStringLiteral("Project"), actions({Cmd::New, Cmd::Open, Cmd::Save, Cmd::SaveAs, Cmd::ProjectInfo}));
    // Read and Write also appear on the EDIT tab. Both buttons share one action, so they are
    // enabled and fire alike.
    m_ribbon->addGroup(home, QStringLiteral("Online"), actions({Cmd::Online, Cmd::ModelVersion, Cmd::Read, Cmd::Write}));
    activeView(home);

    const int edit = m_ribbon->addTab(QStringLiteral("EDIT"));
    m_ribbon->addGroup(edit, QStringLiteral("Edit"), actions({Cmd::Undo, Cmd::Redo}));
    m_ribbon->addGroup(edit, QStringLiteral("Parameters"),
                       actions({Cmd::Parameters, Cmd::VisualSetup, Cmd::ParameterReport, Cmd::ModifiedParameters,
                                Cmd::StartupWizard, Cmd::Read, Cmd::Write, Cmd::Compare, Cmd::CompareFile, Cmd::Restore,
                                Cmd::Email, Cmd::Export, Cmd::Search}));
    activeView(edit);

    const int startup = m_ribbon->addTab(QStringLiteral("STARTUP AND DIAGNOSTICS"));
    m_ribbon->addGroup(startup, QStringLiteral("Startup"), actions({Cmd::TrendRecorder, Cmd::MonitorPanel, Cmd::Diagnostics}));
    activeView(startup);

    const int warranty = m_ribbon->addTab(QStringLiteral("WARRANTY"));
    m_ribbon->addGroup(warranty, QStringLiteral("Warranty"), actions({Cmd::SubmitWarranty}));
    activeView(warranty);

    const int help = m_ribbon->addTab(QStringLiteral("HELP"));
    m_ribbon->addGroup(help, QStringLiteral("Help Menu"), actions({Cmd::HelpContents, Cmd::CheckForUpdates}));
    activeView(help);

    // The File button opens the file view, which replaces the whole main page.
    connect(m_ribbon, &Ribbon::fileButtonClicked, this, &TMainForm::showFileView);
}

QComboBox* TMainForm::networkSelector() const
{
    // Made when the link first fills it, after the first paint; the bar around it is built
    // when a network link first shows it: a tool bar loads the image plugins for its extension
    // button, which a single link never needs.
    if (!m_networkSelector) {
        m_networkSelector = new QComboBox(m_mainPage);
        m_networkSelector->setObjectName(QStringLiteral("NetworkSelector"));
        m_networkSelector->setEditable(true);
        m_networkSelector->setMinimumWidth(260);
        // This call returns the box just made, since m_networkSelector is already set.
        networkSelector()->setEditText(kProductWord + QStringLiteral(" Network"));
        // The box is hidden until networkBar takes it in.
        m_networkSelector->hide();
    }
    return m_networkSelector;
}

QToolBar* TMainForm::networkBar()
{
    // The bar is built once, and later calls return the same bar.
    if (m_networkBar)
        return m_networkBar;
    m_networkBar = new QToolBar(QStringLiteral("Network"), m_mainPage);
    m_networkBar->setObjectName(QStringLiteral("NetworkBar"));
    m_networkBar->setIconSize(QSize(20, 20));
    m_networkBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_networkBar->setMovable(false);
    m_networkBar->addWidget(new QLabel(QStringLiteral("  Network: "), m_networkBar));
    // Shown within the still hidden bar before it goes in: a widget hidden on its own makes the
    // bar's action for it invisible.
    QComboBox* selector = networkSelector();
    selector->setParent(m_networkBar);
    selector->show();
    m_networkBar->addWidget(selector);
    m_networkBar->addAction(action(Cmd::NetworkGo));
    m_networkBar->addAction(action(Cmd::ScanNetwork));
    m_networkBar->addAction(action(Cmd::NetworkTree));
    // The bar is built hidden, and setNetworkBarVisible shows it.
    m_networkBar->setVisible(false);
    // Between the ribbon and the screens.
    static_cast<QVBoxLayout*>(m_mainPage->layout())->insertWidget(1, m_networkBar);
    return m_networkBar;
}

void TMainForm::buildScreens()
{
    m_screens = new QStackedWidget(m_mainPage);
    m_screens->setObjectName(QStringLiteral("Screens"));
    m_welcome = new WelcomeScreen(m_screens);
    m_parameters = new ParametersScreen(m_screens);
    // The insertion order makes each page's index equal the Screen value that showScreen casts to
    // an index: Welcome and Parameters at 0 and 1, then the placeholders at 2 and 3.
    m_screens->addWidget(m_welcome);    // 0
    m_screens->addWidget(m_parameters); // 1
    // The Visual and Help screens are made when first asked for (the window opens on the
    // welcome screen, and they are smaller than it); until then an empty page holds each place.
    m_screens->addWidget(new QWidget(m_screens)); // 2
    m_screens->addWidget(new QWidget(m_screens)); // 3
    // Every screen change, by showScreen or otherwise, updates the Active View buttons and
    // announces the new screen.
    connect(m_screens, &QStackedWidget::currentChanged, this, [this] {
        updateActiveViewButtons();
        Q_EMIT screenChanged(currentScreen());
    });

    // Any spot other than the three named ones opens the Help screen.
    connect(m_welcome, &WelcomeScreen::spotClicked, this, [this](int spot) {
        switch (spot) {
        case WelcomeScreen::NewProject:
            runCommand(Cmd::New);
            break;
        case WelcomeScreen::OpenProject:
            runCommand(Cmd::Open);
            break;
        case WelcomeScreen::ParameterOverview:
            runCommand(Cmd::Parameters);
            break;
        default:
            showScreen(Screen::Help);
        }
    });
}

// Puts a screen made later into its place in the stack.
static void placeScreen(QStackedWidget* screens, int index, QWidget* screen)
{
    // Inserting before the holder pushes it to index+1, and removing it brings the new screen back
    // to index. Because the current page can move during this, the index is set again when the
    // holder was current.
    QWidget* holder = screens->widget(index);
    const bool current = screens->currentIndex() == index;
    screens->insertWidget(index, screen);
    screens->removeWidget(holder);
    // The holder is deleted once control returns to the event loop.
    holder->deleteLater();
    if (current)
        screens->setCurrentIndex(index);
}

VisualScreen* TMainForm::visualScreen() const
{
    // The screen is built on the first call, even through a const method: the member is assigned
    // here, and the connections use a non-const self.
    if (!m_visual) {
        auto* self = const_cast<TMainForm*>(this);
        m_visual = new VisualScreen(m_screens);
        connect(m_visual, &VisualScreen::terminalClicked, self, &TMainForm::VisualTerminalClick);
        connect(m_visual, &VisualScreen::pageClicked, self, &TMainForm::VisualPageClick);
        connect(m_visual, &VisualScreen::motorFlaClicked, self, [self] { self->runCommand(Cmd::MotorFlaSetting); });
        placeScreen(m_screens, static_cast<int>(Screen::Visual), m_visual);
        self->update_hints(); // the motor FLA hint and the factory mode
    }
    return m_visual;
}

HelpScreen* TMainForm::helpScreen() const
{
    if (!m_help) {
        auto* self = const_cast<TMainForm*>(this);
        m_help = new HelpScreen(m_screens);
        connect(m_help, &HelpScreen::itemClicked, self, [self](int item) {
            switch (item) {
            case HelpScreen::ProgramHelp:
                // Program help opens the separate HelpViewer window at its contents page.
                HelpViewer::showTopic(QStringLiteral("contents"));
                break;
            case HelpScreen::Brochure:
                // The three documents are chosen by their fixed positions in kExternalDocuments.
                self->m_documents.open(kExternalDocuments[0].FileName);
                break;
            case HelpScreen::ManualLowVoltage:
                self->m_documents.open(kExternalDocuments[1].FileName);
                break;
            case HelpScreen::ManualHighVoltage:
                self->m_documents.open(kExternalDocuments[2].FileName);
                break;
            case HelpScreen::CheckForUpdate:
                self->runCommand(Cmd::CheckForUpdates);
                break;
            }
        });
        connect(m_help, &HelpScreen::welcomeClicked, self, [self] { self->showScreen(Screen::Welcome); });
        placeScreen(m_screens, static_cast<int>(Screen::Help), m_help);
    }
    return m_help;
}

void TMainForm::buildStatusStrip()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    // Every panel is permanent: the hints of the ribbon commands (status tips) take the free room
    // on the left and never cover the model, firmware and link.
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        // As wide as before where there is room; on a narrow window the texts are shortened
        // and the lamps keep their place.
        auto* l = new ElidingLabel(bar, i == 2 ? 150 : 170, 60);
        l->setObjectName(QStringLiteral("StatusPanel"));
        l->setCursor(Qt::PointingHandCursor);
        // Clicks on the panels are caught in eventFilter, which runs a command on a left-button
        // release.
        l->installEventFilter(this);
        bar->addPermanentWidget(l);
        m_panels[i] = l;
    }
    m_simulatedPanel = new QLabel(QStringLiteral("SIMULATED STARTER"), bar);
    m_simulatedPanel->setObjectName(QStringLiteral("SimulatedPanel"));
    m_simulatedPanel->setToolTip(QStringLiteral(
        "The link goes to the simulated starter built into this program: nothing is read from or written to a real starter."));
    bar->addPermanentWidget(m_simulatedPanel);
    m_simulatedPanel->setVisible(false);
    // The model panel's tooltip is set on every StatusBarRefresh, so only panels 1 and 2 get fixed
    // ones here.
    m_panels[1]->setToolTip(QStringLiteral("Software version selected, click here to change"));
    m_panels[2]->setToolTip(QStringLiteral("Serial communication status, click here to change"));

    m_searchIcon = new QToolButton(bar);
    m_searchIcon->setObjectName(QStringLiteral("StatusSearch"));
    m_searchIcon->setIcon(QIcon(QStringLiteral(":/icons/search.svg")));
    m_searchIcon->setIconSize(QSize(16, 16));
    m_searchIcon->setAutoRaise(true);
    m_searchIcon->setToolTip(QStringLiteral("Search for parameter(s)"));
    connect(m_searchIcon, &QToolButton::clicked, this, [this] { runCommand(Cmd::Search); });
    bar->addPermanentWidget(m_searchIcon);

    m_updatePanel = new QLabel(QStringLiteral("Update Available"), bar);
    m_updatePanel->setObjectName(QStringLiteral("UpdatePanel"));
    m_updatePanel->setToolTip(QStringLiteral("Click here to update software"));
    m_updatePanel->setCursor(Qt::PointingHandCursor);
    m_updatePanel->installEventFilter(this);
    bar->addPermanentWidget(m_updatePanel);
    m_updatePanel->setVisible(false);

    const std::array<std::pair<QColor, QString>, 3> lamps{{
        {QColor(0xf2, 0xc1, 0x2e), QStringLiteral("Last Alarm")},
        {QColor(0x3c, 0xc8, 0x5a), QStringLiteral("Serial Heartbeat")},
        {QColor(0xe0, 0x3a, 0x3a), QStringLiteral("Last Trip")},
    }};
    // The lamps are added after the other panels, so they sit at the right end of the strip.
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        auto* lamp = new LedLamp(lamps[i].first, lamps[i].second, bar);
        lamp->setToolTip(lamps[i].second);
        // A lamp that goes out keeps its place, so the strip does not jump as trips come and go.
        QSizePolicy keep = lamp->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        lamp->setSizePolicy(keep);
        bar->addPermanentWidget(lamp);
        m_lamps[i] = lamp;
    }
    // Both the alarm lamp and the trip lamp run the same LastTrip command.
    for (Lamp l : {LastAlarmLamp, LastTripLamp}) {
        lamp(l)->setCursor(Qt::PointingHandCursor);
        connect(lamp(l), &LedLamp::clicked, this, [this] { runCommand(Cmd::LastTrip); });
    }
}

void TMainForm::connectFileView()
{
    connect(m_fileView, &FileView::closeRequested, this, &TMainForm::closeFileView);
    connect(m_fileView, &FileView::buttonClicked, this, [this](int b) {
        switch (b) {
        // New and Print close the file view before running. Properties and Exit run with it still
        // shown.
        case FileView::NewButton:
            closeFileView();
            runCommand(Cmd::New);
            break;
        case FileView::PrintButton:
            closeFileView();
            runCommand(Cmd::Print);
            break;
        case FileView::PropertiesButton:
            runCommand(Cmd::Properties);
            break;
        case FileView::ExitButton:
            runCommand(Cmd::Quit);
            break;
        }
    });
    connect(m_fileView, &FileView::saveChosen, this, [this] {
        closeFileView();
        runCommand(Cmd::Save);
    });
    connect(m_fileView, &FileView::documentChosen, this, [this](const QString& path) {
        // The file view stays open when the hook is missing or reports failure, so another file
        // can be picked.
        const BusyScope busy;
        bool ok = false;
        if (m_hooks.openParameterFile)
            ok = m_hooks.openParameterFile(path);
        else
            notAvailable(action(Cmd::Open)->text());
        if (ok)
            closeFileView();
    });
    connect(m_fileView, &FileView::folderChosen, this, [this](const QString& folder, bool saveAs) {
        const BusyScope busy;
        // saveAs chooses between the two folder hooks, and in either case the view closes only on
        // success.
        const auto& hook = saveAs ? m_hooks.saveAsDialogIn : m_hooks.openDialogIn;
        bool ok = false;
        if (hook)
            ok = hook(folder);
        else
            notAvailable(action(saveAs ? Cmd::SaveAs : Cmd::Open)->text());
        if (ok)
            closeFileView();
    });
    // The backup command runs with the file view still shown.
    connect(m_fileView, &FileView::backupChosen, this, [this] { runCommand(Cmd::LoadBackup); });
    connect(m_fileView, &FileView::helpItemClicked, this, [this](int item) {
        // Every help item closes the file view first.
        closeFileView();
        switch (item) {
        case FileView::HelpProgramHelp:
            HelpViewer::showTopic(QStringLiteral("contents"));
            break;
        case FileView::HelpDocumentation:
            showScreen(Screen::Help);
            break;
        case FileView::HelpCheckForUpdate:
            runCommand(Cmd::CheckForUpdates);
            break;
        }
    });
}

// ---------------------------------------------------------------------------------------------
void TMainForm::setCommand(Cmd c, std::function<void()> handler) { m_handlers[idx(c)] = std::move(handler); }

void TMainForm::runCommand(Cmd c)
{
    // Every command holds the busy counter, so the link check never reads in the middle of one.
    const BusyScope busy;
    // An installed handler replaces the default entirely, and defaultCommand runs only when none
    // was set.
    if (const auto& h = m_handlers[idx(c)])
        h();
    else
        defaultCommand(c);
}

void TMainForm::showShortcutInToolTip(QAction* a)
{
    if (!a || a->shortcuts().isEmpty())
        return;
    // Example: a tip of "Save" with a Ctrl+S shortcut becomes "Save (Ctrl+S)" in the platform's
    // notation. A second call finds the suffix already there and changes nothing.
    const QString keys = QStringLiteral(" (") + a->shortcuts().constFirst().toString(QKeySequence::NativeText) + u')';
    QString tip = a->toolTip();
    if (!tip.endsWith(keys))
        a->setToolTip(tip + keys);
}

void TMainForm::updateUndoActions()
{
    // The button says which edit it takes back, and its keys.
    auto set = [](QAction* a, bool enabled, const QString& text, const QString& none) {
        a->setEnabled(enabled);
        const QString keys = a->shortcuts().isEmpty()
            ? QString()
            : QStringLiteral(" (") + a->shortcuts().constFirst().toString(QKeySequence::NativeText) + u')';
        const QString tip = (enabled ? text : none) + keys;
        a->setToolTip(tip);
        a->setStatusTip(enabled ? text : none);
    };
    set(action(Cmd::Undo), m_undo.canUndo(), m_undo.undoText(), QStringLiteral("Nothing to undo"));
    set(action(Cmd::Redo), m_undo.canRedo(), m_undo.redoText(), QStringLiteral("Nothing to redo"));
}

void TMainForm::notAvailable(const QString& caption)
{
    m_prompter.information(stripMnemonic(caption) + kNotAvailableSuffix);
}

void TMainForm::defaultCommand(Cmd c)
{
    switch (c) {
    case Cmd::New:
        NewClick();
        return;
    case Cmd::Restore:
        // Restore defaults is recorded as one undo step named "Restore defaults", so it can be
        // taken back.
        m_undo.record(QStringLiteral("Restore defaults"), [this] { RestoreDefaultClick(); });
        return;
    case Cmd::Undo:
        m_undo.undo();
        return;
    case Cmd::Redo:
        m_undo.redo();
        return;
    case Cmd::Quit:
        QuitProgram1Click();
        return;
    case Cmd::Open:
        // Open without a folder uses the same hook that the file view calls with a chosen folder.
        if (m_hooks.openDialogIn)
            m_hooks.openDialogIn(QString());
        else
            notAvailable(action(c)->text());
        return;
    case Cmd::SaveAs:
        saveProjectAs();
        return;
    case Cmd::ProjectInfo:
        editProjectInformation();
        return;
    case Cmd::ViewWelcome:
        showScreen(Screen::Welcome);
        return;
    case Cmd::ViewParameters:
        // ViewParameters and ViewVisual go through runCommand again, so a handler installed for
        // Parameters or VisualSetup also runs for them.
        runCommand(Cmd::Parameters);
        return;
    case Cmd::Parameters:
        MemorySettings1Click();
        return;
    case Cmd::ViewHelp:
    case Cmd::HelpContents:
        showScreen(Screen::Help);
        return;
    case Cmd::ViewVisual:
        runCommand(Cmd::VisualSetup);
        return;
    case Cmd::VisualSetup:
        // update_hints does nothing until the Visual screen exists. On first use, visualScreen
        // calls it again once the screen is built.
        update_hints();
        showScreen(Screen::Visual);
        return;
    default:
        notAvailable(action(c)->text());
    }
}

void TMainForm::MemorySettings1Click()
{
    // The overview replaces this command with its own refill; the screen is the shell's part.
    showScreen(Screen::Parameters);
}

void TMainForm::QuitProgram1Click()
{
    // The program ends only when the commands' quit step returns true and terminate is set.
    if (m_commands.QuitProgram1Click() && terminate)
        terminate();
}

// ---------------------------------------------------------------------------------------------
void TMainForm::showScreen(Screen s)
{
    // The screens built on first use must exist before the index switch, or the stack would show
    // their empty placeholders.
    if (s == Screen::Visual)
        visualScreen();
    else if (s == Screen::Help)
        helpScreen();
    m_screens->setCurrentIndex(static_cast<int>(s));
    // This is called again even though currentChanged also does it, because setting an index that
    // is already current emits nothing.
    updateActiveViewButtons();
}

// This relies on the stack's page indexes matching the Screen values.
Screen TMainForm::currentScreen() const { return static_cast<Screen>(m_screens->currentIndex()); }

void TMainForm::updateActiveViewButtons()
{
    const Screen s = currentScreen();
    action(Cmd::ViewWelcome)->setEnabled(s != Screen::Welcome);
    action(Cmd::ViewParameters)->setEnabled(s != Screen::Parameters);
    action(Cmd::ViewHelp)->setEnabled(s != Screen::Help);
    action(Cmd::ViewVisual)->setEnabled(s != Screen::Visual);
}

void TMainForm::update_hints()
{
    // The summary hook is read even before the Visual screen exists, but its text is used only
    // once the screen is built.
    QString tip;
    if (m_hooks.motorFlaSummary)
        tip = m_hooks.motorFlaSummary().trimmed();
    if (!m_visual)
        return; // made with these when first asked for
    // An empty summary falls back to the MotorFlaSetting action's own tooltip.
    m_visual->drawing()->motorFlaButton()->setToolTip(tip.isEmpty() ? action(Cmd::MotorFlaSetting)->toolTip() : tip);
    m_visual->setFactoryMode(m_project.flags.FactoryMode);
}

void TMainForm::VisualTerminalClick(TerminalDrawing::Terminal kind, int tag)
{
    QString text;
    // Example: digital input 3 searches the parameters for "Input #3". A tachometer ignores the
    // tag.
    switch (kind) {
    case TerminalDrawing::Terminal::AnalogOutput:
        text = QStringLiteral("Analog Output #") + QString::number(tag);
        break;
    case TerminalDrawing::Terminal::DigitalInput:
        text = QStringLiteral("Input #") + QString::number(tag);
        break;
    case TerminalDrawing::Terminal::Tachometer:
        text = QStringLiteral("Tach");
        break;
    }
    m_parameters->setSearchText(text);
    showScreen(Screen::Parameters);
}

void TMainForm::VisualPageClick(int page)
{
    // The page request goes to the parameters screen before it is brought to the front.
    Q_EMIT m_parameters->pageRequested(page);
    showScreen(Screen::Parameters);
}

// ---------------------------------------------------------------------------------------------
FileView* TMainForm::fileView()
{
    if (!m_fileView) {
        // The view is built once, as the second page of m_frame (index 1) inside a scroll area.
        // showFileView and isFileViewShown rely on that index.
        m_fileView = new FileView(m_recent, m_frame);
        QScrollArea* scroll = scrollingContainer(m_fileView, m_frame);
        scroll->setObjectName(QStringLiteral("FileViewScroll"));
        m_frame->addWidget(scroll);
        connectFileView();
        m_fileView->setActiveTab(FileView::OpenTab);
    }
    return m_fileView;
}

void TMainForm::showFileView()
{
    // prepare runs on every opening, not only the first.
    fileView()->prepare();
    m_frame->setCurrentIndex(1); // the file view's scroll area
}

void TMainForm::closeFileView() { m_frame->setCurrentWidget(m_mainPage); }

// m_fileView is checked first, because before it exists the frame has no page at index 1.
bool TMainForm::isFileViewShown() const { return m_fileView && m_frame->currentIndex() == 1; }

void TMainForm::addRecentDocument(const QString& path)
{
    // The path is added to the recent lists and also becomes the current file name.
    m_recent.Add(path);
    m_recent.SetCurrentFileName(path);
    if (m_fileView)
        m_fileView->refreshLists();
    // Written at once: a program that is killed keeps the file just saved in the list.
    (void)m_recent.SaveToIniFile(m_recentFile);
}

// ---------------------------------------------------------------------------------------------
void TMainForm::StatusBarRefresh()
{
    // A project with a file name and no modified flag counts as just saved or opened. Its digest
    // becomes the new baseline, so the mark clears.
    if (!m_project.state.ProjectModified && !m_project.state.ProjectFileName.isEmpty())
        markProjectSaved(); // just saved (or opened)
    updateModifiedMark();
    m_panels[0]->setText(m_project.statusModelText());
    m_panels[0]->setToolTip(m_project.statusModelHint());
    m_panels[1]->setText(m_project.statusFirmwareText());
    m_panels[2]->setText(m_project.statusLinkText());
    // The trip and alarm lamps go out when offline or on a network link.
    if (!m_project.state.Online || m_project.state.NetworkLink)
        setTripAlarmLamps(false, false, 0);
    // The panel and title change only when the simulated state flips, so an ordinary refresh
    // leaves the title alone.
    const bool simulated = m_hooks.simulatedLink && m_hooks.simulatedLink();
    if (simulated != simulatedStarterShown()) {
        m_simulatedPanel->setVisible(simulated);
        applyTitle();
    }
}

bool TMainForm::simulatedStarterShown() const { return m_simulatedPanel && !m_simulatedPanel->isHidden(); }

void TMainForm::setCaption(const QString& caption)
{
    m_caption = caption;
    // A caption is set after New, an open and a rebuild: the project is as its file (or its
    // defaults) then. A backup has no file of its own and stays unsaved.
    if (!m_project.state.ProjectFileName.isEmpty() || caption == kProgramTitle)
        markProjectSaved();
    applyTitle();
}

void TMainForm::applyTitle()
{
    // Qt replaces [*] with the modified mark while the window is modified. Example: "Project[*]"
    // shows "Project*" on most platforms after an edit.
    const QString title = m_caption + QStringLiteral("[*]");
    setWindowTitle(simulatedStarterShown() ? title + QStringLiteral(" (simulated starter)") : title);
    // This also runs after a caption change, so the mark matches the digest at once.
    updateModifiedMark();
}

namespace {
// What the modified mark compares: every value of the active column and the project's texts.
quint64 projectDigest(const Project& p)
{
    // Each byte is mixed into the 64-bit state by an xor followed by a multiply.
    quint64 h = 1469598103934665603ull; // FNV-1a
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    const ParameterTable& t = p.parameters;
    // Only the active control-mode column is hashed, so edits confined to other columns do not set
    // the mark.
    const auto col = static_cast<std::size_t>(p.state.ControlModeColumn);
    mix(&p.state.FirmwareIndex, sizeof p.state.FirmwareIndex);
    // Rows are numbered from 1 to count().
    for (int n = 1; n <= t.count(); ++n)
        mix(&t.row(n)->Value_Index[col], sizeof(fixed_t));
    auto text = [&mix](const QString& s) {
        mix(s.constData(), static_cast<std::size_t>(s.size()) * sizeof(QChar));
        // A zero byte follows each text, so "ab" then "c" hashes differently from "a" then "bc".
        mix("\0", 1);
    };
    text(p.state.ProjectName);
    text(p.state.UserName);
    for (const auto& l : p.state.ProjectInfo)
        text(l.LINE);
    return h;
}
} // namespace

void TMainForm::markProjectSaved() { m_savedDigest = projectDigest(m_project); }

void TMainForm::updateModifiedMark()
{
    // Example: editing a value changes the digest, so the mark appears. Editing it back restores
    // the saved digest, so the mark clears again.
    const bool modified = projectDigest(m_project) != m_savedDigest;
    // setWindowModified is called only when the state actually changes, which it seldom does on
    // the twice-a-second poll.
    if (modified != isWindowModified())
        setWindowModified(modified);
}

QLabel* TMainForm::statusPanel(int leftToRight) const
{
    // Indexes outside 0 to 2 give null instead of touching the array.
    return leftToRight >= 0 && leftToRight < 3 ? m_panels[static_cast<std::size_t>(leftToRight)] : nullptr;
}

void TMainForm::setUpdateAvailable(bool available) { m_updatePanel->setVisible(available); }

void TMainForm::setTripAlarmLamps(bool trip, bool alarm, int node)
{
    // A node of 0 or less adds no suffix. Node 4 gives tooltips such as "Last Trip (node 4)".
    const QString suffix = node > 0 ? QStringLiteral(" (node %1)").arg(node) : QString();
    lamp(LastTripLamp)->setVisible(trip);
    lamp(LastTripLamp)->setOn(trip);
    // The node is stored as a dynamic property on each lamp.
    lamp(LastTripLamp)->setProperty("node", node);
    lamp(LastTripLamp)->setToolTip(QStringLiteral("Last Trip") + suffix);
    lamp(LastAlarmLamp)->setVisible(alarm);
    lamp(LastAlarmLamp)->setOn(alarm);
    lamp(LastAlarmLamp)->setProperty("node", node);
    lamp(LastAlarmLamp)->setToolTip(QStringLiteral("Last Alarm") + suffix);
}

void TMainForm::setHeartbeatLamp(bool on) { lamp(HeartbeatLamp)->setOn(on); }
void TMainForm::toggleHeartbeatLamp() { lamp(HeartbeatLamp)->toggle(); }

void TMainForm::setOnlineButtonState(bool online)
{
    QAction* a = action(Cmd::Online);
    // Alt+O is "&Open" beside it: the online button answers to Alt+L in both states.
    a->setText(online ? QStringLiteral("ON&LINE") : QStringLiteral("OFF&LINE"));
    const QString hint = online ? QStringLiteral("Click here to go Offline!") : QStringLiteral("Click here to go Online!");
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setIcon(fileIcon(online ? QStringLiteral(":/icons/online.svg") : QStringLiteral(":/icons/offline.svg")));
}

void TMainForm::ShowNetworkToolbar() { setNetworkBarVisible(m_project.state.NetworkLink); }

void TMainForm::setNetworkBarVisible(bool visible)
{
    // Hiding a bar that was never built does nothing, so a single link never builds it.
    if (visible || m_networkBar)
        networkBar()->setVisible(visible);
}

bool TMainForm::isNetworkBarVisible() const { return m_networkBar && !m_networkBar->isHidden(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The first paint of the window, seen through the filter that showEvent installed on the
    // window itself, ends the wait.
    if (watched == this && event->type() == QEvent::Paint && !m_firstPaintSeen)
        firstPaintDone();
    // A left click on the model or firmware panel runs ModelVersion, on the link panel runs
    // Online, and on the update panel runs UpdateSoftware. In each case the event is consumed.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_panels[0] || watched == m_panels[1]) {
            runCommand(Cmd::ModelVersion);
            return true;
        }
        if (watched == m_panels[2]) {
            runCommand(Cmd::Online);
            return true;
        }
        if (watched == m_updatePanel) {
            runCommand(Cmd::UpdateSoftware);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
namespace {
// This is how long showEvent waits for a first paint before running the first-show steps anyway.
constexpr int kFirstPaintPatienceMs = 400;
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show starts the wait, so hiding and showing the window again does not repeat
    // it.
    if (!m_firstShowQueued) {
        m_firstShowQueued = true;
        // The first-show steps come after the first paint, so that the window is on screen
        // before their work and any question they may ask. A platform that does not paint a
        // window it was asked to show (started minimised) gets them a moment later.
        installEventFilter(this);
        QTimer::singleShot(kFirstPaintPatienceMs, this, &TMainForm::firstPaintDone);
    }
}

void TMainForm::firstPaintDone()
{
    // Either the paint or the timer gets here first, and the second caller returns at once.
    if (m_firstPaintSeen)
        return;
    m_firstPaintSeen = true;
    removeEventFilter(this);
    // Queued: the paint reaches the screen before the work starts.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::afterFirstPaint(std::function<void()> work)
{
    // Once FormShow has run, work runs at once. Before that, it is queued in order.
    if (m_firstShowDone)
        work();
    else
        m_afterFirstPaint.push_back(std::move(work));
}

void TMainForm::FormShow()
{
    if (m_firstShowDone)
        return;
    // The work that waited for the first paint comes first; work may add work, and each runs
    // once, in order.
    for (std::size_t i = 0; i < m_afterFirstPaint.size(); ++i) {
        // The loop reads size() each round, so work added while the queue drains also runs. Each
        // entry is moved out before it runs, so it stays valid if the vector grows meanwhile.
        auto work = std::move(m_afterFirstPaint[i]);
        work();
    }
    m_afterFirstPaint.clear();
    // The flag is set only after the queue is drained, so afterFirstPaint keeps queueing until
    // then.
    m_firstShowDone = true;
    m_ribbon->setCurrentTab(kHomeTab);
    StatusBarRefresh();
    setCaption(kProgramTitle);
    networkSelector()->setEditText(kProductWord + QStringLiteral(" Network"));
    if (m_hooks.loadCommunicationSettings)
        m_hooks.loadCommunicationSettings();
    if (m_project.flags.CustomMode)
        m_project.applyFlags(m_project.flags);
    showScreen(Screen::Welcome);
    // The update check runs in the background once the window is on screen and the splash has
    // gone; its answer shows the panel.
    setUpdateAvailable(false);
    // The update panel stays hidden until the background check reports an update. The check starts
    // 1.5 s from now.
    if (m_hooks.startUpdateCheck)
        QTimer::singleShot(1500, this, [this] { m_hooks.startUpdateCheck(); });
    if (m_splash) {
        // The timer is tied to the splash and the lambda holds a QPointer, so a splash that is
        // already gone is skipped.
        QTimer::singleShot(750, m_splash.data(), [splash = m_splash] {
            if (splash) {
                splash->hide();
                splash->deleteLater();
            }
        });
    }
    ShowNetworkToolbar();
    if (m_hooks.readStartupSettings)
        m_hooks.readStartupSettings();
    const StartupFirmware fw = chooseStartupFirmware(m_project.flags);
    m_project.state.FirmwareIndex = fw.firmwareIndex;
    m_project.state.FlashNumber = fw.flashNumber;
    // The modified flag is cleared before the catalogue is rebuilt for the chosen firmware.
    m_project.state.ProjectModified = false;
    m_project.RebuildCatalogue(false);
    StatusBarRefresh();
    const QString& startup = m_project.state.StartupFileName;
    // A start-up file that exists takes priority. Otherwise, when the welcomeScreenEnabled hook
    // returns false, the start-up questions come half a second later.
    if (!startup.isEmpty() && QFileInfo(startup).isFile()) {
        openStartupFile();
        StatusBarRefresh();
    } else if (m_hooks.welcomeScreenEnabled && !m_hooks.welcomeScreenEnabled()) {
        if (m_hooks.startStartupQuestions)
            QTimer::singleShot(500, this, [this] { m_hooks.startStartupQuestions(); });
    }
    // The window is maximised last, whatever size the constructor gave it.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::openStartupFile()
{
    const BusyScope busy;
    const QString path = m_project.state.StartupFileName;
    // Trend files go to the trend hook and all other files to the parameter-file hook. A trend
    // file enters the recent list by its given path once opened.
    if (isTrendFileName(path)) {
        if (!m_hooks.openTrendFile) {
            notAvailable(action(Cmd::TrendRecorder)->text());
            return;
        }
        if (m_hooks.openTrendFile(path))
            addRecentDocument(path);
        return;
    }
    if (m_hooks.openParameterFile) {
        // A file named on the command line is a document the user opened.
        if (m_hooks.openParameterFile(path) && QFileInfo(path).isFile())
            addRecentDocument(QFileInfo(path).absoluteFilePath());
    } else {
        notAvailable(action(Cmd::Open)->text());
    }
}

// ---------------------------------------------------------------------------------------------
void TMainForm::closeEvent(QCloseEvent* e)
{
    // After terminate, closing needs no question.
    if (m_quitting) {
        e->accept();
        return;
    }
    // The close query can refuse, and then the window stays open.
    if (!m_commands.FormCloseQuery()) {
        e->ignore();
        return;
    }
    m_commands.FormClose();
    e->accept();
}

bool TMainForm::saveProjectAs()
{
    if (m_hooks.saveProjectAs)
        return m_hooks.saveProjectAs();
    notAvailable(action(Cmd::SaveAs)->text());
    return false;
}

bool TMainForm::editProjectInformation()
{
    if (m_hooks.editProjectInformation)
        return m_hooks.editProjectInformation();
    notAvailable(action(Cmd::ProjectInfo)->text());
    return false;
}

// These entry points for other windows go through runCommand or showScreen, so installed handlers
// apply to them too.
void TMainForm::selectModelAndFirmware() { runCommand(Cmd::ModelVersion); }
void TMainForm::showWelcome() { showScreen(Screen::Welcome); }
void TMainForm::openOverview() { runCommand(Cmd::Parameters); }
void TMainForm::writeAllToStarter() { runCommand(Cmd::Write); }

void TMainForm::storeCommunicationSettings()
{
    if (m_hooks.storeCommunicationSettings)
        m_hooks.storeCommunicationSettings();
}

void TMainForm::storeLastSearchText()
{
    if (m_hooks.storeLastSearchText)
        m_hooks.storeLastSearchText();
}

void TMainForm::closePort()
{
    if (m_hooks.closePort)
        m_hooks.closePort();
}

void TMainForm::processPendingEvents()
{
    QCoreApplication::processEvents();
    // The window does not answer during the 100 ms sleep. The second pass handles what was posted
    // in the meantime.
    QThread::msleep(100);
    QCoreApplication::processEvents();
}

} // namespace zrv

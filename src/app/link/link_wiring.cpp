/*
 * Builds the main window's link side, once per window. A LinkWiring object, parented to the
 * window, owns the link, the selection, the transfer, the scan and the heartbeat, and creates the
 * windows over them. The constructor wires things in a set order: the link first, then the hook
 * lambdas the shell calls, then the command table and the status-panel filter. The simulator check
 * and setLinkServices come last, so other windows find a link already in its state. Commands reach
 * the members through lambdas that capture this. Read, Write and Compare go through reported(),
 * which times each run and writes a status line. The link reports back through the LinkObserver
 * methods, which keep the online button, the lamps and the network bar in step.
 */
#include "link_wiring.h"

#include "ui_helpers.h"

#include "busy_counter.h"
#include "comm_error_window.h"
#include "comm_setup_window.h"
#include "embedded_simulator.h"
#include "help_viewer.h"
#include "led_lamp.h"
#include "main_window.h"
#include "scan_windows.h"
#include "selection_dialog.h"
#include "shell_wiring.h"
#include "transfer_window.h"
#include "value_presentation.h"
#include "widget_prompter.h"

#include <QElapsedTimer>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

namespace zrv {

namespace {
// Picks the settings file in this order: the caller's name when it is not empty, else the
// installed ShellWiring's file, else TReg's default name.
QString settingsFileOf(TMainForm& window, const QString& given)
{
    if (!given.isEmpty())
        return given;
    if (ShellWiring* shell = ShellWiring::of(window))
        return shell->settingsFile();
    return TReg::defaultFileName();
}
} // namespace

// Installs at most one LinkWiring per window. A second call returns the first one and ignores its
// settingsFile argument. The new object's parent is the window, which deletes it.
LinkWiring* LinkWiring::install(TMainForm& window, const QString& settingsFile)
{
    if (LinkWiring* existing = of(window))
        return existing;
    return new LinkWiring(window, settingsFileOf(window, settingsFile));
}

// Searches only the window's direct children, by type, so it returns nullptr before install.
LinkWiring* LinkWiring::of(TMainForm& window)
{
    return window.findChild<LinkWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

// Members are built in declaration order, and each takes references to ones built before it: the
// selection takes the link, the transfer takes the link and the selection, and so on. The field
// order in the header must therefore keep this sequence.
LinkWiring::LinkWiring(TMainForm& window, const QString& settingsFile)
    : QObject(&window),
      m_window(window),
      m_settingsFile(settingsFile),
      m_link(window.project(), window.prompter(), settingsFile),
      m_selection(window.project(), window.prompter(), m_link, this),
      m_transfer(m_link, m_selection),
      m_commands(m_transfer, *this),
      m_linkCommands(m_link, m_selection, *this),
      m_heartbeat(m_link),
      m_statusWin(window.prompter(), m_transfer.abortFlag()),
      m_scan(m_link),
      m_tree(m_link, window.prompter()),
      m_results(window.project().flags, settingsFile),
      m_singleWrite(m_transfer)
{
    setObjectName(QStringLiteral("LinkWiring"));
    Project& project = window.project();
    // From here on the link calls linkStateChanged, testProgress and the other LinkObserver
    // methods on this object; the destructor detaches it again.
    m_link.setObserver(this);
    // Communication errors on the link go to the window's error handler; the network fleet runs
    // replace it for the length of a run with one that aborts.
    m_link.link().setErrorHandler(commErrorHandlerOf(window));
    m_selection.FormCreate();

    m_transfer.setProgress(&m_statusWin);
    // The transfer checks values against the parameter table's minimum and maximum for each row
    // and column, returned as a pair.
    m_transfer.setLimitSource([](const ParameterTable& t, int row, int column) {
        return std::make_pair(ParameterMinimum(t, row, column), ParameterMaximum(t, row, column));
    });
    // After a transfer, the motor FLA limits are recomputed through refreshDependentValues.
    m_transfer.setDependentRefresh([this] { refreshDependentValues(); });

    // These windows are parented to the main window, not to this object, so the destructor deletes
    // them itself while the members they refer to still exist.
    m_selectionDialog = new TCtrlMethDialog(m_selection, &window);
    m_transferWindow = new TStatusWinWindow(m_statusWin, &window);
    m_scanWindow = new TNetwScanWindow(m_scan, &window);
    m_treeWindow = new TNwTWindow(m_tree, &window);
    m_resultsDialog = new TWinVDialog(m_results, &window);
    m_selectorBox = new NetworkSelectorBox(window.networkSelector());
    // The transfer commands ask the tree window to pick a node; the destructor clears this pointer
    // before the window is deleted.
    m_commands.setPicker(m_treeWindow);

    // The lamps follow the heartbeat; a port that has gone takes the program offline.
    m_heartbeat.setLampsChanged([this] { applyLamps(); });
    m_heartbeat.setWentOffline([this] { showNetworkToolbar(false); });
    // Each timeout runs one heartbeat tick; the timer is a member, so it stops with this object.
    m_heartbeatTimer.setInterval(kHeartbeatIntervalMs);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this] { m_heartbeat.Tick(); });
    m_heartbeatTimer.start();

    // The page editor's single write runs on this link.
    m_singleWrite.showSetupWindow = [this] { showSetupWindow(); };
    m_singleWrite.showNetworkToolbar = [this](bool visible) { showNetworkToolbar(visible); };

    ShellHooks& h = window.hooks();
    // The shell calls this when it loads the settings. If useEmbeddedSimulator ran before that,
    // going online is queued with a zero timer, so it runs after the load's event has finished
    // rather than inside it.
    h.loadCommunicationSettings = [this] {
        m_link.LoadStoredSettings();
        if (m_onlineAtStartup)
            QTimer::singleShot(0, this, &LinkWiring::goOnlineAtStartup);
    };
    h.storeCommunicationSettings = [this] { m_link.Save_Baud(); };
    // Closes only when something is open: either the link is online, or the client's port is open
    // without being online.
    h.closePort = [this] {
        if (m_link.Online() || m_link.client().IsOpen())
            m_link.Close_Communications();
    };
    h.simulatedLink = [this] { return embeddedLink(); };
    h.startStartupQuestions = [this] {
        // The built-in simulator's link is already up: nothing to ask.
        if (!m_link.Online())
            m_linkCommands.StartupQuestions();
    };
    // A settings change updates the link's error policy and the selection lists; project is
    // captured by reference and lives with the window.
    connect(&window, &TMainForm::settingsChanged, this, [this, &project] {
        m_link.link().setIgnoreParameterErrors(project.flags.IgnoreCommErrors);
        m_selection.refreshLists();
    });

    // The commands are mapped before the simulator check below, so they are in place once the link
    // may already be online.
    connectCommands();
    // The status panels of model and firmware pick the node first on a scanned network.
    for (int panel : {0, 1})
        window.statusPanel(panel)->installEventFilter(this);

    // A simulator that is running and has reported a port becomes this run's link; port 0 means it
    // never said which port it took.
    if (EmbeddedSimulator* sim = window.embeddedSimulator(); sim && sim->isRunning() && sim->port() != 0)
        useEmbeddedSimulator(sim->port());
    // No change notification has arrived yet, so the button, lamps and network bar are brought in
    // line with the link's current state once here.
    linkStateChanged(m_link.Online());
    // The other windows (the parameter overview's single write among them) find the link now.
    window.setLinkServices(this, this);
}

// Lives as long as the main window and goes with it: by now the window's own members are gone,
// so nothing of the window is touched here.
LinkWiring::~LinkWiring()
{
    // The timer, observer and picker are cut off first, so no tick or callback reaches the windows
    // while they are being deleted.
    m_heartbeatTimer.stop();
    m_link.setObserver(nullptr);
    m_commands.setPicker(nullptr);
    // The windows hold references into this object.
    delete m_setupWindow;
    delete m_selectionDialog;
    delete m_transferWindow;
    delete m_scanWindow;
    delete m_treeWindow;
    delete m_resultsDialog;
    // These callbacks are cleared after the windows are gone, so the members, which are destroyed
    // after this body, no longer hold them.
    m_statusWin.changed = nullptr;
    m_scan.changed = nullptr;
    m_scan.closeWindow = nullptr;
}

// Maps each main-window command to a handler. Read, Write, Compare, Compare file and the second
// read go through reported(), so a run that succeeds leaves a status line.
void LinkWiring::connectCommands()
{
    TMainForm& w = m_window;
    w.setCommand(Cmd::Online, [this] { m_linkCommands.OLNClick(); });
    w.setCommand(Cmd::CommunicationSetup, [this] { m_linkCommands.SerialSetup1Click(); });
    w.setCommand(Cmd::ModelVersion, [this] { ModelVersionClick(); });
    w.setCommand(Cmd::Read, [this] { reported(Transfer::Read, [this] { return m_commands.Readsettingsfromdrive1Click(); }); });
    w.setCommand(Cmd::Write, [this] { reported(Transfer::Write, [this] { return m_commands.Writesettingstodrive1Click(); }); });
    w.setCommand(Cmd::Compare,
                 [this] { reported(Transfer::Compare, [this] { return m_commands.Programsettingstodrive1Click(); }); });
    w.setCommand(Cmd::CompareFile,
                 [this] { reported(Transfer::Compare, [this] { return m_commands.CompareFiletodrive1Click(); }); });
    // The second read: on no ribbon bar, by its shortcut.
    w.setCommand(Cmd::DeviceParameterView,
                 [this] { reported(Transfer::Read, [this] { return m_commands.DriveSettings1Click(); }); });
    // The shortcut is set only when the action has none, so a shortcut given to it earlier stays.
    if (QAction* a = w.action(Cmd::DeviceParameterView); a && a->shortcut().isEmpty())
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    w.setCommand(Cmd::NetworkGo, [this] { GoNetworkClick(); });
    w.setCommand(Cmd::ScanNetwork, [this] { ScanNetworkClick(); });
}

// Times the command and returns without a message when the command returns false. Example: a read
// of 12 parameters from node 5 that takes 3450 ms gives "Read 12 parameters from node 5 (...) in
// 3.5 s"; a count of 1 gives "1 parameter".
void LinkWiring::reported(Transfer kind, const std::function<bool()>& command)
{
    QElapsedTimer clock;
    clock.start();
    if (!command())
        return;
    // The status line says what was done, where and how long it took.
    const QString seconds = QString::number(clock.elapsed() / 1000.0, 'f', 1);
    const QString node = QString::number(m_link.NodeAddress());
    // The firmware text stays empty when FirmwareIndex names no row of the firmware table.
    const FLASH_REC* fw = m_window.project().firmware.row(m_window.project().state.FirmwareIndex);
    const QString firmware = fw ? fw->FlashVersionDisplay : QString();
    const ParameterTable& t = m_window.project().parameters;
    auto parameters = [](std::size_t n) {
        return n == 1 ? QStringLiteral("1 parameter") : QStringLiteral("%1 parameters").arg(n);
    };
    QString text;
    switch (kind) {
    case Transfer::Read:
        text = QStringLiteral("Read %1 from node %2 (%3) in %4 s")
                   .arg(parameters(m_transfer.ReadList().size()), node, firmware, seconds);
        break;
    case Transfer::Write:
        // The write count comes from the write list for rows 1 to the table's count in the current
        // control-mode column, built again here after the write.
        text = QStringLiteral("Wrote %1 to node %2 (%3) in %4 s")
                   .arg(parameters(m_transfer.WriteList(1, t.count(), m_window.project().state.ControlModeColumn).size()),
                        node, firmware, seconds);
        break;
    case Transfer::Compare: {
        // The count the overview's comparison bar shows.
        const int differ = m_window.hooks().comparisonDifferences ? m_window.hooks().comparisonDifferences() : 0;
        text = QStringLiteral("Compared with node %1 (%2) in %3 s: %4")
                   .arg(node, firmware, seconds,
                        differ == 0 ? QStringLiteral("the ZRV holds every program setting")
                                    : differ == 1 ? QStringLiteral("1 parameter differs")
                                                  : QStringLiteral("%1 parameters differ").arg(differ));
        break;
    }
    }
    showStatusMessage(&m_window, text);
}

// ---- the embedded simulator -------------------------------------------------------------------

void LinkWiring::useEmbeddedSimulator(quint16 port)
{
    // Points this run's link at loopback on the given port with the default address; the stored
    // settings are not changed.
    m_link.setSessionLink(SessionLink{QStringLiteral("127.0.0.1"), port, comsetting::Address.DefaultValue});
    m_onlineAtStartup = true;
    // After the first show the stored settings are loaded with the simulator over them; a window
    // already shown loads them now.
    if (m_window.firstShowDone()) {
        m_link.LoadStoredSettings();
        QTimer::singleShot(0, this, &LinkWiring::goOnlineAtStartup);
    }
}

void LinkWiring::goOnlineAtStartup()
{
    // Returns when already online. The shell hook and useEmbeddedSimulator can both queue this
    // call, and the guard lets only one of them open the link.
    if (m_link.Online())
        return;
    const BusyScope busy;
    // The baud settings are loaded before opening; the network bar then shows only when the opened
    // link is multi-drop.
    m_link.Load_Baud();
    m_link.open_communications(true);
    showNetworkToolbar(m_link.IsMultiDrop());
    m_window.StatusBarRefresh();
}

// ---- commands ---------------------------------------------------------------------------------

void LinkWiring::ModelVersionClick()
{
    showSelectionWindow();
    m_window.StatusBarRefresh();
}

void LinkWiring::ScanNetworkClick() { scanNetwork(); }

void LinkWiring::GoNetworkClick()
{
    // The free function zrv::GoNetworkClick decides from the selector's text and its selected item
    // what to open; this method only carries out the answer.
    switch (zrv::GoNetworkClick(m_link, m_selectorBox->text(), m_selectorBox->selectedItemText())) {
    case NetworkAction::None:
        return;
    case NetworkAction::Parameters:
        m_commands.ReadNodeParameters();
        m_window.StatusBarRefresh();
        return;
    case NetworkAction::MonitorPanel:
        m_window.runCommand(Cmd::MonitorPanel);
        return;
    case NetworkAction::TrendRecorder:
        m_window.runCommand(Cmd::TrendRecorder);
        return;
    case NetworkAction::Diagnostics:
        m_window.runCommand(Cmd::Diagnostics);
        return;
    }
}

bool LinkWiring::eventFilter(QObject* watched, QEvent* event)
{
    // Runs before the main window's own filter, which then opens the selection.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && (watched == m_window.statusPanel(0) || watched == m_window.statusPanel(1)) && m_link.IsMultiDrop()
        && m_link.NetworkScanned()) {
        // Reached only on a left-button release on one of the two panels, with a multi-drop link
        // whose network has been scanned. A pick outside 1..kMaxNetworkNodes, such as a cancelled
        // one, swallows the click, so the main window's filter does not open the selection. A
        // valid pick sets the node and lets the event go on.
        const BusyScope busy;
        const int node = m_treeWindow->PickNetworkNode();
        if (node < 1 || node > kMaxNetworkNodes)
            return true;
        m_link.setNodeAddress(static_cast<std::uint8_t>(node));
    }
    return QObject::eventFilter(watched, event);
}

// ---- LinkObserver -----------------------------------------------------------------------------

void LinkWiring::linkStateChanged(bool online)
{
    // Only going offline switches the heartbeat lamp here; while online, the heartbeat's own
    // callbacks drive it.
    m_window.setOnlineButtonState(online);
    if (!online) {
        m_window.setHeartbeatLamp(false);
    }
    // The network bar follows the link's real mode at every change (a scan that reopened the
    // link and was then cancelled included), as the status strip does.
    showNetworkToolbar(online && m_link.IsMultiDrop());
    m_window.StatusBarRefresh();
}

// A window not built yet has nothing to show; it takes the test's state when it opens.
void LinkWiring::testProgress(int percent, const QString& label)
{
    if (m_setupWindow)
        m_setupWindow->showTestProgress(percent, label);
}

void LinkWiring::setupControlsEnabled(bool enabled, bool abortEnabled)
{
    if (m_setupWindow)
        m_setupWindow->setControlsEnabled(enabled, abortEnabled);
}

// Built on first use and parented to the main window; testProgress and setupControlsEnabled skip
// it until it exists.
TSerialSetupWindow* LinkWiring::setupWindow()
{
    if (!m_setupWindow)
        m_setupWindow = new TSerialSetupWindow(m_link, &m_window);
    return m_setupWindow;
}

void LinkWiring::beep() { QApplication::beep(); }

void LinkWiring::applyLamps()
{
    // The trip and alarm lamps are set only while online on a single-drop link; otherwise the
    // status bar is refreshed instead.
    const HeartbeatLamps& l = m_heartbeat.lamps();
    m_window.lamp(TMainForm::HeartbeatLamp)->setVisible(l.heartbeatVisible);
    m_window.setHeartbeatLamp(l.heartbeatOn);
    if (m_link.Online() && !m_link.IsMultiDrop())
        m_window.setTripAlarmLamps(l.lastTripVisible, l.lastAlarmVisible, l.node);
    else
        m_window.StatusBarRefresh();
}

// ---- hooks ------------------------------------------------------------------------------------

void LinkWiring::showSetupWindow()
{
    setupWindow()->execute();
    m_window.StatusBarRefresh();
}

void LinkWiring::showNetworkToolbar(bool visible) { m_window.setNetworkBarVisible(visible); }

void LinkWiring::scanNetwork()
{
    const BusyScope busy;
    // The scan window opens through the callback passed in. Afterwards the selector is refilled
    // from the link's network selector, whatever the scan found.
    zrv::ScanNetworkClick(m_link, [this] { m_scanWindow->execute(); });
    m_selectorBox->fill(m_link.NetworkSelector());
    m_window.StatusBarRefresh();
    // Every scan ends with a word on what it found.
    if (!m_scan.resultLine().isEmpty())
        showStatusMessage(&m_window, m_scan.resultLine());
}

LinkCommandHooks::ConnectedAnswer LinkWiring::connectedQuestion()
{
    // The desktop's own dialog carries the caption and the hints of its buttons; any other
    // prompter (tests) gets the same question as a message.
    if (dynamic_cast<WidgetPrompter*>(&m_window.prompter())) {
        ConnectedQuestionDialog dialog(&m_window);
        return dialog.ask();
    }
    // Any answer other than Yes or No, such as closing the message, counts as Closed.
    switch (m_window.prompter().message(MsgKind::Confirmation, linkcmdmsg::ConnectedText, mbYes | mbNo)) {
    case mbYes:
        return ConnectedAnswer::Yes;
    case mbNo:
        return ConnectedAnswer::No;
    default:
        return ConnectedAnswer::Closed;
    }
}

void LinkWiring::offerBackup()
{
    // Without the shell wiring, no backup is offered.
    if (ShellWiring* shell = ShellWiring::of(m_window))
        shell->offerBackupAfterOnline([this] { return m_commands.ReadStarterForBackup(); });
}

bool LinkWiring::showSelectionWindow()
{
    // The status bar is refreshed whether the dialog was accepted or not.
    const bool accepted = m_selectionDialog->execute();
    m_window.StatusBarRefresh();
    return accepted;
}

void LinkWiring::refreshStatus() { m_window.StatusBarRefresh(); }

void LinkWiring::openQuickSetup() { m_window.runCommand(Cmd::StartupWizard); }

void LinkWiring::openCommunicationSetup() { m_linkCommands.SerialSetup1Click(); }

void LinkWiring::refreshDependentValues()
{
    Project& p = m_window.project();
    // Recomputes the motor FLA limits from the parameter table for the current control-mode
    // column.
    UpdateMotorFlaLimits(p.parameters, p.state.ControlModeColumn);
}

void LinkWiring::refreshParameterViews() { Q_EMIT m_window.parameterValuesChanged(); }

void LinkWiring::openOverview() { m_window.openOverview(); }
bool LinkWiring::saveProjectAs() { return m_window.saveProjectAs(); }

void LinkWiring::showComparison()
{
    // The comparison hook is optional; the parameters screen is shown either way.
    if (m_window.hooks().showStarterComparison)
        m_window.hooks().showStarterComparison();
    m_window.showScreen(Screen::Parameters);
}

void LinkWiring::setWindowTitle(const QString& title) { m_window.setCaption(title); }

void LinkWiring::addRecentDocument(const QString& path) { m_window.addRecentDocument(path); }

void LinkWiring::showScanResults(const QString& series, const QString& version)
{
    // The results are stored before the dialog runs, so it opens showing them.
    m_results.setResults(series, version);
    m_resultsDialog->execute();
}

void LinkWiring::selectionShown()
{
    // Only a dialog that exists and is visible is synced; a hidden one is left alone.
    if (m_selectionDialog && m_selectionDialog->isVisible())
        m_selectionDialog->sync();
}

void LinkWiring::showHelp(const QString& topic) { HelpViewer::showTopic(topic); }

void LinkWiring::showNetworkTree()
{
    if (m_treeWindow)
        m_treeWindow->showView();
}

} // namespace zrv

#pragma once
// The link side of the main window: the program's one link (TSerialSetup) with the selection,
// the parameter transfer, the network scan and the heartbeat, and the windows over them
// ("Communication Setup", "Selection", "Data Transfer", the scan, tree and results windows). It
// answers the commands Online, Communication Setup, "ZRV Version", Read, Write, Compare, Compare
// file, "Parameters (ZRV memory)", Go! and Scan Network, drives the lamps from the heartbeat, and
// gives the page editor its single write.
//
// LinkWiring::install(window) connects all of it (after ShellWiring::install); the window owns
// the result. With the built-in simulator set on the window (setEmbeddedSimulator), the link
// points at it for this run and goes online at start-up without touching the stored settings.
#include "heartbeat.h"
#include "identification.h"
#include "link_services.h"
#include "link_commands.h"
#include "network_scan.h"
#include "serial_setup.h"
#include "single_write_link.h"
#include "transfer.h"
#include "transfer_commands.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace zrv {

class NetworkSelectorBox;
class TCtrlMethDialog;
class TMainForm;
class TNetwScanWindow;
class TNwTWindow;
class TSerialSetupWindow;
class TStatusWinWindow;
class TWinVDialog;

class LinkWiring : public QObject,
                   public LinkServices,
                   public LinkObserver,
                   public LinkCommandHooks,
                   public TransferHooks,
                   public SelectionHooks {
    Q_OBJECT
public:
    // settingsFile empty: the shell's settings file (or the user's).
    static LinkWiring* install(TMainForm& window, const QString& settingsFile = QString());
    static LinkWiring* of(TMainForm& window);
    ~LinkWiring() override;

    // LinkServices (and more for the link's own windows and tests).
    TSerialSetup& link() override { return m_link; }
    ModelSelection& selection() override { return m_selection; }
    ParameterTransfer& transfer() { return m_transfer; }
    TransferCommands& commands() override { return m_commands; }
    LinkCommands& linkCommands() override { return m_linkCommands; }
    LinkHeartbeat& heartbeat() override { return m_heartbeat; }
    SingleWriteLink* singleWriteLink() override { return &m_singleWrite; }
    void showNetworkTree() override;
    QTimer& heartbeatTimer() { return m_heartbeatTimer; }
    StatusWin& statusWin() { return m_statusWin; }
    NetworkScan& scan() { return m_scan; }
    ScanResultsWindow& scanResults() { return m_results; }

    // Built when first opened (or asked for here): a start-up that never shows it never pays for it.
    TSerialSetupWindow* setupWindow();
    TCtrlMethDialog* selectionDialog() const { return m_selectionDialog; }
    TStatusWinWindow* transferWindow() const { return m_transferWindow; }
    TNetwScanWindow* scanWindow() const { return m_scanWindow; }
    TNwTWindow* treeWindow() const { return m_treeWindow; }
    TWinVDialog* scanResultsDialog() const { return m_resultsDialog; }
    NetworkSelectorBox* networkSelector() const { return m_selectorBox; }

    // The built-in simulator as this run's link: Modbus TCP on 127.0.0.1:port, node 247, opened
    // after the first show. The stored settings stay as they are.
    void useEmbeddedSimulator(quint16 port);
    // The simulator is the link while the setup still points at it.
    bool embeddedLink() const
    {
        return m_link.sessionLink().has_value() && FieldsUseSessionLink(m_link.fields(), *m_link.sessionLink());
    }

    // The commands.
    void GoNetworkClick();
    void ScanNetworkClick() override;
    void ModelVersionClick();

    // LinkObserver.
    void linkStateChanged(bool online) override;
    void testProgress(int percent, const QString& label) override;
    void setupControlsEnabled(bool enabled, bool abortEnabled) override;
    void beep() override;

    // LinkCommandHooks, TransferHooks, SelectionHooks.
    void showSetupWindow() override;
    void showNetworkToolbar(bool visible) override;
    void scanNetwork() override;
    ConnectedAnswer connectedQuestion() override;
    void offerBackup() override;
    bool showSelectionWindow() override;
    void refreshStatus() override;
    void openQuickSetup() override;
    void openCommunicationSetup() override;
    void refreshDependentValues() override;
    void refreshParameterViews() override;
    void openOverview() override;
    void showComparison() override;
    void setWindowTitle(const QString& title) override;
    void addRecentDocument(const QString& path) override;
    bool saveProjectAs() override;
    void showScanResults(const QString& series, const QString& version) override;
    void selectionShown() override;
    void showHelp(const QString& topic) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Transfer { Read, Write, Compare };
    // Runs a transfer command and, when it succeeded, says in the status line what it did.
    void reported(Transfer kind, const std::function<bool()>& command);

private:
    LinkWiring(TMainForm& window, const QString& settingsFile);
    void connectCommands();
    void applyLamps();
    void goOnlineAtStartup();

    TMainForm& m_window;
    QString m_settingsFile;
    TSerialSetup m_link;
    ModelSelection m_selection;
    ParameterTransfer m_transfer;
    TransferCommands m_commands;
    LinkCommands m_linkCommands;
    LinkHeartbeat m_heartbeat;
    QTimer m_heartbeatTimer;
    StatusWin m_statusWin;
    NetworkScan m_scan;
    NetworkTree m_tree;
    ScanResultsWindow m_results;
    TransferSingleWriteLink m_singleWrite;

    TSerialSetupWindow* m_setupWindow = nullptr;
    TCtrlMethDialog* m_selectionDialog = nullptr;
    TStatusWinWindow* m_transferWindow = nullptr;
    TNetwScanWindow* m_scanWindow = nullptr;
    TNwTWindow* m_treeWindow = nullptr;
    TWinVDialog* m_resultsDialog = nullptr;
    NetworkSelectorBox* m_selectorBox = nullptr;
    bool m_onlineAtStartup = false;
};

} // namespace zrv

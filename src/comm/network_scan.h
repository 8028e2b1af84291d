#pragma once
// The network scan of a multi-drop link and what it fills: the node table, the main window's
// network selector with its "Go!" actions, the network tree window that picks a node for the
// commands, and the scan-results window of the identification. All without widgets: the windows
// draw the data here and forward their events.
#include "network_nodes.h"
#include "prompter.h"
#include "serial_setup.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zrv {

namespace netmsg {
inline const QString ScanCaption = QStringLiteral("Scan Network...");
inline const QString PickCaption = QStringLiteral("Select Network Node");
inline const QString TreeCaption = QStringLiteral("Network Tree");
inline const QString SelectNodeFirst = QStringLiteral("Please select Network node first!");
inline const QString NotScanned = QStringLiteral(
    "Network has not been scanned!, would you like to scan the ZRV Network now?\rNOTE: It is not possible to use this "
    "feature when the ZRV Network has not been scanned.");
inline const QString ResultsCaption = QStringLiteral("Scan Results");
inline const QString ResultsHeading = QStringLiteral("Automatic Scanning Results:");
} // namespace netmsg

// Texts of the selector items of a node.
QString NodeItemText(int address, const QString& name);           // "007 : ZRV"
QString NodeFirmwareItemText(int address, int versionHundredths); // "007: Firmware: 7.46"
QString NodeListLine(int address, int versionHundredths);         // "Node 007: Firmware: 7.46"

// The quick scan asks every address once, with a short time-out worked out from the link, then
// identifies the nodes that answered as the full scan does.
// Over TCP the line behind a gateway is unknown: a fixed short time-out.
inline constexpr int kQuickScanTcpTimeoutMs = 100;
// A starter's own time from the end of a request to the start of its answer.
inline constexpr int kStarterAnswerMs = 50;
// Pause before each short attempt (the link's own pause when that is shorter): room for a starter
// to turn its line around, no more.
inline constexpr int kQuickScanPauseMs = 20;
struct QuickScanTiming {
    int responseTimeoutMs = 0;
    int pauseMs = 0;
};
// Serial line: the line time of the firmware request and its answer at the link's baud rate and
// framing, plus kStarterAnswerMs; TCP: kQuickScanTcpTimeoutMs.
QuickScanTiming QuickScanTimingOf(const TVexModbus_Settings& settings);

// The scan window (TNetwScan) and the scan it runs.
class NetworkScan {
public:
    explicit NetworkScan(TSerialSetup& link) : m_link(link) {}
    ~NetworkScan();
    NetworkScan(const NetworkScan&) = delete;
    NetworkScan& operator=(const NetworkScan&) = delete;

    // Shown: busy counter raised until FormClose; the maximum from "Maximum Number of Nodes to
    // Scan"; nothing found yet; the cancel flag cleared. The window then starts its 1000 ms timer
    // and calls Run() from the first event.
    void FormShow();
    void FormClose();
    // "&Cancel": the running read ends at once; the window closes (closeWindow).
    void CancelClick();
    // The scan. False when it was cancelled (the nodes found so far stay).
    bool Run();
    // Quick: one short attempt per address (QuickScanTiming), then the nodes that answered (also
    // late or with an error) are identified with the link's own settings. Off: the full scan.
    void setQuick(bool on) { m_quick = on; }
    bool quick() const { return m_quick; }

    // What the window shows.
    int nodeAddress() const { return m_address; }   // "Node Address:" display
    int maximum() const { return m_maximum; }        // "Maximum Node to Scan:", progress maximum
    int nodesFound() const { return m_found; }       // "Nodes Found:"
    int progress() const { return m_progress; }
    const QStringList& lines() const { return m_lines; }
    // How the last scan ended, in one line: "Found 3 starters on nodes 1 to 16 in 0.8 s",
    // "No starter answered on nodes 1 to 16 (240.2 s)", "Scan cancelled ..."; empty before one ran.
    QString resultLine() const { return m_result; }
    CancelFlag& cancelFlag() { return m_cancel; }

    std::function<void()> changed;     // redraw; the list scrolls to its last line
    std::function<void()> closeWindow; // the scan is done or cancelled
    // A node answered (zrv-cli prints it at once).
    std::function<void(int address, int versionHundredths)> nodeFound;

private:
    void notify();
    void addNode(int address, int version);
    bool probeAll(std::vector<int>& recheck);

    TSerialSetup& m_link;
    bool m_quick = false;
    CancelFlag m_cancel{false};
    bool m_busyRaised = false;
    int m_address = 0;
    int m_maximum = 16;
    int m_found = 0;
    int m_progress = 0;
    QStringList m_lines;
    QString m_result;
};

// The scan command (ScanNetworkClick): on an Ethernet link close and reopen with the stored
// settings, wait for a heartbeat read to end, then show the scan window (modal) with the
// scan-running flag set. showScanWindow shows it (and returns when it has closed).
void ScanNetworkClick(TSerialSetup& link, const std::function<void()>& showScanWindow);
// The whole scan without a window (zrv-cli, tests): the command with a scan run in place of the
// window. Returns the number of nodes found; the scan's callbacks are those of `scan`.
int RunNetworkScan(TSerialSetup& link, NetworkScan& scan);

// "Go!" (GoNetworkClick): the action of the selected selector item; the node address becomes
// the number in its first three characters for every item with an action.
enum class NetworkAction { None, Parameters, MonitorPanel, TrendRecorder, Diagnostics };
NetworkAction NetworkActionOfItem(const QString& itemText);
NetworkAction GoNetworkClick(TSerialSetup& link, const QString& selectorText, const QString& selectedItemText);

// The node picker of the commands that address one node. The network tree window implements it.
class NetworkNodePicker {
public:
    virtual ~NetworkNodePicker() = default;
    // The picked address, or -1 when none was picked.
    virtual int PickNetworkNode() = 0;
};

// The network tree window (TNwT) without its widgets.
class NetworkTree {
public:
    NetworkTree(TSerialSetup& link, Prompter& prompter) : m_link(link), m_prompter(prompter) {}

    // Before showing: pick mode (picked address -1, caption "Select Network Node") or view mode.
    void beginPick();
    void beginView();
    // Shown: the tree rebuilt from the node table; "&Select node" only in pick mode.
    void FormShow();
    // A mouse button pressed on the tree: itemText is the item under the mouse (nullptr: none),
    // itemSelected whether an item of the tree is selected.
    void MouseDown(const QString* itemText, bool itemSelected);
    // "&Select node": true when the window closes.
    bool SelectNodeClick();
    void CloseClick() {}

    bool pickMode() const { return m_pickMode; }
    int pickedAddress() const { return m_picked; }
    QString caption() const { return m_caption; }
    bool selectButtonVisible() const { return m_pickMode; }
    // Root "ZRV Network" (expanded) with one item per node and its firmware item.
    const NetworkSelectorTree& tree() const { return m_tree; }

private:
    TSerialSetup& m_link;
    Prompter& m_prompter;
    bool m_pickMode = false;
    int m_picked = -1;
    QString m_caption = netmsg::TreeCaption;
    NetworkSelectorTree m_tree;
};

// The scan-results window (TWinV) without its widgets.
class ScanResultsWindow {
public:
    // iniFile empty: the user's settings file.
    ScanResultsWindow(ProgramFlags& flags, const QString& iniFile = QString()) : m_flags(flags), m_iniFile(iniFile) {}
    void setResults(const QString& series, const QString& version)
    {
        m_series = series;
        m_version = version;
    }
    QString series() const { return m_series; }
    QString version() const { return m_version; }
    // "Hide Dialog": unchecked when the program starts.
    bool hideDialog = false;
    // "&Close": stores "PRG"\"L12" = not "Hide Dialog" and sets the in-memory setting.
    void CloseClick();

private:
    ProgramFlags& m_flags;
    QString m_iniFile;
    QString m_series;
    QString m_version;
};

} // namespace zrv

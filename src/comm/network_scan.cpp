/*
 * Asks each node address for its firmware revision and records the nodes that answer in the link's
 * node table and selector tree. Also handles the "Go!", tree-pick and results-window actions on
 * those items. A full scan reads addresses 1..NodesToScan one by one with the link's own timing. A
 * quick scan first probes every address once with a short time-out, then repeats the full read
 * only where an answer came late or failed its checks. ScanNetworkClick waits for any heartbeat
 * read to end and sets ScanRunning while the window's FormShow, Run and FormClose run. Progress
 * reaches the window through the changed callback after each step.
 */
#include "network_scan.h"

#include <QElapsedTimer>

#include "busy_counter.h"
#include "firmware_table.h"
#include "program_settings.h"
#include "transport.h"

#include <QThread>
#include <algorithm>

namespace zrv {

// The zero-padded address prefix is what NodeAddressOfItem later reads back from the item.
QString NodeItemText(int address, const QString& name) { return NodeAddressText(address) + QStringLiteral(" : ") + name; }

QString NodeFirmwareItemText(int address, int versionHundredths)
{
    return NodeAddressText(address) + QStringLiteral(": Firmware: ") + NodeVersionText(versionHundredths);
}

QString NodeListLine(int address, int versionHundredths)
{
    return QStringLiteral("Node ") + NodeAddressText(address) + QStringLiteral(": Firmware: ")
        + NodeVersionText(versionHundredths);
}

namespace {
// Lets the window repaint and the Cancel button run between requests; does nothing when no pump is
// set.
void processEvents()
{
    if (const EventPump pump = defaultEventPump())
        pump();
}
} // namespace

// ---- the scan ---------------------------------------------------------------------------------

NetworkScan::~NetworkScan()
{
    // Balances a raise from FormShow that FormClose never lowered.
    if (m_busyRaised)
        BusyCounter::lower();
}

void NetworkScan::notify()
{
    if (changed)
        changed();
}

void NetworkScan::FormShow()
{
    // The flag keeps repeated FormShow calls from raising the busy counter more than once.
    if (!m_busyRaised) {
        BusyCounter::raise();
        m_busyRaised = true;
    }
    // NodesToScan is clamped to 1..254: a setting of 0 scans address 1 only, and 300 stops at 254.
    m_maximum = std::clamp(m_link.project().flags.NodesToScan, 1, kMaxNetworkNodes);
    m_found = 0;
    m_address = 0;
    m_progress = 0;
    m_lines.clear();
    // Clears a cancel left from a previous scan so the new one can run.
    m_cancel.store(false);
    notify();
}

void NetworkScan::FormClose()
{
    if (m_busyRaised) {
        BusyCounter::lower();
        m_busyRaised = false;
    }
}

void NetworkScan::CancelClick()
{
    // Run checks this flag between addresses, and each read receives it as well, so a read in
    // progress can also see it.
    m_cancel.store(true);
    if (closeWindow)
        closeWindow();
}

namespace {
QString scanResultLine(int found, int maximum, qint64 ms, bool cancelled, bool quick)
{
    // One decimal, rounded: 2345 ms gives "2.3".
    const QString seconds = QString::number(ms / 1000.0, 'f', 1);
    const QString range = QStringLiteral("nodes 1 to %1").arg(maximum);
    const QString kind = quick ? QStringLiteral("Quick scan: ") : QString();
    // Example: cancelled after 4200 ms with 3 found gives "Scan cancelled after 4.2 s; 3 starters
    // found so far.".
    if (cancelled)
        return kind + QStringLiteral("Scan cancelled after %1 s; %2 found so far.")
                          .arg(seconds, found == 1 ? QStringLiteral("1 starter") : QStringLiteral("%1 starters").arg(found));
    if (found == 0)
        return kind + QStringLiteral("No starter answered on %1 (%2 s).").arg(range, seconds);
    return kind + QStringLiteral("Found %1 on %2 in %3 s.")
                      .arg(found == 1 ? QStringLiteral("1 starter") : QStringLiteral("%1 starters").arg(found), range,
                           seconds);
}
} // namespace

bool NetworkScan::Run()
{
    QElapsedTimer clock;
    clock.start();
    // Every way out says how the scan ended.
    struct Result {
        NetworkScan& scan;
        QElapsedTimer& clock;
        ~Result()
        {
            scan.m_result = scanResultLine(scan.m_found, scan.m_maximum, clock.elapsed(), scan.m_cancel.load(),
                                           scan.m_quick);
        }
    } result{*this, clock};
    Project& project = m_link.project();
    m_maximum = std::clamp(project.flags.NodesToScan, 1, kMaxNetworkNodes);
    m_progress = 0;
    NetworkNodeTable& nodes = m_link.NetworkNodes();
    // Old results are wiped before the first request, so a cancelled scan leaves only the nodes
    // found so far.
    nodes.Clear();
    m_address = 0;
    NetworkSelectorTree& tree = m_link.NetworkSelector();
    tree.clear();
    tree.rootText = kNetworkRootText;
    tree.rootExpanded = false; // an item without children cannot show expanded
    notify();

    if (m_quick) {
        std::vector<int> recheck;
        // probeAll fills recheck with addresses that showed a sign of life without a valid answer;
        // it returns false when cancelled.
        if (!probeAll(recheck))
            return false;
        // Those that answered late or wrongly get the full request cycle, as the full scan asks.
        for (int a : recheck) {
            processEvents();
            if (m_cancel.load()) {
                m_progress = 0;
                notify();
                return false;
            }
            m_address = a;
            notify();
            fixed_t value = 0;
            if (m_link.link().ReadDependencyValue(static_cast<std::uint8_t>(a), deiFirmwareRev, value, &m_cancel,
                                                  vmoAutoIgnoreError))
                addNode(a, DecodeFirmwareCode(static_cast<int>(Fixed(value).wholePart())).versionHundredths);
        }
        // Rechecked nodes are added after the probed ones, so both lists are sorted back into
        // address order. Text order works because every item starts with the zero-padded
        // three-digit address.
        std::sort(tree.nodes.begin(), tree.nodes.end(),
                  [](const NetworkSelectorNode& x, const NetworkSelectorNode& y) { return x.text < y.text; });
        std::sort(m_lines.begin(), m_lines.end());
    } else {
        for (int a = 1; a <= m_maximum; ++a) {
            processEvents();
            if (m_cancel.load()) {
                m_progress = 0;
                notify();
                return false;
            }
            m_address = a;
            m_progress = a;
            notify();
            fixed_t value = 0;
            // An address whose read fails is skipped and the scan moves on.
            if (!m_link.link().ReadDependencyValue(static_cast<std::uint8_t>(a), deiFirmwareRev, value, &m_cancel,
                                                   vmoAutoIgnoreError))
                continue;
            addNode(a, DecodeFirmwareCode(static_cast<int>(Fixed(value).wholePart())).versionHundredths);
        }
    }
    // Only a completed scan resets progress here and opens the root; a cancelled one returned
    // earlier with the root still closed.
    m_progress = 0;
    tree.rootExpanded = true;
    m_result = scanResultLine(m_found, m_maximum, clock.elapsed(), false, m_quick);
    notify();
    // After a completed scan the window closes itself, as CancelClick closes it after a cancel.
    if (closeWindow)
        closeWindow();
    return true;
}

void NetworkScan::addNode(int a, int version)
{
    // Every found node gets the display name of model 0; the firmware code is the only value read
    // from the node.
    const QString name = m_link.project().models.modelDisplayName(0);
    m_link.setNetworkScanned(true);
    // node() is null outside 1..254; callers pass only addresses 1..m_maximum, which stays inside
    // that range.
    STAT_REC* entry = m_link.NetworkNodes().node(a);
    entry->NODE_ID = true;
    entry->SREV = version;
    entry->STR1 = name;
    NetworkSelectorNode item;
    item.text = NodeItemText(a, name);
    const QString at = NodeAddressText(a);
    // Four action items, then the firmware item. NetworkActionOfItem and NodeAddressOfItem parse
    // these texts back, so the wording must stay in step with them.
    item.children = {at + QStringLiteral(": Parameters"), at + QStringLiteral(": Monitor Panel"),
                     at + QStringLiteral(": Trend Recorder"), at + QStringLiteral(": Diagnostics"),
                     NodeFirmwareItemText(a, version)};
    m_link.NetworkSelector().nodes.push_back(item);
    ++m_found;
    m_lines << NodeListLine(a, version);
    if (nodeFound)
        nodeFound(a, version);
    notify();
}

// One short attempt per address. A node whose answer came but was late, or did not pass its checks,
// is there: it goes to recheck. False when cancelled.
bool NetworkScan::probeAll(std::vector<int>& recheck)
{
    ModbusLink& link = m_link.link();
    TVexModbus& client = link.client();
    const QuickScanTiming timing = QuickScanTimingOf(client.Settings());
    // Indexed by address with slot 0 unused, like the node table.
    std::vector<bool> answered(static_cast<std::size_t>(kMaxNetworkNodes) + 1, false);
    std::vector<bool> late(answered.size(), false);
    // The client reports answers that arrive after their request timed out, and this marks that
    // node late. The lambda captures locals by reference, so Restore must remove it before they go
    // out of scope.
    client.setLateAnswerEvent([&](int node) {
        if (node >= 1 && node <= kMaxNetworkNodes)
            late[static_cast<std::size_t>(node)] = true;
    });
    // On every return, cancelled or not, this removes the per-request timing and the late-answer
    // callback. Later requests then use the link's own timing, and the client keeps no reference
    // to these vectors.
    struct Restore {
        ModbusLink& link;
        ~Restore()
        {
            link.clearRequestTiming();
            link.client().setLateAnswerEvent({});
        }
    } restore{link};

    for (int a = 1; a <= m_maximum; ++a) {
        processEvents();
        if (m_cancel.load()) {
            m_progress = 0;
            notify();
            return false;
        }
        m_address = a;
        m_progress = a;
        notify();
        // One attempt with the quick time-out and pause for this read only. The timing is cleared
        // right after, so the late-answer wait and the rechecks in Run use normal timing.
        link.setRequestTiming({1, timing.responseTimeoutMs, timing.pauseMs, 0});
        fixed_t value = 0;
        const bool ok = link.ReadDependencyValue(static_cast<std::uint8_t>(a), deiFirmwareRev, value, &m_cancel,
                                                 vmoAutoIgnoreError);
        link.clearRequestTiming();
        if (ok) {
            answered[static_cast<std::size_t>(a)] = true;
            addNode(a, DecodeFirmwareCode(static_cast<int>(Fixed(value).wholePart())).versionHundredths);
            continue;
        }
        // Silence (on Modbus TCP it reads as no answer of this transaction), or a gateway saying its
        // target is silent, means nobody there; anything else came from a node.
        const TVexModbus_CheckResponseError e = link.lastFailure().error;
        // Example: vmeRtu_Crc_Fatal or vmeIllegalFunction_Fatal means bytes came back from that
        // address, so it is marked for a recheck. vmeReceiveResponse_Transient, or a failure with
        // no code, means silence and the address is dropped.
        if (e != vmeNone && e != vmeReceiveResponse_Transient && e != vmeTcp_TransactionIdentifier_Transient
            && e != vmeGatewayTargetDeviceFailedToRespond_Transient && e != vmeGatewayPathUnavailable_Transient)
            late[static_cast<std::size_t>(a)] = true;
    }
    // Answers of the last addresses may still be on their way: the rest of the link's own time-out,
    // and time for the answer to come in whole.
    const TVexModbus_Settings& s = client.Settings();
    // Example: a 100 ms link time-out and a 30 ms quick time-out give a wait of 70 + 50 = 120 ms.
    // If the quick time-out is the longer one, the wait is only 50 ms.
    client.AwaitLateAnswers(std::max(0, s.Timeout.Response - timing.responseTimeoutMs) + 50, &m_cancel);
    if (m_cancel.load())
        return false;
    // An address that answered on time is not rechecked, even if a late answer was also reported
    // for it.
    for (int a = 1; a <= m_maximum; ++a)
        if (late[static_cast<std::size_t>(a)] && !answered[static_cast<std::size_t>(a)])
            recheck.push_back(a);
    return true;
}

QuickScanTiming QuickScanTimingOf(const TVexModbus_Settings& s)
{
    QuickScanTiming t;
    // The pause is the link's own BetweenCommands, capped at kQuickScanPauseMs.
    t.pauseMs = std::min<int>(s.Delay.BetweenCommands, kQuickScanPauseMs);
    if (!isSerialMedium(s.Medium)) {
        // Modbus TCP, RTU over TCP and radio all take this fixed time-out, since isSerialMedium is
        // false for each of them.
        t.responseTimeoutMs = kQuickScanTcpTimeoutMs;
        return t;
    }
    // Reading one register: RTU 8 bytes out, 7 back; ASCII 17 and 15 characters.
    const bool ascii = s.Medium == vmmModbusAscii;
    const int characters = ascii ? 17 + 15 : 8 + 7;
    // Bits per character: a start bit, 7 or 8 data bits, a parity bit unless parity is none, and
    // one or two stop bits (1.5 counts as 2).
    const int bits = 1 + (ascii ? 7 : 8) + (s.SerialParity == mspNone ? 0 : 1) + (s.SerialStopBits == msbOne ? 1 : 2);
    // A baud rate below 50 is taken as 50, which also keeps a zero rate from dividing by zero.
    const std::int64_t baud = std::max<std::uint32_t>(s.SerialBaud, 50);
    // Rounded up. Example: RTU sends 15 characters of 10 bits at 9600 baud, so 150000/9600 rounds
    // up to 16 ms, and kStarterAnswerMs is added.
    const int lineMs = static_cast<int>((static_cast<std::int64_t>(characters) * bits * 1000 + baud - 1) / baud);
    t.responseTimeoutMs = lineMs + kStarterAnswerMs;
    return t;
}

void ScanNetworkClick(TSerialSetup& link, const std::function<void()>& showScanWindow)
{
    if (link.IsModbusTcp())
        link.ReopenForScan();
    // Waits for a heartbeat read in progress to finish, pumping events every millisecond, before
    // ScanRunning is set.
    while (link.HeartbeatReading) {
        processEvents();
        QThread::msleep(1);
    }
    link.ScanRunning = true;
    // ScanRunning is cleared whenever this function leaves, by return or by unwinding.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{link.ScanRunning};
    if (showScanWindow)
        showScanWindow();
}

int RunNetworkScan(TSerialSetup& link, NetworkScan& scan)
{
    // The window's three steps run in order inside the callback, so all of them happen while
    // ScanRunning is set.
    ScanNetworkClick(link, [&] {
        scan.FormShow();
        scan.Run();
        scan.FormClose();
    });
    return scan.nodesFound();
}

// ---- "Go!" ------------------------------------------------------------------------------------

NetworkAction NetworkActionOfItem(const QString& itemText)
{
    // Matching is by substring anywhere, ignoring case; node items and firmware items contain none
    // of these, so they give None.
    const struct {
        const char* text;
        NetworkAction action;
    } actions[] = {{": Parameters", NetworkAction::Parameters},
                   {": Monitor Panel", NetworkAction::MonitorPanel},
                   {": Trend Recorder", NetworkAction::TrendRecorder},
                   {": Diagnostics", NetworkAction::Diagnostics}};
    for (const auto& a : actions)
        if (itemText.contains(QLatin1String(a.text), Qt::CaseInsensitive))
            return a.action;
    return NetworkAction::None;
}

NetworkAction GoNetworkClick(TSerialSetup& link, const QString& selectorText, const QString& selectedItemText)
{
    if (selectorText.isEmpty() || selectedItemText.isEmpty())
        return NetworkAction::None;
    const NetworkAction action = NetworkActionOfItem(selectedItemText);
    if (action == NetworkAction::None)
        return action;
    // The address is read from the item text itself; anything outside 1..254 is refused and the
    // link keeps its old node address.
    const int node = NodeAddressOfItem(selectedItemText);
    if (node < 1 || node > kMaxNetworkNodes)
        return NetworkAction::None;
    link.setNodeAddress(static_cast<std::uint8_t>(node));
    return action;
}

// ---- the network tree -------------------------------------------------------------------------

void NetworkTree::beginPick()
{
    m_picked = -1;
    m_pickMode = true;
    m_caption = netmsg::PickCaption;
}

void NetworkTree::beginView() { m_pickMode = false; }

void NetworkTree::FormShow()
{
    // In pick mode the caption set by beginPick is kept.
    if (!m_pickMode)
        m_caption = netmsg::TreeCaption;
    m_tree.clear();
    m_tree.rootText = kNetworkRootText;
    const NetworkNodeTable& nodes = m_link.NetworkNodes();
    for (int a : nodes.presentAddresses()) {
        const STAT_REC* n = nodes.node(a);
        // This tree shows only the firmware item under each node, unlike the scan's tree with its
        // four action items.
        m_tree.nodes.push_back({NodeItemText(a, n->STR1), {NodeFirmwareItemText(a, n->SREV)}});
    }
    m_tree.rootExpanded = true;
}

void NetworkTree::MouseDown(const QString* itemText, bool itemSelected)
{
    m_picked = -1;
    // The pick is reset first, so a deselect or a click on any other item leaves nothing picked.
    if (!m_pickMode || !itemSelected || !itemText)
        return;
    // Only an item containing " ZRV" (a node item such as "007 : ZRV") or a firmware item picks an
    // address; the root text starts with "ZRV", so it does not match.
    if (itemText->contains(QLatin1String(" ZRV"), Qt::CaseInsensitive)
        || itemText->contains(QLatin1String(": Firmware: "), Qt::CaseInsensitive))
        m_picked = NodeAddressOfItem(*itemText);
}

bool NetworkTree::SelectNodeClick()
{
    // Refuses both -1 (no pick) and 0, which an item starting "000" would give.
    if (m_picked <= 0) {
        m_prompter.information(netmsg::SelectNodeFirst);
        return false;
    }
    return true;
}

// ---- the scan-results window ------------------------------------------------------------------

void ScanResultsWindow::CloseClick()
{
    // Writes to the given ini file when one is set, otherwise to the default store under
    // kSetupKeyPath.
    TReg reg = m_iniFile.isEmpty() ? TReg(kSetupKeyPath) : TReg(kSetupKeyPath, m_iniFile);
    const ProgramSettingDescriptor* d = FindProgramSetting(QStringLiteral("L12"));
    // The key name comes from the settings entry "L12" when it exists, else "L12" itself. The
    // stored value means "show", the inverse of hideDialog.
    reg.WriteBoolean(kProgramSettingsSection, d ? d->setting.KeyName : QStringLiteral("L12"), !hideDialog);
    m_flags.ShowScanResults = !hideDialog;
}

} // namespace zrv

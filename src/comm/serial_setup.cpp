/*
 * Opens and closes the Modbus client and keeps the project's Online, NetworkLink and NodeAddress
 * state in step with it. It also holds the per-node access-code marks and runs the setup window's
 * Accept, Cancel and Test. Every open passes through openClient, which records the port state,
 * sets Online and then tells the observer. Every close passes through Close_Communications, which
 * also drops the network-scan flag. Direct settings, while present, take the place of the window's
 * fields for the identifier, the medium and reopening for a scan. FormShow raises the busy counter
 * once, and FormClose or the destructor lowers it.
 */
#include "serial_setup.h"

#include "busy_counter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>

namespace zrv {

namespace {
// The static timer starts on the first call, so times count from first use; the marks only ever
// compare differences.
qint64 monotonicMs()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}
} // namespace

TSerialSetup::TSerialSetup(Project& project, Prompter& prompter, const QString& iniFile)
    : m_project(project),
      m_prompter(prompter),
      m_iniFile(iniFile),
      m_link(&project.parameters, &project.signalTable),
      m_now(&monotonicMs)
{
    // The default pause is the client's cancellable wait with no cancel flag; setPause replaces
    // it.
    m_pause = [this](int ms) { m_link.client().CancellableWait(ms, nullptr); };
    // Applied here so that the ignore-errors flag holds before the first open; openClient applies
    // it again each time.
    applyProgramFlags();
}

TSerialSetup::~TSerialSetup()
{
    // Keeps the busy counter balanced when the link is destroyed while the setup window is still
    // shown.
    if (m_shown)
        BusyCounter::lower();
    m_link.CloseClient();
}

TReg TSerialSetup::registry() const
{
    // An empty file name selects the default settings location; otherwise the given file is used.
    return m_iniFile.isEmpty() ? TReg(kComSettingsKeyPath) : TReg(kComSettingsKeyPath, m_iniFile);
}

void TSerialSetup::applyProgramFlags() { m_link.setIgnoreParameterErrors(m_project.flags.IgnoreCommErrors); }

void TSerialSetup::setNodeAddress(std::uint8_t address)
{
    // Out-of-range values, such as 0, are ignored and the previous address stays.
    if (address >= 1 && address <= kMaxNetworkNodes)
        m_project.state.NodeAddress = address;
}

// ---- access-code marks ------------------------------------------------------------------------

bool TSerialSetup::AccessMarkSet(int node) const
{
    // The arrays hold kMaxNetworkNodes + 1 entries and are indexed by node number directly, so
    // index 0 is never used.
    if (node < 1 || node > kMaxNetworkNodes || !m_accessMark[static_cast<std::size_t>(node)])
        return false;
    // A mark counts only while it is young, also where no heartbeat runs to clear it (zrv-cli):
    // the starter's access window closes soon after.
    return m_now() - m_accessSentAt[static_cast<std::size_t>(node)] < kAccessCodeLifetimeMs;
}

void TSerialSetup::SetAccessMark(int node)
{
    if (node < 1 || node > kMaxNetworkNodes)
        return;
    m_accessMark[static_cast<std::size_t>(node)] = true;
    m_accessSentAt[static_cast<std::size_t>(node)] = m_now();
}

void TSerialSetup::ClearAccessMark(int node)
{
    if (node >= 1 && node <= kMaxNetworkNodes)
        m_accessMark[static_cast<std::size_t>(node)] = false;
}

void TSerialSetup::ExpireAccessMarks()
{
    const qint64 now = m_now();
    // Uses >= so that it agrees exactly with AccessMarkSet's < test.
    for (int n = 1; n <= kMaxNetworkNodes; ++n)
        if (m_accessMark[static_cast<std::size_t>(n)] && now - m_accessSentAt[static_cast<std::size_t>(n)] >= kAccessCodeLifetimeMs)
            m_accessMark[static_cast<std::size_t>(n)] = false;
}

// ---- settings ---------------------------------------------------------------------------------

bool TSerialSetup::Load_Baud()
{
    m_fields = LoadSerialSetupFields(registry());
    // A session link is laid over the stored fields, so the window shows it without it having been
    // stored.
    if (m_session)
        ApplySessionLink(m_fields, *m_session);
    return true;
}

bool TSerialSetup::Save_Baud()
{
    TReg reg = registry();
    if (!m_session) {
        SaveSerialSetupFields(reg, m_fields);
        return true;
    }
    // Compares against what is already stored, so that a change to the session link alone writes
    // nothing.
    const SerialSetupFields stored = LoadSerialSetupFields(reg);
    const SerialSetupFields toStore = StorableFields(m_fields, stored, *m_session);
    // The session ends once the saved fields no longer use it; otherwise it takes over the user's
    // other choices.
    if (!FieldsUseSessionLink(m_fields, *m_session))
        m_session.reset();
    else
        KeepSessionChoices(*m_session, m_fields);
    // Nothing but the session link changed: the file stays as it was (or absent).
    if (!(toStore == stored))
        SaveSerialSetupFields(reg, toStore);
    return true;
}

void TSerialSetup::LoadStoredSettings()
{
    Load_Baud();
    std::int32_t a = 0;
    // A stored address that does not parse or is out of range leaves the node address unchanged.
    if (TReg::parseWholeNumber(m_fields.address, a) && a >= 1 && a <= kMaxNetworkNodes)
        setNodeAddress(static_cast<std::uint8_t>(a));
}

// ---- opening and closing ----------------------------------------------------------------------

void TSerialSetup::notifyState()
{
    // IsMultiDrop depends on Online, so callers must set Online before this runs.
    m_project.state.NetworkLink = IsMultiDrop();
    if (m_observer)
        m_observer->linkStateChanged(Online());
}

bool TSerialSetup::openClient(const TVexModbus_Settings& settings, bool ethernet, bool showMessages)
{
    applyProgramFlags();
    // The port flag and Online both follow the open result, and they stay equal until the next
    // close.
    const bool ok = m_link.OpenClient(settings);
    m_portOpen = ok;
    m_project.state.Online = ok;
    notifyState();
    if (!ok && showMessages) {
        // A refused serial device says which group it wants and how to join it.
        const QString advice = m_link.client().LastOpenAdvice();
        const QString text = ethernet ? linkmsg::OpenTcpFailed : linkmsg::OpenPortFailed;
        m_prompter.warning(advice.isEmpty() ? text : text + QStringLiteral("\r\r") + advice);
    }
    return ok;
}

bool TSerialSetup::open_communications(bool showMessages)
{
    // Opening from the fields drops any direct settings, so the identifier and medium follow the
    // fields again.
    m_direct.reset();
    return openClient(ModbusSettingsOfFields(m_fields), m_fields.page == spEthernet, showMessages);
}

bool TSerialSetup::OpenDirect(const TVexModbus_Settings& settings, int identifier, bool showMessages)
{
    // Recorded before the open, so the settings are kept even when the open fails.
    m_direct = Direct{settings, identifier};
    return openClient(settings, isTcpMedium(settings.Medium), showMessages);
}

void TSerialSetup::Close_Communications()
{
    // Nodes found on the old link no longer count once it closes.
    m_networkScanned = false;
    m_link.CloseClient();
    m_portOpen = false;
    m_project.state.Online = false;
    notifyState();
}

bool TSerialSetup::DropIfNeverAnswered()
{
    // Only a link that is online and has never been answered is closed.
    if (!Online() || Answered())
        return false;
    Close_Communications();
    return true;
}

bool TSerialSetup::ReopenForScan()
{
    Close_Communications();
    if (m_direct) {
        // A copy is taken because OpenDirect overwrites m_direct from the settings it is handed.
        const Direct d = *m_direct;
        return OpenDirect(d.settings, d.identifier, false);
    }
    Load_Baud();
    return open_communications(false);
}

bool TSerialSetup::IsConnected() const
{
    if (!m_link.IsConnected())
        return false;
    const TVexModbus_Settings& s = m_link.client().Settings();
    // Non-serial media count as connected whenever the client says so; a serial link also needs
    // its device path to exist.
    return !isSerialMedium(s.Medium) || QFileInfo::exists(s.serialDevicePath());
}

bool TSerialSetup::CheckLinkLost()
{
    // A link that is already offline counts as lost without a check.
    if (!Online())
        return true;
    if (IsConnected())
        return false;
    Close_Communications();
    return true;
}

int TSerialSetup::GetInterfaceIdentifier() const
{
    return m_direct ? m_direct->identifier : m_fields.selectedIdentifier();
}

// Identifiers above 10 mean a network link; for example, 13 is RS485 on a network.
bool TSerialSetup::IsMultiDrop() const { return Online() && GetInterfaceIdentifier() > 10; }

bool TSerialSetup::IsModbusTcp() const
{
    return m_direct ? isTcpMedium(m_direct->settings.Medium) : m_fields.page == spEthernet;
}

void TSerialSetup::GetInterfaceDescription(QString& interfaceText, QString& connectionTypeText) const
{
    InterfaceDescription(GetInterfaceIdentifier(), interfaceText, connectionTypeText);
}

bool TSerialSetup::InterfaceTextContains(const QString& text) const
{
    QString iface, type;
    GetInterfaceDescription(iface, type);
    // Only the interface text is searched, case-insensitively; the connection-type text is
    // ignored.
    return iface.contains(text, Qt::CaseInsensitive);
}

OnlineButtonState TSerialSetup::onlineButton() const
{
    if (Online())
        return {true, linkmsg::OnlineCaption, linkmsg::OnlineHint};
    return {false, linkmsg::OfflineCaption, linkmsg::OfflineHint};
}

void TSerialSetup::pause(int ms)
{
    if (m_pause)
        m_pause(ms);
}

// ---- the setup window -------------------------------------------------------------------------

void TSerialSetup::FormShow()
{
    // The m_shown guard keeps repeated shows from raising the counter more than once.
    if (!m_shown) {
        BusyCounter::raise();
        m_shown = true;
    }
    Load_Baud();
    m_fields.address = QString::number(NodeAddress());
    // Cancel uses this value to decide whether to reopen or to close.
    m_wasOnline = Online();
}

void TSerialSetup::FormClose()
{
    if (m_shown) {
        BusyCounter::lower();
        m_shown = false;
    }
}

// Step 2 of Accept (and of Cancel when the link was online): the address, then close, pause and
// open. False when opening failed (the window stays open).
bool TSerialSetup::reopenWithAddressCheck(bool save)
{
    std::int32_t a = 0;
    // On a bad address the link is left as it is; the method still saves when asked and returns
    // true.
    if (!TReg::parseWholeNumber(m_fields.address, a) || a < 1 || a > kMaxNetworkNodes) {
        if (m_observer)
            m_observer->beep();
        m_prompter.warning(linkmsg::AddressRange);
        m_fields.address = QString::number(NodeAddress());
    } else {
        setNodeAddress(static_cast<std::uint8_t>(a));
        Close_Communications();
        // The client is closed and paused before the reopen, as Test also does.
        pause(kReopenPauseMs);
        if (!open_communications())
            return false;
    }
    if (save)
        Save_Baud();
    return true;
}

bool TSerialSetup::AcceptClick() { return reopenWithAddressCheck(true); }

void TSerialSetup::CancelClick()
{
    // Reloading the stored fields discards the user's edits; a link that was online is reopened
    // without saving.
    Load_Baud();
    m_fields.address = QString::number(NodeAddress());
    if (m_wasOnline)
        reopenWithAddressCheck(false);
    else if (m_link.client().IsOpen() || Online())
        Close_Communications();
}

bool TSerialSetup::TestClick()
{
    // The flag is cleared first, so an earlier Abort does not end this test.
    m_testCancel.store(false);
    m_testRunning = true;
    m_testPercent = 0;
    m_testLabel = QStringLiteral("0 %");
    if (m_observer) {
        m_observer->testProgress(m_testPercent, m_testLabel);
        // Abort stays enabled only when the Ethernet page is not selected.
        m_observer->setupControlsEnabled(false, m_fields.page != spEthernet);
    }
    Close_Communications();
    pause(kReopenPauseMs);
    int reads = 0;
    if (open_communications()) {
        std::int32_t a = 0;
        // An unparseable address falls back to the default, and the result is clamped to 1 to
        // kMaxNetworkNodes.
        if (!TReg::parseWholeNumber(m_fields.address, a))
            a = comsetting::Address.DefaultValue;
        const auto node = static_cast<std::uint8_t>(std::clamp<std::int32_t>(a, 1, kMaxNetworkNodes));
        // Runs up to three firmware reads and stops at the first failure; the percent rounds
        // n*100/3 to 33, 67 and 100.
        for (int n = 1; n <= 3; ++n) {
            fixed_t v = 0;
            if (!m_link.ReadDependencyValue(node, deiFirmwareRev, v, &m_testCancel, {}))
                break;
            reads = n;
            m_testPercent = static_cast<int>(std::lround(n * 100.0 / 3.0));
            m_testLabel = QString::number(m_testPercent) + QStringLiteral(" %");
            if (m_observer)
                m_observer->testProgress(m_testPercent, m_testLabel);
        }
    }
    m_testRunning = false;
    if (m_observer)
        m_observer->setupControlsEnabled(true, true);
    // True only when all three reads succeeded.
    return reads == 3;
}

} // namespace zrv

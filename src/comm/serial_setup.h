#pragma once
// TSerialSetup: the program's one link to the starter or to a multi-drop network of starters. It
// owns the Modbus client with its request layer (ModbusLink), the communication settings the
// "Communication Setup" window edits, the online state, the node address, the network scan's
// results, the access-code marks and the command-busy flag, and the logic of the setup window
// (Accept, Cancel, Test, Abort) without its widgets. The window, the online button and the
// status bar are views: they read the state here and listen through LinkObserver.
#include "link_settings.h"
#include "modbus_link.h"
#include "network_nodes.h"
#include "project.h"
#include "prompter.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace zrv {

inline constexpr qint64 kAccessCodeLifetimeMs = 25000;
inline constexpr int kReopenPauseMs = 250;

namespace linkmsg {
inline const QString OpenPortFailed = QStringLiteral("Unable to open the selected communication port.");
inline const QString OpenTcpFailed =
    QStringLiteral("Unable to open communication with the selected IP address on the selected port.");
// Shown as written, placeholder word included.
inline const QString AddressRange = QStringLiteral("Address ranges from 1 - MAX_INVERTER_NETWORK");
inline const QString OnlineCaption = QStringLiteral("&ONLINE");
inline const QString OnlineHint = QStringLiteral("Click here to go Offline!");
inline const QString OfflineCaption = QStringLiteral("&OFFLINE");
inline const QString OfflineHint = QStringLiteral("Click here to go Online!");
} // namespace linkmsg

// What the online button shows ("online" / "offline" picture by the flag).
struct OnlineButtonState {
    bool online = false;
    QString caption;
    QString hint;
};

// The views of the link: the online button, the status bar, the setup window's test panel.
class LinkObserver {
public:
    virtual ~LinkObserver() = default;
    // Online or offline after an open or close: the online button and the status bar.
    virtual void linkStateChanged(bool online) { Q_UNUSED(online); }
    // The test panel: LED bar and label ("33 %").
    virtual void testProgress(int percent, const QString& label)
    {
        Q_UNUSED(percent);
        Q_UNUSED(label);
    }
    // The setup window's buttons and pages while a test runs; "&Abort" separately.
    virtual void setupControlsEnabled(bool enabled, bool abortEnabled)
    {
        Q_UNUSED(enabled);
        Q_UNUSED(abortEnabled);
    }
    virtual void beep() {}
};

class TSerialSetup {
public:
    // iniFile empty: the user's settings file.
    TSerialSetup(Project& project, Prompter& prompter, const QString& iniFile = QString());
    ~TSerialSetup();
    TSerialSetup(const TSerialSetup&) = delete;
    TSerialSetup& operator=(const TSerialSetup&) = delete;

    void setObserver(LinkObserver* observer) { m_observer = observer; }
    Project& project() { return m_project; }
    Prompter& prompter() { return m_prompter; }

    // ---- the request layer ------------------------------------------------------------------
    ModbusLink& link() { return m_link; }
    TVexModbus& client() { return m_link.client(); }
    // The program settings the request layer follows ("Ignore parameter communication errors").
    void applyProgramFlags();

    // ---- link state -------------------------------------------------------------------------
    bool Online() const { return m_project.state.Online; }
    bool PortOpen() const { return m_portOpen; }
    bool WasOnline() const { return m_wasOnline; }
    std::uint8_t NodeAddress() const { return m_project.state.NodeAddress; }
    void setNodeAddress(std::uint8_t address);
    bool NetworkScanned() const { return m_networkScanned; }
    void setNetworkScanned(bool on) { m_networkScanned = on; }
    NetworkNodeTable& NetworkNodes() { return m_nodes; }
    const NetworkNodeTable& NetworkNodes() const { return m_nodes; }
    NetworkSelectorTree& NetworkSelector() { return m_selector; }
    const NetworkSelectorTree& NetworkSelector() const { return m_selector; }
    // A starter command is under way (overlapping commands are not started).
    bool CommandBusy = false;
    // Set by the scan from before its window opens until it has closed; by the heartbeat while
    // its read is under way.
    bool ScanRunning = false;
    bool HeartbeatReading = false;

    // Access-code marks: the code was sent to a node less than 25 s ago.
    bool AccessMarkSet(int node) const;
    void SetAccessMark(int node);
    void ClearAccessMark(int node);
    // Clears every mark older than 25 s.
    void ExpireAccessMarks();
    // Time source of the marks (ms, monotonic); tests replace it.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    qint64 nowMs() const { return m_now(); }

    // ---- settings ---------------------------------------------------------------------------
    // The window's fields.
    SerialSetupFields& fields() { return m_fields; }
    const SerialSetupFields& fields() const { return m_fields; }
    // Registry values into the fields / the fields into the registry. Always true.
    bool Load_Baud();
    bool Save_Baud();
    // The stored settings into the fields, and the stored address as the node address (start-up,
    // zrv-cli without a link of its own).
    void LoadStoredSettings();
    // A link for this run only (the built-in simulator): Load_Baud shows it over the stored
    // settings; Save_Baud keeps it out of them and writes nothing when nothing else changed. It
    // ends when settings that no longer use it are saved.
    void setSessionLink(std::optional<SessionLink> session) { m_session = std::move(session); }
    const std::optional<SessionLink>& sessionLink() const { return m_session; }
    void Display_Setup() {}
    QString settingsFile() const { return m_iniFile; }

    // ---- opening and closing ----------------------------------------------------------------
    // Builds the client's settings from the fields and opens; on failure warns (unless asked not
    // to) with the text of the page. Returns online.
    bool open_communications(bool showMessages = true);
    // Opens with settings made elsewhere (zrv-cli's --link): identifier is the interface the
    // link counts as (1 RS232, 3 RS485, 4 Ethernet, +10 for a network).
    bool OpenDirect(const TVexModbus_Settings& settings, int identifier, bool showMessages = true);
    // Clears the network scan, closes the client, goes offline.
    void Close_Communications();
    // A starter has answered on this opening of the link.
    bool Answered() const { return m_link.answeredSinceOpen(); }
    // An open port that no starter has answered since it opened is not a connection to a
    // starter: after a failed identification or heartbeat it is closed, so that the program
    // does not show ONLINE with nothing behind the port. True when it was closed.
    bool DropIfNeverAnswered();
    // Before a scan of an Ethernet network: close, and open again with the stored settings (or
    // the direct settings), without messages.
    bool ReopenForScan();
    // The settings the client was last opened with.
    const TVexModbus_Settings& OpenSettings() const { return m_link.client().Settings(); }

    bool IsMultiDrop() const;
    bool IsModbusTcp() const;
    // The port or the connection is really there: the client says so, and a serial device has not
    // disappeared (an unplugged adapter, the far end of a pty gone).
    bool IsConnected() const;
    // After a failed request: the link went offline during it, or its port or connection is gone
    // (then communications are closed, as the heartbeat would). True when the link is lost.
    bool CheckLinkLost();

    void GetInterfaceDescription(QString& interfaceText, QString& connectionTypeText) const;
    static void GetInterfaceDescription(int interfaceIdentifier, QString& interfaceText, QString& connectionTypeText)
    {
        InterfaceDescription(interfaceIdentifier, interfaceText, connectionTypeText);
    }
    int GetInterfaceIdentifier() const;
    bool InterfaceTextContains(const QString& text) const;

    OnlineButtonState onlineButton() const;

    // ---- the setup window -------------------------------------------------------------------
    // Shown: busy counter raised until FormClose; stored settings into the fields; the address
    // field shows the node address; WasOnline noted.
    void FormShow();
    void FormClose();
    // "&Accept - Open Comm.": true when the window closes.
    bool AcceptClick();
    // "&Cancel - Close Comm.": the window closes afterwards.
    void CancelClick();
    // "&Test": true when all three reads succeeded. "&Abort" ends the waiting read.
    bool TestClick();
    void AbortClick() { m_testCancel.store(true); }
    bool testRunning() const { return m_testRunning; }
    int testPercent() const { return m_testPercent; }
    QString testLabel() const { return m_testLabel; }

    // The pause between closing and reopening; the client's cancellable wait by default.
    void setPause(std::function<void(int)> pause) { m_pause = std::move(pause); }
    void pause(int ms);

private:
    bool openClient(const TVexModbus_Settings& settings, bool ethernet, bool showMessages);
    bool reopenWithAddressCheck(bool save);
    void notifyState();
    TReg registry() const;

    Project& m_project;
    Prompter& m_prompter;
    QString m_iniFile;
    LinkObserver* m_observer = nullptr;
    ModbusLink m_link;
    SerialSetupFields m_fields;

    struct Direct {
        TVexModbus_Settings settings;
        int identifier = 0;
    };
    std::optional<Direct> m_direct; // set while the link is opened with direct settings
    std::optional<SessionLink> m_session;
    bool m_portOpen = false;
    bool m_wasOnline = false;
    bool m_networkScanned = false;
    bool m_shown = false;
    NetworkNodeTable m_nodes;
    NetworkSelectorTree m_selector;
    std::array<qint64, kMaxNetworkNodes + 1> m_accessSentAt{};
    std::array<bool, kMaxNetworkNodes + 1> m_accessMark{};
    std::function<qint64()> m_now;
    std::function<void(int)> m_pause;

    CancelFlag m_testCancel{false};
    bool m_testRunning = false;
    int m_testPercent = 0;
    QString m_testLabel = QStringLiteral("0 %");
};

} // namespace zrv

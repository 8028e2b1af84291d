#pragma once
// The main window's link commands: the online button, the setup command, the connection question
// ("ZRV Soft Starter Connected?") and the start-up questions. The main window answers
// LinkCommandHooks with its windows.
#include "identification.h"
#include "serial_setup.h"

#include <QString>

namespace zrv {

namespace linkcmdmsg {
inline const QString ConnectedCaption = QStringLiteral("ZRV Soft Starter Connected?");
inline const QString ConnectedText = QStringLiteral(
    "Is your ZRV connected to this computer?\r\rMake sure the following has been done:\r\r* Serial cable connected to "
    "the ZRV\r* Main power supply connected and turned ON\r* Communication parameters setup correctly (SP.11)?");
inline const QString ConnectedNote = QStringLiteral("-");
inline const QString YesButton = QStringLiteral("&Yes");
inline const QString YesHint = QStringLiteral("Continue and start scanning...");
inline const QString NoButton = QStringLiteral("&No");
inline const QString NoHint = QStringLiteral("No, continue to selection window");
inline const QString QuickSetupQuestion = QStringLiteral("Open the ZRV Quick setup?");
} // namespace linkcmdmsg

class LinkCommandHooks {
public:
    enum class ConnectedAnswer { Yes, No, Closed };
    virtual ~LinkCommandHooks() = default;
    // The communication setup window, modal (it drives TSerialSetup's FormShow ... FormClose).
    virtual void showSetupWindow() {}
    virtual void showNetworkToolbar(bool visible) { Q_UNUSED(visible); }
    // The scan command.
    virtual void scanNetwork() {}
    // The dialog "ZRV Soft Starter Connected?" (texts in linkcmdmsg).
    virtual ConnectedAnswer connectedQuestion() { return ConnectedAnswer::Closed; }
    // The backup window offered after going online (its "Yes" runs the backup).
    virtual void offerBackup() {}
    // The model and firmware selection window, modal; true when accepted.
    virtual bool showSelectionWindow() { return false; }
    virtual void refreshStatus() {}
    // The start-up wizard.
    virtual void openQuickSetup() {}
};

class LinkCommands {
public:
    LinkCommands(TSerialSetup& link, ModelSelection& selection, LinkCommandHooks& hooks)
        : m_link(link), m_selection(selection), m_hooks(hooks)
    {
    }

    // The online button (and the first status panel): offline when online; otherwise the setup
    // window, then the scan question (network) or the connection question (single link) unless
    // "Automatically scan type after going online" did it already.
    void OLNClick();
    // The setup command: the setup window; the network toolbar for a multi-drop link; with
    // "Automatically scan type after going online" a scan or an identification taken over.
    void SerialSetup1Click();
    // The connection question and what its answer starts.
    void ShowConnectedMessage();
    // The start-up questions ("Ask startup questions"), from a one-shot timer after the first show.
    void StartupQuestions();

private:
    TSerialSetup& m_link;
    ModelSelection& m_selection;
    LinkCommandHooks& m_hooks;
};

} // namespace zrv

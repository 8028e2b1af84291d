/*
 * Sequences the setup window, the online toggle and the identification of the starter across
 * TSerialSetup, ModelSelection and the main window's hooks. An identification is always
 * scandriveprocedure(1) followed by Transfer_ScanData_to_Table. A failed one calls
 * DropIfNeverAnswered. AutoScanAfterOnline decides whether the setup command scans by itself or
 * whether OLNClick asks afterwards.
 */
#include "link_commands.h"

#include "network_scan.h"

namespace zrv {

void LinkCommands::SerialSetup1Click()
{
    m_hooks.showSetupWindow();
    m_hooks.showNetworkToolbar(m_link.IsMultiDrop());
    // Only when the setup left the link online: a multi-drop link scans the network, while a
    // single link identifies its starter.
    if (m_link.Online() && m_link.project().flags.AutoScanAfterOnline) {
        if (m_link.IsMultiDrop())
            m_hooks.scanNetwork();
        else if (m_selection.scandriveprocedure(1))
            m_selection.Transfer_ScanData_to_Table();
        else
            m_link.DropIfNeverAnswered();
    }
    m_hooks.refreshStatus();
}

void LinkCommands::OLNClick()
{
    if (m_link.Online()) {
        m_link.Close_Communications();
        m_hooks.showNetworkToolbar(false);
    } else {
        SerialSetup1Click();
    }
    // Returns after going offline, when the setup left the link offline, or when SerialSetup1Click
    // has already scanned.
    if (!m_link.Online() || m_link.project().flags.AutoScanAfterOnline)
        return;
    if (m_link.IsMultiDrop()) {
        if (!m_link.NetworkScanned()
            && m_link.prompter().message(MsgKind::Confirmation, netmsg::NotScanned, mbYes | mbNo) == mbYes)
            m_hooks.scanNetwork();
    } else {
        ShowConnectedMessage();
    }
}

void LinkCommands::ShowConnectedMessage()
{
    switch (m_hooks.connectedQuestion()) {
    case LinkCommandHooks::ConnectedAnswer::Yes:
        if (m_selection.scandriveprocedure(1)) {
            m_selection.Transfer_ScanData_to_Table();
            if (m_link.project().flags.OfferBackupAfterOnline)
                m_hooks.offerBackup();
        } else {
            m_link.DropIfNeverAnswered();
            m_hooks.showSelectionWindow();
        }
        break;
    case LinkCommandHooks::ConnectedAnswer::No:
        m_hooks.showSelectionWindow();
        break;
    case LinkCommandHooks::ConnectedAnswer::Closed:
        // A closed dialog starts nothing.
        break;
    }
}

void LinkCommands::StartupQuestions()
{
    if (!m_link.project().flags.StartupQuestions)
        return;
    // Only Yes continues. No and a closed dialog end the start-up questions.
    if (m_hooks.connectedQuestion() != LinkCommandHooks::ConnectedAnswer::Yes)
        return;
    OLNClick();
    // Quick setup is offered only while online, and on a network only once it has been scanned.
    if (m_link.Online() && (!m_link.IsMultiDrop() || m_link.NetworkScanned())
        && m_link.prompter().message(MsgKind::Confirmation, linkcmdmsg::QuickSetupQuestion, mbYes | mbNo) == mbYes)
        m_hooks.openQuickSetup();
}

} // namespace zrv

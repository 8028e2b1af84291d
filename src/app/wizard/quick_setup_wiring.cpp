/*
 * Attaches the start-up wizard to the main window. One QuickSetupWiring per window, found again as
 * the window's direct child, owns the wizard logic and points its callbacks at help, save-as, the
 * undo history and the link's write and serial-setup commands. The command first picks a target
 * under a busy scope: the firmware when offline, the node when online. It then builds the wizard
 * window on first use, runs it modally and afterwards tells the main window that parameter values
 * changed.
 */
#include "quick_setup_wiring.h"

#include "busy_counter.h"
#include "help_viewer.h"
#include "link_services.h"
#include "main_window.h"
#include "quick_setup_window.h"

namespace zrv {

QuickSetupWiring* QuickSetupWiring::install(TMainForm& window)
{
    // A second install on the same window returns the wiring already there, so the command is
    // registered only once.
    if (QuickSetupWiring* existing = of(window))
        return existing;
    return new QuickSetupWiring(window);
}

QuickSetupWiring* QuickSetupWiring::of(TMainForm& window)
{
    // Only direct children are searched, so a wiring held by some nested object of the window is
    // not returned.
    return window.findChild<QuickSetupWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

QuickSetupWiring::QuickSetupWiring(TMainForm& window)
    : QObject(&window), m_window(window), m_logic(window.project(), window.prompter())
{
    setObjectName(QStringLiteral("QuickSetupWiring"));
    m_logic.showHelp = [](const QString& topic) { HelpViewer::showTopic(topic); };
    m_logic.saveProjectAs = [this] { return m_window.saveProjectAs(); };
    m_logic.undo = &window.undoHistory();
    // With no link services the write reports false to the wizard, as if it had not been done.
    m_logic.writeAllToStarter = [this] {
        if (LinkServices* link = m_window.linkServices())
            return link->commands().Writesettingstodrive1Click();
        return false;
    };
    m_logic.openCommunicationSetup = [this] {
        if (LinkServices* link = m_window.linkServices())
            link->linkCommands().SerialSetup1Click();
    };
    window.setCommand(Cmd::StartupWizard, [this] { QuickClick(); });
}

QuickSetupWindow* QuickSetupWiring::wizardWindow()
{
    if (!m_wizard)
        m_wizard = new QuickSetupWindow(m_logic, &m_window);
    return m_wizard;
}

QuickSetupWiring::~QuickSetupWiring()
{
    // The window holds a reference to the logic.
    delete m_wizard;
}

bool QuickSetupWiring::chooseTarget()
{
    LinkServices* link = m_window.linkServices();
    // Offline, the user must answer Ok before the firmware selection window opens; Abort or any
    // other answer stops the command.
    if (!m_window.project().state.Online) {
        if (m_window.prompter().message(MsgKind::Information, qsmsg::SelectFirmware, mbOk | mbAbort) != mbOk)
            return false;
        // Without link services nothing can be chosen and the wizard does not open; the status bar
        // is refreshed whether or not a choice was accepted.
        const bool accepted = link ? link->showSelectionWindow() : false;
        m_window.StatusBarRefresh();
        return accepted;
    }
    // On a multi-drop link: scanned (after asking), and a node picked in the network tree.
    return !link || link->commands().SelectNode();
}

void QuickSetupWiring::QuickClick()
{
    {
        // The busy scope ends with this block, so it covers only the target choice and not the
        // modal wizard that follows.
        const BusyScope busy;
        if (!chooseTarget())
            return;
    }
    wizardWindow()->execute();
    // These run after the wizard closes, whichever way it was closed.
    Q_EMIT m_window.parameterValuesChanged();
    m_window.StatusBarRefresh();
}

} // namespace zrv

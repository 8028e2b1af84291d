/*
 * Attaches one MonitorWiring to the main window as a direct child and binds the "Monitor Panel"
 * command to it. The TMoni panel is built lazily on first use over the window's link services,
 * project and prompter, and is kept for later showings. Each click applies the RTD signal titles
 * to the project's signal table before running the panel modally.
 */
#include "monitor_wiring.h"

#include "link_services.h"
#include "live_reading.h"
#include "main_window.h"
#include "monitor_panel.h"
#include "shell_wiring.h"
#include "value_presentation.h"

namespace zrv {

MonitorWiring* MonitorWiring::install(TMainForm& window, const QString& settingsFile)
{
    // Repeated installs return the wiring already found among the window's direct children, so the
    // command is bound only once.
    if (MonitorWiring* existing = of(window))
        return existing;
    return new MonitorWiring(window, settingsFile);
}

MonitorWiring* MonitorWiring::of(TMainForm& window)
{
    return window.findChild<MonitorWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

MonitorWiring::MonitorWiring(TMainForm& window, const QString& settingsFile)
    : QObject(&window), m_window(window), m_settingsFile(settingsFile)
{
    // An empty settings file falls back to the shell's when a shell wiring is installed; without
    // one it stays empty.
    if (m_settingsFile.isEmpty()) {
        if (ShellWiring* shell = ShellWiring::of(window))
            m_settingsFile = shell->settingsFile();
    }
    window.setCommand(Cmd::MonitorPanel, [this] { MonitorPanelClick(); });
    // Without link services the heartbeat hook is not set.
    if (LinkServices* link = window.linkServices())
        link->heartbeat().setViewPolling([] { return ViewPolling::active(); });
}

TMoni& MonitorWiring::panel()
{
    if (!m_panel) {
        LinkServices* link = m_window.linkServices();
        // The link services must exist by the first request for the panel. The panel's scan, tree
        // and help hooks forward to them.
        Q_ASSERT(link);
        m_panel = new TMoni(m_window.project(), link->link(), m_window.prompter(), &m_window, m_settingsFile);
        m_panel->scanNetwork = [link] { link->ScanNetworkClick(); };
        m_panel->showNetworkTree = [link] { link->showNetworkTree(); };
        m_panel->showHelp = [link](const QString& topic) { link->showHelp(topic); };
    }
    return *m_panel;
}

void MonitorWiring::MonitorPanelClick()
{
    Project& p = m_window.project();
    // The titles are applied before every showing, not only when the panel is first built.
    ApplyRtdSignalTitles(p.parameters, p.signalTable);
    panel().execute();
}

} // namespace zrv

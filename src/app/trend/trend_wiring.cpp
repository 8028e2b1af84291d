/*
 * Attaches the trend recorder to the main window as one QObject child per window: install creates
 * it, and of finds it again. The constructor registers the Trend Recorder command, the trend-file
 * open hook and the heartbeat's view-polling test. The TTrender itself is made on first use in
 * recorder(), wired to the link services and the window. The command and file opening both run
 * through TrendRecorderClick, which refreshes the RTD signal titles before the modal run and the
 * status bar after it.
 */
#include "trend_wiring.h"

#include "link_services.h"
#include "live_reading.h"
#include "main_window.h"
#include "shell_wiring.h"
#include "trend_recorder_window.h"
#include "value_presentation.h"

namespace zrv {

TrendWiring* TrendWiring::install(TMainForm& window, const QString& settingsFile)
{
    // Returning the existing object keeps a second install from registering the command and hooks
    // twice.
    if (TrendWiring* existing = of(window))
        return existing;
    return new TrendWiring(window, settingsFile);
}

TrendWiring* TrendWiring::of(TMainForm& window)
{
    // Only direct children are searched, which is where the constructor's QObject parent puts it.
    return window.findChild<TrendWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

TrendWiring::TrendWiring(TMainForm& window, const QString& settingsFile)
    : QObject(&window), m_window(window), m_settingsFile(settingsFile)
{
    // An empty settings file falls back to the shell wiring's file when a shell wiring exists.
    if (m_settingsFile.isEmpty()) {
        if (ShellWiring* shell = ShellWiring::of(window))
            m_settingsFile = shell->settingsFile();
    }
    window.setCommand(Cmd::TrendRecorder, [this] { TrendRecorderClick(); });
    // Trend files from Open, the recent documents and the command line play back here.
    window.hooks().openTrendFile = [this](const QString& path) { return openTrendFile(path); };
    // The heartbeat keeps off the link while the recorder polls it.
    if (LinkServices* link = window.linkServices())
        link->heartbeat().setViewPolling([] { return ViewPolling::active(); });
}

TTrender& TrendWiring::recorder()
{
    if (!m_recorder) {
        LinkServices* link = m_window.linkServices();
        // Needs the link services, so it must be created after they are installed.
        Q_ASSERT(link);
        m_recorder = new TTrender(m_window.project(), link->link(), m_window.prompter(), &m_window, m_settingsFile);
        m_recorder->scanNetwork = [link] { link->ScanNetworkClick(); };
        m_recorder->showNetworkTree = [link] { link->showNetworkTree(); };
        m_recorder->showHelp = [link](const QString& topic) { link->showHelp(topic); };
        m_recorder->saveProject = [this] { return m_window.saveProjectAs(); };
    }
    return *m_recorder;
}

void TrendWiring::TrendRecorderClick()
{
    Project& p = m_window.project();
    ApplyRtdSignalTitles(p.parameters, p.signalTable);
    recorder().execute();
    // Playing back a file of another firmware switches the project.
    m_window.StatusBarRefresh();
}

bool TrendWiring::openTrendFile(const QString& path)
{
    // The file is set before the modal run, which plays it back. The success flag is read after
    // that run ends.
    recorder().setFileToLoad(path);
    TrendRecorderClick();
    return recorder().lastLoadSucceeded();
}

} // namespace zrv

/*
 * Attaches the diagnostics commands to the main window through a QObject child of that window.
 * install creates at most one per window, which of finds again as a direct child, and the
 * constructor registers the Diagnostics, Submit Warranty and Last Trip commands. Each handler
 * first asks the window for its LinkServices and does nothing without them. The status window is
 * built on first use and held in a QPointer. The warranty form and the last-trip details are built
 * on each click and run through replaceable functions that call exec by default.
 */
#include "diagnostics_wiring.h"

#include "busy_counter.h"
#include "status_window.h"
#include "last_trip_window.h"
#include "led_lamp.h"
#include "link_services.h"
#include "main_window.h"
#include "shell_wiring.h"
#include "warranty_command.h"
#include "warranty_window.h"

namespace zrv {

DiagnosticsWiring* DiagnosticsWiring::install(TMainForm& window, const QString& logPath)
{
    // A second install returns the existing instance, so the window's commands are never bound to
    // two wirings.
    if (DiagnosticsWiring* existing = of(window))
        return existing;
    return new DiagnosticsWiring(window, logPath);
}

DiagnosticsWiring* DiagnosticsWiring::of(TMainForm& window)
{
    // Searches direct children only, which is where the constructor's parent places the wiring.
    return window.findChild<DiagnosticsWiring*>(QString(), Qt::FindDirectChildrenOnly);
}

DiagnosticsWiring::DiagnosticsWiring(TMainForm& window, const QString& logPath)
    : QObject(&window), m_window(window), m_logPath(logPath)
{
    m_runForm = [](TfrmWarranty& form) { return form.exec(); };
    window.setCommand(Cmd::Diagnostics, [this] { DiagnosticsClick(); });
    window.setCommand(Cmd::SubmitWarranty, [this] { blbWarrantyClick(); });
    m_runTrip = [](TfrmLastTripDetails& details) { return details.exec(); };
    window.setCommand(Cmd::LastTrip, [this] { ilrTripClick(); });
}

DiagnosticsWiring::~DiagnosticsWiring() = default;

TStatFault* DiagnosticsWiring::statusWindow() const { return m_status; }

void DiagnosticsWiring::DiagnosticsClick()
{
    LinkServices* link = m_window.linkServices();
    if (!link)
        return;
    // m_status is a QPointer and reads null once the status window is deleted, so the next click
    // builds a new one.
    if (!m_status) {
        m_status = new TStatFault(link->link(), &m_window, m_logPath);
        m_status->scanNetwork = [link] { link->ScanNetworkClick(); };
        m_status->showNetworkTree = [link] { link->showNetworkTree(); };
        m_status->showHelp = [link](const QString& topic) { link->showHelp(topic); };
    }
    m_status->showPage(TStatFault::StatusPage);
    m_status->show();
    m_status->raise();
    m_status->activateWindow();
}

bool DiagnosticsWiring::blbWarrantyClick()
{
    LinkServices* link = m_window.linkServices();
    if (!link)
        return false;
    WarrantyCommand command(link->commands(), link->selection());
    command.setRefreshStatus([this, link] {
        m_window.StatusBarRefresh();
        link->refreshParameterViews();
    });
    std::optional<WarrantySettingsLines> settings = command.readStarter();
    if (!settings)
        return false;
    ShellWiring* shell = ShellWiring::of(m_window);
    // Without a ShellWiring, WarrantyMailbox receives an empty settings path.
    const QString mailbox = WarrantyMailbox(shell ? shell->settingsFile() : QString());
    TfrmWarranty form(m_window.prompter(), std::move(*settings), m_window.project().state.TempFolder, mailbox, &m_window);
    // The form's result is ignored. The status bar is refreshed however the form was closed.
    m_runForm(form);
    m_window.StatusBarRefresh();
    return true;
}

} // namespace zrv

namespace zrv {

void DiagnosticsWiring::ilrTripClick()
{
    LinkServices* link = m_window.linkServices();
    // m_tripShown stops a second click from opening another details window while one is running in
    // exec's nested event loop.
    if (!link || m_tripShown || !link->link().Online())
        return;
    // Both lamps carry the node they were read from.
    int node = link->link().NodeAddress();
    // The Last Alarm lamp is checked after the Last Trip lamp, so its node wins when both carry
    // one. A missing or non-positive node keeps the link's address.
    for (TMainForm::Lamp l : {TMainForm::LastTripLamp, TMainForm::LastAlarmLamp})
        if (LedLamp* lamp = m_window.lamp(l); lamp && lamp->property("node").toInt() > 0)
            node = lamp->property("node").toInt();
    // busy lasts until the method returns, so it covers both the read in load and the time the
    // window is open.
    BusyScope busy; // the heartbeat stays off the link meanwhile
    TfrmLastTripDetails details(link->link(), static_cast<std::uint8_t>(node), &m_window);
    if (!details.load())
        return;
    m_tripShown = true;
    m_runTrip(details);
    m_tripShown = false;
}

} // namespace zrv

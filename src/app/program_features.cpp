#include "program_features.h"

#include "diagnostics_wiring.h"
#include "link_wiring.h"
#include "main_window.h"
#include "monitor_wiring.h"
#include "network_fleet_wiring.h"
#include "overview_view.h"
#include "quick_setup_wiring.h"
#include "shell_wiring.h"
#include "trend_wiring.h"
#include "update_wiring.h"

namespace zrv {

void installProgramFeatures(TMainForm& window, const ProgramFiles& files)
{
    installParameterOverview(window); // the Parameters screen, its commands and the Visual screen's buttons
    // The settings window reads the program settings.
    ShellWiring::install(window, files.settings);
    LinkWiring::install(window, files.settings);
    UpdateWiring::install(window, files.settings);
    QuickSetupWiring::install(window);
    MonitorWiring::install(window, files.settings);
    DiagnosticsWiring::install(window, files.eventLog);
    NetworkFleetWiring::install(window, files.pickFolder);
    TrendWiring::install(window, files.settings);
}

} // namespace zrv

// zrv-terva: the desktop program.
#include "diagnostics_wiring.h"
#include "embedded_simulator.h"
#include "errors.h"
#include "first_paint_probe.h"
#include "link_settings.h"
#include "link_wiring.h"
#include "network_fleet_wiring.h"
#include "main_window.h"
#include "monitor_wiring.h"
#include "number_format.h"
#include "project.h"
#include "project_commands.h"
#include "quick_setup_wiring.h"
#include "shell_wiring.h"
#include "splash_window.h"
#include "trend_wiring.h"
#include "update_wiring.h"
#include "value_presentation.h"
#include "widget_prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyleFactory>
#include <cstdio>
#include <memory>

using namespace zrv;

namespace {
Project* g_project = nullptr;

// An exception that reaches the event loop ends the program after one box.
class TervaApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const CatalogueBuildError& e) {
            fatal(e.text());
        } catch (const std::exception& e) {
            fatal(exceptionBoxText(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fatal(exceptionBoxText(QStringLiteral("unknown exception")));
        }
        return false;
    }
    [[noreturn]] static void fatal(const QString& text)
    {
        if (g_project)
            g_project->windowsReady = false;
        QMessageBox::critical(nullptr, kProgramTitle, text);
        std::exit(1);
    }
};

struct Options {
    bool simulator = false;
    bool benchmarkFirstPaint = false;
    QStringList fileArguments;
};

// The program's own switches are taken out; everything else names the file to open.
Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--simulator"))
            o.simulator = true;
        else if (a == QLatin1String("--benchmark-first-paint"))
            o.benchmarkFirstPaint = true;
        else
            o.fileArguments << a;
    }
    return o;
}
} // namespace

int main(int argc, char** argv)
{
    TervaApplication app(argc, argv); // takes Qt's own switches out of argv
    app.setApplicationName(QStringLiteral("zrv-terva"));
    app.setOrganizationName(QStringLiteral("QUELLARIN"));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const Options options = parseOptions(argc, argv);

    // The catalogue is built before any window exists; a failed build check ends the program.
    std::unique_ptr<Project> project;
    try {
        project = std::make_unique<Project>();
    } catch (const CatalogueBuildError& e) {
        TervaApplication::fatal(e.text());
    }
    g_project = project.get();
    project->state.StartupFileName = joinStartupArguments(options.fileArguments);
    const bool startupExists =
        !project->state.StartupFileName.isEmpty() && QFileInfo(project->state.StartupFileName).isFile();

    auto* splash = new SplashWindow(project->state.StartupFileName, startupExists);
    splash->show();
    splash->repaint();
    app.processEvents();

    // No application display name: the platform would append it to every caption, and the
    // captions already name the program where they should.
    // The built-in simulated starter is the link only when asked for: a first run without stored
    // settings starts offline, so nobody writes to a simulation believing it is the plant.
    const bool embedded = options.simulator;
    EmbeddedSimulator simulator;
    if (embedded) {
        if (simulator.start())
            std::fprintf(stderr, "zrv-terva: simulator listening on 127.0.0.1:%u\n", unsigned(simulator.port()));
        else
            std::fprintf(stderr, "zrv-terva: running without the simulator: %s\n", qPrintable(simulator.errorText()));
    }

    // Numbers on screen follow the user's format, fixed for the whole run.
    SetScreenNumberFormat(NumberFormat::fromLocale(QLocale()));
    InstallParameterPresentation(project->signalTable, project->parameters);

    WidgetPrompter prompter;
    TMainForm window(*project, prompter);
    // The settings window, created with the main window, reads the program settings.
    ShellWiring::install(window);
    prompter.setParent(&window);
    window.setSplash(splash);
    window.setEmbeddedSimulator(embedded && simulator.isRunning() ? &simulator : nullptr);
    LinkWiring::install(window);
    UpdateWiring::install(window);
    QuickSetupWiring::install(window);
    MonitorWiring::install(window);
    DiagnosticsWiring::install(window);
    NetworkFleetWiring::install(window);
    TrendWiring::install(window);
    if (options.benchmarkFirstPaint)
        new FirstPaintProbe(&window);
    project->windowsReady = true;
    window.show();
    const int rc = app.exec();
    simulator.stop();
    g_project = nullptr;
    return rc;
}

// zrv-terva: the desktop program.
#include "embedded_simulator.h"
#include "errors.h"
#include "first_paint_probe.h"
#include "link_settings.h"
#include "main_window.h"
#include "number_format.h"
#include "program_features.h"
#include "project.h"
#include "project_commands.h"
#include "splash_window.h"
#include "value_presentation.h"
#include "widget_prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyleFactory>
#include <cstdio>
#include <memory>
#include <string>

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

// The help is also where the man page comes from (help2man reads it at build time).
const char* const kUsage =
    "Usage: zrv-terva [OPTION]... [FILE]\n"
    "ZRV Series Terva Software: configure, compare, back up and watch ZRV medium-voltage soft\n"
    "starters over Modbus RTU (RS232/RS485), Modbus TCP and RTU over TCP.\n"
    "\n"
    "FILE is a parameter file (.ZRVS), a recovery backup (.ZRVB) or a trend file (.ZRVO) opened\n"
    "at start-up; the words after the options are joined with blanks, so a name with blanks\n"
    "needs no quotes.\n"
    "\n"
    "Options:\n"
    "  --simulator              start with the built-in simulated starter (zrv-sim on\n"
    "                           127.0.0.1) as the link, marked as simulated on screen\n"
    "  --benchmark-first-paint  print the time from the start to the first painted window\n"
    "                           (\"first-paint MS ms\"), then end once the window is ready\n"
    "  -h, --help               show this help and exit\n"
    "  --version                show the version and exit\n"
    "  --                       end of the options: what follows names the file, even when\n"
    "                           it begins with \"-\"\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n"
    "\n"
    "Serial ports:\n"
    "  A serial device (/dev/ttyUSB0, /dev/ttyS0) can be opened only by members of the group\n"
    "  that owns it, on Debian \"dialout\": join it with \"sudo adduser $USER dialout\", then\n"
    "  log out and log in again.\n";

// --help and --version answer before anything else starts (no window system is needed for
// them); after "--" nothing is an option. -1: go on.
int answerInformationOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--")
            break;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("zrv-terva %s\n", qPrintable(kProgramVersion));
            return 0;
        }
    }
    return -1;
}

// The program's own switches are taken out; everything else names the file to open.
Options parseOptions(int argc, char** argv)
{
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (optionsEnded)
            o.fileArguments << a;
        else if (a == QLatin1String("--"))
            optionsEnded = true;
        else if (a == QLatin1String("--simulator"))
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
    if (const int rc = answerInformationOptions(argc, argv); rc >= 0)
        return rc;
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
    // It comes up after the window's first paint, before the features that use it.
    const bool embedded = options.simulator;
    EmbeddedSimulator simulator;

    // Numbers on screen follow the user's format, fixed for the whole run.
    SetScreenNumberFormat(NumberFormat::fromLocale(QLocale()));
    InstallParameterPresentation(project->signalTable, project->parameters);

    WidgetPrompter prompter;
    TMainForm window(*project, prompter);
    prompter.setParent(&window);
    window.setSplash(splash);
    if (options.benchmarkFirstPaint)
        new FirstPaintProbe(&window, false);
    // The window is painted first; the features come in before anything can reach them (the
    // queued work runs ahead of the user's next input) and before the first-show steps.
    window.afterFirstPaint([&window, &project = *project, &simulator, embedded] {
        if (embedded) {
            if (simulator.start())
                std::fprintf(stderr, "zrv-terva: simulator listening on 127.0.0.1:%u\n", unsigned(simulator.port()));
            else
                std::fprintf(stderr, "zrv-terva: running without the simulator: %s\n", qPrintable(simulator.errorText()));
        }
        window.setEmbeddedSimulator(embedded && simulator.isRunning() ? &simulator : nullptr);
        installProgramFeatures(window);
        project.windowsReady = true;
    });
    // The measured start ends once the features are in (the simulator, when asked for, is up).
    if (options.benchmarkFirstPaint)
        window.afterFirstPaint([] { std::_Exit(0); });
    window.show();
    const int rc = app.exec();
    simulator.stop();
    g_project = nullptr;
    return rc;
}

// zrv-window-shots: opens the program's windows offline on a fresh project and saves a picture of
// each, so a change to the window layer can be compared pixel by pixel and the pictures of
// docs/screenshots can be made again. Pictures of the monitor panel, the trend recorder and the
// status window are taken at the sizes they open with.
// Usage: zrv-window-shots OUTPUT_FOLDER [SUFFIX]   (run with QT_QPA_PLATFORM=offscreen for stable
// pixels). With a suffix the pictures are main_SUFFIX.png, monitor_panel_SUFFIX.png, ... : the
// screen they were taken on (scripts/window-shots takes them on a laptop screen and at 200 %).
#include "diagnostics_wiring.h"
#include "overview_view.h"
#include "status_window.h"
#include "link_wiring.h"
#include "main_window.h"
#include "monitor_panel.h"
#include "monitor_wiring.h"
#include "project.h"
#include "prompter.h"
#include "shell_wiring.h"
#include "trend_recorder_window.h"
#include "trend_wiring.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>

using namespace zrv;

namespace {

// Every question is answered with its safest button and no file is ever chosen.
class SilentPrompter : public Prompter {
public:
    MsgButton message(MsgKind, const QString& text, MsgButtons buttons, MsgButton) override
    {
        std::fprintf(stderr, "zrv-window-shots: answered \"%s\"\n", qPrintable(text));
        for (const MsgButton b : {mbCancel, mbNo, mbAbort, mbOk})
            if (buttons & b)
                return b;
        return mbNone;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
};

bool save(QWidget* w, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "zrv-window-shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), w->width(), w->height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc != 2 && argc != 3) {
        std::fputs("Usage: zrv-window-shots OUTPUT_FOLDER [SUFFIX]\n", stderr);
        return 2;
    }
    const QString suffix = argc == 3 ? QStringLiteral("_") + QString::fromLocal8Bit(argv[2]) : QString();
    const auto named = [&suffix](const char* plain, const char* withSuffix) {
        return suffix.isEmpty() ? QString::fromLatin1(plain) : QString::fromLatin1(withSuffix) + suffix;
    };
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "zrv-window-shots: cannot make %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir settings;
    const QString settingsFile = settings.filePath(QStringLiteral("settings.ini"));
    Project project;
    SilentPrompter prompter;
    TMainForm window(project, prompter, nullptr, settings.filePath(QStringLiteral("recent.ini")));
    installParameterOverview(window);
    ShellWiring::install(window, settingsFile);
    LinkWiring::install(window, settingsFile);
    MonitorWiring::install(window, settingsFile);
    DiagnosticsWiring::install(window, settings.filePath(QStringLiteral("event.log")));
    TrendWiring::install(window, settingsFile);
    project.windowsReady = true;
    window.show();
    // The first show's steps (settings, catalogue, maximizing) run queued.
    for (int i = 0; i < 200 && !window.firstShowDone(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    bool ok = save(&window, folder, named("main_window", "main"));

    TMoni& monitor = MonitorWiring::of(window)->panel();
    monitor.FormShow();
    monitor.show();
    ok = save(&monitor, folder, named("monitor_panel", "monitor_panel")) && ok;
    monitor.hide();

    TTrender& recorder = TrendWiring::of(window)->recorder();
    recorder.FormShow();
    recorder.show();
    ok = save(&recorder, folder, named("trend_recorder", "trend_recorder")) && ok;
    recorder.hide();

    DiagnosticsWiring::of(window)->DiagnosticsClick();
    if (TStatFault* status = DiagnosticsWiring::of(window)->statusWindow()) {
        ok = save(status, folder, named("status_window", "status_window")) && ok;
        status->hide();
    }
    return ok ? 0 : 1;
}

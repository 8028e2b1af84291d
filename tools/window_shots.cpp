// zrv-window-shots: opens the program's windows offline on a fresh project and saves a picture of
// each, so a change to the window layer can be compared pixel by pixel and the pictures of
// docs/screenshots can be made again. Pictures of the monitor panel, the trend recorder and the
// status window are taken at the sizes they open with.
// Usage: zrv-window-shots [--screen WIDTHxHEIGHT@SCALE] OUTPUT_FOLDER [SUFFIX]
// (run with QT_QPA_PLATFORM=offscreen for stable pixels). --screen puts the windows on an
// offscreen screen of that size and scale, as a laptop or a 200 % desktop would show them. With a
// suffix the pictures are main_SUFFIX.png, monitor_panel_SUFFIX.png, ...; docs/screenshots holds
//   zrv-window-shots --screen 1366x768@1 docs/screenshots 1366x768
//   zrv-window-shots --screen 1920x1080@2 docs/screenshots 200pct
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
#include <QFile>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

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

// The offscreen platform on a screen of the given size and scale; false for a malformed text.
bool useScreen(const QString& screen, const QTemporaryDir& dir)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@([0-9.]+)$")).match(screen);
    if (!m.hasMatch() || !dir.isValid())
        return false;
    const QString file = dir.filePath(QStringLiteral("screen.json"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral("{\"screens\": [{\"name\": \"shots\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                           "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
                .arg(m.captured(1), m.captured(2))
                .toUtf8());
    qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + file).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", m.captured(3).toLatin1());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir screenDir;
    if (argc >= 3 && std::string(argv[1]) == "--screen") {
        if (!useScreen(QString::fromLocal8Bit(argv[2]), screenDir)) {
            std::fprintf(stderr, "zrv-window-shots: --screen takes WIDTHxHEIGHT@SCALE, not \"%s\"\n", argv[2]);
            return 2;
        }
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc != 2 && argc != 3) {
        std::fputs("Usage: zrv-window-shots [--screen WIDTHxHEIGHT@SCALE] OUTPUT_FOLDER [SUFFIX]\n", stderr);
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

// Start-up: the time from the start of the process to the first paint of zrv-terva's main window,
// against a bare Qt QMainWindow measured the same way in the same run, as a ratio. Three kinds of
// start: with a stored link (no simulator), with the built-in simulator (--simulator, the README's
// run command), and the bare window. Each program reports the time itself (FirstPaintProbe: the
// kernel's start time of the process to the first paint event); the wall time from launching it
// is shown beside (the kernel counts the start in 10 ms ticks). Runs on $DISPLAY (Xvfb) or,
// without one, on the offscreen platform.
// Usage: first_paint_bench [rounds]      (first_paint_bench --bare is the bare window)
#include "first_paint_probe.h"
#include "link_settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kLimitMs = 2000.0;

struct Sample {
    double reported = -1; // ms, from the program
    double wall = -1;     // ms, from the launch here
};

Sample runOnce(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    Sample s;
    if (!p.waitForStarted(10000))
        return s;
    QByteArray out;
    while (t.elapsed() < 30000) {
        if (!p.waitForReadyRead(30000 - static_cast<int>(t.elapsed())))
            break;
        out += p.readAllStandardOutput();
        const int at = static_cast<int>(out.indexOf("first-paint "));
        const int end = at >= 0 ? static_cast<int>(out.indexOf('\n', at)) : -1;
        if (end > at) {
            s.wall = static_cast<double>(t.nsecsElapsed()) / 1e6;
            s.reported = out.mid(at + 12, end - at - 12).split(' ').value(0).toDouble();
            break;
        }
    }
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int bare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.resize(1280, 860);
    new zrv::FirstPaintProbe(&w);
    w.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--bare")
            return bare(argc, argv);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString terva = dir + QStringLiteral("/zrv-terva");
    if (!QFile::exists(terva)) {
        std::fprintf(stderr, "first_paint_bench: %s is not built\n", qPrintable(terva));
        return 1;
    }

    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings of the run's own: one file with a stored link (no simulator at start-up).
    const QString settings = tmp.filePath(QStringLiteral("zrv.ini"));
    {
        zrv::TReg reg(zrv::kComSettingsKeyPath, settings);
        zrv::SaveSerialSetupFields(reg, zrv::SerialSetupFields());
    }
    if (!zrv::CommunicationSettingsStored(settings)) {
        std::fprintf(stderr, "first_paint_bench: the link settings were not stored\n");
        return 1;
    }
    env.insert(QStringLiteral("ZRV_SETTINGS_FILE"), settings);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());

    struct Kind {
        const char* name;
        QString program;
        QStringList args;
        std::vector<double> reported, wall;
    };
    std::vector<Kind> kinds = {
        {"bare QMainWindow", QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")}, {}, {}},
        {"zrv-terva (stored link)", terva, {QStringLiteral("--benchmark-first-paint")}, {}, {}},
        {"zrv-terva --simulator", terva, {QStringLiteral("--simulator"), QStringLiteral("--benchmark-first-paint")}, {}, {}},
    };
    for (int r = 0; r < rounds; ++r) {
        for (Kind& k : kinds) {
            const Sample s = runOnce(k.program, k.args, env);
            if (s.reported < 0) {
                std::fprintf(stderr, "first_paint_bench: %s reported no first paint\n", k.name);
                return 1;
            }
            k.reported.push_back(s.reported);
            k.wall.push_back(s.wall);
        }
    }

    const double base = median(kinds[0].reported);
    std::printf("start to first paint, median of %d (platform %s)\n", rounds,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))));
    std::printf("  %-26s %10s %10s %8s\n", "", "process ms", "launch ms", "ratio");
    bool ok = true;
    for (const Kind& k : kinds) {
        const double m = median(k.reported);
        std::printf("  %-26s %10.1f %10.1f %8.2f\n", k.name, m, median(k.wall), base > 0 ? m / base : 0.0);
        if (m > kLimitMs)
            ok = false;
    }
    std::printf("limit %.0f ms: %s\n", kLimitMs, ok ? "met" : "NOT MET");
    return ok ? 0 : 1;
}

// The live windows against the wire's floor: the real Monitor Panel window polling one starter
// (zrv-sim over loopback Modbus TCP at the link's default settings: a 100 ms pause before every
// request) with four angular gauges, then four LED displays, then four strip charts; the trend
// recorder with six channels; the status window with Diagnostics On. For each: the requests the
// window made in the measured seconds against the least time they need (the pause before each,
// and for the status window the 250 ms wait that ends each of its passes),
// as a ratio (goal >= 0.97), the rounds per second where the window counts them, and the
// process's CPU as a share of one core (goal < 3 %). The windows are shown and painted, offscreen
// and, when xvfb-run is there, on an X server (the program runs itself once under each).
// Usage: monitor_panel_bench [seconds per window] [gauges|leds|charts|trend|status ...]
// (the windows named, all of them without a name; for profiling one window alone).
#include "status_window.h"
#include "link_test_support.h"
#include "meter_settings.h"
#include "meter_widgets.h"
#include "monitor_panel.h"
#include "polling_media.h"
#include "settings_store.h"
#include "signal_table.h"
#include "trend_recorder_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace zrv;
using zrv::bench::cpuSeconds;
using namespace zrv::linktest;

namespace {

constexpr int kWarmUpMs = 2500; // rating reads, the event history, the first layout
constexpr TDependencyIndex kMonitorRoles[kMeterCount] = {deiPhaseACurrent, deiAverageCurrent, deiAverageVoltage,
                                                         deiMotorLoadPercentOfFla};

struct Result {
    double requestsPerSecond = 0;
    double floorRequestsPerSecond = 0;
    double roundsPerSecond = -1; // -1: the window does not count rounds
    double paintsPerSecond = -1; // of the four meters; -1: not counted
    double cpuShare = 0;
};

// Counts the requests the client sends while a window polls, from the end of the warm-up for
// `seconds`, then calls `stop`.
class Meter {
public:
    Meter(TSerialSetup& link, double seconds, std::function<std::uint64_t()> rounds, std::function<void()> stop,
          std::function<int()> paints = {})
        : m_link(link), m_seconds(seconds), m_rounds(std::move(rounds)), m_stop(std::move(stop)), m_paints(std::move(paints))
    {
        link.client().setSendEvent([this](const QByteArray&) { ++m_requests; });
    }
    ~Meter() { m_link.client().setSendEvent({}); }

    void arm(QObject* context)
    {
        QTimer::singleShot(kWarmUpMs, context, [this] {
            m_startRequests = m_requests;
            m_startRounds = m_rounds ? m_rounds() : 0;
            m_startPaints = m_paints ? m_paints() : 0;
            m_cpu = cpuSeconds();
            m_wall.start();
        });
        QTimer::singleShot(kWarmUpMs + static_cast<int>(m_seconds * 1000), context, [this] {
            const double elapsed = static_cast<double>(m_wall.nsecsElapsed()) / 1e9;
            m_result.cpuShare = (cpuSeconds() - m_cpu) / elapsed;
            m_result.requestsPerSecond = static_cast<double>(m_requests - m_startRequests) / elapsed;
            if (m_rounds)
                m_result.roundsPerSecond = static_cast<double>(m_rounds() - m_startRounds) / elapsed;
            if (m_paints)
                m_result.paintsPerSecond = static_cast<double>(m_paints() - m_startPaints) / elapsed;
            m_stop();
        });
    }
    Result result(const TVexModbus_Settings& s) const
    {
        Result r = m_result;
        r.floorRequestsPerSecond = 1000.0 / std::max<int>(1, s.Delay.BetweenCommands);
        return r;
    }

private:
    TSerialSetup& m_link;
    double m_seconds;
    std::function<std::uint64_t()> m_rounds;
    std::function<void()> m_stop;
    std::function<int()> m_paints;
    int m_startPaints = 0;
    std::uint64_t m_requests = 0;
    std::uint64_t m_startRequests = 0;
    std::uint64_t m_startRounds = 0;
    double m_cpu = 0;
    QElapsedTimer m_wall;
    Result m_result;
};

struct Rig {
    QTemporaryDir dir;
    Project project;
    QuietPrompter prompter;
    TSerialSetup link{project, prompter, dir.filePath(QStringLiteral("zrv.ini"))};
    TVexModbus_Settings settings;

    bool open(quint16 port)
    {
        settings.Clear();
        settings.Medium = vmmModbusTcp;
        settings.TcpHost = QStringLiteral("127.0.0.1");
        settings.TcpPort = port;
        bench::useLinkDefaults(settings, false);
        link.setNodeAddress(247);
        return link.OpenDirect(settings, 4, false);
    }
    int row(TDependencyIndex role) { return project.signalTable.roleRow(role); }
};

void select(QComboBox* box, int row)
{
    const int at = box->findData(row);
    if (at < 0) {
        std::fprintf(stderr, "monitor_panel_bench: a signal is not offered\n");
        std::exit(1);
    }
    box->setCurrentIndex(at);
}

Result monitorPanel(quint16 port, int meterType, double seconds)
{
    Rig rig;
    if (!rig.open(port)) {
        std::fprintf(stderr, "monitor_panel_bench: the link did not open\n");
        std::exit(1);
    }
    const QString ini = rig.dir.filePath(QStringLiteral("panel.ini"));
    {
        TReg reg(kMonitorSettingsKeyPath, ini);
        for (int n = 1; n <= kMeterCount; ++n)
            reg.WriteInteger(QStringLiteral("MENU"), QStringLiteral("MONITORMTR%1").arg(n), meterType);
    }
    TMoni panel(rig.project, rig.link, rig.prompter, nullptr, ini);
    panel.resize(1100, 760);
    panel.FormShow();
    panel.show();
    for (int n = 1; n <= kMeterCount; ++n)
        select(panel.signalSelector(n), rig.row(kMonitorRoles[n - 1]));
    // Paints of the painted meters (the strip chart counts none).
    auto paints = [&panel] {
        int n = 0;
        for (int m = 1; m <= kMeterCount; ++m)
            if (auto* w = qobject_cast<MeterWidget*>(panel.visibleMeter(m)))
                n += w->paintCount();
        return n;
    };
    Meter meter(rig.link, seconds, [&panel] { return panel.loop().rounds(); }, [&panel] { panel.STOPBClick(); },
                meterType == mtStripChart ? std::function<int()>() : paints);
    meter.arm(&panel);
    panel.StartBClick();
    return meter.result(rig.settings);
}

Result trendRecorder(quint16 port, double seconds)
{
    Rig rig;
    if (!rig.open(port)) {
        std::fprintf(stderr, "monitor_panel_bench: the link did not open\n");
        std::exit(1);
    }
    const QString work = rig.dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    TTrender recorder(rig.project, rig.link, rig.prompter, nullptr, rig.dir.filePath(QStringLiteral("trend.ini")), work);
    recorder.resize(1240, 860);
    recorder.FormShow();
    recorder.FormActivate();
    recorder.show();
    // Two signals the recorder offers from each of three blocks: three requests a round.
    SignalTable& t = rig.project.signalTable;
    QComboBox* box = recorder.signalSelector(1);
    std::vector<int> rows;
    for (int b = 1; b <= kSignalBlockCount && rows.size() < kTrendChannels; ++b) {
        std::vector<int> found;
        for (int i = 1; i < box->count() && found.size() < 2; ++i) {
            const int row = box->itemData(i).toInt();
            if (t.blockMaskOfRow(row) == (1 << b))
                found.push_back(row);
        }
        if (found.size() == 2)
            rows.insert(rows.end(), found.begin(), found.end());
    }
    if (rows.size() < kTrendChannels) {
        std::fprintf(stderr, "monitor_panel_bench: the recorder offers too few signals\n");
        std::exit(1);
    }
    for (int n = 1; n <= kTrendChannels; ++n)
        select(recorder.signalSelector(n), rows[static_cast<std::size_t>(n - 1)]);
    Meter meter(rig.link, seconds, [&recorder] { return recorder.loop().rounds(); }, [&recorder] { recorder.StopBClick(); });
    meter.arm(&recorder);
    recorder.StartBClick();
    return meter.result(rig.settings);
}

Result statusWindow(quint16 port, double seconds)
{
    Rig rig;
    if (!rig.open(port)) {
        std::fprintf(stderr, "monitor_panel_bench: the link did not open\n");
        std::exit(1);
    }
    TStatFault window(rig.link, nullptr, rig.dir.filePath(QStringLiteral("ZRVLOG.TXT")));
    window.resize(1240, 780);
    window.show();
    Meter meter(
        rig.link, seconds, [&window] { return static_cast<std::uint64_t>(window.pollPasses()); },
        [&window] { window.STOPBClick(); });
    meter.arm(&window);
    window.StartStatClick();
    // Every pass of the status poll ends with its own wait: the floor is the pause before each
    // request and that wait after each pass.
    Result r = meter.result(rig.settings);
    const double pause = rig.settings.Delay.BetweenCommands / 1000.0;
    const double busy = r.requestsPerSecond * pause + r.roundsPerSecond * (kStatusPassWaitMs / 1000.0);
    if (busy > 0)
        r.floorRequestsPerSecond = r.requestsPerSecond / busy;
    return r;
}

void print(const char* what, const Result& r)
{
    const double ratio = r.requestsPerSecond / r.floorRequestsPerSecond;
    std::printf("  %-28s %6.2f requests/s, floor %6.2f: ratio %.3f (goal >= 0.97: %s)", what, r.requestsPerSecond,
                r.floorRequestsPerSecond, ratio, ratio >= 0.97 ? "met" : "missed");
    if (r.roundsPerSecond >= 0)
        std::printf(" | %5.2f rounds/s", r.roundsPerSecond);
    if (r.paintsPerSecond >= 0)
        std::printf(" | %5.1f meter paints/s", r.paintsPerSecond);
    std::printf(" | CPU %4.1f %% of one core (goal < 3 %%: %s)\n", 100.0 * r.cpuShare,
                r.cpuShare < 0.03 ? "met" : "missed");
    std::fflush(stdout);
}

int child(int argc, char** argv, double seconds, const QStringList& only)
{
    auto wanted = [&only](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
    QApplication app(argc, argv);
    // The starter runs its start/run/stop cycle, and the monitor's four signals ramp without a
    // pause, so that every reading changes what a meter shows (the worst case for painting).
    QStringList simArgs = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                           QStringLiteral("cycle")};
    {
        Project project;
        SignalTable& t = project.signalTable;
        for (TDependencyIndex role : kMonitorRoles)
            simArgs << QStringLiteral("--signal")
                    << QStringLiteral("%1=ramp:0:%2:7").arg(t.row(t.roleRow(role))->PRMADDR).arg(role == deiAverageVoltage ? 4200 : 120);
    }
    Sim sim;
    if (!sim.start(simArgs)) {
        std::fprintf(stderr, "monitor_panel_bench: %s\n", qPrintable(sim.error()));
        return 1;
    }
    const quint16 port = sim.port(QStringLiteral("tcp"));
    std::printf("platform %s, Modbus TCP, %.0f s per window after %.1f s of warm-up\n",
                qPrintable(QGuiApplication::platformName()), seconds, kWarmUpMs / 1000.0);
    if (wanted("gauges"))
        print("monitor, 4 angular gauges:", monitorPanel(port, mtAngularGauge, seconds));
    if (wanted("leds"))
        print("monitor, 4 LED displays:", monitorPanel(port, mtLedDisplay, seconds));
    if (wanted("charts"))
        print("monitor, 4 strip charts:", monitorPanel(port, mtStripChart, seconds));
    if (wanted("trend"))
        print("trend recorder, 6 channels:", trendRecorder(port, seconds));
    if (wanted("status"))
        print("status, Diagnostics On:", statusWindow(port, seconds));
    return 0;
}

// Runs this program with --child under the given environment (and wrapper), passing its output on.
int runChild(const QString& wrapper, QStringList args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (wrapper.isEmpty()) {
        p.start(QCoreApplication::applicationFilePath(), args);
    } else {
        args.prepend(QCoreApplication::applicationFilePath());
        args.prepend(QStringLiteral("-a"));
        p.start(wrapper, args);
    }
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1))
        return 1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    bool isChild = false;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        bool isNumber = false;
        const double n = a.toDouble(&isNumber);
        if (a == "--child")
            isChild = true;
        else if (isNumber)
            seconds = std::max(1.0, n);
        else if (!a.startsWith('-'))
            only << QString::fromLatin1(a);
    }
    if (isChild)
        return child(argc, argv, seconds, only);

    QCoreApplication app(argc, argv);
    std::printf("monitor_panel_bench: the live windows at the link's default settings (pause %d ms)\n",
                int(ModbusSettingsOfFields(SerialSetupFields()).Delay.BetweenCommands));
    std::fflush(stdout);
    const QStringList args = QStringList{QStringLiteral("--child"), QString::number(seconds)} + only;
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    int rc = runChild(QString(), args, offscreen);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty()) {
        std::printf("on X: skipped (xvfb-run missing)\n");
        return rc;
    }
    QProcessEnvironment x = QProcessEnvironment::systemEnvironment();
    x.remove(QStringLiteral("QT_QPA_PLATFORM"));
    x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    rc |= runChild(xvfb, args, x);
    return rc;
}

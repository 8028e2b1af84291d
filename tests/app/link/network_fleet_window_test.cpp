// The network tree window's work on every node, in the main window against a real zrv-sim network
// of four starters (node 5 on firmware 6.86, node 7 with two values changed): "Quick Scan" with
// the scan window staying open to offer the full scan, "Back up all nodes..." into a folder, and
// "Audit nodes..." against node 2's backup shown as a table and as a report. With
// ZRV_SCREENSHOT_DIR set, the audit window is saved there as network_audit.png.
#include "busy_counter.h"
#include "overview_view.h"
#include "link_rig.h"
#include "link_wiring.h"
#include "main_window.h"
#include "network_fleet_wiring.h"
#include "program_settings.h"
#include "scan_windows.h"
#include "scripted_prompter.h"
#include "settings_store.h"
#include "shell_wiring.h"
#include "window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <functional>

using namespace zrv;
using namespace zrv::linktest;
using zrv::test::ScriptedPrompter;

namespace {

// Runs each step once its window is the active modal window.
class ModalScript : public QObject {
public:
    ModalScript()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_steps.empty() || !modal || !modal->isVisible())
                return;
            QWidget* w = m_steps.front().first();
            if (w != modal)
                return;
            auto act = std::move(m_steps.front().second);
            m_steps.pop_front();
            // A step may open the next modal window: it runs outside this timer's slot, which
            // does not fire again while it runs.
            QTimer::singleShot(0, w, [act = std::move(act), w] { act(w); });
        });
        m_timer.start(10);
    }
    void on(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
    {
        m_steps.emplace_back(std::move(find), std::move(act));
    }
    bool done() const { return m_steps.empty(); }

private:
    QTimer m_timer;
    std::deque<std::pair<std::function<QWidget*()>, std::function<void(QWidget*)>>> m_steps;
};

template <class T>
std::function<QWidget*()> modalOf()
{
    return [] { return qobject_cast<T*>(QApplication::activeModalWidget()); };
}

QStringList column(QTableWidget* t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

// The audit window over a real audit: node 7 with two values changed, node 5 on other firmware.
TEST(NetworkFleetWindows, AuditShownAsTableAndReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("zrv.ini"));
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("2,5,7,12"), QStringLiteral("--firmware"), QStringLiteral("5=686")}))
        << qPrintable(sim.error());
    const QString url = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp")));
    const QString plant = dir.filePath(QStringLiteral("plant"));
    CliResult r = runCli({QStringLiteral("backup"), QStringLiteral("--all"), QStringLiteral("--quick"), QStringLiteral("--out"),
                          plant, QStringLiteral("--link"), url},
                         settings);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList seven = QDir(plant).entryList({QStringLiteral("node-007-*.ZRVB")}, QDir::Files);
    const QStringList two = QDir(plant).entryList({QStringLiteral("node-002-*.ZRVB")}, QDir::Files);
    ASSERT_EQ(seven.size(), 1);
    ASSERT_EQ(two.size(), 1);
    QFile in(QDir(plant).absoluteFilePath(seven[0]));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(in.readAll());
    text.replace(QStringLiteral("\r\nF021=30;"), QStringLiteral("\r\nF021=40;"));
    text.replace(QStringLiteral("\r\nF024=10;"), QStringLiteral("\r\nF024=15;"));
    const QString changed = dir.filePath(QStringLiteral("changed.ZRVS"));
    QFile out(changed);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toLatin1());
    out.close();
    r = runCli({QStringLiteral("write"), QStringLiteral("--node"), QStringLiteral("7"), QStringLiteral("--in"), changed,
                QStringLiteral("--yes"), QStringLiteral("--link"), url},
               settings);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);

    // The audit in this process, as the network tree window runs it.
    LinkRig rig;
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp")), 2));
    NetworkFleet fleet(FleetSession{rig.project, rig.prompter, rig.link, rig.selection, rig.transfer});
    const QString reference = QDir(plant).absoluteFilePath(two[0]);
    const auto audits = fleet.AuditNodes({2, 5, 7, 12}, reference, QString(), nullptr);

    NetworkFleetWindow w(NetworkFleetWindow::Kind::Audit, rig.prompter);
    w.begin(4);
    w.showAudit(audits, QDir::toNativeSeparators(reference));
    w.resize(900, 400);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(column(w.table(), 0), QStringList({"002", "005", "007", "007", "012"}));
    EXPECT_EQ(column(w.table(), 1), QStringList({"", "Firmware", "F021", "F024", ""}));
    EXPECT_EQ(column(w.table(), 3), QStringList({"", "7.46", "30 %", "10 sec", ""}));
    EXPECT_EQ(column(w.table(), 4), QStringList({"", "6.86", "40 %", "15 sec", ""}));
    EXPECT_TRUE(w.previewButton()->isVisible());
    EXPECT_TRUE(w.exportButton()->isVisible());
    EXPECT_TRUE(w.closeButton()->isEnabled());
    EXPECT_EQ(w.auditReport().title, "Network Audit");
    // The project is back as it was before the audit.
    EXPECT_EQ(rig.project.state.FirmwareIndex, 0);
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(QStringLiteral("network_audit.png")));
}

// The CSV manifest as node -> "firmware,file name without its date,sha256,result".
std::map<QString, QString> manifestRows(const QString& folder)
{
    std::map<QString, QString> out;
    const QStringList found = QDir(folder).entryList({QStringLiteral("manifest-*.csv")}, QDir::Files);
    if (found.size() != 1)
        return out;
    QFile f(QDir(folder).absoluteFilePath(found[0]));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        QStringList c = lines[i].split(u',');
        if (c.size() < 5)
            continue;
        c[2] = QFileInfo(c[2]).fileName().left(9); // "node-005-": the date is the run's own
        out[c[0]] = c.mid(1).join(u',');
    }
    return out;
}

QByteArray fileOf(const QString& folder, int node)
{
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("node-%1-*.ZRVB").arg(node, 3, 10, QLatin1Char('0'))}, QDir::Files);
    if (found.size() != 1)
        return {};
    QFile f(QDir(folder).absoluteFilePath(found[0]));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Back up all nodes..." of the network tree window in the main window, against the same
// network zrv-cli backs up: the same files and manifest, and a node that stops answering in the
// middle of its read is recorded as failed without a message for it while the others are saved.
class NetworkFleetBackup : public ::testing::TestWithParam<bool> {};

TEST_P(NetworkFleetBackup, SameFilesAsTheCliAndFailedNodeRecorded)
{
    const bool faulty = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("zrv.ini"));
    const QByteArray savedEnv = qgetenv("ZRV_SETTINGS_FILE");
    const bool hadEnv = qEnvironmentVariableIsSet("ZRV_SETTINGS_FILE");
    qputenv("ZRV_SETTINGS_FILE", settings.toLocal8Bit());
    TReg(kSetupKeyPath, settings).WriteBoolean(kProgramSettingsSection, QStringLiteral("L8"), false);

    QStringList simArgs{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                        QStringLiteral("2,5,7,12"), QStringLiteral("--firmware"), QStringLiteral("5=686")};
    if (faulty)
        simArgs << QStringLiteral("--fault") << QStringLiteral("noanswer@node=5,reg=1000-1957");
    Sim sim;
    ASSERT_TRUE(sim.start(simArgs)) << qPrintable(sim.error());
    const quint16 port = sim.port(QStringLiteral("tcp"));
    const QString cliFolder = dir.filePath(QStringLiteral("cli"));
    const CliResult r = runCli({QStringLiteral("backup"), QStringLiteral("--all"), QStringLiteral("--quick"), QStringLiteral("--out"),
                                cliFolder, QStringLiteral("--link"), QStringLiteral("tcp://127.0.0.1:%1").arg(port)},
                               settings);
    ASSERT_EQ(r.exitCode, faulty ? 1 : 0) << qPrintable(r.err);

    Project project;
    project.state.ProgramFolder = dir.path();
    ScriptedPrompter prompter;
    {
        TMainForm window(project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
        installParameterOverview(window);
        ShellWiring::install(window, settings);
        LinkWiring* wiring = LinkWiring::install(window, settings);
        const QString folder = dir.filePath(QStringLiteral("desk"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList captions;
        NetworkFleetWiring::install(window, [&](const QString& caption) {
            captions << caption;
            return folder;
        });
        wiring->heartbeatTimer().stop();
        project.windowsReady = true;
        ASSERT_TRUE(zrv::test::showAndWaitForFirstShow(window));
        ASSERT_TRUE(wiring->link().OpenDirect(fastTcp(port), 14, false));
        wiring->showNetworkToolbar(true);
        // As the scan leaves it.
        for (int n : {2, 5, 7, 12})
            wiring->link().NetworkNodes().node(n)->NODE_ID = true;
        wiring->link().setNetworkScanned(true);

        // The fleet window turns modal once the run is over; anything else modal is a fault.
        QStringList rows, results, others;
        QString status;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // The fleet window is shown while the run goes, so its wait for "&Close" need not
            // make it the modal one.
            QWidget* modal = QApplication::activeModalWidget();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<NetworkFleetWindow*>(top) && top->isVisible())
                    modal = top;
            if (!modal)
                return;
            if (auto* w = qobject_cast<NetworkFleetWindow*>(modal)) {
                if (!w->closeButton()->isEnabled())
                    return;
                rows = column(w->table(), 0);
                results = column(w->table(), 3);
                status = w->statusLabel()->text();
                w->closeButton()->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                others << box->text();
                box->reject();
            } else if (auto* d = qobject_cast<QDialog*>(modal); d && !d->inherits("zrv::TStatusWinWindow")) {
                // The transfer's own progress window comes and goes; any other window (the scan
                // results of each node) is a fault: closed so that the run goes on and is told.
                others << d->windowTitle();
                d->reject();
            }
        });
        answer.start(20);
        wiring->treeWindow()->backUpAllButton()->click();
        answer.stop();

        EXPECT_EQ(captions, QStringList({QStringLiteral("Back up all nodes into")}));
        EXPECT_TRUE(others.isEmpty()) << qPrintable(others.join(u'|'));
        // No message for the failed node: its failure is in the table and the manifest.
        EXPECT_TRUE(prompter.texts().isEmpty()) << qPrintable(prompter.texts().join(u'|'));
        EXPECT_EQ(rows, QStringList({"002", "005", "007", "012"}));
        ASSERT_EQ(results.size(), 4);
        EXPECT_EQ(results[0], "saved");
        EXPECT_EQ(results[2], "saved");
        EXPECT_EQ(results[3], "saved");
        if (faulty) {
            EXPECT_TRUE(results[1].startsWith(QStringLiteral("read failed"))) << qPrintable(results[1]);
            EXPECT_TRUE(status.startsWith(QStringLiteral("3 of 4 nodes saved."))) << qPrintable(status);
        } else {
            EXPECT_EQ(results[1], "saved");
            EXPECT_TRUE(status.startsWith(QStringLiteral("4 of 4 nodes saved."))) << qPrintable(status);
        }

        for (int n : {2, 5, 7, 12}) {
            const QByteArray cli = fileOf(cliFolder, n), desk = fileOf(folder, n);
            if (faulty && n == 5) {
                EXPECT_TRUE(desk.isEmpty());
                continue;
            }
            EXPECT_FALSE(desk.isEmpty()) << n;
            EXPECT_EQ(desk, cli) << n;
        }
        const auto cliManifest = manifestRows(cliFolder), deskManifest = manifestRows(folder);
        EXPECT_EQ(deskManifest.size(), 4u);
        EXPECT_EQ(deskManifest, cliManifest);
        // The link stays up for what the user does next.
        EXPECT_TRUE(wiring->link().Online());
        wiring->link().Close_Communications();
    }
    if (hadEnv)
        qputenv("ZRV_SETTINGS_FILE", savedEnv);
    else
        qunsetenv("ZRV_SETTINGS_FILE");
    EXPECT_EQ(BusyCounter::value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Network, NetworkFleetBackup, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Node5Fails" : "AllAnswer"; });

} // namespace

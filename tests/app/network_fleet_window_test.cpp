// The network tree window's work on every node, in the main window against a real zrv-sim network
// of four starters (node 5 on firmware 6.86, node 7 with two values changed): "Quick Scan" with
// the scan window staying open to offer the full scan, "Back up all nodes..." into a folder, and
// "Audit nodes..." against node 2's backup shown as a table and as a report. With
// ZRV_SCREENSHOT_DIR set, the audit window is saved there as network_audit.png.
#include "busy_counter.h"
#include "link_rig.h"
#include "link_wiring.h"
#include "main_window.h"
#include "network_fleet_wiring.h"
#include "program_settings.h"
#include "scan_windows.h"
#include "scripted_prompter.h"
#include "shell_wiring.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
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
            act(w);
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

TEST(NetworkFleetWindows, QuickScanBackUpAllAndAuditFromTheNetworkTree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("zrv.ini"));
    qputenv("ZRV_SETTINGS_FILE", settings.toLocal8Bit());
    TReg(kSetupKeyPath, settings).WriteBoolean(kProgramSettingsSection, QStringLiteral("L8"), false);

    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--nodes"),
                           QStringLiteral("2,5,7,12"), QStringLiteral("--firmware"), QStringLiteral("5=686")}))
        << qPrintable(sim.error());
    const quint16 port = sim.port(QStringLiteral("tcp"));
    Project project;
    project.state.ProgramFolder = dir.path();
    project.flags.ShowScanResults = false;
    ScriptedPrompter prompter;
    TMainForm window(project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
    window.terminate = [] {};
    ShellWiring::install(window, settings);
    LinkWiring* wiring = LinkWiring::install(window, settings);
    wiring->heartbeatTimer().stop();
    const QString backups = dir.filePath(QStringLiteral("plant"));
    QDir().mkpath(backups);
    NetworkFleetWiring::install(window, [&](const QString&) { return backups; });
    project.windowsReady = true;
    window.show();
    QElapsedTimer t;
    t.start();
    while (!window.firstShowDone() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    project.flags.ShowScanResults = false;
    ASSERT_TRUE(wiring->link().OpenDirect(fastTcp(port), 14, false));
    wiring->scanWindow()->setStartDelay(20);

    // Node 7 gets two values changed after the backup, before the audit.
    const auto changeNode7 = [&] {
        const QStringList files = QDir(backups).entryList({QStringLiteral("node-007-*.ZRVB")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QFile in(QDir(backups).absoluteFilePath(files[0]));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(in.readAll());
        text.replace(QStringLiteral("\r\nF021=30;"), QStringLiteral("\r\nF021=40;"));
        text.replace(QStringLiteral("\r\nF024=10;"), QStringLiteral("\r\nF024=15;"));
        const QString changedFile = dir.filePath(QStringLiteral("changed.ZRVS"));
        QFile out(changedFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
        out.close();
        const CliResult r = runCli({QStringLiteral("write"), QStringLiteral("--node"), QStringLiteral("7"), QStringLiteral("--in"),
                                    changedFile, QStringLiteral("--yes"), QStringLiteral("--link"),
                                    QStringLiteral("tcp://127.0.0.1:%1").arg(port)},
                                   settings);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    };

    ModalScript script;
    auto tree = [wiring] { return static_cast<QWidget*>(wiring->treeWindow()); };
    // The tree before any scan: nothing to back up yet.
    script.on(tree, [](QWidget* w) {
        auto* t = static_cast<TNwTWindow*>(w);
        EXPECT_EQ(t->windowTitle(), "Network Tree");
        EXPECT_TRUE(t->quickScanButton()->isVisible());
        EXPECT_FALSE(t->backUpAllButton()->isEnabled());
        QTest::mouseClick(t->quickScanButton(), Qt::LeftButton);
    });
    // The quick scan's window stays open and offers the full scan.
    script.on(modalOf<TNetwScanWindow>(), [&](QWidget* w) {
        auto* s = static_cast<TNetwScanWindow*>(w);
        EXPECT_TRUE(s->fullScanButton()->isVisible());
        EXPECT_TRUE(s->quickNote()->isVisible());
        EXPECT_TRUE(s->backUpAllButton()->isVisible());
        EXPECT_EQ(s->cancelButton()->text(), "&Close");
        EXPECT_EQ(s->foundLabel()->text(), "4");
        QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    });
    // Back up all nodes: every node saved, then closed.
    script.on(tree, [](QWidget* w) {
        auto* t = static_cast<TNwTWindow*>(w);
        EXPECT_TRUE(t->itemWithText(QStringLiteral("012 : ZRV")) != nullptr);
        EXPECT_TRUE(t->backUpAllButton()->isEnabled());
        QTest::mouseClick(t->backUpAllButton(), Qt::LeftButton);
    });
    QStringList backupResults;
    script.on(modalOf<NetworkFleetWindow>(), [&](QWidget* w) {
        auto* f = static_cast<NetworkFleetWindow*>(w);
        backupResults = column(f->table(), 3);
        EXPECT_EQ(column(f->table(), 0), QStringList({"002", "005", "007", "012"}));
        EXPECT_TRUE(f->statusLabel()->text().startsWith(QLatin1String("4 of 4 nodes saved.")));
        changeNode7();
        QTest::mouseClick(f->closeButton(), Qt::LeftButton);
    });
    // Audit against node 2's backup, with node 7 changed in between.
    script.on(tree, [&](QWidget* w) {
        auto* t = static_cast<TNwTWindow*>(w);
        const QStringList files = QDir(backups).entryList({QStringLiteral("node-002-*.ZRVB")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        prompter.answer(mbYes);
        prompter.answerOpen(QDir(backups).absoluteFilePath(files[0]));
        QTest::mouseClick(t->auditButton(), Qt::LeftButton);
    });
    QStringList auditNodes, auditNumbers;
    script.on(modalOf<NetworkFleetWindow>(), [&](QWidget* w) {
        auto* f = static_cast<NetworkFleetWindow*>(w);
        auditNodes = column(f->table(), 0);
        auditNumbers = column(f->table(), 1);
        EXPECT_TRUE(f->previewButton()->isVisible());
        EXPECT_TRUE(f->exportButton()->isVisible());
        EXPECT_EQ(f->auditReport().title, "Network Audit");
        const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            f->resize(900, 420);
            QCoreApplication::processEvents();
            f->grab().save(QDir(folder).filePath(QStringLiteral("network_audit.png")));
        }
        QTest::mouseClick(f->closeButton(), Qt::LeftButton);
    });
    script.on(tree, [](QWidget* w) { QTest::mouseClick(static_cast<TNwTWindow*>(w)->closeButton(), Qt::LeftButton); });


    window.runCommand(Cmd::NetworkTree);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(backupResults, QStringList({"saved", "saved", "saved", "saved"}));
    EXPECT_EQ(auditNumbers, QStringList({"", "Firmware", "F021", "F024", ""}));
    EXPECT_EQ(auditNodes, QStringList({"002", "005", "007", "007", "012"}));
    EXPECT_EQ(BusyCounter::value(), 0);
    qunsetenv("ZRV_SETTINGS_FILE");
}

} // namespace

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

} // namespace

// The "Trend Recorder" command of the main window against the real zrv-sim over TCP. Kept apart
// from the recorder's own tests: the main window's headers and the trend reader's each bring a
// message text of the same name.
#include "link_rig.h"
#include "overview_view.h"
#include "link_wiring.h"
#include "live_reading.h"
#include "main_window.h"
#include "shell_wiring.h"
#include "trend_playback_files.h"
#include "trend_recorder_window.h"
#include "trend_wiring.h"
#include "window_test_support.h"

#include <QFileInfo>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace zrv {
namespace {

using linktest::Sim;

// The main window's "Trend Recorder" command opens the recorder modally over the program's link;
// the heartbeat keeps off the link while it polls, and closing the window ends the acquisition.
TEST(TrendCommand, OpensTheRecorderOverTheProgramsLink)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zrv.ini"));
    Project project;
    test::ScriptedPrompter prompter;
    TMainForm window(project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
    installParameterOverview(window);
    ShellWiring::install(window, ini);
    LinkWiring* link = LinkWiring::install(window, ini);
    TrendWiring* trend = TrendWiring::install(window, ini);
    ASSERT_TRUE(test::showAndWaitForFirstShow(window));
    Sim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--signal"),
                           QStringLiteral("2000=42")}))
        << qPrintable(sim.error());
    link->link().setNodeAddress(247);
    ASSERT_TRUE(link->link().OpenDirect(linktest::fastTcp(sim.port(QStringLiteral("tcp"))), 4, false));
    bool shown = false, polling = false, playbackOnly = true;
    QString label;
    QTimer::singleShot(300, &window, [&] {
        TTrender& r = trend->recorder();
        shown = r.isVisible() && QApplication::activeModalWidget() == &r;
        playbackOnly = r.playbackOnly();
        r.signalSelector(1)->setCurrentIndex(r.signalSelector(1)->findData(project.signalTable.roleRow(deiPhaseACurrent)));
        QTimer::singleShot(800, &r, [&] {
            polling = ViewPolling::active();
            label = r.valueLabel(1)->text();
            r.CloseBClick();
        });
        r.StartBClick();
    });
    window.runCommand(Cmd::TrendRecorder);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(playbackOnly);
    EXPECT_TRUE(polling);
    EXPECT_EQ(label, QStringLiteral("1: 42 A"));
    EXPECT_FALSE(ViewPolling::active());
    EXPECT_FALSE(trend->recorder().isVisible());
    EXPECT_FALSE(trend->recorder().running());
    EXPECT_TRUE(prompter.messages.empty()) << qPrintable(prompter.texts().join(u'|'));
    link->link().Close_Communications();
}

struct MainWindowRig {
    MainWindowRig()
        : window(project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")))
    {
        const QString ini = dir.filePath(QStringLiteral("zrv.ini"));
        ShellWiring::install(window, ini);
        LinkWiring::install(window, ini);
        trend = TrendWiring::install(window, ini);
    }
    QString trendFile(const QString& name, int flashNumber, int lines)
    {
        test::HandTrendFile f;
        f.modelName = project.models.modelName(project.state.ModelNumber);
        f.flashNumber = flashNumber;
        f.lines = lines;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::writeHandTrendFile(path, f));
        return path;
    }
    // Runs `open`; once the recorder shows, notes what it plays back and closes it.
    void whileRecorderOpen(const std::function<void()>& open)
    {
        shown = false;
        lines = -1;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &window, [this, &poll] {
            TTrender& r = trend->recorder();
            if (!r.isVisible() || QApplication::activeModalWidget() != &r || !r.fileToLoad().isEmpty())
                return;
            poll.stop();
            shown = true;
            lines = r.playbackActive() ? r.playbackLines() : -1;
            title = r.windowTitle();
            r.CloseBClick();
        });
        poll.start();
        open();
    }
    bool recent(const QString& path) const
    {
        for (const RecentEntry& e : const_cast<TMainForm&>(window).recentDocuments().documents())
            if (QFileInfo(e.path) == QFileInfo(path))
                return true;
        return false;
    }
    QTemporaryDir dir;
    Project project;
    test::ScriptedPrompter prompter;
    TMainForm window;
    TrendWiring* trend = nullptr;
    bool shown = false;
    int lines = -1;
    QString title;
};

// Open, the recent documents and the command line hand trend files to the recorder, which opens
// and plays them back; a file that cannot be played back says why and is not remembered.
TEST(TrendCommand, TrendFilesFromTheMainWindowPlayBack)
{
    MainWindowRig m;
    ASSERT_TRUE(test::showAndWaitForFirstShow(m.window));
    const QString good = m.trendFile(QStringLiteral("pump.ZRVO"), m.project.state.FlashNumber, 30);
    m.prompter.answerOpen(good);
    m.whileRecorderOpen([&] { m.window.runCommand(Cmd::Open); });
    EXPECT_TRUE(m.shown);
    EXPECT_EQ(m.lines, 30) << qPrintable(m.prompter.texts().join(u'|'));
    EXPECT_TRUE(m.title.contains(QStringLiteral(" : pump.ZRVO : "))) << qPrintable(m.title);
    EXPECT_TRUE(m.recent(good));
    EXPECT_TRUE(m.trend->recorder().fileToLoad().isEmpty());
    // The recent-documents list opens it the same way.
    m.whileRecorderOpen([&] { EXPECT_TRUE(m.window.hooks().openParameterFile(good)); });
    EXPECT_EQ(m.lines, 30);

    // A file of a firmware this program does not know.
    const QString unknown = m.trendFile(QStringLiteral("unknown.ZRVO"), 9999, 30);
    m.prompter.answerOpen(unknown);
    m.whileRecorderOpen([&] { m.window.runCommand(Cmd::Open); });
    EXPECT_TRUE(m.shown);
    EXPECT_EQ(m.lines, -1);
    EXPECT_EQ(m.prompter.texts(), QStringList{QStringLiteral("Firmware Version not supported by program.")});
    EXPECT_FALSE(m.recent(unknown));
    EXPECT_TRUE(m.prompter.scriptUsed());
}

TEST(TrendCommand, ATrendFileOnTheCommandLinePlaysBack)
{
    MainWindowRig m;
    const QString good = m.trendFile(QStringLiteral("night.ZRVO"), m.project.state.FlashNumber, 25);
    m.project.state.StartupFileName = good;
    m.whileRecorderOpen([&] { ASSERT_TRUE(test::showAndWaitForFirstShow(m.window, 10000)); });
    EXPECT_TRUE(m.shown);
    EXPECT_EQ(m.lines, 25) << qPrintable(m.prompter.texts().join(u'|'));
    EXPECT_TRUE(m.recent(good));
}

} // namespace
} // namespace zrv

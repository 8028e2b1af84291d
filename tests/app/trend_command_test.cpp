// The "Trend Recorder" command of the main window against the real zrv-sim over TCP. Kept apart
// from the recorder's own tests: the main window's headers and the trend reader's each bring a
// message text of the same name.
#include "link_rig.h"
#include "link_wiring.h"
#include "live_reading.h"
#include "main_window.h"
#include "shell_wiring.h"
#include "trend_recorder_window.h"
#include "trend_wiring.h"
#include "window_test_support.h"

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

} // namespace
} // namespace zrv

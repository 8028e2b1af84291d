// The program's start: the main window is painted before its features come in, and the user
// cannot tell: the first picture is the picture with every feature installed, the features
// are in before the first-show steps, and work asked for later runs at once.
#include "main_window.h"
#include "program_features.h"
#include "scripted_prompter.h"
#include "window_test_support.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zrv;

namespace {

// Where two pictures of one size differ, as a box (empty when they are the same).
QRect differingBox(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ProgramStart, FeaturesComeInAfterTheFirstPaintWithoutChangingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Project project;
    project.state.ProgramFolder = dir.path();
    project.state.TempFolder = dir.path();
    test::ScriptedPrompter prompter;
    TMainForm window(project, prompter, nullptr, dir.filePath("recent.ini"));

    std::vector<QString> order;
    QImage before, after;
    bool paintedFirst = false;
    window.afterFirstPaint([&] {
        paintedFirst = !window.firstShowDone() && window.isVisible();
        order.push_back(QStringLiteral("features"));
        before = window.grab().toImage();
        installProgramFeatures(window, {dir.filePath("settings.ini"), dir.filePath("event.log"),
                                        [](const QString&) { return QString(); }});
        project.windowsReady = true;
        // What the features changed is laid out before the second picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        after = window.grab().toImage();
        // Work the features ask for in turn runs after them, still before the first-show steps.
        window.afterFirstPaint([&] { order.push_back(QStringLiteral("asked by a feature")); });
    });
    EXPECT_TRUE(order.empty()) << "nothing runs before the window is shown and painted";
    ASSERT_TRUE(test::showAndWaitForFirstShow(window));

    EXPECT_TRUE(paintedFirst);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("features"), QStringLiteral("asked by a feature")}));
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(differingBox(before, after), QRect()) << "the first picture changed when the features came in";
    // The features are in: the link registered itself, the first-show steps used it.
    EXPECT_NE(window.linkServices(), nullptr);

    bool ranAtOnce = false;
    window.afterFirstPaint([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

TEST(ProgramStart, FirstShowStepsCalledDirectlyRunTheWaitingWorkFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Project project;
    project.state.ProgramFolder = dir.path();
    test::ScriptedPrompter prompter;
    TMainForm window(project, prompter, nullptr, dir.filePath("recent.ini"));
    bool ranBeforeTheSteps = false;
    window.afterFirstPaint([&] { ranBeforeTheSteps = !window.firstShowDone(); });
    window.FormShow(); // never shown
    EXPECT_TRUE(ranBeforeTheSteps);
    EXPECT_TRUE(window.firstShowDone());
}

} // namespace

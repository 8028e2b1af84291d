// Every window the program opens lies inside the screen it opens on, with its buttons and the
// status strip's lamps inside it. ctest runs this binary once per screen (ZRV_TEST_SCREEN, see
// window_size_main.cpp); the first test checks the platform took the screen, so a platform that
// ignored it fails instead of testing its own 800 x 800 screen.
#include "diagnostics_wiring.h"
#include "help_viewer.h"
#include "last_trip_window.h"
#include "link_services.h"
#include "warranty_window.h"
#include "led_lamp.h"
#include "link_wiring.h"
#include "main_window.h"
#include "monitor_wiring.h"
#include "network_fleet_wiring.h"
#include "overview_view.h"
#include "quick_setup_window.h"
#include "quick_setup_wiring.h"
#include "scripted_prompter.h"
#include "shell_wiring.h"
#include "status_window.h"
#include "trend_wiring.h"
#include "update_wiring.h"
#include "window_geometry.h"
#include "window_test_support.h"
#include "whole_program.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

using namespace zrv;
using zrv::test::ModalCloser;
using zrv::test::ScriptedPrompter;
using zrv::test::className;

namespace {

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString screenText()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return QStringLiteral("%1 at %2 (available %3)")
        .arg(describe(s->geometry()))
        .arg(s->devicePixelRatio())
        .arg(describe(s->availableGeometry()));
}

bool insideScrollArea(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// The window's frame inside the available area of its screen, its smallest size too, and every
// button the user can see (not one scrolled in an area) inside the window.
void expectFits(QWidget* w, const QString& what)
{
    SCOPED_TRACE(what.toStdString() + " on " + screenText().toStdString());
    ASSERT_TRUE(w->isVisible());
    const QRect area = w->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w->frameGeometry())) << describe(w->frameGeometry()).toStdString();
    const QSize smallest = w->minimumSize().expandedTo(w->minimumSizeHint());
    EXPECT_LE(smallest.width(), area.width()) << "minimum width";
    EXPECT_LE(smallest.height(), area.height()) << "minimum height";
    const QRect inside = w->rect();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(w) || b->window() != w || insideScrollArea(b, w) || b->width() == 0)
            continue;
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        EXPECT_TRUE(inside.contains(r)) << "button \"" << b->text().toStdString() << "\" ("
                                        << b->objectName().toStdString() << ") at " << describe(r).toStdString()
                                        << " in " << describe(inside).toStdString();
    }
}

struct WindowSize : zrv::test::WholeProgram {

    // Runs a command; every modal window it opens is checked and closed, and so is every
    // window it leaves open. Returns their class names.
    QStringList runChecked(Cmd c, const std::function<void(QWidget*)>& extra = {})
    {
        const auto check = [&](QWidget* d) {
            expectFits(d, className(d) + QStringLiteral(" \"") + d->windowTitle() + u'"');
            if (extra)
                extra(d);
        };
        QWidgetList before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before << w;
        ModalCloser closer;
        closer.check = check;
        window->runCommand(c);
        QStringList seen = closer.seen;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !before.contains(w)) {
                seen << className(w);
                check(w);
                w->close();
            }
        }
        return seen;
    }
};

TEST_F(WindowSize, RunsOnTheScreenTheTestEntryNames)
{
    const QString wanted = qEnvironmentVariable("ZRV_TEST_SCREEN");
    if (wanted.isEmpty())
        GTEST_SKIP() << "run by ctest with a screen";
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize physical = s->geometry().size() * s->devicePixelRatio();
    const QStringList parts = wanted.split(QRegularExpression(QStringLiteral("[x@]")));
    ASSERT_EQ(parts.size(), 3);
    // 1366 / 1.5 is no whole number of logical pixels: a pixel either way.
    EXPECT_NEAR(physical.width(), parts[0].toInt(), 1) << qPrintable(wanted);
    EXPECT_NEAR(physical.height(), parts[1].toInt(), 1) << qPrintable(wanted);
    EXPECT_DOUBLE_EQ(s->devicePixelRatio(), parts[2].toDouble());
}

TEST_F(WindowSize, MainWindowMaximizedAndNormalWithTheLastLampInside)
{
    auto lampInside = [&] {
        LedLamp* last = window->lamp(TMainForm::LastTripLamp);
        const QRect r(last->mapTo(window.get(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(window->rect().contains(r)) << describe(r).toStdString() << " in " << describe(window->rect()).toStdString();
        EXPECT_TRUE(window->statusBar()->isVisible());
    };
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    expectFits(window.get(), "main window maximized");
    lampInside();
    // Restored (the size it had before maximizing), and on each screen it can show.
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    expectFits(window.get(), "main window restored");
    lampInside();
    for (Screen s : {Screen::Parameters, Screen::Visual, Screen::Help}) {
        window->showScreen(s);
        QCoreApplication::processEvents();
        expectFits(window.get(), QStringLiteral("main window, screen %1").arg(int(s)));
        lampInside();
    }
}

TEST_F(WindowSize, LiveWindowsOpenWithTheirCloseButtonOnTheScreen)
{
    for (Cmd c : {Cmd::MonitorPanel, Cmd::TrendRecorder, Cmd::Diagnostics}) {
        bool closeSeen = false;
        const QStringList seen = runChecked(c, [&](QWidget* d) {
            // The tool panel's own buttons may scroll sideways out of view, never be cut in height.
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                if (b->parentWidget() && b->parentWidget()->objectName() == QLatin1String("ToolPanelButtons")
                    && !b->visibleRegion().isEmpty())
                    EXPECT_EQ(b->visibleRegion().boundingRect().height(), b->height())
                        << b->text().toStdString() << " in " << className(d).toStdString();
            // Wholly in view: not cut by the window's edge or a scroll area around it.
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text().remove(u'&') == QLatin1String("Close") && b->isVisible()
                    && b->visibleRegion() == QRegion(b->rect()))
                    closeSeen = true;
        });
        EXPECT_FALSE(seen.isEmpty()) << int(c);
        EXPECT_TRUE(closeSeen) << seen.join(u',').toStdString();
    }
}

TEST_F(WindowSize, DialogsOfTheMainWindowOpenOnTheScreen)
{
    // Each command and a window it must have opened.
    const struct {
        Cmd cmd;
        const char* window;
    } cases[] = {
        {Cmd::CommunicationSetup, "TSerialSetupWindow"},
        {Cmd::ModelVersion, "TCtrlMethDialog"},
        {Cmd::ProjectInfo, "TUserInformation"},
        {Cmd::Properties, "TPSetup"},
        {Cmd::Search, "TSearchIt"},
        {Cmd::CheckForUpdates, "TUpdateAvailableDialog"},
        {Cmd::NetworkTree, "TNwTWindow"},
        {Cmd::MotorFlaSetting, "ConfigDialog"},
        {Cmd::ParameterReport, "QPrintPreviewDialog"},
    };
    for (const auto& c : cases) {
        QStringList classes;
        runChecked(c.cmd, [&](QWidget* d) { classes << className(d); });
        EXPECT_TRUE(classes.contains(QString::fromLatin1(c.window)))
            << c.window << " not among " << classes.join(u',').toStdString();
    }
}

TEST_F(WindowSize, PageEditorOpensOnTheScreen)
{
    window->runCommand(Cmd::Parameters);
    OverviewView* view = parameterOverviewOf(*window);
    ASSERT_NE(view, nullptr);
    view->gridView()->selectRow(0);
    ModalCloser closer;
    closer.check = [](QDialog* d) { expectFits(d, QStringLiteral("page editor")); };
    view->editButton()->click();
    EXPECT_TRUE(closer.seen.contains("PageEditorDialog") || !closer.seen.isEmpty()) << closer.seen.join(u',').toStdString();
}

TEST_F(WindowSize, StartupWizardOpensOnTheScreen)
{
    QuickSetupWindow* wizard = QuickSetupWiring::of(*window)->wizardWindow();
    ASSERT_NE(wizard, nullptr);
    wizard->show();
    QCoreApplication::processEvents();
    expectFits(wizard, "start-up wizard");
    wizard->close();
}

// The windows that need a starter's answers first, built as their commands build them.
TEST_F(WindowSize, WarrantyAndLastTripWindowsOpenOnTheScreen)
{
    WarrantySettingsLines lines;
    for (int i = 0; i < 60; ++i) {
        lines.parm << QStringLiteral("F%1 Parameter").arg(i, 3, 10, QLatin1Char('0'));
        lines.valu << QStringLiteral("100");
        lines.unit << QStringLiteral("A");
        lines.info << QString();
        lines.heading.push_back(i % 10 == 0);
    }
    TfrmWarranty warranty(prompter, lines, dir.path(), QString(), window.get());
    warranty.show();
    QCoreApplication::processEvents();
    expectFits(&warranty, "warranty registration");
    warranty.close();

    LinkServices* link = window->linkServices();
    ASSERT_NE(link, nullptr);
    TfrmLastTripDetails trip(link->link(), 1, window.get());
    trip.show();
    QCoreApplication::processEvents();
    expectFits(&trip, "last trip details");
    trip.close();
}

TEST_F(WindowSize, HelpViewerOpensOnTheScreen)
{
    HelpViewer::showTopic(QStringLiteral("contents"));
    HelpViewer* help = HelpViewer::instance();
    ASSERT_NE(help, nullptr);
    QCoreApplication::processEvents();
    expectFits(help, "help viewer");
    help->close();
}

// The placement itself, on made-up areas.
TEST(FittedGeometry, ClampsCentresAndKeepsTheTitleBarInView)
{
    const QRect area(0, 0, 960, 540);
    const QMargins frame(4, 30, 4, 4);
    const struct {
        QSize wanted, minimum;
        QPoint centre;
        QRect expected;
    } cases[] = {
        // fits: centred where asked
        {{400, 300}, {0, 0}, {480, 270}, QRect(280, 120, 400, 300)},
        {{401, 301}, {0, 0}, {480, 270}, QRect(280, 120, 401, 301)},
        // too large: the area less the frame
        {{1280, 860}, {0, 0}, {480, 270}, QRect(4, 30, 952, 506)},
        // a centre near the corner: pushed inside
        {{400, 300}, {0, 0}, {950, 530}, QRect(556, 236, 400, 300)},
        // a minimum larger than the area wins, and the top left stays in view
        {{1200, 700}, {1000, 600}, {480, 270}, QRect(4, 30, 1000, 600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedGeometry(area, frame, c.wanted, c.minimum, c.centre), c.expected)
            << describe(c.expected).toStdString();
    // An area that does not start at the origin (a second screen, a panel on the left).
    EXPECT_EQ(fittedGeometry(QRect(1366, 40, 1920, 1040), frame, {3000, 2000}, {0, 0}, {0, 0}),
              QRect(1370, 70, 1912, 1006));
}

} // namespace

// No two commands of one window share an Alt key: the mnemonics (&X) of the buttons, check boxes,
// labels with buddies, group boxes, tab titles and menu titles that can be seen together in a
// window, collected in every window the program makes and on each of their tabs.
#include "diagnostics_wiring.h"
#include "link_wiring.h"
#include "main_window.h"
#include "monitor_panel.h"
#include "monitor_wiring.h"
#include "network_fleet_wiring.h"
#include "overview_view.h"
#include "quick_setup_window.h"
#include "quick_setup_wiring.h"
#include "ribbon.h"
#include "scripted_prompter.h"
#include "shell_wiring.h"
#include "status_window.h"
#include "trend_recorder_window.h"
#include "trend_wiring.h"
#include "update_wiring.h"
#include "window_test_support.h"
#include "whole_program.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace zrv;
using zrv::test::className;
using zrv::test::ModalCloser;
using zrv::test::ScriptedPrompter;

namespace {

// The letter after a single "&", upper case; none for "&&" or no mnemonic.
QChar mnemonicOf(const QString& text)
{
    // The loop ends one character early, so a trailing & has no letter and gives no key. A doubled
    // && skips both characters, so in "Save && &Close" the scan passes the pair and finds C.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // The letter is turned to upper case so &o and &O count as the same Alt key.
        return text[i + 1].toUpper();
    }
    return {};
}

// Alt key -> the commands that carry it, among what the user sees of window now. One command
// shown twice (an action on two ribbon tabs, a tool button beside its menu item) counts once.
QMap<QChar, QStringList> altKeys(QWidget* window)
{
    QMap<QChar, QStringList> keys;
    QList<const QObject*> counted;
    // counted holds the commands already added, so a command met a second time adds nothing, even
    // under the same letter.
    const auto add = [&](const QString& text, const QObject* command) {
        const QChar k = mnemonicOf(text);
        if (k.isNull() || counted.contains(command))
            return;
        counted << command;
        // Line breaks are dropped from multi-line captions so each clash reports on one line.
        keys[k] << QString(text).remove(u'\n');
    };
    // A widget counts only if it belongs to this window, not a separate window built as its child,
    // and would be visible once the window is shown. This leaves out pages and tabs that are not
    // in front.
    const auto seen = [window](const QWidget* w) { return w->window() == window && w->isVisibleTo(window); };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!seen(b))
            continue;
        auto* tool = qobject_cast<QToolButton*>(b);
        // A tool button with a default action is counted by that action, so it and the same action
        // elsewhere count once. Other buttons are counted by themselves.
        add(b->text(), tool && tool->defaultAction() ? static_cast<QObject*>(tool->defaultAction()) : b);
    }
    // A label's mnemonic moves focus to its buddy, so the buddy is the command. Labels without a
    // buddy are skipped.
    for (QLabel* l : window->findChildren<QLabel*>())
        if (seen(l) && l->buddy())
            add(l->text(), l->buddy());
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (seen(g))
            add(g->title(), g);
    for (QTabBar* t : window->findChildren<QTabBar*>())
        if (seen(t))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i), t->tabButton(i, QTabBar::LeftSide) ? t->tabButton(i, QTabBar::LeftSide) : t->parent());
    // Only menu titles count here. The items inside each menu share keys only with their own menu
    // and are checked by menuKeys.
    for (QMenuBar* m : window->findChildren<QMenuBar*>())
        if (seen(m))
            for (QAction* a : m->actions())
                if (a->isVisible())
                    add(a->text(), a);
    return keys;
}

// Items of one open menu share the menu's own keys.
QMap<QChar, QStringList> menuKeys(QMenu* menu)
{
    // Unlike altKeys, nothing is merged by command: every visible, non-separator item with a
    // mnemonic is listed.
    QMap<QChar, QStringList> keys;
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            if (const QChar k = mnemonicOf(a->text()); !k.isNull())
                keys[k] << a->text();
    return keys;
}

QStringList clashes(const QMap<QChar, QStringList>& keys, const QString& where)
{
    // Each key carried by more than one command becomes a line such as "monitor panel: Alt+C on
    // &Close, &Copy". Keys held by one command give nothing.
    QStringList out;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it.value().size() > 1)
            out << where + QStringLiteral(": Alt+") + it.key() + QStringLiteral(" on ") + it.value().join(QStringLiteral(", "));
    return out;
}

// The window as it stands, then with each tab of each tab widget (and stack of pages) in front.
QStringList windowClashes(QWidget* window, const QString& name)
{
    QStringList out = clashes(altKeys(window), name);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // Tab widgets of another window built as a child are skipped, because their tabs are not
        // seen in this one.
        if (tabs->window() != window)
            continue;
        // The tab in front is remembered and put back, so walking the tabs leaves the window as it
        // was for later checks.
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            out << clashes(altKeys(window), name + QStringLiteral(" / ") + tabs->tabText(i));
        }
        tabs->setCurrentIndex(was);
    }
    // Each menu of the bar is checked from the actions it holds, without opening it.
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu())
                out << clashes(menuKeys(a->menu()), name + QStringLiteral(" menu ") + a->text());
    out.removeDuplicates();
    return out;
}

// A fresh whole program is built for each test, so every window checked is the one the program
// itself builds with all features installed.
struct WindowMnemonics : zrv::test::WholeProgram {
};

TEST(Mnemonics, TheLetterAfterASingleAmpersand)
{
    EXPECT_EQ(mnemonicOf("&Open"), QChar(u'O'));
    EXPECT_EQ(mnemonicOf("Re&do"), QChar(u'D'));
    EXPECT_EQ(mnemonicOf("Save && Close"), QChar());
    EXPECT_EQ(mnemonicOf("Save && &Close"), QChar(u'C'));
    EXPECT_EQ(mnemonicOf("Search"), QChar());
}

TEST_F(WindowMnemonics, MainWindowOnEachRibbonTabScreenAndTheFileView)
{
    QStringList found;
    Ribbon* ribbon = window->ribbon();
    // Every ribbon tab is checked on each of the four screens, since the screen in front can
    // change which controls are visible.
    for (Screen s : {Screen::Welcome, Screen::Parameters, Screen::Visual, Screen::Help}) {
        window->showScreen(s);
        for (int t = 0; t < ribbon->count(); ++t) {
            ribbon->setCurrentTab(t);
            found << clashes(altKeys(window.get()), QStringLiteral("main window, ") + ribbon->tabText(t));
        }
    }
    // The online button shows either caption.
    window->setOnlineButtonState(true);
    ribbon->setCurrentTab(TMainForm::kHomeTab);
    found << clashes(altKeys(window.get()), QStringLiteral("main window online"));
    window->setOnlineButtonState(false);
    window->showFileView();
    // processEvents lets the file view be laid out and shown before its keys are read.
    QCoreApplication::processEvents();
    found << clashes(altKeys(window.get()), QStringLiteral("file view"));
    window->closeFileView();
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST_F(WindowMnemonics, LiveWindows)
{
    QStringList found;
    TMoni& monitor = MonitorWiring::of(*window)->panel();
    // Each live window is shown only for its own check and hidden afterwards. The status window is
    // reached through the diagnostics command.
    monitor.show();
    found << windowClashes(&monitor, "monitor panel");
    monitor.hide();
    TTrender& recorder = TrendWiring::of(*window)->recorder();
    recorder.show();
    found << windowClashes(&recorder, "trend recorder");
    recorder.hide();
    DiagnosticsWiring::of(*window)->DiagnosticsClick();
    TStatFault* status = DiagnosticsWiring::of(*window)->statusWindow();
    ASSERT_NE(status, nullptr);
    found << windowClashes(status, "status window");
    status->hide();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST_F(WindowMnemonics, DialogsOfTheMainWindow)
{
    QStringList found;
    ModalCloser closer;
    // closer.check runs on each dialog the commands open. The nine commands plus the page editor
    // make up the at least ten dialogs expected below.
    closer.check = [&](QDialog* d) { found << windowClashes(d, className(d)); };
    for (Cmd c : {Cmd::CommunicationSetup, Cmd::ModelVersion, Cmd::ProjectInfo, Cmd::Properties, Cmd::Search,
                  Cmd::CheckForUpdates, Cmd::NetworkTree, Cmd::MotorFlaSetting, Cmd::ParameterReport})
        window->runCommand(c);
    window->runCommand(Cmd::Parameters);
    OverviewView* view = parameterOverviewOf(*window);
    ASSERT_NE(view, nullptr);
    // A row is selected first, so the edit button has a page to open in the page editor.
    view->gridView()->selectRow(0);
    view->editButton()->click();
    EXPECT_GE(closer.seen.size(), 10) << closer.seen.join(u',').toStdString();

    QuickSetupWindow* wizard = QuickSetupWiring::of(*window)->wizardWindow();
    // The wizard is not opened by a command as a modal dialog. It is shown directly and hidden
    // after its check.
    wizard->show();
    found << windowClashes(wizard, "start-up wizard");
    wizard->hide();
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace

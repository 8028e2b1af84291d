/*
 * Installs one application-wide key filter for unmodified F1 and Escape. F1 opens help at a topic
 * found by walking up from the active modal dialog, or else from the key's window. The main window
 * gives a topic for its current screen, a listed object name gives its table topic, and anything
 * else gives "contents". Escape closes a help window or the main window's file view; all other
 * keys pass through untouched.
 */
#include "window_keys.h"

#include "help_viewer.h"
#include "main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zrv {

namespace {
struct WindowTopic {
    const char* window;
    const char* topic;
};
// The topics the windows' own Help buttons open.
constexpr WindowTopic kTopics[] = {
    {"TMoni", "Monitor_Panel"},          {"TSetMoni", "Monitor_Panel"},
    {"TScale", "Monitor_Panel"},         {"TTrender", "Trend_Recorder"},
    {"TStatFault", "Diagnostics_Panel"}, {"TfrmEventDetails", "Diagnostics_Panel"},
    {"TfrmLastTripDetails", "Diagnostics_Panel"}, {"TSerialSetup", "Establish_Communication"},
    {"TPSetup", "Program_Setup"},        {"TPasswordDlg", "Program_Setup"},
    {"TQuickSetup", "QuickSetup"},       {"TGroupPrm2", "Edit_Parameters"},
    {"TDlg1", "Edit_Parameters"},        {"TSearchIt", "Edit_Parameters"},
    {"TCtrlMeth", "Selecting_Device_Type"}, {"TWinV", "Selecting_Device_Type"},
};
} // namespace

QString HelpTopicForWindow(const QWidget* window)
{
    // The walk stops at a parentless top-level window, so an owned dialog can inherit its owner's
    // topic.
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        // The main window answers for all its children before the table is consulted.
        if (const auto* main = qobject_cast<const TMainForm*>(w))
            return main->currentScreen() == Screen::Parameters || main->currentScreen() == Screen::Visual
                ? QStringLiteral("Edit_Parameters")
                : QStringLiteral("contents");
        for (const WindowTopic& t : kTopics)
            if (w->objectName() == QLatin1String(t.window))
                return QString::fromLatin1(t.topic);
        if (w->isWindow() && w->parentWidget() == nullptr)
            break;
    }
    return QStringLiteral("contents");
}

void WindowKeys::install()
{
    // The static pointer means a second install adds no second filter. Before a QApplication
    // exists (qApp null), nothing is installed.
    static WindowKeys* keys = nullptr;
    if (!keys && qApp) {
        keys = new WindowKeys(qApp);
        qApp->installEventFilter(keys);
    }
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Shortcuts are looked up before the key reaches a widget: F1 comes here as an override
    // request first, so that no widget takes it for itself.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier, such as Shift+F1, lets the key pass untouched.
    if (key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    if (key->key() == Qt::Key_F1) {
        // An open modal dialog decides the topic, even when the key arrived at another window.
        HelpViewer::showTopic(HelpTopicForWindow(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                                     : window));
        // Returning true consumes F1 so no widget also acts on it.
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        if (auto* help = qobject_cast<HelpViewer*>(window)) {
            help->close();
            return true;
        }
        // Escape on the main window is taken only while its file view is shown; otherwise it
        // passes on.
        if (auto* main = qobject_cast<TMainForm*>(window); main && main->isFileViewShown()) {
            main->closeFileView();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zrv

#pragma once
// The keys every window of the program answers the same way: F1 opens the help topic of the
// window that has the focus, Escape closes the help window and the main window's file view.
#include <QObject>
#include <QString>

class QWidget;

namespace zrv {

// The help topic of a window (by its object name; the main window by the screen it shows).
QString HelpTopicForWindow(const QWidget* window);

// Installed once on the application.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zrv

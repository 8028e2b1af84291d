#pragma once
// --benchmark-first-paint: the time from the start of the process to the first paint of the main
// window, printed as "first-paint <ms> ms" on standard output; the program then ends at once,
// writing nothing.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zrv {

class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    explicit FirstPaintProbe(QWidget* window);
    // Milliseconds since the process started (from the kernel's start time of the process).
    static double msSinceProcessStart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_fired = false;
};

} // namespace zrv

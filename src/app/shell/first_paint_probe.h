#pragma once
// --benchmark-first-paint: the time from the start of the process to the first paint of the main
// window, printed as "first-paint <ms> ms" on standard output; the program then ends at once,
// writing nothing (or, with endsProgram false, where its owner says).
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zrv {

class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    explicit FirstPaintProbe(QWidget* window, bool endsProgram = true);
    // Milliseconds since the process started (from the kernel's start time of the process).
    static double msSinceProcessStart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_fired = false;
    bool m_endsProgram = true;
};

} // namespace zrv

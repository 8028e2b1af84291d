#include "first_paint_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace zrv {

FirstPaintProbe::FirstPaintProbe(QWidget* window, bool endsProgram)
    : QObject(window), m_window(window), m_endsProgram(endsProgram)
{
    QCoreApplication::instance()->installEventFilter(this);
}

double FirstPaintProbe::msSinceProcessStart()
{
    // Field 22 of /proc/self/stat: the start time in clock ticks after boot; CLOCK_BOOTTIME
    // counts from the same moment.
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const int close = static_cast<int>(stat.lastIndexOf(')'));
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name, field 3 is at index 0: field 22 is at index 19.
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields[19].toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_fired && event->type() == QEvent::Paint && watched->isWidgetType() && m_window
        && static_cast<QWidget*>(watched)->window() == m_window) {
        m_fired = true;
        // Once this paint has reached the screen.
        QTimer::singleShot(0, [endsProgram = m_endsProgram] {
            std::printf("first-paint %.1f ms\n", msSinceProcessStart());
            std::fflush(stdout);
            if (endsProgram)
                std::_Exit(0);
        });
        QCoreApplication::instance()->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zrv

/*
 * Supplies the real wait clock, counting milliseconds from its first use on a monotonic timer, and
 * an event pump that processes Qt events only while an application object exists.
 */
#include "transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace zrv {

namespace {
class SystemWaitClock final : public WaitClock {
public:
    SystemWaitClock() { m_timer.start(); }
    qint64 nowMs() override { return m_timer.elapsed(); }
    void sleepMs(int ms) override
    {
        // Zero or negative waits return at once rather than wrapping in the unsigned cast.
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }

private:
    QElapsedTimer m_timer;
};
} // namespace

WaitClock& systemWaitClock()
{
    static SystemWaitClock clock;
    return clock;
}

EventPump defaultEventPump()
{
    return [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
}

} // namespace zrv

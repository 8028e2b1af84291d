#pragma once
// Shared steps of the main-window tests.
#include "main_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace zrv::test {

// Shows the window and lets the queued first-show steps run; true when they finished in time.
inline bool showAndWaitForFirstShow(TMainForm& window, int timeoutMs = 5000)
{
    window.show();
    QElapsedTimer t;
    t.start();
    while (!window.firstShowDone() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.firstShowDone();
}

} // namespace zrv::test

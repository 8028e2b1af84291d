#pragma once
// Walking the program's windows in a test: each modal window a command opens is handed to a
// check and closed, so that the command returns.
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace zrv::test {

inline QString className(const QObject* o)
{
    return QString::fromLatin1(o->metaObject()->className()).remove(QStringLiteral("zrv::"));
}

// Checks each modal window as it comes up and closes it, so that a command which opens a
// window (or a chain of them) returns.
class ModalCloser : public QObject {
public:
    std::function<void(QDialog*)> check;
    QStringList seen;

    ModalCloser()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d == m_closing)
            return;
        m_closing = d;
        seen << className(d);
        if (check)
            check(d);
        d->reject();
        m_closing = nullptr;
    }
    QTimer m_timer;
    QDialog* m_closing = nullptr;
};

} // namespace zrv::test

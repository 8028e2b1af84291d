#include "frame_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zrv {

FrameClock::FrameClock(QObject* parent) : QObject(parent)
{
    double hz = 60;
    if (const QScreen* s = QGuiApplication::primaryScreen(); s && std::isfinite(s->refreshRate()) && s->refreshRate() >= 10)
        hz = std::min(s->refreshRate(), 240.0);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / hz))));
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::flush);
}

FrameClock::Entry& FrameClock::entryOf(QWidget* w)
{
    if (!m_timer.isActive())
        m_timer.start();
    const auto at = std::find_if(m_dirty.begin(), m_dirty.end(), [w](const Entry& e) { return e.widget == w; });
    if (at != m_dirty.end())
        return *at;
    m_dirty.push_back({w, {}, {}, false});
    return m_dirty.back();
}

void FrameClock::request(QWidget* w, std::function<void()> before)
{
    if (!w)
        return;
    Entry& e = entryOf(w);
    if (before)
        e.before = std::move(before);
    e.whole = true;
    e.region = QRegion();
}

void FrameClock::request(QWidget* w, const QRegion& region)
{
    if (!w || region.isEmpty())
        return;
    Entry& e = entryOf(w);
    if (!e.whole)
        e.region += region;
}

void FrameClock::flush()
{
    m_timer.stop();
    if (m_dirty.empty())
        return;
    // Taken out first: a paint may process events and ask again.
    std::vector<Entry> dirty;
    dirty.swap(m_dirty);
    std::vector<QWidget*> windows;
    for (Entry& e : dirty) {
        if (!e.widget)
            continue;
        if (e.before)
            e.before();
        if (!e.widget->isVisible())
            continue;
        if (e.whole)
            e.widget->update();
        else
            e.widget->update(e.region);
        if (QWidget* w = e.widget->window(); std::find(windows.begin(), windows.end(), w) == windows.end())
            windows.push_back(w);
    }
    // Painted here and now, all of a window in one pass and one flush, rather than left to the
    // next processing of events, which may be the one just before a request is sent.
    for (QWidget* w : windows)
        QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest);
    ++m_frames;
}

} // namespace zrv

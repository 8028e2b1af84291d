#pragma once
// Repaints of live instruments gathered into frames: a widget whose picture changed asks for a
// frame instead of an update, and the clock paints every widget that asked at most once per frame
// of the screen (about 60 a second). The polling loops hand over readings faster than any screen
// shows them and process events inside their requests' waits; a frame painted on the clock's
// timer lands in the middle of a wait, where it costs the request nothing, and several meters
// changed together are painted together.
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

namespace zrv {

class FrameClock : public QObject {
    Q_OBJECT
public:
    explicit FrameClock(QObject* parent = nullptr);

    // `w` is painted at the next frame; `before` runs first (e.g. to take new samples). A widget
    // that asks again before its frame is painted once, and its latest `before` runs.
    void request(QWidget* w, std::function<void()> before = {});
    // Only `region` of `w` is painted at the next frame (added to what it asked for before).
    void request(QWidget* w, const QRegion& region);
    // Paints everything that asked, now (before a picture of the window is taken, for example).
    void flush();
    bool pending() const { return !m_dirty.empty(); }
    int intervalMs() const { return m_timer.interval(); }
    // Frames painted since the clock was made.
    int frames() const { return m_frames; }

private:
    struct Entry {
        QPointer<QWidget> widget;
        std::function<void()> before;
        QRegion region; // the parts asked for, unless the whole widget was
        bool whole = false;
    };
    Entry& entryOf(QWidget* w);
    std::vector<Entry> m_dirty;
    QTimer m_timer;
    int m_frames = 0;
};

} // namespace zrv

#pragma once
// What the parts of the trend recorder window share (trend_recorder_window.cpp: controls, channels
// and commands; trend_setup_page.cpp: the setup page and the settings; trend_long_term.cpp: the
// long-term dates and file; trend_chart.cpp: the side panel and the chart wiring).
#include "trend_acquisition.h"
#include "trend_settings.h"

#include <QColor>
#include <QKeyEvent>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>

namespace zrv::trendparts {

// Decimal colour numbers of the settings: blue x 65536 + green x 256 + red.
inline QColor colorOf(std::uint32_t v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }
inline std::uint32_t numberOf(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// The date edits and the status line: the recorder's date form with the time to the second.
inline const QString kLongTermDateFormat = QStringLiteral("MM/dd/yyyy hh:mm:ss");

inline double secondsOf(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0; }

// The level edit takes only the keys the trigger level is typed with.
class LevelKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Delete ||
                k->key() == Qt::Key_Tab || k->key() == Qt::Key_Home || k->key() == Qt::Key_End)
                return false;
            if (t.size() == 1 && !TriggerLevelKeyAccepted(t.at(0)))
                return true;
        }
        return QObject::eventFilter(o, e);
    }
};

inline const char* const kGridNames[kGridStyles] = {"Solid", "Dash", "Dots", "Dot Dash Dot", "Dash Dot Dot", "None"};

} // namespace zrv::trendparts

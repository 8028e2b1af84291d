/*
 * Keeps the long-term recorder's start and stop dates consistent as the mode and each date are
 * edited, and derives the sampling window from them. The change handlers repair the pair in place,
 * while LongTermWindow only reads it.
 */
#include "long_term_schedule.h"

namespace zrv {

const QStringList& LongTermStartItems()
{
    static const QStringList items{QStringLiteral("Disabled"), QStringLiteral("Automatic Start"),
                                   QStringLiteral("Automatic Start and Stop")};
    return items;
}

void LongTermModeChosen(LongTermDates& dates, LongTermStart mode, const QDateTime& now)
{
    if (mode == LongTermStart::Disabled) {
        dates = LongTermDates{};
        return;
    }
    // Dates already set survive a switch between automatic modes. Only an empty pair is seeded:
    // start = now, then stop = now + 60 s.
    if (!dates.start.isValid() && !dates.stop.isValid()) {
        dates.start = now;
        LongTermStartChanged(dates);
    }
}

void LongTermStartChanged(LongTermDates& dates)
{
    if (!dates.start.isValid()) {
        dates.stop = QDateTime();
        return;
    }
    if (!dates.stop.isValid() || dates.stop < dates.start)
        dates.stop = dates.start.addSecs(kLongTermMinimumSeconds);
}

void LongTermStopChanged(LongTermDates& dates)
{
    if (!dates.stop.isValid()) {
        dates.start = QDateTime();
        return;
    }
    // Without a start, any stop is kept as it is.
    if (dates.start.isValid() && dates.stop < dates.start)
        dates.stop = dates.start.addSecs(kLongTermMinimumSeconds);
}

LongTermDates LongTermWindow(bool longTerm, LongTermStart mode, const LongTermDates& dates)
{
    LongTermDates window;
    if (!longTerm)
        return window;
    if (mode == LongTermStart::AutomaticStart) {
        // Only the start is taken, so the window stays open at its end even when a stop date is
        // set.
        window.start = dates.start;
    } else if (mode == LongTermStart::AutomaticStartAndStop && dates.start.isValid() && dates.stop.isValid()
               && dates.stop > dates.start) {
        window = dates;
    }
    return window;
}

} // namespace zrv

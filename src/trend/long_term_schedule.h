#pragma once
// The long-term recorder's automatic start and stop: a mode ("Disabled", "Automatic Start",
// "Automatic Start and Stop"), a start and a stop date, the rules that keep the two dates in
// order while the user edits them, and the window of time the acquisition samples in.
#include <QDateTime>
#include <QStringList>

namespace zrv {

enum class LongTermStart { Disabled = 0, AutomaticStart = 1, AutomaticStartAndStop = 2 };

// The items of the mode list, in the order of LongTermStart.
const QStringList& LongTermStartItems();

// An invalid date is "not set".
struct LongTermDates {
    QDateTime start;
    QDateTime stop;
};

// Seconds the stop is put after the start when it would come before it.
inline constexpr int kLongTermMinimumSeconds = 60;

// A mode was chosen: "Disabled" clears both dates; an automatic mode starts now when neither
// date is set.
void LongTermModeChosen(LongTermDates& dates, LongTermStart mode, const QDateTime& now);
// The start date changed: unset takes the stop with it; a stop that is unset or before the
// start moves to start + 60 s.
void LongTermStartChanged(LongTermDates& dates);
// The stop date changed: unset takes the start with it; a stop before a set start moves to
// start + 60 s.
void LongTermStopChanged(LongTermDates& dates);

// The window the acquisition samples in when "Trender On" is pressed (invalid ends: open).
// Without long-term trending, or "Disabled", the window is open on both sides; "Automatic
// Start" opens it at the start date; "Automatic Start and Stop" closes it at the stop date too,
// as long as the stop comes after the start.
LongTermDates LongTermWindow(bool longTerm, LongTermStart mode, const LongTermDates& dates);

} // namespace zrv

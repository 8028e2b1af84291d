#pragma once
// The starter's event history: 64 records of 16 registers from EventLogBase (2916), of which the
// first 14 words are read. A record decodes into a date, a time and an event text; the history
// list shows "Fault #001: [Jan 05, 2024 at 13:45:10.250] Overload trip" and ends with
// "All events read.".
#include "fixed.h"
#include "modbus_types.h"
#include "roles.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zrv {

class ModbusLink;
class SignalTable;

inline constexpr int kHistoryRecords = 64;
inline constexpr int kHistoryRecordWords = 14;  // words read of each record
inline constexpr int kHistoryRecordStride = 16; // registers between two records

using EventRecord = std::array<std::uint16_t, kHistoryRecordWords>;

namespace evtmsg {
inline const QString AllEventsRead = QStringLiteral("All events read.");
inline const QString LinePrefix = QStringLiteral("Fault #");
} // namespace evtmsg

// Event types the history knows; any other type word ends the history.
bool IsHistoryEventType(std::uint16_t type);

struct DecodedEvent {
    QString date; // "Jan 05, 2024" (English month abbreviations whatever the user's language)
    QString time; // "13:45:10.250"
    QString text; // by type and code, "<none>" when there is no text
};

// Out-of-range fields are clamped (month 1..12, day 1..31, year 1..9999, hour 0..24, minute
// 0..59); a setting that makes no valid date or time leaves what was there. The year is set
// before the day, so that 29 February of a leap year survives.
DecodedEvent DecodeEventRecord(const EventRecord& words, int firmwareRow);
// "Fault #%.3d: [%s at %s] %s".
QString EventHistoryLine(int number, const DecodedEvent& event);
// The lines of the history list: one per record, then "All events read." when complete.
QStringList EventHistoryLines(const std::vector<EventRecord>& records, int firmwareRow, bool complete);

// Words 6..13 of a record and the last-trip signals that convert them for display.
struct EventValueField {
    int word;
    TDependencyIndex role;
    const char* label; // the details window's caption
};
const std::array<EventValueField, 8>& EventValueFields();
// The value of word `word` (6..13) as the signal's text, a blank and its unit ("84 A"). The
// signal's stored last-trip value is left as it was.
QString EventValueText(SignalTable& signalTable, const EventRecord& record, int word);
// The same value as a number: converted by its last-trip signal, with that signal's decimals and
// unit. valid is false for a word without a signal.
struct EventValue {
    bool valid = false;
    fixed_t value = 0;
    int decimals = 0;
    QString units;
    QString text; // the signal's value text
};
EventValue EventValueOf(SignalTable& signalTable, const EventRecord& record, int word);

// The value of word `word` (6..13) as a plain number ("." as decimal point, no grouping) and the
// signal's unit apart, for files; empty for another word.
struct EventValueNumber {
    QString text;
    QString units;
};
EventValueNumber EventValueAsNumber(SignalTable& signalTable, const EventRecord& record, int word);

// The lines "Save to Event Log" adds for one history line: the line, then "> Phase Current: ..."
// and "> Phase Voltage: ...".
QStringList EventLogLinesFor(const QString& historyLine, SignalTable& signalTable, const EventRecord& record);

// The decoded history as CSV (RFC 4180: fields with quotes, commas or line breaks quoted, quotes
// doubled; CR LF line ends; cells a spreadsheet would run as formulas neutralised), a heading
// line first. The values are plain numbers with their units in the heading ("Phase A Current [A]").
QByteArray EventHistoryCsv(const std::vector<EventRecord>& records, int firmwareRow, SignalTable& signalTable);

// Reading the history over the link.
struct EventHistoryRead {
    enum class Outcome {
        Complete,  // a record with an unknown type, or all 64 read
        NoHistory, // the starter (or a gateway) answered with an exception: it keeps no history here
        Cancelled, // the cancel flag was set
        Failed,    // a record could not be read after every attempt
    };
    Outcome outcome = Outcome::Complete;
    std::vector<EventRecord> records;
    bool complete() const { return outcome == Outcome::Complete || outcome == Outcome::NoHistory; }
};

class EventHistoryReader {
public:
    // Attempts of one record (each itself retried by the client as its settings say) before the
    // reading gives up; a silent starter must not hold the window for good.
    static constexpr int kRecordAttempts = 3;
    static constexpr int kRetryPauseMs = 100;

    explicit EventHistoryReader(ModbusLink& link) : m_link(link) {}

    // Pauses (cancellable); the client's wait by default. Tests shorten them.
    void setWait(std::function<void(int ms, const CancelFlag* cancel)> wait) { m_wait = std::move(wait); }
    // Called after each record that belongs to the history (number 1..64).
    void setRecordRead(std::function<void(int number, const EventRecord& record)> f) { m_recordRead = std::move(f); }
    // Asked after each record that belongs to the history (it is in the result already): true ends
    // the reading there as complete. A reader that knows the newest record it has seen stops at it.
    void setStopAt(std::function<bool(int number, const EventRecord& record)> f) { m_stopAt = std::move(f); }
    // The pauses before the first and the 51st record let a window breathe; a reader without one
    // goes without them (the pause between attempts of a record stays).
    void setPacing(bool on) { m_pacing = on; }

    EventHistoryRead read(std::uint8_t node, std::uint16_t base, const CancelFlag* cancel);

private:
    void wait(int ms, const CancelFlag* cancel);

    ModbusLink& m_link;
    std::function<void(int, const CancelFlag*)> m_wait;
    std::function<void(int, const EventRecord&)> m_recordRead;
    std::function<bool(int, const EventRecord&)> m_stopAt;
    bool m_pacing = true;
};

} // namespace zrv

/*
 * Decodes the starter's event-history records into dated lines, CSV rows and converted trip
 * values, and reads those records over the Modbus link. EventHistoryReader::read fetches one
 * record at a time. It stops at the first unknown type word, at an exception answer, on cancel, or
 * after repeated failures. The records it returns feed DecodeEventRecord, EventHistoryLines,
 * EventLogLinesFor and EventHistoryCsv. Values in words 6..13 are converted by briefly loading the
 * raw word into the matching last-trip signal of the SignalTable, then restoring that signal's
 * previous value, so every conversion shares and temporarily changes the table's state.
 */
#include "event_history.h"

#include "csv_cell.h"
#include "modbus_link.h"
#include "records.h"
#include "signal_table.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace zrv {

namespace {

// The history's date text is the same in every language: the records are read by service staff
// and compared with the starter's own display.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Only these five fatal results count as an exception answer; timeouts and other failures stay
// retryable in read().
bool isExceptionAnswer(TVexModbus_CheckResponseError e)
{
    switch (e) {
    case vmeIllegalFunction_Fatal:
    case vmeIllegalDataAddress_Fatal:
    case vmeIllegalDataValue_Fatal:
    case vmeSlaveDeviceFailure_Fatal:
    case vmeExceptionCode_Fatal: return true;
    default: return false;
    }
}

} // namespace

// A record whose type word is none of these five values ends the history in
// EventHistoryReader::read, and the records before it are kept.
bool IsHistoryEventType(std::uint16_t type)
{
    return type == 6 || type == 7 || type == 8 || type == 27 || type == 0xFFFF;
}

DecodedEvent DecodeEventRecord(const EventRecord& w, int firmwareRow)
{
    // The date starts at the day before 31 December 1899 and takes each field only when the result
    // is a date; the day comes last, after the year it may depend on.
    int year = 1899, month = 12, day = 1;
    // Word 0 holds the year; word 1 holds the month in its high byte and the day in its low byte.
    // Only the day falls back to 1 when the combination is not a real date: 0x021E with year 2024
    // is 30 February and gives "Feb 01, 2024", while day 29 with year 2024 is kept.
    month = clamp(w[1] >> 8, 1, 12);
    year = clamp(w[0], 1, 9999);
    const int wantedDay = clamp(w[1] & 0xFF, 1, 31);
    if (QDate::isValid(year, month, wantedDay))
        day = wantedDay;

    DecodedEvent e;
    e.date = QStringLiteral("%1 %2, %3")
                 .arg(QLatin1String(kMonths[month - 1]))
                 .arg(day, 2, 10, QLatin1Char('0'))
                 .arg(year, 4, 10, QLatin1Char('0'));

    int hour = 0;
    // Word 2 holds the hour in its low byte and the minute in its high byte, and an hour of 24 or
    // more reads as 0.
    const int wantedHour = clamp(w[2] & 0xFF, 0, 24);
    if (wantedHour < 24)
        hour = wantedHour;
    const int minute = clamp(w[2] >> 8, 0, 59);
    // Word 3 adds milliseconds (up to 65535), which may carry into seconds and minutes, and the
    // modulo wraps past midnight without changing the date: 23:59 plus 65000 ms gives 86,405,000,
    // which becomes 5000 and shows "00:00:05.000".
    const qint64 msOfDay = (static_cast<qint64>(hour) * 3600000 + minute * 60000 + w[3]) % 86400000;
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay));
    e.time = t.toString(QStringLiteral("hh:mm:ss.zzz"));
    e.text = EventText(firmwareRow, w[4], w[5]);
    return e;
}

QString EventHistoryLine(int number, const DecodedEvent& event)
{
    return QStringLiteral("Fault #%1: [%2 at %3] %4")
        .arg(number, 3, 10, QLatin1Char('0'))
        .arg(event.date, event.time, event.text);
}

// Records are numbered from 1 in the order given, and the closing line is added only when the
// caller says the reading was complete.
QStringList EventHistoryLines(const std::vector<EventRecord>& records, int firmwareRow, bool complete)
{
    QStringList lines;
    int n = 0;
    for (const EventRecord& r : records)
        lines << EventHistoryLine(++n, DecodeEventRecord(r, firmwareRow));
    if (complete)
        lines << evtmsg::AllEventsRead;
    return lines;
}

const std::array<EventValueField, 8>& EventValueFields()
{
    static const std::array<EventValueField, 8> fields = {{
        {6, deiLastTripIPhaseA, "Phase A Current"},
        {7, deiLastTripIPhaseB, "Phase B Current"},
        {8, deiLastTripIPhaseC, "Phase C Current"},
        {9, deiLastTripGf, "Ground Fault Current"},
        {10, deiLastTripVPhaseA, "Phase A Voltage"},
        {11, deiLastTripVPhaseB, "Phase B Voltage"},
        {12, deiLastTripVPhaseC, "Phase C Voltage"},
        {13, deiLastTripPf, "Power Factor"},
    }};
    return fields;
}

// When several fields match a word the last one wins; a word outside the table keeps deiNone, and
// a negative row or a word outside 0..13 returns an invalid value before any signal value changes.
EventValue EventValueOf(SignalTable& signalTable, const EventRecord& record, int word)
{
    TDependencyIndex role = deiNone;
    for (const EventValueField& f : EventValueFields())
        if (f.word == word)
            role = f.role;
    const int row = signalTable.roleRow(role);
    EventValue v;
    if (row < 0 || word < 0 || word >= kHistoryRecordWords)
        return v;
    // The row holds the starter's last trip; it is borrowed for the conversion and given back.
    const fixed_t kept = signalTable.SignalValue(row, false);
    signalTable.StoreSignalRegister(row, record[static_cast<std::size_t>(word)]);
    v.valid = true;
    v.value = signalTable.SignalValue(row, false);
    v.decimals = signalTable.SignalDecimals(row);
    v.units = signalTable.SignalUnitsText(row, false);
    v.text = signalTable.SignalValueText(row, false);
    signalTable.StoreSignalValue(row, kept);
    return v;
}

QString EventValueText(SignalTable& signalTable, const EventRecord& record, int word)
{
    const EventValue v = EventValueOf(signalTable, record, word);
    // An invalid value gives an empty string, so the log line shows an empty field such as "A:,"
    // for that phase.
    return v.valid ? v.text + u' ' + v.units : QString();
}

QStringList EventLogLinesFor(const QString& historyLine, SignalTable& t, const EventRecord& r)
{
    return {historyLine,
            QStringLiteral("> Phase Current: A:%1, B:%2, C:%3, GF:%4")
                .arg(EventValueText(t, r, 6), EventValueText(t, r, 7), EventValueText(t, r, 8), EventValueText(t, r, 9)),
            QStringLiteral("> Phase Voltage: A:%1, B:%2, C:%3")
                .arg(EventValueText(t, r, 10), EventValueText(t, r, 11), EventValueText(t, r, 12))};
}

// Same borrowing of the last-trip row as EventValueOf, but decimals are clamped to 0..9 for the
// file number format and units are trimmed; a word without a signal gives empty text and units.
EventValueNumber EventValueAsNumber(SignalTable& signalTable, const EventRecord& record, int word)
{
    TDependencyIndex role = deiNone;
    for (const EventValueField& f : EventValueFields())
        if (f.word == word)
            role = f.role;
    const int row = signalTable.roleRow(role);
    if (row < 0 || word < 0 || word >= kHistoryRecordWords)
        return {};
    const fixed_t kept = signalTable.SignalValue(row, false);
    signalTable.StoreSignalRegister(row, record[static_cast<std::size_t>(word)]);
    EventValueNumber n;
    n.text = FormatNumber(signalTable.SignalValue(row, false), std::clamp(signalTable.SignalDecimals(row), 0, 9),
                          NumberFormat::file());
    n.units = signalTable.SignalUnitsText(row, false).trimmed();
    signalTable.StoreSignalValue(row, kept);
    return n;
}

QByteArray EventHistoryCsv(const std::vector<EventRecord>& records, int firmwareRow, SignalTable& signalTable)
{
    // Values are plain numbers ("." and no grouping) so that a spreadsheet can reckon with them;
    // their units go into the heading, taken from the first record (none without records).
    QStringList heading = {QStringLiteral("No."), QStringLiteral("Date"), QStringLiteral("Time"),
                           QStringLiteral("Event"), QStringLiteral("Type"), QStringLiteral("Code")};
    // Each heading converts the first record once only for its unit; with no records every heading
    // is the bare label.
    for (const EventValueField& f : EventValueFields()) {
        QString h = QString::fromLatin1(f.label);
        const QString units =
            records.empty() ? QString() : EventValueAsNumber(signalTable, records.front(), f.word).units;
        if (!units.isEmpty())
            h += QStringLiteral(" [%1]").arg(units);
        heading << h;
    }
    QString out = CsvLine(heading) + QStringLiteral("\r\n");
    int n = 0;
    for (const EventRecord& r : records) {
        const DecodedEvent e = DecodeEventRecord(r, firmwareRow);
        // Each row holds six decoded columns and then the eight value columns, with type and code
        // written as raw decimal numbers.
        QStringList fields = {QString::number(++n), e.date, e.time, e.text, QString::number(r[4]), QString::number(r[5])};
        for (const EventValueField& f : EventValueFields())
            fields << EventValueAsNumber(signalTable, r, f.word).text;
        out += CsvLine(fields) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

void EventHistoryReader::wait(int ms, const CancelFlag* cancel)
{
    if (m_wait)
        m_wait(ms, cancel);
    else
        m_link.client().CancellableWait(ms, cancel);
}

EventHistoryRead EventHistoryReader::read(std::uint8_t node, std::uint16_t base, const CancelFlag* cancel)
{
    EventHistoryRead result;
    for (int n = 0; n < kHistoryRecords; ++n) {
        // The pacing pauses come before record 0 and record 50 only, and a cancel during them is
        // caught by the check just below.
        if (m_pacing && (n == 0 || n == 50))
            wait(kRetryPauseMs, cancel);
        if (cancelled(cancel)) {
            result.outcome = EventHistoryRead::Outcome::Cancelled;
            return result;
        }
        std::vector<std::uint16_t> words(kHistoryRecordWords);
        bool read = false;
        for (int attempt = 1; attempt <= kRecordAttempts && !read; ++attempt) {
            bool ignored = false;
            // Record n starts at base + 16 * n, so the record at 2916 is followed by the one at
            // 2932; the ignored flag the call fills is not used.
            read = m_link.ReadHoldingRegisters(node, static_cast<std::uint16_t>(base + kHistoryRecordStride * n), words,
                                               ignored, vmoAutoIgnoreError, cancel);
            if (read)
                break;
            if (cancelled(cancel)) {
                result.outcome = EventHistoryRead::Outcome::Cancelled;
                return result;
            }
            // The starter said it has no such registers: there is no history to wait for.
            if (isExceptionAnswer(m_link.lastFailure().error)) {
                result.outcome = EventHistoryRead::Outcome::NoHistory;
                return result;
            }
            // No pause follows the last attempt, so a silent starter costs at most two pauses per
            // record before Failed.
            if (attempt < kRecordAttempts)
                wait(kRetryPauseMs, cancel);
        }
        if (!read) {
            // Failed keeps the records read so far in the result.
            result.outcome = EventHistoryRead::Outcome::Failed;
            return result;
        }
        EventRecord r{};
        std::copy(words.begin(), words.end(), r.begin());
        // An unknown type word ends the reading with the default Complete outcome, without adding
        // that record.
        if (!IsHistoryEventType(r[4]))
            return result;
        result.records.push_back(r);
        // Both callbacks get the 1-based record number, and a stop request leaves the record just
        // added in the result.
        if (m_recordRead)
            m_recordRead(n + 1, r);
        if (m_stopAt && m_stopAt(n + 1, r))
            return result;
    }
    return result;
}

} // namespace zrv

// The event-record decoder: dates and times as the starter's display shows them, whatever the
// record holds, and the event texts by type, code and firmware row.
#include "event_history.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace zrv;

namespace {

// Builds a record in the layout the decoder reads: word 0 is the year, word 1 holds the month in
// its high byte and the day in its low byte, and word 2 holds the minute high and the hour low,
// the reverse order. Word 3 is milliseconds, and words 4 and 5 are type and code. The other words
// stay zero. For example, rec(2024, 1, 5, 13, 45, 10250) gives r[1] = 0x0105 and r[2] = 0x2D0D.
// The default type 7 with code 22 reads as "Overload trip" on row 13.
EventRecord rec(int year, int month, int day, int hour, int minute, int ms, int type = 7, int code = 22)
{
    EventRecord r{};
    r[0] = static_cast<std::uint16_t>(year);
    r[1] = static_cast<std::uint16_t>((month << 8) | day);
    r[2] = static_cast<std::uint16_t>((minute << 8) | hour);
    r[3] = static_cast<std::uint16_t>(ms);
    r[4] = static_cast<std::uint16_t>(type);
    r[5] = static_cast<std::uint16_t>(code);
    return r;
}

// One record paired with the exact date and time strings the decoder must give for it.
struct DateCase {
    EventRecord record;
    const char* date;
    const char* time;
};

// The cases cover each clamp. The month goes to 1..12 and the year to at least 1. The day goes to
// 1..31 and then falls back to 1 if it is no real date in that year and month. Hour 24 or more
// becomes 0, and the minute is capped at 59. Word 3 is then added as milliseconds, wrapping past
// midnight: 23:59 plus 65535 ms is 00:00:05.535.
TEST(EventDecoder, DatesAndTimesAreClampedOrKeptAsTheStarterShowsThem)
{
    const DateCase cases[] = {
        {rec(2024, 1, 5, 13, 45, 10250), "Jan 05, 2024", "13:45:10.250"},
        {rec(2026, 0, 40, 9, 15, 0), "Jan 31, 2026", "09:15:00.000"},     // month 0 -> 1, day 40 -> 31
        {rec(2024, 2, 29, 23, 59, 59999), "Feb 29, 2024", "23:59:59.999"}, // the year comes before the day
        {rec(2023, 2, 29, 0, 0, 0), "Feb 01, 2023", "00:00:00.000"},       // no such day: the day stays 1
        {rec(2025, 4, 31, 0, 0, 0), "Apr 01, 2025", "00:00:00.000"},
        {rec(0, 13, 0, 0, 0, 0), "Dec 01, 0001", "00:00:00.000"},           // year 0 -> 1, month 13 -> 12
        {rec(2025, 6, 15, 25, 30, 500), "Jun 15, 2025", "00:30:00.500"},    // hour 25 -> 24 is no time: stays 0
        {rec(2025, 6, 15, 12, 75, 61000), "Jun 15, 2025", "13:00:01.000"},  // minute 75 -> 59, then 61 s added
        {rec(2025, 6, 15, 23, 59, 65535), "Jun 15, 2025", "00:00:05.535"},  // past midnight: the time wraps
    };
    for (const DateCase& c : cases) {
        // The firmware row changes only the event text, so any row serves for the date checks.
        const DecodedEvent e = DecodeEventRecord(c.record, 13);
        EXPECT_EQ(e.date, QString::fromLatin1(c.date)) << c.date;
        EXPECT_EQ(e.time, QString::fromLatin1(c.time)) << c.time;
    }
}

TEST(EventDecoder, MonthNamesAreEnglishWhateverTheLanguage)
{
    // Keeps the default locale so it can be restored. Otherwise later tests in the same process
    // would run under the Arabic locale set below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DecodeEventRecord(rec(2025, 3, 2, 7, 0, 0), 13).date, QStringLiteral("Mar 02, 2025"));
    EXPECT_EQ(DecodeEventRecord(rec(2025, 12, 2, 7, 0, 0), 13).date, QStringLiteral("Dec 02, 2025"));
    // Under this locale the time must still come out with ASCII digits and the fixed hh:mm:ss.zzz
    // form.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(DecodeEventRecord(rec(2025, 10, 2, 7, 0, 0), 13).time, QStringLiteral("07:00:00.000"));
    QLocale::setDefault(before);
}

TEST(EventDecoder, EventTextsFollowTypeCodeAndFirmwareRow)
{
    struct Case {
        int type, code, row;
        const char* text;
    } cases[] = {
        {7, 22, 13, "Overload trip"},       {6, 0, 13, "Overload warning"},
        {7, 43, 6, "Low Control Voltage"},  {7, 43, 5, "Thermal cap inhibit"},
        {7, 57, 6, "Shunt trip"},           {7, 57, 5, "<none>"},
        {7, 200, 13, "<none>"},             {8, 43, 13, "Termal cap inhibit clear"},
        {8, 1, 13, "<none>"},               {27, 9, 13, "Warm reboot"},
        {27, 99, 13, "<none>"},             {0xFFFF, 0, 13, "DS1 power off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEventRecord(rec(2025, 1, 1, 0, 0, 0, c.type, c.code), c.row).text, QString::fromLatin1(c.text))
            << c.type << "/" << c.code << " row " << c.row;
}

// The lines keep the order of the records and are not sorted by date: the second record is a day
// earlier. Numbers are three digits from 001. The closing line comes only when the last argument
// is true, and an empty list gives it alone.
TEST(EventDecoder, LinesAreNumberedAndTheCompleteHistoryEndsWithItsClosingLine)
{
    const std::vector<EventRecord> records = {rec(2024, 1, 5, 13, 45, 10250), rec(2024, 1, 4, 8, 0, 0, 27, 9)};
    const QStringList lines = EventHistoryLines(records, 13, true);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Fault #001: [Jan 05, 2024 at 13:45:10.250] Overload trip"));
    EXPECT_EQ(lines[1], QStringLiteral("Fault #002: [Jan 04, 2024 at 08:00:00.000] Warm reboot"));
    EXPECT_EQ(lines[2], QStringLiteral("All events read."));
    EXPECT_EQ(EventHistoryLines({}, 13, true), QStringList{QStringLiteral("All events read.")});
}

// Exactly these five types belong to the history. The values right beside each of them are checked
// to be refused.
TEST(EventDecoder, OnlyTheKnownTypesBelongToTheHistory)
{
    for (int t : {6, 7, 8, 27, 0xFFFF})
        EXPECT_TRUE(IsHistoryEventType(static_cast<std::uint16_t>(t))) << t;
    for (int t : {0, 1, 5, 9, 26, 28, 0xFFFE})
        EXPECT_FALSE(IsHistoryEventType(static_cast<std::uint16_t>(t))) << t;
}

} // namespace

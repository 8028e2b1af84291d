// The event history read from the real zrv-sim over Modbus TCP: a full history of 64 records
// (malformed ones among them) decodes to the lines computed here from the raw registers; a starter
// that answers exceptions has no history; a silent one does not hold the reading for good; and
// zrv-cli events prints the same.
#include "event_history.h"
#include "link_rig.h"
#include "sim_history.h"
#include "signal_table.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// The history line of one raw record, worked out from the record's layout alone.
QString expectedLine(int number, const std::vector<std::uint16_t>& w, int firmwareRow)
{
    // Rebuilds the line from the raw words alone, independently of the decoder, with the same
    // clamp order. Year and month come first, and then the day is checked against them. Only words
    // 0 to 5 are used.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The high byte of word 1 is the month. Clamping to 1..12 also keeps months[month - 1] inside
    // the table.
    const int month = std::clamp<int>(w[1] >> 8, 1, 12);
    const int year = std::clamp<int>(w[0], 1, 9999);
    int day = std::clamp<int>(w[1] & 0xFF, 1, 31);
    // A day the month does not have, such as Feb 29 in 2023, shows as day 1 rather than a later
    // valid day.
    if (!QDate(year, month, day).isValid())
        day = 1;
    // Any hour above 24 is capped at 24, and 24 is then shown as 0, so hour 25 reads as 00.
    int hour = std::min<int>(w[2] & 0xFF, 24);
    if (hour == 24)
        hour = 0;
    const int minute = std::min<int>(w[2] >> 8, 59);
    // Word 3 is added as milliseconds to a time with zero seconds. QTime wraps past midnight:
    // 23:59 plus 65535 ms gives 00:00:05.535.
    const QTime time = QTime(hour, minute).addMSecs(w[3]);
    // %04d pads small years, so year 1 prints as 0001, as the decoder's own test expects.
    return QString::asprintf("Fault #%03d: [%s %02d, %04d at %s] ", number, months[month - 1], day, year,
                             qPrintable(time.toString(QStringLiteral("hh:mm:ss.zzz"))))
        + EventText(firmwareRow, w[4], w[5]);
}

// Each test starts its own simulator process and connects one rig to it. The cancel flag is shared
// with every read made through read().
class HistoryLink : public ::testing::Test {
protected:
    // Port 0 lets the simulator pick a free loopback port, which is then read back by name. The
    // motor is held stopped. The firmware row is chosen before the link opens, and a failed start
    // is reported and returned as false so the caller's ASSERT stops the test.
    bool start(const QStringList& extra)
    {
        QStringList args = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--motor"),
                            QStringLiteral("stopped")};
        args << extra;
        if (!sim.start(args)) {
            ADD_FAILURE() << qPrintable(sim.error());
            return false;
        }
        rig.selectFirmwareRow(13);
        return rig.openTcp(sim.port(QStringLiteral("tcp")));
    }
    // Reads from unit 247, starting at the event-log base that the project's signal table gives.
    EventHistoryRead read()
    {
        EventHistoryReader reader(rig.link.link());
        return reader.read(247, rig.project.signalTable.EventLogBase(), &cancel);
    }

    Sim sim;
    LinkRig rig;
    CancelFlag cancel{false};
};

TEST_F(HistoryLink, AFullHistoryDecodesToTheLinesOfItsRawRecords)
{
    ASSERT_TRUE(start({QStringLiteral("--history"), QStringLiteral("full")}));
    // The row is read back from the project after connecting. The same row feeds both the expected
    // lines and the decoder, so the text lookup matches.
    const int row = rig.project.state.FirmwareIndex;

    // The raw records, read register by register block.
    QStringList expected;
    // Record n starts at 2916 + 16n. The 64 records span registers 2916 to 3939, the range the
    // exception tests below refuse.
    for (int n = 0; n < 64; ++n) {
        std::vector<std::uint16_t> w(16);
        ASSERT_TRUE(rig.link.link().ReadHoldingRegisters(247, static_cast<std::uint16_t>(2916 + 16 * n), w));
        expected << expectedLine(n + 1, w, row);
    }
    expected << QStringLiteral("All events read.");

    std::vector<int> numbers;
    EventHistoryReader reader(rig.link.link());
    // The callback gets each record's 1-based number as it arrives, so the last call must be 64.
    reader.setRecordRead([&](int number, const EventRecord&) { numbers.push_back(number); });
    const EventHistoryRead h = reader.read(247, rig.project.signalTable.EventLogBase(), &cancel);
    EXPECT_EQ(h.outcome, EventHistoryRead::Outcome::Complete);
    ASSERT_EQ(h.records.size(), 64u);
    EXPECT_EQ(numbers.size(), 64u);
    EXPECT_EQ(numbers.back(), 64);
    // complete() decides whether the closing line is added.
    const QStringList lines = EventHistoryLines(h.records, row, h.complete());
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i;
    // The malformed records among them, spelled out.
    EXPECT_EQ(lines[0], QStringLiteral("Fault #001: [Jan 31, 2026 at 09:15:12.345] Overload trip"));
    EXPECT_EQ(lines[1], QStringLiteral("Fault #002: [Feb 29, 2024 at 23:59:59.999] Short circuit trip"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("at 00:30:00.500]")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("] <none>")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("] <none>")));
}

// Each history file line gives year, month<<8|day, minute<<8|hour, ms, type, code and values. The
// all-zero third line has type 0, which is no history type. The reading ends there as Complete, so
// the fourth record is never returned.
TEST_F(HistoryLink, TheRecordsAreTheSimulatorsOwnAndTheReadingStopsAtTheFirstUnknownType)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# year, month<<8|day, minute<<8|hour, ms, type, code, values\n"
            "2025 0x0305 0x2D0D 10250 7 22 84 86 85 4 4160 4158 4161 86\n"
            "2025 0x0304 0x0008 0 27 9\n"
            "0 0 0 0 0 0\n"
            "2025 0x0301 0x0008 0 7 23\n");
    f.close();
    ASSERT_TRUE(start({QStringLiteral("--history"), file}));
    const EventHistoryRead h = read();
    EXPECT_EQ(h.outcome, EventHistoryRead::Outcome::Complete);
    ASSERT_EQ(h.records.size(), 2u);
    EXPECT_EQ(EventHistoryLines(h.records, 13, true),
              (QStringList{QStringLiteral("Fault #001: [Mar 05, 2025 at 13:45:10.250] Overload trip"),
                           QStringLiteral("Fault #002: [Mar 04, 2025 at 08:00:00.000] Warm reboot"),
                           QStringLiteral("All events read.")}));
    // Words 6..13 in the units of the last-trip signals.
    EXPECT_EQ(EventValueText(rig.project.signalTable, h.records[0], 6).split(u' ').first(), QStringLiteral("84"));
}

// A history with no records still ends as Complete, so only the closing line is printed.
TEST_F(HistoryLink, AnEmptyHistoryIsJustTheClosingLine)
{
    ASSERT_TRUE(start({QStringLiteral("--history"), QStringLiteral("empty")}));
    const EventHistoryRead h = read();
    EXPECT_EQ(h.outcome, EventHistoryRead::Outcome::Complete);
    EXPECT_EQ(EventHistoryLines(h.records, 13, h.complete()), QStringList{QStringLiteral("All events read.")});
}

// Exception 2 over the whole record range means the starter has no history. The outcome counts as
// complete and arrives within 3 s, and no error window is raised.
TEST_F(HistoryLink, AnExceptionAnswerMeansNoHistoryAtOnce)
{
    ASSERT_TRUE(start({QStringLiteral("--fault"), QStringLiteral("exception=2@reg=2916-3939")}));
    QElapsedTimer t;
    t.start();
    const EventHistoryRead h = read();
    EXPECT_EQ(h.outcome, EventHistoryRead::Outcome::NoHistory);
    EXPECT_TRUE(h.records.empty());
    EXPECT_TRUE(h.complete());
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(rig.errors.shown.isEmpty()); // no error window for an expected answer
}

TEST_F(HistoryLink, ASilentStarterEndsTheReadingAfterBoundedAttempts)
{
    // Register 2948 is 2916 + 2 × 16, so the two records before it arrive. The reading must then
    // stop as Failed within 15 s instead of waiting for good.
    ASSERT_TRUE(start({QStringLiteral("--fault"), QStringLiteral("noanswer@reg=2948")})); // record 2 never answers
    QElapsedTimer t;
    t.start();
    const EventHistoryRead h = read();
    EXPECT_EQ(h.outcome, EventHistoryRead::Outcome::Failed);
    EXPECT_EQ(h.records.size(), 2u);
    EXPECT_LT(t.elapsed(), 15000);
}

TEST_F(HistoryLink, TheCancelFlagEndsTheReading)
{
    ASSERT_TRUE(start({QStringLiteral("--history"), QStringLiteral("full")}));
    EventHistoryReader reader(rig.link.link());
    // The flag is set inside the callback for record 10. Exactly ten records come back, so the
    // reader checks the flag after each callback and before asking for the next record.
    reader.setRecordRead([&](int number, const EventRecord&) {
        if (number == 10)
            cancel.store(true);
    });
    const EventHistoryRead h = reader.read(247, 2916, &cancel);
    EXPECT_EQ(h.outcome, EventHistoryRead::Outcome::Cancelled);
    EXPECT_EQ(h.records.size(), 10u);
}

TEST_F(HistoryLink, ZrvCliEventsPrintsTheLinesOrCsv)
{
    ASSERT_TRUE(start({QStringLiteral("--history"), QStringLiteral("full")}));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zrv.ini"));
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp")));
    // The ini path sits in the temporary folder, so the CLI reads no settings from the user's own
    // files.
    const CliResult text = runCli({QStringLiteral("events"), QStringLiteral("--link"), link}, ini);
    ASSERT_EQ(text.exitCode, 0) << qPrintable(text.err);
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    // 64 lines plus the closing line. The CSV output below has 65 rows too: a heading and 64
    // records, with no closing line.
    ASSERT_EQ(lines.size(), 65);
    EXPECT_EQ(lines[1], QStringLiteral("Fault #002: [Feb 29, 2024 at 23:59:59.999] Short circuit trip"));
    EXPECT_EQ(lines.last(), QStringLiteral("All events read."));

    const CliResult csv = runCli({QStringLiteral("events"), QStringLiteral("--csv"), QStringLiteral("--link"), link}, ini);
    ASSERT_EQ(csv.exitCode, 0) << qPrintable(csv.err);
    // CSV rows end in CR LF, while the plain text lines end in LF.
    const QStringList rows = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 65);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("No.,Date,Time,Event,Type,Code,Phase A Current")));
    // The date holds a comma, so it is quoted.
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("2,\"Feb 29, 2024\",23:59:59.999,Short circuit trip,7,24,")))
        << qPrintable(rows[2]);

    // The first simulator is stopped before a second one, refusing the whole record range, is
    // started on its own port.
    sim.stop();
    Sim refusing;
    ASSERT_TRUE(refusing.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                                QStringLiteral("exception=2@reg=2916-3939")}));
    const CliResult none = runCli({QStringLiteral("events"), QStringLiteral("--link"),
                                   QStringLiteral("tcp://127.0.0.1:%1").arg(refusing.port(QStringLiteral("tcp")))},
                                  ini);
    // Having no history is not an error: exit code 0, just the closing line on stdout, and the
    // reason on stderr.
    EXPECT_EQ(none.exitCode, 0) << qPrintable(none.err);
    EXPECT_EQ(none.out, QStringLiteral("All events read.\n"));
    EXPECT_TRUE(none.err.contains(QStringLiteral("no event history")));
}

// zrv-cli events --csv: plain numbers ("." and no grouping) in the value cells, the units in the
// headings; read back by Python's csv module, an RFC 4180 reader of its own.
TEST_F(HistoryLink, ZrvCliEventsCsvHoldsPlainNumbersWithUnitsInTheHeadings)
{
    QTemporaryDir dir;
    const QString historyFile = dir.filePath(QStringLiteral("history.txt"));
    {
        QFile f(historyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Word 2 of the first record, 0x0E0D, is minute 14 and hour 13. The value words 6 to 13
        // follow.
        f.write("2024 0x0305 0x0E0D 5000 7 22 4100 4120 4090 12 4160 4170 4150 82\n"
                "2024 0x0304 0x0000 0 27 9 95 96 97 0 415 416 417 100\n");
    }
    ASSERT_TRUE(start({QStringLiteral("--history"), historyFile}));
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("tcp")));
    const CliResult r = runCli({QStringLiteral("events"), QStringLiteral("--csv"), QStringLiteral("--link"), link},
                               dir.filePath(QStringLiteral("zrv.ini")));
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The output goes to a file so Python's csv reader can open it with newline=''. That way the
    // CR LF ends and the quoted commas are parsed by the module, not by this test.
    const QString csv = dir.filePath(QStringLiteral("events.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.out.toUtf8());
    }
    QProcess py;
    // Each row is printed with its cells joined by the 0x1F unit separator. Splitting on it here
    // recovers the cells even where they hold commas.
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                         QStringLiteral("import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')):"
                                                        " print('\\x1f'.join(r))"),
                                         csv});
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        GTEST_SKIP() << "python3 is not usable";
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << qPrintable(r.out);
    const QStringList head = lines[0].split(QChar(0x1f));
    // 14 columns: number, date, time, event, type and code, then the eight value words. A value's
    // column index equals its record word, so cells[f.word] picks its cell.
    ASSERT_EQ(head.size(), 14);
    EXPECT_EQ(head[6], QStringLiteral("Phase A Current [A]"));
    EXPECT_EQ(head[10], QStringLiteral("Phase A Voltage [V]"));

    // The values as the details window shows them, without grouping and units, are the cells.
    SignalTable& t = rig.project.signalTable;
    // The same two records as the history file above, as the register words the simulator sends.
    const EventRecord records[2] = {{2024, 0x0305, 0x0E0D, 5000, 7, 22, 4100, 4120, 4090, 12, 4160, 4170, 4150, 82},
                                    {2024, 0x0304, 0, 0, 27, 9, 95, 96, 97, 0, 415, 416, 417, 100}};
    // An optional minus sign, digits and an optional fraction with a point: no grouping and no
    // unit.
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    for (int i = 0; i < 2; ++i) {
        const QStringList cells = lines[i + 1].split(QChar(0x1f));
        ASSERT_EQ(cells.size(), 14) << qPrintable(lines[i + 1]);
        for (const EventValueField& f : EventValueFields()) {
            const QString cell = cells[f.word];
            EXPECT_TRUE(plain.match(cell).hasMatch()) << qPrintable(cell);
            QString shown = EventValueText(t, records[i], f.word);
            // Cuts the unit after the first space and removes grouping commas. Where there is no
            // space, indexOf gives -1 and left(-1) keeps the whole string.
            shown = shown.left(shown.indexOf(u' ')).remove(u',');
            EXPECT_EQ(cell, shown) << f.label;
        }
    }
    // 4100 appears as a plain 4100, with no grouping separator.
    EXPECT_EQ(lines[1].split(QChar(0x1f))[6], QStringLiteral("4100"));
}

} // namespace

// Trend files written by the recorder and read back in two passes: layout, splitting of
// long-term files, damaged lines, dates, and the older forms the reader accepts.
#include "file_header.h"
#include "scripted_prompter.h"
#include "trend_file_reader.h"
#include "trend_series.h"
#include "trend_test_support.h"

#include <QDir>
#include <ctime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

// Sets a file's modification time (the date the reader falls back on).
void setModified(const QString& file, const QDateTime& at)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
}

struct TrendFileTest : ::testing::Test {
    QTemporaryDir dir;
    Project project;
    FakeClock clock;
    ScriptedPrompter prompter;
    QString path(const QString& name) const { return dir.filePath(name); }

    bool read(const QString& file, TrendHeader& h, TrendData& d, ExportRing* ring = nullptr)
    {
        TrendFileReader reader(project.models, project.signalTable, &prompter);
        return reader.ReadTrendHeader(file, h) && reader.ReadTrendData(file, h, 1, h.dataLines, d, ring);
    }
    // Writes n records, one every stepMs, values counting up from first.
    void writeRecords(TrendFileWriter& w, int n, qint64 stepMs = 100, double first = 0)
    {
        TrendTriggerFlags trigger;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(w.WriteTrendRecord({fx(first + i), fx(4160), 0, 0, 0, 0}, trigger, scalingFor()),
                      TrendFileWriter::WriteResult::Written);
            clock.advanceMs(stepMs);
        }
    }
    QStringList trendFiles() const { return QDir(dir.path()).entryList({"*.ZRVO"}, QDir::Files, QDir::Name); }
};

TEST_F(TrendFileTest, RecordingIsWrittenInTheLayoutAndReadsBack)
{
    TrendFileWriter w(clock.clock());
    ASSERT_TRUE(w.BeginTrendFile(path("rec.TMP"), setupFor(project)));
    // The header alone, up to the empty line after the signal line, before any record.
    const QList<QByteArray> head = fileBytes(path("rec.TMP")).split('\n');
    ASSERT_GE(head.size(), 24);
    EXPECT_EQ(head[0], "[FILE INFO]\r");
    EXPECT_EQ(head[5], "Signal 1 : Phase A Current (IphaseA)\r");
    EXPECT_EQ(head[7], "Signal 3 : NOT USED\r") << "an unused channel carries the selector's text";
    EXPECT_EQ(head[10], "Signal 6 : NOT USED\r");
    EXPECT_EQ(head[12], "[STARTER TYPE]\r");
    EXPECT_EQ(head[20], "\r");
    EXPECT_EQ(head[21], "[TREND RECORDER SIGNALS ZRV]\r");
    EXPECT_EQ(head[23], "S1=PhsACur;S2=AvgVlt;S3=NotUsd;S4=NotUsd;S5=NotUsd;S6=NotUsd;\r");
    EXPECT_FALSE(fileBytes(path("rec.TMP")).contains("[TREND RECORDER DATA]"));

    writeRecords(w, 3, 250, 12.5);
    w.CloseTrendFile();
    const QByteArray bytes = fileBytes(path("rec.TMP"));
    EXPECT_TRUE(bytes.contains("\r\n\r\n[TREND RECORDER MIN SCALING]\r\n\r\nV1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;"
                               "V6=0.00;\r\n\r\n[TREND RECORDER MAX SCALING]\r\n\r\nZ1=500.00;Z2=4160.00;Z3=0.00;"));
    EXPECT_TRUE(bytes.contains("[TREND RECORDER UNITS]\r\n\r\nU1=A;U2=V;U3=;U4=;U5=;U6=;\r\n\r\n[TREND RECORDER DATA]\r\n"
                               "S1=   12.50;S2= 4160.00;S3=    0.00;S4=    0.00;S5=    0.00;S6=    0.00;TM=14:07:09:250;\r\n"));
    EXPECT_TRUE(bytes.endsWith("TM=14:07:09:750;\r\n"));
    EXPECT_EQ(bytes.count("[TREND RECORDER DATA]"), 1);

    TrendHeader h;
    TrendData d;
    ExportRing ring;
    ASSERT_TRUE(read(path("rec.TMP"), h, d, &ring)) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(h.dataLines, 3);
    EXPECT_TRUE(h.milliseconds);
    EXPECT_EQ(h.flashNumber, project.state.FlashNumber);
    EXPECT_EQ(h.headerDate, QDate(2024, 3, 5)) << "the header's date line is read back";
    EXPECT_EQ(h.channels[0].saveId, QStringLiteral("PhsACur"));
    EXPECT_EQ(h.channels[0].title, QStringLiteral("Phase A Current (IphaseA)"));
    EXPECT_EQ(h.channels[1].units, QStringLiteral("V"));
    EXPECT_EQ(h.channels[1].maximum, fx(4160));
    EXPECT_FALSE(h.hasSignal(2));
    EXPECT_EQ(h.skippedLines, 0);
    ASSERT_EQ(d.values[0].size(), 3u);
    EXPECT_TRUE(d.values[2].empty());
    EXPECT_DOUBLE_EQ(d.values[0][2], 14.5);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(d.msecs[0]), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)));
    EXPECT_EQ(d.msecs[2] - d.msecs[0], 500);
    ASSERT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.at(1).values[0], fx(13.5));
}

TEST_F(TrendFileTest, OrdinaryRecordingRefusesThe50001stRecord)
{
    TrendFileWriter w(clock.clock());
    ASSERT_TRUE(w.BeginTrendFile(path("rec.TMP"), setupFor(project)));
    writeRecords(w, kTrendMaxRecords, 1);
    TrendTriggerFlags trigger;
    EXPECT_EQ(w.WriteTrendRecord({}, trigger, scalingFor()), TrendFileWriter::WriteResult::Full);
    w.CloseTrendFile();
    TrendHeader h;
    TrendFileReader reader(project.models, project.signalTable, &prompter);
    ASSERT_TRUE(reader.ReadTrendHeader(path("rec.TMP"), h));
    EXPECT_EQ(h.dataLines, kTrendMaxRecords);
}

TEST_F(TrendFileTest, LongTermFilesAreCutAtTheirFiftyThousandthRecord)
{
    TrendFileWriter w(clock.clock());
    w.setLongTerm(true, path("Pump.ZRVO"), kLongTermBufferFull);
    ASSERT_TRUE(w.BeginTrendFile(w.LongTermFileName(), setupFor(project)));
    EXPECT_EQ(w.path(), path("Pump.2024_03_05__14_07_09.ZRVO"));
    writeRecords(w, kTrendMaxRecords + 1, 1);
    w.CloseTrendFile();
    ASSERT_EQ(w.filesBegun().size(), 2);
    TrendFileReader reader(project.models, project.signalTable, &prompter);
    TrendHeader h;
    ASSERT_TRUE(reader.ReadTrendHeader(w.filesBegun()[0], h));
    EXPECT_EQ(h.dataLines, kTrendMaxRecords) << "playback reads 50,000 lines of a file";
    ASSERT_TRUE(reader.ReadTrendHeader(w.filesBegun()[1], h));
    EXPECT_EQ(h.dataLines, 1);
    EXPECT_EQ(w.filesBegun()[1], path("Pump.2024_03_05__14_07_59.ZRVO"));
}

TEST_F(TrendFileTest, LongTermIntervalEndsAFileWithTheFirstRecordPastIt)
{
    TrendFileWriter w(clock.clock());
    w.setLongTerm(true, path("Pump"), 2); // "10 minutes has elapsed"
    ASSERT_TRUE(w.BeginTrendFile(w.LongTermFileName(), setupFor(project)));
    writeRecords(w, 1, 10 * 60 * 1000 - 1);
    writeRecords(w, 1, 1);
    EXPECT_EQ(w.filesBegun().size(), 1) << "9:59.999 is not yet the interval";
    writeRecords(w, 1);
    ASSERT_EQ(w.filesBegun().size(), 2) << "the record at 10:00 is the old file's last";
    writeRecords(w, 1);
    w.CloseTrendFile();
    TrendFileReader reader(project.models, project.signalTable, &prompter);
    TrendHeader h;
    ASSERT_TRUE(reader.ReadTrendHeader(w.filesBegun()[0], h));
    EXPECT_EQ(h.dataLines, 3);
    ASSERT_TRUE(reader.ReadTrendHeader(w.filesBegun()[1], h));
    EXPECT_EQ(h.dataLines, 1);
    EXPECT_EQ(LongTermIntervalMs(13), 24LL * 3600 * 1000 - 1);
    EXPECT_EQ(LongTermIntervalMs(7), 3600LL * 1000);
}

TEST_F(TrendFileTest, TriggerEpisodesStartNewFilesAndNeverReplaceOne)
{
    TrendFileWriter w(clock.clock());
    w.setLongTerm(true, path("Pump.ZRVO"), kLongTermTriggered);
    ASSERT_TRUE(w.BeginTrendFile(w.LongTermFileName(), setupFor(project)));
    // A file of that name from elsewhere is left alone.
    const QString foreign = path("Pump.2024_03_05__14_07_09_2.ZRVO");
    ASSERT_TRUE(writeFile(foreign, "not ours"));

    TrendTriggerFlags trigger; // "before" is set at start: the first episode stays
    auto record = [&](bool holds) {
        trigger.now = holds;
        if (!holds)
            trigger.before = false; // the loop clears both flags while the trigger does not hold
        EXPECT_EQ(w.WriteTrendRecord({}, trigger, scalingFor()), TrendFileWriter::WriteResult::Written);
        clock.advanceMs(100);
    };
    record(true);
    record(true);
    EXPECT_EQ(w.filesBegun().size(), 1);
    record(false);
    record(true); // second episode, within the same second: a new file, not the old name
    EXPECT_EQ(w.filesBegun().size(), 2);
    record(true);
    record(false);
    record(true); // third episode: its one record in a file of its own
    w.CloseTrendFile();
    ASSERT_EQ(w.filesBegun().size(), 3);
    EXPECT_EQ(fileBytes(foreign), "not ours");
    EXPECT_EQ(w.filesBegun()[1], path("Pump.2024_03_05__14_07_09_3.ZRVO"));
    TrendFileReader reader(project.models, project.signalTable, &prompter);
    TrendHeader h;
    // Each file holds its own episode, from its first record on.
    const int expected[] = {3, 3, 1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(reader.ReadTrendHeader(w.filesBegun()[i], h));
        EXPECT_EQ(h.dataLines, expected[i]) << i;
    }

    // A trigger that does not hold at the start: its first episode goes into the file begun at
    // Rec. On, which is not left empty.
    TrendFileWriter late(clock.clock());
    late.setLongTerm(true, path("Fan.ZRVO"), kLongTermTriggered);
    ASSERT_TRUE(late.BeginTrendFile(late.LongTermFileName(), setupFor(project)));
    TrendTriggerFlags held{true, false};
    EXPECT_EQ(late.WriteTrendRecord({}, held, scalingFor()), TrendFileWriter::WriteResult::Written);
    late.CloseTrendFile();
    ASSERT_EQ(late.filesBegun().size(), 1);
    ASSERT_TRUE(reader.ReadTrendHeader(late.filesBegun()[0], h));
    EXPECT_EQ(h.dataLines, 1);
}

TEST_F(TrendFileTest, DamagedLinesAreSkippedAndCounted)
{
    const QString good = TrendDataLine({fx(1), fx(2), 0, 0, 0, 0}, QTime(10, 0, 0, 0));
    QStringList lines = handHeader(project);
    for (int i = 0; i < 5; ++i)
        lines << TrendDataLine({fx(i), fx(2), 0, 0, 0, 0}, QTime(10, 0, i, 0));
    lines[lines.size() - 3] = good.left(30) + "garbage" + good.mid(37); // a bad line in the middle
    QByteArray bytes = crlfLines(lines);
    bytes += good.left(50).toLatin1();     // the line being written when the power went
    bytes += QByteArray(4096, '\0');       // and the blocks the disk had not filled
    ASSERT_TRUE(writeFile(path("cut.ZRVO"), bytes));

    TrendHeader h;
    TrendData d;
    ASSERT_TRUE(read(path("cut.ZRVO"), h, d));
    EXPECT_EQ(h.dataLines, 4);
    EXPECT_EQ(h.skippedLines, 2);
    ASSERT_EQ(h.skippedLineNumbers.size(), 2u);
    EXPECT_EQ(h.skippedLineNumbers[0], lines.size() - 2);
    EXPECT_EQ(h.skippedLineNumbers[1], lines.size() + 1);
    ASSERT_EQ(d.values[0].size(), 4u);
    EXPECT_DOUBLE_EQ(d.values[0][3], 4);
    // The trace breaks where the line is missing (before the third sample), not after the last.
    EXPECT_EQ(d.gaps, std::vector<std::size_t>{2});
    EXPECT_TRUE(prompter.messages.empty()) << prompter.texts().join('|').toStdString();
}

// A damaged scaling, scale-active or units line is the file's error, with the line number, not a
// full scale of 0 that would draw every trace flat.
// The header pass keeps the data lines it parsed, and the data pass builds from them: it must
// give exactly what reading the file again gives, for any range of lines, with damaged lines,
// lines without milliseconds or without a time, a clock set back and midnight; and a file that
// changed after the header pass is read again.
TEST_F(TrendFileTest, DataFromTheKeptLinesEqualsDataReadAgain)
{
    QStringList lines = handHeader(project);
    const int begin = static_cast<int>(lines.size());
    for (int i = 0; i < 40; ++i)
        lines << TrendDataLine({fx(i * 1.25), fx(-i), 0, 0, 0, fx(i % 7)}, QTime(23, 59, 50).addMSecs(i * 400));
    lines[begin + 3] = lines[begin + 3].left(30) + "garbage" + lines[begin + 3].mid(37);
    lines[begin + 5] = lines[begin + 5].left(72);                                  // no time
    lines[begin + 8] = lines[begin + 8].left(75) + "23:59:53;";                    // seconds only
    lines[begin + 12] = TrendDataLine({fx(7), 0, 0, 0, 0, 0}, QTime(22, 59, 0));   // clock set back
    lines.insert(begin + 20, QString());
    lines.insert(begin + 21, QStringLiteral("[NOT A SECTION]"));
    lines[begin + 30] = QString(lines[begin + 30]).replace(40, 1, QChar(0));
    const QByteArray bytes = crlfLines(lines);
    ASSERT_TRUE(writeFile(path("mix.ZRVO"), bytes));

    auto expectSame = [](const TrendData& a, const ExportRing& ra, const TrendData& b, const ExportRing& rb) {
        EXPECT_EQ(a.msecs, b.msecs);
        for (std::size_t k = 0; k < kTrendChannels; ++k)
            EXPECT_EQ(a.values[k], b.values[k]) << k;
        EXPECT_EQ(a.gaps, b.gaps);
        EXPECT_EQ(a.clockStepsBack, b.clockStepsBack);
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.firstMsecs, b.firstMsecs);
        EXPECT_EQ(a.lastMsecs, b.lastMsecs);
        ASSERT_EQ(ra.count(), rb.count());
        for (int i = 0; i < ra.count(); ++i) {
            EXPECT_EQ(ra.at(i).time, rb.at(i).time) << i;
            EXPECT_EQ(ra.at(i).time.offsetFromUtc(), rb.at(i).time.offsetFromUtc()) << i;
            EXPECT_EQ(ra.at(i).values, rb.at(i).values) << i;
        }
    };
    TrendFileReader reader(project.models, project.signalTable, nullptr);
    TrendHeader kept, fromBytes;
    ASSERT_TRUE(reader.ReadTrendHeader(path("mix.ZRVO"), kept));
    ASSERT_TRUE(reader.ReadTrendHeader(bytes, fromBytes));
    ASSERT_TRUE(kept.parsedLines && fromBytes.parsedLines);
    EXPECT_EQ(kept.dataLines, 38);
    EXPECT_EQ(kept.skippedLines, 3);
    TrendHeader again = kept, againBytes = fromBytes;
    again.parsedLines.reset();
    againBytes.parsedLines.reset();
    againBytes.fileDate = kept.fileDate; // bytes have no file date: the same day for both

    const std::pair<int, int> ranges[] = {{1, 38}, {1, 100}, {4, 30}, {13, 13}, {0, 5}, {39, 50}, {10, 3}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE(testing::Message() << "lines " << first << ".." << last);
        TrendData a, b;
        ExportRing ra(16), rb(16);
        ASSERT_EQ(reader.ReadTrendData(path("mix.ZRVO"), kept, first, last, a, &ra),
                  reader.ReadTrendData(path("mix.ZRVO"), again, first, last, b, &rb));
        expectSame(a, ra, b, rb);
        fromBytes.fileDate = kept.fileDate;
        TrendData c, d;
        ExportRing rc(16), rd(16);
        ASSERT_EQ(reader.ReadTrendData(bytes, fromBytes, first, last, c, &rc),
                  reader.ReadTrendData(bytes, againBytes, first, last, d, &rd));
        expectSame(c, rc, d, rd);
        expectSame(a, ra, c, rc);
    }
    TrendData whole;
    ASSERT_TRUE(reader.ReadTrendData(path("mix.ZRVO"), kept, 1, kept.dataLines, whole));
    EXPECT_EQ(whole.clockStepsBack, 1);
    EXPECT_EQ(whole.gaps.size(), 3u);

    // Changed since the header pass (same size, a later time): the file is what counts.
    QByteArray changed = bytes;
    changed.replace("S1=    0.00;S2=    0.00;", "S1=  999.00;S2=    0.00;");
    ASSERT_EQ(changed.size(), bytes.size());
    ASSERT_TRUE(writeFile(path("mix.ZRVO"), changed));
    setModified(path("mix.ZRVO"), QDateTime::currentDateTime().addSecs(60));
    TrendData after;
    ASSERT_TRUE(reader.ReadTrendData(path("mix.ZRVO"), kept, 1, kept.dataLines, after));
    EXPECT_NE(std::find(after.values[0].begin(), after.values[0].end(), 999.0), after.values[0].end());
}

// The progress of a data pass is told once per percentage, in order, up to 100; an abort stops
// the pass and leaves the trace it was to be appended to as it was. Each sample keeps the values of
// the line its time came from, also where a clock set back had the samples sorted, and so does
// the export row beside it.
TEST_F(TrendFileTest, ProgressAbortAndSortedSamplesKeepTheirLines)
{
    QStringList lines = handHeader(project);
    const int begin = static_cast<int>(lines.size());
    for (int i = 0; i < 250; ++i)
        lines << TrendDataLine({fx(i), fx(-2 * i), 0, 0, 0, fx(i % 7)}, QTime(10, 0).addMSecs(i * 100));
    lines[begin + 100] = TrendDataLine({fx(1000), fx(-2000), 0, 0, 0, 0}, QTime(9, 59, 0)); // clock set back
    ASSERT_TRUE(writeFile(path("steps.ZRVO"), crlfLines(lines)));

    TrendFileReader reader(project.models, project.signalTable, nullptr);
    std::vector<int> told;
    reader.setProgress([&](int p) {
        told.push_back(p);
        return true;
    });
    TrendHeader h;
    ASSERT_TRUE(reader.ReadTrendHeader(path("steps.ZRVO"), h));
    EXPECT_FALSE(told.empty()) << "the header pass looks for an abort";
    EXPECT_EQ(std::count(told.begin(), told.end(), -1), static_cast<std::ptrdiff_t>(told.size()));
    told.clear();
    TrendData d;
    ExportRing ring(300);
    ASSERT_TRUE(reader.ReadTrendData(path("steps.ZRVO"), h, 1, h.dataLines, d, &ring));
    std::vector<int> percentages;
    for (int i = 1; i <= 250; ++i)
        if (const int p = static_cast<int>(std::lround(100.0 * i / 250)); percentages.empty() || percentages.back() != p)
            percentages.push_back(p);
    EXPECT_EQ(told, percentages);

    ASSERT_EQ(d.lines, 250);
    EXPECT_EQ(d.clockStepsBack, 1);
    ASSERT_TRUE(std::is_sorted(d.msecs.begin(), d.msecs.end()));
    const qint64 ten = QDateTime(h.startDate(), QTime(10, 0)).toMSecsSinceEpoch();
    ASSERT_EQ(ring.count(), 250);
    for (std::size_t j = 0; j < 250; ++j) {
        const qint64 line = j == 0 ? 1000 : (d.msecs[j] - ten) / 100; // the set-back line sorts first
        EXPECT_EQ(d.values[0][j], static_cast<double>(line)) << j;
        EXPECT_EQ(d.values[1][j], -2.0 * static_cast<double>(line)) << j;
        const ExportRow row = ring.at(static_cast<int>(j));
        EXPECT_EQ(row.time.toMSecsSinceEpoch(), d.msecs[j]) << j;
        EXPECT_EQ(row.values[0], fx(static_cast<double>(line))) << j;
    }
    EXPECT_EQ(d.msecs[0], QDateTime(h.startDate(), QTime(9, 59)).toMSecsSinceEpoch());

    // Aborted at 40 %, appending the file again: the trace is the file's once, as before.
    const TrendData before = d;
    reader.setProgress([](int p) { return p < 40; });
    EXPECT_FALSE(reader.AppendTrendData(path("steps.ZRVO"), h, 1, h.dataLines, d));
    EXPECT_EQ(d.msecs, before.msecs);
    for (std::size_t k = 0; k < kTrendChannels; ++k)
        EXPECT_EQ(d.values[k], before.values[k]) << k;
    EXPECT_EQ(d.lines, before.lines);
    EXPECT_EQ(d.clockStepsBack, before.clockStepsBack);
}

TEST_F(TrendFileTest, DamagedScalingAndUnitLinesFailWithTheirMessages)
{
    const QStringList good = handHeader(project);
    const int minLine = static_cast<int>(good.indexOf("V1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;V6=0.00;"));
    const int maxLine = static_cast<int>(good.indexOf("Z1=500.00;Z2=4160.00;Z3=0.00;Z4=0.00;Z5=0.00;Z6=0.00;"));
    const int unitLine = static_cast<int>(good.indexOf("U1=A;U2=V;U3=;U4=;U5=;U6=;"));
    ASSERT_GT(minLine, 0);
    const struct {
        int index;
        QString line;
        QString message;
    } cases[] = {
        {maxLine, QStringLiteral("Z1=5%1.00;Z2=4160.00;Z3=0.00;Z4=0.00;Z5=0.00;Z6=0.00;").arg(QChar(0)), trendmsg::MaxScalingLineError},
        {maxLine, "Z1=five;Z2=4160.00;Z3=0.00;Z4=0.00;Z5=0.00;Z6=0.00;", trendmsg::MaxScalingLineError},
        {maxLine, "Z1=500.00;Z2=4160.00;Z3=0.00;", trendmsg::MaxScalingLineError},
        {minLine, "V1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;V6=0.0?;", trendmsg::MinScalingLineError},
        {unitLine, QStringLiteral("U1=A;U2=%1;U3=;U4=;U5=;U6=;").arg(QChar(0)), trendmsg::UnitLineError},
        {unitLine, "U1=A;U2=V;", trendmsg::UnitLineError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QStringList lines = good;
        lines[c.index] = c.line;
        lines << TrendDataLine({fx(1), fx(2)}, QTime(10, 0));
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += l.toLatin1() + "\r\n";
        ASSERT_TRUE(writeFile(path("scale.ZRVO"), bytes));
        ScriptedPrompter p;
        TrendFileReader reader(project.models, project.signalTable, &p);
        TrendHeader h;
        EXPECT_FALSE(reader.ReadTrendHeader(path("scale.ZRVO"), h));
        EXPECT_EQ(p.texts(), QStringList{c.message + QString::number(c.index + 1) + "!"});
    }
    // An empty value is 0, as before; the values sections take the catalogue's numbers anyway.
    QStringList lines = good;
    lines[minLine] = "V1=;V2=0.00;V3=0.00;V4=0.00;V5=0.00;V6=0.00;";
    ASSERT_TRUE(writeFile(path("scale.ZRVO"), crlfLines(lines)));
    TrendFileReader reader(project.models, project.signalTable, &prompter);
    TrendHeader h;
    EXPECT_TRUE(reader.ReadTrendHeader(path("scale.ZRVO"), h)) << prompter.texts().join('|').toStdString();

    // A scale-active line with a letter where its number belongs.
    lines = good;
    const int before = minLine - 2; // "[TREND RECORDER MIN SCALING]"
    lines.insert(before, "");
    lines.insert(before, "C1=0;C2=x;C3=0;C4=0;C5=0;C6=0;");
    lines.insert(before, "[TREND RECORDER SCALE ACTIVE]");
    ASSERT_TRUE(writeFile(path("scale.ZRVO"), crlfLines(lines)));
    ScriptedPrompter p;
    TrendFileReader active(project.models, project.signalTable, &p);
    EXPECT_FALSE(active.ReadTrendHeader(path("scale.ZRVO"), h));
    EXPECT_EQ(p.texts(), QStringList{trendmsg::ScaleActiveLineError + QString::number(before + 2) + "!"});
}

// Identifiers of the signal line: a legacy number names a row by its LegacyIndex; short junk
// ("-1", "xx") names nothing and leaves the channel as it was; "Kw" is kW's own identifier.
TEST_F(TrendFileTest, ShortIdentifiersAreLegacyNumbersOnlyWhenTheyAreNumbers)
{
    const SignalTable& t = project.signalTable;
    int kw = 0;
    for (int n = 1; n <= t.count(); ++n)
        if (t.row(n)->SaveId == QStringLiteral("Kw"))
            kw = n;
    ASSERT_GT(kw, 0);
    QStringList lines = handHeader(project, "S1=-1;S2=xx;S3=kw;S4=12;S5=NotUsd;S6=NotUsd;");
    lines << TrendDataLine({}, QTime(10, 0));
    ASSERT_TRUE(writeFile(path("ids.ZRVO"), crlfLines(lines)));
    TrendFileReader reader(project.models, project.signalTable, &prompter);
    reader.setInitialRows({5, 6, 0, 0, 0, 0});
    TrendHeader h;
    ASSERT_TRUE(reader.ReadTrendHeader(path("ids.ZRVO"), h)) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(h.channels[0].row, 5);
    EXPECT_EQ(h.channels[1].row, 6);
    EXPECT_EQ(h.channels[2].row, kw);
    EXPECT_EQ(t.row(h.channels[3].row)->LegacyIndex, 12);
}

TEST_F(TrendFileTest, DatesComeFromTheHeaderAndAdvanceOnlyAtMidnight)
{
    QStringList lines = handHeader(project);
    lines << TrendDataLine({fx(1)}, QTime(23, 59, 59, 900)) << TrendDataLine({fx(2)}, QTime(0, 0, 0, 100))
          << TrendDataLine({fx(3)}, QTime(10, 0, 0, 0))
          << TrendDataLine({fx(4)}, QTime(9, 0, 0, 0)) // the clock set back an hour
          << TrendDataLine({fx(5)}, QTime(9, 30, 0, 0));
    ASSERT_TRUE(writeFile(path("night.ZRVO"), crlfLines(lines)));
    TrendHeader h;
    TrendData d;
    ExportRing ring;
    ASSERT_TRUE(read(path("night.ZRVO"), h, d, &ring));
    const std::vector<qint64>& t = d.msecs;
    ASSERT_EQ(t.size(), 5u);
    auto at = [](int day, QTime time) { return QDateTime(QDate(2024, 3, day), time).toMSecsSinceEpoch(); };
    EXPECT_EQ(t[0], at(5, QTime(23, 59, 59, 900)));
    EXPECT_EQ(t[1], at(6, QTime(0, 0, 0, 100)));
    // Samples come time-sorted; the step back stays on the same day.
    EXPECT_EQ(t[2], at(6, QTime(9, 0)));
    EXPECT_EQ(t[3], at(6, QTime(9, 30)));
    EXPECT_EQ(t[4], at(6, QTime(10, 0)));
    EXPECT_DOUBLE_EQ(d.values[0][2], 4);
    EXPECT_EQ(d.clockStepsBack, 1);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    // The export rows keep each line's values with its own time.
    ASSERT_EQ(ring.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ring.at(i).time.toMSecsSinceEpoch(), t[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(ring.at(i).values[0], fx(d.values[0][static_cast<std::size_t>(i)])) << i;
    }
}

TEST_F(TrendFileTest, OlderFormsAreRead)
{
    // Values sections (limits from the catalogue), scale-active, a legacy signal number, an
    // unknown identifier, "[INFO]" and "[CONTROL MODE]", lines without milliseconds.
    QStringList lines = {"[FILE INFO]", "", "DATE       : 05/03/2024", "[CONTROL MODE]", "", "VECTOR CONTROL", "",
                         "[STARTER TYPE]", "", project.models.modelName(project.state.ModelNumber), "", "[FLASH NO.]",
                         "", QString::number(project.state.FlashNumber), "", "[INFO]", "first note", "  second", "",
                         "[TREND RECORDER SIGNALS ZRV]", "", "S1=12;S2=Unknown;S3=AvgCur;", "",
                         "[TREND RECORDER MIN VALUES]", "", "M1=5.00;M2=5.00;M3=5.00;M4=5.00;M5=5.00;M6=5.00;", "",
                         "[TREND RECORDER MAX VALUES]", "", "A1=5.00;A2=5.00;A3=5.00;A4=5.00;A5=5.00;A6=5.00;", "",
                         "[TREND RECORDER SCALE ACTIVE]", "", "C1=0;C2=0;C3=1;C4=0;C5=0;C6=0;", "",
                         "[TREND RECORDER UNITS]", "", "U1=x;U2=y;U3=z;U4=;U5=;U6=;", "", "[TREND RECORDER DATA]"};
    const QString line = TrendDataLine({fx(1), fx(2), fx(3), 0, 0, 0}, QTime());
    lines << line.left(75) + "08:15:30;" << line.left(75) + "08:15:31;" << line.left(75) + "08:15:32;";
    ASSERT_TRUE(writeFile(path("old.ZRVO"), crlfLines(lines)));
    // "05/03/2024" may be either day: the file's modification day dates it.
    setModified(path("old.ZRVO"), QDateTime(QDate(2024, 3, 5), QTime(23, 0)));

    TrendFileReader reader(project.models, project.signalTable, &prompter);
    reader.setInitialRows({0, 9, 0, 0, 0, 0});
    prompter.answer(mbYes); // "This trend file contains special scaling ..."
    TrendHeader h;
    ASSERT_TRUE(reader.ReadTrendHeader(path("old.ZRVO"), h)) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(prompter.texts(), QStringList{trendmsg::SpecialScalingQuestion});
    EXPECT_TRUE(h.activateSpecialScaling);
    EXPECT_EQ(h.skippedLines, 0);
    EXPECT_TRUE(h.channels[2].specialScaling);
    EXPECT_FALSE(h.milliseconds);
    EXPECT_EQ(h.infoLines, (QStringList{"first note", "  second", ""}));
    const SignalTable& t = project.signalTable;
    EXPECT_EQ(t.row(h.channels[0].row)->LegacyIndex, 12);
    EXPECT_EQ(h.channels[1].row, 9) << "an unknown identifier leaves the channel as it was";
    EXPECT_EQ(t.row(h.channels[2].row)->SaveId, QStringLiteral("AvgCur"));
    EXPECT_EQ(h.channels[2].maximum, project.signalTable.SignalMaximum(h.channels[2].row));
    EXPECT_EQ(h.channels[2].units, QStringLiteral("A")) << "the catalogue's units with the values sections";

    TrendData d;
    ASSERT_TRUE(reader.ReadTrendData(path("old.ZRVO"), h, 1, h.dataLines, d));
    ASSERT_EQ(d.msecs.size(), 3u);
    // One line every millionth of a day from the first line's time.
    EXPECT_EQ(d.msecs[0], QDateTime(QDate(2024, 3, 5), QTime(8, 15, 30)).toMSecsSinceEpoch());
    EXPECT_EQ(d.msecs[2] - d.msecs[0], 172);
}

TEST_F(TrendFileTest, HeaderFaultsFailWithTheirMessages)
{
    const QString model = project.models.modelName(project.state.ModelNumber);
    const QString flash = QString::number(project.state.FlashNumber);
    const struct {
        QStringList lines;
        QStringList messages;
    } cases[] = {
        {{"[STARTER TYPE]", model, "[TREND RECORDER SIGNALS ZRV]", "S1=PhsACur;", "[FLASH NO.]", flash},
         {trendmsg::FlashBeforeSection, trendmsg::SignalsBeforeData}},
        {{"[FLASH NO.]", flash, "[TREND RECORDER SIGNALS ZRV]", "S1=PhsACur;"}, {trendmsg::ZrvTypeBeforeSection, trendmsg::SignalsBeforeData}},
        {{"[STARTER TYPE]", model, "[FLASH NO.]", flash, "[TREND RECORDER DATA]"}, {trendmsg::SignalsBeforeData}},
        {{"[STARTER TYPE]", "NO SUCH MODEL"}, {trendmsg::ZrvTypeLineError}},
        {{"[FLASH NO.]", "1234567"}, {trendmsg::FlashLineError}},
        {{"[FLASH NO.]", flash}, {trendmsg::ZrvTypeMissing}},
        {{"[STARTER TYPE]", model}, {trendmsg::FirmwareMissing}},
        {{"[STARTER TYPE]", model, "[FLASH NO.]", flash}, {trendmsg::SignalsMissing}},
        {{"[STARTER TYPE]", model, "[FLASH NO.]", flash, "[TREND RECORDER SIGNALS ZRV]", "S9=PhsACur;"},
         {trendmsg::SignalLineError + "6!"}},
    };
    for (const auto& c : cases) {
        ScriptedPrompter p;
        TrendFileReader reader(project.models, project.signalTable, &p);
        TrendHeader h;
        ASSERT_TRUE(writeFile(path("bad.ZRVO"), crlfLines(c.lines)));
        EXPECT_FALSE(reader.ReadTrendHeader(path("bad.ZRVO"), h)) << c.lines.join('|').toStdString();
        EXPECT_EQ(p.texts(), c.messages) << c.lines.join('|').toStdString();
    }
}

TEST_F(TrendFileTest, HeaderDatesAreTakenOnlyWhenTheyNameOneDay)
{
    const struct {
        const char* text;
        QDate date; // invalid: no date
    } cases[] = {
        {" 2024-03-05 ", QDate(2024, 3, 5)}, {"2024/3/5", QDate(2024, 3, 5)},   {"2024.03.05", QDate(2024, 3, 5)},
        {"31/12/2024", QDate(2024, 12, 31)}, {"12/31/2024", QDate(2024, 12, 31)}, {"13.03.24", QDate(2024, 3, 13)},
        {"05/05/2024", QDate(2024, 5, 5)},   {"5 Mar 2024", QDate(2024, 3, 5)},   {"Mar 5, 2024", QDate(2024, 3, 5)},
        {"05-MAR-24", QDate(2024, 3, 5)},    {"31/12/99", QDate(1999, 12, 31)},
        // Either order is a date: which one the writing machine used is not known.
        {"3/5/2024", {}}, {"03/05/2024", {}}, {"3/5/24", {}}, {"05.03.2024", {}},
        // Not dates at all.
        {"yesterday", {}}, {"", {}}, {"31/02/2024", {}}, {"2024-13-01", {}}, {"1/2/3/4", {}}, {"32/1/2024", {}},
        {"12/13/123", {}}, {"Foo 5, 2024", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHeaderDate(QString::fromLatin1(c.text)), c.date) << c.text;
}

// One rule dates the lines on every path: the name of a long-term file, else a header date that
// names one day, else the modification day; a single file and a series give the same times.
TEST_F(TrendFileTest, OneRuleDatesTheLinesOfAFile)
{
    const QDateTime modified(QDate(2024, 3, 9), QTime(12, 0));
    const struct {
        const char* name;
        const char* headerDate;
        QDate expected;
    } cases[] = {
        {"Pump.2024_03_05__14_07_09.ZRVO", "3/5/2024", QDate(2024, 3, 5)},   // the name, whatever the header
        {"Pump.2024_03_05__14_07_10.ZRVO", "2024-07-01", QDate(2024, 3, 5)}, // the name is exact
        {"plain.ZRVO", "2024-07-01", QDate(2024, 7, 1)},                      // an unambiguous header
        {"plain.ZRVO", "13/07/2024", QDate(2024, 7, 13)},
        {"plain.ZRVO", "03/05/2024", modified.date()},                        // ambiguous: the file's day
        {"plain.ZRVO", "05.03.2024", modified.date()},
        {"plain.ZRVO", "", modified.date()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.headerDate);
        QStringList lines = handHeader(project);
        lines[3] = QStringLiteral("DATE       : ") + QString::fromLatin1(c.headerDate);
        lines << TrendDataLine({fx(1)}, QTime(14, 7, 9, 500));
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(file, crlfLines(lines)));
        setModified(file, modified);
        EXPECT_EQ(TrendFileDate(file, ParseHeaderDate(QString::fromLatin1(c.headerDate))), c.expected);

        TrendHeader h;
        TrendData d;
        ExportRing ring;
        ASSERT_TRUE(read(file, h, d, &ring));
        ASSERT_EQ(d.msecs.size(), 1u);
        const QDateTime expected(c.expected, QTime(14, 7, 9, 500));
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(d.msecs[0]), expected);
        EXPECT_EQ(ring.at(0).time, expected) << "the CSV export's rows";

        TrendSeriesReader series(project.models, project.signalTable);
        TrendData s;
        ASSERT_TRUE(series.read({file}, h, s));
        EXPECT_EQ(s.msecs, d.msecs) << "the same file read as a series";
        QFile::remove(file);
    }
}

} // namespace

namespace {

// A night when the clocks go forward (Berlin, 31 March 2024, 02:00 -> 03:00): the samples keep
// the times their lines carry, on the chart's time axis and in the export rows.
TEST_F(TrendFileTest, LinesKeepTheirClockTimesAcrossADaylightSavingChange)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QStringList lines = handHeader(project);
    lines[3] = "DATE       : 2024-03-31";
    const QTime times[] = {QTime(0, 10), QTime(1, 44, 59, 999), QTime(1, 59, 59, 500), QTime(3, 0, 0, 0),
                           QTime(3, 15, 0, 1), QTime(23, 59)};
    for (const QTime& t : times)
        lines << TrendDataLine({fx(1)}, t);
    ASSERT_TRUE(writeFile(path("spring.ZRVO"), crlfLines(lines)));
    TrendHeader h;
    TrendData d;
    ExportRing ring;
    const bool ok = read(path("spring.ZRVO"), h, d, &ring);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ring.count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ring.at(i).time.time(), times[i]);
        EXPECT_EQ(ring.at(i).time.date(), QDate(2024, 3, 31));
        EXPECT_EQ(ring.at(i).time.toMSecsSinceEpoch(), d.msecs[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(d.msecs[3] - d.msecs[2], 500) << "02:00 to 03:00 does not exist that night";
    EXPECT_EQ(d.msecs[5] - d.msecs[0], (23 * 60 + 49) * 60 * 1000 - 3600 * 1000);
    tzset();
}

} // namespace

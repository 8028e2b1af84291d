// Long-term series read as one recording: the names the writer gives the files, finding the
// files of one base name in the order they were begun, and reading them into one time axis
// across midnight, with files of other signals left out and the read abortable.
#include "trend_series.h"
#include "trend_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

TEST(TrendSeriesName, NamesOfTheWriterAreRecognised)
{
    struct Case {
        const char* name;
        bool valid;
        QDateTime begun;
        int number;
    };
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    const Case cases[] = {
        {"Pump.2024_03_05__14_07_09.ZRVO", true, t, 1},
        {"Pump.2024_03_05__14_07_09_2.ZRVO", true, t, 2},
        {"Pump.2024_03_05__14_07_09.zrvo", true, t, 1},
        {"night.run.2024_03_05__14_07_09.ZRVO", true, t, 1},
        {"Pump.2024_13_05__14_07_09.ZRVO", false, {}, 1}, // no 13th month
        {"Pump.2024_03_05__25_07_09.ZRVO", false, {}, 1},
        {"Pump.2024_03_05_14_07_09.ZRVO", false, {}, 1},
        {"Pump.ZRVO", false, {}, 1},
        {"Pump.2024_03_05__14_07_09.ZRVS", false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrendSeriesName n = ParseTrendSeriesName(QStringLiteral("/data/") + QString::fromLatin1(c.name));
        EXPECT_EQ(n.valid, c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(n.begun, c.begun);
        EXPECT_EQ(n.number, c.number);
    }
    EXPECT_EQ(ParseTrendSeriesName(QStringLiteral("/data/night.run.2024_03_05__14_07_09.ZRVO")).base,
              QStringLiteral("/data/night.run"));
    // The writer's own names parse back to the moment they were made from.
    EXPECT_EQ(ParseTrendSeriesName(TrendFileWriter::LongTermFileName(QStringLiteral("/d/Pump.ZRVO"), t)).begun, t);
}

struct TrendSeriesTest : ::testing::Test {
    QTemporaryDir dir;
    Project project;
    FakeClock clock;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A long-term file begun now with n records one every stepMs, values counting on from *next.
    QString writeFile(int n, qint64 stepMs, int* next, const TrendFileSetup& setup)
    {
        TrendFileWriter w(clock.clock());
        w.setLongTerm(true, path(QStringLiteral("night.ZRVO")), kLongTermTriggered);
        EXPECT_TRUE(w.BeginTrendFile(w.LongTermFileName(), setup));
        TrendTriggerFlags trigger;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(w.WriteTrendRecord({fx(*next), fx(4160), 0, 0, 0, 0}, trigger, scalingFor()),
                      TrendFileWriter::WriteResult::Written);
            ++*next;
            clock.advanceMs(stepMs);
        }
        const QString written = w.path();
        w.CloseTrendFile();
        return written;
    }
    bool readHeader(const QString& file, TrendHeader& h)
    {
        TrendFileReader reader(project.models, project.signalTable, nullptr);
        return reader.ReadTrendHeader(file, h);
    }
};

TEST_F(TrendSeriesTest, FilesOfOneBaseNameAreFoundInTheOrderBegun)
{
    const QStringList names = {"night.2024_03_06__00_00_05.ZRVO", "night.2024_03_05__23_59_00.ZRVO",
                               "night.2024_03_05__23_59_00_2.ZRVO", "night.2024_03_06__10_00_00.ZRVO",
                               "day.2024_03_05__23_59_30.ZRVO", "night.ZRVO", "night.2024_03_05__23_59_30.CSV"};
    for (const QString& n : names)
        ASSERT_TRUE(test::writeFile(path(n), "x"));
    const QStringList expected = {path("night.2024_03_05__23_59_00.ZRVO"), path("night.2024_03_05__23_59_00_2.ZRVO"),
                                  path("night.2024_03_06__00_00_05.ZRVO"), path("night.2024_03_06__10_00_00.ZRVO")};
    EXPECT_EQ(FindTrendSeries(path("night.2024_03_06__00_00_05.ZRVO")), expected);
    EXPECT_EQ(FindTrendSeries(path("day.2024_03_05__23_59_30.ZRVO")), QStringList{path("day.2024_03_05__23_59_30.ZRVO")});
    EXPECT_EQ(FindTrendSeries(path("night.ZRVO")), QStringList{path("night.ZRVO")});
}

// Three files across midnight, 20,000 records each, read as one trace of 60,000 samples: the
// times follow each other without a jump back, the values run on from file to file.
TEST_F(TrendSeriesTest, ThreeFilesAcrossMidnightReadAsOneTrace)
{
    clock.now = QDateTime(QDate(2024, 3, 5), QTime(23, 50, 0));
    int next = 0;
    QStringList files;
    files << writeFile(20000, 50, &next, setupFor(project)); // 23:50:00 .. 24:06:40 (past midnight)
    clock.advanceMs(5000);
    files << writeFile(20000, 50, &next, setupFor(project));
    clock.advanceMs(60000);
    files << writeFile(20000, 50, &next, setupFor(project));
    ASSERT_EQ(FindTrendSeries(files[1]), files);

    TrendHeader first;
    ASSERT_TRUE(readHeader(files[0], first));
    TrendSeriesReader reader(project.models, project.signalTable);
    int lastPercent = -1;
    bool ordered = true;
    reader.setProgress([&](int p) {
        ordered = ordered && p >= lastPercent;
        lastPercent = p;
        return true;
    });
    TrendData data;
    ExportRing ring;
    ASSERT_TRUE(reader.read(files, first, data, &ring)) << qPrintable(reader.messages().join(u'|'));
    EXPECT_TRUE(reader.leftOut().isEmpty());
    EXPECT_TRUE(ordered);
    EXPECT_GE(lastPercent, 99);
    ASSERT_EQ(data.lines, 60000);
    ASSERT_EQ(data.msecs.size(), 60000u);
    ASSERT_EQ(data.values[0].size(), 60000u);
    EXPECT_TRUE(data.values[2].empty());
    auto at = [](int day, QTime t) { return QDateTime(QDate(2024, 3, day), t).toMSecsSinceEpoch(); };
    EXPECT_EQ(data.firstMsecs, at(5, QTime(23, 50, 0)));
    EXPECT_EQ(data.msecs[12000], at(6, QTime(0, 0, 0))); // midnight inside the first file
    EXPECT_EQ(data.msecs[20000], at(6, QTime(0, 6, 45)));  // the second file, dated by its name
    EXPECT_EQ(data.lastMsecs, at(6, QTime(0, 41, 4, 950)));
    EXPECT_TRUE(std::is_sorted(data.msecs.begin(), data.msecs.end()));
    EXPECT_EQ(data.clockStepsBack, 0);
    for (std::size_t i : {0u, 19999u, 20000u, 59999u})
        EXPECT_DOUBLE_EQ(data.values[0][i], static_cast<double>(i)) << i;
    EXPECT_EQ(ring.count(), kExportRingRows); // the export keeps the last rows
}

TEST_F(TrendSeriesTest, FilesOfOtherSignalsAreLeftOutAndAReadCanBeAborted)
{
    int next = 0;
    QStringList files;
    files << writeFile(100, 100, &next, setupFor(project));
    clock.advanceMs(2000);
    TrendFileSetup other = setupFor(project);
    other.saveIds = {"AvgVlt", "PhsACur", "NotUsd", "NotUsd", "NotUsd", "NotUsd"};
    files << writeFile(100, 100, &next, other);
    clock.advanceMs(2000);
    files << writeFile(100, 100, &next, setupFor(project));
    ASSERT_TRUE(test::writeFile(path("night.2024_03_05__10_00_00.ZRVO"), "not a trend file")); // begun first

    const QStringList series = FindTrendSeries(files[0]);
    ASSERT_EQ(series.size(), 4);
    TrendHeader first;
    ASSERT_TRUE(readHeader(series[1], first));
    TrendSeriesReader reader(project.models, project.signalTable);
    TrendData data;
    ASSERT_TRUE(reader.read(series.mid(1), first, data));
    EXPECT_EQ(reader.leftOut(), QStringList{files[1]});
    EXPECT_EQ(data.lines, 200);
    EXPECT_DOUBLE_EQ(data.values[0][100], 200.0);
    // The file left out is a hole in the trace, not a line across it.
    EXPECT_EQ(data.gaps, std::vector<std::size_t>{100});

    // The damaged first file of the series is left out too, when it is not the one named first.
    TrendSeriesReader again(project.models, project.signalTable);
    ASSERT_TRUE(again.read({files[0], series[0]}, first, data));
    EXPECT_EQ(again.leftOut(), QStringList{series[0]});

    TrendSeriesReader aborting(project.models, project.signalTable);
    aborting.setProgress([](int p) { return p < 50; });
    EXPECT_FALSE(aborting.read(files, first, data));
    EXPECT_TRUE(aborting.aborted());
}

// Damaged lines of the files of a series: counted over all files, the first named by file and
// line, and the traces broken where they were (offset into the one time axis).
TEST_F(TrendSeriesTest, DamagedLinesOfASeriesAreCountedAndBreakTheTrace)
{
    int next = 0;
    QStringList files;
    files << writeFile(10, 100, &next, setupFor(project));
    clock.advanceMs(2000);
    files << writeFile(10, 100, &next, setupFor(project));
    // The fourth data line of the second file gets a NUL in a value.
    QByteArray bytes = fileBytes(files[1]);
    const QList<QByteArray> lines = bytes.split('\n');
    const qsizetype data = lines.indexOf("[TREND RECORDER DATA]\r");
    ASSERT_GT(data, 0);
    const int damagedLine = static_cast<int>(data) + 1 + 4; // line numbers count from 1
    QByteArray damaged = lines[damagedLine - 1];
    damaged[6] = '\0';
    QList<QByteArray> changed = lines;
    changed[damagedLine - 1] = damaged;
    ASSERT_TRUE(test::writeFile(files[1], changed.join('\n')));

    TrendHeader first;
    ASSERT_TRUE(readHeader(files[0], first));
    TrendSeriesReader reader(project.models, project.signalTable);
    TrendData d;
    ASSERT_TRUE(reader.read(files, first, d));
    EXPECT_EQ(d.lines, 19);
    EXPECT_EQ(reader.skippedLines(), 1);
    EXPECT_EQ(reader.firstSkippedFile(), files[1]);
    EXPECT_EQ(reader.firstSkippedLine(), damagedLine);
    EXPECT_EQ(d.gaps, std::vector<std::size_t>{13});
}

} // namespace

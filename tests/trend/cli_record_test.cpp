// zrv-cli record against the real zrv-sim over TCP: a long-term series cut by time, each file
// readable, and converted by zrv-cli trend-csv.
#include "link_test_support.h"
#include "project.h"
#include "trend_file_reader.h"
#include "trend_test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::linktest;

TEST(CliRecord, LongTermSeriesCutByTimeFromTheSimulatedStarter)
{
    QTemporaryDir dir;
    Sim sim;
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--motor", "running"})) << sim.error().toStdString();
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port("tcp"));
    const QString settings = dir.filePath("settings.ini");
    const CliResult r = runCli({"record", "--link", link, "--signals", "PhsACur,Average Voltage,Motor Load % of FLA",
                                "--out", dir.filePath("Pump.ZRVO"), "--split", "2s", "--duration", "5s"},
                               settings);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList printed = r.out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList files = QDir(dir.path()).entryList({"Pump.*.ZRVO"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 3) << r.out.toStdString();
    EXPECT_EQ(printed.size(), files.size());
    static const QRegularExpression name(QStringLiteral("^Pump\\.\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d(_\\d+)?\\.ZRVO$"));
    Project project;
    int total = 0;
    for (const QString& f : files) {
        EXPECT_TRUE(name.match(f).hasMatch()) << f.toStdString();
        TrendFileReader reader(project.models, project.signalTable, nullptr);
        TrendHeader h;
        ASSERT_TRUE(reader.ReadTrendHeader(dir.filePath(f), h)) << reader.messages().join('|').toStdString();
        EXPECT_EQ(h.skippedLines, 0);
        EXPECT_EQ(h.channels[0].saveId, QStringLiteral("PhsACur"));
        EXPECT_EQ(h.channels[1].saveId, QStringLiteral("AvgVlt"));
        EXPECT_FALSE(h.hasSignal(3));
        total += h.dataLines;
        if (h.dataLines == 0)
            continue;
        TrendData d;
        ASSERT_TRUE(reader.ReadTrendData(dir.filePath(f), h, 1, h.dataLines, d));
        // The running motor of the simulator: a current and a line voltage above 0.
        EXPECT_GT(d.values[0].back(), 0);
        EXPECT_GT(d.values[1].back(), 1000);
        // A file spans its interval at most (plus the record that ends it).
        EXPECT_LE(d.lastMsecs - d.firstMsecs, 2500);
    }
    EXPECT_GT(total, 10);
    EXPECT_TRUE(r.err.contains(QStringLiteral("%1 records in %2 files").arg(total).arg(files.size())))
        << r.err.toStdString();

    const CliResult csv = runCli({"trend-csv", dir.filePath(files[0]), "--out", dir.filePath("first.csv")}, settings);
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("first.csv")));

    const CliResult bad = runCli({"record", "--link", link, "--signals", "PhsACur", "--out", dir.filePath("x"),
                                  "--split", "sometimes"},
                                 settings);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("--split")) << bad.err.toStdString();
}

// Two nodes of a multi-drop network: one channel per signal and node (as zrv-cli watch has one
// column per signal and node), each value from its own node.
TEST(CliRecord, ChannelsOnSeveralNodes)
{
    QTemporaryDir dir;
    Sim sim;
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--nodes", "2,5", "--motor", "running", "--signal", "2:2000=111",
                           "--signal", "5:2000=44"}))
        << sim.error().toStdString();
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port("tcp"));
    const QString settings = dir.filePath("settings.ini");
    const CliResult r = runCli({"record", "--link", link, "--delay", "20", "--nodes", "2,5", "--signals",
                                "PhsACur,Average Voltage", "--out", dir.filePath("Net.ZRVO"), "--duration", "2s"},
                               settings);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList files = QDir(dir.path()).entryList({"Net.*.ZRVO"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 1) << r.out.toStdString();
    Project project;
    TrendFileReader reader(project.models, project.signalTable, nullptr);
    TrendHeader h;
    ASSERT_TRUE(reader.ReadTrendHeader(dir.filePath(files[0]), h)) << reader.messages().join('|').toStdString();
    EXPECT_EQ(h.channels[0].saveId, QStringLiteral("PhsACur"));
    EXPECT_EQ(h.channels[2].saveId, QStringLiteral("PhsACur"));
    EXPECT_TRUE(h.selectorTexts[0].startsWith("Node 2 ")) << h.selectorTexts[0].toStdString();
    EXPECT_TRUE(h.selectorTexts[3].startsWith("Node 5 ")) << h.selectorTexts[3].toStdString();
    EXPECT_FALSE(h.hasSignal(5));
    TrendData d;
    ASSERT_TRUE(reader.ReadTrendData(dir.filePath(files[0]), h, 1, h.dataLines, d));
    ASSERT_GT(d.lines, 5);
    for (double v : d.values[0])
        EXPECT_EQ(v, 111.0);
    for (double v : d.values[2])
        EXPECT_EQ(v, 44.0);
    EXPECT_GT(d.values[1].back(), 1000);
    EXPECT_GT(d.values[3].back(), 1000);

    // Three signals on three nodes make nine channels: refused before anything is read.
    const CliResult many = runCli({"record", "--link", link, "--nodes", "2,5,7", "--signals", "PhsACur,PhsBCur,PhsCCur",
                                   "--out", dir.filePath("x")},
                                  settings);
    EXPECT_EQ(many.exitCode, 2);
    EXPECT_TRUE(many.err.contains("at most 6 channels")) << many.err.toStdString();
}

// --split trigger: a file for every episode of the level holding, on a current that ramps
// 0 -> 100 A every two seconds. Each file holds one episode from its first record on, so its
// values rise from the level; "fall" records only what lies at or below the level.
TEST(CliRecord, SplitByTriggerEpisodes)
{
    QTemporaryDir dir;
    Sim sim;
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--motor", "running", "--signal", "2000=ramp:0:100:2"}))
        << sim.error().toStdString();
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port("tcp"));
    const QString settings = dir.filePath("settings.ini");
    struct Case {
        const char* base;
        const char* edge;
        double level;
    };
    for (const Case& c : {Case{"Rise", "rise", 50}, Case{"Fall", "fall", 30}}) {
        SCOPED_TRACE(c.edge);
        const CliResult r = runCli({"record", "--link", link, "--delay", "20", "--signals", "PhsACur,AvgVlt", "--out",
                                    dir.filePath(QStringLiteral("%1.ZRVO").arg(c.base)), "--split", "trigger",
                                    "--trigger", "Phase A Current", "--edge", c.edge, "--level",
                                    QString::number(c.level), "--duration", "7s"},
                                   settings);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList files =
            QDir(dir.path()).entryList({QStringLiteral("%1.*.ZRVO").arg(c.base)}, QDir::Files, QDir::Name);
        ASSERT_GE(files.size(), 3) << r.out.toStdString();
        EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts).size(), files.size());
        Project project;
        for (qsizetype i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].toStdString());
            TrendFileReader reader(project.models, project.signalTable, nullptr);
            TrendHeader h;
            ASSERT_TRUE(reader.ReadTrendHeader(dir.filePath(files[i]), h));
            // No empty file: a file is begun with its episode's first record.
            ASSERT_GT(h.dataLines, 0);
            TrendData d;
            ASSERT_TRUE(reader.ReadTrendData(dir.filePath(files[i]), h, 1, h.dataLines, d));
            const std::vector<double>& v = d.values[0];
            const bool rise = c.edge == std::string("rise");
            for (std::size_t k = 0; k < v.size(); ++k) {
                EXPECT_TRUE(rise ? v[k] >= c.level : v[k] <= c.level) << v[k];
                // One episode of the ramp: it only rises (a fall episode starts at 0).
                if (k > 0) {
                    EXPECT_GE(v[k], v[k - 1]) << k;
                }
            }
            // Every file after the first begins where its episode begins.
            if (i > 0) {
                EXPECT_LT(v.front(), rise ? c.level + 15 : 10);
            }
        }
    }

    // The trigger options that do not fit.
    const QList<QStringList> bad{
        {"--split", "trigger"},
        {"--edge", "up", "--trigger", "1"},
        {"--level", "high", "--trigger", "1"},
        {"--level", "5"},
        {"--trigger", "3", "--split", "trigger"},
        {"--trigger", "Average Current"},
    };
    for (const QStringList& extra : bad) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        const CliResult r = runCli(QStringList{"record", "--link", link, "--signals", "PhsACur,AvgVlt", "--out",
                                               dir.filePath("bad.ZRVO")} + extra,
                                   settings);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--")) << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"bad.*"}, QDir::Files).isEmpty());
}

// A recording that read nothing (the trigger never held) leaves no header-only file behind and
// says so with a failing exit; the files of a recording name their unused channels "NOT USED".
TEST(CliRecord, NothingRecordedLeavesNoFile)
{
    QTemporaryDir dir;
    Sim sim;
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--motor", "running", "--signal", "2000=40"})) << sim.error().toStdString();
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port("tcp"));
    const QString settings = dir.filePath("settings.ini");
    const CliResult none = runCli({"record", "--link", link, "--delay", "20", "--signals", "PhsACur", "--out",
                                   dir.filePath("Idle.ZRVO"), "--trigger", "1", "--level", "99999", "--duration", "1s"},
                                  settings);
    EXPECT_EQ(none.exitCode, 1) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains("nothing was recorded")) << none.err.toStdString();
    EXPECT_TRUE(none.out.isEmpty()) << none.out.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"Idle.*"}, QDir::Files).isEmpty());

    const CliResult some = runCli({"record", "--link", link, "--delay", "20", "--signals", "PhsACur", "--out",
                                   dir.filePath("Run.ZRVO"), "--duration", "1s"},
                                  settings);
    ASSERT_EQ(some.exitCode, 0) << some.err.toStdString();
    const QStringList files = QDir(dir.path()).entryList({"Run.*.ZRVO"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(some.out.trimmed(), dir.filePath(files[0]));
    const QByteArray bytes = test::fileBytes(dir.filePath(files[0]));
    EXPECT_TRUE(bytes.contains("\r\nSignal 1 : Phase A Current")) << bytes.left(400).toStdString();
    for (int k = 2; k <= 6; ++k)
        EXPECT_TRUE(bytes.contains(QStringLiteral("\r\nSignal %1 : NOT USED\r\n").arg(k).toLatin1())) << k;
}

// trend-csv never writes over the recording it reads, by whatever name the output is given; the
// recording is left as it was.
TEST(CliRecord, TrendCsvRefusesToReplaceItsInput)
{
    QTemporaryDir dir;
    Project project;
    QStringList lines = test::handHeader(project);
    lines << TrendDataLine({fx(1), fx(2)}, QTime(10, 0)) << TrendDataLine({fx(3), fx(4)}, QTime(10, 0, 1));
    const QString rec = dir.filePath("X.ZRVO");
    ASSERT_TRUE(test::writeFile(rec, test::crlfLines(lines)));
    ASSERT_TRUE(QFile::link(rec, dir.filePath("link.csv")));
    const QString settings = dir.filePath("settings.ini");
    for (const QString& out : QStringList{rec, dir.filePath("link.csv"), dir.path() + "/./X.ZRVO"}) {
        SCOPED_TRACE(out.toStdString());
        const CliResult r = runCli({"trend-csv", rec, "--out", out, "--yes"}, settings);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("is the input file")) << r.err.toStdString();
    }
    EXPECT_EQ(test::fileBytes(rec), test::crlfLines(lines));
    const CliResult ok = runCli({"trend-csv", rec, "--out", dir.filePath("X.csv")}, settings);
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
}

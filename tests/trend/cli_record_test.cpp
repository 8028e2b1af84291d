// zrv-cli record against the real zrv-sim over TCP: a long-term series cut by time, each file
// readable, and converted by zrv-cli trend-csv.
#include "link_test_support.h"
#include "project.h"
#include "trend_file_reader.h"

#include <QDir>
#include <QRegularExpression>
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

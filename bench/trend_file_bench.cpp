// Writes a recording of 50,000 records through the recorder's writer (every record flushed)
// and reads it back in the reader's two passes, and prints both against reading the same
// bytes with a plain line loop, as ratios.
// Usage: trend_file_bench [rounds]
#include "project.h"
#include "trend_file_reader.h"
#include "trend_file_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zrv;

namespace {

// Takes the samples by value so sorting leaves the caller's order alone, and returns the upper
// middle element rather than a mean: 4 sorted times give index 2, 5 give index 2. An empty vector
// gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(const QElapsedTimer& t)
{
    // Converts nanoseconds to milliseconds and keeps the fraction: 2,500,000 ns gives 2.5 ms.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // With no argument there are 5 rounds. A non-numeric or non-positive argument, for which atoi
    // gives 0 or less, is raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.ZRVO"));
    Project project;

    TrendFileSetup setup;
    setup.modelName = project.models.modelName(project.state.ModelNumber);
    setup.flashNumber = project.state.FlashNumber;
    setup.saveIds = {"PhsACur", "PhsBCur", "PhsCCur", "AvgVlt", "AvgCur", "MtrLodPrcFla"};
    TrendScaling scaling;
    scaling.maxima = {fx(500), fx(500), fx(500), fx(4160), fx(500), fx(100)};

    std::vector<double> write, firstPass, twoPass, plain;
    qint64 bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        // The clock starts at the same moment in each round, so every round writes the same
        // timestamps and the same bytes.
        QDateTime now(QDate(2024, 3, 5), QTime(8, 0));
        // The writer takes its time from this lambda, which captures now by reference. Advancing
        // now by 20 ms after each record spaces the timestamps evenly without a real clock.
        TrendFileWriter w([&] { return now; });
        QElapsedTimer t;
        t.start();
        if (!w.BeginTrendFile(file, setup))
            return 1;
        TrendTriggerFlags trigger;
        for (int i = 0; i < kTrendMaxRecords; ++i) {
            // The values rise in tenths of kFixedOne and wrap every 5000 records. Record 12345,
            // for example, gets 2345 * kFixedOne / 10.
            const fixed_t v = (i % 5000) * kFixedOne / 10;
            w.WriteTrendRecord({v, v + 1, v + 2, fx(4160), v, v / 5}, trigger, scaling);
            now = now.addMSecs(20);
        }
        w.CloseTrendFile();
        write.push_back(msSince(t));

        // The clock restarts only here, so firstPass holds the header pass alone and twoPass, read
        // from the same clock, holds both passes.
        t.restart();
        TrendFileReader reader(project.models, project.signalTable, nullptr);
        TrendHeader h;
        TrendData d;
        if (!reader.ReadTrendHeader(file, h))
            return 1;
        firstPass.push_back(msSince(t));
        if (!reader.ReadTrendData(file, h, 1, h.dataLines, d) || d.lines != kTrendMaxRecords)
            return 1;
        twoPass.push_back(msSince(t));

        t.restart();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        qint64 lines = 0;
        // bytes is reset in each round, so the printed size is the last round's file, summed from
        // what readLine returned.
        bytes = 0;
        char buffer[512];
        // readLine returns the byte count, 0 at the end and -1 on error, so the loop stops on
        // either. A line longer than the 512-byte buffer counts as several lines, so only a lower
        // bound is checked below.
        for (qint64 n; (n = f.readLine(buffer, sizeof buffer)) > 0;) {
            ++lines;
            bytes += n;
        }
        plain.push_back(msSince(t));
        if (lines < kTrendMaxRecords)
            return 1;
    }
    // Every ratio divides by the median of the plain loop, which makes the plain loop the unit of
    // 1.00.
    const double p = median(plain);
    std::printf("trend file of %d records, %lld bytes, median of %d rounds\n", kTrendMaxRecords,
                static_cast<long long>(bytes), rounds);
    std::printf("  plain line loop          %8.1f ms\n", p);
    std::printf("  first pass (header)      %8.1f ms   ratio %.2f\n", median(firstPass), median(firstPass) / p);
    std::printf("  two-pass read            %8.1f ms   ratio %.2f\n", median(twoPass), median(twoPass) / p);
    std::printf("  write (flushed records)  %8.1f ms   ratio %.2f\n", median(write), median(write) / p);
    return 0;
}

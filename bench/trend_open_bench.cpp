// Opening a 50,000-line trend file for playback in the trend recorder: both reading passes and
// the chart filled, as the user waits for it, against a plain line loop over the same bytes;
// and a long-term series of three such files opened as one trace.
// Usage: trend_open_bench [rounds]
#include "project.h"
#include "prompter.h"
#include "serial_setup.h"
#include "trend_file_reader.h"
#include "trend_file_writer.h"
#include "trend_recorder_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zrv;

namespace {

// Answers every question with `answer`; file dialogs are not used here.
class AnsweringPrompter : public Prompter {
public:
    // The button message returns when the caller offers it. main switches this between mbNo and
    // mbYes before each load, which decides how the recorder's questions are answered.
    MsgButton answer = mbNo;
    int shown = 0;
    MsgButton message(MsgKind, const QString&, MsgButtons buttons, MsgButton) override
    {
        ++shown;
        // A question that does not offer answer gets mbOk back, whether or not Ok was among its
        // buttons. shown counts every question, answered or not.
        return (buttons & answer) ? answer : mbOk;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
};

// Sorts a copy and returns the upper middle element: for 4 times it is index 2. An empty vector
// gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Writes kTrendMaxRecords records spaced 20 ms apart, starting at start. It returns false only
// when the file cannot be begun.
bool writeRecording(const QString& file, const Project& project, QDateTime start)
{
    TrendFileSetup setup;
    setup.modelName = project.models.modelName(project.state.ModelNumber);
    setup.flashNumber = project.state.FlashNumber;
    setup.saveIds = {"PhsACur", "PhsBCur", "PhsCCur", "AvgVlt", "AvgCur", "MtrLodPrcFla"};
    TrendScaling scaling;
    scaling.maxima = {fx(500), fx(500), fx(500), fx(4160), fx(500), fx(100)};
    QDateTime now = start;
    // The writer reads its clock through this reference capture, so the loop's now.addMSecs steps
    // become the record times.
    TrendFileWriter w([&] { return now; });
    if (!w.BeginTrendFile(file, setup))
        return false;
    TrendTriggerFlags trigger;
    for (int i = 0; i < kTrendMaxRecords; ++i) {
        const fixed_t v = (i % 5000) * kFixedOne / 10;
        w.WriteTrendRecord({v, v + 1, v + 2, fx(4160), v, v / 5}, trigger, scaling);
        now = now.addMSecs(20);
    }
    w.CloseTrendFile();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // This is set before QApplication exists, so the recorder window can be created and shown with
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    Project project;
    AnsweringPrompter prompter;
    // The link's and the recorder's ini files live in the temporary directory and go away with it.
    TSerialSetup link(project, prompter, dir.filePath(QStringLiteral("zrv.ini")));
    TTrender recorder(project, link, prompter, nullptr, dir.filePath(QStringLiteral("trend.ini")), dir.path());
    // The recorder is shown and activated once, before any load, the way a window is opened by
    // hand.
    recorder.FormShow();
    recorder.FormActivate();

    const QString file = dir.filePath(QStringLiteral("bench.ZRVO"));
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 0));
    QStringList series;
    for (int i = 0; i < 3; ++i) {
        // The starts lie 1000 s apart, which is 50,000 records of 20 ms each, so each file of the
        // series begins where the previous one ends.
        series << TrendFileWriter::LongTermFileName(dir.filePath(QStringLiteral("night.ZRVO")), start.addSecs(1000 * i));
        if (!writeRecording(series.last(), project, start.addSecs(1000 * i)))
            return 1;
    }
    // The single-file case opens a copy under a plain name, apart from the series' names, and the
    // printed size is that copy's size.
    if (!QFile::copy(series[0], file))
        return 1;
    const qint64 bytes = QFile(file).size();

    std::vector<double> plain, open, seriesOpen, headerPass, dataPass;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        qint64 lines = 0;
        char buffer[512];
        // The loop only counts lines. A line longer than 512 bytes counts more than once, so only
        // a lower bound is checked.
        while (f.readLine(buffer, sizeof buffer) > 0)
            ++lines;
        plain.push_back(msSince(t));
        if (lines < kTrendMaxRecords)
            return 1;

        // For the single file the recorder's questions are answered No. Chart series 0 must then
        // hold exactly one file's records, or the run ends with exit code 1.
        prompter.answer = mbNo;
        t.restart();
        if (!recorder.LoadTrendFile(file, false) || recorder.chartData().size(0) != kTrendMaxRecords)
            return 1;
        open.push_back(msSince(t));

        // Answered Yes, opening the middle file must give a chart of all three files' records.
        // That count is what shows the series was joined into one trace.
        prompter.answer = mbYes;
        t.restart();
        if (!recorder.LoadTrendFile(series[1], false) || recorder.chartData().size(0) != 3 * kTrendMaxRecords)
            return 1;
        seriesOpen.push_back(msSince(t));

        // Where the open's time goes: the reader's two passes alone (the rest is the chart).
        TrendFileReader reader(project.models, project.signalTable, nullptr);
        TrendHeader header;
        TrendData data;
        // The ring is passed so that the timed data pass includes building the export rows, as the
        // output line labels it.
        ExportRing ring;
        t.restart();
        if (!reader.ReadTrendHeader(file, header))
            return 1;
        headerPass.push_back(msSince(t));
        t.restart();
        if (!reader.ReadTrendData(file, header, 1, header.dataLines, data, &ring) || data.lines != kTrendMaxRecords)
            return 1;
        dataPass.push_back(msSince(t));
    }
    const double p = median(plain);
    std::printf("trend file of %d lines x 6 signals, %lld bytes, median of %d rounds\n", kTrendMaxRecords,
                static_cast<long long>(bytes), rounds);
    std::printf("  plain line loop                        %8.1f ms\n", p);
    std::printf("  open for playback (two passes, chart)  %8.1f ms   ratio %.2f\n", median(open), median(open) / p);
    std::printf("    of which the header pass             %8.1f ms   ratio %.2f\n", median(headerPass),
                median(headerPass) / p);
    std::printf("    of which the data pass (export rows) %8.1f ms   ratio %.2f\n", median(dataPass), median(dataPass) / p);
    // The series open reads three files, so it is compared with three plain loops rather than one.
    std::printf("  series of 3 files as one trace         %8.1f ms   ratio %.2f (against one file's loop x 3)\n",
                median(seriesOpen), median(seriesOpen) / (3 * p));
    return 0;
}

// A recording process for the kill test: begins the recording file in the folder it is given
// and writes a record every millisecond until it is killed. Prints "recording" once the file
// holds its first records.
#include "project.h"
#include "trend_file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <cstdio>

using namespace zrv;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString file = QDir(QString::fromLocal8Bit(argv[1])).filePath(kRecordingFileName);
    TrendFileWriter w;
    const Project project;
    TrendFileSetup setup;
    setup.modelName = project.models.modelName(project.state.ModelNumber);
    setup.flashNumber = project.state.FlashNumber;
    setup.saveIds = {"PhsACur", "AvgVlt", "NotUsd", "NotUsd", "NotUsd", "NotUsd"};
    if (!w.BeginTrendFile(file, setup)) {
        std::fprintf(stderr, "%s\n", qPrintable(w.errorString()));
        return 1;
    }
    TrendScaling scaling;
    TrendTriggerFlags trigger;
    for (int i = 0;; ++i) {
        if (w.WriteTrendRecord({i * kFixedOne, fx(4160), 0, 0, 0, 0}, trigger, scaling) !=
            TrendFileWriter::WriteResult::Written)
            return 1;
        if (i == 100) {
            std::printf("recording\n");
            std::fflush(stdout);
        }
        QThread::usleep(500);
    }
}

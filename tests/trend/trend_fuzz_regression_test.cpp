// Replays the trend-file fuzzer's seeds and every input it once failed on
// (tests/trend/fuzz/regressions) through the same checks the fuzzer makes.
#include "fuzz/trend_file_oracle.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zrv;

TEST(TrendFuzzRegressions, EveryRecordedInputPassesTheOracle)
{
    Project project;
    int replayed = 0, read = 0;
    for (const char* folder : {"seeds", "regressions"}) {
        const QDir dir(QStringLiteral(ZRV_TREND_FUZZ_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
            SCOPED_TRACE(QString(QLatin1String(folder) + u'/' + name).toStdString());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            fuzz::checkTrendFileInput(project, bytes); // aborts on a violation
            TrendFileReader reader(project.models, project.signalTable, nullptr);
            TrendHeader h;
            read += reader.ReadTrendHeader(bytes, h) && h.dataLines > 0;
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 3);
    EXPECT_GE(read, 3) << "the seeds are trend files the reader takes";
}

// Replays the seeds of the update-manifest fuzzer and every input it once failed on
// (tests/update/fuzz/regressions) through the same checks the fuzzer makes.
#include "fuzz/update_manifest_oracle.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(UpdateFuzzRegressions, EveryRecordedInputPassesTheOracle)
{
    int replayed = 0;
    for (const char* folder : {"seeds", "regressions"}) {
        const QDir dir(QStringLiteral(ZRV_UPDATE_FUZZ_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(QString(QLatin1String(folder) + u'/' + name).toStdString());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The oracle aborts on a violation, which fails this test with its message.
            zrv::fuzz::checkManifestInput(f.readAll());
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 5);
    // The seeds hold at least one manifest the parser takes, so the round trip is exercised.
    QFile valid(QStringLiteral(ZRV_UPDATE_FUZZ_DIR "/seeds/valid"));
    ASSERT_TRUE(valid.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zrv::update::parseManifest(valid.readAll()));
}

} // namespace

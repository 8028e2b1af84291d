// Replays every input the parameter-file fuzzer once failed on (tests/files/fuzz/regressions)
// and a few seeds, through the same checks the fuzzer makes.
#include "fuzz/parameter_file_oracle.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zrv;

namespace {

ProgramFlags customFlags()
{
    ProgramFlags f;
    f.CustomMode = true;
    return f;
}

TEST(FuzzRegressions, EveryRecordedInputPassesTheOracle)
{
    Project first(customFlags()), second(customFlags());
    first.applyFlags(customFlags());
    second.applyFlags(customFlags());
    int replayed = 0;
    for (const char* folder : {"seeds", "regressions"}) {
        const QDir dir(QStringLiteral(ZRV_FUZZ_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(QString(QLatin1String(folder) + u'/' + name).toStdString());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The oracle aborts on a violation, which fails this test with its message.
            fuzz::checkParameterFileInput(first, second, f.readAll());
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 5);
}

} // namespace

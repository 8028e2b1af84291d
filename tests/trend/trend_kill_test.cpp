// A recording process killed with SIGKILL: every record it wrote is read back, and its lock does
// not outlive it. zrv-cli trend-csv converts what it left.
#include "project.h"
#include "scripted_prompter.h"
#include "trend_file_reader.h"
#include "trend_recording.h"
#include "trend_test_support.h"

#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace zrv;
using namespace zrv::test;

namespace {

QString binDir()
{
    return qEnvironmentVariable("ZRV_BIN_DIR", QStringLiteral(ZRV_DEFAULT_BIN_DIR));
}

TEST(TrendKill, RecordsSurviveAKilledRecorder)
{
    QTemporaryDir dir;
    QProcess helper;
    helper.start(binDir() + "/trend_record_helper", {dir.path()});
    ASSERT_TRUE(helper.waitForStarted(10000));
    ASSERT_TRUE(helper.waitForReadyRead(20000)) << helper.readAllStandardError().toStdString();
    ASSERT_TRUE(helper.readAllStandardOutput().startsWith("recording"));
    const QString file = QDir(dir.path()).filePath(kRecordingFileName);

    // While it records, nobody else begins that recording.
    Project project;
    ScriptedPrompter prompter;
    TrendRecording other(prompter, dir.path());
    EXPECT_TRUE(TrendFileWriter::lockedByOther(file));
    EXPECT_FALSE(other.RecordingClick(false, true, setupFor(project)));
    EXPECT_EQ(prompter.texts(), QStringList{msg::RecordingInUse});

    QThread::msleep(300);
    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(10000));
    const QByteArray bytes = fileBytes(file);

    TrendFileReader reader(project.models, project.signalTable, &prompter);
    TrendHeader h;
    TrendData d;
    ASSERT_TRUE(reader.ReadTrendHeader(file, h));
    ASSERT_TRUE(reader.ReadTrendData(file, h, 1, h.dataLines, d));
    // Every complete line on the disk is read; at most the line being written is lost.
    EXPECT_GT(h.dataLines, 100);
    EXPECT_EQ(h.dataLines, bytes.count("TM="));
    EXPECT_LE(h.skippedLines, 1);
    ASSERT_EQ(static_cast<int>(d.values[0].size()), h.dataLines);
    for (int i = 0; i < h.dataLines; ++i)
        ASSERT_DOUBLE_EQ(d.values[0][static_cast<std::size_t>(i)], i) << "no record is missing";

    // The dead program's lock is stale: the next recording begins.
    EXPECT_FALSE(TrendFileWriter::lockedByOther(file));
    prompter.messages.clear();
    other.noteExistingRecording();
    prompter.answer(mbNo); // "Save previous recording?"
    EXPECT_TRUE(other.RecordingClick(false, true, setupFor(project))) << prompter.texts().join('|').toStdString();
    other.Turn_record_off();

    // What the killed recorder left converts with zrv-cli.
    QProcess cli;
    const QString csv = dir.filePath("left.csv");
    const QString copy = dir.filePath("left.ZRVO");
    ASSERT_TRUE(writeFile(copy, bytes));
    cli.start(binDir() + "/zrv-cli", {"trend-csv", copy, "--out", csv});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QList<QByteArray> lines = fileBytes(csv).split('\n');
    EXPECT_EQ(lines.size(), h.dataLines + 3); // title, empty line, rows, and the end after the last
    EXPECT_TRUE(lines[0].startsWith("Time,S1 : Phase A Current (IphaseA),S2 : Average Voltage (Vavg),S3 : "));
    EXPECT_TRUE(lines[2].contains(",0.00,4160.00,0.00,0.00,0.00,0.00")) << lines[2].toStdString();

    cli.start(binDir() + "/zrv-cli", {"trend-csv", copy, "--out", csv});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 1) << "an existing file is replaced only with --yes";
}

} // namespace

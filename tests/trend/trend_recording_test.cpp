// Rec. On / Off, Save and the CSV export, with the questions as the user sees them.
#include "scripted_prompter.h"
#include "trend_file_reader.h"
#include "trend_recording.h"
#include "trend_test_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

// Members are built in declaration order, so dir, clock and prompter must stay above rec, which
// takes the folder path, the prompter and the fake clock's reader; each test gets a fresh folder,
// a fresh clock and an empty answer queue that questions consume in the order they are asked.
struct RecordingTest : ::testing::Test {
    QTemporaryDir dir;
    Project project;
    FakeClock clock;
    ScriptedPrompter prompter;
    TrendRecording rec{prompter, dir.path(), clock.clock()};
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes n records whose S1 value is the record's index, with the fake clock stepped 200 ms
    // after each so every record has its own time; an ASSERT failing here leaves only this helper,
    // not the calling test.
    void recordSome(int n)
    {
        // The first argument false avoids the playback-only refusal and the second true avoids the
        // no-signals refusal, as the next test shows; any queued answer is taken by a question
        // this click asks.
        ASSERT_TRUE(rec.RecordingClick(false, true, setupFor(project))) << prompter.texts().join('|').toStdString();
        TrendTriggerFlags trigger;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(rec.WriteTrendRecord({fx(i), 0, 0, 0, 0, 0}, trigger, scalingFor()));
            clock.advanceMs(200);
        }
        rec.Turn_record_off();
    }
};

TEST_F(RecordingTest, RecOnIsRefusedWithoutSignalsOrLink)
{
    // Each refusal adds one message, so the expected list follows the call order.
    EXPECT_FALSE(rec.RecordingClick(true, true, setupFor(project)));
    EXPECT_FALSE(rec.RecordingClick(false, false, setupFor(project)));
    EXPECT_EQ(prompter.texts(), (QStringList{msg::PlaybackModeOnly, msg::NoTrendSignals}));
    EXPECT_FALSE(rec.recording());
}

TEST_F(RecordingTest, SaveWritesTheRecordingUnderTheTrendExtension)
{
    // The second name is what the save dialog proposes, as checked below.
    rec.setProposedNames(QString(), QStringLiteral("Pump station"));
    recordSome(3);
    EXPECT_TRUE(rec.unsaved());
    // Answers are queued before the click: Yes to the save question, then the dialog returns a
    // name ending in ".TXT", which is swapped for the trend extension and draws the extension
    // warning.
    prompter.answer(mbYes); // "Save recording?"
    prompter.answerSave(path("REC.TXT"));
    rec.SaveRecordClick();
    EXPECT_EQ(prompter.texts(), (QStringList{msg::SaveRecording, msg::TrendExtensionWarning}));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, QStringLiteral("Save File"));
    EXPECT_EQ(prompter.dialogs[0].fileName, QStringLiteral("Pump station"));
    // The saved copy equals the recording file, which is kept rather than moved.
    EXPECT_EQ(fileBytes(path("REC.ZRVO")), fileBytes(rec.recordingFilePath()))
        << "the recording stays for \"Playback last recording\"";
    EXPECT_FALSE(rec.unsaved());

    prompter.messages.clear();
    // Once saved, a second Save finds nothing to save.
    rec.SaveRecordClick();
    EXPECT_EQ(prompter.texts(), QStringList{msg::NoRecordingToSave});

    bool warn = true;
    // The dot in the folder "/a.b" is no extension, so ".ZRVO" is appended and no warning is set.
    EXPECT_EQ(TrendRecording::withExtension(QStringLiteral("/a.b/REC"), QStringLiteral(".ZRVO"), &warn),
              QStringLiteral("/a.b/REC.ZRVO"));
    EXPECT_FALSE(warn);
    // A lower-case ".zrvo" is still replaced by the upper-case one, and that replacement sets the
    // warning.
    EXPECT_EQ(TrendRecording::withExtension(QStringLiteral("REC.zrvo"), QStringLiteral(".ZRVO"), &warn),
              QStringLiteral("REC.ZRVO"));
    EXPECT_TRUE(warn);
}

TEST_F(RecordingTest, ACancelledSaveKeepsTheRecordingFromBeingOverwrittenUnasked)
{
    recordSome(2);
    const QByteArray first = fileBytes(rec.recordingFilePath());
    prompter.answer(mbYes);
    // An empty path stands for the cancelled dialog, so the recording stays unsaved.
    prompter.answerSave(QString()); // the dialog cancelled
    rec.SaveRecordClick();
    EXPECT_TRUE(rec.unsaved());

    // Rec. On asks; Cancel leaves everything; Yes with a cancelled dialog records nothing over it.
    prompter.messages.clear();
    // Cancel to "Save previous recording?" refuses Rec. On without touching the file.
    prompter.answer(mbCancel);
    EXPECT_FALSE(rec.RecordingClick(false, true, setupFor(project)));
    // Yes followed by a cancelled dialog also refuses, so the unsaved recording is not recorded
    // over.
    prompter.answer(mbYes);
    prompter.answerSave(QString());
    EXPECT_FALSE(rec.RecordingClick(false, true, setupFor(project)));
    EXPECT_EQ(prompter.texts(), (QStringList{msg::SavePreviousRecording, msg::SavePreviousRecording}));
    EXPECT_EQ(fileBytes(rec.recordingFilePath()), first);
    EXPECT_FALSE(rec.recording());

    // "No" to replacing an existing target keeps both files as they were.
    ASSERT_TRUE(writeFile(path("old.ZRVO"), "old"));
    prompter.answer(mbYes);
    prompter.answerSave(path("old.ZRVO"));
    // No to the replace question; its text joins the path and the question with "\r".
    prompter.answer(mbNo);
    rec.SaveRecordClick();
    EXPECT_EQ(prompter.texts().last(), path("old.ZRVO") + " already exists!\rDo you want to replace it?");
    EXPECT_EQ(fileBytes(path("old.ZRVO")), "old");
    EXPECT_TRUE(rec.unsaved());

    // No: the old recording is overwritten by the new one.
    prompter.answer(mbNo);
    // The queued No answers "Save previous recording?" inside recordSome, so recording starts
    // again over the old file.
    recordSome(1);
    EXPECT_NE(fileBytes(rec.recordingFilePath()), first);
}

TEST_F(RecordingTest, ARecordingLeftFromBeforeCountsAsUnsaved)
{
    // The file is written before noteExistingRecording, which is what marks it as unsaved.
    ASSERT_TRUE(writeFile(rec.recordingFilePath(), "from yesterday"));
    rec.noteExistingRecording();
    EXPECT_TRUE(rec.unsaved());
    prompter.answer(mbYes);
    // A name without an extension gets ".ZRVO" appended.
    prompter.answerSave(path("yesterday"));
    rec.SaveRecordClick();
    EXPECT_EQ(fileBytes(path("yesterday.ZRVO")), "from yesterday");
}

TEST_F(RecordingTest, LongTermFilesAreSavedAlready)
{
    // With long-term on, the file goes to the given base name with a time stamp from the fake
    // clock set before the extension, and no private recording file is left behind.
    rec.setLongTerm(true, path("Night.ZRVO"), kLongTermBufferFull);
    recordSome(2);
    EXPECT_FALSE(rec.unsaved());
    rec.SaveRecordClick();
    EXPECT_EQ(prompter.texts(), QStringList{msg::LongTermFilesSaved});
    EXPECT_TRUE(QFileInfo::exists(path("Night.2024_03_05__14_07_09.ZRVO")));
    EXPECT_FALSE(QFileInfo::exists(rec.recordingFilePath()));
}

// The private folder refused (here a link planted in the runtime folder): Rec. On is refused with
// the reason, and nothing is written to the current folder, not even through a link planted
// under the recording file's name there.
TEST_F(RecordingTest, NoPrivateFolderMeansNoRecordingNotTheCurrentFolder)
{
    const QString runtime = path(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    // The runtime folder's own entry for the recorder is a link to elsewhere, which the recorder
    // must refuse.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), runtime + QStringLiteral("/zrv-terva")));
    const QString cwd = path(QStringLiteral("cwd"));
    ASSERT_TRUE(QDir().mkpath(cwd));
    ASSERT_TRUE(writeFile(path(QStringLiteral("victim")), "precious"));
    // A link under the recording file's name in the current folder points at a file that must keep
    // its content.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim")), cwd + u'/' + kRecordingFileName));

    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString oldCwd = QDir::currentPath();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QDir::setCurrent(cwd);
    // An empty folder leaves the recorder to look for its private folder, here under the planted
    // runtime path.
    TrendRecording refused(prompter, QString(), clock.clock());
    EXPECT_FALSE(refused.RecordingClick(false, true, setupFor(project)));
    EXPECT_FALSE(refused.recording());
    TrendTriggerFlags trigger;
    refused.WriteTrendRecord({fx(1), 0, 0, 0, 0, 0}, trigger, scalingFor());
    // The folder and environment are put back before any ASSERT below can end the test early.
    QDir::setCurrent(oldCwd);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);

    // The record written after the refusal adds no message of its own.
    ASSERT_EQ(prompter.messages.size(), 1u) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(msg::NoPrivateFolder + u'\r')) << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("link"))) << prompter.messages[0].text.toStdString();
    EXPECT_EQ(fileBytes(path(QStringLiteral("victim"))), "precious");
    EXPECT_TRUE(refused.recordingFilePath().isEmpty());
    EXPECT_EQ(QDir(cwd).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{kRecordingFileName})
        << "only the planted link";
}

TEST_F(RecordingTest, ClosingWhileRecordingAsks)
{
    ASSERT_TRUE(rec.RecordingClick(false, true, setupFor(project)));
    prompter.answer(mbYes);
    // Yes to saving on close is answered by "no data recorded", since no record was written.
    rec.closeWindow();
    EXPECT_EQ(prompter.texts(), (QStringList{msg::SaveRecorderData, msg::NoDataRecorded}));
    EXPECT_FALSE(rec.recording());
}

TEST_F(RecordingTest, TwoProgramsNeverWriteOneRecording)
{
    ASSERT_TRUE(rec.RecordingClick(false, true, setupFor(project)));
    ScriptedPrompter other;
    TrendRecording second(other, dir.path());
    // The first recorder's lock on the shared file refuses the second program until Rec. Off
    // releases it.
    EXPECT_FALSE(second.RecordingClick(false, true, setupFor(project)));
    EXPECT_EQ(other.texts(), QStringList{msg::RecordingInUse});
    rec.Turn_record_off();
    EXPECT_TRUE(second.RecordingClick(false, true, setupFor(project)));
}

TEST_F(RecordingTest, WriteFailureStopsAndSwitchesRecordingOff)
{
    // An empty long-term base name is refused before any file is opened.
    rec.setLongTerm(true, QString(), kLongTermBufferFull);
    EXPECT_FALSE(rec.RecordingClick(false, true, setupFor(project)));
    EXPECT_EQ(prompter.texts(), QStringList{msg::LongTermBaseMissing});
    prompter.messages.clear();

    // A base inside a folder that does not exist fails when the file is begun, and recording stays
    // off.
    rec.setLongTerm(true, path("missing/Night.ZRVO"), kLongTermBufferFull);
    EXPECT_FALSE(rec.RecordingClick(false, true, setupFor(project)));
    EXPECT_EQ(prompter.texts(), QStringList{msg::TrendFileError});
    EXPECT_FALSE(rec.recording());
}

// The CSV read back by Python's csv module, an RFC 4180 reader of its own.
QList<QStringList> readCsv(const QString& file)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // An empty result makes the caller skip the test.
    if (python.isEmpty())
        return {};
    QProcess p;
    // The file is read as cp1252 and each row is printed joined by U+001F, so commas and quotes
    // inside fields survive the split below.
    p.start(python, {"-c", "import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', encoding='cp1252')):"
                           " print('\\x1f'.join(r))",
                     file});
    p.waitForFinished(30000);
    QList<QStringList> rows;
    // SkipEmptyParts drops the output of the CSV's empty line, so rows hold the title and the
    // samples only.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        rows << line.split(QChar(0x1f));
    return rows;
}

TEST_F(RecordingTest, CsvHoldsTheLastFiftyThousandSamplesQuoted)
{
    ExportRing ring;
    std::array<QString, kTrendChannels> titles{"Phase A Current (IphaseA)", "RTD \"hot\", bearing", "", "", "", ""};
    // While recording the export is refused before the empty ring is looked at; after that the
    // empty ring itself is refused.
    EXPECT_FALSE(rec.CSVClick(true, ring, titles));
    EXPECT_FALSE(rec.CSVClick(false, ring, titles));
    EXPECT_EQ(prompter.texts(), (QStringList{msg::StopTrendRecorderFirst, msg::NoDataAvailable}));

    const QDateTime t0(QDate(2024, 3, 5), QTime(13, 45, 10, 123));
    // 60,000 rows 10 ms apart into a ring of kExportRingRows, so the oldest 10,000 are dropped.
    for (int i = 0; i < 60000; ++i)
        ring.AddExportRow({fx(i), fx(-12.5), 0, 0, 0, fx(415.2)}, t0.addMSecs(i * 10));
    EXPECT_EQ(ring.count(), kExportRingRows);
    prompter.answerSave(path("trend.csv"));
    ASSERT_TRUE(rec.CSVClick(false, ring, titles));
    EXPECT_EQ(prompter.dialogs.back().caption, QStringLiteral("Save CSV "));
    EXPECT_EQ(prompter.dialogs.back().fileName, QStringLiteral("ZRV PROJECT.CSV"));
    // The dialog's "trend.csv" is written with the export's upper-case extension.
    EXPECT_TRUE(QFileInfo::exists(path("trend.CSV"))) << "the extension is the export's";

    const QList<QStringList> rows = readCsv(path("trend.CSV"));
    if (rows.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(rows.size(), 1 + kExportRingRows); // the empty line is no row to the reader
    EXPECT_EQ(rows[0], (QStringList{"Time", "S1 : Phase A Current (IphaseA)", "S2 : RTD \"hot\", bearing", "S3 : ",
                                    "S4 : ", "S5 : ", "S6 : "}));
    // The oldest kept sample is number 10,000.
    EXPECT_EQ(rows[1], (QStringList{"2024-03-05 13:46:50.123", "10000.00", "-12.50", "0.00", "0.00", "0.00", "415.20"}));
    // Sample 10,000 sits at t0 + 100,000 ms, giving 13:46:50.123 above; the last, 59,999, at t0 +
    // 599,990 ms, gives 13:55:10.113.
    EXPECT_EQ(rows.last()[0], QStringLiteral("2024-03-05 13:55:10.113"));
}

} // namespace

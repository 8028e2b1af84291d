// The monitor file: written lines, round trip through a real file, the reader's errors and the
// older files it still takes; the meter settings and custom scales in the settings store.
#include "meter_settings.h"
#include "monitor_file_oracle.h"
#include "monitor_file.h"
#include "project.h"
#include "scripted_prompter.h"
#include "settings_store.h"
#include "text_io.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zrv {
namespace {

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Each test gets a fresh Project, a ScriptedPrompter that records the messages the reader would
// show, and its own temporary folder for written files.
class MonitorFile : public ::testing::Test {
protected:
    // Builds the content most tests write: meters 1 to 3 show signals looked up by role, and meter
    // 4 shows none. The node indexes include 12 and -1, and the meter types include 3 and 2, so
    // the line test can check two-character padding on both signs.
    MonitorFileContent content()
    {
        SignalTable& t = project.signalTable;
        MonitorFileContent c;
        // Row 0 marks a meter with no signal; the other three rows come from roleRow, not fixed
        // numbers, so the tests follow whatever order the signal table has.
        c.signalRows = {t.roleRow(deiPhaseACurrent), t.roleRow(deiAverageVoltage), t.roleRow(deiMotorSpeed), 0};
        for (int k = 0; k < kMeterCount; ++k) {
            const int row = c.signalRows[static_cast<std::size_t>(k)];
            // A meter without a row gets "-" as its signal text instead of a title.
            c.signalTexts[static_cast<std::size_t>(k)] = row ? t.row(row)->Title : QStringLiteral("-");
            c.nodeTexts[static_cast<std::size_t>(k)] = QStringLiteral("No Network");
        }
        c.nodeIndexes = {0, 0, 12, -1};
        c.meterTypes = {0, 3, 2, 0};
        return c;
    }
    // The written lines with line `number` (1-based) replaced.
    QStringList linesWith(int number, const QString& text)
    {
        // Starts from the lines of the default content so that only the one replaced line differs
        // from a file that reads without error.
        QStringList l = MonitorFileLines(project, content());
        // `number` is 1-based to match the reader's "Error in line : N !" messages: linesWith(26,
        // ...) replaces l[25], the line of signal identifiers.
        l[number - 1] = text;
        return l;
    }
    Project project;
    test::ScriptedPrompter prompter;
    QTemporaryDir dir;
};

TEST_F(MonitorFile, LinesAsTheFormatGivesThem)
{
    // The expected layout has 34 lines, with section headings at indexes 0, 15, 19, 23, 27 and 31
    // and each value line two below its heading.
    const QStringList l = MonitorFileLines(project, content());
    ASSERT_EQ(l.size(), 34);
    EXPECT_EQ(l[0], QStringLiteral("[FILE INFO]"));
    EXPECT_EQ(l[2], QStringLiteral("FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0"));
    EXPECT_TRUE(l[3].startsWith(QStringLiteral("DATE       : ")));
    EXPECT_EQ(l[4], QString());
    EXPECT_EQ(l[5], QStringLiteral("Signal 1 : Phase A Current (IphaseA)"));
    EXPECT_EQ(l[10], QStringLiteral("Node 1 : No Network"));
    EXPECT_EQ(l[15], QStringLiteral("[STARTER TYPE]"));
    EXPECT_EQ(l[19], QStringLiteral("[FLASH NO.]"));
    EXPECT_EQ(l[23], QStringLiteral("[MONITOR SIGNALS ZRV]"));
    // Meter 4 has no signal (row 0), and it is written as the SaveId of row 1, the row that stands
    // for an unused meter.
    EXPECT_EQ(l[25], QStringLiteral("S1=PhsACur;S2=AvgVlt;S3=MotorRPM;S4=%1;").arg(project.signalTable.row(1)->SaveId));
    EXPECT_EQ(l[27], QStringLiteral("[MONITOR NETWORK NODES]"));
    // Every value is right-aligned in two characters: 0 becomes " 0", while 12 and -1 already fill
    // both places.
    EXPECT_EQ(l[29], QStringLiteral("N1= 0;N2= 0;N3=12;N4=-1;"));
    EXPECT_EQ(l[31], QStringLiteral("[METER TYPE SETUP]"));
    EXPECT_EQ(l[33], QStringLiteral("M1= 0;M2= 3;M3= 2;M4= 0;"));
}

TEST_F(MonitorFile, RoundTripThroughAFile)
{
    const QString path = dir.filePath(QStringLiteral("PANEL.ZRVM"));
    QString error;
    ASSERT_TRUE(WriteMonitorFile(path, project, content(), &error)) << qPrintable(error);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file uses CRLF line ends, including after the last line, so the 34 lines give exactly 34
    // CRLF pairs.
    EXPECT_TRUE(bytes.endsWith("M1= 0;M2= 3;M3= 2;M4= 0;\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 34);

    // The same Project is used to read and to write, so SaveIds resolve to the same rows they were
    // written from.
    const MonitorFileResult r = ReadMonitorFile(path, project, prompter);
    ASSERT_TRUE(r.success) << qPrintable(prompter.texts().join(u'|'));
    EXPECT_TRUE(r.typesRead);
    const auto want = content();
    EXPECT_EQ(r.signalRows[0], want.signalRows[0]);
    EXPECT_EQ(r.signalRows[1], want.signalRows[1]);
    EXPECT_EQ(r.signalRows[2], want.signalRows[2]);
    EXPECT_EQ(r.signalRows[3], 1); // no signal is written as the not-used row
    EXPECT_EQ(r.meterTypes, want.meterTypes);
    // A successful read shows no prompt at all.
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MonitorFile, WriteFailureKeepsNothingHalfWritten)
{
    QString error;
    // The parent folders do not exist, so the write has to fail and fill in the error text.
    EXPECT_FALSE(WriteMonitorFile(dir.filePath(QStringLiteral("no/such/folder/x.ZRVM")), project, content(), &error));
    EXPECT_FALSE(error.isEmpty());
    // Reading a file that is not there fails with exactly one prompt, "FILE ERROR!".
    EXPECT_EQ(ReadMonitorFile(dir.filePath(QStringLiteral("missing.ZRVM")), project, prompter).success, false);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("FILE ERROR!")});
}

TEST_F(MonitorFile, OlderAndLooserFilesStillOpen)
{
    // No meter types at all: only the signals.
    QStringList l = MonitorFileLines(project, content()).mid(0, 27);
    // ReadMonitorLines parses lines held in memory, so these cases need no file on disk.
    MonitorFileResult r = ReadMonitorLines(l, project, prompter);
    ASSERT_TRUE(r.success);
    // Dropping everything from the nodes heading on leaves the signals readable and reports only
    // that no meter types were read.
    EXPECT_FALSE(r.typesRead);

    // Types without the padding blanks (20 characters) are ignored.
    r = ReadMonitorLines(linesWith(34, QStringLiteral("M1=1;M2=1;M3=1;M4=1;")), project, prompter);
    ASSERT_TRUE(r.success);
    EXPECT_FALSE(r.typesRead);

    // Legacy numbers, lower-case keys and ids, blanks and an unknown id (meter 4 unchanged).
    const PRM_REC* speed = project.signalTable.row(project.signalTable.roleRow(deiMotorSpeed));
    // Searches for the row whose legacy number is 2, so that the bare "2" below has a known row to
    // resolve to.
    int legacyRow = 0;
    for (int n = 1; n <= project.signalTable.count() && !legacyRow; ++n)
        if (project.signalTable.row(n)->LegacyIndex == 2)
            legacyRow = n;
    ASSERT_GT(legacyRow, 0);
    // One line mixes a legacy number, a lower-case SaveId, a lower-case identifier and an unknown
    // identifier, with blanks around keys and values. It also ends with a trailing " tail" after
    // the last ';', which the reader accepts, whereas a ';'-terminated piece without '=' fails in
    // the bad-file cases.
    r = ReadMonitorLines(linesWith(26, QStringLiteral(" s1 = 2 ; S2=%1;S3 = phsacur;S4=NoSuchId; tail").arg(speed->SaveId.toLower())),
                         project, prompter);
    ASSERT_TRUE(r.success) << qPrintable(prompter.texts().join(u'|'));
    EXPECT_EQ(r.signalRows[0], legacyRow);
    EXPECT_EQ(r.signalRows[1], project.signalTable.roleRow(deiMotorSpeed));
    EXPECT_EQ(r.signalRows[2], project.signalTable.roleRow(deiPhaseACurrent));
    // The unknown identifier does not select anything: meter 4 keeps its starting value of 0, not
    // the unused row 1.
    EXPECT_EQ(r.signalRows[3], 0);
    EXPECT_TRUE(prompter.messages.empty());
}

// Every signal a meter can show comes back as itself, through a real file: "Kw" (kW) is an
// identifier of its own, not a legacy number.
TEST_F(MonitorFile, EverySignalComesBackAsItself)
{
    const SignalTable& t = project.signalTable;
    const QString path = dir.filePath(QStringLiteral("EVERY.ZRVM"));
    int checked = 0;
    // Every row that has a SaveId is written to meters 1 and 3 at once, so the test also checks
    // that one signal on two meters reads back on both.
    for (int row = 1; row <= t.count(); ++row) {
        if (t.row(row)->SaveId.isEmpty())
            continue; // continuation rows are no meter's signal
        SCOPED_TRACE(t.row(row)->SaveId.toStdString());
        MonitorFileContent c = content();
        c.signalRows = {row, t.roleRow(deiPhaseACurrent), row, 0};
        // Each pass overwrites the same file. A new prompter per pass keeps one row's messages out
        // of the next row's assertion.
        ASSERT_TRUE(WriteMonitorFile(path, project, c));
        test::ScriptedPrompter p;
        const MonitorFileResult r = ReadMonitorFile(path, project, p);
        ASSERT_TRUE(r.success) << qPrintable(p.texts().join(u'|'));
        EXPECT_EQ(r.signalRows[0], row);
        EXPECT_EQ(r.signalRows[2], row);
        ++checked;
    }
    // More than 20 rows must take part, so a table that loses most of its SaveIds still fails the
    // test.
    EXPECT_GT(checked, 20);
}

// Short identifiers are legacy numbers only when they are numbers of 0 or more: junk selects no
// signal and leaves the meter as it was.
TEST_F(MonitorFile, ShortJunkIdentifiersSelectNoSignal)
{
    const SignalTable& t = project.signalTable;
    // Finds the row whose SaveId is "Kw". The line below writes "KW", so the lookup must ignore
    // case.
    int kw = 0;
    for (int n = 1; n <= t.count() && !kw; ++n)
        if (t.row(n)->SaveId == QStringLiteral("Kw"))
            kw = n;
    ASSERT_GT(kw, 0);
    // The junk values are: not a number, a negative number, a symbol, a number followed by
    // letters, and 99, a non-negative number that no row has as its legacy number.
    for (const QString& junk : {QStringLiteral("xx"), QStringLiteral("-1"), QStringLiteral("#"), QStringLiteral("9x"),
                                QStringLiteral("99")}) {
        SCOPED_TRACE(junk.toStdString());
        // The line names only S1 and S2; meters 3 and 4 are left as the reader starts them.
        const MonitorFileResult r =
            ReadMonitorLines(linesWith(26, QStringLiteral("S1=%1;S2=KW;").arg(junk)), project, prompter);
        ASSERT_TRUE(r.success) << qPrintable(prompter.texts().join(u'|'));
        EXPECT_EQ(r.signalRows[0], 0);
        EXPECT_EQ(r.signalRows[1], kw);
    }
}

TEST_F(MonitorFile, BadFilesAreRefusedWithTheirMessage)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList texts;
    };
    const QStringList good = MonitorFileLines(project, content());
    // Keeps indexes 0 to 18, which run through the model line (index 17), so the file ends just
    // before the "[FLASH NO.]" heading.
    const QStringList noFlash = good.mid(0, 19); // the model, then nothing
    // Starts at the signals heading, so the file has no info, model or flash sections before it.
    QStringList signalsFirst = good.mid(23);
    // Line numbers in the messages are 1-based, the same as linesWith. The leading blanks in some
    // expected texts are part of the messages and must match exactly.
    const Case cases[] = {
        {"key 5", linesWith(26, QStringLiteral("S5=PhsACur;")), {QStringLiteral("Error in line : 26 !")}},
        {"no key", linesWith(26, QStringLiteral("PhsACur;")), {QStringLiteral("Error in line : 26 !")}},
        {"three pieces", linesWith(26, QStringLiteral("S1=PhsACur=2;")), {QStringLiteral("Error in line : 26 !")}},
        {"type column", linesWith(34, QStringLiteral("M1= 1;M2= 1;X3= 1;M4= 1;")), {QStringLiteral("Error in line : 34 !")}},
        // A type outside 0..4 would break the columns of the next save.
        {"type 7", linesWith(34, QStringLiteral("M1= 7;M2= 1;M3= 1;M4= 1;")), {QStringLiteral("Error in line : 34 !")}},
        {"type -1", linesWith(34, QStringLiteral("M1=-1;M2= 1;M3= 1;M4= 1;")), {QStringLiteral("Error in line : 34 !")}},
        {"type 12", linesWith(34, QStringLiteral("M1=12;M2= 1;M3= 1;M4= 1;")), {QStringLiteral("Error in line : 34 !")}},
        {"model", linesWith(18, QStringLiteral("NO SUCH STARTER")), {QStringLiteral("ZRV TYPE line Error, file transfer aborted !")}},
        {"flash", linesWith(22, QStringLiteral("1234567")), {QStringLiteral("FLASH NO. line Error, file transfer aborted !")}},
        {"no flash section", noFlash, {QStringLiteral(" FLASH NUMBER MISSING !")}},
        {"no signals", good.mid(0, 23), {QStringLiteral(" SIGNAL INFORMATION MISSING !")}},
        {"empty", QStringList{}, {QStringLiteral("ZRV TYPE INFORMATION MISSING !")}},
        {"signals before header", signalsFirst,
         {QStringLiteral("Flash number Information must be set before parameter section !, file transfer aborted !"),
          QStringLiteral("ZRV TYPE Information must be set before parameter section !, file transfer aborted !"),
          QStringLiteral(" Signal Information must be before osc. data !")}},
    };
    // Each case gets its own prompter, so the list of texts compares exactly, in order, with the
    // messages for that file alone.
    for (const Case& c : cases) {
        test::ScriptedPrompter p;
        const MonitorFileResult r = ReadMonitorLines(c.lines, project, p);
        EXPECT_FALSE(r.success) << c.name;
        EXPECT_EQ(p.texts(), c.texts) << c.name;
    }
}

// The fuzz target's seeds and every input it ever found, through the same oracle.
TEST(MonitorFileFuzz, SeedsAndRegressionsHoldTheOracle)
{
    Project project;
    int files = 0;
    // ZRV_MONITOR_FUZZ_DIR comes from the build. Every file in both folders is passed to
    // checkMonitorFileInput as raw bytes.
    for (const char* folder : {"seeds", "regressions"}) {
        const QDir dir(QStringLiteral(ZRV_MONITOR_FUZZ_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            fuzz::checkMonitorFileInput(project, f.readAll());
            ++files;
        }
    }
    // Requiring at least 3 files means an empty or misplaced fuzz folder fails here instead of
    // passing with nothing checked.
    EXPECT_GE(files, 3);
}

TEST(MeterSettings, StoredValuesOutOfRangeAreCorrected)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    // The settings go to an ini file in the temporary folder, so the test never touches real
    // settings.
    TReg reg(kMonitorSettingsKeyPath, ini);
    const QString menu = QStringLiteral("MENU");
    reg.WriteInteger(menu, QStringLiteral("MONITORMTR1"), 7);
    reg.WriteInteger(menu, QStringLiteral("MONITORintTB1"), 30);
    reg.WriteInteger(menu, QStringLiteral("MONITORLEDC1"), 9);
    reg.WriteInteger(menu, QStringLiteral("MONITORSIGC1"), -3);
    // The stored values are corrected as they are read: type 7 becomes 0, time span 30 becomes 26
    // ("24 hrs"), LED colour 9 becomes 4 and line colour -3 becomes 0.
    MeterSettings s = ReadMeterSettings(reg, 1);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.timeSpan, 26);
    EXPECT_EQ(QString::fromLatin1(monitorTimeSpan(s.timeSpan).text), QStringLiteral("24 hrs"));
    EXPECT_EQ(s.ledColour, 4);
    EXPECT_EQ(s.lineColour, 0);
    // The corrections are also written back to the store, not just returned.
    EXPECT_EQ(reg.ReadInteger(menu, QStringLiteral("MONITORMTR1"), -1), 0);
    EXPECT_EQ(reg.ReadInteger(menu, QStringLiteral("MONITORintTB1"), -1), 26);
    // Defaults for a meter never set up.
    s = ReadMeterSettings(reg, 2);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.timeSpan, 2);
    // Written and read back.
    WriteMeterSettings(reg, 3, {4, 2, 3, 10});
    s = ReadMeterSettings(reg, 3);
    EXPECT_EQ(s.type, 4);
    EXPECT_EQ(s.ledColour, 2);
    EXPECT_EQ(s.lineColour, 3);
    EXPECT_EQ(s.timeSpan, 10);
    EXPECT_EQ(timeSpanTitle(10), QStringLiteral("Time Span: 1 min"));
}

TEST(MeterSettings, ScalesStayWithinTheirLimits)
{
    QTemporaryDir dir;
    TReg reg(kScaleSettingsKeyPath, dir.filePath(QStringLiteral("s.ini")));
    const QString sec = QStringLiteral("SCALE");
    reg.WriteString(sec, QStringLiteral("MSCALE1"), QStringLiteral("250.5"));
    reg.WriteString(sec, QStringLiteral("MSCALE2"), QStringLiteral("junk"));
    reg.WriteString(sec, QStringLiteral("MSCALE3"), QStringLiteral("0"));
    reg.WriteString(sec, QStringLiteral("MSCALE4"), QStringLiteral("25000"));
    reg.WriteString(sec, QStringLiteral("MSCALE5"), QStringLiteral("nan"));
    // The returned array is 0-based while the keys are 1-based: s[0] comes from MSCALE1. MSCALE6
    // is never written, so s[5] falls back to the default of 100.
    const auto s = ReadMeterScales(reg);
    EXPECT_EQ(s[0], 250.5);
    EXPECT_EQ(s[1], 100.0); // unreadable: the default, never a gauge without span
    // Zero is raised to the lower limit of 1, and 25000 is lowered to the upper limit of 10000.
    // Text that is not a number, such as "junk" or "nan", gives 100.
    EXPECT_EQ(s[2], 1.0);
    EXPECT_EQ(s[3], 10000.0);
    EXPECT_EQ(s[4], 100.0);
    EXPECT_EQ(s[5], 100.0);
    WriteMeterScale(reg, 2, 1234.567);
    // The number given to WriteMeterScale is the 1-based key. 1234.567 is stored as "1234.57", six
    // significant digits.
    EXPECT_EQ(reg.ReadString(sec, QStringLiteral("MSCALE2"), {}), QStringLiteral("1234.57"));
}

} // namespace
} // namespace zrv

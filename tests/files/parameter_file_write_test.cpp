// The writer: header, line layout, pick-list texts and warnings, project information, and what
// a failed save leaves behind.
#include "file_test_support.h"
#include "file_header.h"
#include "project_information.h"
#include "text_io.h"

#include <QDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace zrv;
using namespace zrv::test;

namespace {

// Extra lines go right after the DATE line. With two extra lines the header has 15 lines; without
// them it has the 13 lines of header().
TEST(FileHeader, LinesWithAndWithoutTheLinesOfOtherFileKinds)
{
    EXPECT_EQ(FileHeaderLines("ZRV Plus", 46, "1/2/24"), header());
    EXPECT_EQ(FileHeaderLines("UNKNOWN", 0, "d", {"A", "B"}),
              (QStringList{"[FILE INFO]", "", "FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0", "DATE       : d", "A",
                           "B", "", "[STARTER TYPE]", "", "UNKNOWN", "", "[FLASH NO.]", "", "0", ""}));
}

TEST(FileHeader, ModelNameOfTheProject)
{
    Project p;
    p.state.ModelNumber = 5;
    // Index 7 is the model line. Model number 5 has no name and is written as "UNKNOWN", while 0
    // is written as "ZRV Plus".
    EXPECT_EQ(FileHeaderLines(p)[7], "UNKNOWN");
    p.state.ModelNumber = 0;
    EXPECT_EQ(FileHeaderLines(p)[7], "ZRV Plus");
}

// One decimal per factor of ten above 1. Values between the powers (5) and values below 1 (0.1)
// give 0.
TEST(FileDecimalsTest, OnePerPowerOfTen)
{
    EXPECT_EQ(FileDecimals(fx(1)), 0);
    EXPECT_EQ(FileDecimals(fx(10)), 1);
    EXPECT_EQ(FileDecimals(fx(100)), 2);
    EXPECT_EQ(FileDecimals(fx(1000)), 3);
    EXPECT_EQ(FileDecimals(fx(5)), 0);
    EXPECT_EQ(FileDecimals(fx(0.1)), 0);
}

// "1.15;" is padded with 16 blanks to 21 columns, the unit "x FLA" is padded to 7, and the title
// follows.
TEST(ParameterLineTest, ServiceFactorOfTheStandardTable)
{
    Project p;
    const int sf = p.parameters.roleRow(deiServiceFactor);
    ASSERT_GT(sf, 0);
    // Value and ";" fill 21 columns after "F002=", the unit 7, then the title.
    EXPECT_EQ(ParameterLine(p, sf), "F002=1.15;" + QString(16, u' ') + "x FLA  Service Factor");
}

struct WriteFixture : ::testing::Test {
    Project project;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    WriteFixture() { buildFixtureTable(project); }
    // Renders the whole file with the fixed date "D". The flag adds the project-information
    // sections.
    QStringList lines(bool info = false) { return ParameterFileLines(project, prompter, info, "D"); }
};

// Only rows of the current firmware that are not monitor-only are written, in row order. F003 is
// missing, and F006 appears only once FirmwareIndex is 14. A pick-list row also gets its title
// padded to 30 characters, then " - " and the item text.
TEST_F(WriteFixture, RowsOfTheFirmwareThatAreNotMonitorOnlyInRowOrder)
{
    QStringList expected = header("ZRV Plus", "0");
    expected[3] = "DATE       : D";
    expected += QStringList{"[PARAMETERS ZRV]", "",
                                         "F000=1.5;" + QString(17, u' ') + "s      Ramp",
                                         "F001=1;" + QString(19, u' ') + "       " + QString("Start Mode").leftJustified(30) + " - On",
                                         "F002=65535;" + QString(15, u' ') + "s      Restart Delay",
                                         "F004=4464;" + QString(16, u' ') + "       Counter",
                                         "F005=1;" + QString(19, u' ') + "       Counter"};
    EXPECT_EQ(lines(), expected);
    EXPECT_TRUE(prompter.messages.empty());
    project.state.FirmwareIndex = 14;
    EXPECT_EQ(lines().last(), "F006=3;" + QString(19, u' ') + "       Later Function");
}

TEST_F(WriteFixture, NegativeAndRoundedValues)
{
    project.parameters.SetValue(fxRamp, 0, fx(-0.25), true);
    // The value is rounded to the row's one decimal, ties to even: -0.25 becomes -0.2. -10 is
    // still written with its decimal, as -10.0.
    EXPECT_TRUE(ParameterLine(project, fxRamp).startsWith("F000=-0.2;")); // halves to even
    project.parameters.SetValue(fxRamp, 0, fx(-10), true);
    EXPECT_TRUE(ParameterLine(project, fxRamp).startsWith("F000=-10.0;"));
}

// Value 2 names the item "Auto", which is not enabled: the line is still written, with a warning
// giving id and value. Value 7 names no item: the line says "Unknown setting" and a second warning
// follows. Each warning calls the beep callback once, so there are two beeps.
TEST_F(WriteFixture, PickListValuesWithoutAnEnabledItemAreWrittenWithAWarning)
{
    std::vector<QString> beeps;
    project.parameters.SetValue(fxPick, 0, fx(2), true);
    QStringList l = ParameterFileLines(project, prompter, false, "D", [&] { beeps.push_back("beep"); });
    EXPECT_TRUE(l.contains("F001=2;" + QString(19, u' ') + "       " + QString("Start Mode").leftJustified(30) + " - Auto"));
    EXPECT_EQ(prompter.texts(), QStringList{"Parameter Setting Disabled: F001, #2"});
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);

    project.parameters.SetValue(fxPick, 0, fx(7), true);
    l = ParameterFileLines(project, prompter, false, "D", [&] { beeps.push_back("beep"); });
    EXPECT_TRUE(l.contains("F001=7;" + QString(19, u' ') + "       " + QString("Start Mode").leftJustified(30) + " - Unknown setting"));
    EXPECT_EQ(prompter.texts().last(), "Parameter setting 7 not found for Start Mode");
    EXPECT_EQ(beeps.size(), 2u);
}

// Without the flag, no project sections appear. With it they follow the parameters after one blank
// line, and blank info lines are kept in their place.
TEST_F(WriteFixture, ProjectInformationOnlyWhenAsked)
{
    storeProjectInformation(project.state, {"Pump 3", "Ann", {"first", "", "third"}});
    EXPECT_FALSE(lines(false).contains("[PROJECT NAME]"));
    const QStringList l = lines(true);
    const qsizetype at = l.indexOf("[PROJECT NAME]");
    ASSERT_GT(at, 0);
    EXPECT_EQ(l.mid(at - 1), (QStringList{"", "[PROJECT NAME]", "Pump 3", "[USER NAME]", "Ann", "", "[INFO]", "first", "", "third"}));
}

// Name and info lines that read like headings have their brackets written as parentheses. Reading
// back therefore finds no second flash section, and the flash number stays at the header's 0.
TEST_F(WriteFixture, InformationLinesThatLookLikeSectionsCannotBreakTheFile)
{
    storeProjectInformation(project.state, {"[FLASH NO.]", "Ann", {"[flash no.]", "12"}});
    const QString path = dir.filePath("x.ZRVS");
    ASSERT_TRUE(WriteParameterFileContents(project, prompter, path, true));
    ParameterFileInfo info;
    Project other;
    buildFixtureTable(other);
    ASSERT_TRUE(ReadParameterFile(other, prompter, path, 1, &info));
    EXPECT_EQ(info.flashNumber, 0);
    EXPECT_EQ(info.projectName, "(FLASH NO.)");
    EXPECT_EQ(info.info[0], "(flash no.)");
    EXPECT_EQ(info.info[1], "12");
}

TEST_F(WriteFixture, WrittenFileIsWindows1252WithCrLfAndReadsBackTheSameValues)
{
    // The unit "°C" checks that a character beyond ASCII survives in the unit column.
    project.parameters.row(fxRamp)->Range_Step.Ranges.front().Ext = QStringLiteral("°C");
    project.parameters.SetValue(fxRamp, 0, fx(-3.5), true);
    project.parameters.SetValue(fxCounter, 0, fx(131073), true);
    // "€", the dash and the quotes live in 0x80..0x9F of the code page, not in Latin-1.
    storeProjectInformation(project.state, {"Pump € 3 – “Nord”", "Ann", {"ä line"}});
    const QString path = dir.filePath("x.ZRVS");
    ASSERT_TRUE(WriteParameterFileContents(project, prompter, path, true));
    EXPECT_TRUE(prompter.messages.empty());
    const QByteArray bytes = readBytes(path);
    // The literal is split after "\xb0" because "C" is a hex digit: joined, "\xb0C" would be a
    // single escape.
    const QByteArray rampLine = QByteArray("F000=-3.5;") + QByteArray(16, ' ') + QByteArray("\xb0" "C     Ramp\r\n");
    EXPECT_TRUE(bytes.contains(rampLine));
    EXPECT_TRUE(bytes.contains("\r\nPump \x80 3 \x96 \x93Nord\x94\r\n"));
    EXPECT_TRUE(bytes.endsWith("\xe4 line\r\n"));
    // Equal counts mean every line break is written as CRLF, with no bare "\n" anywhere.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));

    Project other;
    buildFixtureTable(other);
    ParameterFileInfo info;
    ASSERT_TRUE(ReadParameterFile(other, prompter, path, 1, &info));
    // A second project reads the file and takes the values over. Every non-monitor active value
    // must match, including the negative ramp and the counter above 16 bits.
    TakeOverFileValues(other);
    for (int n = 1; n <= project.parameters.count(); ++n)
        if (!project.parameters.row(n)->MONITOR_ONLY) {
            EXPECT_EQ(activeValue(other, n), activeValue(project, n)) << n;
        }
    EXPECT_EQ(info.projectName, "Pump € 3 – “Nord”");
    EXPECT_EQ(info.info[0], "ä line");
}

// A character the code page cannot hold is announced before the file is written: Cancel keeps the
// old file, OK writes "?" in its place.
TEST_F(WriteFixture, TextTheFileCannotHoldIsAskedAboutFirst)
{
    const QString path = dir.filePath("n.ZRVS");
    ASSERT_TRUE(writeBytes(path, "old"));
    storeProjectInformation(project.state, {"Насос 3", "Ann", {}});
    prompter.answer(mbCancel);
    EXPECT_FALSE(WriteParameterFileContents(project, prompter, path, true));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompter.messages[0].buttons, mbOk | mbCancel);
    EXPECT_EQ(prompter.texts()[0], msg::unencodableText("Насос 3"));
    EXPECT_EQ(readBytes(path), "old");

    prompter.answer(mbOk);
    EXPECT_TRUE(WriteParameterFileContents(project, prompter, path, true));
    EXPECT_TRUE(readBytes(path).contains("\r\n????? 3\r\n"));
}

TEST_F(WriteFixture, AFileThatCannotBeCreatedIsReported)
{
    // The folder does not exist, so the file cannot be created and only the open error is
    // reported.
    EXPECT_FALSE(WriteParameterFileContents(project, prompter, dir.filePath("missing/x.ZRVS"), false));
    EXPECT_EQ(prompter.texts(), QStringList{"Unable to open file for write access."});
}

TEST_F(WriteFixture, AReadOnlyFolderKeepsTheOldFile)
{
    // A root user could write into the read-only folder, so the check would prove nothing and the
    // test is skipped.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString path = dir.filePath("x.ZRVS");
    ASSERT_TRUE(writeBytes(path, "old"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(WriteParameterFileContents(project, prompter, path, false));
    // Write permission is restored before the check so that readBytes and the temporary
    // directory's cleanup still work.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(prompter.texts(), QStringList{"Unable to open file for write access."});
}

TEST_F(WriteFixture, AWriteErrorAfterCreationIsReportedAndKeepsTheOldFile)
{
    // A file-size limit makes the write itself fail after the file was created, as a full disk
    // would; that works for every user, root included.
    const QString path = dir.filePath("x.ZRVS");
    ASSERT_TRUE(writeBytes(path, "old"));
    // Twenty 70-character info lines make the file far longer than the 200-byte limit set below.
    storeProjectInformation(project.state, {"Pump", "Ann", QStringList(20, QString(70, u'x'))});
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ would end the process by default when the limit is passed. Ignoring it makes the
    // write return an error instead. Limit and handler are restored before any expectation runs.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = WriteParameterFileContents(project, prompter, path, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readBytes(path), "old");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Unable to write file: " + path + "\r"));
    // Only x.ZRVS remains in the folder, so the writer left no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.ZRVS"}); // no temporary left
}

// Storing a memo keeps its first 20 lines. Storing a shorter memo later clears the lines it does
// not reach. projectInformation returns only up to the last filled line, so the second memo gives
// {"a", "b"}. memoLines splits at "\r\n" as well as "\n".
TEST(ProjectInformationTest, AMemoOf25LinesKeepsItsFirst20)
{
    ProjectState s;
    s.ProjectInfo[19].LINE = "old";
    QString memo;
    for (int i = 1; i <= 25; ++i)
        memo += QString("line %1\r\n").arg(i);
    storeProjectInformation(s, {"P", "U", memoLines(memo)});
    EXPECT_EQ(s.ProjectInfo[0].LINE, "line 1");
    EXPECT_EQ(s.ProjectInfo[19].LINE, "line 20");
    EXPECT_EQ(projectInformation(s).lines.size(), 20);
    storeProjectInformation(s, {"P", "U", memoLines("a\nb")});
    EXPECT_EQ(s.ProjectInfo[1].LINE, "b");
    EXPECT_TRUE(s.ProjectInfo[19].LINE.isEmpty());
    EXPECT_EQ(projectInformation(s).lines, (QStringList{"a", "b"}));
}

} // namespace

// The two-pass reader: sections, parameter lines and every error the description lists, on a
// small catalogue with one row of each kind.
#include "file_test_support.h"
#include "text_io.h"

#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

// Each test gets a fresh project filled with the small catalogue, a scripted prompter that records
// every message and hands out queued answers, and a reader bound to both. The reader is declared
// after project and prompter, so by the rules of member initialisation both already exist when it
// is constructed.
struct ReadFixture : ::testing::Test {
    Project project;
    ScriptedPrompter prompter;
    ParameterFileReader reader{project, prompter};

    ReadFixture() { buildFixtureTable(project); }

    // Prepends the header (by default header(), which names model "ZRV Plus" and flash 46) to the
    // body and runs one pass. Pass 1 is the default because only that pass stores values, as
    // PassZeroStoresNothing shows.
    bool read(const QStringList& body, int pass = 1, const QStringList& head = header())
    {
        return reader.readLines(head + body, pass);
    }
    // Opens the parameter section with a blank line after the heading, the same layout the writer
    // produces, so body lines start two lines after the header.
    static QStringList params(const QStringList& lines) { return QStringList{"[PARAMETERS ZRV]", ""} + lines; }
};

// Accepted forms: "=", ":" and "," as separators, a lower-case "f", any text after ";", and a line
// longer than 30 characters whose ";" still falls inside column 30. Values land in ReadColumn
// only.
TEST_F(ReadFixture, ValidLinesReachReadColumnOnlyAndAreReadUpToTheSemicolon)
{
    ASSERT_TRUE(read(params({"F000=-2.5;", "f001=2;        x      ignored ; text 123",
                             "F000=-2.5;              s      Ramp is long enough to pass column 30",
                             "F004:70;", "F005,1;", "F002=65535;"})));
    EXPECT_TRUE(prompter.messages.empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(readValue(project, fxRamp), fx(-2.5));
    EXPECT_EQ(readValue(project, fxPick), fx(2));
    EXPECT_EQ(readValue(project, fxCounter), fx(70));
    EXPECT_EQ(readValue(project, fxCounterHigh), fx(1));
    // 65535 is the disabled value. Here it is stored even though it lies outside the row's numeric
    // range.
    EXPECT_EQ(readValue(project, fxDelay), fx(65535)); // the disabled value counts as in range
    // The project column is untouched until the values are taken over.
    EXPECT_EQ(activeValue(project, fxRamp), fx(1.5));
    // Reading changes neither the active value nor the modified flag. Only taking the values over
    // does that.
    EXPECT_FALSE(project.state.ProjectModified);
    // 46 is the flash line of header(). Model 0 comes from "ZRV Plus", the same pairing
    // FileHeaderLines uses in the writer tests.
    EXPECT_EQ(reader.info().flashNumber, 46);
    EXPECT_EQ(reader.info().modelNumber, 0);
}

// Pass 0 only checks lines. The preset 9 in ReadColumn survives because nothing is stored and
// nothing is reset.
TEST_F(ReadFixture, PassZeroStoresNothing)
{
    project.parameters.row(fxRamp)->Value_Index[ReadColumn] = fx(9);
    ASSERT_TRUE(read(params({"F000=-2.5;"}), 0));
    EXPECT_EQ(readValue(project, fxRamp), fx(9));
}

// Pass 1 gives a row without a file line its default (1.5 for the ramp), not whatever ReadColumn
// held before.
TEST_F(ReadFixture, RowsAbsentFromTheFileReadTheirDefault)
{
    project.parameters.row(fxRamp)->Value_Index[ReadColumn] = fx(9);
    ASSERT_TRUE(read(params({})));
    EXPECT_EQ(readValue(project, fxRamp), fx(1.5));
}

// Empty and too-short lines, lines not starting with an id, ids missing from the catalogue such as
// F999, and separator-only lines are all skipped without a question. "F000=1.2.3;" passes the
// syntax check but is no number, so the ramp reads 0. No warning follows, so 0 lies inside the
// ramp's range.
TEST_F(ReadFixture, IgnoredLinesRaiseNoQuestion)
{
    ASSERT_TRUE(read(params({"", "F0", "=F000=3;", ":x", ",,,,,", "   ", "F999=5;", "F000=1.2.3;"})));
    EXPECT_TRUE(prompter.messages.empty()) << prompter.texts().join('|').toStdString();
    // Text that is no number reads as 0.
    EXPECT_EQ(readValue(project, fxRamp), 0);
}

TEST_F(ReadFixture, MalformedParameterLinesAreAskedAboutWithTheirLineNumber)
{
    // Each entry breaks exactly one syntax rule: missing terminator, leading blank, empty value,
    // foreign character, ";" past column 30, an overlong id, and non-printable bytes.
    const char* bad[] = {
        "F000=1.5",                         // no ";"
        "F000= 1.5;",                       // blank before the value
        "F000=;",                           // empty value
        "F000=1.5x;",                       // other character in the value
        "F000=1.500000000000000000000000;", // ";" beyond column 30
        "F000000000000000000000000000000000=1;",
        "F000=\x01\xff;",
    };
    // Each bad line gets its own reader and prompter with one queued OK, so questions from earlier
    // cases cannot use up the answer. The bad line is the last line, so its number equals
    // lines.size(); numbering starts at 1. Answering OK skips the line, so the read still succeeds
    // and the ramp keeps its default.
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        ScriptedPrompter p;
        ParameterFileReader r(project, p);
        p.answer(mbOk);
        const QStringList lines = header() + params({QString::fromLatin1(line)});
        EXPECT_TRUE(r.readLines(lines, 1));
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, QString("Error in line: %1.").arg(lines.size()));
        EXPECT_EQ(p.messages[0].buttons, mbOk | mbCancel);
        EXPECT_EQ(readValue(project, fxRamp), fx(1.5)); // skipped
    }
}

TEST_F(ReadFixture, CancelAtALineErrorFailsWithoutFurtherMessage)
{
    prompter.answer(mbCancel);
    EXPECT_FALSE(read(params({"F000=1.5", "F000=2;"})));
    EXPECT_EQ(prompter.texts(), QStringList{"Error in line: 16."});
    EXPECT_EQ(readValue(project, fxRamp), fx(1.5));
}

TEST_F(ReadFixture, ALineAnsweredInPassZeroIsNotAskedAgain)
{
    prompter.answer(mbOk);
    const QStringList lines = header() + params({"F000=1.5", "F000=2;"});
    ASSERT_TRUE(reader.readLines(lines, 0));
    ASSERT_TRUE(reader.readLines(lines, 1));
    EXPECT_EQ(prompter.texts(), QStringList{"Error in line: 16."});
    EXPECT_EQ(readValue(project, fxRamp), fx(2));
}

// The project column holds 4 for the ramp. The file's 11 is out of range, so after one OK the read
// value falls back to 4, not to the row default. The monitor-only row F003 with 500 raises no
// question and reads 5.
TEST_F(ReadFixture, OutOfRangeValueKeepsTheProjectValueAfterOneWarning)
{
    project.parameters.SetValue(fxRamp, 0, fx(4), false);
    prompter.answer(mbOk);
    ASSERT_TRUE(read(params({"F000=11;", "F003=500;"})));
    // The monitor-only row is put back silently.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Parameter \"Ramp\" out of range.\r\rParameter will be skipped.");
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompter.messages[0].buttons, mbOk | mbCancel);
    EXPECT_EQ(readValue(project, fxRamp), fx(4));
    EXPECT_EQ(readValue(project, fxMonitor), fx(5));
}

// Cancel at the range warning fails the read. F001 is never reached, so exactly one message is
// recorded.
TEST_F(ReadFixture, CancelAtOutOfRangeFailsTheRead)
{
    prompter.answer(mbCancel);
    EXPECT_FALSE(read(params({"F000=-11;", "F001=7;"})));
    EXPECT_EQ(prompter.messages.size(), 1u);
}

// Headings match in any letter case and with blanks or tabs around them. Lines under [FILE INFO]
// are collected, blank lines are dropped, and extra lines in the model and control-mode sections
// are ignored. Blanks inside the flash line are removed, so " 8 3 0 " gives 830.
TEST_F(ReadFixture, HeaderSectionsInAnyCaseAndSurroundedByBlanks)
{
    const QStringList head = {"  [file info]", "junk that is ignored", "  [starter type]  ", "", "ql-zrv",
                              "something else", "[control mode]", "v/f control", "VECTOR CONTROL",
                              "\t[Flash No.] ", "", " 8 3 0 ", "  [parameters zrv]  ", "F000=2;"};
    ASSERT_TRUE(reader.readLines(head, 1));
    EXPECT_TRUE(prompter.messages.empty()) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(reader.info().flashNumber, 830);
    EXPECT_EQ(readValue(project, fxRamp), fx(2));
    EXPECT_EQ(reader.info().fileInfoLines, QStringList{"junk that is ignored"});
}

// Expected messages are compared in order. The flash number is checked only when the read is
// expected to succeed.
struct HeaderCase {
    const char* name;
    QStringList lines;
    QStringList messages;
    bool ok;
    int flash;
};

// Every case runs in pass 0 and in pass 1 with a fresh reader and no queued answers. Both passes
// must give the same result and the same messages. "parameters before both" and "empty file" each
// raise two messages. In the last case the unknown heading "[X]" stays a line of the flash section
// and replaces "12", so the flash reads 0.
TEST_F(ReadFixture, HeaderErrors)
{
    const HeaderCase cases[] = {
        {"parameters before flash number",
         {"[STARTER TYPE]", "ZRV Plus", "[PARAMETERS ZRV]", "F000=2;", "[FLASH NO.]", "46"},
         {"Firmware Version information must be set before parameter section. File read aborted."}, false, 0},
        {"parameters before model",
         {"[FLASH NO.]", "46", "[PARAMETERS ZRV]", "[STARTER TYPE]", "ZRV Plus"},
         {"ZRV type information must be set before parameter section. File read aborted."}, false, 0},
        {"parameters before both",
         {"[PARAMETERS ZRV]"},
         {"Firmware Version information must be set before parameter section. File read aborted.",
          "ZRV type information must be set before parameter section. File read aborted."}, false, 0},
        {"unknown model", {"[STARTER TYPE]", "", "ZRV Minus"}, {"ZRV type line error. File read aborted."}, false, 0},
        {"control mode", {"[CONTROL MODE]", "TORQUE CONTROL"}, {"Control mode line error. File read aborted."}, false, 0},
        {"flash too long", {"[FLASH NO.]", "1234567"}, {"Software version line error. File read aborted."}, false, 0},
        {"no model", {"[FLASH NO.]", "46"}, {"ZRV TYPE INFORMATION MISSING!"}, false, 46},
        {"no flash", {"[STARTER TYPE]", "ZRV PLUS"}, {" Firmware Version MISSING!"}, false, 0},
        {"empty file", {}, {"ZRV TYPE INFORMATION MISSING!", " Firmware Version MISSING!"}, false, 0},
        {"flash text no number", {"[STARTER TYPE]", "zrv plus", "[FLASH NO.]", "4x6"}, {}, true, 0},
        {"flash blanks removed", {"[STARTER TYPE]", "zrv plus", "[FLASH NO.]", "", "1 7 4 2"}, {}, true, 1742},
        {"unknown section lines belong to the current one",
         {"[STARTER TYPE]", "zrv plus", "[FLASH NO.]", "12", "[X]"}, {}, true, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int pass : {0, 1}) {
            ScriptedPrompter p;
            ParameterFileReader r(project, p);
            EXPECT_EQ(r.readLines(c.lines, pass), c.ok);
            EXPECT_EQ(p.texts(), c.messages);
            if (c.ok) {
                EXPECT_EQ(r.info().flashNumber, c.flash);
            }
        }
    }
}

// Project sections may follow the parameters. The name keeps its first non-blank line verbatim,
// blanks included, and ignores the second. Info keeps at most 20 lines, each cut to 80 characters.
TEST_F(ReadFixture, ProjectInformationSections)
{
    QStringList body = params({"F000=2;", "", "[PROJECT NAME]", "", "  Pump station 3  ", "second name line",
                               "[USER NAME]", "J. Smith", "", "[INFO]"});
    for (int i = 1; i <= 25; ++i)
        body << QString("line %1 ").arg(i) + QString(i == 2 ? 100 : 0, u'x');
    ASSERT_TRUE(read(body));
    const ParameterFileInfo& info = reader.info();
    EXPECT_EQ(info.projectName, "  Pump station 3  ");
    EXPECT_EQ(info.userName, "J. Smith");
    EXPECT_EQ(info.infoLineCount, 20);
    EXPECT_EQ(info.info[0], "line 1 ");
    EXPECT_EQ(info.info[1].size(), 80);
    EXPECT_EQ(info.info[19], "line 20 ");
    EXPECT_TRUE(info.hasInformation());
}

// Each readLines call clears the collected information. The second read has no project sections,
// so name and info come back empty.
TEST_F(ReadFixture, EveryPassStartsFromNothing)
{
    ASSERT_TRUE(read(params({"[PROJECT NAME]", "A", "[INFO]", "x"})));
    ASSERT_TRUE(read(params({})));
    EXPECT_TRUE(reader.info().projectName.isEmpty());
    EXPECT_EQ(reader.info().infoLineCount, 0);
    EXPECT_FALSE(reader.info().hasInformation());
}

// Inputs: 5000 generated bytes split into lines, one line of 1048576 F's, a value of 1048576
// nines, "F" followed by 65536 '=', and a flash line padded with 200000 blanks. Ten OK answers are
// queued so repeated questions do not stop the run early. Only the absence of a crash and at least
// one message are required.
TEST_F(ReadFixture, GarbageNeverCrashesAndIsReported)
{
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>((i * 7919) % 256);
    const QStringList garbage[] = {
        splitTextLines(binary),
        {QString(1 << 20, u'F')},
        header() + params({QString("F000=") + QString(1 << 20, u'9') + ";"}),
        header() + params({"F" + QString(1 << 16, u'=')}),
        {QString("[FLASH NO.]"), QString(200000, u' ') + "46"},
    };
    for (const QStringList& lines : garbage) {
        ScriptedPrompter p;
        for (int i = 0; i < 10; ++i)
            p.answer(mbOk);
        ParameterFileReader r(project, p);
        r.readLines(lines, 1);
        EXPECT_FALSE(p.messages.empty());
    }
}

// readFile checks the size against kMaxParameterFileBytes before any parsing. One byte over is
// refused even in pass 0, with a single message.
TEST_F(ReadFixture, ALargeFileIsRefusedBeforeItIsParsed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.ZRVS");
    ASSERT_TRUE(writeBytes(path, QByteArray(kMaxParameterFileBytes + 1, ' ')));
    EXPECT_FALSE(reader.readFile(path, 0));
    EXPECT_EQ(prompter.texts(), QStringList{"The file is too large to be a ZRV file. File read aborted."});
}

TEST_F(ReadFixture, AMissingFileCannotBeOpened)
{
    EXPECT_FALSE(ReadParameterFile(project, prompter, "/nonexistent/x.ZRVS", 0));
    EXPECT_EQ(prompter.texts(), QStringList{"Unable to open file for read access."});
}

// This test uses the standard catalogue, not the fixture rows. The file sets the CT rating to 400
// before the FLA line, and the FLA value 300 is then accepted without a warning.
TEST_F(ReadFixture, FullLoadCurrentRangeFollowsTheFileRating)
{
    // On the standard catalogue: a file with a unit maximum current of 400 allows an FLA above
    // the default range.
    Project standard;
    const int fla = standard.parameters.roleRow(deiMotorFla);
    const int ct = standard.parameters.roleRow(deiCtValue);
    if (fla < 0 || ct < 0)
        GTEST_SKIP() << "catalogue without the unit rating rows";
    const QString flaId = standard.parameters.row(fla)->SaveId;
    const QString ctId = standard.parameters.row(ct)->SaveId;
    ScriptedPrompter p;
    ParameterFileReader r(standard, p);
    ASSERT_TRUE(r.readLines(header("ZRV Plus", "0") + params({ctId + "=400;", flaId + "=300;"}), 1));
    EXPECT_TRUE(p.messages.empty()) << p.texts().join('|').toStdString();
    EXPECT_EQ(readValue(standard, fla), fx(300));
}

} // namespace

// The words of a value over several registers are judged together and put back together.
TEST(ReadMultiRegister, GroupsAreCheckedAgainstTheirCombinedLimits)
{
    // low and high are the file texts for F125 and F126. The combined value is low + high × 65536,
    // so 34464 + 1 × 65536 = 100000 is the maximum. With 65535 + 65536 = 131071 the pair fails
    // although each word alone is valid. Both words 65535 form the Off value.
    struct Case {
        const char* low;
        const char* high;
        bool accepted;
    } cases[] = {
        {"50000", "0", true},  // low word above its row's own maximum (34464), combined 50000
        {"34464", "1", true},  // 100000, the combined maximum
        {"65535", "65535", true}, // Off
        {"34465", "1", false}, // 100001
        {"65535", "1", false}, // over the limit although each word is within its row
        {"0", "0", false},     // below the minimum of 1
        {"70000", "0", false}, // not a 16-bit word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.low) + "," + c.high);
        Project project;
        ParameterTable& t = project.parameters;
        const int head = t.rowOfSaveId("F125");
        ASSERT_GT(head, 0);
        ASSERT_EQ(t.row(head)->Title, "KVA Demand Alarm Pickup");
        // This is the project value of the word pair. A rejected pair must leave this combined
        // value in ReadColumn, not the file words.
        t.SetValue(head, project.state.ControlModeColumn, fx(12345), false);
        ScriptedPrompter p;
        p.answer(mbOk);
        ParameterFileReader reader(project, p);
        const QStringList lines = header() + QStringList{"[PARAMETERS ZRV]", "",
                                                          QString("F125=%1;").arg(c.low), QString("F126=%1;").arg(c.high)};
        ASSERT_TRUE(reader.readLines(lines, 1));
        if (c.accepted) {
            EXPECT_TRUE(p.messages.empty()) << p.texts().join('|').toStdString();
            // Each accepted word is stored in its own row, scaled by kFixedOne: head holds the low
            // word and head + 1 the high word.
            EXPECT_EQ(readValue(project, head), QString(c.low).toLongLong() * kFixedOne);
            EXPECT_EQ(readValue(project, head + 1), QString(c.high).toLongLong() * kFixedOne);
        } else {
            EXPECT_EQ(p.texts(), QStringList{"Parameter \"KVA Demand Alarm Pickup\" out of range.\r\rParameter will be skipped."});
            EXPECT_EQ(t.GetValue(head, ReadColumn), fx(12345)); // both words of the project value
        }
    }
}

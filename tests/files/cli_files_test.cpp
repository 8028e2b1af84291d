// zrv-cli new and show, run as the user runs them.
#include "file_test_support.h"

#include <QProcess>
#include <QDate>

#include "text_file.h"
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

// Outcome of one zrv-cli run: rc is the exit code, or -1 when the process did not exit normally.
// out and err hold the captured standard output and error, decoded with the local 8-bit codec.
struct CliRun {
    int rc = -1;
    QString out, err;
};

// Runs zrv-cli with args under the given locale and collects its exit status and both streams. The
// default "C" locale is the one the expected texts are written for.
CliRun cli(const QStringList& args, const QString& locale = QStringLiteral("C"))
{
    QProcess p;
    // The overview's numbers follow the user's format; the expectations are written for C.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides every LC_* category and LANG is set too, so the child sees only the
    // requested locale whatever the test runner's environment holds.
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    p.setProcessEnvironment(env);
    // The binary comes from ZRV_BIN_DIR when that variable is set, else from the build-time
    // default directory.
    p.start(qEnvironmentVariable("ZRV_BIN_DIR", QStringLiteral(ZRV_DEFAULT_BIN_DIR)) + "/zrv-cli", args);
    // Waits at most 60 000 ms; the streams are read afterwards in whatever state they are.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Each test gets its own temporary directory, removed with the fixture; path() names a file inside
// it.
struct CliFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path(const QString& n) const { return dir.filePath(n); }
};

TEST_F(CliFixture, NewWritesTheDefaultsOfAFirmwareRow)
{
    // --out has no extension here, so the tool writes site.ZRVS and prints that path. The two
    // --info options fill the information lines in command-line order.
    const CliRun r = cli({"new", "--firmware", "2", "--out", path("site"), "--name", "Pump 3", "--info", "a", "--info", "b"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), path("site.ZRVS"));

    Project p;
    ScriptedPrompter prompter;
    RecordingHooks hooks;
    ParameterFileCommands commands(p, prompter, hooks);
    // The new file is read back through the same Open flow the program uses; no question may be
    // asked.
    ASSERT_TRUE(commands.OpenParameterFile(path("site.ZRVS"), OpenOrigin::CommandLine));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(p.state.FirmwareIndex, 2);
    EXPECT_FALSE(p.state.ProjectModified);
    EXPECT_EQ(p.state.ProjectName, "Pump 3");
    // Index 1 holds the second --info value, so information lines are zero-based and keep their
    // order.
    EXPECT_EQ(p.state.ProjectInfo[1].LINE, "b");
}

// The header's date follows the user's short date pattern but always in ASCII digits: native
// digits of Arabic or Chinese locales would reach the 8-bit file as "?".
TEST_F(CliFixture, TheHeaderDateHasAsciiDigitsInEveryLocale)
{
    // Arabic and Chinese locales have native digits, German has its own date pattern, and C is the
    // baseline.
    for (const char* locale : {"ar_EG.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        // Removed first so a file from the previous locale cannot pass the check and new does not
        // stop at its replace question.
        QFile::remove(path("d.ZRVS"));
        const CliRun r = cli({"new", "--firmware", "13", "--out", path("d.ZRVS")}, QString::fromLatin1(locale));
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        // Index 3 is the DATE line, the fourth line of the header, as in header().
        const QStringList lines = splitTextLines(readBytes(path("d.ZRVS")));
        ASSERT_GT(lines.size(), 4);
        // The two-digit remainder is found under both patterns, e.g. 2024 % 100 = 24 appears in
        // "1/2/24" and in "01.02.2024".
        const QString year = QString::number(QDate::currentDate().year() % 100); // "yy" or "yyyy"
        EXPECT_TRUE(lines[3].startsWith("DATE       : ") && lines[3].contains(year) && !lines[3].contains(u'?'))
            << lines[3].toStdString();
    }
}

TEST_F(CliFixture, NewAsksBeforeReplacingAndWarnsAboutTheExtension)
{
    ASSERT_TRUE(writeBytes(path("p.ZRVS"), "old"));
    // --out p.txt makes the tool aim at p.ZRVS, warn about the extension and, without --yes,
    // decline the replace question and exit 1.
    CliRun r = cli({"new", "--firmware", "13", "--out", path("p.txt")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("The Extension specified does not match")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(path("p.ZRVS") + " already exists!\nDo you want to replace it?"));
    EXPECT_EQ(readBytes(path("p.ZRVS")), "old");
    // --yes answers the replace question, so the old bytes give way to a fresh header.
    r = cli({"new", "--firmware", "13", "--out", path("p.txt"), "--yes"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(readBytes(path("p.ZRVS")).startsWith("[FILE INFO]"));
}

TEST_F(CliFixture, BadArguments)
{
    // Exit code 2 is expected for usage errors: firmware row 17, a missing --firmware, a stray
    // positional argument, and show without a file.
    EXPECT_EQ(cli({"new", "--firmware", "17", "--out", path("x")}).rc, 2);
    EXPECT_EQ(cli({"new", "--out", path("x")}).rc, 2);
    EXPECT_EQ(cli({"new", "--firmware", "1", "--out", path("x"), "extra"}).rc, 2);
    EXPECT_EQ(cli({"show"}).rc, 2);
    // A missing output folder is not a usage error; it fails the write and gives 1.
    EXPECT_EQ(cli({"new", "--firmware", "1", "--out", path("missing/x")}).rc, 1);
}

TEST_F(CliFixture, ShowPrintsTheHeaderAndTheOverviewRows)
{
    ASSERT_EQ(cli({"new", "--firmware", "13", "--out", path("s"), "--name", "Pump 3", "--user", "Ann"}).rc, 0);
    const CliRun r = cli({"show", path("s.ZRVS")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Firmware row 13 is expected to show flash number 46.
    EXPECT_TRUE(r.out.contains("Firmware:     7.46 Firmware (flash number 46, firmware row 13)\n"));
    EXPECT_TRUE(r.out.contains("Project name: Pump 3\n"));
    EXPECT_TRUE(r.out.contains("User name:    Ann\n"));
    // Overview rows are tab-separated and start with the SaveId and the register in decimal and
    // hex; the rest of the row is checked as exact text.
    EXPECT_TRUE(r.out.contains("\nF002\t1002 (03EAh)\tService Factor\t1.15 x FLA\t\t1.15 x FLA\t0\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\nF005\t1005 (03EDh)\tInsulation Class\t4\tF\t4\t0\n"));
}

TEST_F(CliFixture, ShowFailsOnAQuestionUnlessYesAnswersIt)
{
    ASSERT_TRUE(writeBytes(path("e.ZRVS"), crlf(header() + QStringList{"[PARAMETERS ZRV]", "F002=1.2", "F004=25;"})));
    CliRun r = cli({"show", path("e.ZRVS")});
    // Without --yes the line error is not accepted and show exits 1.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("Error in line: 15.")) << r.err.toStdString();
    r = cli({"show", path("e.ZRVS"), "--yes"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // With --yes the bad line is passed over and reading goes on, so F004=25 still appears in the
    // overview.
    EXPECT_TRUE(r.out.contains("\nF004\t1004 (03ECh)\tOverload Class\t25\t\t10\t1\n")) << r.out.toStdString();
}

TEST_F(CliFixture, CustomFirmwareNeedsCustomMode)
{
    // Both commands follow one rule: custom firmware rows only with --custom.
    CliRun r = cli({"new", "--firmware", "15", "--out", path("c")});
    // new refuses firmware row 15 without --custom and writes no file, as the next line checks.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("Firmware Version not supported by program."));
    EXPECT_FALSE(QFile::exists(path("c.ZRVS")));
    ASSERT_EQ(cli({"new", "--firmware", "15", "--custom", "--out", path("c")}).rc, 0);
    r = cli({"show", path("c.ZRVS")});
    // show applies the same rule to a file that already exists.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("Firmware Version not supported by program."));
    r = cli({"show", path("c.ZRVS"), "--custom"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("(flash number 1742, firmware row 15)"));
}

} // namespace

// zrv-cli report, run as the user runs it, the files read back with pdftotext, unzip, xmllint.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one child process. rc is the exit code, or -1 when Qt reports that the process did
// not exit normally. out and err hold its standard output and standard error, decoded as UTF-8.
struct CliRun {
    int rc = -1;
    QString out, err;
};

// Runs one program with LC_ALL and LANG set to C, so its messages and number formats match the
// English strings the tests look for. It waits up to 60 s, then takes the exit state and both
// streams in one go.
CliRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs the zrv-cli found in the directory named by ZRV_BIN_DIR. If that variable is unset, the
// path becomes "/zrv-cli".
CliRun cli(const QStringList& args) { return run(qEnvironmentVariable("ZRV_BIN_DIR") + QStringLiteral("/zrv-cli"), args); }

// Each test gets a fresh temporary directory holding plant.ZRVS, made by zrv-cli new and then
// edited on disk. The directory and everything in it go away with the fixture.
class CliReportTest : public ::testing::Test {
protected:
    // The project name holds <, > and &, so every report writer must carry these characters
    // through its own escaping. The output is named without an extension, and the file is read
    // back as plant.ZRVS.
    void SetUp() override
    {
        // A 7.46 project with the motor's full-load current changed from its default.
        ASSERT_EQ(cli({"new", "--firmware", "13", "--out", path("plant"), "--name", "Pump <4> & co", "--user", "Ann",
                       "--info", "Station 4"})
                      .rc,
                  0);
        QFile f(path("plant.ZRVS"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // The assertion keeps the replace below honest. If the default were stored in another
        // form, replace would change nothing, and the later "120 Amps" check would fail for a
        // misleading reason.
        ASSERT_TRUE(text.contains("F001=100;"));
        text.replace("F001=100;", "F001=120;");
        // Truncate makes the file hold exactly the edited text. The file is closed when f goes out
        // of scope at the end of SetUp, before any test runs.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(CliReportTest, PageViewAsPdf)
{
    const CliRun r = cli({"report", "--in", path("plant.ZRVS"), "--out", path("plant.pdf")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // On success the command prints only the written file's name, followed by a newline.
    EXPECT_EQ(r.out, path("plant.pdf") + u'\n');
    // -layout keeps a label and its value on one line. The output name "-" sends the text to
    // stdout, where run captures it.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path("plant.pdf"), QStringLiteral("-")}).out;
    // "120 Amps" is the full-load current set in SetUp. The project name must appear in the text
    // with its <, > and & unchanged.
    for (const char* expected : {"Parameter Settings Report (Program)", "Firmware Version: 7.46", "Project: Pump <4> & co",
                                 "Station 4", "Page 1: Basic Configuration", "Page 2: Starter Configuration",
                                 "Motor Full Load Amps (FLA)... [M]", "120 Amps", "Quellarin ZRV Series Terva Software"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(text.contains(QStringLiteral("Page 12: System Setpoints"))) << "every page, not only the first";
}

TEST_F(CliReportTest, ModifiedAndSearchViews)
{
    CliRun r = cli({"report", "--in", path("plant.ZRVS"), "--view", "modified", "--out", path("modified.xlsx")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // A shared strings part of an xlsx holds the text of every cell, and unzip -p prints that
    // member without extracting it. Line Voltage was left at its default, so the modified view
    // must not list it.
    const QString strings = run(QStringLiteral("unzip"), {QStringLiteral("-p"), path("modified.xlsx"), QStringLiteral("xl/sharedStrings.xml")}).out;
    EXPECT_TRUE(strings.contains(QStringLiteral("<t>Modified Parameters</t>")));
    EXPECT_TRUE(strings.contains(QStringLiteral("<t>Motor Full Load Amps (FLA)</t>")));
    EXPECT_FALSE(strings.contains(QStringLiteral("Line Voltage")));

    // The search term differs in case from the title "Current Limit #1", so the search must ignore
    // case.
    r = cli({"report", "--in", path("plant.ZRVS"), "--view", "search", "CURRENT limit", "--out", path("search.html")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The XPath takes the second cell of each row of class "line", i.e. the title of each matching
    // parameter.
    const QString titles = run(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"),
                                                           QStringLiteral("//tr[@class='line']/td[2]/text()"), path("search.html")})
                               .out;
    EXPECT_TRUE(titles.contains(QStringLiteral("Current Limit #1"))) << titles.toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("Line Voltage")));
}

TEST_F(CliReportTest, PicturesAreNumberedAndFailuresAreReported)
{
    CliRun r = cli({"report", "--in", path("plant.ZRVS"), "--out", path("pages.png")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // A .png output is split into one file per page. Each file is named with _N before the
    // extension, and stdout lists them one per line.
    const QStringList files = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(files.size(), 3);
    EXPECT_EQ(files.first(), path("pages_1.png"));
    for (const QString& f : files)
        EXPECT_TRUE(QFile::exists(f));

    // Replacing "_1.png" gives back pages.png. Because the numbered files from the first run
    // exist, a second run fails with 1 until --yes allows the overwrite.
    r = cli({"report", "--in", path("plant.ZRVS"), "--out", path("pages_1.png").replace("_1.png", ".png")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("already exists!"))) << r.err.toStdString();
    EXPECT_EQ(cli({"report", "--in", path("plant.ZRVS"), "--out", path("pages.png"), "--yes"}).rc, 0);

    // Exit 2 is for a refused command line: the .txt extension, --view all to a PDF, search
    // without a term, and a missing --in. Exit 1 is for a failure while running.
    EXPECT_EQ(cli({"report", "--in", path("plant.ZRVS"), "--out", path("r.txt")}).rc, 2);
    EXPECT_EQ(cli({"report", "--in", path("plant.ZRVS"), "--view", "all", "--out", path("r.pdf")}).rc, 2);
    EXPECT_EQ(cli({"report", "--in", path("plant.ZRVS"), "--view", "search"}).rc, 2);
    EXPECT_EQ(cli({"report", "--out", path("r.pdf")}).rc, 2);
    EXPECT_EQ(cli({"report", "--in", path("missing.ZRVS"), "--out", path("r.pdf")}).rc, 1);
    // The folder "no folder" does not exist, so the export itself fails. The message is the one
    // shown for any failed export.
    r = cli({"report", "--in", path("plant.ZRVS"), "--out", path("no folder/r.pdf")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("An error occurred during export of the report !"))) << r.err.toStdString();
}

// Every command that reads a file named on its command line says when that name is a
// directory, a FIFO or a device (and does not wait on the FIFO for good), and tells a missing
// file apart.
TEST_F(CliReportTest, InputsThatAreNoRegularFilesAreReportedUnreadable)
{
    // The directory and the FIFO carry the project extension, so the refusal cannot rest on the
    // file name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ZRVS")));
    // Opening a FIFO for reading blocks until a writer appears, and no writer ever appears here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ZRVS")).constData(), 0600), 0);
    const struct {
        QString name;
        QString why;
    } inputs[] = {
        {path("folder.ZRVS"), QStringLiteral("cannot be read: it is a directory")},
        {path("pipe.ZRVS"), QStringLiteral("cannot be read: it is a FIFO")},
        {QStringLiteral("/dev/null"), QStringLiteral("cannot be read: it is a device")},
        {path("missing.ZRVS"), QStringLiteral("no such file")},
    };
    // The link is never opened: the input is refused first.
    const QString link = QStringLiteral("tcp://127.0.0.1:1");
    // Each of the six commands runs on each of the four inputs, 24 runs in all. compare and audit
    // refuse with 2; the others refuse with 1.
    for (const auto& in : inputs) {
        const struct {
            QStringList args;
            int rc;
        } commands[] = {
            {{"show", in.name}, 1},
            {{"report", "--in", in.name, "--out", path("r.pdf")}, 1},
            {{"write", "--in", in.name, "--link", link, "--yes"}, 1},
            {{"compare", "--in", in.name, "--link", link}, 2},
            {{"audit", "--reference", in.name, "--link", link}, 2},
            {{"trend-csv", in.name, "--out", path("t.csv")}, 1},
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(c.args.join(u' ').toStdString());
            const CliRun r = cli(c.args);
            EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
            // The message must give the input name, then ": ", then the reason, exactly in that
            // form.
            EXPECT_TRUE(r.err.contains(in.name + QStringLiteral(": ") + in.why)) << r.err.toStdString();
        }
    }
    // No bad input, in any of the runs, leaves a report or a CSV behind.
    EXPECT_FALSE(QFile::exists(path("r.pdf")));
    EXPECT_FALSE(QFile::exists(path("t.csv")));
}

// A report never replaces its own input, whatever the name it is given by.
TEST_F(CliReportTest, TheOutputIsNeverTheInput)
{
    // The original bytes, taken before any run. The value is empty only if the file cannot be
    // opened, and then the final comparison catches it.
    const QByteArray before = [&] {
        QFile f(path("plant.ZRVS"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // A symbolic link and a hard link to the input, each with a report extension. Neither name
    // matches the input's name, yet both resolve to the same file.
    ASSERT_TRUE(QFile::link(path("plant.ZRVS"), path("link.csv")));
    ASSERT_EQ(::link(QFile::encodeName(path("plant.ZRVS")).constData(), QFile::encodeName(path("hard.html")).constData()), 0);
    // The hard link is reached through "/../<dir name>/", so even its path text differs from the
    // input's path. The refusal must therefore compare files, not names.
    for (const QString& out : QStringList{path("link.csv"), dir.path() + QStringLiteral("/../") + QDir(dir.path()).dirName() + QStringLiteral("/hard.html")}) {
        // --yes rules out the overwrite question as the reason the run stops. The refusal must
        // come with exit 2.
        const CliRun r = cli({"report", "--in", path("plant.ZRVS"), "--out", out, "--yes"});
        EXPECT_EQ(r.rc, 2) << out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("is the input file"))) << r.err.toStdString();
    }
    QFile f(path("plant.ZRVS"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace

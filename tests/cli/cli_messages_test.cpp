// What zrv-cli says when it is asked for help or something goes wrong, run as a user runs it:
// every command's help on stdout within 80 columns, a wrong option named, a missing file named, a
// refused port said once with its host and port, an identification that finds nothing saying why
// and how long it waited (against zrv-sim on loopback), and counts of one in the singular.
#include "link_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace zrv::linktest;

namespace {

// The order must match the order of the "Commands:" section of the top-level help exactly, because
// the listed names are compared with this list by EXPECT_EQ. The list also drives the per-command
// help checks below.
const QStringList kCommands = {"catalogue", "show", "new",     "report", "trend-csv", "identify", "read",  "write",
                               "compare",   "scan", "watch",   "record", "events",    "backup",   "audit"};

struct CliMessages : ::testing::Test {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Each call waits up to 60 s by default. Individual tests can pass a shorter or longer limit.
    CliResult cli(const QStringList& args, int timeoutMs = 60000)
    {
        return runCli(args, path(QStringLiteral("zrv.ini")), timeoutMs);
    }
    // Counts QString characters, not terminal cells, and splits only on '\n'. An 81-character line
    // is returned and an 80-character line is not, so an empty result means the text fits 80
    // columns.
    static QStringList longLines(const QString& text)
    {
        QStringList out;
        for (const QString& line : text.split(u'\n'))
            if (line.size() > 80)
                out << line;
        return out;
    }
};

// The seconds in "; waited 1.4 s".
double waitedSeconds(const QString& err)
{
    // The capture takes digits and dots, so "; waited 1.4 s" gives 1.4. Without a match the result
    // is -1, which fails the later EXPECT_GE even when the lower bound is 0, so a message that
    // leaves out the wait is caught.
    static const QRegularExpression re(QStringLiteral("; waited ([0-9.]+) s"));
    const QRegularExpressionMatch m = re.match(err);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

TEST_F(CliMessages, HelpOfEveryCommandGoesToStdoutWithinEightyColumns)
{
    // Top-level help must succeed, write nothing to stderr and keep every line within 80 columns.
    const CliResult all = cli({QStringLiteral("--help")});
    ASSERT_EQ(all.exitCode, 0) << qPrintable(all.err);
    EXPECT_TRUE(all.err.isEmpty()) << qPrintable(all.err);
    EXPECT_EQ(longLines(all.out), QStringList());
    // The commands the help lists are the ones below, so a new command is checked too.
    QStringList listed;
    // A line reading exactly "Commands:" starts the section and the next empty line ends it. Only
    // lines indented by exactly two spaces name a command; deeper-indented continuation lines are
    // skipped. From "  read   Read parameters" the first word, "read", is taken.
    bool inCommands = false;
    for (const QString& line : all.out.split(u'\n')) {
        if (line == QLatin1String("Commands:"))
            inCommands = true;
        else if (line.isEmpty())
            inCommands = false;
        else if (inCommands && line.startsWith(QLatin1String("  ")) && line[2] != u' ')
            listed << line.mid(2).section(u' ', 0, 0);
    }
    EXPECT_EQ(listed, kCommands);

    // Both spellings of help are checked for every command.
    for (const QString& command : kCommands)
        for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            SCOPED_TRACE(qPrintable(command + u' ' + help));
            const CliResult r = cli({command, help});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
            // The trailing space after the command stops a usage line for a longer name that
            // begins with the same word from passing.
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: zrv-cli ") + command + u' ')) << qPrintable(r.out);
            EXPECT_EQ(longLines(r.out), QStringList());
            // Only four commands work offline and must not offer --link. For example, "report"
            // must mention "--link URL" and "show" must not.
            EXPECT_EQ(r.out.contains(QLatin1String("--link URL")), command != QLatin1String("catalogue")
                                                                        && command != QLatin1String("show")
                                                                        && command != QLatin1String("new")
                                                                        && command != QLatin1String("trend-csv"));
        }
    // "-h" as the value of an option is that value, not a request for help.
    const CliResult value = cli({QStringLiteral("new"), QStringLiteral("--firmware"), QStringLiteral("13"),
                                 QStringLiteral("--out"), path(QStringLiteral("info")), QStringLiteral("--info"),
                                 QStringLiteral("-h")});
    // "-h" is consumed as the value of --info, so "new" runs normally. It writes the file named by
    // --out with ".ZRVS" added.
    EXPECT_EQ(value.exitCode, 0) << qPrintable(value.err);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("info.ZRVS"))));
}

// The simulator's and the gateway's help fit the same terminal.
TEST_F(CliMessages, TheOtherProgramsHelpFitsEightyColumns)
{
    for (const QString& program : {QStringLiteral("zrv-sim"), QStringLiteral("zrv-gateway")}) {
        SCOPED_TRACE(qPrintable(program));
        const QString binary = binDir() + u'/' + program;
        if (!QFile::exists(binary)) {
            // zrv-sim must always be present; only the gateway may be missing.
            ASSERT_NE(program, QLatin1String("zrv-sim"));
            continue; // the gateway is built only where libmosquitto is
        }
        QProcess p;
        p.start(binary, {QStringLiteral("--help")});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: ") + program)) << qPrintable(help);
        EXPECT_EQ(longLines(help), QStringList());
    }
}

TEST_F(CliMessages, WhatACommandDoesNotTakeIsNamed)
{
    // Each case pairs an argument list with the message stderr must contain.
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"read", "--bogus"}, "zrv-cli read: unknown option \"--bogus\""},
        {{"identify", "--json", "--verbose=2"}, "zrv-cli identify: unknown option \"--verbose\""},
        {{"catalogue", "--signals", "--firmware", "3", "--x"}, "zrv-cli catalogue: unknown option \"--x\""},
        {{"show", "a.ZRVS", "b.ZRVS"}, "zrv-cli show: unexpected argument \"b.ZRVS\""},
        {{"trend-csv", "--frob", "a.ZRVO", "--out", "a.csv"}, "zrv-cli trend-csv: unknown option \"--frob\""},
        {{"read", "--out"}, "zrv-cli read: --out needs a value"},
        {{"identify", "--link"}, "zrv-cli identify: --link needs a value"},
        {{"read", "--out", "a", "--out", "b"}, "zrv-cli read: --out is given more than once"},
        {{"report", "--in", "a.ZRVS", "--out", "a.pdf", "--colour"}, "zrv-cli report: unknown option \"--colour\""},
        {{"watch", "--signals", "Average Voltage", "extra"}, "zrv-cli watch: unexpected argument \"extra\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const CliResult r = cli(c.args);
        // Usage errors end with code 2. Each one names the command in a usage line on stderr and
        // prints nothing on stdout.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: zrv-cli ") + c.args.first())) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
    }
}

TEST_F(CliMessages, AMissingFileOrFolderIsNamedAndNothingIsDone)
{
    // One case names a file that does not exist; the next is an output path inside a folder that
    // does not exist, where the missing folder itself is expected to be named.
    const QString missing = path(QStringLiteral("missing.ZRVS"));
    const QString noFolder = path(QStringLiteral("gone/out"));
    const struct {
        QStringList args;
        QString named;
    } cases[] = {
        {{"show", missing}, missing},
        {{"write", "--in", missing, "--link", "tcp://127.0.0.1:9"}, missing},
        {{"compare", "--in", missing, "--link", "tcp://127.0.0.1:9"}, missing},
        {{"report", "--in", missing, "--out", path("r.html")}, missing},
        {{"trend-csv", path("missing.ZRVO"), "--out", path("t.csv")}, path("missing.ZRVO")},
        {{"audit", "--reference", missing, "--link", "tcp://127.0.0.1:9"}, missing},
        {{"new", "--firmware", "13", "--out", noFolder}, path("gone")},
        {{"read", "--out", noFolder, "--link", "tcp://127.0.0.1:9"}, path("gone")},
        {{"trend-csv", path("missing.ZRVO"), "--out", noFolder}, path("missing.ZRVO")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const CliResult r = cli(c.args);
        // The exit code must be positive, not merely non-zero. The "ended normally" note is
        // printed when it is not.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_GT(r.exitCode, 0) << "ended normally";
        EXPECT_TRUE(r.err.contains(c.named)) << qPrintable(r.err);
        // Refused before any link was opened.
        EXPECT_FALSE(r.err.contains(QLatin1String("link:"))) << qPrintable(r.err);
    }
    // After all cases the folder must hold nothing but zrv.ini, which is removed from the listing
    // before the comparison.
    QStringList written = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    written.removeAll(QStringLiteral("zrv.ini"));
    EXPECT_EQ(written, QStringList()) << "nothing written";
}

TEST_F(CliMessages, ARefusedPortIsSaidOnceWithItsHostAndPort)
{
    // Listening on port 0 makes the system pick a free port. Closing the server at the end of the
    // block leaves that port with no listener, so connecting to it is refused.
    quint16 port = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    } // closed: nothing listens there now
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    for (const QString& command : {QStringLiteral("identify"), QStringLiteral("events")}) {
        SCOPED_TRACE(qPrintable(command));
        const CliResult r = cli({command, QStringLiteral("--link"), link});
        EXPECT_EQ(r.exitCode, 1);
        // Exactly one occurrence is required, so the refusal must not be reported once by the link
        // and again by the command.
        EXPECT_EQ(r.err.count(QLatin1String("Connection refused")), 1) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Unable to connect to 127.0.0.1 port %1: Connection refused").arg(port)))
            << qPrintable(r.err);
    }
}

// A starter that never answers, one that answers wrongly, and one that answers with an exception:
// each is named, with the time the identification took.
TEST_F(CliMessages, IdentifyThatFindsNothingSaysWhyAndHowLongItWaited)
{
    // "silent" serves both TCP and RTU over TCP without answering; "wrong" answers with a bad
    // checksum; "refusing" answers with exception 2.
    Sim silent, wrong, refusing;
    ASSERT_TRUE(silent.start({"--tcp", "127.0.0.1:0", "--rtu-tcp", "127.0.0.1:0", "--fault", "noanswer"}))
        << qPrintable(silent.error());
    ASSERT_TRUE(wrong.start({"--rtu-tcp", "127.0.0.1:0", "--fault", "wrong-check"})) << qPrintable(wrong.error());
    ASSERT_TRUE(refusing.start({"--tcp", "127.0.0.1:0", "--fault", "exception=2"})) << qPrintable(refusing.error());
    // The lower bounds come from the options below. With 2 attempts of 300 ms each, the silent
    // starter keeps identify waiting at least 0.6 s. Answers that arrive wrong or as exceptions
    // need no minimum, but the message must still carry a wait, because a missing one reads as -1.
    const struct {
        QString link;
        const char* why;
        double atLeast; // seconds the attempts take at the least
    } cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port("tcp")), "no answer within the time-out (300 ms, 2 attempts)", 0.6},
        {QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(silent.port("rtu-tcp")), "no answer within the time-out (300 ms, 2 attempts)", 0.6},
        {QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(wrong.port("rtu-tcp")), "a wrong answer: Invalid checksum in response", 0},
        {QStringLiteral("tcp://127.0.0.1:%1").arg(refusing.port("tcp")), "the starter answered with an exception: Illegal data address", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.link));
        const CliResult r = cli({QStringLiteral("identify"), QStringLiteral("--link"), c.link, QStringLiteral("--timeout"),
                                 QStringLiteral("300"), QStringLiteral("--attempts"), QStringLiteral("2")});
        EXPECT_EQ(r.exitCode, 1);
        // Node 247 is expected in the message, since the command line gives no node.
        EXPECT_TRUE(r.err.contains(QStringLiteral("zrv-cli identify: the starter at node 247 was not identified: ")
                                   + QLatin1String(c.why)))
            << qPrintable(r.err);
        const double waited = waitedSeconds(r.err);
        EXPECT_GE(waited, c.atLeast) << qPrintable(r.err);
        // An upper bound of 60 s catches a wait that was not taken from the attempts.
        EXPECT_LT(waited, 60) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
    }
}

TEST_F(CliMessages, CountsOfOneAreSingular)
{
    // The starter holds one value other than the defaults of its firmware.
    Sim sim;
    // Parameter 1001 is set to 151 so that exactly one value differs from the firmware-13 defaults
    // written by "new".
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--param", "1001=151", "--motor", "running"})) << qPrintable(sim.error());
    const QString link = QStringLiteral("tcp://127.0.0.1:%1").arg(sim.port("tcp"));
    const CliResult made = cli({"new", "--firmware", "13", "--out", path("defaults")});
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.err);
    const CliResult r = cli({"compare", "--in", path("defaults.ZRVS"), "--link", link, "--yes"});
    // compare ends with 1 when the starter and the file differ.
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
    // The newline before "1" keeps a count such as "11 parameter differs" from matching.
    EXPECT_TRUE(r.err.contains(QLatin1String("\n1 parameter differs.\n"))) << qPrintable(r.err);

    // One record, in one file: the pause after the first round outlasts the recording.
    const CliResult rec = cli({"record", "--signals", "Average Voltage", "--out", path("one.ZRVO"), "--duration", "1s",
                               "--interval", "1500", "--link", link});
    ASSERT_EQ(rec.exitCode, 0) << qPrintable(rec.err);
    EXPECT_TRUE(rec.err.contains(QLatin1String("zrv-cli record: 1 record in 1 file\n"))) << qPrintable(rec.err);
    // record prints the path of the file it wrote on stdout, and that path is passed straight to
    // trend-csv.
    const QString file = rec.out.trimmed();
    const CliResult csv = cli({"trend-csv", file, "--out", path("one.csv")});
    ASSERT_EQ(csv.exitCode, 0) << qPrintable(csv.err);
    // One record becomes one CSV row, and the summary must use the singular "row".
    EXPECT_TRUE(csv.out.startsWith(QLatin1String("1 row written to "))) << qPrintable(csv.out);
}

} // namespace

// zrv-cli read, events, watch and record against a zrv-sim whose answers come twice, the copy
// 150 ms after the answer (as some serial-to-Ethernet converters send them), on RTU over TCP and on
// a socat pty pair. The copy reaches the program just ahead of the next answer; what the commands
// report must be exactly what a line without the fault gives, never a shifted or doubled result.
#include "link_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using namespace zrv::linktest;

namespace {

enum class Line { RtuOverTcp, Pty };

// A simulated starter (or network) on one line, with its zrv-cli link.
struct SimOnLine {
    bool start(Line line, const QStringList& args)
    {
        QStringList all = args;
        if (line == Line::Pty) {
            if (!pty.start())
                return false;
            all << QStringLiteral("--serial") << pty.simEnd() << QStringLiteral("--baud") << QStringLiteral("38400")
                << QStringLiteral("--check-word") << QStringLiteral("inverted");
        } else {
            all << QStringLiteral("--rtu-tcp") << QStringLiteral("127.0.0.1:0");
        }
        if (!sim.start(all))
            return false;
        url = line == Line::Pty ? QStringLiteral("serial:%1?baud=38400").arg(pty.programEnd())
                                : QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(sim.port(QStringLiteral("rtu-tcp")));
        return true;
    }
    PtyPair pty;
    Sim sim;
    QString url;
};

class RepeatedAnswers : public ::testing::TestWithParam<Line> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (GetParam() == Line::Pty && !socatAvailable())
            GTEST_SKIP() << "socat is not installed";
    }
    // The same starter twice: as it is, and behind a line that repeats every answer.
    void startBoth(const QStringList& args)
    {
        ASSERT_TRUE(plain.start(GetParam(), args)) << qPrintable(plain.sim.error());
        ASSERT_TRUE(repeating.start(GetParam(), args + QStringList{QStringLiteral("--fault"), QStringLiteral("repeat=150ms")}))
            << qPrintable(repeating.sim.error());
    }
    CliResult cli(const SimOnLine& on, QStringList args)
    {
        // Quick retries: the first copy puts an exchange out of step, and it is asked again.
        args << QStringLiteral("--link") << on.url << QStringLiteral("--delay") << QStringLiteral("1")
             << QStringLiteral("--timeout") << QStringLiteral("500") << QStringLiteral("--retry-pause")
             << QStringLiteral("100");
        return runCli(args, dir.filePath(QStringLiteral("zrv.ini")), 120000);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    SimOnLine plain;
    SimOnLine repeating;
};

QString fileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// The parameter lines of a parameter file ("F001=100; ..."), in order.
QStringList parameterLines(const QString& path)
{
    QStringList out;
    for (const QString& line : fileText(path).split(QStringLiteral("\r\n")))
        if (line.startsWith(u'F') && line.contains(u'='))
            out << line;
    return out;
}

TEST_P(RepeatedAnswers, ReadGivesTheSameParametersAsALineWithoutTheFault)
{
    startBoth({});
    const CliResult a = cli(plain, {QStringLiteral("read"), QStringLiteral("--out"), path(QStringLiteral("plain"))});
    ASSERT_EQ(a.exitCode, 0) << qPrintable(a.err);
    const CliResult b = cli(repeating, {QStringLiteral("read"), QStringLiteral("--out"), path(QStringLiteral("repeated"))});
    ASSERT_EQ(b.exitCode, 0) << qPrintable(b.err);
    const QStringList want = parameterLines(path(QStringLiteral("plain.ZRVS")));
    const QStringList got = parameterLines(path(QStringLiteral("repeated.ZRVS")));
    ASSERT_GT(want.size(), 500);
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << i;
}

TEST_P(RepeatedAnswers, EventsAreTheTrueHistoryNeitherShiftedNorDoubled)
{
    startBoth({QStringLiteral("--motor"), QStringLiteral("stopped")});
    const CliResult a = cli(plain, {QStringLiteral("events")});
    ASSERT_EQ(a.exitCode, 0) << qPrintable(a.err);
    const CliResult b = cli(repeating, {QStringLiteral("events")});
    ASSERT_EQ(b.exitCode, 0) << qPrintable(b.err);
    const QStringList lines = b.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << qPrintable(b.out);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Fault #%1: [").arg(i + 1, 3, 10, QLatin1Char('0')))) << qPrintable(lines[i]);
    EXPECT_EQ(lines.last(), QStringLiteral("All events read."));
    EXPECT_EQ(b.out, a.out);
}

// Two nodes with signals held at words of their own: an answer of one node taken for the other's
// would show at once.
const QStringList kHeldSignals = {
    QStringLiteral("--nodes"),  QStringLiteral("2,5"),           QStringLiteral("--motor"),  QStringLiteral("stopped"),
    QStringLiteral("--signal"), QStringLiteral("2:2000=111"),    QStringLiteral("--signal"), QStringLiteral("2:2008=4100"),
    QStringLiteral("--signal"), QStringLiteral("5:2000=555"),    QStringLiteral("--signal"), QStringLiteral("5:2008=4200"),
};
const QString kSignals = QStringLiteral("Phase A Current,Average Voltage");

TEST_P(RepeatedAnswers, WatchShowsEachNodesOwnValuesEveryRound)
{
    ASSERT_TRUE(repeating.start(GetParam(), kHeldSignals + QStringList{QStringLiteral("--fault"), QStringLiteral("repeat=150ms")}))
        << qPrintable(repeating.sim.error());
    const CliResult r = cli(repeating, {QStringLiteral("watch"), QStringLiteral("--nodes"), QStringLiteral("2,5"),
                                        QStringLiteral("--signals"), kSignals, QStringLiteral("--count"),
                                        QStringLiteral("6"), QStringLiteral("--csv")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << qPrintable(r.out);
    EXPECT_EQ(lines[0], QStringLiteral("Time,Node 2 Phase A Current (IphaseA) [A],Node 2 Average Voltage (Vavg) [V],"
                                       "Node 5 Phase A Current (IphaseA) [A],Node 5 Average Voltage (Vavg) [V]"));
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].section(u',', 1), QStringLiteral("111,4100,555,4200")) << qPrintable(lines[i]);
}

TEST_P(RepeatedAnswers, RecordWritesEachNodesOwnValuesInEveryRecord)
{
    ASSERT_TRUE(repeating.start(GetParam(), kHeldSignals + QStringList{QStringLiteral("--fault"), QStringLiteral("repeat=150ms")}))
        << qPrintable(repeating.sim.error());
    const CliResult r = cli(repeating, {QStringLiteral("record"), QStringLiteral("--nodes"), QStringLiteral("2,5"),
                                        QStringLiteral("--signals"), kSignals, QStringLiteral("--out"),
                                        path(QStringLiteral("trend")), QStringLiteral("--duration"),
                                        QStringLiteral("3s")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList files = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(files.size(), 1) << qPrintable(r.out);
    // The data lines, read as the file format has them: "S1=  111.00;...;TM=hh:mm:ss:zzz;".
    const QString text = fileText(files[0]);
    const qsizetype data = text.indexOf(QStringLiteral("[TREND RECORDER DATA]\r\n"));
    ASSERT_GE(data, 0) << qPrintable(text);
    static const QRegularExpression record(QStringLiteral("^S1=\\s*([-0-9.]+);S2=\\s*([-0-9.]+);S3=\\s*([-0-9.]+);"
                                                          "S4=\\s*([-0-9.]+);S5=\\s*0\\.00;S6=\\s*0\\.00;TM=[0-9:]+;$"));
    int records = 0;
    for (const QString& line : text.mid(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1)) {
        const auto m = record.match(line);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(line);
        EXPECT_EQ(m.captured(1).toDouble(), 111.0) << qPrintable(line);
        EXPECT_EQ(m.captured(2).toDouble(), 4100.0) << qPrintable(line);
        EXPECT_EQ(m.captured(3).toDouble(), 555.0) << qPrintable(line);
        EXPECT_EQ(m.captured(4).toDouble(), 4200.0) << qPrintable(line);
        ++records;
    }
    EXPECT_GE(records, 2);
}

INSTANTIATE_TEST_SUITE_P(Lines, RepeatedAnswers, ::testing::Values(Line::RtuOverTcp, Line::Pty),
                         [](const ::testing::TestParamInfo<Line>& i) {
                             return std::string(i.param == Line::Pty ? "RtuOnPty" : "RtuOverTcp");
                         });

} // namespace

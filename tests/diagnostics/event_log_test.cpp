// The event log: its automatic file and where it lives, the .ZRVLog name rule, and the questions
// before the gathered log is replaced.
#include "event_log.h"
#include "scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// An unreadable or missing file gives an empty array, so checks on it fail plainly instead of
// throwing.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A different extension is swapped for .ZRVLog and the flag is set. A missing one is added without
// setting the flag. An existing .zrvlog in any case is kept as written. Only the last suffix
// counts: "plant.v2.ZRVS" keeps "plant.v2".
TEST(EventLogName, TheExtensionIsAlwaysZrvLog)
{
    struct Case {
        const char* chosen;
        const char* result;
        bool replaced;
    } cases[] = {
        {"/x/report.txt", "/x/report.ZRVLog", true},
        {"/x/report", "/x/report.ZRVLog", false},
        {"/x/report.zrvlog", "/x/report.zrvlog", false},
        {"/x/plant.v2.ZRVS", "/x/plant.v2.ZRVLog", true},
    };
    for (const Case& c : cases) {
        // The flag starts at the opposite of the expected value, so the check proves the function
        // wrote it.
        bool replaced = !c.replaced;
        EXPECT_EQ(EventLogFileName(QString::fromLatin1(c.chosen), &replaced), QString::fromLatin1(c.result));
        EXPECT_EQ(replaced, c.replaced) << c.chosen;
    }
    // The proposed name uses the project file's base name without its folder. Without one it uses
    // the second argument, and without that "ZRV PROJECT".
    EXPECT_EQ(ProposedEventLogName(QStringLiteral("/p/Pump 3.ZRVS"), QStringLiteral("Pumps")),
              QStringLiteral("Pump 3.ZRVLog"));
    EXPECT_EQ(ProposedEventLogName({}, QStringLiteral("Pumps")), QStringLiteral("Pumps.ZRVLog"));
    EXPECT_EQ(ProposedEventLogName({}, {}), QStringLiteral("ZRV PROJECT.ZRVLog"));
}

// Loading a missing automatic file starts a new log with a title and a "File Date: " line. It also
// writes the file at once with CR LF line ends, since the file is checked before any save.
TEST(EventLogFile, ANewLogIsSavedAndReadBackWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZRVLOG.TXT"));
    ScriptedPrompter prompter;
    EventLog log(prompter);
    log.loadAutomatic(path, QDate(2025, 3, 7));
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[0], QStringLiteral("ZRV Event Log"));
    EXPECT_TRUE(log.lines()[1].startsWith(QStringLiteral("File Date: ")));
    EXPECT_TRUE(fileBytes(path).startsWith("ZRV Event Log\r\nFile Date: "));

    // The degree sign checks that a character outside ASCII survives the save and the reload.
    log.append({QStringLiteral("Fault #001: [Jan 05, 2024 at 13:45:10.250] Overload trip"), QStringLiteral("Stator \u00b0C")});
    log.saveAutomatic(path);
    EventLog again(prompter);
    // A different date on reload must not matter: the file exists, so its lines are kept and no
    // fresh header is made.
    again.loadAutomatic(path, QDate(2026, 1, 1));
    EXPECT_EQ(again.lines(), log.lines());
    EXPECT_TRUE(prompter.messages.empty());
}

// answerSave scripts the path the save dialog returns. The string passed to save is the name the
// dialog proposes, as the later check on dialogs.back() shows.
TEST(EventLogFile, SavingUnderAnotherExtensionWarnsAndWritesZrvLog)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    EventLog log(prompter);
    log.setLines({QStringLiteral("ZRV Event Log"), QStringLiteral("line")});
    prompter.answerSave(dir.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(log.save(QStringLiteral("ZRV PROJECT.ZRVLog")));
    // Exactly one message, the extension warning, and the bytes land under the .ZRVLog name; no
    // report.txt is created.
    EXPECT_EQ(prompter.texts(), QStringList{logmsg::ExtensionChanged});
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("report.ZRVLog"))), QByteArray("ZRV Event Log\r\nline\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("report.txt"))));
    EXPECT_EQ(prompter.dialogs.back().fileName, QStringLiteral("ZRV PROJECT.ZRVLog"));

    // The same name again: replaced only after "Yes".
    log.append({QStringLiteral("more")});
    // Saving onto the existing file asks first. Answering No makes save return false and leaves
    // the file's earlier two lines in place. The question joins its sentences with a bare CR.
    prompter.answerSave(dir.filePath(QStringLiteral("report.ZRVLog")));
    prompter.answer(mbNo);
    EXPECT_FALSE(log.save({}));
    EXPECT_EQ(prompter.messages.back().text,
              dir.filePath(QStringLiteral("report.ZRVLog")) + QStringLiteral(" already exists!\rDo you want to replace it?"));
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("report.ZRVLog"))), QByteArray("ZRV Event Log\r\nline\r\n"));
}

// Lines appended after loading count as gathered. Both clear and open must ask before dropping
// them, and No keeps them.
TEST(EventLogFile, OpenAndClearAskBeforeTheGatheredLogIsReplaced)
{
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("old.ZRVLog"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ZRV Event Log\r\nold line\r\n");
    f.close();

    ScriptedPrompter prompter;
    EventLog log(prompter);
    log.loadAutomatic(dir.filePath(QStringLiteral("ZRVLOG.TXT")), QDate(2025, 3, 7));
    log.append({QStringLiteral("gathered")});

    prompter.answer(mbNo);
    EXPECT_FALSE(log.clear(QDate(2025, 3, 8)));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("gathered")));
    EXPECT_EQ(prompter.messages.back().text, logmsg::ReplaceLogQuestion);

    // Open asks its question before the file dialog, so a No needs no scripted dialog answer.
    prompter.answer(mbNo);
    EXPECT_FALSE(log.open(dir.path()));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("gathered")));

    // Yes, then the scripted dialog path, replaces the log with the file's lines, with line ends
    // stripped.
    prompter.answer(mbYes);
    prompter.answerOpen(other);
    ASSERT_TRUE(log.open(dir.path()));
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("ZRV Event Log"), QStringLiteral("old line")}));

    // Just opened: nothing would be lost, so no question.
    const auto asked = prompter.messages.size();
    // Right after opening nothing has been gathered, so clear asks nothing and leaves only a fresh
    // title and date line.
    EXPECT_TRUE(log.clear(QDate(2025, 3, 8)));
    EXPECT_EQ(prompter.messages.size(), asked);
    EXPECT_EQ(log.lines().size(), 2);

    // A file that cannot be read says so.
    prompter.answerOpen(dir.filePath(QStringLiteral("missing.ZRVLog")));
    EXPECT_FALSE(log.open(dir.path()));
    EXPECT_EQ(prompter.messages.back().text, logmsg::OpenFailed);
}

// Root can write into a folder without write permission, so the fallback cannot be seen as root.
TEST(EventLogFile, AReadOnlyProgramFolderSendsTheLogToTheUsersDataFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    // While the program folder is writable, the automatic log lives in it.
    EXPECT_EQ(AutomaticEventLogPath(program), QDir(program).filePath(QStringLiteral("ZRVLOG.TXT")));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString path = AutomaticEventLogPath(program);
    // Write permission is given back before the checks, so the temporary folder can be removed
    // whatever the checks find.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(path.startsWith(program));
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/ZRVLOG.TXT")));
}

} // namespace

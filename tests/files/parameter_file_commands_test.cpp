// Open, Save, Save As, Load Backup and the online backup on the standard catalogue.
#include "file_test_support.h"
#include "project_information.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

struct CommandsFixture : ::testing::Test {
    Project project;
    ScriptedPrompter prompter;
    RecordingHooks hooks;
    ParameterFileCommands commands{project, prompter, hooks};
    QTemporaryDir dir;

    CommandsFixture() { hooks.project = &project; }

    int sfRow() const { return project.parameters.roleRow(deiServiceFactor); }
    fixed_t serviceFactor() const { return activeValue(project, sfRow()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A file of firmware row `fw` with the service factor set, written by a separate project.
    QString savedFile(const QString& name, int fw, fixed_t sf, const QString& projectName = {})
    {
        // A separate project writes the file so the fixture's project stays as it was.
        Project other;
        other.selectFirmware(fw);
        other.parameters.SetValue(other.parameters.roleRow(deiServiceFactor), 0, sf, true);
        other.state.ProjectName = projectName;
        ScriptedPrompter p;
        const QString file = path(name);
        // Project information is written only when a project name is given, so files without a
        // name carry none.
        EXPECT_TRUE(WriteParameterFileContents(other, p, file, !projectName.isEmpty()));
        return file;
    }
    // Marks the project recognizably: a service factor of 1.25 instead of the default 1.15, which
    // sets ProjectModified, plus a name and a file name.
    void markProject()
    {
        project.parameters.SetValue(sfRow(), 0, fx(1.25), true);
        project.state.ProjectName = "Old";
        project.state.ProjectFileName = "/old/file.ZRVS";
    }
    // All marks from markProject must still be there, and the firmware row must still be 0.
    void expectProjectUntouched()
    {
        EXPECT_EQ(serviceFactor(), fx(1.25));
        EXPECT_TRUE(project.state.ProjectModified);
        EXPECT_EQ(project.state.ProjectName, "Old");
        EXPECT_EQ(project.state.ProjectFileName, "/old/file.ZRVS");
        EXPECT_EQ(project.state.FirmwareIndex, 0);
    }
};

TEST_F(CommandsFixture, OpenSelectsTheFilesFirmwareAndTakesItsValuesOver)
{
    const QString file = savedFile("a.ZRVS", 13, fx(1.2), "Pump 3");
    markProject();
    hooks.calls.clear();
    // No to the save question lets the open go on without saving the modified project.
    prompter.answer(mbNo);
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::OpenCommand));
    EXPECT_EQ(prompter.texts(), QStringList{"Save ZRV active parameter settings?"});
    EXPECT_EQ(project.state.FirmwareIndex, 13);
    EXPECT_EQ(project.state.FlashNumber, 46);
    EXPECT_EQ(project.state.ModelIndex, 0);
    EXPECT_EQ(serviceFactor(), fx(1.2));
    // Taking over a value that differs from the default is an edit.
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_EQ(project.state.ProjectFileName, file);
    EXPECT_EQ(project.state.ProjectName, "Pump 3");
    // The hooks are expected in exactly this order. The Open command origin adds a
    // recent-documents entry; the command-line origin below adds none.
    EXPECT_EQ(hooks.calls, (QStringList{"selection", "title ZRV Series Terva Software: a.ZRVS", "status",
                                        "recent " + file, "views", "overview"}));
}

TEST_F(CommandsFixture, OpeningDefaultsLeavesTheProjectUnmodified)
{
    // 1.15 is the default service factor, so taking the file over changes nothing and the project
    // stays unmodified.
    const QString file = savedFile("d.ZRVS", 13, fx(1.15));
    markProject();
    prompter.answer(mbNo);
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::CommandLine));
    EXPECT_FALSE(project.state.ProjectModified);
    // The file was written without a name, so the name is empty after opening.
    EXPECT_TRUE(project.state.ProjectName.isEmpty());
    EXPECT_TRUE(hooks.calls.contains("title ZRV Software: d.ZRVS"));
    EXPECT_FALSE(hooks.calls.filter("recent").size());
}

TEST_F(CommandsFixture, InformationIsShownReadOnlyWhenTheSettingsAskAndTheFileHasSome)
{
    const QString file = savedFile("i.ZRVS", 13, fx(1.15), "Named");
    Project other;
    // Name only: no information lines.
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::RecentDocuments));
    EXPECT_FALSE(hooks.calls.contains("info readonly"));

    // One information line, written back into the same file with information, is enough for the
    // dialog to show on the next open.
    project.state.ProjectInfo[3].LINE = "note";
    ASSERT_TRUE(WriteParameterFileContents(project, prompter, file, true));
    hooks.calls.clear();
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::RecentDocuments));
    EXPECT_TRUE(hooks.calls.contains("info readonly"));
    EXPECT_EQ(project.state.ProjectInfo[3].LINE, "note");

    // With both settings off, neither the information hook nor the overview hook is called.
    project.flags.UserInfoAfterLoad = false;
    project.flags.OverviewAfterLoad = false;
    hooks.calls.clear();
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::RecentDocuments));
    EXPECT_FALSE(hooks.calls.contains("info readonly"));
    EXPECT_FALSE(hooks.calls.contains("overview"));
}

TEST_F(CommandsFixture, FlashNumberZeroSelectsRowZero)
{
    const QString file = savedFile("z.ZRVS", 0, fx(1.3));
    // The project starts on row 13 so the switch to row 0 is visible.
    project.selectFirmware(13);
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::CommandLine));
    EXPECT_EQ(project.state.FirmwareIndex, 0);
    EXPECT_EQ(project.state.FlashNumber, 0);
    EXPECT_EQ(serviceFactor(), fx(1.3));
}

TEST_F(CommandsFixture, FailuresBeforeTheRebuildLeaveTheProjectUntouched)
{
    // Each case holds the file bytes, the answers after the first No, and the messages expected
    // after the save question.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<MsgButton> answers;
        QStringList messages;
    } cases[] = {
        {"unsupported firmware", crlf(header("ZRV Plus", "99")), {}, {"Firmware Version not supported by program."}},
        {"custom firmware without custom mode", crlf(header("ZRV Plus", "1742")), {}, {"Firmware Version not supported by program."}},
        {"bad model line", crlf(header("QL-ZRV4")), {}, {"ZRV type line error. File read aborted."}},
        {"line error cancelled", crlf(header() + QStringList{"[PARAMETERS ZRV]", "F002=1.2"}), {mbCancel}, {"Error in line: 15."}},
        {"no header", "garbage\0\x01\x02", {}, {"ZRV TYPE INFORMATION MISSING!", " Firmware Version MISSING!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh project, prompter and hooks per case, so one case cannot leak into the next.
        Project fresh;
        ScriptedPrompter p;
        RecordingHooks h;
        ParameterFileCommands cmd(fresh, p, h);
        p.answer(mbNo); // not saved first
        for (MsgButton b : c.answers)
            p.answer(b);
        fresh.parameters.SetValue(fresh.parameters.roleRow(deiServiceFactor), 0, fx(1.25), true);
        fresh.state.ProjectName = "Old";
        fresh.state.ProjectFileName = "/old/file.ZRVS";
        const QString file = path("bad.ZRVS");
        ASSERT_TRUE(writeBytes(file, c.bytes));
        // Every case fails before the project is rebuilt. Values, the modified flag, the name and
        // the file name must all stay, and no hook except beep may be called.
        EXPECT_FALSE(cmd.OpenParameterFile(file, OpenOrigin::OpenCommand));
        EXPECT_EQ(p.texts(), QStringList{"Save ZRV active parameter settings?"} + c.messages);
        EXPECT_EQ(fresh.parameters.GetValue(fresh.parameters.roleRow(deiServiceFactor), 0), fx(1.25));
        EXPECT_TRUE(fresh.state.ProjectModified);
        EXPECT_EQ(fresh.state.ProjectName, "Old");
        EXPECT_EQ(fresh.state.ProjectFileName, "/old/file.ZRVS");
        // A beep is allowed as the only visible side effect of a failure.
        h.calls.removeAll("beep");
        EXPECT_TRUE(h.calls.isEmpty()) << h.calls.join(',').toStdString();
    }
}

TEST_F(CommandsFixture, AMissingFileIsReported)
{
    markProject();
    prompter.answer(mbNo);
    EXPECT_FALSE(commands.OpenParameterFile(path("none.ZRVS"), OpenOrigin::CommandLine));
    EXPECT_EQ(prompter.texts(), (QStringList{"Save ZRV active parameter settings?", "The file you are trying to load does not exist!"}));
    expectProjectUntouched();
}

// After the out-of-range question is cancelled, row 13 and its defaults are already loaded. The
// service factor is the default 1.15, not the file's 1.2 nor the old 1.25; the name and file name
// are cleared and no recent entry is added.
TEST_F(CommandsFixture, CancelAtOutOfRangeLeavesDefaultsAndForgetsTheFileName)
{
    const QString file = path("r.ZRVS");
    // F004=7 is out of range for Overload Class and brings the question that is cancelled.
    ASSERT_TRUE(writeBytes(file, crlf(header() + QStringList{"[PARAMETERS ZRV]", "F002=1.2;", "F004=7;", "[PROJECT NAME]", "New"})));
    markProject();
    prompter.answer(mbNo);
    prompter.answer(mbCancel);
    EXPECT_FALSE(commands.OpenParameterFile(file, OpenOrigin::OpenCommand));
    EXPECT_EQ(prompter.texts(), (QStringList{"Save ZRV active parameter settings?", "Parameter \"Overload Class\" out of range.\r\rParameter will be skipped."}));
    EXPECT_EQ(project.state.FirmwareIndex, 13);
    EXPECT_EQ(serviceFactor(), fx(1.15));
    EXPECT_TRUE(project.state.ProjectFileName.isEmpty());
    EXPECT_TRUE(project.state.ProjectName.isEmpty());
    EXPECT_FALSE(hooks.calls.filter("recent").size());
}

TEST_F(CommandsFixture, OutOfRangeAnsweredOkOpensWithTheDefault)
{
    const QString file = path("r.ZRVS");
    // F002=7 is out of range for Service Factor. F004 appears twice, and its last line, 25, is the
    // value expected.
    ASSERT_TRUE(writeBytes(file, crlf(header() + QStringList{"[PARAMETERS ZRV]", "F002=7;", "F004=7;", "F004=25;"})));
    prompter.answer(mbOk);
    prompter.answer(mbOk);
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::OpenCommand));
    // Only the Service Factor question is expected; Ok skips that line and the default stays.
    EXPECT_EQ(prompter.texts(), (QStringList{"Parameter \"Service Factor\" out of range.\r\rParameter will be skipped."}));
    EXPECT_EQ(serviceFactor(), fx(1.15));
    EXPECT_EQ(activeValue(project, project.parameters.rowOfSaveId("F004")), fx(25)); // the last line counts
}

TEST_F(CommandsFixture, LineErrorsAreAskedOnceForBothPasses)
{
    const QString file = path("e.ZRVS");
    ASSERT_TRUE(writeBytes(file, crlf(header() + QStringList{"[PARAMETERS ZRV]", "F002=1.2", "F002=1.25;"})));
    prompter.answer(mbOk);
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::OpenCommand));
    // The faulty line is read in both passes but asked about only once; the one scripted Ok covers
    // both.
    EXPECT_EQ(prompter.texts(), QStringList{"Error in line: 15."});
    EXPECT_TRUE(prompter.scriptUsed());
    EXPECT_EQ(serviceFactor(), fx(1.25));
    // Accepting a line error still beeps.
    EXPECT_TRUE(hooks.calls.contains("beep"));
}

TEST_F(CommandsFixture, OpenCommandHandsTrendFilesToTheRecorder)
{
    // A .zrvo file chosen in the Open dialog goes to the trend hook and the recent list, not to
    // the parameter reader.
    const QString trend = path("t.zrvo");
    ASSERT_TRUE(writeBytes(trend, "x"));
    prompter.answerOpen(trend);
    EXPECT_TRUE(commands.OpenProject());
    EXPECT_EQ(hooks.calls, (QStringList{"trend " + trend, "recent " + trend}));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Open ZRV File");
    // The Open dialog proposes no file name.
    EXPECT_TRUE(prompter.dialogs[0].fileName.isEmpty());
    // Cancelled dialog.
    EXPECT_FALSE(commands.OpenProject());
}

// --- saving ----------------------------------------------------------------------------------

struct ExtensionCase {
    // The name entered in the Save As dialog.
    const char* typed;
    // The file name the save is expected to produce.
    const char* written;
    // Whether the extension warning is expected before the information question.
    bool warns;
};

// Any suffix other than exactly ".ZRVS" is replaced with a warning, case included. A missing
// suffix is added silently, and only the part after the last dot is replaced: "my.site.backup"
// becomes "my.site.ZRVS".
TEST_F(CommandsFixture, SaveAsExtensionRules)
{
    const ExtensionCase cases[] = {
        {"PROJECT.TXT", "PROJECT.ZRVS", true},
        {"PROJECT", "PROJECT.ZRVS", false},
        {"PROJECT.ZRVS", "PROJECT.ZRVS", false},
        {"project.zrvs", "project.ZRVS", true},
        {"my.site.backup", "my.site.ZRVS", true},
    };
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // A temporary directory per case, so the one-file count sees only this case's output.
        QTemporaryDir d;
        ScriptedPrompter p;
        ParameterFileCommands cmd(project, p, hooks);
        p.answerSave(d.filePath(c.typed));
        p.answer(mbNo); // the information question
        // Set so the test can see a successful save clear it.
        project.state.ProjectModified = true;
        ASSERT_TRUE(cmd.SaveProjectAs());
        const QString expected = d.filePath(c.written);
        QStringList texts;
        if (c.warns)
            texts << msg::ExtensionWarning;
        texts << msg::InformationQuestion;
        EXPECT_EQ(p.texts(), texts);
        EXPECT_TRUE(QFileInfo::exists(expected));
        // Exactly one file: the typed name was not written as well.
        EXPECT_EQ(QDir(d.path()).entryList(QDir::Files).size(), 1);
        EXPECT_EQ(project.state.ProjectFileName, expected);
        EXPECT_FALSE(project.state.ProjectModified);
        EXPECT_EQ(hooks.calls.last(), "recent " + expected);
    }
}

TEST_F(CommandsFixture, SaveAsProposesTheFileTheNameOrADefault)
{
    // Calls SaveProjectAs with no dialog answer scripted, so the dialog is cancelled. It returns
    // the file name the dialog proposed.
    auto proposed = [&] {
        ScriptedPrompter p;
        ParameterFileCommands cmd(project, p, hooks);
        EXPECT_FALSE(cmd.SaveProjectAs()); // cancelled
        return p.dialogs.at(0).fileName;
    };
    // Precedence is file name, then project name, then "ZRV PROJECT.ZRVS". The project name is
    // proposed without an extension.
    EXPECT_EQ(proposed(), "ZRV PROJECT.ZRVS");
    project.state.ProjectName = "Pump 3";
    EXPECT_EQ(proposed(), "Pump 3");
    project.state.ProjectFileName = "/x/y.ZRVS";
    EXPECT_EQ(proposed(), "/x/y.ZRVS");
}

TEST_F(CommandsFixture, AnExistingFileIsReplacedOnlyAfterConfirmation)
{
    const QString file = path("P.ZRVS");
    ASSERT_TRUE(writeBytes(file, "old"));
    project.state.ProjectModified = true;
    prompter.answerSave(file);
    // No to the replace question: nothing is written, the flag stays set and no file name is
    // taken.
    prompter.answer(mbNo);
    EXPECT_FALSE(commands.SaveProjectAs());
    // Here the question uses \r and offers Yes and No; the CLI text checked in cli_files_test uses
    // \n.
    EXPECT_EQ(prompter.texts(), QStringList{file + " already exists!\rDo you want to replace it?"});
    EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_TRUE(project.state.ProjectFileName.isEmpty());

    prompter.answerSave(file);
    prompter.answer(mbYes);
    // Yes replaces the file; this No answers the information question that follows.
    prompter.answer(mbNo);
    EXPECT_TRUE(commands.SaveProjectAs());
    EXPECT_TRUE(readBytes(file).startsWith("[FILE INFO]\r\n"));
}

TEST_F(CommandsFixture, AFailedSaveKeepsTheProjectMarkedAndItsName)
{
    project.state.ProjectModified = true;
    project.state.ProjectFileName = "";
    prompter.answerSave(path("nofolder/P"));
    // This No answers the information question, which comes before the write fails, so the failure
    // message is the last text.
    prompter.answer(mbNo);
    EXPECT_FALSE(commands.SaveProjectAs());
    EXPECT_EQ(prompter.texts().last(), "Unable to open file for write access.");
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_TRUE(project.state.ProjectFileName.isEmpty());
}

// Each WriteParameterFile call asks the information question, answered Yes, and then calls
// editProjectInformation. The project name is written only when that hook returns true.
TEST_F(CommandsFixture, InformationIsWrittenOnlyWhenTheDialogWasAccepted)
{
    project.state.ProjectName = "Named";
    for (bool accept : {false, true}) {
        hooks.acceptInformation = accept;
        prompter.answer(mbYes);
        ASSERT_TRUE(commands.WriteParameterFile(path("i.ZRVS")));
        EXPECT_EQ(readBytes(path("i.ZRVS")).contains("[PROJECT NAME]\r\nNamed\r\n"), accept);
    }
    // The edit hook ran once per loop pass.
    EXPECT_EQ(hooks.calls.filter("info edit").size(), 2);
}

TEST_F(CommandsFixture, SaveWritesToTheProjectFileOrFallsBackToSaveAs)
{
    const QString file = path("S.ZRVS");
    ASSERT_TRUE(writeBytes(file, "old"));
    project.state.ProjectFileName = file;
    project.state.ProjectModified = true;
    // This No answers the information question; the existing project file is written without any
    // dialog.
    prompter.answer(mbNo);
    ASSERT_TRUE(commands.Saveproject());
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_FALSE(project.state.ProjectModified);
    EXPECT_TRUE(readBytes(file).startsWith("[FILE INFO]"));

    // Asked for Save As, or the file is gone: the dialog comes.
    EXPECT_FALSE(commands.Saveproject(true));
    QFile::remove(file);
    EXPECT_FALSE(commands.Saveproject());
    // Two dialogs: the forced one and the one for the vanished file.
    EXPECT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Save ZRV File");
}

// --- backups ---------------------------------------------------------------------------------

TEST_F(CommandsFixture, LoadBackupKeepsTheModifiedFlagAndForgetsTheFileName)
{
    // The backup holds the default service factor of row 13.
    const QString file = savedFile("b.ZRVB", 13, fx(1.15));
    project.state.ProjectModified = true;
    project.state.ProjectFileName = "/some/project.ZRVS";
    prompter.answerOpen(file);
    // No to the download question, so nothing is sent to the starter.
    prompter.answer(mbNo);
    hooks.calls.clear();
    ASSERT_TRUE(commands.LoadBackupfile1Click());
    // Loading a backup keeps the modified flag set and clears the project file name.
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_TRUE(project.state.ProjectFileName.isEmpty());
    EXPECT_EQ(project.state.FirmwareIndex, 13);
    EXPECT_EQ(prompter.dialogs[0].caption, "Open ZRV Backup File");
    EXPECT_EQ(prompter.texts(), QStringList{"Would you like to download the backup parameters to the ZRV?"});
    // A backup load adds no recent-documents entry, unlike the Open command.
    EXPECT_EQ(hooks.calls, (QStringList{"selection", "title ZRV Software: b.ZRVB", "status", "views", "overview"}));
}

TEST_F(CommandsFixture, DownloadingABackupNeedsTheLink)
{
    const QString file = savedFile("b.ZRVB", 13, fx(1.15));
    for (bool online : {false, true}) {
        hooks.calls.clear();
        hooks.goOnline = online;
        // Reset on each pass so only the setup hook, through goOnline, can set Online.
        project.state.Online = false;
        prompter.answerOpen(file);
        prompter.answer(mbYes);
        ASSERT_TRUE(commands.LoadBackupfile1Click());
        EXPECT_TRUE(hooks.calls.contains("setup"));
        // Yes to the download question always opens the setup; writing follows only when the
        // project is online afterwards.
        EXPECT_EQ(hooks.calls.contains("write"), online);
    }
}

TEST_F(CommandsFixture, OnlineBackupNameRules)
{
    struct Case {
        const char* typed;
        const char* written;
    } cases[] = {{"BACKUP", "BACKUP.ZRVB"}, {"x.txt", "x.txt.ZRVB"}, {"y.ZRVB", "y.ZRVB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedPrompter p;
        ParameterFileCommands cmd(project, p, hooks);
        p.answerSave(path(c.typed));
        p.answer(mbNo);
        ASSERT_TRUE(cmd.SaveOnlineBackup());
        EXPECT_TRUE(QFileInfo::exists(path(c.written)));
        EXPECT_EQ(p.dialogs[0].caption, "Save ZRV Program Files");
        // The backup dialog always proposes "BACKUP", whatever the project is called.
        EXPECT_EQ(p.dialogs[0].fileName, "BACKUP");
    }
}

TEST_F(CommandsFixture, AnExistingBackupIsOverwrittenOnlyAfterOk)
{
    const QString file = path("B.ZRVB");
    ASSERT_TRUE(writeBytes(file, "old"));
    prompter.answerSave(file);
    // Cancel at the overwrite question leaves the old bytes in place.
    prompter.answer(mbCancel);
    EXPECT_FALSE(commands.SaveOnlineBackup());
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(prompter.messages[0].text, "File Already Exists!, Overwrite");
    // Ok and Cancel here, where Save As asks with Yes and No.
    EXPECT_EQ(prompter.messages[0].buttons, mbOk | mbCancel);
    prompter.answerSave(file);
    // Ok overwrites; the next No answers the question that follows.
    prompter.answer(mbOk);
    prompter.answer(mbNo);
    EXPECT_TRUE(commands.SaveOnlineBackup());
    EXPECT_TRUE(readBytes(file).startsWith("[FILE INFO]"));
}

} // namespace

// Opening replaces a modified project only after "Save ZRV active parameter settings?": Abort, or
// Yes with a cancelled save, keeps it; No opens.
TEST_F(CommandsFixture, OpenOffersToSaveAModifiedProjectFirst)
{
    const QString file = savedFile("b.ZRVS", 13, fx(1.2));
    markProject();
    // Both the Open command and the recent list go through the save question.
    for (const OpenOrigin origin : {OpenOrigin::OpenCommand, OpenOrigin::RecentDocuments}) {
        prompter.messages.clear();
        // Abort stops the open before anything is read.
        prompter.answer(mbAbort);
        EXPECT_FALSE(commands.OpenParameterFile(file, origin));
        EXPECT_EQ(prompter.texts(), QStringList{"Save ZRV active parameter settings?"});
        EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbNo | mbAbort);
        expectProjectUntouched();

        // Yes starts a save. /old/file.ZRVS does not exist, so the save falls back to Save As, and
        // the empty dialog answer cancels it and the open.
        prompter.answer(mbYes);
        prompter.answerSave(QString()); // the Save As dialog cancelled
        EXPECT_FALSE(commands.OpenParameterFile(file, origin));
        expectProjectUntouched();
    }
    // No opens the file without saving, so the file's 1.2 replaces 1.25.
    prompter.answer(mbNo);
    ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::OpenCommand));
    EXPECT_EQ(serviceFactor(), fx(1.2));
}

/*
 * Tests Project and ProjectCommands. It covers the project's defaults after construction,
 * rebuilding the tables when the firmware changes, and the New, Restore Defaults, Quit and
 * window-close commands. ScriptedPrompter answers message boxes from a queue and records each
 * question, its buttons and its default button. FakeShell records which shell actions a command
 * reaches, in order, and can make the save or information dialog fail. Each test checks both the
 * sequence of dialogs and that a refused or failed step leaves the project's edits in place.
 */
#include "project.h"
#include "project_commands.h"
#include "scripted_prompter.h"

#include <gtest/gtest.h>

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// Each override appends its name to calls. accept and saved set what editProjectInformation and
// saveProjectAs report back.
struct FakeShell : ProjectShell {
    QStringList calls;
    bool accept = true;
    bool saved = true; // false: the save dialog was cancelled or the file could not be written
    bool saveProjectAs() override
    {
        calls << "saveAs";
        return saved;
    }
    bool editProjectInformation() override
    {
        calls << "info";
        return accept;
    }
    void selectModelAndFirmware() override { calls << "select"; }
    void showWelcome() override { calls << "welcome"; }
    void openOverview() override { calls << "overview"; }
    void writeAllToStarter() override { calls << "write"; }
    void storeCommunicationSettings() override { calls << "storeCom"; }
    void storeLastSearchText() override { calls << "storeSearch"; }
    void closePort() override { calls << "close"; }
    void refreshStatus() override { calls << "status"; }
};

struct ProjectFixture : ::testing::Test {
    Project project;
    ScriptedPrompter prompter;
    FakeShell shell;
    // Declared last, so the project, prompter and shell it is built on already exist.
    ProjectCommands commands{project, prompter, shell};

    // Makes a user edit of the service factor, which sets ProjectModified, and fills the name, an
    // information line and a file name so a reset can be seen.
    void modify()
    {
        const int row = project.parameters.roleRow(deiServiceFactor);
        project.parameters.SetValue(row, 0, fx(1.2), true);
        project.state.ProjectName = "Pump 3";
        project.state.ProjectInfo[4].LINE = "line";
        project.state.ProjectFileName = "/tmp/x.ZRVS";
    }
    fixed_t serviceFactor() const
    {
        return project.parameters.GetValue(project.parameters.roleRow(deiServiceFactor), 0);
    }
};

} // namespace

TEST_F(ProjectFixture, DefaultsAfterFirstBuild)
{
    EXPECT_EQ(project.state.FirmwareIndex, 0);
    EXPECT_EQ(project.state.NodeAddress, 247);
    EXPECT_FALSE(project.state.ProjectModified);
    EXPECT_GT(project.parameters.count(), 0);
    EXPECT_EQ(project.firmware.count(), 15);
    // A fresh project is offline, on firmware index 0 and node address 247, and shows the standard
    // firmware range in its status.
    EXPECT_EQ(project.statusLinkText(), " OFFLINE, SINGLE");
    EXPECT_EQ(project.statusModelText(), " ZRV");
    EXPECT_EQ(project.statusModelHint(), "ZRV (Click to change)");
    EXPECT_EQ(project.statusFirmwareText(), " Firmware: 6.86 - 6.96");
    EXPECT_FALSE(project.state.TempFolder.endsWith('/'));
}

TEST_F(ProjectFixture, RebuildRefillsSameRowsWithDefaults)
{
    const int count = project.parameters.count();
    const PRM_REC* first = project.parameters.row(1);
    modify();
    // selectFirmware(13) refills the same rows: the count and the row pointer stay the same. The
    // active and read columns go back to their defaults, and the flash number becomes 46.
    project.selectFirmware(13);
    EXPECT_EQ(project.parameters.count(), count);
    EXPECT_EQ(project.parameters.row(1), first);
    EXPECT_EQ(serviceFactor(), fx(1.15));
    EXPECT_EQ(project.parameters.GetValue(project.parameters.roleRow(deiServiceFactor), ReadColumn), fx(1.15));
    EXPECT_EQ(project.state.FlashNumber, 46);
    EXPECT_EQ(project.statusFirmwareText(), " Firmware: 7.46");
}

TEST_F(ProjectFixture, NewWithAbortLeavesProjectUntouched)
{
    modify();
    // Abort cancels New entirely: the edits stay and no shell action runs. The question offers
    // Yes, No and Abort.
    prompter.answer(mbAbort);
    commands.NewClick();
    EXPECT_EQ(prompter.texts(), QStringList{"Save ZRV active parameter settings?"});
    EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbNo | mbAbort);
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_EQ(serviceFactor(), fx(1.2));
    EXPECT_EQ(project.state.ProjectName, "Pump 3");
    EXPECT_TRUE(shell.calls.isEmpty());
}

TEST_F(ProjectFixture, NewResetsEverythingAndRunsTheDialogs)
{
    modify();
    prompter.answer(mbYes);
    commands.NewClick();
    // After a successful save, New runs the welcome, information and model/firmware dialogs,
    // refreshes the status and opens the overview. The project is then reset to defaults with
    // empty name, information and file name.
    EXPECT_EQ(shell.calls, (QStringList{"saveAs", "welcome", "info", "select", "status", "overview"}));
    EXPECT_FALSE(project.state.ProjectModified);
    EXPECT_EQ(serviceFactor(), fx(1.15));
    EXPECT_TRUE(project.state.ProjectName.isEmpty());
    EXPECT_TRUE(project.state.ProjectInfo[4].LINE.isEmpty());
    EXPECT_TRUE(project.state.ProjectFileName.isEmpty());

    shell.calls.clear();
    shell.accept = false;
    commands.NewClick(); // unmodified: no question; a cancelled information dialog skips the rest
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(shell.calls, (QStringList{"welcome", "info", "status"}));
}

TEST_F(ProjectFixture, RestoreDefaultsAsksToDownloadOnlyOnline)
{
    modify();
    // No keeps the edited value. Yes restores defaults and clears the modified flag.
    prompter.answer(mbNo);
    commands.RestoreDefaultClick();
    EXPECT_EQ(serviceFactor(), fx(1.2));

    prompter.answer(mbYes);
    commands.RestoreDefaultClick();
    EXPECT_EQ(serviceFactor(), fx(1.15));
    EXPECT_FALSE(project.state.ProjectModified);
    EXPECT_EQ(prompter.messages.size(), 2u);

    // Only when online does a second question follow, and Yes to it calls writeAllToStarter.
    project.state.Online = true;
    prompter.answer(mbYes);
    prompter.answer(mbYes);
    commands.RestoreDefaultClick();
    EXPECT_EQ(prompter.texts().last(), "Would you like to download default parameters to the ZRV?");
    EXPECT_EQ(shell.calls, QStringList{"write"});
    // Both questions destroy something: Enter answers No.
    for (const auto& m : prompter.messages)
        EXPECT_EQ(m.defaultButton, mbNo) << qPrintable(m.text);
}

TEST_F(ProjectFixture, QuitAlwaysAsksToSaveCloseOnlyWhenModified)
{
    // Quitting always asks first, even unmodified, and Cancel returns false.
    prompter.answer(mbCancel);
    EXPECT_FALSE(commands.QuitProgram1Click());
    EXPECT_EQ(prompter.texts(), QStringList{"End ZRV Software?"});

    prompter.answer(mbOk);
    prompter.answer(mbYes);
    EXPECT_TRUE(commands.QuitProgram1Click());
    EXPECT_EQ(prompter.texts().last(), "Save ZRV active parameter settings?");
    // calls builds up over both quit attempts, so storeCom appears twice before the save and the
    // port closing.
    EXPECT_EQ(shell.calls, (QStringList{"storeCom", "storeCom", "saveAs", "close"}));

    prompter.messages.clear();
    prompter.answer(mbOk);
    // Closing the window asks "End Software?" and asks about saving only when the project is
    // modified. No still closes, and Cancel at the save question keeps the window open.
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_EQ(prompter.texts(), QStringList{"End Software?"});

    modify();
    prompter.answer(mbOk);
    prompter.answer(mbNo);
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_EQ(prompter.texts().last(), "Save ZRV active parameter settings?");
    prompter.answer(mbCancel);
    EXPECT_FALSE(commands.FormCloseQuery());
}

// Yes to "Save ZRV active parameter settings?" and then no file: New, Quit and closing the window
// stop, and the edits stay.
TEST_F(ProjectFixture, ASaveThatDidNotHappenStopsTheCommand)
{
    modify();
    shell.saved = false;
    prompter.answer(mbYes);
    commands.NewClick();
    // The failed save stops New before the welcome dialog, so nothing is reset.
    EXPECT_EQ(shell.calls, QStringList{"saveAs"});
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_EQ(serviceFactor(), fx(1.2));

    prompter.answer(mbOk);
    prompter.answer(mbYes);
    EXPECT_FALSE(commands.QuitProgram1Click());
    EXPECT_FALSE(shell.calls.contains("close"));

    prompter.answer(mbOk);
    prompter.answer(mbYes);
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_EQ(serviceFactor(), fx(1.2));
    // Each of the three commands asked the save question once.
    EXPECT_EQ(prompter.texts().count("Save ZRV active parameter settings?"), 3);
}

TEST(Startup, FirmwareChoiceArgumentsAndTrendFiles)
{
    // Default flags pick firmware index 13 with flash number 46. ForceStandardFirmware picks index
    // 0, and turning off DefaultToLatestFirmware gives flash number 0.
    EXPECT_EQ(chooseStartupFirmware({}).firmwareIndex, 13);
    EXPECT_EQ(chooseStartupFirmware({}).flashNumber, 46);
    ProgramFlags standard;
    standard.ForceStandardFirmware = true;
    EXPECT_EQ(chooseStartupFirmware(standard).firmwareIndex, 0);
    ProgramFlags neither;
    neither.DefaultToLatestFirmware = false;
    EXPECT_EQ(chooseStartupFirmware(neither).flashNumber, 0);
    // Arguments are joined with single spaces, rebuilding a path that was split at a space.
    EXPECT_EQ(joinStartupArguments({"/home/u/My", "Pump.ZRVS"}), "/home/u/My Pump.ZRVS");
    // The trend-file check goes by extension: .zrvo matches and .ZRVS does not.
    EXPECT_TRUE(isTrendFileName("/a/b/run.zrvo"));
    EXPECT_FALSE(isTrendFileName("/a/b/run.ZRVS"));
}

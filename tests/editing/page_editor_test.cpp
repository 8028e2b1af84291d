// The page editor and the configuration window without a display, every question and message
// through the scripted prompter, the single write through a scripted link.
#include "config_window.h"
#include "page_editor.h"

#include "busy_counter.h"
#include "overview_table.h"
#include "project.h"
#include "scripted_prompter.h"

#include <gtest/gtest.h>

// Tests that drive the page editor and the configuration window with no display. Each test fills
// the editor for one parameter row, types or picks a value, then saves, cancels or writes, and
// checks the table's columns afterwards. EditorFixture joins a Project, a ScriptedPrompter and a
// ScriptedLink. The prompter records every message and returns queued answers. The link logs
// connect, setup, check and write calls and records the EditColumn value it was sent. A typed
// value lands in EditColumn first, and only a save or a write moves it into the working column
// named by ControlModeColumn. ConfigFixture adds the configuration window, with callbacks standing
// in for the window itself, the editor it opens and the hint refresh; the PrintTo overload makes
// gtest print QString failures as readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// Number format with '.' as the decimal point and ',' as the thousands separator, set in SetUp;
// expected texts such as "1,000" depend on it.
const NumberFormat en{u'.', u','};

// A link that records what the editor asks of it.
struct ScriptedLink : SingleWriteLink {
    // Keeps the project state by reference so connect and setup can change Online the way the
    // editor would see a real link do it.
    explicit ScriptedLink(ProjectState& s) : state(s) {}
    ProjectState& state;
    // The value Online takes after connectWithStoredSettings; false by default, so an offline
    // write goes on to the question about going online.
    bool connectSucceeds = false;
    // The value Online takes after the communication setup window, used when the user answers yes
    // to going online.
    bool setupGoesOnline = false;
    // Returned by every CheckBeforeSingleWrite call; false makes the editor stop before any write
    // is made.
    bool checkPasses = true;
    // Row whose write reports failure; -1 matches no row, so by default every write succeeds.
    int failWriteOfRow = -1;
    // Ordered log that tests compare as a whole, so the order of check, connect, setup and writes
    // is part of each expectation.
    QStringList calls;
    std::vector<std::pair<int, fixed_t>> written; // row, value sent (EditColumn)
    // Must be set before any write (SetUp does it), since WriteSingleParameter reads the sent
    // value from this table.
    ParameterTable* table = nullptr;

    void connectWithStoredSettings() override
    {
        calls << "connect";
        state.Online = connectSucceeds;
    }
    void showCommunicationSetup() override
    {
        calls << "setup";
        state.Online = setupGoesOnline;
    }
    // The flag is logged, so tests can tell that the editor asks for the control mode check before
    // a single write.
    bool CheckBeforeSingleWrite(bool checkControlMode) override
    {
        calls << (checkControlMode ? "check(mode)" : "check");
        return checkPasses;
    }
    // Records the value that sits in EditColumn at the moment of the call, which shows what a real
    // link would have sent.
    bool WriteSingleParameter(int row, int column) override
    {
        calls << QStringLiteral("write %1").arg(row);
        EXPECT_EQ(column, EditColumn);
        written.emplace_back(row, table->GetValue(row, column));
        return row != failWriteOfRow;
    }
    // Writes the rows in the given order and stops at the first failure, so rows after a failed
    // one never appear in calls.
    bool WriteParameterList(const std::vector<int>& rows, int column) override
    {
        for (int row : rows)
            if (!WriteSingleParameter(row, column))
                return false;
        return true;
    }
};

// Members are built in declaration order: the project, then t referring into it, the prompter, the
// link on project.state, and the editor using all three; moving a member above one it uses would
// hand it an unbuilt object.
struct EditorFixture : ::testing::Test {
    Project project;
    ParameterTable& t = project.parameters;
    ScriptedPrompter prompter;
    ScriptedLink link{project.state};
    PageEditor editor{project, prompter, &link};
    int closes = 0;
    QStringList helpTopics;

    void SetUp() override
    {
        // Set before any FillControls, because box texts and tooltips are formatted with it.
        SetScreenNumberFormat(en);
        link.table = &t;
        // The window callbacks are replaced by counters, so tests can see a close or a help
        // request without a display.
        editor.closeWindow = [this] { ++closes; };
        editor.showHelp = [this](const QString& topic) { helpTopics << topic; };
    }
    int rowOf(const char* id) const
    {
        // Rows are 1-based and run up to count(); the ID must match exactly, case included, and -1
        // is returned when none does.
        for (int n = 1; n <= t.count(); ++n)
            if (t.row(n)->PARAMETER_ID == QLatin1String(id))
                return n;
        return -1;
    }
    // Reads whichever column ControlModeColumn names at the time of the call, so the helper
    // follows a change of that column.
    fixed_t working(const char* id) const { return t.GetValue(rowOf(id), project.state.ControlModeColumn); }
    fixed_t edit(const char* id) const { return t.GetValue(rowOf(id), EditColumn); }
    // Types text into the box of a row and leaves it.
    void enter(const char* id, const QString& text)
    {
        // editTextChanged only takes the text; CheckRange is what clamps it and stores it in
        // EditColumn, as leaving the box would.
        editor.editTextChanged(rowOf(id), text);
        editor.CheckRange(rowOf(id));
    }
    // Only meaningful after a FillControls that produced exactly one control.
    const EditorControl& only() const { return editor.EditorControlList().front(); }
};

// ---- filling ------------------------------------------------------------------------------------

TEST_F(EditorFixture, FillsOneEditBoxWithItsPageUnitsAndRange)
{
    // The second argument is the highlight flag; the control is named after the row number and
    // shows the range and default in its hints.
    editor.FillControls(rowOf("F001"), false);
    EXPECT_EQ(editor.windowTitle(), "Parameter Overview");
    ASSERT_EQ(editor.pages().size(), 1u);
    EXPECT_EQ(editor.pages()[0].name, "GROUP_A1");
    EXPECT_EQ(editor.pages()[0].caption, " Page 1: Basic Configuration ");
    EXPECT_EQ(editor.pages()[0].scrollBoxName, "SCROLLBOX_A1");
    EXPECT_EQ(editor.activePage(), 0);
    ASSERT_EQ(editor.EditorControlList().size(), 1u);
    const EditorControl& c = only();
    EXPECT_EQ(c.kind, EditorControl::EditBox);
    EXPECT_EQ(c.Index, rowOf("F001"));
    EXPECT_EQ(c.Name, QStringLiteral("Edt_%1").arg(rowOf("F001")));
    EXPECT_EQ(c.UnitsName, QStringLiteral("Ext_%1").arg(rowOf("F001")));
    EXPECT_EQ(c.title, "Motor Full Load Amps (FLA)");
    EXPECT_FALSE(c.highlighted);
    EXPECT_EQ(c.text, "100");
    EXPECT_EQ(c.units, "Amps");
    EXPECT_EQ(c.toolTip, "100 to 173 Amps");
    EXPECT_EQ(c.defaultText, "100 Amps");
    EXPECT_EQ(c.maxLength, 6);
    EXPECT_EQ(c.width, 100);
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(editor.writeButtonTag(), rowOf("F001"));
    EXPECT_EQ(edit("F001"), fx(100));
    // The rating rows the limits depend on are in EditColumn too.
    EXPECT_EQ(edit("F002"), fx(1.15));
    EXPECT_EQ(edit("F908"), fx(200));
}

TEST_F(EditorFixture, FillsPickListsTextsAndHighlight)
{
    // Highlight requested this time; the hint and default of a pick list show the selected item's
    // text instead of a range.
    editor.FillControls(rowOf("F003"), true);
    const EditorControl& c = only();
    EXPECT_EQ(c.kind, EditorControl::ComboBox);
    EXPECT_EQ(c.Name, QStringLiteral("Cmb_%1").arg(rowOf("F003")));
    EXPECT_TRUE(c.highlighted);
    EXPECT_EQ(c.items.size(), 6u);
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(c.toolTip, "B");
    EXPECT_EQ(c.defaultText, "B");
    EXPECT_EQ(c.dropDownCount, 6);
    EXPECT_EQ(c.width, 400);

    editor.FillControls(rowOf("F851"), false); // text over eight registers
    EXPECT_EQ(only().maxLength, 15);
    EXPECT_EQ(only().width, 150);

    // A box takes every text the program puts into it: "-20,000" and "1/2 O/L Class".
    project.flags.FactoryMode = true;
    editor.FillControls(rowOf("F907"), false);
    EXPECT_GE(only().maxLength, 7);
    editor.FillControls(rowOf("F838"), false);
    EXPECT_GE(only().maxLength, QStringLiteral("1/2 O/L Class").size());
}

TEST_F(EditorFixture, StaysEmptyForARowNotAvailableInTheMode)
{
    editor.FillControls(rowOf("F908"), false); // advanced, outside factory mode
    EXPECT_TRUE(editor.empty());
    EXPECT_TRUE(editor.pages().empty());
    EXPECT_EQ(editor.writeButtonTag(), 0);
    // Row 0 stands for no row and also leaves the editor empty.
    editor.FillControls(0, false);
    EXPECT_TRUE(editor.empty());
}

// ---- editing ------------------------------------------------------------------------------------

TEST_F(EditorFixture, EnteringAValueChecksItIntoEditColumnOnly)
{
    editor.FillControls(rowOf("F001"), false);
    // 200 is above the 173 maximum, so it is clamped; only EditColumn changes and the project is
    // not marked modified.
    enter("F001", "200");
    EXPECT_EQ(only().text, "173"); // clamped to the limit
    EXPECT_EQ(edit("F001"), fx(173));
    EXPECT_EQ(working("F001"), fx(100));
    EXPECT_FALSE(project.state.ProjectModified);

    editor.FillControls(rowOf("F004"), false); // overload class, step 5
    // 7.5 is not a multiple of the step 5, so it is adjusted to 10 and one information text
    // explains the adjustment.
    enter("F004", "7.5");
    EXPECT_EQ(only().text, "10");
    EXPECT_EQ(prompter.texts(),
              QStringList({"Parameter has to be set in increments of 5, the value entered will be automatically adjusted."}));
}

TEST_F(EditorFixture, KeysFollowTheEntryRules)
{
    editor.FillControls(rowOf("F056"), false); // Timed Output Time, Off allowed
    EXPECT_EQ(only().text, "Off");
    // KeyLock returns the key to let through (null when swallowed), an optional replacement box
    // text and an enter flag; a digit typed over "Off" clears the box first.
    auto k = editor.KeyLock(rowOf("F056"), "Off", u'5');
    EXPECT_EQ(k.key, u'5');
    ASSERT_TRUE(k.box.has_value());
    EXPECT_EQ(*k.box, "");
    // 'o' is swallowed and the box becomes "Off"; another letter such as 'x' is simply swallowed.
    k = editor.KeyLock(rowOf("F056"), "12", u'o');
    EXPECT_TRUE(k.key.isNull());
    EXPECT_EQ(k.box.value_or(""), "Off");
    EXPECT_TRUE(editor.KeyLock(rowOf("F056"), "12", u'x').key.isNull());
    // Enter runs the range check on what the box shows.
    k = editor.KeyLock(rowOf("F056"), "5000", QChar(13));
    EXPECT_TRUE(k.enter);
    EXPECT_EQ(only().text, "1,000");
    EXPECT_EQ(edit("F056"), fx(1000));

    editor.FillControls(rowOf("F851"), false);
    // In a text row a letter is passed through in upper case and '?' is refused.
    EXPECT_EQ(editor.KeyLock(rowOf("F851"), "", u'a').key, u'A');
    EXPECT_TRUE(editor.KeyLock(rowOf("F851"), "", u'?').key.isNull());
}

TEST_F(EditorFixture, PickListChangeGoesToEditColumnOnLeaving)
{
    editor.FillControls(rowOf("F003"), false);
    // Picking item 3 updates the hint at once, but EditColumn keeps 1 until the pick list is left
    // through CheckRange_ComboBox.
    editor.UpdateDependencies_Field(rowOf("F003"), 3);
    EXPECT_EQ(only().toolTip, "D");
    EXPECT_EQ(edit("F003"), fx(1));
    editor.CheckRange_ComboBox(rowOf("F003"));
    EXPECT_EQ(edit("F003"), fx(3));
    EXPECT_EQ(working("F003"), fx(1));
}

TEST_F(EditorFixture, ChangingTheUnitCurrentRefreshesTheFlaLimitsBeforeSaving)
{
    project.flags.FactoryMode = true;
    editor.FillControls(rowOf("F908"), false);
    // The FLA limits are derived from the rating rows in EditColumn, so a new unit current changes
    // them before anything is saved.
    enter("F908", "100");
    // 100 / 1.15 = 86.96 -> 86, 100 / 2 = 50; the FLA of EditColumn follows, the project does not.
    EXPECT_EQ(t.row(rowOf("F001"))->range().Maximum, fx(86));
    EXPECT_EQ(t.row(rowOf("F001"))->range().Minimum, fx(50));
    EXPECT_EQ(edit("F001"), fx(86));
    EXPECT_EQ(working("F001"), fx(100));

    // Cancel: the project as it was, the limits back to the working values.
    editor.ESCCANCELClick();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(working("F908"), fx(200));
    EXPECT_EQ(working("F001"), fx(100));
    EXPECT_EQ(t.row(rowOf("F001"))->range().Maximum, fx(173));
    EXPECT_FALSE(project.state.ProjectModified);
}

TEST_F(EditorFixture, InTheFlaEditorTheBoxAndItsHintFollowTheLimits)
{
    editor.FillControls(rowOf("F001"), false);
    // The rating is changed in the working column without going through the editor; the next range
    // check recomputes the limits from it: 100 / 1.15 gives 86.
    t.SetValue(rowOf("F908"), project.state.ControlModeColumn, fx(100), false); // rating changed elsewhere
    enter("F001", "95");
    EXPECT_EQ(only().text, "86");
    EXPECT_EQ(only().toolTip, "50 to 86 Amps");
}

TEST_F(EditorFixture, DefaultRefillsFromTheDefaultsWithoutTouchingTheProject)
{
    t.SetValue(rowOf("F021"), 0, fx(40), true);
    // Cleared after the setup change, so the test sees only what the default button does.
    project.state.ProjectModified = false;
    editor.FillControls(rowOf("F021"), false);
    EXPECT_EQ(only().text, "40");
    const fixed_t def = t.GetValue(rowOf("F021"), DefaultColumn);
    ASSERT_NE(def, fx(40));
    // Copies DefaultColumn into EditColumn and the box; the box shows the integer part, def /
    // kFixedOne.
    editor.btnDefaultClick();
    EXPECT_EQ(only().text, QString::number(def / kFixedOne));
    EXPECT_EQ(edit("F021"), def);
    EXPECT_EQ(working("F021"), fx(40));
    EXPECT_FALSE(project.state.ProjectModified);
    EXPECT_EQ(closes, 0);
}

// ---- saving -------------------------------------------------------------------------------------

TEST_F(EditorFixture, SaveStoresIntoTheProjectAndMarksTheRowForTheOverview)
{
    editor.FillControls(rowOf("F001"), false);
    // Cleared first, so the test can see that saving sets it again for the overview.
    t.row(rowOf("F001"))->Refresh_Prm = false;
    editor.editTextChanged(rowOf("F001"), "150"); // typed, then the button is clicked
    // Offline, the editor offers save and hides write.
    EXPECT_TRUE(editor.saveButtonVisible());
    EXPECT_FALSE(editor.writeButtonVisible());
    EXPECT_TRUE(editor.SavePrmButtonClick());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(working("F001"), fx(150));
    EXPECT_TRUE(project.state.ProjectModified);
    EXPECT_TRUE(t.row(rowOf("F001"))->Refresh_Prm);
    EXPECT_TRUE(prompter.messages.empty()); // no confirmation unless the setting asks for it
    EXPECT_TRUE(link.calls.isEmpty());
}

TEST_F(EditorFixture, SaveAsksWhenTheSettingIsOnAndCancelKeepsEverything)
{
    project.flags.ConfirmProgramChange = true;
    editor.FillControls(rowOf("F001"), false);
    enter("F001", "150");
    // Each answer is queued for the next question; Cancel aborts the save and leaves the window
    // open.
    prompter.answer(mbCancel);
    EXPECT_FALSE(editor.SavePrmButtonClick());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(working("F001"), fx(100));
    prompter.answer(mbYes);
    EXPECT_TRUE(editor.SavePrmButtonClick());
    EXPECT_EQ(working("F001"), fx(150));
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Setting will now be changed, continue?");
    EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbCancel);
    EXPECT_FALSE(prompter.unexpected());
}

TEST_F(EditorFixture, CancelAfterEditingLeavesTheWorkingColumn)
{
    editor.FillControls(rowOf("F003"), false);
    editor.UpdateDependencies_Field(rowOf("F003"), 4);
    editor.CheckRange_ComboBox(rowOf("F003"));
    // The changed choice reached EditColumn, yet cancelling leaves the working column at 1.
    editor.ESCCANCELClick();
    EXPECT_EQ(working("F003"), fx(1));
    EXPECT_FALSE(project.state.ProjectModified);
}

TEST_F(EditorFixture, LosingTheFocusClosesWithoutSavingAndTheBusyCounterFollowsTheWindow)
{
    // BusyCounter is shared by the whole program, so the test compares against its value before
    // and not against zero.
    const int before = BusyCounter::value();
    editor.FillControls(rowOf("F001"), false);
    // Showing the window raises the counter by one; deactivating closes it without saving and
    // lowers the counter again.
    editor.FormShow();
    EXPECT_EQ(BusyCounter::value(), before + 1);
    enter("F001", "150");
    editor.FormDeactivate();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(working("F001"), fx(100));
    EXPECT_EQ(BusyCounter::value(), before);
    editor.FormClose(); // a second close lowers nothing
    EXPECT_EQ(BusyCounter::value(), before);
}

TEST_F(EditorFixture, HelpAndPrint)
{
    editor.Help_ButtonClick();
    EXPECT_EQ(helpTopics, QStringList({"Edit_Parameters"}));
    // The printer message appears only when printPage reports failure; a successful print adds no
    // message.
    editor.printPage = [] { return false; };
    editor.Print_ButtonClick();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The selected printer is currently unavailable.");
    editor.printPage = [] { return true; };
    editor.Print_ButtonClick();
    EXPECT_EQ(prompter.messages.size(), 1u);
}

// ---- writing ------------------------------------------------------------------------------------

TEST_F(EditorFixture, WriteSendsTheRatingRowsFirstThenTheFla)
{
    // Online from the start, so the editor offers write instead of save.
    project.state.Online = true;
    t.CopyColumnAll(project.state.ControlModeColumn, ReadColumn); // as read from the starter
    t.SetValue(rowOf("F021"), ReadColumn, fx(55), false);          // another row differs in the starter
    editor.FillControls(rowOf("F001"), false);
    EXPECT_TRUE(editor.writeButtonVisible());
    EXPECT_FALSE(editor.saveButtonVisible());
    enter("F001", "120");
    // Returns true and closes the window when the whole chain of writes succeeds.
    EXPECT_TRUE(editor.WriteToDriveClick());
    EXPECT_EQ(closes, 1);

    // Outside factory mode the advanced unit current is not sent; the service factor is.
    EXPECT_EQ(link.calls, QStringList({"check(mode)", QStringLiteral("write %1").arg(rowOf("F002")),
                                       QStringLiteral("write %1").arg(rowOf("F001"))}));
    EXPECT_EQ(link.written.back(), std::make_pair(rowOf("F001"), fx(120)));
    EXPECT_EQ(working("F001"), fx(120));
    // The starter column shows what was written and keeps what was read for the other rows.
    EXPECT_EQ(t.GetValue(rowOf("F001"), ReadColumn), fx(120));
    EXPECT_EQ(t.GetValue(rowOf("F021"), ReadColumn), fx(55));
    EXPECT_TRUE(t.row(rowOf("F001"))->Refresh_Prm);
    EXPECT_TRUE(editor.buttonsEnabled());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(EditorFixture, InFactoryModeEveryRatingRowGoesFirstInItsOrder)
{
    // In factory mode the advanced rating rows are offered too, so they join the chain.
    project.flags.FactoryMode = true;
    project.state.Online = true;
    editor.FillControls(rowOf("F001"), false);
    enter("F001", "120");
    editor.WriteToDriveClick();
    QStringList expected = {"check(mode)"};
    // The expected order is built from the rating roles in fixed order, skipping a role with no
    // row (roleRow not above 0) or a row not offered in the mode.
    for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor})
        if (t.roleRow(role) > 0 && t.Offered(t.roleRow(role)))
            expected << QStringLiteral("write %1").arg(t.roleRow(role));
    expected << QStringLiteral("write %1").arg(rowOf("F001"));
    EXPECT_EQ(link.calls, expected);
    EXPECT_GE(expected.size(), 4); // the unit current of the starter and of motor 2 among them
    EXPECT_EQ(expected[1], QStringLiteral("write %1").arg(rowOf("F908")));
}

TEST_F(EditorFixture, AFailedWriteStopsTheChainAndTheProjectKeepsTheSavedValue)
{
    project.flags.FactoryMode = true;
    project.state.Online = true;
    editor.FillControls(rowOf("F001"), false);
    enter("F001", "120");
    // Failing the first rating row ends the chain there: F001 is never sent, and ReadColumn is not
    // updated, while the working column already holds the saved 120.
    link.failWriteOfRow = t.roleRow(deiCtValue);
    ASSERT_GT(link.failWriteOfRow, 0);
    editor.WriteToDriveClick();
    EXPECT_EQ(link.calls, QStringList({"check(mode)", QStringLiteral("write %1").arg(link.failWriteOfRow)}));
    EXPECT_EQ(working("F001"), fx(120));
    EXPECT_NE(t.GetValue(rowOf("F001"), ReadColumn), fx(120));
}

TEST_F(EditorFixture, AnOrdinaryRowIsWrittenAloneAndARefusedCheckWritesNothing)
{
    project.state.Online = true;
    editor.FillControls(rowOf("F021"), false);
    enter("F021", "45");
    editor.WriteToDriveClick();
    EXPECT_EQ(link.calls, QStringList({"check(mode)", QStringLiteral("write %1").arg(rowOf("F021"))}));

    link.calls.clear();
    // A refused check stops before any write, but the value has already been saved into the
    // project.
    link.checkPasses = false;
    editor.FillControls(rowOf("F021"), false);
    enter("F021", "50");
    editor.WriteToDriveClick();
    EXPECT_EQ(link.calls, QStringList({"check(mode)"}));
    EXPECT_EQ(working("F021"), fx(50)); // saved into the project all the same
}

TEST_F(EditorFixture, OfflineWriteConnectsOrAsksToGoOnline)
{
    // The link dropped after the editor opened.
    project.state.Online = true;
    editor.FillControls(rowOf("F021"), false);
    // The link drops after the editor opened, so the write path runs with the link offline.
    project.state.Online = false;
    enter("F021", "45");
    // No: the stored settings are tried (connectSucceeds is false), the question is asked, nothing
    // is written, and the value stays saved.
    prompter.answer(mbNo);
    editor.WriteToDriveClick();
    EXPECT_EQ(link.calls, QStringList({"connect"}));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "You are currently OFFLINE!, would you like to go ONLINE?");
    EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(working("F021"), fx(45));

    // Yes: the setup window, then the write goes on.
    link.calls.clear();
    // Yes: the setup window brings the link online, and the check and write follow.
    link.setupGoesOnline = true;
    prompter.answer(mbYes);
    EXPECT_TRUE(editor.writeParameterToStarter(rowOf("F021")));
    EXPECT_EQ(link.calls, QStringList({"connect", "setup", "check(mode)", QStringLiteral("write %1").arg(rowOf("F021"))}));

    // The stored settings connect: no question.
    project.state.Online = false;
    link.calls.clear();
    link.connectSucceeds = true;
    prompter.messages.clear();
    EXPECT_TRUE(editor.writeParameterToStarter(rowOf("F021")));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(link.calls.first(), "connect");
}

TEST_F(EditorFixture, ReadOnlyAndAdvancedRowsAreNotWritten)
{
    project.state.Online = true;
    // A monitor-only row and an advanced row outside factory mode are each refused with their own
    // information message, and the link is never called.
    t.row(rowOf("F021"))->MONITOR_ONLY = true;
    EXPECT_FALSE(editor.writeParameterToStarter(rowOf("F021")));
    EXPECT_FALSE(editor.writeParameterToStarter(rowOf("F908")));
    EXPECT_EQ(prompter.texts(),
              QStringList({"This parameter cannot be changed through this program.",
                           "You currently do not have permission to edit/transmit parameter in the advanced parameter "
                           "group.\rCheck the \"Edit/View advanced parameters\" checkbox to enable this feature."}));
    for (const auto& m : prompter.messages)
        EXPECT_EQ(m.kind, MsgKind::Information);
    EXPECT_TRUE(link.calls.isEmpty());
}

TEST_F(EditorFixture, APickListChoiceNotYetLeftIsWhatGetsWritten)
{
    project.state.Online = true;
    editor.FillControls(rowOf("F003"), false);
    editor.UpdateDependencies_Field(rowOf("F003"), 3); // chosen, then the button by its shortcut
    // The write commits the pick list choice not yet left, so 3 is what gets sent and saved.
    editor.WriteToDriveClick();
    ASSERT_FALSE(link.written.empty());
    EXPECT_EQ(link.written.back(), std::make_pair(rowOf("F003"), fx(3)));
    EXPECT_EQ(working("F003"), fx(3));
}

TEST_F(EditorFixture, WriteAsksTheProgramChangeQuestionFirst)
{
    project.flags.ConfirmProgramChange = true;
    project.state.Online = true;
    editor.FillControls(rowOf("F021"), false);
    enter("F021", "45");
    // Cancel at the program change question writes nothing, keeps the working value at its default
    // and leaves the window open.
    prompter.answer(mbCancel);
    EXPECT_FALSE(editor.WriteToDriveClick());
    EXPECT_TRUE(link.calls.isEmpty());
    EXPECT_EQ(working("F021"), t.GetValue(rowOf("F021"), DefaultColumn));
    EXPECT_EQ(closes, 0);
}

// ---- configuration window -----------------------------------------------------------------------

struct ConfigFixture : EditorFixture {
    // Shares the project and the prompter with the editor from EditorFixture.
    ConfigWindow window{project, prompter};
    std::vector<ConfigWindowTexts> shown;
    bool modify = false;
    std::vector<std::pair<int, bool>> opened;
    int hintUpdates = 0;

    void SetUp() override
    {
        EditorFixture::SetUp();
        // Records the texts shown and returns modify, which stands for the user choosing to modify
        // the setting.
        window.showWindow = [this](const ConfigWindowTexts& t) {
            shown.push_back(t);
            return modify;
        };
        // Records which row the editor was opened for and whether it was highlighted, and reports
        // success.
        window.openEditor = [this](int row, bool highlight) {
            opened.emplace_back(row, highlight);
            return true;
        };
        window.updateHints = [this] { ++hintUpdates; };
    }
};

TEST_F(ConfigFixture, SummaryAndLookupOfLinkedParameters)
{
    // The summary echoes the ID as given and finds "f001" too, while FindParameterById needs the
    // exact case; rows not available in the mode, and unknown IDs, give an empty summary or 0.
    EXPECT_EQ(ParameterValueSummary(t, "F001", en), "F001 = 100 Amps");
    EXPECT_EQ(ParameterValueSummary(t, "f001", en), "f001 = 100 Amps");
    EXPECT_EQ(ParameterValueSummary(t, "F003", en), "F003 = B");
    EXPECT_EQ(ParameterValueSummary(t, "F056", en), "F056 = Off");
    EXPECT_EQ(ParameterValueSummary(t, "F908", en), ""); // not available outside factory mode
    EXPECT_EQ(ParameterValueSummary(t, "nothing", en), "");
    EXPECT_EQ(FindParameterById(t, "F001"), rowOf("F001"));
    EXPECT_EQ(FindParameterById(t, "f001"), 0);
    EXPECT_EQ(FindParameterById(t, "F908"), 0);
    // Entries are 1-based; index 0 and index 14 give nullptr, and entry 2 exists with an empty
    // identifier.
    const TLinkTable& fla = MotorFlaLinkTable();
    EXPECT_EQ(fla.entry(1)->Identifier, "F001");
    EXPECT_EQ(fla.entry(1)->Name, "");
    EXPECT_EQ(fla.entry(1)->Description, "Motor Full Load Amps (FLA)");
    EXPECT_EQ(fla.entry(2)->Identifier, "");
    EXPECT_EQ(fla.entry(0), nullptr);
    EXPECT_EQ(fla.entry(14), nullptr);
}

TEST_F(ConfigFixture, TextsOfTheWindow)
{
    // Arguments are the link index, the sender's caption, the link table and the fallback text.
    ConfigWindowTexts x = window.texts(1, "F01 Motor FLA", MotorFlaLinkTable(), "Parameter");
    EXPECT_EQ(x.terminal, "F01 Motor FLA"); // the entry has no name: the sender's caption
    EXPECT_EQ(x.description, "Motor Full Load Amps (FLA)");
    EXPECT_EQ(x.programmedFor, "F001 = 100 Amps");
    EXPECT_TRUE(x.modifyAllowed);

    // An entry with no identifier uses the caption for both terminal and description, shows "N/A"
    // and still allows modify.
    x = window.texts(2, "Relay 2", MotorFlaLinkTable(), "Parameter"); // an empty entry
    EXPECT_EQ(x.terminal, "Relay 2");
    EXPECT_EQ(x.description, "Relay 2");
    EXPECT_EQ(x.programmedFor, "N/A");
    EXPECT_TRUE(x.modifyAllowed);

    // Index 0 finds no entry: the fallback text fills terminal and programmedFor, and modify is
    // not allowed.
    x = window.texts(0, "Other", MotorFlaLinkTable(), "Parameter"); // no entry
    EXPECT_EQ(x.terminal, "Parameter");
    EXPECT_EQ(x.description, "Other");
    EXPECT_EQ(x.programmedFor, "Parameter");
    EXPECT_FALSE(x.modifyAllowed);
}

TEST_F(ConfigFixture, ModifySettingOpensTheEditorHighlightedOrSaysTheParameterIsMissing)
{
    // Without modify the window is shown and no editor opens; every call to ShowDlg1 refreshes the
    // hints once.
    window.ShowDlg1(1, "F01 Motor FLA", MotorFlaLinkTable());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(hintUpdates, 1);

    modify = true;
    // Choosing modify opens the editor on the F001 row with highlight set.
    window.ShowDlg1(1, "F01 Motor FLA", MotorFlaLinkTable());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(rowOf("F001"), true));
    EXPECT_EQ(hintUpdates, 2);

    TLinkTable missing;
    // entries[0] is what index 1 looks up, so ShowDlg1 searches for F999, finds no such row, shows
    // an error, opens no editor and programmedFor reads "N/A".
    missing.entries[0] = {"F999", "", "Gone"};
    window.ShowDlg1(1, "Button", missing);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(prompter.texts(), QStringList({"Error: Related parameter can't be found."}));
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(shown.back().programmedFor, "N/A");
    EXPECT_EQ(hintUpdates, 3);
}

} // namespace

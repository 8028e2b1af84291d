// The start-up wizard without a display: binding by role in every firmware, the take-over and
// its questions, the range check of a value still being typed when a GO comes, and the motor FLA
// limits that follow the service factor.
#include "quick_setup.h"

#include "busy_counter.h"
#include "project.h"
#include "scripted_prompter.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

class QuickSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScreenNumberFormat(NumberFormat{u'.', u','});
        wizard.saveProjectAs = [this] {
            ++saves;
            return true;
        };
        wizard.writeAllToStarter = [this] {
            ++writes;
            return true;
        };
        wizard.openCommunicationSetup = [this] {
            ++setups;
            project.state.Online = setupGoesOnline;
        };
        wizard.closeWindow = [this] { ++closes; };
    }
    void TearDown() override
    {
        wizard.FormClose();
        EXPECT_EQ(BusyCounter::value(), 0);
    }

    int field(TDependencyIndex role) const { return wizard.fieldIndex(role); }
    const QuickSetupField& f(TDependencyIndex role) const { return *wizard.field(role); }
    int row(TDependencyIndex role) const { return project.parameters.roleRow(role); }
    fixed_t working(TDependencyIndex role) const
    {
        return project.parameters.GetValue(row(role), project.state.ControlModeColumn);
    }
    // Typed into the box and left (Enter).
    void enter(TDependencyIndex role, const QString& text)
    {
        wizard.editTextChanged(field(role), text);
        wizard.CheckRange(field(role));
    }
    void pick(TDependencyIndex role, int value)
    {
        const QuickSetupField& x = f(role);
        for (std::size_t i = 0; i < x.items.size(); ++i)
            if (x.items[i].value == value)
                wizard.comboChanged(field(role), static_cast<int>(i));
        ASSERT_EQ(f(role).selectedValue(), value);
    }

    Project project;
    ScriptedPrompter prompter;
    QuickSetup wizard{project, prompter};
    int saves = 0, writes = 0, setups = 0, closes = 0;
    bool setupGoesOnline = false;
};

} // namespace

// Every field of every built-in firmware row is bound to the row that plays its role, with a
// control of the row's kind; the records follow the binding order both ways.
TEST_F(QuickSetupTest, FieldsAreBoundByRoleInEveryFirmware)
{
    ASSERT_EQ(QuickSetupFields().size(), 65u);
    ASSERT_EQ(QuickSetupSteps().size(), 6u);
    for (int fw = 0; fw < project.firmware.count(); ++fw) {
        project.selectFirmware(fw);
        wizard.FormShow();
        const ParameterTable& t = project.parameters;
        std::size_t n = 0;
        for (std::size_t i = 0; i < wizard.fields().size(); ++i) {
            const QuickSetupField& x = wizard.fields()[i];
            const int r = t.roleRow(x.def.role);
            EXPECT_EQ(x.bound, r > 0 && t.ExistsInFirmware(r)) << fw << ' ' << x.Name.toStdString();
            if (!x.bound)
                continue;
            EXPECT_EQ(x.Index, r);
            EXPECT_EQ(x.title, t.row(r)->Title);
            EXPECT_EQ(x.isEditBox(), IsEditBoxClass(t.row(r)->EDIT_TYPE)) << x.Name.toStdString();
            ASSERT_LT(n, wizard.PrmEditList().size());
            EXPECT_EQ(wizard.PrmEditList()[n].field, static_cast<int>(i));
            EXPECT_EQ(wizard.PrmEditList()[n].Index, r);
            ++n;
        }
        EXPECT_EQ(n, wizard.PrmEditList().size());
        EXPECT_GT(n, 60u) << fw;
        wizard.FormClose();
    }
}

// A role without a row leaves its field unbound, and the fields after it still reach their own
// rows when they are taken over.
TEST_F(QuickSetupTest, ARoleWithoutARowIsSkippedInBothDirections)
{
    const int scale20 = row(deiTachometerScale20mA);
    ASSERT_GT(scale20, 0);
    project.parameters.RegisterRole(0, deiTachometerScale20mA);
    wizard.FormShow();
    EXPECT_FALSE(f(deiTachometerScale20mA).bound);
    EXPECT_EQ(wizard.PrmEditList().size(), 64u);

    const fixed_t scale20Before = project.parameters.GetValue(scale20, project.state.ControlModeColumn);
    enter(deiTachAccelTripDelay, "7");
    pick(deiTachAccelTripModeSelect, 1);
    prompter.answer(mbYes);    // to program memory
    prompter.answer(mbCancel); // not to disk
    prompter.answer(mbNo);     // stay
    EXPECT_FALSE(wizard.SaveParaClick());
    EXPECT_EQ(working(deiTachAccelTripDelay), fx(7));
    EXPECT_EQ(working(deiTachAccelTripModeSelect), fx(1));
    EXPECT_EQ(project.parameters.GetValue(scale20, project.state.ControlModeColumn), scale20Before);
}

TEST_F(QuickSetupTest, CloseLeavesTheProjectAsItWasAndTheNextOpeningShowsIt)
{
    wizard.FormShow();
    const fixed_t nema = working(deiNemaDesign);
    const QString voltage = f(deiLineVoltage).text;
    pick(deiNemaDesign, nema == fx(2) ? 3 : 2);
    enter(deiLineVoltage, "6600");
    EXPECT_TRUE(f(deiLineVoltage).text == "6,600");
    // The confirmation lists both changes with the project's value and the wizard's.
    QStringList changed;
    for (const QuickSetupChange& c : wizard.changes())
        if (c.field == field(deiLineVoltage) || c.field == field(deiNemaDesign))
            changed << c.from + " > " + c.to;
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(changed.contains(voltage + " Volts > 6,600 Volts")) << changed.join('|').toStdString();
    wizard.CloseClick();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(working(deiNemaDesign), nema);
    EXPECT_FALSE(project.state.ProjectModified);

    wizard.FormShow();
    EXPECT_EQ(f(deiNemaDesign).selectedValue() * kFixedOne, nema);
    EXPECT_EQ(f(deiLineVoltage).text, voltage);
    EXPECT_EQ(wizard.activePage(), 0);
}

TEST_F(QuickSetupTest, NextAndBackWalkTheSixPages)
{
    wizard.FormShow();
    EXPECT_FALSE(wizard.backEnabled());
    for (int page = 1; page <= kQuickSetupConfirmationPage; ++page) {
        wizard.NextPageClick();
        EXPECT_EQ(wizard.activePage(), page);
    }
    EXPECT_FALSE(wizard.nextVisible());
    wizard.NextPageClick();
    EXPECT_EQ(wizard.activePage(), kQuickSetupConfirmationPage);
    wizard.BackStepButtonClick();
    EXPECT_EQ(wizard.activePage(), 4);
    EXPECT_TRUE(wizard.nextVisible());
}

// "Transfer and save parameters": always asks first; the values are the project's even when the
// file is not saved; Yes to the last question closes.
TEST_F(QuickSetupTest, TransferAndSaveTakesTheValuesOverWithItsQuestions)
{
    project.flags.ConfirmProgramChange = false; // asked whatever the setting
    wizard.FormShow();
    enter(deiLineVoltage, "6600");
    enter(deiImbalanceAlarmLevel, "Off");
    pick(deiAnalogOutput2, 3);

    prompter.answer(mbCancel);
    EXPECT_FALSE(wizard.SaveParaClick());
    EXPECT_EQ(prompter.texts(), QStringList{qsmsg::TransferToProgram});
    EXPECT_NE(working(deiLineVoltage), fx(6600));

    prompter.messages.clear();
    prompter.answer(mbYes);
    prompter.answer(mbCancel);
    prompter.answer(mbYes);
    EXPECT_TRUE(wizard.SaveParaClick());
    EXPECT_EQ(prompter.texts(), (QStringList{qsmsg::TransferToProgram, qsmsg::SaveToDisk, qsmsg::ExitWizard}));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(working(deiLineVoltage), fx(6600));
    EXPECT_TRUE(project.parameters.ValueInRange(row(deiLineVoltage), project.state.ControlModeColumn));
    EXPECT_EQ(working(deiImbalanceAlarmLevel), project.parameters.row(row(deiImbalanceAlarmLevel))->DisabledValue);
    EXPECT_EQ(working(deiAnalogOutput2), fx(3));
    EXPECT_TRUE(project.state.ProjectModified);

    // Yes to the disk question runs Save As.
    wizard.FormShow();
    prompter.messages.clear();
    for (MsgButton b : {mbYes, mbYes, mbNo})
        prompter.answer(b);
    EXPECT_FALSE(wizard.SaveParaClick());
    EXPECT_EQ(saves, 1);
}

// The leaving check of the entry rules: a motor FLA above its limit shows the limit, and GO stores
// the limit.
TEST_F(QuickSetupTest, LeavingABoxClampsAndGoStoresTheLimit)
{
    wizard.FormShow();
    const ParameterTable& t = project.parameters;
    const int fla = row(deiMotorFla);
    enter(deiMotorFla, "99999");
    EXPECT_EQ(f(deiMotorFla).text, FormatParameterValue(t, fla, ParameterMaximum(t, fla, EditColumn)));
    EXPECT_TRUE(prompter.messages.empty());
    for (MsgButton b : {mbYes, mbCancel, mbNo})
        prompter.answer(b);
    wizard.SaveParaClick();
    EXPECT_EQ(working(deiMotorFla), ParameterMaximum(t, fla, project.state.ControlModeColumn));
}

// A value still being typed when GO is pressed from the keyboard is checked first; when the check
// has to change it, it is refused with its range and nothing is taken over or written.
TEST_F(QuickSetupTest, AValueStillBeingTypedIsCheckedBeforeAnythingIsTakenOver)
{
    project.state.Online = true;
    wizard.FormShow();
    enter(deiLineVoltage, "6600");
    wizard.NextPageClick();
    wizard.NextPageClick();
    wizard.editTextChanged(field(deiImbalanceTripDelay), "95"); // 1 to 20 sec, not left
    for (int i = 0; i < 3; ++i)
        wizard.NextPageClick();
    int focused = -1;
    wizard.focusField = [&](int fi) { focused = fi; };

    EXPECT_FALSE(wizard.TransmitParameters());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompter.messages[0].text,
              qsmsg::valueRefused(f(deiImbalanceTripDelay).title, "95", "1.0 to 20.0 sec", "20.0 sec"));
    EXPECT_EQ(writes, 0);
    EXPECT_NE(working(deiLineVoltage), fx(6600));
    EXPECT_FALSE(project.state.ProjectModified);
    // The step of the value is shown, its box holds the limit.
    EXPECT_EQ(wizard.activePage(), 2);
    EXPECT_EQ(focused, field(deiImbalanceTripDelay));
    EXPECT_EQ(f(deiImbalanceTripDelay).text, "20.0");

    // GO again takes over what is shown and writes.
    prompter.messages.clear();
    prompter.answer(mbYes);
    EXPECT_TRUE(wizard.TransmitParameters());
    EXPECT_EQ(prompter.texts(), QStringList{qsmsg::ExitWizard}); // "L20" off: no question
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(working(deiImbalanceTripDelay), fx(20));
    EXPECT_EQ(working(deiLineVoltage), fx(6600));
}

// Text that is no number, a value off the step grid (explained by its own warning) and a value
// within the limits that only needs its decimals.
TEST_F(QuickSetupTest, WhatTheCheckAtGoRefusesAndAccepts)
{
    struct Case {
        TDependencyIndex role;
        QString typed;
        bool refused;
        QString stored; // the box afterwards
        std::vector<MsgButton> answers;
    } cases[] = {
        {deiLineVoltage, "", true, "100", {mbOk}},
        {deiLineVoltage, "-", true, "100", {mbOk}},
        {deiLineVoltage, "4160.4", false, "4,160", {mbCancel}},
        {deiCurrentLimit1, "355", false, "360", {mbOk, mbCancel}}, // increments warning, then on the grid
        {deiCurrentLimit1, "1000", true, "500", {mbOk}},
        {deiOverCurrentTripLevel, "Off", false, "Off", {mbCancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        wizard.FormShow();
        prompter.messages.clear();
        wizard.editTextChanged(field(c.role), c.typed);
        for (MsgButton b : c.answers)
            prompter.answer(b);
        EXPECT_FALSE(wizard.SaveParaClick());
        EXPECT_TRUE(prompter.scriptUsed());
        EXPECT_FALSE(project.state.ProjectModified);
        EXPECT_EQ(f(c.role).text, c.stored);
        const bool refused = !prompter.messages.empty() && prompter.messages.back().text.startsWith("The value ");
        EXPECT_EQ(refused, c.refused) << prompter.texts().join('|').toStdString();
        wizard.FormClose();
    }
}

// The FLA limits follow the service factor typed in the wizard; an FLA outside the limits of a
// new service factor is refused at GO, and after the take-over the project's limits follow.
TEST_F(QuickSetupTest, FlaLimitsFollowTheServiceFactor)
{
    ParameterTable& t = project.parameters;
    const int fla = row(deiMotorFla);
    const int mode = project.state.ControlModeColumn;
    wizard.FormShow();
    const fixed_t ct = t.GetValue(row(deiCtValue), mode);
    ASSERT_GT(ct, 0);
    auto maxFor = [&](double sf) { return fx(std::trunc(double(ct) / kFixedOne / sf)); };

    enter(deiServiceFactor, "1.00");
    EXPECT_EQ(ParameterMaximum(t, fla, EditColumn), maxFor(1.0));
    EXPECT_EQ(f(deiMotorFla).toolTip, ParameterRangeHint(t, fla, EditColumn));
    enter(deiMotorFla, FormatParameterValue(t, fla, maxFor(1.0)));
    EXPECT_EQ(t.GetValue(fla, EditColumn), maxFor(1.0));

    // 1.30 lowers the maximum: the FLA typed stays in its box until GO refuses it.
    enter(deiServiceFactor, "1.30");
    EXPECT_EQ(ParameterMaximum(t, fla, EditColumn), maxFor(1.3));
    EXPECT_EQ(t.GetValue(fla, EditColumn), maxFor(1.0));
    EXPECT_FALSE(wizard.SaveParaClick());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(f(deiMotorFla).title)) << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(prompter.messages[0].text.contains(ParameterRangeHint(t, fla, EditColumn)));
    EXPECT_EQ(working(deiServiceFactor), fx(1.15));
    EXPECT_EQ(wizard.activePage(), 0);

    // Back to 1.00 and GO: the project takes both, and its FLA limits follow the new factor.
    enter(deiServiceFactor, "1.00");
    enter(deiMotorFla, FormatParameterValue(t, fla, maxFor(1.0)));
    prompter.messages.clear();
    for (MsgButton b : {mbYes, mbCancel, mbYes})
        prompter.answer(b);
    EXPECT_TRUE(wizard.SaveParaClick());
    EXPECT_EQ(working(deiServiceFactor), fx(1.0));
    EXPECT_EQ(working(deiMotorFla), maxFor(1.0));
    EXPECT_EQ(ParameterMaximum(t, fla, mode), maxFor(1.0));
}

TEST_F(QuickSetupTest, TransferAndWriteOfflineNeverWritesAndOnlineAsksPerL20)
{
    wizard.FormShow();
    enter(deiLineVoltage, "6600");
    // Offline, No: nothing.
    prompter.answer(mbNo);
    EXPECT_FALSE(wizard.TransmitParameters());
    EXPECT_EQ(prompter.texts(), QStringList{qsmsg::OfflineSetupQuestion});
    EXPECT_EQ(setups, 0);
    // Yes: the setup; online afterwards, the user is asked to press GO again; nothing is written.
    prompter.messages.clear();
    setupGoesOnline = true;
    prompter.answer(mbYes);
    EXPECT_FALSE(wizard.TransmitParameters());
    EXPECT_EQ(prompter.texts(), (QStringList{qsmsg::OfflineSetupQuestion, qsmsg::ClickGoAgain}));
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(writes, 0);
    EXPECT_NE(working(deiLineVoltage), fx(6600));

    // Online with "L20" on: its question first; Cancel takes nothing over.
    project.flags.ConfirmProgramChange = true;
    prompter.messages.clear();
    prompter.answer(mbCancel);
    EXPECT_FALSE(wizard.TransmitParameters());
    EXPECT_EQ(prompter.texts(), QStringList{qsmsg::TransferToProgramOnline});
    EXPECT_EQ(writes, 0);
    EXPECT_NE(working(deiLineVoltage), fx(6600));
    prompter.answer(mbYes);
    prompter.answer(mbNo);
    EXPECT_FALSE(wizard.TransmitParameters());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(working(deiLineVoltage), fx(6600));
}

TEST_F(QuickSetupTest, ShowingRaisesTheBusyCounterAndHelpAndPrintUseTheirTopics)
{
    const int before = BusyCounter::value();
    wizard.FormShow();
    EXPECT_EQ(BusyCounter::value(), before + 1);
    QString topic;
    wizard.showHelp = [&](const QString& t) { topic = t; };
    wizard.HelpClick();
    EXPECT_EQ(topic, "QuickSetup");
    wizard.printPage = [] { return false; };
    wizard.SpeedButton36Click();
    EXPECT_EQ(prompter.texts(), QStringList{qsmsg::PrinterUnavailable});
    wizard.FormClose();
    EXPECT_EQ(BusyCounter::value(), before);
}

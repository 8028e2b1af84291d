/*
 * Tests ParameterTable. Rows are added from a ParameterRowSpec between beginBuild and endBuild,
 * and each spec is checked as it is added. The table then keeps per-column values, value lists,
 * 16-bit register conversions and availability checks. The table reads and writes the fixture's
 * ProjectState and ProgramFlags (ProjectModified, FirmwareIndex, FactoryMode), so tests change
 * those directly to steer it. Build faults surface as CatalogueBuildError texts ending with a row
 * label.
 */
#include "errors.h"
#include "parameter_table.h"

#include <gtest/gtest.h>

using namespace zrv;

namespace {

// Members initialise in declaration order, so state and flags exist before the table that holds
// references to them.
struct TableFixture : ::testing::Test {
    ProjectState state;
    ProgramFlags flags;
    ParameterTable table{state, flags};

    // Builds a page-A spec with the given edit type and limits, all converted with fx. The divisor
    // defaults to 1.
    static ParameterRowSpec spec(int type, double mn, double mx, double def, double divisor = 1)
    {
        ParameterRowSpec s;
        s.page = u'A';
        s.title = QStringLiteral("Row");
        s.editType = static_cast<std::uint8_t>(type);
        s.minimum = fx(mn);
        s.maximum = fx(mx);
        s.defaultValue = fx(def);
        s.divisor = fx(divisor);
        return s;
    }
    // Adds s as the first row of a fresh table. Returns the build error text, or an empty string
    // when the row is accepted, so cases stay independent.
    QString buildError(const ParameterRowSpec& s)
    {
        ParameterTable t(state, flags);
        t.beginBuild(true);
        try {
            t.AddParameterRow(true, s);
        } catch (const CatalogueBuildError& e) {
            return e.text();
        }
        return {};
    }
};

} // namespace

TEST_F(TableFixture, EachBuildCheckHasItsMessage)
{
    // These helpers take and return copies, so each case changes only its own spec.
    auto disabled = [](ParameterRowSpec s, double v, const char* text) {
        s.disabledValue = fx(v);
        s.disabledText = QString::fromLatin1(text);
        return s;
    };
    auto stepped = [](ParameterRowSpec s, double step) {
        s.step = fx(step);
        return s;
    };
    // Expected messages are compared verbatim. Min above max, a zero or negative divisor, and a
    // default outside the range each have their own text. Edit type 7 is refused, type 12 needs a
    // resolution, type 13 with a step needs a disabled value, and type 11 with a disabled value
    // needs disabled text. A default equal to the disabled value passes for type 11 but not for
    // type 0.
    const struct {
        ParameterRowSpec spec;
        const char* message;
    } cases[] = {
        {spec(0, 10, 5, 7), "Paramater List Error Min>Max List No. : 3-1"},
        {spec(0, 0, 10, 5, 0), "Range Step List Error List No. : 3-1"},
        {spec(0, 0, 10, 5, -1), "Range Step List Error List < 0 NO. : 3-1"},
        {spec(0, 0, 10, 65535), "Default Value Control Mode 1 not in Range List Parameter No: 3-1"},
        {spec(7, 0, 10, 5), "Parameter Type is not Valid List Parameter No: 3-1"},
        {spec(12, 0, 10, 5), "Resolution not set for List Type Parameter No: 3-1"},
        {stepped(spec(13, 0, 10, 5), 0.1), "Disabled Value not set for List Parameter No: 3-1"},
        {disabled(spec(11, 0, 10, 5), 65535, ""), "Disabled Text not set for List Parameter No: 3-1"},
        {disabled(spec(11, 10, 90, 65535), 65535, "Off"), ""}, // default = disabled value passes
        {disabled(spec(0, 10, 90, 65535), 65535, "Off"), "Default Value Control Mode 1 not in Range List Parameter No: 3-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildError(c.spec), QString::fromLatin1(c.message)) << c.message;
    }
}

TEST_F(TableFixture, RowLabelUsesRegisterPageAndRowNumber)
{
    table.beginBuild(true);
    table.AddParameterRow(true, spec(0, 0, 1, 0));
    // ReservedGap moves the next row's register address. The second row is therefore labelled 5-2,
    // not 3-2, in its error.
    table.ReservedGap(1300);
    EXPECT_THROW(
        {
            try {
                table.AddParameterRow(true, spec(0, 5, 1, 0));
            } catch (const CatalogueBuildError& e) {
                EXPECT_EQ(e.text(), "Paramater List Error Min>Max List No. : 5-2");
                throw;
            }
        },
        CatalogueBuildError);
}

TEST_F(TableFixture, SecondFirstBuildIsOutOfOrder)
{
    table.beginBuild(true);
    table.AddParameterRow(true, spec(0, 0, 1, 0));
    // After a second beginBuild(true) on a table that already holds rows, the next row breaks the
    // ascending order and is refused.
    table.beginBuild(true);
    try {
        table.AddParameterRow(true, spec(0, 0, 1, 0));
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Parameter list should be an ascending order with stepsize of 1! 1");
    }
}

TEST_F(TableFixture, TableHoldsAtMostAThousandRows)
{
    table.beginBuild(true);
    // Exactly kMaxParameterRows rows are accepted, and the next one throws.
    for (int i = 0; i < kMaxParameterRows; ++i)
        table.AddParameterRow(true, spec(0, 0, 1, 0));
    try {
        table.AddParameterRow(true, spec(0, 0, 1, 0));
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Maximum number of parameters exceeded!");
    }
}

TEST_F(TableFixture, RowFieldsSaveIdGapsAndTreeBranches)
{
    table.beginBuild(true);
    table.AddParameterRow(true, spec(0, 0, 1, 0));
    // Row numbers start at 1. ReservedGap(1020) places row 2 at address 1020. ReservedGap(0xFFFF)
    // then skips a single address, so row 3 lands at 1022 with SaveId F022.
    table.ReservedGap(1020);
    table.AddParameterRow(true, spec(0, 0, 1, 0));
    table.ReservedGap(0xFFFF);
    auto b = spec(0, 0, 1, 1);
    // Changing page from A to B starts a new tree branch, so row 3 gets intTreeMainIndex 2.
    b.page = u'B';
    table.AddParameterRow(true, b);
    // RegisterRoles tags the row added last, so only row 3 answers for deiLineVoltage.
    table.RegisterRoles({deiLineVoltage});
    table.endBuild();
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.row(1)->SaveId, "F000");
    EXPECT_EQ(table.row(2)->PRMADDR, 1020);
    EXPECT_EQ(table.row(3)->PRMADDR, 1022);
    EXPECT_EQ(table.row(3)->SaveId, "F022");
    EXPECT_EQ(table.row(1)->intTreeMainIndex, 1);
    EXPECT_EQ(table.row(3)->intTreeMainIndex, 2);
    EXPECT_EQ(table.row(3)->Value_Index[DefaultColumn], fx(1));
    EXPECT_EQ(table.roleRow(deiLineVoltage), 3);
    EXPECT_EQ(table.roleRow(deiLineFrequency), -1);
    // Out-of-range rows give nullptr, and GetValue gives 0 for row 0 or column 10 instead of
    // failing.
    EXPECT_EQ(table.row(4), nullptr);
    EXPECT_EQ(table.GetValue(0, 0), 0);
    EXPECT_EQ(table.GetValue(3, 10), 0);
}

TEST_F(TableFixture, ListsKeepItemsInRangeCountOnAndStopAt57)
{
    table.beginBuild(true);
    table.AddParameterRow(true, spec(1, 1, 2, 1));
    table.AddParameterRow(true, spec(1, 0, 100, 0));
    table.AddParameterRow(true, spec(0, 0, 100, 0));
    table.endBuild();
    // Items are kept only if their value lies in the row's range, 1 to 2 here. An item without a
    // value takes the previous value plus one. So None=0 and Three=3 are dropped, leaving One=1
    // and Two=2, and TOTAL is 2.
    table.beginList(1);
    table.AddRangedListItem(1, "None", 0);
    table.AddRangedListItem(1, "One");
    table.AddRangedListItem(1, "Two");
    table.AddRangedListItem(1, "Three");
    const DESC_REC& l = table.row(1)->ValueSTR;
    ASSERT_EQ(l.TOTAL, 2);
    EXPECT_EQ(l.STRARRAY[0], "One");
    EXPECT_EQ(l.TRVALUE[1], 2);

    table.beginList(2);
    for (int i = 0; i < 57; ++i)
        table.AddRangedListItem(2, QString::number(i));
    try {
        table.AddRangedListItem(2, "58th");
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Parameter too many items listed, max = 57!");
    }
    try {
        // Row 3 has edit type 0 and no list begun, so adding an item names its SaveId F002.
        table.AddRangedListItem(3, "x", 0);
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Error in list for Save ID: F002");
    }
    // Row 1 has list edit type 1, so once its list id is cleared, checkListsPresent fails for it.
    table.row(1)->PrmListId = pliNone;
    try {
        table.checkListsPresent();
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Edit type is combo box but no list found for Save ID: F000");
    }
}

TEST_F(TableFixture, SetValueMarksModifiedOnlyForChangedUserEditsOfActiveColumn)
{
    table.beginBuild(true);
    table.AddParameterRow(true, spec(0, 0, 100, 5));
    table.endBuild();
    table.row(1)->Refresh_Prm = false;
    // Every SetValue marks the row for refresh. ProjectModified is set only by a user edit that
    // changes the value in column 0. Writing the default 5 again, writing to ReadColumn, or a
    // non-user write of 6 all leave it false.
    table.SetValue(1, 0, fx(5), true);
    EXPECT_TRUE(table.row(1)->Refresh_Prm);
    EXPECT_FALSE(state.ProjectModified);
    table.SetValue(1, ReadColumn, fx(6), true);
    EXPECT_FALSE(state.ProjectModified);
    table.SetValue(1, 0, fx(6), false);
    EXPECT_FALSE(state.ProjectModified);
    table.SetValue(1, 0, fx(7), true);
    EXPECT_TRUE(state.ProjectModified);
    // Copies row 1's column 0 into EditColumn.
    table.CopyColumn(1, 0, EditColumn);
    EXPECT_EQ(table.GetValue(1, EditColumn), fx(7));
}

TEST_F(TableFixture, MultiRegisterValuesAndTexts)
{
    table.beginBuild(true);
    // Type 25 rows form a head plus one continuation holding a two-word value. Type 23 is the same
    // with a disabled value, and type 24 is text with one head and seven continuations, eight
    // words in all.
    auto head = spec(25, 0, 65535, 0);
    table.AddParameterRow(true, head);
    auto cont = spec(25, 0, 1, 0);
    cont.isContinuation = true;
    table.AddParameterRow(true, cont);
    auto d = spec(23, 1, 34464, 65535);
    d.disabledValue = fx(65535);
    table.AddParameterRow(true, d);
    auto dc = spec(23, 0, 1, 65535);
    dc.disabledValue = fx(65535);
    dc.isContinuation = true;
    table.AddParameterRow(true, dc);
    auto text = spec(24, 0, 65535, 0);
    table.AddParameterRow(true, text);
    text.isContinuation = true;
    for (int i = 0; i < 7; ++i)
        table.AddParameterRow(true, text);
    table.endBuild();

    // 70000 = 1 * 65536 + 4464. The low word stays in the head row and the high word in the
    // continuation. GetValue on the head joins them again.
    table.SetValue(1, 0, fx(70000), true);
    EXPECT_EQ(table.row(1)->Value_Index[0], fx(4464));
    EXPECT_EQ(table.row(2)->Value_Index[0], fx(1));
    EXPECT_EQ(table.GetValue(1, 0), fx(70000));
    EXPECT_EQ(table.ToRegister(1, 0), 4464);
    EXPECT_EQ(table.ToRegister(2, 0), 1);

    // While disabled, every word holds the disabled value 65535. After 100000 = 1 * 65536 + 34464
    // the words split as usual, and reading 65535 into both words restores the disabled value.
    EXPECT_EQ(table.GetValue(3, 0), fx(65535)); // all words disabled: the disabled value
    EXPECT_EQ(table.ToRegister(3, 0), 65535);
    EXPECT_EQ(table.ToRegister(4, 0), 65535);
    table.SetValue(3, 0, fx(100000), true);
    EXPECT_EQ(table.ToRegister(3, 0), 34464);
    EXPECT_EQ(table.ToRegister(4, 0), 1);
    table.FromRegister(3, ReadColumn, 65535);
    table.FromRegister(4, ReadColumn, 65535);
    EXPECT_EQ(table.GetValue(3, ReadColumn), fx(65535));

    // Two characters per word with the first in the low byte: "ST" is 0x54 * 256 + 0x53 = 21587.
    // The 14 characters fill rows 5 to 11, and row 12 is padded with 0.
    table.SetText(5, 0, "STATOR PHAS A1", true);
    EXPECT_EQ(table.ToRegister(5, 0), 21587);
    EXPECT_EQ(table.ToRegister(6, 0), 21569);
    EXPECT_EQ(table.ToRegister(11, 0), 12609);
    EXPECT_EQ(table.ToRegister(12, 0), 0);
    EXPECT_EQ(table.GetText(5, 0), "STATOR PHAS A1");
}

TEST_F(TableFixture, RegisterConversionsRoundTrip)
{
    const struct {
        int type;
        double mn, mx, def, divisor, disabled;
        double value;
        std::uint16_t word;
    } cases[] = {
        {0, 1, 1.3, 1.15, 100, -1, 1.15, 115},
        {0, -100, 100, 0, 1, -1, -1, 65535},          // negative minimum: two's complement
        {0, 0, 65535, 0, 1, -1, 65535, 65535},        // minimum 0: unsigned
        {0, -10, 10, 0, 100, -1, -2.5, 65286},
        {11, 10, 90, 10, 1, 65535, 65535, 65535},     // disabled value as itself
        {13, 0.01, 1, 0.5, 100, 65535, 65535, 65535},
        {13, 0.01, 1, 0.5, 100, 65535, 0.37, 37},
        {0, 0, 6553.5, 0, 10, -1, 6553.5, 65535},
        {0, 0, 4, 0, 0.5, -1, 1, 0},                  // 0.5 rounds half to even: 0
        {0, 0, 4, 0, 0.5, -1, 3, 2},                  // 1.5 -> 2
        {0, 0, 4, 0, 0.5, -1, 2, 1},
    };
    for (const auto& c : cases) {
        ParameterTable t(state, flags);
        t.beginBuild(true);
        auto s = spec(c.type, c.mn, c.mx, c.def, c.divisor);
        // A row with a disabled value gets a step: 0.01 for type 13, 1 otherwise.
        if (c.disabled >= 0) {
            s.disabledValue = fx(c.disabled);
            s.step = c.type == 13 ? fx(0.01) : kFixedOne;
        }
        t.AddParameterRow(true, s);
        t.endBuild();
        t.SetValue(1, 0, fx(c.value), false);
        EXPECT_EQ(t.ToRegister(1, 0), c.word) << c.value;
        // The read-back is only checked for divisors of 1 or more, since multiplying by 0.5 loses
        // the half step.
        if (c.divisor >= 1) {
            t.FromRegister(1, ReadColumn, c.word);
            EXPECT_EQ(t.GetValue(1, ReadColumn), fx(c.value)) << c.value;
        }
    }
}

TEST_F(TableFixture, FromRegisterHalvesToEvenAndIgnoresZeroDivisor)
{
    table.beginBuild(true);
    table.AddParameterRow(true, spec(0, 0, 100, 0, 30000)); // divisor 30000: 1/30000 has no exact form
    table.endBuild();
    // FromRegister divides the word by the divisor and rounds to four decimals, half to even. 1 /
    // 30000 gives 0, and 3 / 30000 = 0.0001 gives raw 1.
    table.FromRegister(1, 0, 1);
    EXPECT_EQ(table.GetValue(1, 0), 0); // 0.0000333 -> 0
    table.FromRegister(1, 0, 3);
    EXPECT_EQ(table.GetValue(1, 0), 1); // 0.0001
    // With a zero divisor, FromRegister leaves the value as it was, so it stays 1 after word 50.
    table.row(1)->Range_Step.Divisor = 0;
    table.FromRegister(1, 0, 50);
    EXPECT_EQ(table.GetValue(1, 0), 1);
    table.row(1)->Range_Step.Divisor = fx(20000); // word / 20000: 1 -> 0.00005 -> halves to even 0
    table.FromRegister(1, 0, 1);
    EXPECT_EQ(table.GetValue(1, 0), 0);
    table.FromRegister(1, 0, 3); // 0.00015 -> 0.0002
    EXPECT_EQ(table.GetValue(1, 0), 2);
}

TEST_F(TableFixture, AvailabilityByFirmwareFactoryModeAndMode)
{
    table.beginBuild(true);
    auto s = spec(0, 0, 1, 0);
    // With FirmwareIndex 2 this row is outside firmwareRange(7, 255) and is neither present nor
    // enabled. With index 13 it is enabled.
    s.firmware = firmwareRange(7, 255);
    table.AddParameterRow(true, s);
    auto adv = spec(0, 0, 1, 0);
    adv.flags = pfAdvanced;
    table.AddParameterRow(true, adv);
    auto mo = spec(0, 0, 1, 0);
    mo.flags = pfMonitorOnly;
    table.AddParameterRow(true, mo);
    table.endBuild();
    state.FirmwareIndex = 2;
    EXPECT_FALSE(table.ExistsInFirmware(1));
    EXPECT_FALSE(table.EnabledInMode(1, 0));
    state.FirmwareIndex = 13;
    EXPECT_TRUE(table.EnabledInMode(1, 0));
    // pfAdvanced rows are editable only in FactoryMode.
    EXPECT_FALSE(table.Editable(2));
    flags.FactoryMode = true;
    EXPECT_TRUE(table.Editable(2));
    // A pfMonitorOnly row is enabled for ReadColumn but never offered.
    EXPECT_TRUE(table.EnabledInMode(3, ReadColumn));
    EXPECT_FALSE(table.Offered(3));
    // Visible_M1 hides the row for mode column 1 only.
    table.row(1)->Visible_M1[1] = false;
    EXPECT_FALSE(table.EnabledInMode(1, 1));
    EXPECT_TRUE(table.EnabledInMode(1, ReadColumn)); // other columns use the active mode
}

TEST_F(TableFixture, FullLoadCurrentFollowsUnitRating)
{
    table.beginBuild(true);
    auto fla2 = spec(0, 100, 173, 100);
    table.AddParameterRow(true, fla2);
    table.RegisterRoles({deiMotorFla2});
    table.AddParameterRow(true, fla2);
    table.RegisterRoles({deiMotorFla});
    table.AddParameterRow(true, spec(0, 1, 1.3, 1.15, 100));
    table.RegisterRoles({deiServiceFactor});
    table.AddParameterRow(true, spec(0, 1, 2000, 200));
    table.RegisterRoles({deiCtValue});
    table.AddParameterRow(true, spec(0, 1, 2000, 200));
    table.RegisterRoles({deiCt2Value});
    table.endBuild();

    // Row 4 carries the CT value, which is the unit's maximum current.
    table.SetValue(4, 0, fx(500), false); // unit maximum current 500 A
    table.SetValue(2, 0, fx(150), false);
    state.ProjectModified = false;
    // The FLA range becomes half the CT value up to the whole part of CT / service factor: 500 / 2
    // = 250 and 500 / 1.15 = 434.78, so 434. The value 150 is clamped to 250, the default column
    // follows, and the project is marked modified.
    table.ApplyMotorCurrentRanges();
    EXPECT_EQ(table.row(2)->minimum(), fx(250));
    EXPECT_EQ(table.row(2)->maximum(), fx(434)); // whole part of 500 / 1.15
    EXPECT_EQ(table.GetValue(2, 0), fx(250));     // clamped up
    EXPECT_EQ(table.row(2)->Value_Index[DefaultColumn], fx(250));
    EXPECT_TRUE(state.ProjectModified);
    // Motor 2 follows the CT2 value of 200: 200 / 2 = 100 and 200 / 1.15 = 173.9, so 173.
    EXPECT_EQ(table.row(1)->maximum(), fx(173)); // motor 2 keeps the 200 A rating
    EXPECT_EQ(table.row(1)->minimum(), fx(100));

    // A service factor of 0 makes the call leave the ranges as they were, even with a new CT
    // value.
    table.SetValue(3, 0, 0, false); // service factor 0: ranges stay
    table.SetValue(4, 0, fx(1000), false);
    table.ApplyMotorCurrentRanges();
    EXPECT_EQ(table.row(2)->maximum(), fx(434));
}

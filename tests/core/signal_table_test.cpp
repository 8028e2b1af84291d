/*
 * Tests the oscilloscope signal table: building rows from specs and the build checks, the standard
 * 99-row table with its blocks and role map, and turning register words into values, texts and
 * units. It also covers limits taken from the rating basis, demonstration values drawn from a
 * random source, and the pick lists for signal selectors. SignalFixture builds the standard table
 * with a fixed number format and a seeded random source. CustomTable builds a table of its own
 * from given specs and turns a CatalogueBuildError into its message. Rows are reached by role
 * through roleRow, and deterministic demo values rest on the scripted or seeded sources.
 */
#include "errors.h"
#include "project.h"
#include "scripted_prompter.h"
#include "signal_table.h"

#include <gtest/gtest.h>

#include <deque>

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// A random source that hands out a fixed script of draws (then keeps repeating the last one).
RandomSource scripted(std::deque<std::uint32_t> draws)
{
    // Held by shared_ptr so every copy of the returned function draws from one queue. The last
    // draw is never popped, so the script needs at least one value and then repeats it.
    auto d = std::make_shared<std::deque<std::uint32_t>>(std::move(draws));
    return [d](std::uint32_t) {
        const std::uint32_t v = d->front();
        if (d->size() > 1)
            d->pop_front();
        return v;
    };
}

// Members are built in declaration order: params needs state and flags, and sig needs all three,
// so reordering them would pass references to unbuilt members.
struct SignalFixture : ::testing::Test {
    ProjectState state;
    ProgramFlags flags;
    ParameterTable params{state, flags};
    SignalTable sig{state, flags, params};

    void SetUp() override
    {
        // Dot decimals and comma thousands separators, which expected texts such as 4,160 and 1.50
        // rely on.
        sig.setNumberFormat(NumberFormat{u'.', u','});
        // A fixed seed keeps demonstration values repeatable between runs.
        sig.setRandomSource(SignalTable::seededRandomSource(7));
        // A first build (false); running it again as a first build is refused, as a later test
        // shows.
        sig.BuildSignalTable(false);
        sig.BuildSignalLists(false);
    }
    // roleRow gives -1 for a role without a row; these helpers pass that on unchanged.
    int role(TDependencyIndex r) const { return sig.roleRow(r); }
    fixed_t value(TDependencyIndex r) { return sig.SignalValue(role(r), false); }
    QString text(TDependencyIndex r) { return sig.SignalValueText(role(r), false); }
    void store(TDependencyIndex r, std::uint16_t word) { sig.StoreSignalRegister(role(r), word); }
    // Sets the rating basis of one role in a scaling slot, slot 1 unless given.
    void rating(TDependencyIndex r, double v, int slot = 1) { sig.SetRatingBasisValue(slot, r, fx(v)); }
};

// A table of its own, for rows the standard table does not have.
struct CustomTable {
    ProjectState state;
    ProgramFlags flags;
    ParameterTable params{state, flags};
    SignalTable sig{state, flags, params};
    // Same number format as the fixture, but no rows until build is called.
    CustomTable() { sig.setNumberFormat(NumberFormat{u'.', u','}); }

    // Builds the given rows from register 2000; the message of the first failed check, or empty.
    QString build(const std::vector<SignalRowSpec>& rows, bool lists = false)
    {
        // Rows are added between beginBuild and endBuild; lists are built only when asked, because
        // some checks fire only then.
        try {
            sig.beginBuild(false);
            for (const SignalRowSpec& s : rows)
                sig.AddSignalRow(false, s);
            sig.endBuild();
            if (lists)
                sig.BuildSignalLists(false);
        } catch (const CatalogueBuildError& e) {
            // The first failed check ends the build, so only its message is returned.
            return e.text();
        }
        return {};
    }
};

// Divisor 1 by default, so a stored word reads back unchanged unless a rating basis or mask
// applies.
SignalRowSpec plain(std::uint8_t cls, double mn, double mx, double divisor = 1)
{
    SignalRowSpec s;
    s.kind = SignalKind::Plain;
    s.title = QStringLiteral("Test");
    s.signalClass = cls;
    s.minimum = fx(mn);
    s.maximum = fx(mx);
    s.divisor = fx(divisor);
    return s;
}

// Only kind and title are set, so every other field keeps its default; several build checks rely
// on that to fail.
SignalRowSpec kindRow(SignalKind k)
{
    SignalRowSpec s;
    s.kind = k;
    s.title = QStringLiteral("Test");
    return s;
}

} // namespace

// --- build checks ---------------------------------------------------------------------------------

TEST(SignalBuild, EachRowCheckHasItsMessage)
{
    // The four defaults land in the slots the messages name VF, PG, FL and FLPG, in that order.
    auto withDefaults = [](SignalRowSpec s, std::array<double, 4> d) {
        s.defaults = std::array<fixed_t, 4>{fx(d[0]), fx(d[1]), fx(d[2]), fx(d[3])};
        return s;
    };
    SignalRowSpec power = kindRow(SignalKind::Power);
    SignalRowSpec time1 = kindRow(SignalKind::Time);
    SignalRowSpec time2 = kindRow(SignalKind::TwoRegisterTime);
    // Forced to a value outside the time formats the build accepts.
    time2.timeFormat = static_cast<TTimeFormat>(6);
    SignalRowSpec goodTime = kindRow(SignalKind::Time);
    goodTime.timeFormat = tifMinutesAndSeconds;
    SignalRowSpec advancedMinAboveMax = kindRow(SignalKind::Advanced);
    // Range is given as maximum then minimum (see adv below), so this row has maximum 1 below
    // minimum 2.
    advancedMinAboveMax.range = {{{}, fx(1)}, {{}, fx(2)}};

    // Each spec is built alone in a fresh table, and an empty message means the build passed.
    // Defaults must lie within 0..10, so 11, -1, 12 and 99 each fail in their own slot, while 10
    // and 5 pass.
    const struct {
        SignalRowSpec spec;
        const char* message;
    } cases[] = {
        {plain(scVoltage, 5, 1), "OSCILLOSCOPE LIST ERROR MIN>MAX LIST NO. :1"},
        {advancedMinAboveMax, "OSCILLOSCOPE LIST ERROR MIN>MAX LIST NO. :1"},
        {plain(scVoltage, 0, 10, 0), "OSCILLOSCOPE RANGE STEP LIST ERROR LIST NO. :1"},
        {withDefaults(plain(scVoltage, 0, 10), {11, 0, 0, 0}), "OSCILLOSCOPE DEFAULT VALUE VF not in Range LIST NO :1"},
        {withDefaults(plain(scVoltage, 0, 10), {0, -1, 0, 0}), "OSCILLOSCOPE DEFAULT VALUE PG not in Range LIST NO :1"},
        {withDefaults(plain(scVoltage, 0, 10), {0, 0, 12, 0}), "OSCILLOSCOPE DEFAULT VALUE FL not in Range LIST NO :1"},
        {withDefaults(plain(scVoltage, 0, 10), {0, 0, 0, 99}), "OSCILLOSCOPE DEFAULT VALUE FLPG not in Range LIST NO :1"},
        {power, "Invalid power format."},
        {time1, "Invalid time format."},
        {time2, "Invalid time format."},
        {goodTime, ""},
        {withDefaults(plain(scVoltage, 0, 10), {10, 0, 5, 0}), ""},
    };
    for (const auto& c : cases) {
        CustomTable t;
        EXPECT_EQ(t.build({c.spec}), QString::fromUtf8(c.message)) << c.message;
    }
}

TEST(SignalBuild, RegisterBelowBaseIsRefused)
{
    // SetRegisterCounter(1999) puts the next row one below the 2000 base, so AddSignalRow throws
    // with that row's title.
    CustomTable t;
    t.sig.beginBuild(false);
    t.sig.AddSignalRow(false, plain(scVoltage, 0, 1));
    t.sig.SetRegisterCounter(1999);
    SignalRowSpec s = plain(scVoltage, 0, 1);
    s.title = QStringLiteral("Early Bird");
    try {
        t.sig.AddSignalRow(false, s);
        FAIL() << "no error";
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Memory address for \"Early Bird\" is below base address."));
    }
}

TEST_F(SignalFixture, HundredthRowAndSecondFirstBuildAreRefused)
{
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const CatalogueBuildError& e) {
            return e.text();
        }
        return QString();
    };
    // The standard table already holds 99 rows, so a 100th is refused.
    EXPECT_EQ(message([&] { sig.AddSignalRow(false, plain(scVoltage, 0, 1)); }),
              QStringLiteral("Maximum number of oscilloscope U1/U2 parameters exceeded!"));
    EXPECT_EQ(message([&] {
                  // A rebuild (true) also ends at 99 rows, so adding after it fails the same way.
                  sig.BuildSignalTable(true);
                  sig.AddSignalRow(true, plain(scVoltage, 0, 1));
              }),
              QStringLiteral("Maximum number of oscilloscope U1/U2 parameters exceeded!"));
    // Building as a first build over a built table puts the row counter out of step.
    EXPECT_EQ(message([&] { sig.BuildSignalTable(false); }),
              QStringLiteral("Oscilloscope list should be an ascending order with stepsize of 1!"));
}

TEST(SignalBuild, ListChecks)
{
    {
        CustomTable t;
        ASSERT_EQ(t.build({plain(scVoltage, 0, 10)}), QString());
        try {
            // Row 1 is a plain voltage row, not a value list, so adding an item to it fails with
            // its register 2000.
            t.sig.AddSignalListItem(1, QStringLiteral("x"), 0);
            FAIL() << "no error";
        } catch (const CatalogueBuildError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Error in list for Address: 2000"));
        }
    }
    {
        CustomTable t;
        // The second row, at register 2001, is a value list with no list chosen, which
        // BuildSignalLists refuses.
        EXPECT_EQ(t.build({plain(scVoltage, 0, 1), plain(scValueList, 0, 1)}, true),
                  QStringLiteral("Signal type is value list but no list found! Address: 2001"));
    }
    {
        CustomTable t;
        ASSERT_EQ(t.build({plain(scValueList, 0, 100)}), QString());
        try {
            // 57 items fit; the 58th throws, and the row is left with 57.
            for (int i = 0; i < 58; ++i)
                t.sig.AddSignalListItem(1, QString::number(i));
            FAIL() << "no error";
        } catch (const CatalogueBuildError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Parameter too many items listed, max = 57!"));
            EXPECT_EQ(t.sig.row(1)->ValueSTR.TOTAL, 57);
        }
    }
    {
        // Items outside the row's range are left out; 0xFFFF counts on from the previous value.
        SignalRowSpec s = plain(scValueList, 1, 2);
        // The phase order list holds Disabled at 0, ABC at 1 and ACB at 2; the range 1..2 drops
        // Disabled, leaving two items with ABC first.
        s.list = oliLastTripPhaseOrder;
        CustomTable t;
        ASSERT_EQ(t.build({s}, true), QString());
        const DESC_REC& l = t.sig.row(1)->ValueSTR;
        ASSERT_EQ(l.TOTAL, 2);
        EXPECT_EQ(l.STRARRAY[0], QStringLiteral("ABC"));
        EXPECT_EQ(l.TRVALUE[1], 2);
    }
}

// --- the standard table ---------------------------------------------------------------------------

TEST_F(SignalFixture, StandardRows)
{
    // 99 rows in the standard table.
    ASSERT_EQ(sig.count(), 99);
    // Row 1 NOT USED shares register 2000 with row 2, so register numbers trail row numbers by two
    // up to row 11. Rows 59 to 68 all sit on register 2119. A row marked continuation holds the
    // second register of a two-register value.
    const struct {
        int row;
        int reg;
        const char* title;
        int cls;
        const char* saveId;
        int legacy;
        bool monitorOnly;
        bool continuation;
    } cases[] = {
        {1, 2000, "NOT USED", 0, "NotUsd", 0, false, false},
        {2, 2000, "Phase A Current (IphaseA)", 50, "PhsACur", 1, false, false},
        {5, 2003, "Ground Fault Current (IGFault)", 50, "GndFltCur", 4, false, false},
        {11, 2009, "Motor Load % of FLA", 50, "MtrLodPrcFla", 10, false, false},
        {12, 2050, "Max Temp Since Clear RTD #1", 30, "", -1, true, false},
        {23, 2061, "Max Temp Since Clear RTD #12", 30, "", -1, true, false},
        {24, 2062, "RTD #1 (Temp)", 30, "StaPhsA1Rtd1Temp", 11, false, false},
        {35, 2073, "RTD #12 (Temp)", 30, "StaPhsA1Rtd12Temp", 22, false, false},
        {36, 2076, "Hottest Stator RTD#", 50, "", -1, true, false},
        {39, 2079, "Hottest Non-Stator RTD Temp", 30, "HotNonStaRtdTemp", 24, false, false},
        {40, 2100, "Firmware Rev.", 50, "", -1, true, false},
        {42, 2102, "Therm Inh Time Left", 33, "", -1, true, false},
        {43, 2103, "Coast Down Timer Time Left", 34, "", -1, true, false},
        {44, 2104, "Coast Down Timer Time Left", 34, "", -1, true, true},
        {58, 2118, "Starts Per Hour Time #5", 34, "", -1, true, true},
        {59, 2119, "Relay Status", 50, "", -1, true, false},
        {60, 2119, "Relay #1", 50, "Rly1Sta", 25, false, false},
        {67, 2119, "Relay #8", 50, "Rly8Sta", 32, false, false},
        {68, 2119, "Power Status", 50, "", -1, true, false},
        {69, 2150, "Last Trip Cause", 50, "", -1, true, false},
        {83, 2164, "Last Trip Hot Stator RTD Temperature", 30, "", -1, true, false},
        {86, 2167, "Last Trip Phase Order", 50, "", -1, true, false},
        {87, 2022, "Motor Speed (Tachometer)", 50, "MotorRPM", -1, false, false},
        {88, 2801, "Power Factor Sign", 50, "PFSign", -1, false, false},
        {89, 2802, "Power Factor", 50, "PowerFactor", -1, false, false},
        {90, 2804, "kW", 35, "Kw", 33, false, false},
        {91, 2805, "kW", 35, "", -1, false, true},
        {92, 2808, "kVAr", 35, "Kvr", 34, false, false},
        {94, 2810, "MWH Used", 22, "", -1, true, false},
        {95, 2811, "MWH Used", 22, "", -1, true, true},
        {96, 2812, "Peak kW", 22, "", -1, true, false},
        {98, 2818, "Peak Amps", 22, "", -1, true, false},
        {99, 2819, "Peak Amps", 22, "", -1, true, true},
    };
    for (const auto& c : cases) {
        const PRM_REC* r = sig.row(c.row);
        ASSERT_NE(r, nullptr) << c.row;
        EXPECT_EQ(r->PRMADDR, c.reg) << c.row;
        EXPECT_EQ(r->Title, QString::fromUtf8(c.title)) << c.row;
        EXPECT_EQ(r->TitleDef, r->Title) << c.row;
        EXPECT_EQ(r->EDIT_TYPE, c.cls) << c.row;
        EXPECT_EQ(r->SaveId, QString::fromUtf8(c.saveId)) << c.row;
        EXPECT_EQ(r->LegacyIndex, c.legacy) << c.row;
        EXPECT_EQ(r->MONITOR_ONLY, c.monitorOnly) << c.row;
        EXPECT_EQ(r->IsContinuation, c.continuation) << c.row;
        EXPECT_EQ(r->Menu, u'U') << c.row;
        EXPECT_EQ(r->Num, c.row) << c.row;
    }
    // The fixed settings of every row.
    for (int n = 1; n <= sig.count(); ++n) {
        const PRM_REC* r = sig.row(n);
        EXPECT_EQ(r->HELP_TYPE, 1);
        EXPECT_TRUE(r->FLASHNO_INDEX.all());
        EXPECT_TRUE(r->PARAMETER_ID.isEmpty());
        EXPECT_EQ(r->DisabledText, QStringLiteral("Off"));
        EXPECT_EQ(r->Value_Index[0], r->minimum()) << n; // the defaults are the minimum
    }
    // Row 2 takes the whole 16-bit word.
    EXPECT_EQ(sig.row(2)->Mask, 0xFFFF);
    EXPECT_EQ(sig.row(24)->units(), QStringLiteral("°C"));
    // A negative minimum here is what makes bit 15 a sign bit for this temperature.
    EXPECT_EQ(sig.row(24)->minimum(), fx(-0.0001));
    EXPECT_EQ(sig.row(24)->DemoModeRange, 5);
    EXPECT_EQ(sig.row(42)->AutomaticTimeUnits, vtuMin);
    EXPECT_EQ(sig.row(43)->AutomaticTimeUnits, vtuMsec);
    EXPECT_EQ(sig.row(90)->PowerFormat, pofKilowatts);
    EXPECT_EQ(sig.row(91)->DemoModeBase, fx(65535)); // a power continuation keeps the first row's demo
    EXPECT_EQ(sig.row(95)->DemoModeBase, 0);
    EXPECT_EQ(sig.row(12)->Dependencies[dtiDisabler], deiStatorPhaseA1Type);
    EXPECT_EQ(sig.row(23)->Dependencies[dtiDisabler], deiRtd12Type);
    EXPECT_EQ(sig.row(43)->Dependencies[dtiDisabler], deiCoastDownTimer);
    EXPECT_EQ(sig.row(47)->Dependencies[dtiDisabler], deiNumberOfStartsPerHour);
    EXPECT_EQ(sig.row(49)->Dependencies[dtiDisabler], deiNone);
    // Average voltage demos around 4160.
    EXPECT_EQ(sig.row(6)->DemoModeBase, fx(4160));
    EXPECT_EQ(sig.EventLogBase(), 2916);
}

// Seven blocks of consecutive registers; block 4, rows 69 to 86 on registers 2150 to 2167, is the
// last-trip block with 18 registers.
TEST_F(SignalFixture, BlocksAndLastTripBlock)
{
    const struct {
        int first, last, firstReg, lastReg;
    } blocks[] = {
        {2, 11, 2000, 2009}, {12, 39, 2050, 2079}, {40, 68, 2100, 2119}, {69, 86, 2150, 2167},
        {87, 87, 2022, 2022}, {88, 89, 2801, 2802}, {90, 99, 2804, 2819},
    };
    ASSERT_EQ(sig.signalBlockCount(), 7);
    for (int b = 1; b <= 7; ++b) {
        const SignalBlock* blk = sig.signalBlock(b);
        ASSERT_NE(blk, nullptr) << b;
        EXPECT_EQ(blk->FirstRow, blocks[b - 1].first) << b;
        EXPECT_EQ(blk->LastRow, blocks[b - 1].last) << b;
        EXPECT_EQ(blk->FirstRegister, blocks[b - 1].firstReg) << b;
        EXPECT_EQ(blk->LastRegister, blocks[b - 1].lastReg) << b;
    }
    // Blocks are numbered from 1 to 7; 0 and 8 give null.
    EXPECT_EQ(sig.signalBlock(8), nullptr);
    EXPECT_EQ(sig.signalBlock(0), nullptr);
    EXPECT_EQ(sig.LastTripBlock(), 4);
    EXPECT_EQ(sig.signalBlock(4)->registerCount(), 18);
    EXPECT_EQ(sig.blockMaskOfRow(1), 0); // "NOT USED" belongs to no block
    // Block b sets bit b, so row 87 in block 5 gives 1 << 5 and row 60 in block 3 gives 1 << 3.
    EXPECT_EQ(sig.blockMaskOfRow(87), 1 << 5);
    EXPECT_EQ(sig.blockMaskOfRow(60), 1 << 3);
}

TEST_F(SignalFixture, RoleMap)
{
    // Several roles can share a row, such as demo mode 1 and phase A current on row 2. -1 marks
    // roles without a row, including rating roles like Max_Curr and the Pid roles.
    const std::pair<TDependencyIndex, int> cases[] = {
        {deiDemoMode1, 2}, {deiPhaseACurrent, 2}, {deiDemoMode3, 4}, {deiGroundFaultCurrent, 5},
        {deiMotorLoadPercentOfFla, 11}, {deiMaxTempSinceClearRtd12, 23}, {deiStatorPhaseA1Rtd1Temp, 24},
        {deiHottestNonStatorRtdTemp, 39}, {deiStartsPerHourTime5, 57}, {deiRelayStatus, 59}, {deiRelay8Status, 67},
        {deiPowerStatus, 68}, {deiLastTripCause, 69}, {deiLastTripPhaseOrder, 86}, {deiMotorSpeed, 87},
        {deiKw, 90}, {deiKvar, 92}, {deiMwhUsed, 94}, {deiPeakAmps, 98},
        {deiDemoMode4, -1}, {deiKwused, -1}, {PidFb_Addr, -1}, {PidIn_Addr, -1}, {PidOut_Addr, -1},
        {deiNone, -1}, {deiServiceFactor, -1}, {Max_Curr, -1},
    };
    for (const auto& [r, row] : cases)
        EXPECT_EQ(sig.roleRow(r), row) << int(r);
    EXPECT_EQ(sig.rolesOfRow(2), (std::vector<TDependencyIndex>{deiDemoMode1, deiPhaseACurrent}));
    EXPECT_TRUE(sig.rolesOfRow(91).empty()); // continuation rows carry no role
    EXPECT_EQ(DependencyName(deiPhaseACurrent), QStringLiteral("deiPhaseACurrent"));
    EXPECT_EQ(DependencyName(deiCoastDownTimer), QStringLiteral("deiCoastDownTimer"));
    EXPECT_EQ(DependencyName(Scaling_Hz), QStringLiteral("Scaling_Hz"));
    // Every other signal role has a row.
    int withRow = 0;
    // roleRow > 0 adds 1 for each role in the signal range that has a row.
    for (int r = kFirstSignalRole; r <= kLastSignalRole; ++r)
        withRow += sig.roleRow(static_cast<TDependencyIndex>(r)) > 0;
    EXPECT_EQ(withRow, 88);
}

TEST_F(SignalFixture, RefillKeepsRowsListsAndValues)
{
    // Snapshot of title, register, class and list size of every row before the refill.
    std::vector<std::tuple<QString, int, int, int>> before;
    for (int n = 1; n <= sig.count(); ++n)
        before.emplace_back(sig.row(n)->Title, sig.row(n)->PRMADDR, sig.row(n)->EDIT_TYPE, sig.row(n)->ValueSTR.TOTAL);
    store(deiPhaseACurrent, 120);
    // The refill undoes this rename: row 24 is expected back with its title from before.
    sig.row(24)->Title = QStringLiteral("MOTOR BRG DE (RTD #1)");

    // A refill (true) over the built table, unlike a second first build, is accepted.
    sig.BuildSignalTable(true);
    sig.BuildSignalLists(true);
    ASSERT_EQ(sig.count(), 99);
    for (int n = 1; n <= sig.count(); ++n) {
        const auto& [title, reg, cls, items] = before[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(sig.row(n)->Title, title) << n;
        EXPECT_EQ(sig.row(n)->PRMADDR, reg) << n;
        EXPECT_EQ(sig.row(n)->EDIT_TYPE, cls) << n;
        EXPECT_EQ(sig.row(n)->ValueSTR.TOTAL, items) << n; // released and rebuilt, not doubled
    }
    EXPECT_EQ(sig.row(69)->ValueSTR.TOTAL, 57);
    EXPECT_EQ(value(deiPhaseACurrent), fx(120)); // the last stored value survives
    EXPECT_EQ(sig.roleRow(deiKw), 90);
    EXPECT_EQ(sig.LastTripBlock(), 4);
}

// --- register conversion and value texts -------------------------------------------------------

TEST_F(SignalFixture, AdvancedConversions)
{
    // Each case stores one word and checks value, decimals, text and units. For example, ground
    // fault 150 over 100 gives 1.50 A, and line frequency 600 over 10 gives 60.0 Hz.
    const struct {
        TDependencyIndex role;
        std::uint16_t word;
        double value;
        int decimals;
        const char* text;
        const char* units;
    } cases[] = {
        {deiPhaseACurrent, 173, 173, 0, "173", "A"},
        {deiAverageVoltage, 4160, 4160, 0, "4,160", "V"},
        {deiGroundFaultCurrent, 150, 1.5, 2, "1.50", "A"},
        {deiLastTripGf, 7, 0.07, 2, "0.07", "A"},
        {deiLastTripLineFrequency, 600, 60, 1, "60.0", "Hz"},
        {deiLastTripLineFrequency, 599, 59.9, 1, "59.9", "Hz"},
        {deiPowerFactor, 87, 0.87, 2, "0.87", ""},
        {deiFirmwareRev, 65526, 65526, 0, "65,526", ""}, // bit 15 with minimum 0 stays positive
        {deiMotorSpeed, 1721, 1721, 0, "1,721", "RPM"},
        {deiLastTripIb, 12, 12, 0, "12", "%"},
    };
    for (const auto& c : cases) {
        store(c.role, c.word);
        EXPECT_EQ(value(c.role), fx(c.value)) << c.text;
        EXPECT_EQ(sig.SignalDecimals(role(c.role)), c.decimals) << c.text;
        EXPECT_EQ(text(c.role), QString::fromUtf8(c.text));
        EXPECT_EQ(sig.SignalUnitsText(role(c.role), false), QString::fromUtf8(c.units)) << c.text;
    }
}

TEST_F(SignalFixture, SharedRelayRegister)
{
    // Register 2119 read once: every row at that register gets the same word.
    sig.StoreRegisters(2119, {261});
    EXPECT_EQ(value(deiRelayStatus), fx(261));
    // 261 is 0x105, bits 0, 2 and 8: relays 1 and 3 (bits 0 and 2) are closed, and Power Status on
    // bit 8 is closed.
    const std::pair<TDependencyIndex, const char*> relays[] = {
        {deiRelay1Status, "Closed"}, {deiRelay2Status, "Open"}, {deiRelay3Status, "Closed"},
        {deiRelay4Status, "Open"},   {deiRelay8Status, "Open"}, {deiPowerStatus, "Closed"},
    };
    for (const auto& [r, t] : relays) {
        EXPECT_EQ(text(r), QString::fromLatin1(t)) << int(r);
        // A closed relay reads as one in fixed point, an open one as zero.
        EXPECT_EQ(value(r), QString::fromLatin1(t) == "Closed" ? kFixedOne : 0) << int(r);
    }
    // 0x80 is bit 7 only: relay 8 closes and Power Status on bit 8 opens.
    sig.StoreRegisters(2119, {0x80});
    EXPECT_EQ(text(deiRelay8Status), QStringLiteral("Closed"));
    EXPECT_EQ(text(deiPowerStatus), QStringLiteral("Open"));
}

TEST_F(SignalFixture, ListTexts)
{
    const struct {
        TDependencyIndex role;
        std::uint16_t word;
        const char* text;
    } cases[] = {
        {deiLastTripCause, 0, "Overload warning"}, {deiLastTripCause, 22, "Overload trip"},
        {deiLastTripCause, 43, "Thermal cap inhibit"}, {deiLastTripCause, 56, "Shunt trip"},
        {deiLastTripCause, 57, ""}, {deiLastTripPhaseOrder, 0, "Disabled"}, {deiLastTripPhaseOrder, 1, "ABC"},
        {deiLastTripPhaseOrder, 2, "ACB"}, {deiLastTripPhaseOrder, 3, ""}, {deiPFSign, 0, "Lead"},
        {deiPFSign, 1, "Lag"}, {deiPFSign, 0xFFFE, "Lead"}, // only bit 0 counts
    };
    for (const auto& c : cases) {
        store(c.role, c.word);
        EXPECT_EQ(text(c.role), QString::fromUtf8(c.text)) << c.word;
    }
    // Row 69 is the trip cause row, the only list-valued one of the two checked here.
    EXPECT_EQ(sig.row(69)->ValueSTR.TOTAL, 57);
    EXPECT_TRUE(sig.isListValued(69));
    EXPECT_FALSE(sig.isListValued(70));
}

TEST_F(SignalFixture, MultiRegisterValues)
{
    // kW over 2804 (low word) and 2805 (high word).
    sig.StoreRegisters(2804, {16, 1, 0, 0});
    EXPECT_EQ(value(deiKw), fx(65552));
    EXPECT_EQ(text(deiKw), QStringLiteral("65,552"));
    EXPECT_EQ(sig.SignalUnitsText(role(deiKw), false), QStringLiteral("kW"));
    EXPECT_TRUE(sig.RoleValueEquals(deiKw, fx(16), 0)); // the row's own word, not combined

    // StoreSignalValue splits a whole number into the words.
    sig.StoreSignalValue(role(deiMwhUsed), fx(70000.9));
    EXPECT_EQ(sig.row(94)->Value_Index[ReadColumn], fx(4464));
    EXPECT_EQ(sig.row(95)->Value_Index[ReadColumn], fx(1));
    EXPECT_EQ(value(deiMwhUsed), fx(70000));

    // Times over two registers: the value read in msec or minutes, shown as a time of day.
    const std::uint32_t ms = ((25 * 60 + 1) * 60 + 1) * 1000; // a day, 1 h 1 min 1 s
    // 90061000 ms needs more than 16 bits, so it goes in as a low and a high word. The day is
    // dropped from the shown time.
    sig.StoreRegisters(2103, {static_cast<std::uint16_t>(ms & 0xFFFF), static_cast<std::uint16_t>(ms >> 16)});
    EXPECT_EQ(value(deiCoastDownTimerTimeLeft), fx(ms));
    EXPECT_EQ(text(deiCoastDownTimerTimeLeft), QStringLiteral("01:01:01"));
    // The value at 2107 is read in minutes: 125 min shows as 02:05:00.
    sig.StoreRegisters(2107, {125, 0});
    EXPECT_EQ(text(deiStartsPerHourTime0), QStringLiteral("02:05:00"));
    // 3725 s = 1 h 2 min 5 s.
    store(deiOlTimeLeftToTrip, 3725);
    EXPECT_EQ(text(deiOlTimeLeftToTrip), QStringLiteral("01:02:05"));
    // Read in minutes: 90 min shows as 01:30:00.
    store(deiThermInhTimeLeft, 90);
    EXPECT_EQ(text(deiThermInhTimeLeft), QStringLiteral("01:30:00"));
}

TEST_F(SignalFixture, TemperaturesAndNegativeWords)
{
    store(deiStatorPhaseA1Rtd1Temp, 85);
    EXPECT_EQ(value(deiStatorPhaseA1Rtd1Temp), fx(85));
    // A negative minimum makes bit 15 a sign.
    store(deiStatorPhaseA1Rtd1Temp, 65526);
    EXPECT_EQ(value(deiStatorPhaseA1Rtd1Temp), fx(-10));
    EXPECT_EQ(text(deiStatorPhaseA1Rtd1Temp), QStringLiteral("-10"));
    // The maximum follows the Max_Temp rating basis, while the minimum stays at the row's own
    // -0.0001.
    rating(Max_Temp, 240);
    EXPECT_EQ(sig.SignalMaximum(role(deiStatorPhaseA1Rtd1Temp)), fx(240));
    EXPECT_EQ(sig.SignalMinimum(role(deiStatorPhaseA1Rtd1Temp)), fx(-0.0001));
    EXPECT_EQ(sig.SignalUnitsText(role(deiStatorPhaseA1Rtd1Temp), false), QStringLiteral("°C"));
}

TEST(SignalClasses, PlainClassesScaleByTheRatingBasis)
{
    SignalRowSpec current = plain(scCurrent, 0, 1);
    current.units = QStringLiteral("A");
    SignalRowSpec frequency = plain(scFrequency, 0, 1);
    SignalRowSpec voltage = plain(scVoltage, 0, 1);
    voltage.mask = 0xFF00;
    voltage.shift = 8;
    SignalRowSpec ain1 = plain(scAnalogInput1, 0, 1);
    SignalRowSpec ain2 = plain(scAnalogInput2, 0, 1);
    SignalRowSpec list = plain(scValueList, 0, 1);
    list.list = oliPFSign;
    SignalRowSpec hhmm = kindRow(SignalKind::Time);
    hhmm.timeFormat = tifHoursAndMinutes;
    SignalRowSpec mss = kindRow(SignalKind::Time);
    mss.timeFormat = tifMinutesAndSeconds;
    CustomTable t;
    ASSERT_EQ(t.build({current, frequency, voltage, ain1, ain2, list, hhmm, mss}, true), QString());
    SignalTable& s = t.sig;
    // Time rows take their maximum from the format: 2359 for hours and minutes, 5959 for minutes
    // and seconds.
    EXPECT_EQ(s.row(7)->maximum(), fx(2359));
    EXPECT_EQ(s.row(8)->maximum(), fx(5959));

    // Without a rating basis the row's own divisor counts.
    s.StoreSignalRegister(1, 1000);
    EXPECT_EQ(s.SignalValue(1, false), fx(1000));
    // Ratings for CT, current, frequency scale and maximum, voltage and the two analog inputs, all
    // in slot 1.
    const TDependencyIndex roles[] = {Max_Ct, Max_Curr, Scaling_Hz, Max_Freq, Max_Volt, Max_AIn1, Max_AIn2};
    const double values[] = {40, 173, 10, 60, 4160, 20, 10};
    for (int i = 0; i < 7; ++i)
        s.SetRatingBasisValue(1, roles[i], fx(values[i]));
    s.StoreSignalRegister(1, 1000);
    // The current row divides by the CT rating, so 1000 / 40 = 25.0 with one decimal, and its
    // maximum is Max_Curr 173.
    EXPECT_EQ(s.SignalDivisor(1), fx(40));
    EXPECT_EQ(s.SignalValue(1, false), fx(25));
    EXPECT_EQ(s.SignalDecimals(1), 1);
    EXPECT_EQ(s.SignalValueText(1, false), QStringLiteral("25.0"));
    EXPECT_EQ(s.SignalMaximum(1), fx(173));
    // 601 / 10 (Scaling_Hz) = 60.1, which may lie above the Max_Freq maximum of 60.
    s.StoreSignalRegister(2, 601);
    EXPECT_EQ(s.SignalValue(2, false), fx(60.1));
    EXPECT_EQ(s.SignalMaximum(2), fx(60));
    s.StoreSignalRegister(3, 0x1234); // mask, then shift
    // 0x1234 & 0xFF00 = 0x1200, shifted right 8 gives 0x12.
    EXPECT_EQ(s.SignalValue(3, false), fx(0x12));
    EXPECT_EQ(s.SignalMaximum(3), fx(4160));
    EXPECT_EQ(s.SignalMaximum(4), fx(20));
    EXPECT_EQ(s.SignalMaximum(5), fx(10));
    s.StoreSignalRegister(6, 1);
    EXPECT_EQ(s.SignalValueText(6, false), QStringLiteral("Lag"));
    s.StoreSignalRegister(7, 905);
    // 905 in hours-and-minutes shows as 09:05, and 130 in minutes-and-seconds as 1:30, the minutes
    // without a leading zero.
    EXPECT_EQ(s.SignalValueText(7, false), QStringLiteral("09:05"));
    s.StoreSignalRegister(8, 130);
    EXPECT_EQ(s.SignalValueText(8, false), QStringLiteral("1:30"));

    // A zero divisor leaves the value as it was.
    s.row(3)->Range_Step.Divisor = 0;
    // 0x4400 would give 0x44, but with divisor 0 the value stays 0x12.
    s.StoreSignalRegister(3, 0x4400);
    EXPECT_EQ(s.SignalValue(3, false), fx(0x12));
}

TEST(SignalClasses, AdvancedArithmeticOrders)
{
    // Each advanced row gets an order of operations, two constant operands, a constant decimal
    // count and the range 65535 down to -100.
    auto adv = [](TAdvancedOscOrder order, double v1, double v2, double decimals) {
        SignalRowSpec s = kindRow(SignalKind::Advanced);
        s.operations = {order, {{}, fx(v1)}, {{}, fx(v2)}};
        s.precision = {{}, fx(decimals)};
        s.range = {{{}, fx(65535)}, {{}, fx(-100)}};
        return s;
    };
    CustomTable t;
    ASSERT_EQ(t.build({adv(aooMultiplyThenDivide, 3, 4, 2), adv(aooDivideThenMultiply, 0, 2, 0),
                       adv(aooMaskThenShift, 0xF0, 4, 0), adv(aooDivideThenMultiply, 10, 1, 1)}),
              QString());
    SignalTable& s = t.sig;
    s.StoreSignalRegister(1, 10); // 10 x 3 / 4
    EXPECT_EQ(s.SignalValue(1, false), fx(7.5));
    EXPECT_EQ(s.SignalValueText(1, false), QStringLiteral("7.50"));
    s.StoreSignalRegister(2, 10); // the division by 0 is skipped
    // 10 x 2 = 20 once the division by 0 is skipped.
    EXPECT_EQ(s.SignalValue(2, false), fx(20));
    s.StoreSignalRegister(3, 0xAB);
    // 0xAB & 0xF0 = 0xA0, shifted right 4 gives 0xA.
    EXPECT_EQ(s.SignalValue(3, false), fx(0xA));
    s.StoreSignalRegister(4, 65526); // negative minimum: -10, then / 10
    EXPECT_EQ(s.SignalValue(4, false), fx(-1));
    EXPECT_EQ(s.SignalValueText(4, false), QStringLiteral("-1.0"));
}

// --- temperatures and parameters by role --------------------------------------------------------

namespace {

// Parameter rows of our own, so that the role tests do not depend on the standard table.
struct RoleFixture : SignalFixture {
    // Row numbers returned by AddParameterRow for the parameters the role tests use.
    int lineVoltage = 0, serviceFactor = 0, units = 0, coast = 0, text = 0;
    void SetUp() override
    {
        SignalFixture::SetUp();
        // Parameter rows are built after the fixture's signal table, with the same begin/add/end
        // order.
        params.beginBuild(true);
        // Registers each row's role right after the row is added.
        auto add = [&](ParameterRowSpec s, TDependencyIndex r) {
            const int n = params.AddParameterRow(true, s);
            params.RegisterRoles({r});
            return n;
        };
        ParameterRowSpec s;
        s.page = u'A';
        s.title = QStringLiteral("Line Voltage");
        s.units = QStringLiteral("Volts");
        s.minimum = fx(100);
        s.maximum = fx(20000);
        s.defaultValue = fx(4160);
        lineVoltage = add(s, deiLineVoltage);
        s.title = QStringLiteral("Service Factor");
        s.units = QStringLiteral("x FLA");
        s.minimum = fx(1);
        s.maximum = fx(1.3);
        s.defaultValue = fx(1.15);
        // Divisor 100, so a stored 120 reads as 1.20.
        s.divisor = fx(100);
        serviceFactor = add(s, deiServiceFactor);
        // Reset so the list rows carry no units, limits or divisor over from Service Factor.
        s = ParameterRowSpec{};
        s.page = u'A';
        s.title = QStringLiteral("Temperature Units");
        s.editType = 1;
        s.maximum = fx(1);
        s.list = pliYesNo;
        units = add(s, deiTemperatureUnits);
        s.title = QStringLiteral("Coast Down Timer");
        s.editType = 11;
        s.units = QStringLiteral("Min");
        s.maximum = fx(60);
        // The default equals the disabled value 65535, which is why this parameter shows Off.
        s.defaultValue = fx(65535);
        s.disabledValue = fx(65535);
        s.list = pliNone;
        coast = add(s, deiCoastDownTimer);
        params.endBuild();
        // List items are added after endBuild, Celsius at 0 and Fahrenheit at 1.
        params.beginList(units);
        params.AddListItem(units, QStringLiteral("Celsius"), 0, {true, true, true, true}, {}, 1);
        params.AddListItem(units, QStringLiteral("Fahrenheit"), 1, {true, true, true, true}, {}, 2);
    }
};

} // namespace

TEST_F(RoleFixture, TemperatureUnitsFollowTheParameter)
{
    // A catalogue whose temperature signal carries a range per unit.
    SignalRowSpec t = kindRow(SignalKind::Temperature);
    // The row's own units entry gives °C, and this extra entry gives °F.
    t.extraRanges = {TPrmRange{0, 0, QStringLiteral("°F")}};
    SignalTable custom(state, flags, params);
    custom.beginBuild(false);
    custom.AddSignalRow(false, t);
    custom.endBuild();
    // Temperature Units at 1 (Fahrenheit) picks the °F entry.
    params.SetValue(units, ReadColumn, fx(1), false);
    EXPECT_EQ(custom.SignalUnitsText(1, false), QStringLiteral("°F"));
    EXPECT_EQ(custom.row(1)->maximum(), fx(65535)); // every units entry has the row's range
    params.SetValue(units, ReadColumn, 0, false);
    EXPECT_EQ(custom.SignalUnitsText(1, false), QStringLiteral("°C"));
    params.SetValue(units, ReadColumn, fx(7), false); // no such item: the first entry stays
    EXPECT_EQ(custom.SignalUnitsText(1, false), QStringLiteral("°C"));

    // The standard temperature signals carry one units entry and keep it.
    params.SetValue(units, ReadColumn, fx(1), false);
    EXPECT_EQ(sig.SignalUnitsText(role(deiHottestStatorRtdTemperature), false), QStringLiteral("°C"));
    EXPECT_EQ(sig.RoleUnitsText(deiLastTripHotStatorRtdTemperature, false, 0), QStringLiteral("°C"));
}

TEST_F(RoleFixture, RolesReachSignalsAndParameters)
{
    // Signal roles: the signal operations, whatever the column.
    sig.RoleStoreRegister(deiGroundFaultCurrent, 250, 3);
    EXPECT_EQ(sig.RoleValue(deiGroundFaultCurrent, false, 0), fx(2.5));
    EXPECT_EQ(sig.RoleValueText(deiGroundFaultCurrent, false, 0), QStringLiteral("2.50"));
    EXPECT_EQ(sig.RoleUnitsText(deiGroundFaultCurrent, false, 0), QStringLiteral("A"));
    EXPECT_TRUE(sig.RoleValueEquals(deiGroundFaultCurrent, fx(2.5), 0));
    EXPECT_FALSE(sig.RoleValueEquals(deiGroundFaultCurrent, fx(2.4), 0));

    // Parameter roles: the parameter in the given column.
    EXPECT_EQ(sig.RoleValue(deiLineVoltage, false, 0), fx(4160));
    EXPECT_EQ(sig.RoleValueText(deiLineVoltage, false, 0), QStringLiteral("4,160"));
    EXPECT_EQ(sig.RoleUnitsText(deiLineVoltage, false, 0), QStringLiteral("Volts"));
    // 120 over the divisor 100 = 1.2, stored in the read column only, so column 0 still holds
    // 1.15.
    sig.RoleStoreRegister(deiServiceFactor, 120, ReadColumn);
    EXPECT_EQ(sig.RoleValue(deiServiceFactor, false, ReadColumn), fx(1.2));
    EXPECT_EQ(sig.RoleValueText(deiServiceFactor, false, ReadColumn), QStringLiteral("1.20"));
    EXPECT_TRUE(sig.RoleValueEquals(deiServiceFactor, fx(1.2), ReadColumn));
    EXPECT_FALSE(sig.RoleValueEquals(deiServiceFactor, fx(1.2), 0));
    EXPECT_FALSE(state.ProjectModified); // a read value never marks the project
    // The coast down default is its disabled value, so the text is Off.
    EXPECT_EQ(sig.RoleValueText(deiCoastDownTimer, false, 0), QStringLiteral("Off"));

    // Roles without a row, rating roles and bad columns give neutral answers.
    for (TDependencyIndex r : {deiNone, deiDemoMode4, deiFrameRating, Max_Curr}) {
        EXPECT_EQ(sig.RoleValue(r, false, 0), 0) << int(r);
        EXPECT_EQ(sig.RoleValueText(r, false, 0), QString()) << int(r);
        EXPECT_EQ(sig.RoleUnitsText(r, false, 0), QString()) << int(r);
        EXPECT_FALSE(sig.RoleValueEquals(r, 0, 0)) << int(r);
        sig.RoleStoreRegister(r, 5, 0);
    }
    // Columns out of range give 0, empty text and false.
    EXPECT_EQ(sig.RoleValue(deiLineVoltage, false, 12), 0);
    EXPECT_EQ(sig.RoleValueText(deiLineVoltage, false, -1), QString());
    EXPECT_FALSE(sig.RoleValueEquals(deiLineVoltage, fx(4160), 10));

    // The editing layer can put its own presentation in place.
    sig.setParameterPresenter({[](int, int) { return QStringLiteral("shown"); }, [](int, int) { return QStringLiteral("u"); }});
    EXPECT_EQ(sig.RoleValueText(deiLineVoltage, false, 0), QStringLiteral("shown"));
    EXPECT_EQ(sig.RoleUnitsText(deiLineVoltage, false, 0), QStringLiteral("u"));
}

TEST_F(RoleFixture, EvaluateOscValue)
{
    // Slots 1 and 6 hold different current ratings, so the slot in use can be told from the
    // result.
    rating(Max_Curr, 173, 1);
    rating(Max_Curr, 99, 6);
    store(deiPhaseBCurrent, 42);
    params.SetValue(lineVoltage, ReadColumn, fx(2300), false);
    // The constant, 7 unless given, is what a role without a row evaluates to.
    auto v = [](TDependencyIndex r, TAdvancedOscIndexType t, double c = 7) {
        return TAdvancedOscValue{{r, t}, fx(c)};
    };
    const struct {
        TAdvancedOscValue value;
        double expected;
    } cases[] = {
        {v(Max_Curr, aitValue), 173},
        {v(deiPhaseBCurrent, aitValue), 42},
        {v(deiPhaseBCurrent, aitMaximum), 173},
        {v(deiPhaseBCurrent, aitMinimum), 0},
        {v(deiPhaseBCurrent, aitDivisor), 1},
        {v(deiLineVoltage, aitValue), 2300}, // the value read, not the project's
        {v(deiLineVoltage, aitMaximum), 20000},
        {v(deiLineVoltage, aitMinimum), 100},
        {v(deiServiceFactor, aitDivisor), 100},
        {v(deiDemoMode4, aitValue), 7}, // no row: the constant
        {v(deiFrameRating, aitValue), 7},
        {v(deiNone, aitValue), 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sig.EvaluateOscValue(c.value, false), fx(c.expected)) << int(c.value.Index.Index);
    // Slots: 0 counts as 1, above 6 as 6.
    sig.ScalingSlot = 0;
    EXPECT_EQ(sig.RatingBasis(Max_Curr), fx(173));
    sig.ScalingSlot = 9;
    EXPECT_EQ(sig.RatingBasis(Max_Curr), fx(99));
    // Slot 9 counts as 6, so phase A current's maximum is 99.
    EXPECT_EQ(sig.SignalMaximum(role(deiPhaseACurrent)), fx(99));
    // Copies slot 1 into slot 6, so the same slot now gives 173.
    sig.CopyRatingBasis(1, 6);
    EXPECT_EQ(sig.SignalMaximum(role(deiPhaseACurrent)), fx(173));
}

// --- limits ---------------------------------------------------------------------------------------

TEST_F(SignalFixture, LimitsFollowTheRatingBasis)
{
    rating(Max_Curr, 173);
    rating(Max_Volt, 4160);
    rating(Max_Rpm, 1800);
    rating(Max_Powr, 1246421);
    // Maxima follow the rating basis where a row uses one. Max_Powr 1246421 shows as 1246.421 for
    // kW and kVAr, and a two-register time reaches 4294967295, the largest 32-bit value.
    const struct {
        TDependencyIndex role;
        double minimum, maximum;
    } cases[] = {
        {deiPhaseACurrent, 0, 173}, {deiGroundFaultCurrent, 0, 173}, {deiPhaseAVoltage, 0, 4160},
        {deiMotorLoadPercentOfFla, 0, 100}, {deiMotorSpeed, 0, 1800}, {deiHottestStatorRtd, 1, 12},
        {deiRelayStatus, 0, 511}, {deiLastTripCause, 0, 56}, {deiKw, 0, 1246.421}, {deiKvar, 0, 1246.421},
        {deiMwhUsed, 0, 1350}, {deiPeakAmps, 0, 51}, {deiPowerFactor, 0, 1},
        {deiCoastDownTimerTimeLeft, 0, 4294967295.0}, {deiThermInhTimeLeft, 0, 65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sig.SignalMinimum(role(c.role)), fx(c.minimum)) << int(c.role);
        EXPECT_EQ(sig.SignalMaximum(role(c.role)), fx(c.maximum)) << int(c.role);
    }
    // Missing rows.
    EXPECT_EQ(sig.SignalMaximum(0), 0);
    EXPECT_EQ(sig.SignalDivisor(100), 0);
    EXPECT_EQ(sig.SignalValueText(-3, false), QString());
    EXPECT_EQ(sig.SignalUnitsText(100, true), QString());
    // Stores on missing rows must simply do nothing.
    sig.StoreSignalRegister(100, 5);
    sig.StoreSignalValue(0, 5);
}

// --- demonstration values -----------------------------------------------------------------------

TEST_F(SignalFixture, DemonstrationValues)
{
    rating(Max_Curr, 173);
    rating(Max_Rpm, 1800);
    rating(Max_Volt, 4160);
    // No deviation drawn: the base, which is half the maximum when the base lies above it.
    sig.setRandomSource(scripted({0}));
    EXPECT_EQ(sig.SignalValue(role(deiPhaseACurrent), true), fx(86.5));
    EXPECT_EQ(sig.SignalValue(role(deiMotorSpeed), true), fx(1721));
    EXPECT_EQ(sig.SignalValue(role(deiPhaseAVoltage), true), fx(4160));
    EXPECT_EQ(sig.SignalValue(role(deiRelay1Status), true), kFixedOne);
    EXPECT_EQ(sig.SignalValue(role(deiRelay2Status), true), 0);
    EXPECT_EQ(sig.SignalValue(role(deiMwhUsed), true), fx(1350));
    // A deviation is drawn (10), its size is at most 1 (draw 10000) and it is negative (draw 1).
    sig.setRandomSource(scripted({10, 10000, 1}));
    // Draw 10 chooses a deviation, 10000 gives size 1 and draw 1 makes it negative: 86.5 - 1 =
    // 85.5.
    EXPECT_EQ(sig.SignalValue(role(deiPhaseACurrent), true), fx(85.5));
    sig.setRandomSource(scripted({9, 2500, 0}));
    // 2500 of 10000 gives a quarter, positive with draw 0: 86.5 + 0.25 = 86.75.
    EXPECT_EQ(sig.SignalValue(role(deiPhaseACurrent), true), fx(86.75));
    // The spread is also bounded by base x range %: 4160 x 5 % is far above 1.
    sig.setRandomSource(scripted({9, 10000, 0}));
    // 4160 + 1 = 4161, since the limit of 1 is below 4160 x 5 %.
    EXPECT_EQ(sig.SignalValue(role(deiPhaseAVoltage), true), fx(4161));

    // With the program's generator every value stays within those bounds, and the speed is steady.
    sig.setRandomSource(SignalTable::seededRandomSource(12345));
    bool moved = false;
    // 300 seeded draws must stay within 86.5 ± 1 and move at least once, while the motor speed
    // never deviates.
    for (int i = 0; i < 300; ++i) {
        const fixed_t v = sig.SignalValue(role(deiPhaseACurrent), true);
        EXPECT_GE(v, fx(85.5));
        EXPECT_LE(v, fx(87.5));
        moved = moved || v != fx(86.5);
        EXPECT_EQ(sig.SignalValue(role(deiMotorSpeed), true), fx(1721));
    }
    EXPECT_TRUE(moved);
    // A maximum below the base: half the maximum.
    rating(Max_Rpm, 1000);
    // The speed base 1721 lies above the new maximum 1000, so the demo value is 500.
    EXPECT_EQ(sig.SignalValue(role(deiMotorSpeed), true), fx(500));
    // The value is stored: reading without the flag gives it back.
    EXPECT_EQ(sig.SignalValue(role(deiMotorSpeed), false), fx(500));
}

// --- selection ------------------------------------------------------------------------------------

TEST_F(SignalFixture, SelectionOrder)
{
    // Without list-valued rows: 29 titles in legacy order, not table order, so kW comes before
    // Motor Speed.
    const SignalPickList plain = sig.SelectableSignals(false);
    QStringList titles;
    for (const SignalChoice& c : plain)
        titles << c.text;
    const QStringList expected = {
        "NOT USED", "Phase A Current (IphaseA)", "Phase B Current (IphaseB)", "Phase C Current (IphaseC)",
        "Ground Fault Current (IGFault)", "Phase A Voltage (Vab)", "Phase B Voltage (Vbc)", "Phase C Voltage (Vca)",
        "Average Current (Iavg)", "Average Voltage (Vavg)", "Motor Load % of FLA", "RTD #1 (Temp)", "RTD #2 (Temp)",
        "RTD #3 (Temp)", "RTD #4 (Temp)", "RTD #5 (Temp)", "RTD #6 (Temp)", "RTD #7 (Temp)", "RTD #8 (Temp)",
        "RTD #9 (Temp)", "RTD #10 (Temp)", "RTD #11 (Temp)", "RTD #12 (Temp)", "Hottest Stator RTD Temperature",
        "Hottest Non-Stator RTD Temp", "kW", "kVAr", "Motor Speed (Tachometer)", "Power Factor",
    };
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(plain.front().row, 1);
    EXPECT_EQ(plain.back().row, 89);

    // Adding list-valued rows, such as the relays and the power factor sign, gives 38 entries.
    const SignalPickList withLists = sig.SelectableSignals(true);
    ASSERT_EQ(withLists.size(), 38u);
    EXPECT_EQ(withLists[25].text, QStringLiteral("Relay #1"));
    EXPECT_EQ(withLists[32].text, QStringLiteral("Relay #8"));
    EXPECT_EQ(withLists[33].text, QStringLiteral("kW"));
    EXPECT_EQ(withLists[36].text, QStringLiteral("Power Factor Sign"));
    EXPECT_EQ(withLists[37].text, QStringLiteral("Power Factor"));

    // LegacyOrder holds every row, sorted by legacy index, with the rows without one (-1) after
    // them in table order, starting with row 12.
    ASSERT_EQ(sig.LegacyOrder.size(), 99u);
    EXPECT_EQ(sig.LegacyOrder[0].Num, 1);
    EXPECT_EQ(sig.LegacyOrder[33].Num, 90);
    EXPECT_EQ(sig.LegacyOrder[35].LegacyIndex, -1);
    EXPECT_EQ(sig.LegacyOrder[35].Num, 12); // the rows without a legacy index, in table order
    EXPECT_EQ(sig.LegacyOrder[98].Num, 99);
}

TEST_F(SignalFixture, FillSignalSelectors)
{
    ScriptedPrompter prompter;
    SignalPickList a, b, c;
    // A stale entry must be cleared when the list is filled.
    a.push_back({QStringLiteral("stale"), 5});
    // The result counts the entries over all lists: 2 x 29 = 58 here, 3 x 38 = 114 with lists.
    EXPECT_EQ(sig.FillSignalSelectors({&a, &b}, false, &prompter), 58);
    EXPECT_EQ(a.size(), 29u);
    EXPECT_EQ(a.front().text, QStringLiteral("NOT USED"));
    EXPECT_EQ(sig.FillSignalSelectors({&a, &b, &c}, true, &prompter), 114);
    EXPECT_TRUE(prompter.messages.empty());

    // Factory-only rows appear in factory mode only.
    sig.row(2)->ADVANCED = 1;
    EXPECT_EQ(sig.FillSignalSelectors({&a}, false, &prompter), 28);
    flags.FactoryMode = true;
    EXPECT_EQ(sig.FillSignalSelectors({&a}, false, &prompter), 29);

    // A firmware row outside the table offers nothing.
    state.FirmwareIndex = 300;
    EXPECT_EQ(sig.FillSignalSelectors({&a}, false, &prompter), 0);
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("No signals are available."));
}

// --- event texts and the project --------------------------------------------------------------

TEST(EventTexts, ByTypeAndFirmware)
{
    const struct {
        int firmware;
        int type;
        int code;
        const char* text;
    } cases[] = {
        {6, 7, 43, "Low Control Voltage"}, {5, 7, 43, "Thermal cap inhibit"}, {6, 6, 44, "Thermal cap inhibit"},
        {6, 7, 57, "Shunt trip"}, {5, 7, 56, "Shunt trip"}, {5, 7, 57, "<none>"}, {13, 6, 22, "Overload trip"},
        {0, 8, 43, "Termal cap inhibit clear"}, {0, 8, 56, "Shunt trip clear"}, {0, 8, 48, "<none>"},
        {0, 27, 1, "Firmware upgraded"}, {0, 27, 11, "Keypad entry timeout"}, {0, 27, 12, "<none>"},
        {0, 0xFFFF, 3, "DS1 power off"}, {0, 0, 0, "<none>"}, {0, 9, 1, "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventText(c.firmware, static_cast<std::uint16_t>(c.type), static_cast<std::uint16_t>(c.code)),
                  QString::fromLatin1(c.text))
            << c.type << " " << c.code;
}

TEST(SignalProject, ProjectBuildsAndRebuildsTheSignalTable)
{
    // Constructing a Project builds the full signal table and its lists.
    Project project;
    ASSERT_EQ(project.signalTable.count(), 99);
    EXPECT_EQ(project.signalTable.row(project.signalTable.roleRow(deiAverageVoltage))->DemoModeBase, fx(4160));
    EXPECT_EQ(project.signalTable.row(69)->ValueSTR.TOTAL, 57);
    // Selecting another firmware rebuilds the table, and rows, lists and the event log base must
    // come out the same.
    project.selectFirmware(6);
    EXPECT_EQ(project.signalTable.count(), 99);
    EXPECT_EQ(project.signalTable.row(69)->ValueSTR.TOTAL, 57);
    EXPECT_EQ(project.signalTable.EventLogBase(), 2916);
}

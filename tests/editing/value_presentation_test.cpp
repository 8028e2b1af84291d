/*
 * Tests how parameter values are shown, parsed, entered and stored for each edit class. The tests
 * go through a ParameterTable and the free functions around it. EditingFixture builds a small
 * catalogue with one row of each kind, including continuation rows that hold the extra registers
 * of wider values. The table holds references to ProjectState and ProgramFlags, so tests change
 * firmware, factory mode or the modified flag there and watch the table react. StandardCatalogue
 * repeats some checks on a default-built Project, which also holds the signal table.
 */
#include "value_presentation.h"

#include "project.h"
#include "scripted_prompter.h"

#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

const NumberFormat en{u'.', u','};
const NumberFormat de{u',', u'.'};

// One small catalogue with a row of every edit class.
struct EditingFixture : ::testing::Test {
    // state and flags are declared before t because t is built from references to them. Tests
    // later change ProjectModified, FirmwareIndex and FactoryMode here to steer what the table
    // reports.
    ProjectState state;
    ProgramFlags flags;
    ParameterTable t{state, flags};
    ScriptedPrompter prompter;

    // Each holds the row number that AddParameterRow returned in SetUp. Continuation rows added
    // right after rMulti, rText and rMulti25 get no field of their own and are reached as rMulti +
    // 1 and similar.
    int rNumber = 0, rScaled = 0, rList = 0, rTime = 0, rOff = 0, rStep = 0, rStepOff = 0, rMulti = 0, rText = 0,
        rMulti25 = 0, rUnits = 0, rTemp = 0, rMonitor = 0, rAdvanced = 0, rOtherFirmware = 0, rStep10 = 0;

    // Minimum, maximum and default are given in shown units, not in register counts. For example,
    // rScaled with divisor 10 and maximum 2000 gets the hint "0.0 to 2,000.0 sec".
    static ParameterRowSpec spec(int type, const char* title, const char* units, double mn, double mx, double def,
                                 double divisor = 1)
    {
        ParameterRowSpec s;
        s.page = u'A';
        s.title = QString::fromUtf8(title);
        s.units = QString::fromUtf8(units);
        s.editType = static_cast<std::uint8_t>(type);
        s.minimum = fx(mn);
        s.maximum = fx(mx);
        s.defaultValue = fx(def);
        s.divisor = fx(divisor);
        return s;
    }
    // Gives the row a disabled value, by default 65535, and the text that is shown and typed for
    // it. Only that exact text switches the row off when entered.
    static ParameterRowSpec off(ParameterRowSpec s, double value = 65535, const char* text = "Off")
    {
        s.disabledValue = fx(value);
        s.disabledText = QString::fromLatin1(text);
        return s;
    }
    static ParameterRowSpec stepped(ParameterRowSpec s, double step)
    {
        s.step = fx(step);
        return s;
    }
    // Copies the parent spec but narrows the range and marks it as a continuation, so it becomes
    // the next register of the row added just before it. For kw, the first register's maximum of
    // 34464 plus 1 × 65536 from this row gives the hint maximum 100,000.
    static ParameterRowSpec continuation(ParameterRowSpec s, double mn, double mx, double def)
    {
        s.minimum = fx(mn);
        s.maximum = fx(mx);
        s.defaultValue = fx(def);
        s.isContinuation = true;
        return s;
    }
    // Returns the new row's number. Rows count from 1, so rNumber is 1 and its code is "A1-001",
    // and row 0 yields empty results.
    int add(const ParameterRowSpec& s) { return t.AddParameterRow(true, s); }

    void SetUp() override
    {
        t.beginBuild(true);
        // Rows are added in declaration order between beginBuild and endBuild, and the row numbers
        // asserted later depend on that order.
        rNumber = add(spec(0, "Line Voltage", "Volts", 100, 20000, 4160));
        rScaled = add(spec(0, "Ramp Delay", "sec", 0, 2000, 1234.5, 10));
        rList = add(spec(1, "Start Mode", "", 0, 5, 2));
        rTime = add(off(spec(10, "Start Time", "", 0, 2359, 905)));
        rOff = add(off(spec(11, "Timed Output Time", "sec", 1, 600, 65535)));
        rStep = add(stepped(spec(12, "Overload Class", "", 5, 30, 10), 5));
        // With divisor 100 and step 0.01, entries are rounded to hundredths and shown with two
        // decimals.
        rStepOff = add(off(stepped(spec(13, "P/F Lead P/F Alarm", "", 0.01, 1, 65535, 100), 0.01)));
        const auto kw = off(spec(23, "KW Demand Alarm Pickup", "kW", 1, 34464, 65535));
        rMulti = add(kw);
        // The second register of KW Demand, with range 0..1, so the combined value spans 1 to
        // 100,000.
        add(continuation(kw, 0, 1, 65535));
        const auto name = spec(24, "Name Ext. Input #1", "", 0, 65535, 0);
        rText = add(name);
        add(continuation(name, 0, 65535, 0));
        add(continuation(name, 0, 65535, 0));
        const auto total = spec(25, "Starts Counter", "", 0, 65535, 0);
        // Two full 16-bit registers: 65535 + 65535 × 65536 = 4,294,967,295 is the hint maximum.
        rMulti25 = add(total);
        add(continuation(total, 0, 65535, 0));
        rUnits = add(spec(1, "Temperature Units", "", 0, 1, 0));
        // Called right after the row it tags, so that the temperature rows can find the units row
        // by role.
        t.RegisterRoles({deiTemperatureUnits});
        // Class 30 has a first range in °C (0..240). SetUp appends a °F range (32..464) below, and
        // the units row's item picks which range applies.
        rTemp = add(off(spec(30, "RTD Trip Level", "°C", 0, 240, 65535)));
        auto monitor = spec(0, "Measured Value", "A", 0, 100, 5);
        // pfMonitorOnly makes the edit box show the value but stay disabled and refuse saves.
        monitor.flags = pfMonitorOnly;
        rMonitor = add(monitor);
        auto advanced = spec(0, "Factory Trim", "", 0, 10, 1);
        advanced.flags = pfAdvanced;
        rAdvanced = add(advanced);
        auto other = spec(0, "Only In Firmware 7", "", 0, 10, 1);
        // This row is unavailable until state.FirmwareIndex reaches 7.
        other.firmware = firmwareRange(7, 255);
        rOtherFirmware = add(other);
        // Divisor 10 with step 0.1: "1.55" becomes 15.5 tenths, which is rounded to 16 and shown
        // as "1.6".
        rStep10 = add(stepped(spec(12, "Imbalance Alarm Delay", "sec", 1, 20, 1.5, 10), 0.1));
        t.endBuild();

        // Start Mode: the item without text and the item off in mode 1 are never offered.
        t.beginList(rList);
        // The four flags enable the item per mode. Column 0 uses the first flag, so "Power Ramp"
        // is missing in column 0 but offered in column 1.
        t.AddListItem(rList, "Voltage Ramp", 0, {true, true, true, true});
        t.AddListItem(rList, "Current Ramp", 1, {true, true, true, true});
        t.AddListItem(rList, "Tach Ramp", 2, {true, true, true, true});
        t.AddListItem(rList, "", 3, {true, true, true, true});
        t.AddListItem(rList, "Power Ramp", 4, {false, true, true, true});
        // Value 9 lies above the row's maximum of 5. It is still listed in the combo box, but
        // ParameterInfo gives it no text and position 0.
        t.AddListItem(rList, "Out Of Range", 9, {true, true, true, true});
        t.beginList(rUnits);
        // The trailing unit tag ties each item to a temperature range. Celsius selects range 0 and
        // Fahrenheit selects the appended range 1.
        t.AddListItem(rUnits, "Celsius", 0, {true, true, true, true}, {}, tuCelsius);
        t.AddListItem(rUnits, "Fahrenheit", 1, {true, true, true, true}, {}, tuFahrenheit);
        // Adds the °F range after the °C range from the spec. 240 °C equals 464 °F, so both ranges
        // cover the same span.
        t.row(rTemp)->Range_Step.Ranges.push_back({fx(32), fx(464), QStringLiteral("°F")});
    }

    // A shortcut for the shown text in column 0 with English separators.
    QString text(int row, int column = 0) { return ParameterValueText(t, row, column, en); }
};

} // namespace

// ---- numbers ------------------------------------------------------------------------------------

TEST(NumberFormatTest, ScreenAndFileTexts)
{
    // Each value is formatted with en, de and the file format. The file format uses '.' as the
    // decimal mark and no grouping.
    const struct {
        double value;
        int decimals;
        const char* en;
        const char* de;
        const char* file;
    } cases[] = {
        {1234.5, 1, "1,234.5", "1.234,5", "1234.5"},
        {12.34, 0, "12", "12", "12"},
        {-1234567.25, 1, "-1,234,567.2", "-1.234.567,2", "-1234567.2"}, // halves to even
        {999.96, 1, "1,000.0", "1.000,0", "1000.0"},
        {0.5, 2, "0.50", "0,50", "0.50"},
        {-0.04, 1, "0.0", "0,0", "0.0"},
        {65535, 0, "65,535", "65.535", "65535"},
        {100, 0, "100", "100", "100"},
    };
    // Rounding halves to even (-1234567.25 gives ".2"), a carry can add a digit group (999.96
    // gives "1,000.0"), and a negative value that rounds to zero loses its sign ("0.0").
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(fx(c.value), c.decimals, en), c.en) << c.en;
        EXPECT_EQ(FormatNumber(fx(c.value), c.decimals, de), c.de) << c.de;
        EXPECT_EQ(FormatNumber(fx(c.value), c.decimals, NumberFormat::file()), c.file) << c.file;
    }
    EXPECT_EQ(ParseNumber(u"1,234.5", en), fx(1234.5));
    EXPECT_EQ(ParseNumber(u"1.234,5", de), fx(1234.5));
    EXPECT_EQ(ParseNumber(u"-7", en), fx(-7));
    EXPECT_EQ(ParseNumber(u"abc", en), std::nullopt);
    EXPECT_EQ(ParseNumber(u"", en), std::nullopt);
    // With ',' as the decimal mark and a blank as the group mark, a '.' is not an accepted
    // character, so parsing fails and does not fall back to English.
    EXPECT_EQ(ParseNumber(u"1.5", NumberFormat{u',', u' '}), std::nullopt);
    // The group mark may be any character, here U+202F, and it is skipped while parsing.
    EXPECT_EQ(ParseNumber(u"12 345,5", NumberFormat{u',', QChar(0x202F)}), fx(12345.5));

    EXPECT_EQ(NumberFormat::fromLocale(QLocale(QLocale::German, QLocale::Germany)), de);
    EXPECT_EQ(NumberFormat::fromLocale(QLocale::c()), en);

    // Powers of ten give their exponent. Other divisors get the decimals of the power of ten at or
    // below them (15 and 99.999 give 1), and divisors below 1 give 0.
    const struct {
        double divisor;
        int decimals;
    } divisors[] = {{1, 0}, {10, 1}, {100, 2}, {1000, 3}, {5, 0}, {0.5, 0}, {15, 1}, {99.999, 1}};
    for (const auto& d : divisors)
        EXPECT_EQ(DecimalsOfDivisor(fx(d.divisor)), d.decimals) << d.divisor;
}

// ---- value texts --------------------------------------------------------------------------------

TEST_F(EditingFixture, ValueTextOfEveryEditClass)
{
    const struct {
        int* row;
        double value; // stored in column 0 (NAN: leave the default)
        const char* en;
        const char* de;
    } cases[] = {
        {&rNumber, 4160, "4,160", "4.160"},
        {&rScaled, 1234.5, "1,234.5", "1.234,5"},
        {&rNumber, 12.34, "12", "12"},
        {&rList, 2, "2", "2"},
        {&rTime, 905, "09:05", "09:05"},
        {&rTime, 2359, "23:59", "23:59"},
        {&rTime, 65535, "Off", "Off"},
        {&rOff, 65535, "Off", "Off"},
        {&rOff, 30, "30", "30"},
        {&rStep, 10, "10", "10"},
        {&rStepOff, 0.5, "0.50", "0,50"},
        {&rStepOff, 65535, "Off", "Off"},
        {&rMulti, 70000, "70,000", "70.000"},
        {&rMulti25, 70000, "70,000", "70.000"},
        {&rTemp, 100, "100", "100"},
        {&rTemp, 65535, "Off", "Off"},
    };
    // Each case stores its value directly without the entry rules, then reads it back in both
    // number formats.
    for (const auto& c : cases) {
        t.SetValue(*c.row, 0, fx(c.value), false);
        EXPECT_EQ(ParameterValueText(t, *c.row, 0, en), c.en) << c.en;
        EXPECT_EQ(ParameterValueText(t, *c.row, 0, de), c.de) << c.de;
    }
    // 12.34 in a divisor-1 row stays 12.34 in the column and goes to the starter as 12.
    t.SetValue(rNumber, 0, fx(12.34), false);
    EXPECT_EQ(t.GetValue(rNumber, 0), fx(12.34));
    // ToRegister drops the fraction for a divisor-1 row while GetValue keeps 12.34. Shown text and
    // register agree, but the column does not.
    EXPECT_EQ(t.ToRegister(rNumber, 0), 12);

    // Multi-register: the disabled value only when every register holds it.
    t.SetValue(rMulti, 0, fx(65535), false);
    // Only the second register changes. 65535 + 1 × 65536 = 131,071, which is no longer the
    // disabled value, so a number is shown instead of "Off".
    t.row(rMulti + 1)->Value_Index[0] = fx(1);
    EXPECT_TRUE(!HoldsDisabledValue(t, rMulti, 0));
    EXPECT_EQ(text(rMulti), "131,071");

    // Class 24: low byte first, upper case, anything else a blank, 15 characters at most.
    t.SetText(rText, 0, QStringLiteral("ab-c?"), false);
    // Lower case is raised, '-' is kept, and '?' becomes a blank, so "ab-c?" reads back as "AB-C
    // ".
    EXPECT_EQ(text(rText), "AB-C ");
    EXPECT_EQ(SanitizeParameterText("motor brg de & #1 extra"), "MOTOR BRG DE & ");
    EXPECT_EQ(SanitizeParameterText("a,b;c{}"), "A B C  ");

    // No row: neutral results.
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(999), "");
    EXPECT_EQ(ParameterDivisor(t, 999), kFixedOne);
    EXPECT_EQ(ParameterCode(t, rNumber), "A1-001");
    // Codes pad the row number to three digits. Row 999 does not exist and gets "N/A".
    EXPECT_EQ(ParameterCode(t, rStep10), QStringLiteral("A1-0%1").arg(rStep10));
    EXPECT_EQ(ParameterCode(t, 999), "N/A");
}

TEST_F(EditingFixture, LimitsUnitsAndRangeHints)
{
    const struct {
        int* row;
        const char* hint;
        const char* units;
    } cases[] = {
        {&rNumber, "100 to 20,000 Volts", "Volts"},
        {&rScaled, "0.0 to 2,000.0 sec", "sec"},
        {&rTime, "00:00 to 23:59 or Off", ""},
        {&rOff, "1 to 600 sec or Off", "sec"},
        {&rStepOff, "0.01 to 1.00 or Off", ""},
        {&rMulti, "1 to 100,000 kW or Off", "kW"},
        {&rMulti25, "0 to 4,294,967,295", ""},
        {&rText, "", ""},
        {&rTemp, "0 to 240 °C or Off", "°C"},
    };
    // Each row is checked for its hint and its units in column 0 with English separators.
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterRangeHint(t, *c.row, 0, en), QString::fromUtf8(c.hint)) << c.hint;
        EXPECT_EQ(ParameterUnitsText(t, *c.row, 0), QString::fromUtf8(c.units)) << c.hint;
    }
    // Class 30 follows the temperature units in the same column.
    t.SetValue(rUnits, EditColumn, fx(1), false);
    // The units row now holds Fahrenheit in EditColumn, so rTemp's hint in that column uses range
    // 1. ParameterMaximum in column 0 still reads the °C range, because units are looked up per
    // column.
    EXPECT_EQ(ParameterRangeHint(t, rTemp, EditColumn, en), QString::fromUtf8("32 to 464 °F or Off"));
    EXPECT_EQ(ParameterMaximum(t, rTemp, 0), fx(240));
    // A units value with no item, or an item beyond the ranges: the first range without units.
    t.SetValue(rUnits, 0, fx(5), false);
    EXPECT_EQ(ParameterRangeHint(t, rTemp, 0, en), "0 to 240 or Off");
    // After trimming to the °C range alone, Fahrenheit points past the ranges:
    // TemperatureRangeIndex reports -1 and no units text is shown.
    t.row(rTemp)->Range_Step.Ranges.resize(1);
    t.SetValue(rUnits, 0, fx(1), false);
    EXPECT_EQ(TemperatureRangeIndex(t, rTemp, 0), -1);
    EXPECT_EQ(ParameterUnitsText(t, rTemp, 0), "");
}

// ---- entry rules --------------------------------------------------------------------------------

TEST_F(EditingFixture, EntryRulesOfEveryEditClass)
{
    // The warning text takes the step as already formatted, so de passes "0,01".
    const QString step5 = incrementsWarningText("5");
    const struct {
        int* row;
        const char* typed;
        const char* shown;  // the box afterwards
        double stored;      // column 0 afterwards
        QString message;    // the warning, if any
        NumberFormat format;
    } cases[] = {
        {&rNumber, "25000", "20,000", 20000, {}, en},
        {&rNumber, "50", "100", 100, {}, en},
        {&rNumber, "abc", "100", 100, {}, en}, // junk counts as 0, then clamped
        {&rNumber, "1,234", "1,234", 1234, {}, en},
        {&rOff, "12.34", "12", 12, {}, en},
        {&rScaled, "7.25", "7.2", 7.2, {}, en},
        {&rScaled, "1.234,5", "1.234,5", 1234.5, {}, de},
        {&rStep, "7.5", "10", 10, step5, en},
        {&rStep, "12.5", "10", 10, step5, en},
        {&rStep, "15", "15", 15, {}, en},
        {&rStep, "40", "30", 30, {}, en},
        {&rStep, "3", "5", 5, step5, en},
        {&rStep10, "1.55", "1.6", 1.6, incrementsWarningText("0.1"), en},
        {&rStepOff, "0.555", "0.56", 0.56, incrementsWarningText("0.01"), en},
        {&rStepOff, "0,555", "0,56", 0.56, incrementsWarningText("0,01"), de},
        {&rStepOff, "2", "1.00", 1, {}, en},
        {&rStepOff, "Off", "Off", 65535, {}, en},
        {&rTime, "1230", "12:30", 1230, {}, en},
        {&rTime, "09:05", "09:05", 905, {}, en},
        {&rTime, "0975", "10:15", 1015, {}, en}, // 75 minutes carry into the hour
        {&rTime, "2500", "23:59", 2359, {}, en},
        {&rTime, "Off", "Off", 65535, {}, en},
        {&rOff, "0", "1", 1, {}, en},
        {&rOff, "700", "600", 600, {}, en},
        {&rOff, "Off", "Off", 65535, {}, en},
        {&rOff, "off", "1", 1, {}, en}, // only the exact disabled text switches off
        {&rMulti, "100000", "100,000", 100000, {}, en},
        {&rMulti, "100.000", "100.000", 100000, {}, de},
        {&rMulti, "200000", "100,000", 100000, {}, en},
        {&rMulti, "0", "1", 1, {}, en},
        {&rMulti25, "70000", "70,000", 70000, {}, en},
        {&rTemp, "300", "240", 240, {}, en},
        {&rTemp, "Off", "Off", 65535, {}, en},
    };
    // Each case uses a fresh prompter, so only warnings from its own commit are counted.
    for (const auto& c : cases) {
        ScriptedPrompter p;
        // Resets column 0 to the row's default before committing, so one case's stored value
        // cannot change the next case's result.
        t.SetValue(*c.row, 0, t.row(*c.row)->Value_Index[DefaultColumn], false);
        // A commit parses the text, clamps it, rounds it to the step and stores it. A value off
        // the step grid warns even when it is also below the minimum ("3" gives 5), while "40" is
        // on the grid and is only clamped to 30 without a warning.
        const EditCommit done = CommitEditBox(t, *c.row, 0, QString::fromLatin1(c.typed), p, c.format);
        EXPECT_EQ(done.text, c.shown) << c.typed;
        EXPECT_TRUE(done.stored) << c.typed;
        EXPECT_EQ(t.GetValue(*c.row, 0), fx(c.stored)) << c.typed;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(p.messages.empty()) << c.typed;
        } else {
            ASSERT_EQ(p.messages.size(), 1u) << c.typed;
            EXPECT_EQ(p.messages[0].kind, MsgKind::Warning);
            EXPECT_EQ(p.messages[0].text, c.message);
        }
    }
    EXPECT_EQ(step5, "Parameter has to be set in increments of 5, the value entered will be automatically adjusted.");

    // Multi-register values land in their words; the disabled value in every word.
    CommitEditBox(t, rMulti25, 0, "70000", prompter, en);
    // 70000 = 4464 + 1 × 65536: the low word goes to the first row and the high word to the
    // continuation.
    EXPECT_EQ(t.row(rMulti25)->Value_Index[0], fx(4464));
    EXPECT_EQ(t.row(rMulti25 + 1)->Value_Index[0], fx(1));
    CommitEditBox(t, rMulti, 0, "Off", prompter, en);
    // Entering "Off" writes 65535 into the continuation row as well, so HoldsDisabledValue holds
    // for the whole value.
    EXPECT_EQ(t.row(rMulti + 1)->Value_Index[0], fx(65535));

    // Text: two characters per register, first in the low byte, the rest zero.
    const EditCommit name = CommitEditBox(t, rText, 0, "ab-c?", prompter, en);
    EXPECT_EQ(name.text, "AB-C ");
    // 'A' goes into the low byte and 'B' into the high byte. The five characters fill two and a
    // half registers, and the unused high byte of the third register stays zero.
    EXPECT_EQ(t.row(rText)->Value_Index[0], fx('A' | ('B' << 8)));
    EXPECT_EQ(t.row(rText + 1)->Value_Index[0], fx('-' | ('C' << 8)));
    EXPECT_EQ(t.row(rText + 2)->Value_Index[0], fx(' '));
}

TEST_F(EditingFixture, StoresAreUserEditsOfAvailableRowsOnly)
{
    state.ProjectModified = false;
    // Saving to EditColumn succeeds but leaves ProjectModified unchanged. Only column 0 counts as
    // a project edit.
    EXPECT_TRUE(SaveEditBox(t, rNumber, EditColumn, "5000", en));
    EXPECT_FALSE(state.ProjectModified); // not the project's column
    EXPECT_TRUE(SaveEditBox(t, rNumber, 0, "5000", en));
    EXPECT_TRUE(state.ProjectModified);

    // Monitor-only rows are shown but take nothing; unavailable rows show "-".
    const EditBoxFill monitor = FillEditBox(t, rMonitor, 0, true, en);
    EXPECT_EQ(monitor.text, "5");
    EXPECT_FALSE(monitor.enabled);
    EXPECT_EQ(monitor.toolTip, "0 to 100 A");
    EXPECT_FALSE(SaveEditBox(t, rMonitor, 0, "7", en));
    EXPECT_EQ(t.GetValue(rMonitor, 0), fx(5));

    // pfAdvanced without factory mode and a firmware range that excludes the current index both
    // make the row unavailable: it shows "-" and refuses saves.
    for (int row : {rAdvanced, rOtherFirmware}) {
        const EditBoxFill fill = FillEditBox(t, row, 0, true, en);
        EXPECT_EQ(fill.text, "-");
        EXPECT_FALSE(fill.enabled);
        EXPECT_FALSE(fill.available);
        EXPECT_FALSE(SaveEditBox(t, row, 0, "3", en));
    }
    // Factory mode enables the advanced row, and firmware index 7 falls inside firmwareRange(7,
    // 255), so the other row shows its value.
    flags.FactoryMode = true;
    EXPECT_TRUE(FillEditBox(t, rAdvanced, 0, false, en).enabled);
    state.FirmwareIndex = 7;
    EXPECT_EQ(FillEditBox(t, rOtherFirmware, 0, false, en).text, "1");

    // A text that is no number changes nothing; the check always turns it into one first.
    EXPECT_FALSE(SaveEditBox(t, rNumber, 0, "12a", en));
    EXPECT_EQ(t.GetValue(rNumber, 0), fx(5000));

    // Wrong kind of row for the control.
    try {
        FillEditBox(t, rList, 0, false, en);
        ADD_FAILURE();
    } catch (const EditorBindingError& e) {
        EXPECT_EQ(e.text(), "Edit tag number is invalid.");
    }
}

TEST_F(EditingFixture, KeysOfEditBoxes)
{
    // o in a box with a disabled value shows Off; a digit next replaces Off.
    KeyFilterResult k = FilterNumericKey(t, rOff, "30", u'o', en);
    // A null key means the key press is dropped. A set box means the box text is replaced.
    EXPECT_TRUE(k.key.isNull());
    EXPECT_EQ(k.box, "Off");
    // A digit typed over "Off" empties the box and passes the digit on, so the entry starts fresh.
    k = FilterNumericKey(t, rOff, "Off", u'5', en);
    EXPECT_EQ(k.box, "");
    EXPECT_EQ(k.key, u'5');
    k = FilterNumericKey(t, rNumber, "30", u'o', en); // no disabled value: dropped
    EXPECT_TRUE(k.key.isNull());
    EXPECT_FALSE(k.box.has_value());
    EXPECT_EQ(FilterNumericKey(t, rNumber, "3", u'.', en).key, u'.');
    // Only the format's own decimal mark is let through, so '.' is dropped under de and ',' is
    // accepted.
    EXPECT_TRUE(FilterNumericKey(t, rNumber, "3", u'.', de).key.isNull());
    EXPECT_EQ(FilterNumericKey(t, rNumber, "3", u',', de).key, u',');
    EXPECT_EQ(FilterNumericKey(t, rNumber, "3", u'-', en).key, u'-');
    EXPECT_EQ(FilterNumericKey(t, rNumber, "3", QChar(kBackspaceKey), en).key, QChar(kBackspaceKey));
    EXPECT_TRUE(FilterNumericKey(t, rNumber, "3", QChar(kEnterKey), en).enter);
    EXPECT_TRUE(FilterNumericKey(t, rNumber, "3", u'x', en).key.isNull());
    // On a row with a disabled value, 'I' typed into an empty box also turns the box into "Off".
    EXPECT_EQ(FilterNumericKey(t, rStepOff, "", u'I', en).box, "Off");

    // Text keys follow the same rule as SanitizeParameterText: letters are raised, and '?' and ','
    // are refused.
    EXPECT_EQ(FilterTextKey(u'a').key, u'A');
    EXPECT_EQ(FilterTextKey(u'#').key, u'#');
    EXPECT_TRUE(FilterTextKey(u'?').key.isNull());
    EXPECT_TRUE(FilterTextKey(u',').key.isNull());
    EXPECT_TRUE(FilterTextKey(QChar(kEnterKey)).enter);
}

// ---- pick lists ---------------------------------------------------------------------------------

TEST_F(EditingFixture, PickListFillAndSave)
{
    // Item 3 has no text and item 4 is off in mode 1, so four of the six items are offered.
    PickListFill fill = FillComboBox(t, rList, 0, prompter);
    QStringList texts;
    for (const auto& i : fill.items)
        texts << i.text;
    EXPECT_EQ(texts, QStringList({"Voltage Ramp", "Current Ramp", "Tach Ramp", "Out Of Range"}));
    // selected is a position in the offered items, not an item value. Value 2 is the third entry,
    // "Tach Ramp".
    EXPECT_EQ(fill.selected, 2);
    EXPECT_EQ(fill.toolTip, "Tach Ramp");
    // With four items, the drop-down shows four lines. The later twelve-item case shows that the
    // count stops at 8.
    EXPECT_EQ(fill.dropDownCount, 4);
    EXPECT_TRUE(fill.enabled);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(ListItemText(t, rList, fx(4)), "Power Ramp");
    // ListItemIndex counts all items in list order, including ones that are not offered, so value
    // 3 gives 3. A value with no item gives -1.
    EXPECT_EQ(ListItemIndex(t, rList, fx(3)), 3);
    EXPECT_EQ(ListItemIndex(t, rList, fx(7)), -1);

    // Mode 2 offers the power ramp as well.
    EXPECT_EQ(FillComboBox(t, rList, 1, prompter).items.size(), 5u);

    // A value with no enabled item: warning, first item selected; saving stores that item.
    t.SetValue(rList, 0, fx(4), false);
    // Value 4 is stored but disabled in mode 1. FillComboBox warns through the prompter and falls
    // back to position 0.
    fill = FillComboBox(t, rList, 0, prompter);
    EXPECT_EQ(fill.selected, 0);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts()[0], "Parameter setting disabled: Start Mode");
    // Saving the fallback item writes value 0, so the column goes back to a valid value.
    EXPECT_TRUE(SaveComboBox(t, rList, 0, fill.items[static_cast<std::size_t>(fill.selected)].value));
    EXPECT_EQ(t.GetValue(rList, 0), 0);
    EXPECT_FALSE(SaveComboBox(t, rList, 0, 4)); // not offered in mode 1
    EXPECT_FALSE(SaveComboBox(t, rList, 0, 7)); // no such item
    EXPECT_FALSE(SaveComboBox(t, rList, 0, -1));
    EXPECT_EQ(t.GetValue(rList, 0), 0);
    EXPECT_TRUE(SaveComboBox(t, rList, 0, 1));
    EXPECT_EQ(t.GetValue(rList, 0), fx(1));

    // The status views' list text in a mode.
    prompter.messages.clear();
    // The last text argument is returned when the item is off in that column's mode, and the same
    // disabled warning is raised.
    EXPECT_EQ(ListTextInMode(t, rList, fx(1), 0, "own", prompter), "Current Ramp");
    EXPECT_EQ(ListTextInMode(t, rList, fx(4), 0, "own", prompter), "own");
    EXPECT_EQ(prompter.texts(), QStringList({"Parameter setting disabled: Start Mode"}));

    // Twelve items drop down eight lines.
    t.beginList(rUnits);
    for (int i = 0; i < 12; ++i)
        t.AddListItem(rUnits, QStringLiteral("Item %1").arg(i), static_cast<std::uint16_t>(i), {true, true, true, true});
    // Twelve offered items are shown in a drop-down of eight lines.
    EXPECT_EQ(FillComboBox(t, rUnits, 0, prompter).dropDownCount, 8);

    // An unavailable row shows the single item "-".
    state.FirmwareIndex = 3;
    // With firmware index 3, resetting FLASHNO_INDEX at 3 makes the row unavailable. The combo box
    // then holds one "-" item with value -1 and is disabled.
    t.row(rList)->FLASHNO_INDEX.reset(3);
    fill = FillComboBox(t, rList, 0, prompter);
    ASSERT_EQ(fill.items.size(), 1u);
    EXPECT_EQ(fill.items[0].text, "-");
    EXPECT_EQ(fill.items[0].value, -1);
    EXPECT_FALSE(fill.enabled);
    EXPECT_FALSE(SaveComboBox(t, rList, 0, 1));
}

TEST_F(EditingFixture, PickListBindingErrors)
{
    // Runs the call and returns the text of an EditorBindingError, or an empty string if no error
    // is thrown.
    auto errorOf = [&](auto&& call) -> QString {
        try {
            call();
        } catch (const EditorBindingError& e) {
            return e.text();
        }
        return {};
    };
    // A non-list row and a row number that does not exist both give the same combo binding error.
    EXPECT_EQ(errorOf([&] { FillComboBox(t, rNumber, 0, prompter); }), "Combo tag number is invalid.");
    EXPECT_EQ(errorOf([&] { FillComboBox(t, 999, 0, prompter); }), "Combo tag number is invalid.");
    // Clears the first flag of every item, so column 0 has nothing to offer.
    for (auto& e : t.row(rList)->ValueSTR.ENABLE_A)
        e[0] = false;
    EXPECT_EQ(errorOf([&] { FillComboBox(t, rList, 0, prompter); }), "No enabled items in list.");
}

// ---- dependencies -------------------------------------------------------------------------------

TEST_F(EditingFixture, TemperatureUnitsConvertTheTemperatureRows)
{
    t.SetValue(rTemp, 0, fx(100), false);
    ParameterTable& table = t;
    // A second class-30 row that is switched off stays off.
    EXPECT_TRUE(ConvertTemperatureParameters(table, 0, fx(0), fx(1)));
    EXPECT_EQ(t.GetValue(rUnits, 0), fx(1));
    EXPECT_EQ(t.GetValue(rTemp, 0), fx(212));
    EXPECT_EQ(ParameterValueText(t, rTemp, 0, en), "212");
    EXPECT_EQ(ParameterUnitsText(t, rTemp, 0), QString::fromUtf8("°F"));
    EXPECT_TRUE(state.ProjectModified);

    t.SetValue(rTemp, 0, fx(464), false);
    EXPECT_TRUE(ConvertTemperatureParameters(table, 0, fx(1), fx(0)));
    EXPECT_EQ(t.GetValue(rTemp, 0), fx(240));

    t.SetValue(rTemp, 0, fx(240), false);
    // Converting 240 °C gives 464 °F, which is then clamped to this narrowed °F maximum of 400.
    t.row(rTemp)->Range_Step.Ranges[1].Maximum = fx(400); // the converted 464 is clamped
    EXPECT_TRUE(ConvertTemperatureParameters(table, 0, fx(0), fx(1)));
    EXPECT_EQ(t.GetValue(rTemp, 0), fx(400));

    t.SetValue(rTemp, 0, fx(65535), false);
    // 65535 is the disabled value and is kept instead of being converted.
    EXPECT_TRUE(ConvertTemperatureParameters(table, 0, fx(1), fx(0)));
    EXPECT_EQ(ParameterValueText(t, rTemp, 0, en), "Off");

    // Same unit, or items without a unit: nothing happens.
    EXPECT_FALSE(ConvertTemperatureParameters(table, 0, fx(0), fx(0)));
    EXPECT_FALSE(ConvertTemperatureParameters(table, 0, fx(0), fx(7)));

    EXPECT_EQ(ConvertTemperature(fx(-40), tuCelsius, tuFahrenheit), fx(-40));
    // 100 °F = (100 − 32) × 5 / 9 ≈ 37.7778 °C. The comparison relies on fx giving the same result
    // for both sides.
    EXPECT_EQ(ConvertTemperature(fx(100), tuFahrenheit, tuCelsius), fx(37.7778));
    EXPECT_EQ(ConvertTemperature(fx(0), tuCelsius, tuKelvin), fx(273.15));
    EXPECT_EQ(ConvertTemperature(fx(32), tuFahrenheit, tuKelvin), fx(273.15));
}

TEST(MotorFlaTest, ServiceFactorAsListTextSetsTheLimitsInTheEditorColumn)
{
    ProjectState state;
    ProgramFlags flags;
    ParameterTable t(state, flags);
    t.beginBuild(true);
    ParameterRowSpec fla;
    fla.page = u'A';
    fla.title = "Motor Full Load Amps (FLA)";
    fla.minimum = fx(1);
    fla.maximum = fx(1000);
    fla.defaultValue = fx(90);
    const int flaRow = t.AddParameterRow(true, fla);
    t.RegisterRoles({deiMotorFla});
    ParameterRowSpec sf = fla;
    sf.title = "Service Factor";
    sf.editType = 1;
    sf.minimum = 0;
    sf.maximum = fx(2);
    sf.defaultValue = fx(1);
    const int sfRow = t.AddParameterRow(true, sf);
    t.RegisterRoles({deiServiceFactor});
    ParameterRowSpec ct = fla;
    ct.title = "Unit Maximum Current";
    ct.defaultValue = fx(100);
    t.AddParameterRow(true, ct);
    t.RegisterRoles({deiCtValue});
    t.endBuild();
    t.beginList(sfRow);
    t.AddListItem(sfRow, "1.00", 0, {true, true, true, true});
    t.AddListItem(sfRow, "1.15", 1, {true, true, true, true});
    t.AddListItem(sfRow, "1.25", 2, {true, true, true, true});
    // Copies column 0 into EditColumn, so the editor column starts with the project values, FLA 90
    // included.
    t.CopyColumnAll(0, EditColumn);

    // With unit maximum current 100 and service factor item "1.15" (value 1), the FLA limits come
    // out as 50 and 86.
    UpdateMotorFlaLimits(t, EditColumn);
    EXPECT_EQ(t.row(flaRow)->minimum(), fx(50));
    EXPECT_EQ(t.row(flaRow)->maximum(), fx(86));
    EXPECT_EQ(t.GetValue(flaRow, EditColumn), fx(86));
    EXPECT_EQ(t.GetValue(flaRow, 0), fx(90)); // the project column is the editor's business later
    // The default column takes the new minimum of 50, and the FLA value 90 in EditColumn is
    // clamped down to the new maximum of 86.
    EXPECT_EQ(t.row(flaRow)->Value_Index[DefaultColumn], fx(50));
    EXPECT_EQ(ParameterRangeHint(t, flaRow, EditColumn, en), "50 to 86");
}

// ---- rows of grids and reports ------------------------------------------------------------------

TEST_F(EditingFixture, ParameterInfoOfEachValueSource)
{
    // Column 0, ReadColumn and EditColumn hold different values, so each value source reads its
    // own column.
    t.SetValue(rOff, 0, fx(30), false);
    t.SetValue(rOff, ReadColumn, fx(65535), false);
    t.SetValue(rOff, EditColumn, fx(65535), false);
    const struct {
        int source;
        const char* value;
        const char* unit;
    } cases[] = {
        {pvsWorking, "30", "sec"}, {pvsRead, "Off", ""},    {pvsDefault, "Off", ""},
        {pvsEdit, "65,535", ""},   {pvsGiven, "45", "sec"}, {7, "0", "sec"},
    };
    for (const auto& c : cases) {
        // The fourth argument is used only by pvsGiven, which shows 45. EditColumn shows 65535 as
        // a plain number without "Off", and the unknown source 7 reads as 0. A unit appears only
        // beside a number.
        const parameter_info info = ParameterInfo(t, rOff, c.source, fx(45), en);
        EXPECT_EQ(info.Prm_Value, c.value) << c.source;
        EXPECT_EQ(info.Prm_Actual_Value, c.value) << c.source;
        EXPECT_EQ(info.Prm_Unit, c.unit) << c.source;
        EXPECT_EQ(info.Prm_Unit_wSp, QString(*c.unit ? QStringLiteral(" ") + c.unit : QString())) << c.source;
    }
    const parameter_info w = ParameterInfo(t, rOff, pvsWorking, 0, en);
    EXPECT_EQ(w.Prm_Number, "F004");
    EXPECT_EQ(w.Prm_Title, "Timed Output Time");
    // The address is shown in decimal and in hex with a trailing 'h': 1004 is 03ECh.
    EXPECT_EQ(w.Prm_Addr, "1004 (03ECh)");
    EXPECT_EQ(w.Prm_Display, 1);
    EXPECT_EQ(w.strMinValue, "1");
    EXPECT_EQ(w.strMaxValue, "600");
    EXPECT_EQ(w.Prm_Search_Str, "F004 Timed Output Time 30 sec ");
    EXPECT_DOUBLE_EQ(w.PrmRealActualValue, 30.0);
    EXPECT_DOUBLE_EQ(w.Prm_Multiplier, 1.0);

    // Pick-list text and position among the items within the row's range (9 is out of range).
    t.SetValue(rList, 0, fx(4), false);
    // Position 4 counts the textless item 3, so it reflects list order among in-range items, not
    // offered entries.
    parameter_info list = ParameterInfo(t, rList, pvsWorking, 0, en);
    EXPECT_EQ(list.Prm_Info, "Power Ramp");
    EXPECT_EQ(list.Prm_Select_Index, 4);
    EXPECT_EQ(list.Prm_Search_Str, "F002 Start Mode 4  Power Ramp");
    // Value 9 lies outside the row's 0..5 range, so it gets no text and position 0.
    list = ParameterInfo(t, rList, pvsGiven, fx(9), en);
    EXPECT_EQ(list.Prm_Info, "");
    EXPECT_EQ(list.Prm_Select_Index, 0);

    // Scaled, multi-register, text, monitor-only.
    EXPECT_EQ(ParameterInfo(t, rScaled, pvsDefault, 0, en).Prm_Value, "1,234.5");
    EXPECT_EQ(ParameterInfo(t, rScaled, pvsDefault, 0, en).Number_of_Digits, 1);
    EXPECT_EQ(ParameterInfo(t, rMulti, pvsWorking, 0, en).strMaxValue, "100,000");
    t.SetText(rText, ReadColumn, "pump 1", false);
    EXPECT_EQ(ParameterInfo(t, rText, pvsRead, 0, en).Prm_Value, "PUMP 1");
    EXPECT_EQ(ParameterInfo(t, rMonitor, pvsWorking, 0, en).Prm_Display, 2);
    EXPECT_EQ(ParameterInfo(t, rTime, pvsWorking, 0, en).Prm_Value, "905"); // times as their number
    EXPECT_EQ(ParameterInfo(t, 999, pvsWorking, 0, en).Prm_Value, "");
}

// ---- signals ------------------------------------------------------------------------------------

// ---- the standard catalogue ---------------------------------------------------------------------

namespace {

struct StandardCatalogue : ::testing::Test {
    Project project;
    ScriptedPrompter prompter;
    ParameterTable& t = project.parameters;

    int rowTitled(const char* title) const
    {
        // Continuation rows copy the title of their parent, so they are skipped and the first
        // register's row is returned.
        for (int n = 1; n <= t.count(); ++n)
            if (t.row(n)->Title == QString::fromUtf8(title) && !t.row(n)->IsContinuation)
                return n;
        // Records a failure and returns -1 when no row matches, so the calling test goes on with
        // an invalid row.
        ADD_FAILURE() << "no row " << title;
        return -1;
    }
};

} // namespace

TEST_F(StandardCatalogue, TextsAndHintsOfStandardRows)
{
    const struct {
        const char* title;
        const char* value;
        const char* hint;
    } cases[] = {
        {"Service Factor", "1.15", "1.00 to 1.30 x FLA"},
        {"Timed Output Time", "Off", "1 to 1,000 sec or Off"},
        {"Kick Start Time", "0.50", "0.10 to 2.00 sec"},
        {"Imbalance Alarm Delay", "1.5", "1.0 to 20.0 sec"},
        {"KW Demand Alarm Pickup", "Off", "1 to 100,000 kW or Off"},
        {"P/F Lead P/F Alarm", "Off", "0.01 to 1.00 or Off"},
        {"RTD #1 Description", "STATOR PHAS A1", ""},
        {"RTD #7 Description", "END BEARING", ""},
        {"Line Voltage", "4,160", "100 to 20,000 Volts"},
    };
    for (const auto& c : cases) {
        const int row = rowTitled(c.title);
        EXPECT_EQ(ParameterValueText(t, row, 0, en), c.value) << c.title;
        EXPECT_EQ(ParameterRangeHint(t, row, 0, en), c.hint) << c.title;
    }
    EXPECT_EQ(ParameterCode(t, 1), "A1-001");

    const PickListFill nema = FillComboBox(t, rowTitled("NEMA Design"), 0, prompter);
    EXPECT_EQ(nema.items[static_cast<std::size_t>(nema.selected)].text, "B");
    EXPECT_TRUE(prompter.messages.empty());

    const parameter_info info = ParameterInfo(t, rowTitled("Timed Output Time"), pvsWorking, 0, en);
    EXPECT_EQ(info.Prm_Value + info.Prm_Unit_wSp, "Off");
    EXPECT_EQ(info.Prm_Addr, "1056 (0420h)");
}

TEST_F(StandardCatalogue, EntryOnStandardRows)
{
    const int kick = rowTitled("Kick Start Time");
    // 0.55 is rounded to the 0.10 step and gives 0.60, with a warning. Divisor 100 makes the
    // register 60.
    EditCommit c = CommitEditBox(t, kick, 0, "0.55", prompter, en);
    EXPECT_EQ(c.text, "0.60");
    EXPECT_EQ(t.ToRegister(kick, 0), 60);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts()[0],
              "Parameter has to be set in increments of 0.10, the value entered will be automatically adjusted.");
    EXPECT_TRUE(project.state.ProjectModified);

    const int kw = rowTitled("KW Demand Alarm Pickup");
    c = CommitEditBox(t, kw, 0, "70000", prompter, en);
    EXPECT_EQ(c.text, "70,000");
    // 70000 splits as 4464 in the low register and 1 in the next one, as in the fixture.
    EXPECT_EQ(t.ToRegister(kw, 0), 4464);
    EXPECT_EQ(t.ToRegister(kw + 1, 0), 1);

    // The full-load current follows a new unit rating.
    const int ct = t.roleRow(deiCtValue), fla = t.roleRow(deiMotorFla);
    ASSERT_GT(ct, 0);
    // Storing 100 as the unit current before the update gives FLA limits of 50 to 86 in column 0.
    t.SetValue(ct, 0, fx(100), true);
    UpdateMotorFlaLimits(t, 0);
    EXPECT_EQ(ParameterRangeHint(t, fla, 0, en), "50 to 86 Amps");
    EXPECT_EQ(ParameterValueText(t, fla, 0, en), "86");
}

TEST_F(StandardCatalogue, SignalValuesAndRtdTitles)
{
    SignalTable& s = project.signalTable;
    const int rtd1 = s.roleRow(deiStatorPhaseA1Rtd1Temp), rtd9 = s.roleRow(deiStatorPhaseA1Rtd9Temp);
    ASSERT_GT(rtd1, 0);
    // Calling this twice leaves the same title, so each call rebuilds the title from TitleDef
    // instead of adding to it.
    ApplyRtdSignalTitles(t, s);
    ApplyRtdSignalTitles(t, s);
    EXPECT_EQ(s.row(rtd1)->Title, "STATOR PHAS A1 (RTD #1)");
    // An empty RTD description leaves the signal's default title in place.
    EXPECT_EQ(s.row(rtd9)->Title, s.row(rtd9)->TitleDef); // empty description
    t.SetText(t.RtdDescriptionRow[0], 0, "motor brg de", true);
    ApplyRtdSignalTitles(t, s);
    EXPECT_EQ(s.row(rtd1)->Title, "MOTOR BRG DE (RTD #1)");

    const int olTime = s.roleRow(deiOlTimeLeftToTrip);
    ASSERT_GT(olTime, 0);
    // 3725 seconds = 1 h 2 min 5 s, shown as "01:02:05".
    s.StoreSignalValue(olTime, fx(3725));
    EXPECT_EQ(FormatSignalValue(s, olTime, false, de), "01:02:05");
    const int current = s.roleRow(deiPhaseACurrent);
    s.StoreSignalValue(current, fx(1234.5));
    EXPECT_EQ(FormatSignalValue(s, current, false, de), FormatNumber(fx(1234.5), s.SignalDecimals(current), de));
    // Signal row 0 does not exist and formats as an empty string.
    EXPECT_EQ(FormatSignalValue(s, 0, false, de), "");

    // Parameter roles reached through the signal table use these rules.
    InstallParameterPresentation(s, t);
    // After this call, the signal table's role texts for parameter roles use the parameter rules.
    // The coast-down timer shows its disabled text "Disabled", and kick start time shows 1.2 with
    // two decimals.
    EXPECT_EQ(s.RoleValueText(deiCoastDownTimer, false, 0), "Disabled");
    t.SetValue(t.roleRow(deiKickStartTime), 0, fx(1.2), false);
    EXPECT_EQ(s.RoleValueText(deiKickStartTime, false, 0), FormatNumber(fx(1.2), 2));
    EXPECT_EQ(s.RoleUnitsText(deiMotorFla, false, 0), "Amps");
}

/*
 * Checks the parameter table that Project builds for each firmware row, 0 through 16: its row
 * count, register layout, page order, per-row attributes, pick lists and defaults. projectFor
 * builds one Project per firmware row with custom mode on and keeps it in a static map, so every
 * test that reads a firmware row shares that one table. Tests that write values build their own
 * Project so the shared tables keep their defaults. Lookups go from a register to a row number
 * through rowOfRegister, or from a role through roleRow, and then to a PRM_REC through row(n). The
 * parameterised StandardRows suite checks only the fields each RowExpect sets, and later tests
 * cover multi-register values, text rows, roles, factory codes and rebuilding for another firmware
 * row.
 */
#include "errors.h"
#include "project.h"
#include "starter_factory_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using namespace zrv;

namespace {

// Row count of every firmware row except row 1. The first test and the rebuild test both compare
// ParameterTable::count against it.
constexpr int kStandardRows = 593;
// Row count with firmware row 1, which drops the registers listed in
// TheThousandVoltTableLeavesOutItsMissingRegisters: 593 - 481 = 112 fewer rows.
constexpr int k1000VRows = 481;

// One project per firmware row, built once (rows 15 and 16 need custom mode).
Project& projectFor(int fw)
{
    // The static map keeps each Project alive until the test program ends, so only the first call
    // for a firmware row pays for the build and later tests reuse the same object. operator[]
    // inserts an empty unique_ptr on first access, and the check below fills it.
    static std::map<int, std::unique_ptr<Project>> projects;
    auto& p = projects[fw];
    if (!p) {
        ProgramFlags flags;
        // Every cached project gets custom mode, whatever its firmware row, so all rows are built
        // under the same flags.
        flags.CustomMode = true;
        p = std::make_unique<Project>(flags);
        // The flags go to both the constructor and applyFlags before selectFirmware, so the table
        // built for fw is built with custom mode already in effect.
        p->applyFlags(flags);
        p->selectFirmware(fw);
    }
    return *p;
}

// Maps a register straight to its record in two steps. When the register is absent, rowOfRegister
// gives -1. The list test asserts the result is not null before reading it.
const PRM_REC* rowAt(Project& p, int reg)
{
    return p.parameters.row(p.parameters.rowOfRegister(static_cast<std::uint16_t>(reg)));
}

// Renders a pick list as "value=text" items joined by '|', in stored order. For example, items 0
// and 1 with texts Disabled and Enabled give "0=Disabled|1=Enabled". A list with TOTAL 0 gives an
// empty string, which is how non-list rows compare.
QString listText(const DESC_REC& l)
{
    QStringList items;
    // TOTAL alone bounds the loop, so the text array must hold at least TOTAL entries. The list
    // test checks that TOTAL equals STRARRAY.size().
    for (int i = 0; i < l.TOTAL; ++i)
        items << QString::number(l.TRVALUE[static_cast<std::size_t>(i)]) + u'=' + l.STRARRAY[static_cast<std::size_t>(i)];
    return items.join(u'|');
}

// Firmware rows 0 to 16 inclusive, 17 values in all, in ascending order.
std::vector<int> allFirmwareRows()
{
    std::vector<int> v;
    for (int fw = 0; fw <= 16; ++fw)
        v.push_back(fw);
    return v;
}

} // namespace

// Builds every firmware row and checks invariants that must hold row by row, whatever the variant.
TEST(StandardTable, EveryFirmwareRowBuildsItsVariantConsistently)
{
    for (int fw : allFirmwareRows()) {
        // Tags every failure below with the firmware row being checked.
        SCOPED_TRACE(fw);
        Project* p = nullptr;
        // A CatalogueBuildError thrown while building is turned into a test failure with its
        // message. FAIL() returns from the test, so p is never dereferenced while still null.
        try {
            p = &projectFor(fw);
        } catch (const CatalogueBuildError& e) {
            FAIL() << "build check failed: " << e.what();
        }
        const ParameterTable& t = p->parameters;
        // The project must record the firmware row it was built for.
        EXPECT_EQ(p->state.FirmwareIndex, fw);
        // Firmware row 1 has 481 rows and every other row has 593.
        EXPECT_EQ(t.count(), fw == 1 ? k1000VRows : kStandardRows);
        // A register may belong to only one row. set::insert returns false as .second when PRMADDR
        // was already seen.
        std::set<int> registers;
        // Row numbers run from 1 to count() inclusive. Row 0 is not a row.
        for (int n = 1; n <= t.count(); ++n) {
            const PRM_REC* r = t.row(n);
            // Tags failures with the row's SaveId so a bad row can be found by name.
            SCOPED_TRACE(r->SaveId.toStdString());
            EXPECT_TRUE(registers.insert(r->PRMADDR).second) << "register used twice";
            // Pages are the letters A to M, the thirteen pages listed in
            // PagesHoldTheirRowsInOrder.
            EXPECT_GE(r->Menu, u'A');
            EXPECT_LE(r->Menu, u'M');
            // Every row needs a non-empty title.
            EXPECT_FALSE(r->Title.isEmpty());
            // A continuation row carries further registers of the row before it. The checks below
            // need row n - 1 to exist, so a continuation can never be row 1.
            if (r->IsContinuation) {
                // Follows its head (or a sibling) of the same type, one register on.
                const PRM_REC* prev = t.row(n - 1);
                EXPECT_EQ(prev->EDIT_TYPE, r->EDIT_TYPE);
                EXPECT_EQ(prev->PRMADDR + 1, r->PRMADDR);
                // Only edit types 23 and 24 continue across registers. Type 23 shows up in the
                // two-register demand pickups and type 24 in texts such as the RTD descriptions.
                EXPECT_TRUE(r->EDIT_TYPE == 23 || r->EDIT_TYPE == 24);
            }
            // Type 1 rows are pick lists. Only they may carry items in ValueSTR.
            if (r->EDIT_TYPE == 1) {
                // The default is always one of the items the row offers.
                const auto def = static_cast<std::uint16_t>(r->Value_Index[DefaultColumn] / kFixedOne);
                // indexOfValue gives a negative index when no item has that value. On failure, the
                // whole list is printed for comparison.
                EXPECT_GE(r->ValueSTR.indexOfValue(def), 0) << listText(r->ValueSTR).toStdString();
            } else {
                // A row of any other type must offer no items.
                EXPECT_EQ(r->ValueSTR.TOTAL, 0);
            }
        }
    }
}

// Checks that each page covers a contiguous run of row numbers, is numbered in page order, and has
// the expected row count under firmware row 1.
TEST(StandardTable, PagesHoldTheirRowsInOrder)
{
    // One entry per page: the first and last row numbers and their registers under firmware row
    // 13, and the page's row count under firmware row 1.
    struct PageRows {
        QChar page;
        int first, last;        // row numbers with firmware row 13
        int firstReg, lastReg;
        int rows1000V;          // rows of the page with firmware row 1
    };
    // Pages follow one another without gaps. Each first row is the previous last row plus one,
    // from row 1 up to row 593, which equals kStandardRows.
    const PageRows pages[] = {
        {u'A', 1, 8, 1000, 1007, 8},       {u'B', 9, 35, 1020, 1059, 27},    {u'C', 36, 82, 1082, 1130, 47},
        {u'D', 83, 229, 1250, 1396, 48},   {u'E', 230, 245, 1400, 1415, 8},  {u'F', 246, 303, 1500, 1891, 58},
        {u'G', 304, 355, 1530, 1581, 52},  {u'H', 356, 368, 1600, 1612, 13}, {u'I', 369, 505, 1620, 1121, 135},
        {u'J', 506, 507, 1801, 1802, 2},   {u'K', 508, 513, 1810, 1816, 6},  {u'L', 514, 529, 1830, 1845, 16},
        {u'M', 530, 593, 1900, 1957, 61},
    };
    // Both tables come from the shared cache and are only read here.
    const ParameterTable& t13 = projectFor(13).parameters;
    const ParameterTable& t1 = projectFor(1).parameters;
    // Counts pages in table order, so page A is branch 1 and page M is branch 13. Every row of a
    // page must carry that branch number.
    int branch = 0;
    for (const PageRows& pg : pages) {
        SCOPED_TRACE(pg.page.toLatin1());
        ++branch;
        // Only the first and last registers of a page are checked. Registers inside a page need
        // not run in order: page M also holds 1029 and 1081, per the row samples.
        EXPECT_EQ(t13.row(pg.first)->PRMADDR, pg.firstReg);
        EXPECT_EQ(t13.row(pg.last)->PRMADDR, pg.lastReg);
        for (int n = pg.first; n <= pg.last; ++n) {
            // The trailing << n reports which row number failed.
            EXPECT_EQ(t13.row(n)->Menu, pg.page) << n;
            EXPECT_EQ(t13.row(n)->intTreeMainIndex, branch) << n;
        }
        int rows = 0;
        // The bool adds 1 for each firmware row 1 row on this page. For page D this must total 48,
        // against 147 rows with firmware row 13.
        for (int n = 1; n <= t1.count(); ++n)
            rows += t1.row(n)->Menu == pg.page;
        EXPECT_EQ(rows, pg.rows1000V);
    }
    // Row 1 carries SaveId F000, which the second-motor test also expects for register 1000.
    EXPECT_EQ(t13.row(1)->SaveId, "F000");
    // The standard table keeps these two properties at fixed values: register 1071 and an empty
    // list.
    EXPECT_EQ(t13.SystemClearRegister, 1071);
    EXPECT_TRUE(t13.ClockRegisters.empty());
}

// A sample of every page, every difference between firmware rows 0 and 2..16, and every
// difference of firmware row 1. Unset fields are not checked.
struct RowExpect {
    // Firmware rows to check, taken one by one. {0, 13, 16} means rows 0, 13 and 16, not the range
    // between them.
    std::vector<int> fws;
    // Register that picks the row. It must exist in each listed firmware row.
    int reg;
    // Page letter, compared as a QChar against Menu.
    std::optional<char> page = {};
    // Strings are UTF-8 and are converted with QString::fromUtf8, so titles and units such as "°C"
    // compare correctly.
    const char* title = nullptr;
    std::optional<int> type = {};
    const char* units = nullptr;
    // Numbers are written in engineering units and passed through fx before comparing with the
    // stored fields. For example, .def = 1.15 is compared as fx(1.15).
    std::optional<double> min = {}, max = {}, def = {}, divisor = {}, step = {}, off = {};
    const char* offText = nullptr;
    // Pick-list identifier compared with PrmListId. A row can name pliNone, as register 1955 does
    // as "Factory Settings".
    std::optional<TPrmListId> list = {};
    // advanced is compared with ADVANCED as 1 or 0. exists asks the table whether the row applies
    // to the firmware row, which is separate from the row being present.
    std::optional<bool> advanced = {}, exists = {};
};

// The fixture holds no state. All data comes from the RowExpect parameter.
class StandardRows : public ::testing::TestWithParam<RowExpect> {};

// For each listed firmware row, finds the row by register and compares only the fields the
// expectation sets.
TEST_P(StandardRows, HaveTheirAttributes)
{
    const RowExpect& e = GetParam();
    for (int fw : e.fws) {
        // Each failure names both the register and the firmware row, since one expectation covers
        // several firmware rows.
        SCOPED_TRACE(testing::Message() << "register " << e.reg << ", firmware row " << fw);
        Project& p = projectFor(fw);
        const int n = p.parameters.rowOfRegister(static_cast<std::uint16_t>(e.reg));
        // A missing register gives -1. The assertion ends this case before row() is called with
        // it.
        ASSERT_GT(n, 0);
        const PRM_REC* r = p.parameters.row(n);
        if (e.page) {
            EXPECT_EQ(r->Menu, QChar(*e.page));
        }
        if (e.title) {
            EXPECT_EQ(r->Title, QString::fromUtf8(e.title));
        }
        if (e.type) {
            EXPECT_EQ(r->EDIT_TYPE, *e.type);
        }
        if (e.units) {
            // Units come from the units() method, not a plain field.
            EXPECT_EQ(r->units(), QString::fromUtf8(e.units));
        }
        if (e.min) {
            EXPECT_EQ(r->minimum(), fx(*e.min));
        }
        if (e.max) {
            EXPECT_EQ(r->maximum(), fx(*e.max));
        }
        if (e.def) {
            // Both the default column and column 0 are checked: on a freshly built table, the
            // working value in column 0 equals the default.
            EXPECT_EQ(r->Value_Index[DefaultColumn], fx(*e.def));
            EXPECT_EQ(r->Value_Index[0], fx(*e.def));
        }
        if (e.divisor) {
            // The divisor is stored in Range_Step, in the same fixed form as the other values.
            EXPECT_EQ(r->Range_Step.Divisor, fx(*e.divisor));
        }
        if (e.step) {
            EXPECT_EQ(r->StepSize, fx(*e.step));
        }
        if (e.off) {
            // off is the value that stands for the disabled state, such as 65535, and offText is
            // the text shown for it.
            EXPECT_EQ(r->DisabledValue, fx(*e.off));
        }
        if (e.offText) {
            EXPECT_EQ(r->DisabledText, QString::fromUtf8(e.offText));
        }
        if (e.list) {
            EXPECT_EQ(r->PrmListId, *e.list);
        }
        if (e.advanced) {
            EXPECT_EQ(r->ADVANCED, *e.advanced ? 1 : 0);
        }
        if (e.exists) {
            // Asked by row number. Rows such as register 1394 stay in the table for firmware rows
            // 0 and 5 but report false there.
            EXPECT_EQ(p.parameters.ExistsInFirmware(n), *e.exists);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryPage, StandardRows, ::testing::Values(
    RowExpect{.fws = {0, 13, 16}, .reg = 1002, .page = 'A', .title = "Service Factor", .type = 0, .units = "x FLA", .min = 1, .max = 1.3, .def = 1.15, .divisor = 100},
    RowExpect{.fws = {13}, .reg = 1004, .page = 'A', .title = "Overload Class", .type = 12, .min = 5, .max = 30, .def = 10, .step = 5},
    RowExpect{.fws = {0, 13}, .reg = 1006, .title = "Line Voltage", .units = "Volts", .min = 100, .max = 20000, .def = 4160},
    RowExpect{.fws = {13}, .reg = 1007, .title = "Line Frequency", .type = 12, .units = "Hz", .min = 50, .max = 60, .def = 60, .step = 10},
    RowExpect{.fws = {13}, .reg = 1048, .page = 'B', .title = "Kick Start Time", .type = 12, .min = 0.1, .max = 2, .def = 0.5, .divisor = 100, .step = 0.1},
    RowExpect{.fws = {13}, .reg = 1056, .page = 'B', .title = "Timed Output Time", .type = 11, .min = 1, .max = 1000, .def = 65535, .off = 65535, .offText = "Off"},
    RowExpect{.fws = {13}, .reg = 1101, .page = 'C', .type = 12, .min = 0.008, .max = 0.25, .divisor = 1000, .step = 0.002},
    RowExpect{.fws = {13}, .reg = 1110, .title = "Line Frequency Trip Window", .type = 11, .min = 0, .max = 6, .def = 65535, .offText = "Disabled"},
    RowExpect{.fws = {13}, .reg = 1112, .title = "P/F Lead P/F Alarm", .type = 13, .min = 0.01, .max = 1, .def = 65535, .divisor = 100, .step = 0.01, .off = 65535},
    RowExpect{.fws = {1, 13}, .reg = 1123, .page = 'C', .title = "KW Demand Alarm Pickup", .type = 23, .units = "kW", .min = 1, .max = 34464, .def = 65535, .off = 65535},
    RowExpect{.fws = {13}, .reg = 1129, .title = "Amps Demand Alarm Pickup", .units = "Amps"},
    RowExpect{.fws = {13}, .reg = 1250, .page = 'D', .title = "O/L Trip 1st", .type = 1, .min = 1, .max = 1, .def = 1, .list = pliTripFirst},
    RowExpect{.fws = {13}, .reg = 1251, .page = 'D', .title = "O/L Trip 2nd", .type = 1, .min = 5, .max = 9, .def = 9, .list = pliTripSecondAndThird},
    RowExpect{.fws = {13}, .reg = 1298, .title = "Tach Accel Trip 1st", .min = 0, .max = 8, .def = 0},
    RowExpect{.fws = {13}, .reg = 1346, .title = "At Speed 1st", .def = 4},
    RowExpect{.fws = {13}, .reg = 1393, .title = "Bypass Discrepancy 3rd", .def = 9},
    RowExpect{.fws = {6, 13}, .reg = 1396, .title = "Low Control Voltage (Trip) 3rd", .exists = true},
    RowExpect{.fws = {0, 5}, .reg = 1394, .title = "Low Control Voltage (Trip) 1st", .exists = false},
    RowExpect{.fws = {13}, .reg = 1400, .page = 'E', .title = "Trip (AUX1) Fail-Safe", .type = 1, .min = 0, .max = 1, .def = 0, .list = pliYesNo},
    RowExpect{.fws = {13}, .reg = 1402, .title = "AUX3 Relay Fail-Safe"},
    RowExpect{.fws = {1, 13}, .reg = 1408, .title = "Trip (AUX1) Relay Latched", .def = 1},
    RowExpect{.fws = {13}, .reg = 1409, .title = "Alarm (AUX2) Relay Latched", .def = 0},
    RowExpect{.fws = {13}, .reg = 1415, .page = 'E', .title = "AUX8 Relay Latched", .def = 0},
    RowExpect{.fws = {13}, .reg = 1500, .page = 'F', .title = "Tach Ramp Time", .type = 11, .def = 20, .offText = "Disabled"},
    RowExpect{.fws = {13}, .reg = 1503, .title = "Manual Tach Scale 20.0 mA", .type = 12, .units = "RPM", .max = 3600, .def = 2000, .step = 5},
    RowExpect{.fws = {13}, .reg = 1851, .page = 'F', .title = "Name Ext. Input #1", .type = 24, .min = 0, .max = 65535, .def = 0},
    RowExpect{.fws = {13}, .reg = 1883, .title = "Thermostat Time Delay, Input #4", .def = 1},
    RowExpect{.fws = {13}, .reg = 1530, .page = 'G', .title = "Custom Accel Curve", .type = 1, .max = 3, .list = pliCustomAccelCurve},
    RowExpect{.fws = {13}, .reg = 1531, .title = "Curve A Current Limit", .type = 12, .units = "% FLA", .min = 200, .max = 500, .def = 350, .step = 10},
    RowExpect{.fws = {13}, .reg = 1546, .title = "Curve A Voltage Level 8", .type = 0, .units = "%", .min = 0, .max = 100, .def = 100},
    RowExpect{.fws = {13}, .reg = 1565, .title = "Curve C Current Limit"},
    RowExpect{.fws = {13}, .reg = 1568, .title = "Curve C Voltage Level 2", .def = 30},
    RowExpect{.fws = {13}, .reg = 1581, .page = 'G', .title = "Curve C Ramp Time 8", .units = "sec", .min = 1, .max = 60, .def = 2},
    RowExpect{.fws = {13}, .reg = 1600, .page = 'H', .title = "Run Curve Locked Rotor Time", .type = 11, .offText = "O/L Class"},
    RowExpect{.fws = {13}, .reg = 1605, .title = "Max I*I*T Start", .units = "FLA*FLA*sec", .max = 2500, .def = 368},
    RowExpect{.fws = {13}, .reg = 1620, .page = 'I', .title = "Use NEMA Temp for RTD Values", .list = pliEnable},
    RowExpect{.fws = {13}, .reg = 1631, .page = 'I', .title = "Stator Phase A1 Type", .type = 1, .max = 4, .def = 0, .list = pliRtdType},
    RowExpect{.fws = {13}, .reg = 1632, .title = "Stator Phase A1 Alarm Level", .type = 11, .units = "°C", .min = 0, .max = 240, .def = 65535, .offText = "Off"},
    RowExpect{.fws = {13}, .reg = 1703, .title = "Stator Phase C2 Trip Level"},
    RowExpect{.fws = {13}, .reg = 1715, .title = "End Bearing Type"},
    RowExpect{.fws = {13}, .reg = 1731, .title = "Shaft Bearing Trip Level"},
    RowExpect{.fws = {13}, .reg = 1785, .title = "RTD #12 Type"},
    RowExpect{.fws = {11}, .reg = 1120, .page = 'I', .title = "RTD Trip Delay", .units = "sec", .min = 1, .max = 60, .def = 10, .exists = true},
    RowExpect{.fws = {10, 12, 13}, .reg = 1121, .title = "RTD Alarm Delay", .def = 5, .exists = false},
    RowExpect{.fws = {13}, .reg = 1802, .page = 'J', .title = "Set Level 3 Password", .min = 1000, .max = 9999},
    RowExpect{.fws = {0, 13}, .reg = 1810, .page = 'K', .title = "Modbus Address Number", .def = 247, .exists = false},
    RowExpect{.fws = {13}, .reg = 1812, .title = "Set Front Baud Rate", .units = "kB/sec", .list = pliSetFrontAndLinkBaudRate, .exists = false},
    RowExpect{.fws = {13}, .reg = 1815, .title = "Set Link Baud Rate", .max = 7, .def = 5, .advanced = true, .exists = true},
    RowExpect{.fws = {13}, .reg = 1838, .page = 'L', .title = "Hot Stall Time", .offText = "1/2 O/L Class"},
    RowExpect{.fws = {13}, .reg = 1841, .title = "Motor Design Ambient Temp", .units = "°C", .def = 40},
    RowExpect{.fws = {13}, .reg = 1845, .title = "Use Calculated K or Assign", .def = 7, .offText = "On", .advanced = false},
    RowExpect{.fws = {13}, .reg = 1900, .page = 'M', .title = "Short Circuit Limit", .type = 11, .min = 8, .max = 14, .def = 14, .divisor = 100, .offText = "Disabled", .advanced = true},
    RowExpect{.fws = {12, 13}, .reg = 1906, .title = "Power Factor Slope", .exists = true},
    RowExpect{.fws = {11, 14}, .reg = 1907, .title = "Power Factor Offset", .exists = false},
    RowExpect{.fws = {13}, .reg = 1938, .title = "100+ Ohm in Odd Ch Offset", .min = -20000, .max = 20000, .def = -270},
    RowExpect{.fws = {13}, .reg = 1029, .page = 'M', .title = "Current Ramp 1 Proportional Factor", .advanced = true},
    RowExpect{.fws = {13}, .reg = 1081, .page = 'M', .units = ":0.05", .def = 50},
    RowExpect{.fws = {7, 13}, .reg = 1957, .page = 'M', .title = "2nd Phase CT Primary Ratio", .exists = true},
    RowExpect{.fws = {0, 6}, .reg = 1956, .title = "2nd Unit Maximum Current", .exists = false}
));

// Entries come in groups for one register, and each group splits the firmware rows at a change.
// For example, register 1005 defaults to 1 for rows 0, 2 and 8, and to 4 for rows 9 and 16.
INSTANTIATE_TEST_SUITE_P(FirmwareDifferences, StandardRows, ::testing::Values(
    RowExpect{.fws = {0, 2, 8}, .reg = 1005, .def = 1},
    RowExpect{.fws = {9, 16}, .reg = 1005, .def = 4},
    RowExpect{.fws = {0, 2, 8}, .reg = 1021, .def = 50},
    RowExpect{.fws = {9, 16}, .reg = 1021, .def = 30},
    RowExpect{.fws = {0, 2, 14}, .reg = 1025, .min = 200},
    RowExpect{.fws = {15, 16}, .reg = 1025, .min = 100},
    RowExpect{.fws = {0, 14}, .reg = 1037, .min = 200},
    RowExpect{.fws = {15, 16}, .reg = 1037, .min = 100},
    RowExpect{.fws = {0, 2, 4}, .reg = 1038, .title = "Initial Current #2", .units = "% FLA", .min = 0, .max = 300, .def = 200},
    RowExpect{.fws = {5, 16}, .reg = 1038, .title = "Initial Power #2", .units = "%", .min = 0, .max = 100, .def = 20},
    RowExpect{.fws = {0, 4}, .reg = 1039, .title = "Current Ramp Time #2"},
    RowExpect{.fws = {5, 16}, .reg = 1039, .title = "Power Ramp Time #2"},
    RowExpect{.fws = {0, 4}, .reg = 1040, .title = "Maximum Current #2", .units = "% FLA", .min = 200, .max = 500, .def = 350},
    RowExpect{.fws = {5, 16}, .reg = 1040, .title = "Maximum Power", .units = "%", .min = 0, .max = 300, .def = 80},
    RowExpect{.fws = {0, 2, 5}, .reg = 1052, .min = 0, .def = 60},
    RowExpect{.fws = {6, 12}, .reg = 1052, .min = 100, .def = 100},
    RowExpect{.fws = {13, 14}, .reg = 1052, .min = 10, .def = 70},
    RowExpect{.fws = {15, 16}, .reg = 1052, .min = 10, .def = 100},
    RowExpect{.fws = {0, 2, 7}, .reg = 1053, .max = 99, .def = 30},
    RowExpect{.fws = {8, 12, 15, 16}, .reg = 1053, .max = 100, .def = 30},
    RowExpect{.fws = {13, 14}, .reg = 1053, .max = 100, .def = 40},
    RowExpect{.fws = {0, 7}, .reg = 1086, .title = "Under Current Alarm Level", .def = 65535},
    RowExpect{.fws = {8, 16}, .reg = 1086, .title = "Under Current Level", .def = 10},
    RowExpect{.fws = {0, 7}, .reg = 1087, .title = "Under Current Alarm Delay"},
    RowExpect{.fws = {8, 16}, .reg = 1087, .title = "Under Current Delay"},
    RowExpect{.fws = {0, 8}, .reg = 1099, .def = 0.5},
    RowExpect{.fws = {9, 16}, .reg = 1099, .def = 20},
    RowExpect{.fws = {0, 8}, .reg = 1101, .def = 0.008},
    RowExpect{.fws = {9, 16}, .reg = 1101, .def = 0.25},
    RowExpect{.fws = {0, 2, 5}, .reg = 1250, .min = 0, .max = 8},
    RowExpect{.fws = {6, 16}, .reg = 1250, .min = 1, .max = 1},
    RowExpect{.fws = {0, 5}, .reg = 1256, .min = 0, .max = 8},
    RowExpect{.fws = {6, 16}, .reg = 1256, .min = 1, .max = 1},
    RowExpect{.fws = {0, 12, 15, 16}, .reg = 1262, .def = 0},
    RowExpect{.fws = {13, 14}, .reg = 1262, .def = 1},
    RowExpect{.fws = {0, 12, 15}, .reg = 1265, .def = 0},
    RowExpect{.fws = {13, 14}, .reg = 1265, .def = 1},
    RowExpect{.fws = {0, 5}, .reg = 1280, .min = 0, .max = 8},
    RowExpect{.fws = {6, 16}, .reg = 1280, .min = 1, .max = 1},
    RowExpect{.fws = {0, 5}, .reg = 1283, .min = 0, .max = 8},
    RowExpect{.fws = {6, 16}, .reg = 1283, .min = 1, .max = 1},
    RowExpect{.fws = {0, 8}, .reg = 1292, .def = 0},
    RowExpect{.fws = {9, 16}, .reg = 1292, .def = 1},
    RowExpect{.fws = {0, 11, 13, 14}, .reg = 1310, .def = 0},
    RowExpect{.fws = {12, 15, 16}, .reg = 1310, .def = 1},
    RowExpect{.fws = {0, 7}, .reg = 1316, .title = "Under Current Alarm 1st", .def = 0},
    RowExpect{.fws = {8, 16}, .reg = 1316, .title = "Under Current 1st", .def = 2},
    RowExpect{.fws = {0, 7}, .reg = 1317, .title = "Under Current Alarm 2nd"},
    RowExpect{.fws = {8, 16}, .reg = 1317, .title = "Under Current 2nd"},
    RowExpect{.fws = {0, 7}, .reg = 1318, .title = "Under Current Alarm 3rd"},
    RowExpect{.fws = {8, 16}, .reg = 1318, .title = "Under Current 3rd"},
    RowExpect{.fws = {0, 2, 5}, .reg = 1391, .min = 0, .max = 8, .def = 0},
    RowExpect{.fws = {6, 16}, .reg = 1391, .min = 1, .max = 1, .def = 1},
    RowExpect{.fws = {0, 7, 16}, .reg = 1859, .max = 2, .def = 2, .list = pliExternalInput2Type},
    RowExpect{.fws = {2, 6}, .reg = 1859, .max = 1, .def = 0, .list = pliEnable},
    RowExpect{.fws = {0, 2, 15}, .reg = 1612, .max = 60},
    RowExpect{.fws = {16}, .reg = 1612, .max = 300},
    RowExpect{.fws = {0, 8}, .reg = 1621, .def = 4},
    RowExpect{.fws = {9, 16}, .reg = 1621, .def = 6},
    RowExpect{.fws = {0, 8, 13, 14}, .reg = 1844, .def = 1},
    RowExpect{.fws = {9, 12, 15, 16}, .reg = 1844, .def = 0},
    RowExpect{.fws = {0, 13, 15, 16}, .reg = 1901, .def = 65535},
    RowExpect{.fws = {14}, .reg = 1901, .def = 250},
    RowExpect{.fws = {0, 6, 16}, .reg = 1910, .max = 4, .def = 2},
    RowExpect{.fws = {2, 5}, .reg = 1910, .max = 3, .def = 0},
    RowExpect{.fws = {0, 12, 15, 16}, .reg = 1943, .def = 3},
    RowExpect{.fws = {13, 14}, .reg = 1943, .def = 10},
    RowExpect{.fws = {0, 5, 13, 14}, .reg = 1944, .def = 65535},
    RowExpect{.fws = {6, 12, 15, 16}, .reg = 1944, .def = 150},
    RowExpect{.fws = {0, 7}, .reg = 1946, .def = 500},
    RowExpect{.fws = {8, 16}, .reg = 1946, .def = 300},
    RowExpect{.fws = {0, 7}, .reg = 1948, .max = 400, .def = 12},
    RowExpect{.fws = {8, 16}, .reg = 1948, .max = 4000, .def = 1200},
    RowExpect{.fws = {0, 7}, .reg = 1949, .def = 0},
    RowExpect{.fws = {8, 16}, .reg = 1949, .def = 32},
    RowExpect{.fws = {0, 7}, .reg = 1950, .def = 2},
    RowExpect{.fws = {8, 16}, .reg = 1950, .def = 100},
    RowExpect{.fws = {0, 7}, .reg = 1951, .max = 500},
    RowExpect{.fws = {8, 16}, .reg = 1951, .max = 3600},
    RowExpect{.fws = {0, 7}, .reg = 1952, .max = 1500},
    RowExpect{.fws = {8, 16}, .reg = 1952, .max = 3600},
    RowExpect{.fws = {0, 7}, .reg = 1953, .max = 500},
    RowExpect{.fws = {8, 16}, .reg = 1953, .max = 600},
    RowExpect{.fws = {0, 7}, .reg = 1954, .max = 1500},
    RowExpect{.fws = {8, 16}, .reg = 1954, .max = 3600},
    RowExpect{.fws = {0, 2, 5}, .reg = 1955, .title = "Low Control Voltage Trip", .exists = false},
    RowExpect{.fws = {6}, .reg = 1955, .title = "Low Control Voltage Trip", .type = 1, .max = 1, .def = 1, .list = pliEnable, .exists = true},
    RowExpect{.fws = {7, 12, 15, 16}, .reg = 1955, .title = "Factory Settings", .type = 0, .max = 255, .def = 5, .list = pliNone, .exists = true},
    RowExpect{.fws = {13, 14}, .reg = 1955, .title = "Factory Settings", .type = 0, .max = 255, .def = 4, .list = pliNone, .exists = true},
    RowExpect{.fws = {0, 7}, .reg = 1029, .def = 10},
    RowExpect{.fws = {8, 16}, .reg = 1029, .def = 28},
    RowExpect{.fws = {0, 7}, .reg = 1031, .def = 40},
    RowExpect{.fws = {8, 16}, .reg = 1031, .def = 112},
    RowExpect{.fws = {0, 7}, .reg = 1032, .def = 8},
    RowExpect{.fws = {8, 16}, .reg = 1032, .def = 28},
    RowExpect{.fws = {0, 7}, .reg = 1033, .def = 1},
    RowExpect{.fws = {8, 16}, .reg = 1033, .def = 100},
    RowExpect{.fws = {0, 4}, .reg = 1041, .title = "Current Ramp 2 Proportional Factor", .def = 10},
    RowExpect{.fws = {5, 7}, .reg = 1041, .title = "Power Ramp 2 Proportional Factor", .def = 18},
    RowExpect{.fws = {8, 16}, .reg = 1041, .title = "Power Ramp 2 Proportional Factor", .def = 28},
    RowExpect{.fws = {0, 4}, .reg = 1042, .title = "Current Ramp 2 Sampling Time"},
    RowExpect{.fws = {5, 16}, .reg = 1042, .title = "Power Ramp 2 Sampling Time"},
    RowExpect{.fws = {0, 4}, .reg = 1043, .title = "Current Ramp 2 Integral Time", .def = 40},
    RowExpect{.fws = {5, 7}, .reg = 1043, .title = "Power Ramp 2 Integral Time", .def = 50},
    RowExpect{.fws = {8, 16}, .reg = 1043, .title = "Power Ramp 2 Integral Time", .def = 112},
    RowExpect{.fws = {0, 4}, .reg = 1044, .title = "Current Ramp 2 Differential Time", .def = 8},
    RowExpect{.fws = {5, 7}, .reg = 1044, .title = "Power Ramp 2 Differential Time", .def = 0},
    RowExpect{.fws = {8, 16}, .reg = 1044, .title = "Power Ramp 2 Differential Time", .def = 28},
    RowExpect{.fws = {0, 4}, .reg = 1045, .title = "Current Ramp 2 Inflection Point", .def = 1},
    RowExpect{.fws = {5, 16}, .reg = 1045, .title = "Power Ramp 2 Inflection Point", .def = 100},
    RowExpect{.fws = {0, 2, 11, 14}, .reg = 1131, .divisor = 1},
    RowExpect{.fws = {12, 13, 15, 16}, .reg = 1131, .divisor = 100}
));

// Expectations for firmware row 1 alone, where the table differs most from the standard one.
INSTANTIATE_TEST_SUITE_P(Firmware1000V, StandardRows, ::testing::Values(
    RowExpect{.fws = {1}, .reg = 1000, .title = "Motor 2 Full Load Amps (FLA)", .exists = true},
    RowExpect{.fws = {1}, .reg = 1956, .exists = true},
    RowExpect{.fws = {1}, .reg = 1957, .exists = true},
    RowExpect{.fws = {1}, .reg = 1006, .def = 1000},
    RowExpect{.fws = {1}, .reg = 1052, .min = 80, .max = 100, .def = 100},
    RowExpect{.fws = {1}, .reg = 1053, .max = 59, .def = 30},
    RowExpect{.fws = {1}, .reg = 1081, .units = ":5", .def = 5},
    RowExpect{.fws = {1}, .reg = 1086, .title = "Undercurrent Alarm Level", .def = 10},
    RowExpect{.fws = {1}, .reg = 1087, .title = "Undercurrent Alarm Delay"},
    RowExpect{.fws = {1}, .reg = 1088, .title = "Overcurrent Alarm Level"},
    RowExpect{.fws = {1}, .reg = 1089, .title = "Overcurrent Alarm Delay"},
    RowExpect{.fws = {1}, .reg = 1090, .title = "Overcurrent Trip Level"},
    RowExpect{.fws = {1}, .reg = 1091, .title = "Overcurrent Trip Delay"},
    RowExpect{.fws = {1}, .reg = 1131, .min = 500, .max = 2000, .def = 1000, .divisor = 1},
    RowExpect{.fws = {1}, .reg = 1250, .title = "O/L Trip 1st", .min = 1, .max = 4},
    RowExpect{.fws = {1}, .reg = 1253, .min = 0, .max = 4, .def = 1},
    RowExpect{.fws = {1}, .reg = 1391, .title = "Bypass Discrepancy 1st", .min = 0, .max = 4},
    RowExpect{.fws = {1}, .reg = 1259, .title = "Overcurrent Trip 1st"},
    RowExpect{.fws = {1}, .reg = 1307, .title = "Overcurrent Alarm 1st"},
    RowExpect{.fws = {1}, .reg = 1316, .title = "Under Current Alarm 1st", .def = 1},
    RowExpect{.fws = {1}, .reg = 1349, .title = "External Input #1 1st", .def = 0},
    RowExpect{.fws = {1}, .reg = 1298, .title = "Tach Accel Trip 1st", .def = 1},
    RowExpect{.fws = {1}, .reg = 1301, .title = "Inhibits Trip 1st", .def = 1},
    RowExpect{.fws = {1}, .reg = 1310, .title = "Shunt Trip 1st", .def = 3},
    RowExpect{.fws = {1}, .reg = 1322, .title = "Stator RTD Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1325, .title = "Non-Stator RTD Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1328, .title = "RTD Failure Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1361, .title = "Power Factor Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1379, .title = "KW Demand Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1382, .title = "KVA Demand Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1385, .title = "KVAR Demand Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1388, .title = "Amps Demand Alarm 1st", .def = 2},
    RowExpect{.fws = {1}, .reg = 1337, .title = "Motor Running 1st", .def = 0},
    RowExpect{.fws = {1}, .reg = 1376, .title = "Power Factor Trip 1st", .def = 1},
    RowExpect{.fws = {1}, .reg = 1844, .def = 0},
    RowExpect{.fws = {1}, .reg = 1848, .title = "External Input #1 Select", .def = 0},
    RowExpect{.fws = {1}, .reg = 1849, .title = "External Input #1 Type"},
    RowExpect{.fws = {1}, .reg = 1850, .title = "External Input #1 Time Delay"},
    RowExpect{.fws = {1}, .reg = 1851, .title = "Name External Input #1"},
    RowExpect{.fws = {1}, .reg = 1862, .title = "Name External Input #2"},
    RowExpect{.fws = {1}, .reg = 1873, .title = "Name External Input #3"},
    RowExpect{.fws = {1}, .reg = 1884, .title = "Name External Input #4"},
    RowExpect{.fws = {1}, .reg = 1859, .title = "External Input #2 Select", .max = 2, .def = 2},
    RowExpect{.fws = {1}, .reg = 1870, .title = "Dual Ramp, Input #3 Select"},
    RowExpect{.fws = {1}, .reg = 1881, .title = "Thermostat, Input #4 Select"},
    RowExpect{.fws = {1}, .reg = 1880, .type = 24, .def = 65280},
    RowExpect{.fws = {1}, .reg = 1909, .title = "Number of Relays", .min = 4, .max = 4, .def = 4},
    RowExpect{.fws = {1}, .reg = 1910, .max = 3, .def = 2},
    RowExpect{.fws = {1}, .reg = 1943, .def = 3},
    RowExpect{.fws = {1}, .reg = 1944, .def = 150},
    RowExpect{.fws = {1}, .reg = 1951, .max = 500},
    RowExpect{.fws = {1}, .reg = 1952, .max = 1500},
    RowExpect{.fws = {1}, .reg = 1954, .max = 1500},
    RowExpect{.fws = {1}, .reg = 1953, .max = 600} // unchanged from the standard table
));
// clang-format on

TEST(StandardTable, TheThousandVoltTableLeavesOutItsMissingRegisters)
{
    // Only reads the shared firmware row 1 table.
    Project& p = projectFor(1);
    // Each listed register has no row at all with firmware row 1, so rowOfRegister returns -1.
    for (int reg : {1120, 1121, 1251, 1252, 1254, 1392, 1393, 1394, 1395, 1396, 1404, 1407, 1412, 1415, 1906, 1907, 1955})
        EXPECT_EQ(p.parameters.rowOfRegister(static_cast<std::uint16_t>(reg)), -1) << reg;
    // Only the "1st" row of each relay function remains, one register apart from the next.
    EXPECT_EQ(rowAt(p, 1253)->Num, rowAt(p, 1250)->Num + 1);
    // The relay rows of page D run from register 1250 to 1391 with no gaps. A Num difference of 47
    // matches the page's 48 rows under firmware row 1.
    EXPECT_EQ(rowAt(p, 1391)->Num, rowAt(p, 1250)->Num + 47);
    // Page E starts on the row right after the last row of page D.
    EXPECT_EQ(rowAt(p, 1400)->Num, rowAt(p, 1391)->Num + 1);
    // Registers 1404 to 1407 are absent, so 1408 follows 1403 directly.
    EXPECT_EQ(rowAt(p, 1408)->Num, rowAt(p, 1403)->Num + 1);
}

// Compares each listed row's whole pick list, items and order, in listText form.
TEST(StandardTable, PickListsOfferTheItemsTheRowAndFirmwareAllow)
{
    // The firmware rows to try, the register, and the expected list text.
    struct ListExpect {
        std::vector<int> fws;
        int reg;
        const char* items;
    };
    // Lists need not start at 0 or be contiguous with other lists. Register 1815 starts at 1, and
    // register 1252 runs from 5 to 9, with 9 meaning None.
    const ListExpect lists[] = {
        {{13}, 1508, "0=Off|1=RPM|2=Hottest Stator RTD|3=Hottest Bearing|4=RMS Current|5=% Motor Load|6=kW"},
        {{13}, 1606, "0=Disabled|1=Enabled|2=Learn"},
        {{13}, 1530, "0=Disabled|1=Curve A|2=Curve B|3=Curve C"},
        {{13}, 1051, "0=Disabled|1=Enabled"},
        {{13}, 1870, "0=Disabled|1=Enabled|2=Dual Ramp"},
        {{13}, 1881, "0=Disabled|1=Enabled|2=Thermostat"},
        {{0, 7, 13}, 1859, "0=Disabled|1=Enabled|2=Two Speed"},
        {{2, 6}, 1859, "0=Disabled|1=Enabled"},
        {{13}, 1849, "0=Normally Open|1=Normally Closed"},
        {{13}, 1005, "0=A|1=B|2=C|3=E|4=F|5=H|6=K|7=N|8=S"},
        {{13}, 1046, "0=Disabled|1=Voltage"},
        {{13}, 1003, "0=A|1=B|2=C|3=D|4=E|5=F"},
        {{13}, 1094, "0=Disabled|1=ABC|2=ACB"},
        {{13}, 1785, "0=Off|1=100 Ohm Pt|2=10 Ohm Cu|3=100 Ohm Ni|4=120 Ohm Ni"},
        {{13}, 1815, "1=2.4 kB|2=4.8 kB|3=9.6 kB|4=19.2 kB|5=38.4 kB|6=57.6 kB|7=115.2 kB"},
        {{13}, 1812, "1=2.4 kB|2=4.8 kB|3=9.6 kB|4=19.2 kB|5=38.4 kB|6=57.6 kB|7=115.2 kB"},
        {{13}, 1813, "1=2.4 kB|2=4.8 kB|3=9.6 kB|4=19.2 kB|5=38.4 kB|6=57.6 kB"},
        {{13}, 1020, "0=Start Disabled|1=Jog|2=Start Ramp 1|3=Start Ramp 2|4=Dual Ramp|5=Custom Accel Curve|6=Tach Ramp"},
        {{13}, 1022, "1=Voltage|2=Current"},
        {{1, 5, 13, 16}, 1034, "0=Disabled|1=Voltage|2=Power"},
        {{0, 2, 4}, 1034, "0=Disabled|1=Voltage|2=Current"},
        {{0, 6, 13}, 1910, "0=Full F/A|1=Drop Off|2=F/A or Drop|3=FA Drp TMop|4=Low V. Test"},
        {{1, 2, 5}, 1910, "0=Full F/A|1=Drop Off|2=F/A or Drop|3=FA Drp TMop"},
        {{13}, 1504, "0=Disabled|1=Underspeed|2=Overspeed"},
        {{0, 13}, 1253, "0=None|1=Trip (Aux1)|2=Alarm (Aux2)|3=Aux3|4=Aux4|5=Aux5|6=Aux6|7=Aux7|8=Aux8"},
        {{1}, 1253, "0=None|1=Trip (Aux1)|2=Alarm (Aux2)|3=Aux3|4=Aux4"},
        {{6, 13, 16}, 1391, "1=Trip (Aux1)"},
        {{0, 2, 5}, 1391, "0=None|1=Trip (Aux1)|2=Alarm (Aux2)|3=Aux3|4=Aux4|5=Aux5|6=Aux6|7=Aux7|8=Aux8"},
        {{1}, 1391, "0=None|1=Trip (Aux1)|2=Alarm (Aux2)|3=Aux3|4=Aux4"},
        {{13}, 1252, "5=Aux5|6=Aux6|7=Aux7|8=Aux8|9=None"},
        {{13}, 1408, "0=No|1=Yes"},
        {{6}, 1955, "0=Disabled|1=Enabled"},
    };
    for (const ListExpect& l : lists) {
        for (int fw : l.fws) {
            SCOPED_TRACE(testing::Message() << "register " << l.reg << ", firmware row " << fw);
            // projectFor builds the table if no earlier test has.
            const PRM_REC* r = rowAt(projectFor(fw), l.reg);
            // A register missing in that firmware row ends the case here.
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(listText(r->ValueSTR), QString::fromUtf8(l.items));
            // TOTAL must match the number of stored texts, so listText never indexes past them.
            EXPECT_EQ(r->ValueSTR.TOTAL, static_cast<int>(r->ValueSTR.STRARRAY.size()));
        }
    }
}

// Checks that the motor full-load-current range is derived from the CT value, first on fresh
// tables and then after the rating changes.
TEST(StandardTable, FullLoadCurrentRangeFollowsTheUnitRating)
{
    for (int fw : {0, 1, 13}) {
        SCOPED_TRACE(fw);
        Project& p = projectFor(fw);
        // Both motors' FLA rows get the same range from the same rating.
        for (TDependencyIndex role : {deiMotorFla, deiMotorFla2}) {
            const PRM_REC* r = p.parameters.row(p.parameters.roleRow(role));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->minimum(), fx(100)); // 200 / 2
            EXPECT_EQ(r->maximum(), fx(173)); // whole part of 200 / 1.15
            EXPECT_EQ(r->Value_Index[DefaultColumn], fx(100));
        }
        // On a fresh table, line frequency is 60 and the CT value is 200, which gives the 100 to
        // 173 range above.
        EXPECT_EQ(p.parameters.GetValue(p.parameters.roleRow(deiLineFrequency), 0), fx(60));
        EXPECT_EQ(p.parameters.GetValue(p.parameters.roleRow(deiCtValue), 0), fx(200));
    }

    // The project's own rating moves the range later on.
    Project p;
    p.selectFirmware(13);
    ParameterTable& t = p.parameters;
    // Sets the CT value to 300, then recomputes the FLA ranges from it.
    t.SetValue(t.roleRow(deiCtValue), 0, fx(300), true);
    t.ApplyMotorCurrentRanges();
    const PRM_REC* fla = t.row(t.roleRow(deiMotorFla));
    // 300 / 2 = 150 for the minimum.
    EXPECT_EQ(fla->minimum(), fx(150));
    // 300 / 1.15 = 260.87, whose whole part 260 is the maximum.
    EXPECT_EQ(fla->maximum(), fx(260));
    // After recomputing, the working FLA value reads 150, the new minimum. The earlier value of
    // 100 would lie below that minimum.
    EXPECT_EQ(t.GetValue(t.roleRow(deiMotorFla), 0), fx(150));
}

// The second-motor rows exist only from firmware row 7 up, and also in row 1, yet stay in the
// table for every firmware row.
TEST(StandardTable, SecondMotorRowsAreHiddenBeforeFirmware726)
{
    for (int fw : {0, 2, 6, 7, 13, 1}) {
        SCOPED_TRACE(fw);
        Project& p = projectFor(fw);
        // Row 1 is the exception to the ascending order. It has the rows from 7 up.
        const bool present = fw == 1 || fw >= 7;
        // Row 1 is register 1000 in every firmware row. Only whether it exists and is offered
        // changes.
        const PRM_REC* r = p.parameters.row(1);
        EXPECT_EQ(r->PRMADDR, 1000);
        EXPECT_EQ(r->SaveId, "F000");
        EXPECT_EQ(r->Title, "Motor 2 Full Load Amps (FLA)");
        EXPECT_EQ(p.parameters.ExistsInFirmware(1), present);
        EXPECT_EQ(p.parameters.Offered(1), present);
        // The second CT value follows the same rule through its role.
        EXPECT_EQ(p.parameters.ExistsInFirmware(p.parameters.roleRow(deiCt2Value)), present);
    }
}

// Checks the twelve RTD description text rows: their registers, titles, span and default text.
TEST(StandardTable, RtdDescriptionsReadBackAsText)
{
    // Default texts for RTDs 1 to 8. RTDs 9 to 12 default to empty text.
    const char* expected[] = {"STATOR PHAS A1", "STATOR PHAS A2", "STATOR PHAS B1", "STATOR PHAS B2",
                              "STATOR PHAS C1", "STATOR PHAS C2", "END BEARING",    "SHAFT BEARING",
                              "",               "",               "",               ""};
    for (int fw : {1, 13}) {
        const ParameterTable& t = projectFor(fw).parameters;
        for (int n = 0; n < 12; ++n) {
            SCOPED_TRACE(testing::Message() << "RTD " << n + 1 << ", firmware row " << fw);
            // RtdDescriptionRow holds the row numbers of the twelve descriptions, indexed 0 to 11.
            const int row = t.RtdDescriptionRow[static_cast<std::size_t>(n)];
            ASSERT_TRUE(t.validRow(row));
            // Descriptions sit 14 registers apart from 1623. For example, RTD 12 (n = 11) is at
            // register 1623 + 154 = 1777.
            EXPECT_EQ(t.row(row)->PRMADDR, 1623 + 14 * n);
            EXPECT_EQ(t.row(row)->Title, QStringLiteral("RTD #%1 Description").arg(n + 1));
            // Each description spans 8 registers: the head row plus its continuation rows.
            EXPECT_EQ(t.registerSpan(row), 8);
            EXPECT_EQ(t.GetText(row, DefaultColumn), expected[n]);
            // Column 0 holds the same text as the default column on a fresh table.
            EXPECT_EQ(t.GetText(row, 0), expected[n]);
        }
    }
    // The last register of the third input name holds a high byte only: still an empty name.
    const ParameterTable& t1 = projectFor(1).parameters;
    // Register 1873 is the head of "Name External Input #3" with firmware row 1.
    EXPECT_EQ(t1.GetText(t1.rowOfRegister(1873), 0), "");
}

// Checks that the four demand pickups store a value across two registers, low word first, and that
// 65535 in both registers reads back as off.
TEST(StandardTable, DemandPickupsSpanTwoRegistersAndKeepTheirDisabledValue)
{
    // A private Project, because this test writes values and registers.
    Project p;
    p.selectFirmware(13);
    ParameterTable& t = p.parameters;
    for (int reg : {1123, 1125, 1127, 1129}) {
        SCOPED_TRACE(reg);
        const int head = t.rowOfRegister(static_cast<std::uint16_t>(reg));
        // The continuation row comes right after the head, one register on.
        const int cont = head + 1;
        ASSERT_GT(head, 0);
        const PRM_REC* c = t.row(cont);
        EXPECT_EQ(c->PRMADDR, reg + 1);
        EXPECT_TRUE(c->IsContinuation);
        EXPECT_EQ(c->EDIT_TYPE, 23);
        // The continuation row's own range is 0 to 1.
        EXPECT_EQ(c->minimum(), 0);
        EXPECT_EQ(c->maximum(), fx(1));
        // The head counts itself and its continuation.
        EXPECT_EQ(t.registerSpan(head), 2);

        // Off by default: 65535 in both registers, read back as off.
        EXPECT_EQ(t.GetValue(head, 0), fx(65535));
        EXPECT_EQ(t.ToRegister(head, 0), 65535);
        EXPECT_EQ(t.ToRegister(cont, 0), 65535);

        // Splits 70000 across the two registers: 70000 = 1 * 65536 + 4464, so the head holds 4464
        // and the continuation holds 1.
        t.SetValue(head, 0, fx(70000), true);
        EXPECT_EQ(t.ToRegister(head, 0), 4464);
        EXPECT_EQ(t.ToRegister(cont, 0), 1);
        EXPECT_EQ(t.GetValue(head, 0), fx(70000));

        // Loading 65535 into both registers must restore the disabled value, not the sum of the
        // two words.
        t.FromRegister(head, 0, 65535);
        t.FromRegister(cont, 0, 65535);
        EXPECT_EQ(t.GetValue(head, 0), t.row(head)->DisabledValue);
        EXPECT_EQ(t.ToRegister(head, 0), 65535);
        EXPECT_EQ(t.ToRegister(cont, 0), 65535);

        // Loading 34464 and 1 gives 34464 + 1 * 65536 = 100000.
        t.FromRegister(head, 0, 34464);
        t.FromRegister(cont, 0, 1);
        EXPECT_EQ(t.GetValue(head, 0), fx(100000));
    }
}

// Every parameter role resolves to a valid row, except the listed unplayed ones. Sample roles map
// to known registers.
TEST(StandardTable, RolesResolveToTheirRows)
{
    // No row of the standard table plays these: the temperature units, frame rating and CT
    // turns belong to other catalogues, and the rest are spare.
    const std::set<int> unplayed = {deiTemperatureUnits, deiFrameRating, deiNumberOfTurnsThroughCt,
                                    deiReservedParameter2, deiReservedParameter3, deiReservedParameter4};
    // Two roles can share a row: the motor RPM and the 20 mA tach scale both map to register 1503.
    const std::pair<TDependencyIndex, int> sample[] = {
        {deiMotorFla2, 1000},          {deiMotorFla, 1001},           {deiServiceFactor, 1002},
        {DeiMaximumCurrentPower2, 1040}, {deiInitialCurrentPower2, 1038}, {deiGroundFaultLosetTripLevel, 1098},
        {deiMotorRpm, 1503},           {deiTachometerScale20mA, 1503}, {deiTachometerScale4mA, 1502},
        {deiThermostatInput4TimeDelay, 1883}, {deiCoastDownTimer, 1610}, {deiStatorPhaseA1Type, 1631},
        {deiShaftBearingType, 1729},   {deiRtd12Type, 1785},          {deiSetAccessCode, 1811},
        {deiCtValue, 1908},            {deiCt2Value, 1956},
    };
    for (int fw : {0, 1, 13, 16}) {
        SCOPED_TRACE(fw);
        const ParameterTable& t = projectFor(fw).parameters;
        // Walks the whole role range from kFirstParameterRole to kLastParameterRole inclusive, so
        // a new role must either get a row or join the unplayed set.
        for (int role = kFirstParameterRole; role <= kLastParameterRole; ++role) {
            const int row = t.roleRow(static_cast<TDependencyIndex>(role));
            // An unplayed role must give -1, and any other role must give a valid row number.
            if (unplayed.count(role))
                EXPECT_EQ(row, -1) << role;
            else
                EXPECT_TRUE(t.validRow(row)) << role;
        }
        // The sample registers are the same in firmware rows 0, 1, 13 and 16.
        for (const auto& [role, reg] : sample)
            EXPECT_EQ(t.row(t.roleRow(role))->PRMADDR, reg) << role;
    }
}

// Checks that the factory security codes are the defaults of the password and access-code rows.
TEST(StandardTable, FactoryCodesAreTheSecurityDefaults)
{
    // Compile-time range checks: level 2 uses three digits, level 3 four digits, and the access
    // code one digit from 1 to 9.
    static_assert(kFactoryLevel2Password >= 100 && kFactoryLevel2Password <= 999);
    static_assert(kFactoryLevel3Password >= 1000 && kFactoryLevel3Password <= 9999);
    static_assert(kFactoryAccessCode >= 1 && kFactoryAccessCode <= 9);
    for (int fw : {1, 13}) {
        Project& p = projectFor(fw);
        // Registers 1801 and 1802 hold the level 2 and level 3 passwords by default.
        EXPECT_EQ(rowAt(p, 1801)->Value_Index[DefaultColumn], fx(kFactoryLevel2Password));
        EXPECT_EQ(rowAt(p, 1802)->Value_Index[DefaultColumn], fx(kFactoryLevel3Password));
        // The access code is reached through its role and read from the working column.
        EXPECT_EQ(p.parameters.GetValue(p.parameters.roleRow(deiSetAccessCode), 0), fx(kFactoryAccessCode));
    }
}

// Rebuilding for another firmware row must reuse the same row records, discard user edits and
// clear the modified flag.
TEST(StandardTable, RebuildForAnotherFirmwareRefillsTheSameRowsWithItsDefaults)
{
    Project p; // first build: firmware row 0
    ParameterTable& t = p.parameters;
    ASSERT_EQ(t.count(), kStandardRows);
    // Keeps the record addresses from the first build, so the test can tell whether later builds
    // reuse those objects or allocate new ones.
    std::vector<const PRM_REC*> records;
    for (int n = 1; n <= t.count(); ++n)
        records.push_back(t.row(n));

    p.selectFirmware(13);
    const int sf = t.roleRow(deiServiceFactor);
    const int rtd1 = t.RtdDescriptionRow[0];
    const int kw = t.rowOfRegister(1123);
    // Edits a number, a text, a two-register pickup and register 1955. The last argument true lets
    // each edit mark the project modified, as checked below.
    t.SetValue(sf, 0, fx(1.2), true);
    t.SetText(rtd1, 0, "PUMP BEARING", true);
    t.SetValue(kw, 0, fx(500), true);
    t.SetValue(t.rowOfRegister(1955), 0, fx(9), true);
    EXPECT_TRUE(p.state.ProjectModified);

    // Checks that the table has the given row count, that each row is the same record as in the
    // first build, that the working and read columns equal the default, and that the modified flag
    // is clear.
    auto expectDefaults = [&](int rows) {
        ASSERT_EQ(t.count(), rows);
        for (int n = 1; n <= rows; ++n) {
            const PRM_REC* r = t.row(n);
            // A failed ASSERT here returns only from the lambda, not from the whole test.
            ASSERT_EQ(r, records[static_cast<std::size_t>(n - 1)]) << n;
            EXPECT_EQ(r->Value_Index[0], r->Value_Index[DefaultColumn]) << r->SaveId.toStdString();
            EXPECT_EQ(r->Value_Index[ReadColumn], r->Value_Index[DefaultColumn]) << r->SaveId.toStdString();
        }
        EXPECT_FALSE(p.state.ProjectModified);
    };

    // Firmware row 1 shrinks the table to 481 rows, still backed by the first 481 records of the
    // first build.
    p.selectFirmware(1);
    expectDefaults(k1000VRows);
    EXPECT_EQ(t.rowOfRegister(1955), -1);
    // The relay list of register 1253 offers 5 items with firmware row 1 and 9 with row 13.
    EXPECT_EQ(t.row(t.rowOfRegister(1253))->ValueSTR.TOTAL, 5);
    // Line voltage defaults to 1000 with firmware row 1 and 4160 with row 13.
    EXPECT_EQ(t.GetValue(t.roleRow(deiLineVoltage), 0), fx(1000));

    // Back on row 13, every edit made earlier must be gone, replaced by that firmware row's
    // defaults.
    p.selectFirmware(13);
    expectDefaults(kStandardRows);
    EXPECT_EQ(t.GetValue(sf, 0), fx(1.15));
    EXPECT_EQ(t.GetText(rtd1, 0), "STATOR PHAS A1");
    // The kW pickup returns to 65535, its off value.
    EXPECT_EQ(t.GetValue(kw, 0), fx(65535));
    // Register 1955 returns to the firmware row 13 default of 4, not the 9 written earlier.
    EXPECT_EQ(t.GetValue(t.rowOfRegister(1955), 0), fx(4));
    EXPECT_EQ(t.row(t.rowOfRegister(1253))->ValueSTR.TOTAL, 9);
    EXPECT_EQ(t.GetValue(t.roleRow(deiLineVoltage), 0), fx(4160));
    // The rebuilt table must list registers in the same row order as the shared firmware row 13
    // table.
    for (int n = 1; n <= t.count(); ++n)
        EXPECT_EQ(t.row(n)->PRMADDR, projectFor(13).parameters.row(n)->PRMADDR) << n;
}

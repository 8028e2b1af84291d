#pragma once
// The data of the standard parameter table, as the walker in standard_table.cpp reads it. The
// rows are those of firmware row 13 (the start-up default); the other firmware rows are that
// table plus the overrides below.
#include "records.h"
#include "roles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zrv::stdtable {

// Firmware-table rows in which a row exists.
enum Fw : std::uint8_t { fwAll, fwNone, fwFrom6, fwFrom7, fwOnly1, fwOnly11, fwRows12To13 };
FirmwareSet firmwareSet(Fw fw);

// The firmware row whose table leaves out the relays 5 to 8 and a few functions.
inline constexpr int kFirmwareRow1000V = 1;

// Bit mask of firmware rows a..b (b defaults to a); firmware rows go up to 16.
constexpr std::uint32_t R(int a, int b = -1)
{
    if (b < 0)
        b = a;
    std::uint32_t m = 0;
    for (int i = a; i <= b; ++i)
        m |= 1u << i;
    return m;
}

// One parameter row. Numbers are shown values; the walker turns them into fixed point.
struct RowData {
    char page;
    std::uint16_t reg;
    const char* title; // UTF-8
    std::uint8_t type;
    const char* units;
    double min, max, def, divisor;
    double step;         // types 12 and 13; 1 otherwise
    double off;          // disabled value (types 11, 13, 23); -1 when not used
    const char* offText; // its text; nullptr when not used
    TPrmListId list;
    bool advanced;
    Fw fw;
};

// One function of the relay-assignment page: three rows " 1st", " 2nd", " 3rd" from reg on.
struct RelayFunctionData {
    std::uint16_t reg;
    const char* name;
    double firstMin, firstMax, firstDef;
    Fw fw;
};

// A difference of some firmware rows from the row-13 table, by register. Unset fields keep
// the table's value.
struct Override {
    std::uint16_t reg;
    std::uint32_t rows; // firmware rows it applies to
    const char* title = nullptr;
    std::optional<double> min = {}, max = {}, def = {}, divisor = {};
    const char* units = nullptr;
    std::optional<std::uint8_t> type = {};
    std::optional<TPrmListId> list = {};
    std::optional<Fw> fw = {};
};

// Rows whose default (and for the full-load currents, range) comes from the model defaults.
enum ModelSource : std::uint8_t { msMotorFla, msLineVoltage, msLineFrequency, msUnitMaximumCurrent };
struct ModelBoundRow {
    std::uint16_t reg;
    ModelSource source;
};

struct RoleData {
    std::uint16_t reg;
    TDependencyIndex role;
};

struct RegisterRange {
    std::uint16_t first, last;
};

// Pick-list items. An item may exist only with some firmware rows.
enum ItemCondition : std::uint8_t {
    icAlways,
    icPowerRamp,    // firmware row 1 or above 4
    icCurrentRamp,  // the others
    icLowVoltageTest, // firmware row 0 or above 5
    icAuxRelays5To8,  // every firmware row but the 1000 V one
};
struct ListItemData {
    TPrmListId list;
    std::uint16_t value;
    const char* text;
    ItemCondition condition = icAlways;
};
bool itemExists(ItemCondition c, int firmwareIndex);

// --- the tables ------------------------------------------------------------------------------
extern const std::span<const RowData> kPagesAToC;          // 1000..1130
// Repeated blocks are built from a template row: its title is the part after the block's own
// name, its register is unused, its default is replaced where the block says so.

// Page D: per function the " 1st" row (range and default from the function) and two rows for
// the relays AUX5..AUX8.
extern const std::span<const RelayFunctionData> kRelayFunctions;
extern const RowData kRelayFirstTemplate;
extern const RowData kRelaySecondAndThirdTemplate;
extern const std::array<const char*, 3> kRelaySlotSuffixes;

// Page E: a fail-safe row for each relay, then a latched row for each relay.
extern const std::array<const char*, 8> kRelayNames;
inline constexpr std::uint16_t kRelayFailSafeRegister = 1400;
inline constexpr std::uint16_t kRelayLatchedRegister = 1408;
extern const RowData kRelayFailSafeTemplate;
extern const RowData kRelayLatchedTemplate;
inline constexpr int kRelayLatchedByDefault = 0; // the trip relay

extern const std::span<const RowData> kPageF;

// Page G: the curve selection, then per curve its current limit and eight voltage/time pairs.
extern const RowData kCustomCurveSelect;
extern const std::array<char, 3> kCurveLetters;
extern const std::array<std::uint16_t, 3> kCurveRegisters;
extern const RowData kCurveCurrentLimitTemplate;
extern const RowData kCurveVoltageLevelTemplate;
extern const RowData kCurveRampTimeTemplate;
extern const std::array<double, 8> kCurveVoltageLevels;

extern const std::span<const RowData> kPageH;

// Page I: three rows, twelve RTD blocks of fourteen registers (eight of description text, type,
// alarm level, trip level, three reserved), then two delays.
extern const std::span<const RowData> kPageIHead;
inline constexpr std::uint16_t kRtdFirstRegister = 1623;
inline constexpr int kRtdBlockRegisters = 14;
inline constexpr int kRtdInputs = 12;
extern const RowData kRtdDescriptionTemplate;
extern const RowData kRtdTypeTemplate;
extern const RowData kRtdAlarmTemplate;
extern const RowData kRtdTripTemplate;
extern const std::array<const char*, kRtdInputs> kRtdNames; // stem of the type, alarm and trip titles
extern const std::array<std::array<std::uint16_t, 8>, kRtdInputs> kRtdDescriptions;
extern const std::span<const RowData> kPageITail;

// Continuation rows of multi-register values.
inline constexpr int kTextRegisters = 8; // type 24
extern const std::span<const RowData> kPagesJToM;

extern const std::span<const RoleData> kRoles;
extern const std::span<const ModelBoundRow> kModelBoundRows;
extern const std::span<const Override> kFirmwareDifferences; // rows 0 and 2..16
extern const std::span<const Override> kFirmware1000V;       // row 1
extern const std::span<const RegisterRange> kOmittedIn1000V;  // besides the 2nd and 3rd relay rows
inline constexpr double kFirstRelayMaximum1000V = 4;          // relays 1 to 4 only
extern const std::span<const ListItemData> kListItems;

inline constexpr std::uint16_t kSystemClearRegister = 1071;

} // namespace zrv::stdtable

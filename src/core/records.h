/*
 * Declares the plain records that the catalogue and its screens pass around. Firmware and
 * application sets are 256-bit masks. Enumerations cover the pick lists and the display formats.
 * PRM_REC is the parameter row, with its own pick list (DESC_REC), range steps and the advanced
 * oscilloscope scaling descriptors. Smaller records hold firmware rows, inverter ranges,
 * information lines and the display fields of one parameter. The inline helpers build firmware
 * ranges, look up a pick-list value and classify edit types.
 */
#pragma once
// Record layouts of the catalogue: parameter and signal rows, pick lists, ranges, and the small
// records that the screens share.
#include "fixed.h"
#include "roles.h"

#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace zrv {

using FirmwareSet = std::bitset<256>;   // FLASHNO_INDEX: firmware-table rows in which a row exists
using ApplicationSet = std::bitset<256>; // APPLICATION_ID

// Sets bits from through to inclusive and stops at bit 255; from > to gives an empty set, e.g.
// firmwareRange(1, 9) sets nine bits.
inline FirmwareSet firmwareRange(int from, int to)
{
    FirmwareSet s;
    for (int i = from; i <= to && i < 256; ++i)
        s.set(static_cast<std::size_t>(i));
    return s;
}
// All 256 bits set.
inline FirmwareSet allFirmware() { return FirmwareSet().set(); }
// Application ids 1 to 9; firmwareRange can build it because both sets are bitset<256>.
inline ApplicationSet standardApplications() { return firmwareRange(1, 9); }

// Pick lists of the standard table; the numbering follows the list table (pliStartRamp2Type is 18).
enum TPrmListId : std::uint8_t {
    // Values are numbered implicitly from 0, so adding or moving an entry above pliStartRamp2Type
    // changes its 18 and every later number.
    pliNone = 0,
    pliAnalogOutputSelect,
    pliCurrentOverCurve,
    pliCustomAccelCurve,
    pliEnable,
    pliExternalInput3Select,
    pliExternalInput4Select,
    pliExternalInput2Type,
    pliExternalInputType,
    pliInsulationClass,
    pliKickStartType,
    pliNemaDesign,
    pliPhaseRotationDetection,
    pliRtdType,
    pliSetFrontAndLinkBaudRate,
    pliSetModbusBaudRate,
    pliStartControlMode,
    pliStartRamp1Type,
    pliStartRamp2Type,
    pliSyncBypassCloseCurrent,
    pliTachAccelTripModeSelect,
    pliTripFirst,
    pliTripSecondAndThird,
    pliYesNo,
};
// Counts pliNone too: pliYesNo is 23, giving 24 lists including the empty one.
inline constexpr int kPrmListCount = pliYesNo + 1;

enum TOscListId : std::uint8_t { oliNone, oliLastTripCause, oliLastTripPhaseOrder, oliRelayStatus, oliPFSign };
enum TTimeFormat : std::uint8_t {
    tifNone,
    tifAutomatic,
    tifAutomatic_AlwaysShowHours,
    tifAutomatic_AlwaysShowMinutes,
    tifHoursAndMinutes,
    tifMinutesAndSeconds,
};
enum TPowerFormat : std::uint8_t { pofNone, pofWatts, pofKilowatts };
enum TVexTimeUnits : std::uint8_t { vtuUsec, vtuMsec, vtuSec, vtuMin, vtuHour };
enum TAdvancedOscIndexType : std::uint8_t { aitDivisor, aitMaximum, aitMinimum, aitValue };
enum TAdvancedOscOrder : std::uint8_t {
    aooDivideThenMultiply,
    aooMaskThenShift,
    aooMultiplyThenDivide,
    aooShiftThenMask,
};
enum TInitializeEditMode : std::uint8_t { iemPrmToEdit, iemEditToPrm };
enum TDependencyTypeIndex : std::uint8_t { dtiDisabler, dtiUnits };
using TDependencies = std::array<TDependencyIndex, 2>;

struct TAdvancedOscIndex {
    TDependencyIndex Index = deiNone;
    TAdvancedOscIndexType IndexType = aitValue;
};
struct TAdvancedOscValue {
    TAdvancedOscIndex Index;
    fixed_t Value = 0;
};
struct TAdvancedOscUnits {
    TAdvancedOscIndex Index;
    QString Text;
};
struct TAdvancedOscOperations {
    TAdvancedOscOrder Order = aooDivideThenMultiply;
    TAdvancedOscValue Value1;
    TAdvancedOscValue Value2;
};
struct TAdvancedOscRange {
    TAdvancedOscValue Maximum;
    TAdvancedOscValue Minimum;
};

// A pick list. Items live in parallel vectors; TOTAL is their count.
inline constexpr int kMaxListItems = 57;
// TOTAL is set by whoever fills the vectors; indexOfValue relies on it being no larger than
// TRVALUE's size.
struct DESC_REC {
    int TOTAL = 0;
    std::vector<QString> STRARRAY;
    std::vector<std::array<bool, 5>> ENABLE_A;
    std::vector<std::uint16_t> TRVALUE;
    std::vector<QString> Ext;
    std::vector<std::int32_t> Units;

    void clear()
    {
        // TOTAL and all five vectors are reset together so that they stay parallel.
        TOTAL = 0;
        STRARRAY.clear();
        ENABLE_A.clear();
        TRVALUE.clear();
        Ext.clear();
        Units.clear();
    }
    // Position of the item with register value v, or -1.
    int indexOfValue(std::uint16_t v) const
    {
        // Linear search that returns the first match, so a repeated register value resolves to its
        // earlier item, e.g. TRVALUE {0, 5, 5} with v = 5 gives 1.
        for (int i = 0; i < TOTAL; ++i)
            if (TRVALUE[static_cast<std::size_t>(i)] == v)
                return i;
        return -1;
    }
};

struct TPrmRange {
    fixed_t Minimum = 0;
    fixed_t Maximum = 0;
    QString Ext;
};

// A divisor plus a list of ranges; PRM_REC's accessors use only the first range for minimum,
// maximum and units.
struct TPrmRangeStep {
    fixed_t Divisor = kFixedOne;
    std::vector<TPrmRange> Ranges;
};

// Each row has ten value columns; the last three (7, 8, 9) hold the read, default and edited
// values.
inline constexpr int kValueColumns = 10;
inline constexpr int ReadColumn = 7;
inline constexpr int DefaultColumn = 8;
inline constexpr int EditColumn = 9;

// ParameterFlags bits of AddParameterRow.
enum ParameterFlag : std::uint8_t {
    // Distinct bits, so any combination of them fits in the one byte.
    pfAdvanced = 1 << 0,
    pfKvaVoltage = 1 << 1,
    pfMonitorOnly = 1 << 2,
    pfKvaTotal = 1 << 3,
    pfRunning = 1 << 4,
};

struct PRM_REC {
    std::int32_t Index = 0;
    std::uint8_t SHT = 0;
    std::uint16_t Num = 0;
    QChar Menu;
    QChar Menu_Sub;
    std::uint16_t PRMNUM = 0;
    std::uint16_t PRMADDR = 0;
    DESC_REC ValueSTR;
    QString PARAMETER_ID;
    QString Title;
    QString TitleDef;
    std::array<fixed_t, kValueColumns> Value_Index{};
    TPrmRangeStep Range_Step;
    std::array<bool, 5> Visible_M1{};
    std::uint8_t EDIT_TYPE = 0;
    std::uint8_t HELP_TYPE = 0;
    FirmwareSet FLASHNO_INDEX;
    bool RUNNING = false;
    bool KVA_TOTAL = false;
    bool KVA_VOLTAGE = false;
    bool MONITOR_ONLY = false;
    std::int32_t ADVANCED = 0;
    ApplicationSet APPLICATION_ID;
    std::int32_t ENGINEERING = 0;
    fixed_t StepSize = kFixedOne;
    // Defaults to minus one in fixed point, shown as "Off"; typeHasDisabledValue tells which edit
    // types use it.
    fixed_t DisabledValue = -kFixedOne;
    QString DisabledText = QStringLiteral("Off");
    bool IsContinuation = false;
    std::uint16_t Mask = 0;
    std::uint8_t Shift = 0;
    QString SaveId;
    TOscListId OscListId = oliNone;
    TPrmListId PrmListId = pliNone;
    fixed_t DemoModeBase = 0;
    std::uint8_t DemoModeRange = 0;
    // Both slots start as deiNone; TDependencyTypeIndex names the slots, dtiDisabler 0 and
    // dtiUnits 1.
    TDependencies Dependencies{deiNone, deiNone};
    std::int32_t LegacyIndex = -1;
    TTimeFormat TimeFormat = tifNone;
    TVexTimeUnits AutomaticTimeUnits = vtuSec;
    TPowerFormat PowerFormat = pofNone;
    TAdvancedOscOperations AdvancedOscOperations;
    TAdvancedOscValue AdvancedOscPrecision;
    TAdvancedOscRange AdvancedOscRange;
    TAdvancedOscUnits AdvancedOscUnits;
    std::int32_t intTreeMainIndex = 0;
    bool Refresh_Prm = false;

    // First range entry; every built row has one.
    const TPrmRange& range() const { return Range_Step.Ranges.front(); }
    fixed_t minimum() const { return Range_Step.Ranges.empty() ? 0 : Range_Step.Ranges.front().Minimum; }
    fixed_t maximum() const { return Range_Step.Ranges.empty() ? 0 : Range_Step.Ranges.front().Maximum; }
    QString units() const { return Range_Step.Ranges.empty() ? QString() : Range_Step.Ranges.front().Ext; }
};

// Edit types that carry a disabled value.
inline bool typeHasDisabledValue(int editType)
{
    // Type 23 is in this set and also in the multi-register set below.
    return editType == 10 || editType == 11 || editType == 13 || editType == 23 || editType == 30;
}
inline bool typeIsMultiRegister(int editType) { return editType == 23 || editType == 25; }

struct FLASH_REC {
    std::uint8_t Num = 0;
    std::int32_t FlashNum = 0;
    QString FlashStr;
    QString FlashVersionDisplay;
    std::int32_t FlashDivider = 0;
    QString strControlboardVersion;
    bool boolUnit1500V = false;
};

struct TInvNum {
    std::int32_t Maximum = 0;
    std::int32_t Minimum = 0;
};

struct INVERTER_REC {
    std::uint8_t Num = 0;
    TInvNum InvNum;
    QString InvStr;
    QString InvStrDisp;
};

struct INFO_REC {
    QString LINE;
};

struct STAT_REC {
    bool NODE_ID = false;
    std::int32_t SREV = 0;
    QString STR1;
};

struct TLinkTableValue {
    QString Identifier;
    QString Name;
    QString Description;
};

struct TLegacyIndexToNum {
    std::int32_t LegacyIndex = -1;
    std::int32_t Num = 0;
};

struct TExternalDocument {
    QString Title;
    QString FileName;
};

// Mixes text and numbers: the value, units and limits are kept as strings, while the actual value
// and multiplier are doubles.
struct parameter_info {
    QString Prm_Number;
    QString Prm_Title;
    QString Prm_Addr;
    std::int32_t Prm_Display = 0;
    QString Prm_Value;
    QString Prm_Info;
    QString Prm_Unit;
    QString Prm_Unit_wSp;
    QString Prm_Actual_Value;
    std::int32_t Prm_Select_Index = 0;
    QString Prm_Search_Str;
    QString strMinValue;
    QString strMaxValue;
    std::int32_t Number_of_Digits = 0;
    double PrmRealActualValue = 0;
    double Prm_Multiplier = 0;
};

} // namespace zrv

#pragma once
// SignalTable: the starter's live and recorded measurements from register 2000 (currents, voltages,
// RTD temperatures, protection timers, relays, the last trip, power figures), their conversion from
// register words, limits, units and value texts, the register blocks in which they are read, the
// full-scale values they are scaled against, and the reach of any signal or parameter by its role.
#include "number_format.h"
#include "parameter_table.h"

#include <QChar>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zrv {

class Prompter;

inline constexpr int kMaxSignalRows = 99;
inline constexpr int kSignalBlockCount = 7;
inline constexpr int kScalingSlots = 6;
inline constexpr int kRatingRoleCount = kLastRatingRole - kFirstRatingRole + 1; // 10
inline constexpr int kSignalRoleCount = kLastSignalRole - kFirstSignalRole + 1; // 93
inline constexpr std::uint16_t kSignalBaseRegister = 2000;
inline constexpr std::uint16_t kEventLogBaseRegister = 2916; // "Event Entry #1: Year"

// Signal classes: the EDIT_TYPE of a signal row.
enum SignalClass : std::uint8_t {
    scNotUsed = 0,
    scCurrent = 3,
    scFrequency = 4,
    scVoltage = 6,
    scValueList = 20,
    scMultiRegisterNumber = 22,
    scTemperature = 30,
    scAnalogInput1 = 31,
    scAnalogInput2 = 32,
    scTime = 33,
    scMultiRegisterTime = 34,
    scPower = 35,
    scAdvanced = 50,
};

// The kinds of row the builder adds; each fixes the class and the settings that go with it.
enum class SignalKind : std::uint8_t {
    Placeholder,         // class 0, "NOT USED"; shares its register with the next row
    Advanced,            // class 50: arithmetic, limits, decimals and units from the TAdvancedOsc records
    Plain,               // the class given in signalClass (3, 4, 6, 20, 31, 32) with range, divisor, mask, shift
    TwoRegisterNumber,   // class 22, one row per word
    Power,               // class 35, one row per word
    Time,                // class 33, one register
    TwoRegisterTime,     // class 34, one row per word
    Temperature,         // class 30
};

// One signal as the builder takes it. Multi-register kinds add their continuation rows themselves.
struct SignalRowSpec {
    SignalKind kind = SignalKind::Advanced;
    QString title;
    QString saveId;
    std::int32_t legacyIndex = -1;
    std::vector<TDependencyIndex> roles;
    bool monitorOnly = false;
    bool sharesRegister = false; // the next row reads the same register
    TDependencyIndex disabler = deiNone;
    TDependencyIndex unitsRole = deiNone;
    TOscListId list = oliNone;
    QString units;

    // Advanced rows.
    TAdvancedOscOperations operations{aooDivideThenMultiply, {{}, kFixedOne}, {{}, kFixedOne}};
    TAdvancedOscValue precision;
    TAdvancedOscRange range;

    // Plain rows: the class; plain and two-register number rows: the limits of the (first) word.
    std::uint8_t signalClass = scNotUsed;
    fixed_t minimum = 0;
    fixed_t maximum = 0;
    fixed_t secondWordMaximum = 0; // two-register numbers
    fixed_t divisor = kFixedOne;
    std::uint16_t mask = 0;
    std::uint8_t shift = 0;
    // Plain rows: defaults of control modes 1..4 other than the minimum.
    std::optional<std::array<fixed_t, 4>> defaults;
    // Temperature rows: further units entries after "°C", chosen by the temperature units parameter.
    std::vector<TPrmRange> extraRanges;

    // Demonstration: percent deviation and base; unset means the kind's own default.
    std::optional<int> demoRange;
    std::optional<fixed_t> demoBase;

    TTimeFormat timeFormat = tifNone;
    TVexTimeUnits timeUnits = vtuSec;
    TPowerFormat powerFormat = pofNone;
};

// A group of consecutive rows read with one register request.
struct SignalBlock {
    int FirstRow = 0;
    int LastRow = 0;
    std::uint16_t FirstRegister = 0; // lowest and highest PRMADDR of its rows
    std::uint16_t LastRegister = 0;
    bool contains(int row) const { return FirstRow > 0 && row >= FirstRow && row <= LastRow; }
    int registerCount() const { return FirstRow > 0 ? LastRegister - FirstRegister + 1 : 0; }
};

// One item of a signal selector: the title shown and the row it stands for.
struct SignalChoice {
    QString text;
    int row = 0;
};
using SignalPickList = std::vector<SignalChoice>;

// Draws an integer from 0 to bound - 1 (bound >= 1), like the program's shared generator.
using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;

class SignalTable {
public:
    SignalTable(ProjectState& state, const ProgramFlags& flags, ParameterTable& parameters);

    // --- building ----------------------------------------------------------------------------
    // Builds (refill false: allocates 99 rows) or refills the standard table in place, with the
    // role map, the blocks and EventLogBase. Throws CatalogueBuildError on a failed check.
    void BuildSignalTable(bool refill);
    // (Re)builds the value-text list of every list-valued row.
    void BuildSignalLists(bool refill);
    // Base of the voltage demonstration values (the model's line-voltage default); used by the
    // next build.
    void setLineVoltageDefault(fixed_t v) { m_lineVoltageDefault = v; }

    // The builder the standard table is walked through; public so that other tables (and tests)
    // go through the same checks.
    void beginBuild(bool refill);
    // Adds the row(s) of one signal at the register counter; returns the first row number.
    int AddSignalRow(bool refill, const SignalRowSpec& spec);
    // Named registers that are not signals: the counter moves on without a row.
    void SkipRegisters(const QString& title, int count = 1);
    void SetRegisterCounter(std::uint16_t address) { m_registerCounter = address; }
    // A block starts at address (the counter moves there) and ends after the last row added.
    void BeginSignalBlock(std::uint16_t address, bool lastTripBlock = false);
    void EndSignalBlock();
    // Skips "Event Entry #1: Year" at 2916 and records it as EventLogBase.
    void endBuild();
    // Adds an item to a list-valued row; 0xFFFF means the previous value + 1. Items outside the
    // row's range are left out.
    void AddSignalListItem(int row, const QString& text, std::uint16_t value = 0xFFFF);
    std::uint16_t registerCounter() const { return m_registerCounter; }

    // --- rows --------------------------------------------------------------------------------
    int count() const { return m_count; }
    bool validRow(int n) const { return n >= 1 && n <= m_count; }
    const PRM_REC* row(int n) const { return validRow(n) ? &m_rows[static_cast<std::size_t>(n - 1)] : nullptr; }
    PRM_REC* row(int n) { return validRow(n) ? &m_rows[static_cast<std::size_t>(n - 1)] : nullptr; }
    // Row that carries a signal role (1..93), or -1.
    int roleRow(TDependencyIndex role) const;
    // The signal roles the row carries (the role map's view of it).
    std::vector<TDependencyIndex> rolesOfRow(int n) const;
    // The row a monitor or trend file names by its identifier: the first row whose SaveId equals
    // it without regard to case, where an identifier of one or two characters that does not
    // begin with a letter is an older file's number, a LegacyIndex of 0 or more ("12"). 0 when
    // nothing matches: junk such as "-1" or "xx" selects no signal.
    int rowOfFileIdentifier(const QString& id) const;
    // Rows whose register is address, in table order (several rows may share one register).
    std::vector<int> rowsAtRegister(std::uint16_t address) const;

    static bool isListValued(const PRM_REC& r);
    static bool isMultiRegister(const PRM_REC& r);
    bool isListValued(int n) const { return validRow(n) && isListValued(*row(n)); }
    bool isMultiRegister(int n) const { return validRow(n) && isMultiRegister(*row(n)); }
    // Number of registers the row's value spans (1 + its continuation rows); 0 for no row.
    int registerSpan(int n) const;

    // --- blocks and event log ----------------------------------------------------------------
    // Block b (1..7), or nullptr when the table has no such block.
    const SignalBlock* signalBlock(int b) const;
    int signalBlockCount() const { return m_blockCount; }
    // Bit b (1..7) set for every block that holds the row.
    int blockMaskOfRow(int n) const;
    // Number of the last-trip block, 0 when the table has none.
    int LastTripBlock() const { return m_lastTripBlock; }
    std::uint16_t EventLogBase() const { return m_eventLogBase; }

    // --- rating basis ------------------------------------------------------------------------
    // Every lookup normalises the slot: 0 is 1, above 6 is 6.
    static int normalisedSlot(int slot) { return slot < 1 ? 1 : (slot > kScalingSlots ? kScalingSlots : slot); }
    std::uint8_t ScalingSlot = 1;
    // Value of a rating role (Max_AIn1 .. Scaling_Hz) in the current slot; 0 for other roles.
    fixed_t RatingBasis(TDependencyIndex role) const { return RatingBasisValue(ScalingSlot, role); }
    fixed_t RatingBasisValue(int slot, TDependencyIndex role) const;
    void SetRatingBasisValue(int slot, TDependencyIndex role, fixed_t value);
    // Copies every entry of slot from into slot to.
    void CopyRatingBasis(int from, int to);

    // --- values ------------------------------------------------------------------------------
    // Converts a register word by the row's class and stores the value in ReadColumn.
    void StoreSignalRegister(int n, std::uint16_t word);
    // Stores the words of a block read from firstRegister into every row whose register lies in
    // the words read (rows sharing a register each get the same word).
    void StoreRegisters(std::uint16_t firstRegister, const std::vector<std::uint16_t>& words);
    // Stores a value; multi-register rows split Trunc(v) into their words.
    void StoreSignalValue(int n, fixed_t v);
    // The value (simulated and stored first when demo is set).
    fixed_t SignalValue(int n, bool demo);
    fixed_t SignalDivisor(int n) const;
    fixed_t SignalMinimum(int n) const;
    fixed_t SignalMaximum(int n) const;
    int SignalDecimals(int n) const;
    QString SignalUnitsText(int n, bool demo);
    QString SignalValueText(int n, bool demo);
    // The value as shown: time classes as times, every other class as a number with its decimals.
    QString FormatSignalValue(int n, bool demo);
    // Text of the list item whose value equals v, empty when none does (or no list).
    QString SignalListText(int n, fixed_t v) const;
    fixed_t EvaluateOscValue(const TAdvancedOscValue& v, bool demo);
    fixed_t EvaluateOscValue(const TAdvancedOscValue& v) const; // without simulation

    // --- selection ---------------------------------------------------------------------------
    // The order signals are offered in; rebuilt by FillSignalSelectors.
    std::vector<TLegacyIndexToNum> LegacyOrder;
    void BuildLegacyOrder();
    // Signals offered for selection (monitor, trend recorder), in the selection order.
    SignalPickList SelectableSignals(bool listsAllowed);
    // Clears each list and adds the offered signals to it; shows "No signals are available." when
    // nothing was added. Returns the number of items added over all lists.
    int FillSignalSelectors(const std::vector<SignalPickList*>& lists, bool listsAllowed, Prompter* prompter);

    // --- by role -----------------------------------------------------------------------------
    // Signal roles go to the signal operation (with demo), parameter roles to the parameter in
    // column; any other role (or one without a row) gives 0, empty text or false.
    fixed_t RoleValue(TDependencyIndex role, bool demo, int column);
    QString RoleValueText(TDependencyIndex role, bool demo, int column);
    QString RoleUnitsText(TDependencyIndex role, bool demo, int column);
    void RoleStoreRegister(TDependencyIndex role, std::uint16_t word, int column);
    bool RoleValueEquals(TDependencyIndex role, fixed_t value, int column) const;

    // --- presentation settings ---------------------------------------------------------------
    // Numbers are shown in the user's screen format unless a format is set here.
    void setNumberFormat(const NumberFormat& f) { m_numberFormat = f; }
    const NumberFormat& numberFormat() const { return m_numberFormat ? *m_numberFormat : ScreenNumberFormat(); }

    // Parameter texts for the parameter roles. The editing layer installs its own presentation;
    // without one the plain rules apply (disabled text, text values, times of day, numbers).
    struct ParameterPresenter {
        std::function<QString(int row, int column)> valueText;
        std::function<QString(int row, int column)> unitsText;
    };
    void setParameterPresenter(ParameterPresenter p) { m_presenter = std::move(p); }

    // Demonstration values draw from this source; tests install a seeded one.
    void setRandomSource(RandomSource source);
    static RandomSource seededRandomSource(std::uint32_t seed);

    ProjectState& state() { return m_state; }
    const ParameterTable& parameters() const { return m_parameters; }

private:
    [[noreturn]] void fail(const QString& text) const;
    PRM_REC& nextRow(bool refill);
    void finishRow(PRM_REC& r, const std::vector<TDependencyIndex>& roles, bool advanceRegister);
    void check(const PRM_REC& r) const;
    void simulate(int n);
    fixed_t evaluate(const TAdvancedOscValue& v, bool demo, int depth);
    fixed_t evaluateConst(const TAdvancedOscValue& v, int depth) const;
    fixed_t signalMaximum(int n, int depth) const;
    fixed_t signalMinimum(int n, int depth) const;
    fixed_t combinedWords(int n, int column) const;
    fixed_t combinedLimit(int n, bool maximum) const;
    int temperatureUnitsPosition(int column) const;
    QString parameterValueText(int row, int column) const;
    QString parameterUnitsText(int row, int column) const;
    std::uint32_t random(std::uint32_t bound);

    ProjectState& m_state;
    const ProgramFlags& m_flags;
    ParameterTable& m_parameters;
    std::vector<PRM_REC> m_rows; // allocated records; the first m_count are the table
    int m_count = 0;
    int m_rowCounter = 0;
    std::uint16_t m_registerCounter = kSignalBaseRegister;
    std::array<int, kSignalRoleCount> m_roleMap{};
    std::array<SignalBlock, kSignalBlockCount> m_blocks{};
    int m_blockCounter = 1;
    int m_blockCount = 0;
    int m_openBlock = 0;
    int m_lastTripBlock = 0;
    bool m_openBlockIsLastTrip = false;
    std::uint16_t m_eventLogBase = kEventLogBaseRegister;
    std::array<std::array<fixed_t, kRatingRoleCount>, kScalingSlots> m_ratingBasis{};
    fixed_t m_lineVoltageDefault = fx(4160);
    int m_listLastValue = -1;
    int m_listRow = 0;
    int m_unitsDepth = 0;
    std::optional<NumberFormat> m_numberFormat;
    ParameterPresenter m_presenter;
    RandomSource m_random;
};

// Event text of an event-history record (type word and code word). Trip and alarm codes follow
// the list of the selected firmware row: rows above 5 know "Low Control Voltage" at 43.
QString EventText(int firmwareRow, std::uint16_t type, std::uint16_t code);

// The name of a role as the code spells it ("deiPhaseACurrent", "Max_Curr"), for listings.
QString DependencyName(TDependencyIndex role);

} // namespace zrv

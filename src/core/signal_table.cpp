/*
 * Builds and serves the table of monitored signals. BuildSignalTable walks a fixed list of signal
 * lines and turns each into one row per register word, giving rows their register addresses in
 * order and grouping them into read blocks; BuildSignalLists then attaches value-text lists to
 * list-valued rows. At run time StoreRegisters and StoreSignalRegister decode raw 16-bit words
 * into fixed-point values in the read column, and SignalValue, the text and unit functions and the
 * Role functions read them back, optionally through a demonstration simulator. Rows, the
 * role-to-row map, blocks and rating bases are shared state that a build resets, so a build must
 * come before any read. Limits and operands of advanced rows are evaluated when asked for, through
 * roles that may point at other signals or at the parameter table.
 */
#include "signal_table.h"

#include "errors.h"
#include "prompter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

namespace zrv {

namespace {

// ---------------------------------------------------------------------------------------------
// The standard signal table as data: one line per signal (multi-register signals add their
// continuation rows), plus the block boundaries and the named registers that are not signals.

struct SignalLine {
    // Row lines become table rows; Skip moves the register counter by count without a row; Block
    // and EndBlock bracket a read block. Fields other than spec matter only for their own op.
    enum Op : std::uint8_t { Row, Skip, Block, EndBlock } op = Row;
    SignalRowSpec spec;
    std::uint16_t address = 0; // Block: first register
    bool lastTrip = false;     // Block: the last-trip block
    int count = 1;             // Skip: registers skipped
    bool lineVoltageDemo = false; // the demonstration base is the model's line voltage

    // Each builder returns the line itself, so a table entry chains its settings in one
    // expression.
    SignalLine& id(const char* saveId, int legacy)
    {
        spec.saveId = QString::fromUtf8(saveId);
        spec.legacyIndex = legacy;
        return *this;
    }
    SignalLine& roles(std::initializer_list<TDependencyIndex> r)
    {
        spec.roles.assign(r);
        return *this;
    }
    SignalLine& mo()
    {
        spec.monitorOnly = true;
        return *this;
    }
    SignalLine& shared()
    {
        spec.sharesRegister = true;
        return *this;
    }
    // value ÷ n with the given decimals.
    SignalLine& divide(double n, int decimals = 0)
    {
        // Advanced arithmetic: divide by n, then multiply by one, shown with the given decimals.
        // With divide(10, 1) a word of 600 stores 60.0 and shows one decimal.
        spec.operations = {aooDivideThenMultiply, {{}, fx(n)}, {{}, kFixedOne}};
        spec.precision = {{}, fx(decimals)};
        return *this;
    }
    SignalLine& shiftMask(int shift, int mask)
    {
        // Advanced bit arithmetic: shift first, then mask. Relay #3 uses shiftMask(2, 1), so a
        // word of 5 (binary 101) stores (5 >> 2) & 1 = 1.
        spec.operations = {aooShiftThenMask, {{}, fx(shift)}, {{}, fx(mask)}};
        return *this;
    }
    SignalLine& limits(double mn, double mx)
    {
        // Constant limits: both operands carry no role, so evaluating them yields the stored
        // numbers.
        spec.range = {{{}, fx(mx)}, {{}, fx(mn)}};
        return *this;
    }
    SignalLine& limits(double mn, TDependencyIndex mx)
    {
        // The maximum follows a role's value when it is evaluated. AddSignalRow gives such a row a
        // static maximum of 0, and the live limit comes from signalMaximum through evaluateConst.
        spec.range = {{{mx, aitValue}, 0}, {{}, fx(mn)}};
        return *this;
    }
    SignalLine& words(double firstMax, double secondMax)
    {
        // Limits of the first and second word of a two-register number.
        spec.maximum = fx(firstMax);
        spec.secondWordMaximum = fx(secondMax);
        return *this;
    }
    SignalLine& units(const char* u)
    {
        spec.units = QString::fromUtf8(u);
        return *this;
    }
    SignalLine& demo(int range, double base)
    {
        spec.demoRange = range;
        spec.demoBase = fx(base);
        return *this;
    }
    SignalLine& demoLineVoltage(int range)
    {
        spec.demoRange = range;
        // The base is filled in from m_lineVoltageDefault when the table is built, so it follows
        // the model chosen at that time.
        lineVoltageDemo = true;
        return *this;
    }
    SignalLine& list(TOscListId l)
    {
        spec.list = l;
        return *this;
    }
    SignalLine& disabler(TDependencyIndex d)
    {
        spec.disabler = d;
        return *this;
    }
    SignalLine& time(TTimeFormat f, TVexTimeUnits u)
    {
        spec.timeFormat = f;
        spec.timeUnits = u;
        return *this;
    }
    SignalLine& power(TPowerFormat f)
    {
        spec.powerFormat = f;
        return *this;
    }
};

// Starts a line of the given kind and title; every other field keeps its default until a builder
// sets it.
SignalLine line(SignalKind kind, const char* title)
{
    SignalLine l;
    l.spec.kind = kind;
    l.spec.title = QString::fromUtf8(title);
    return l;
}
SignalLine placeholder() { return line(SignalKind::Placeholder, "NOT USED"); }
SignalLine adv(const char* title) { return line(SignalKind::Advanced, title); }
SignalLine temp(const char* title) { return line(SignalKind::Temperature, title).units("°C"); }
SignalLine time1(const char* title) { return line(SignalKind::Time, title); }
SignalLine time2(const char* title) { return line(SignalKind::TwoRegisterTime, title); }
SignalLine number2(const char* title) { return line(SignalKind::TwoRegisterNumber, title); }
SignalLine power2(const char* title) { return line(SignalKind::Power, title); }
// No row is made: the title only names the gap, and count registers are passed over.
SignalLine skip(const char* title, int count = 1)
{
    SignalLine l = line(SignalKind::Placeholder, title);
    l.op = SignalLine::Skip;
    l.count = count;
    return l;
}
// Starts a read block whose first row reads from address; the last-trip flag marks the block that
// holds the last-trip signals.
SignalLine block(std::uint16_t address, bool lastTrip = false)
{
    SignalLine l;
    l.op = SignalLine::Block;
    l.address = address;
    l.lastTrip = lastTrip;
    return l;
}
SignalLine endBlock()
{
    SignalLine l;
    l.op = SignalLine::EndBlock;
    return l;
}

constexpr auto kMin = tifAutomatic_AlwaysShowMinutes;

const std::vector<SignalLine>& standardSignals()
{
    // Order is meaningful: row numbers and register addresses follow position. Inside block 2100,
    // Firmware Rev takes 2100, the two one-word times 2101 and 2102, and the eight two-word times
    // 2103 to 2118. Relay Status and Relay #1 to #8 all share 2119 and pick their bit with
    // shiftMask, and Power Status, which does not share, moves the counter on to 2120. The table
    // is built on first use and kept.
    static const std::vector<SignalLine> t = {
        placeholder().id("NotUsd", 0).shared(),
        block(2000),
        adv("Phase A Current (IphaseA)").id("PhsACur", 1).roles({deiDemoMode1, deiPhaseACurrent}).divide(1).limits(0, Max_Curr).units("A").demo(10, 65535),
        adv("Phase B Current (IphaseB)").id("PhsBCur", 2).roles({deiDemoMode2, deiPhaseBCurrent}).divide(1).limits(0, Max_Curr).units("A").demo(10, 65535),
        adv("Phase C Current (IphaseC)").id("PhsCCur", 3).roles({deiDemoMode3, deiPhaseCCurrent}).divide(1).limits(0, Max_Curr).units("A").demo(10, 65535),
        adv("Ground Fault Current (IGFault)").id("GndFltCur", 4).roles({deiGroundFaultCurrent}).divide(100, 2).limits(0, Max_Curr).units("A").demo(10, 0.5),
        adv("Phase A Voltage (Vab)").id("PhsAVlt", 5).roles({deiPhaseAVoltage}).divide(1).limits(0, Max_Volt).units("V").demoLineVoltage(5),
        adv("Phase B Voltage (Vbc)").id("PhsBVlt", 6).roles({deiPhaseBVoltage}).divide(1).limits(0, Max_Volt).units("V").demoLineVoltage(5),
        adv("Phase C Voltage (Vca)").id("PhsCVlt", 7).roles({deiPhaseCVoltage}).divide(1).limits(0, Max_Volt).units("V").demoLineVoltage(5),
        adv("Average Current (Iavg)").id("AvgCur", 8).roles({deiAverageCurrent}).divide(1).limits(0, Max_Curr).units("A").demo(10, 65535),
        adv("Average Voltage (Vavg)").id("AvgVlt", 9).roles({deiAverageVoltage}).divide(1).limits(0, Max_Volt).units("V").demoLineVoltage(5),
        adv("Motor Load % of FLA").id("MtrLodPrcFla", 10).roles({deiMotorLoadPercentOfFla}).divide(1).limits(0, 100).units("%").demo(10, 65535),
        endBlock(),
        block(2050),
        temp("Max Temp Since Clear RTD #1").roles({deiMaxTempSinceClearRtd1}).mo().disabler(deiStatorPhaseA1Type),
        temp("Max Temp Since Clear RTD #2").roles({deiMaxTempSinceClearRtd2}).mo().disabler(deiStatorPhaseA2Type),
        temp("Max Temp Since Clear RTD #3").roles({deiMaxTempSinceClearRtd3}).mo().disabler(deiStatorPhaseB1Type),
        temp("Max Temp Since Clear RTD #4").roles({deiMaxTempSinceClearRtd4}).mo().disabler(deiStatorPhaseB2Type),
        temp("Max Temp Since Clear RTD #5").roles({deiMaxTempSinceClearRtd5}).mo().disabler(deiStatorPhaseC1Type),
        temp("Max Temp Since Clear RTD #6").roles({deiMaxTempSinceClearRtd6}).mo().disabler(deiStatorPhaseC2Type),
        temp("Max Temp Since Clear RTD #7").roles({deiMaxTempSinceClearRtd7}).mo().disabler(deiEndBearingType),
        temp("Max Temp Since Clear RTD #8").roles({deiMaxTempSinceClearRtd8}).mo().disabler(deiShaftBearingType),
        temp("Max Temp Since Clear RTD #9").roles({deiMaxTempSinceClearRtd9}).mo().disabler(deiRtd9Type),
        temp("Max Temp Since Clear RTD #10").roles({deiMaxTempSinceClearRtd10}).mo().disabler(deiRtd10Type),
        temp("Max Temp Since Clear RTD #11").roles({deiMaxTempSinceClearRtd11}).mo().disabler(deiRtd11Type),
        temp("Max Temp Since Clear RTD #12").roles({deiMaxTempSinceClearRtd12}).mo().disabler(deiRtd12Type),
        temp("RTD #1 (Temp)").id("StaPhsA1Rtd1Temp", 11).roles({deiStatorPhaseA1Rtd1Temp}),
        temp("RTD #2 (Temp)").id("StaPhsA1Rtd2Temp", 12).roles({deiStatorPhaseA1Rtd2Temp}),
        temp("RTD #3 (Temp)").id("StaPhsA1Rtd3Temp", 13).roles({deiStatorPhaseA1Rtd3Temp}),
        temp("RTD #4 (Temp)").id("StaPhsA1Rtd4Temp", 14).roles({deiStatorPhaseA1Rtd4Temp}),
        temp("RTD #5 (Temp)").id("StaPhsA1Rtd5Temp", 15).roles({deiStatorPhaseA1Rtd5Temp}),
        temp("RTD #6 (Temp)").id("StaPhsA1Rtd6Temp", 16).roles({deiStatorPhaseA1Rtd6Temp}),
        temp("RTD #7 (Temp)").id("StaPhsA1Rtd7Temp", 17).roles({deiStatorPhaseA1Rtd7Temp}),
        temp("RTD #8 (Temp)").id("StaPhsA1Rtd8Temp", 18).roles({deiStatorPhaseA1Rtd8Temp}),
        temp("RTD #9 (Temp)").id("StaPhsA1Rtd9Temp", 19).roles({deiStatorPhaseA1Rtd9Temp}),
        temp("RTD #10 (Temp)").id("StaPhsA1Rtd10Temp", 20).roles({deiStatorPhaseA1Rtd10Temp}),
        temp("RTD #11 (Temp)").id("StaPhsA1Rtd11Temp", 21).roles({deiStatorPhaseA1Rtd11Temp}),
        temp("RTD #12 (Temp)").id("StaPhsA1Rtd12Temp", 22).roles({deiStatorPhaseA1Rtd12Temp}),
        skip("Measured Run Cool Time"),
        skip("Measured Stop Cool Time"),
        adv("Hottest Stator RTD#").roles({deiHottestStatorRtd}).divide(1).limits(1, 12).mo(),
        temp("Hottest Stator RTD Temperature").id("HotStaRtdTemp", 23).roles({deiHottestStatorRtdTemperature}),
        adv("Hottest Non-Stator RTD#").roles({deiHottestNonStatorRtd}).divide(1).limits(1, 12).mo(),
        temp("Hottest Non-Stator RTD Temp").id("HotNonStaRtdTemp", 24).roles({deiHottestNonStatorRtdTemp}),
        endBlock(),
        block(2100),
        adv("Firmware Rev.").roles({deiFirmwareRev}).divide(1).limits(0, 65535).mo(),
        time1("O/L Time Left to Trip").roles({deiOlTimeLeftToTrip}).time(kMin, vtuSec).mo(),
        time1("Therm Inh Time Left").roles({deiThermInhTimeLeft}).time(kMin, vtuMin).mo(),
        time2("Coast Down Timer Time Left").roles({deiCoastDownTimerTimeLeft}).time(kMin, vtuMsec).mo().disabler(deiCoastDownTimer),
        time2("Time Between Starts Time").roles({deiTimeBetweenStartsTimeOsc}).time(kMin, vtuMsec).mo().disabler(deiTimeBetweenStartsTime),
        time2("Starts Per Hour Time #0").roles({deiStartsPerHourTime0}).time(kMin, vtuMin).mo().disabler(deiNumberOfStartsPerHour),
        time2("Starts Per Hour Time #1").roles({deiStartsPerHourTime1}).time(kMin, vtuMin).mo(),
        time2("Starts Per Hour Time #2").roles({deiStartsPerHourTime2}).time(kMin, vtuMin).mo(),
        time2("Starts Per Hour Time #3").roles({deiStartsPerHourTime3}).time(kMin, vtuMin).mo(),
        time2("Starts Per Hour Time #4").roles({deiStartsPerHourTime4}).time(kMin, vtuMin).mo(),
        time2("Starts Per Hour Time #5").roles({deiStartsPerHourTime5}).time(kMin, vtuMin).mo(),
        adv("Relay Status").roles({deiRelayStatus}).divide(1).limits(0, 511).mo().demo(0, 256).shared(),
        adv("Relay #1").id("Rly1Sta", 25).roles({deiRelay1Status}).shiftMask(0, 1).limits(0, 1).list(oliRelayStatus).demo(0, 1).shared(),
        adv("Relay #2").id("Rly2Sta", 26).roles({deiRelay2Status}).shiftMask(1, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Relay #3").id("Rly3Sta", 27).roles({deiRelay3Status}).shiftMask(2, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Relay #4").id("Rly4Sta", 28).roles({deiRelay4Status}).shiftMask(3, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Relay #5").id("Rly5Sta", 29).roles({deiRelay5Status}).shiftMask(4, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Relay #6").id("Rly6Sta", 30).roles({deiRelay6Status}).shiftMask(5, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Relay #7").id("Rly7Sta", 31).roles({deiRelay7Status}).shiftMask(6, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Relay #8").id("Rly8Sta", 32).roles({deiRelay8Status}).shiftMask(7, 1).limits(0, 1).list(oliRelayStatus).shared(),
        adv("Power Status").roles({deiPowerStatus}).shiftMask(8, 1).limits(0, 1).mo().list(oliRelayStatus).demo(0, 1),
        endBlock(),
        block(2150, true),
        adv("Last Trip Cause").roles({deiLastTripCause}).divide(1).limits(0, 56).mo().list(oliLastTripCause),
        adv("Last Trip Value").roles({deiLastTripValue}).divide(1).limits(0, 65535).units("A").mo(),
        adv("Last Trip Iphase A").roles({deiLastTripIPhaseA}).divide(1).limits(0, 65535).units("A").mo(),
        adv("Last Trip Iphase B").roles({deiLastTripIPhaseB}).divide(1).limits(0, 65535).units("A").mo(),
        adv("Last Trip Iphase C").roles({deiLastTripIPhaseC}).divide(1).limits(0, 65535).units("A").mo(),
        adv("Last Trip GF").roles({deiLastTripGf}).divide(100, 2).limits(0, 65535).units("A").mo(),
        adv("Last Trip Vphase A").roles({deiLastTripVPhaseA}).divide(1).limits(0, 65535).units("V").mo(),
        adv("Last Trip Vphase B").roles({deiLastTripVPhaseB}).divide(1).limits(0, 65535).units("V").mo(),
        adv("Last Trip Vphase C").roles({deiLastTripVPhaseC}).divide(1).limits(0, 65535).units("V").mo(),
        adv("Last Trip PF").roles({deiLastTripPf}).divide(100, 2).limits(0, 65535).mo(),
        adv("Last Trip IB").roles({deiLastTripIb}).divide(1).limits(0, 100).units("%").mo(),
        adv("Last Trip Line Frequency").roles({deiLastTripLineFrequency}).divide(10, 1).limits(0, 65535).units("Hz").mo(),
        adv("Last Trip kW").roles({deiLastTripKw}).divide(1).limits(0, 65535).units("kW").mo(),
        adv("Last Trip Hot Stator RTD #").roles({deiLastTripHotStatorRtd}).divide(1).limits(1, 12).mo(),
        temp("Last Trip Hot Stator RTD Temperature").roles({deiLastTripHotStatorRtdTemperature}).mo(),
        adv("Last Trip Hot Non-Stator RTD #").roles({deiLastTripHotNonStatorRtd}).divide(1).limits(1, 12).mo(),
        temp("Last Trip Hot Non-Stator RTD Temperature").roles({deiLastTripHotNonStatorRtdTemperature}).mo(),
        adv("Last Trip Phase Order").roles({deiLastTripPhaseOrder}).divide(1).limits(0, 2).mo().list(oliLastTripPhaseOrder),
        endBlock(),
        block(2022),
        adv("Motor Speed (Tachometer)").id("MotorRPM", -1).roles({deiMotorSpeed}).divide(1).limits(0, Max_Rpm).units("RPM").demo(0, 1721),
        endBlock(),
        block(2801),
        adv("Power Factor Sign").id("PFSign", -1).roles({deiPFSign}).shiftMask(0, 1).limits(0, 1).list(oliPFSign),
        adv("Power Factor").id("PowerFactor", -1).roles({deiPowerFactor}).divide(100, 2).limits(0, 1),
        endBlock(),
        block(2804),
        power2("kW").id("Kw", 33).roles({deiKw}).power(pofKilowatts).units("kW"),
        skip("kVA", 2),
        power2("kVAr").id("Kvr", 34).roles({deiKvar}).power(pofKilowatts).units("kVAr"),
        number2("MWH Used").roles({deiMwhUsed}).words(1350, 0).units("MWh").mo().demo(0, 1350),
        number2("Peak kW").roles({deiPeakKw}).words(361, 0).units("kW").mo().demo(0, 361),
        skip("Peak kVA", 2),
        skip("Peak kVAr", 2),
        number2("Peak Amps").roles({deiPeakAmps}).words(51, 0).units("A").mo().demo(0, 51),
        endBlock(),
    };
    return t;
}

// Item texts of the value-text lists; item k has the value k.
const QStringList& listTexts(TOscListId id)
{
    // 57 texts, items 0 to 56, matching the 0..56 limits of the Last Trip Cause row.
    static const QStringList lastTripCause = {
        "Overload warning", "Imbalance alarm", "Ground fault alarm", "Undercurrent alarm", "Overcurrent alarm",
        "Thermal reg alarm", "Self test alarm", "Over voltage alarm", "Under voltage alarm", "kW demand alarm",
        "kVA demand alarm", "kVAr demand alarm", "Current demand alarm", "Power factor lead alarm",
        "Power factor lag alarm", "Stator RTD alarm", "RTD alarm", "RTD failure alarm", "Spare input 1 alarm",
        "Spare input 2 alarm", "Spare input 3 alarm", "Spare input 4 alarm", "Overload trip", "Imbalance trip",
        "Short circuit trip", "Stator trip", "RTD trip", "Overcurrent trip", "Ground fault lo trip",
        "Ground fault hi trip", "Phase loss trip", "Phase order trip", "Acceleration trip", "Tachometer trip",
        "Basic start curve trip", "Start curve under trip", "Start curve over trip", "Over voltage trip",
        "Under voltage trip", "Power factor lead trip", "Power factor lag trip", "Overfrequency trip",
        "Underfrequency trip", "Thermal cap inhibit", "Coastdown timer inhibit", "Time between inhibit",
        "Starts per hour inhibit", "Bypass discrepancy", "Current rise", "Current fall off", "Inhibits clear",
        "Motor running", "Delayed run", "At speed", "Timed output", "Firing off", "Shunt trip",
    };
    static const QStringList phaseOrder = {"Disabled", "ABC", "ACB"};
    static const QStringList relayStatus = {"Open", "Closed"};
    static const QStringList pfSign = {"Lead", "Lag"};
    // Returned for oliNone, and any empty list makes BuildSignalLists fail for a row that is
    // list-valued.
    static const QStringList none;
    switch (id) {
    case oliLastTripCause: return lastTripCause;
    case oliLastTripPhaseOrder: return phaseOrder;
    case oliRelayStatus: return relayStatus;
    case oliPFSign: return pfSign;
    case oliNone: break;
    }
    return none;
}

// ---------------------------------------------------------------------------------------------
// Fixed-point arithmetic (value x 10000), rounded to nearest with halves to even.


fixed_t clampToFixed(__int128 v)
{
    // Results beyond the fixed range saturate at its ends rather than wrap.
    constexpr __int128 hi = std::numeric_limits<fixed_t>::max(), lo = std::numeric_limits<fixed_t>::min();
    return static_cast<fixed_t>(v > hi ? hi : (v < lo ? lo : v));
}

fixed_t fixedDivide(fixed_t a, fixed_t b)
{
    // The dividend is widened and scaled first, so the quotient keeps four decimals: 123.0000
    // divided by 10.0000 computes 1230000 × 10000 / 100000, which is 123000, that is 12.3000.
    return clampToFixed(divRoundHalfEven128(static_cast<__int128>(a) * kFixedOne, b));
}

fixed_t fixedMultiply(fixed_t a, fixed_t b)
{
    // The product of two scaled values carries the scale twice, so it is divided by one scale,
    // rounding halves to even.
    return clampToFixed(divRoundHalfEven128(static_cast<__int128>(a) * b, kFixedOne));
}

// Integer division truncates toward zero, so -1.5000 gives -1 and 1.9999 gives 1.
std::int64_t trunc(fixed_t v) { return v / kFixedOne; }

// Words are combined least significant first; three words already fill most of the fixed range.
constexpr int kMaxCombinedWords = 3;

// Keeps at most 15 characters, upper-cased, and turns each character outside the allowed set into
// a blank: ab,c gives AB C.
QString sanitizeText(QString text)
{
    text.truncate(15);
    text = text.toUpper();
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        const bool ok = u == u' ' || u == u'!' || (u >= u'#' && u <= u'&') || (u >= u'(' && u <= u'+') || u == u'-'
            || u == u'.' || (u >= u'0' && u <= u'9') || (u >= u'@' && u <= u'Z') || u == u'^' || u == u'_';
        if (!ok)
            c = u' ';
    }
    return text;
}

std::mt19937& sharedGenerator()
{
    // One generator for the process, seeded once from the system's random device on first use.
    static std::mt19937 g{std::random_device{}()};
    return g;
}

} // namespace

// =============================================================================================

SignalTable::SignalTable(ProjectState& state, const ProgramFlags& flags, ParameterTable& parameters)
    : m_state(state), m_flags(flags), m_parameters(parameters)
{
    // -1 marks a role with no row; roleRow also checks the row number before using it.
    m_roleMap.fill(-1);
}

// Every build check ends in this exception, so a faulty line stops the whole build.
void SignalTable::fail(const QString& text) const { throw CatalogueBuildError(text); }

// --- building ----------------------------------------------------------------------------------

void SignalTable::BuildSignalTable(bool refill)
{
    // Each line is applied in table order; the running row and register counters carry state from
    // one line to the next.
    beginBuild(refill);
    for (const SignalLine& l : standardSignals()) {
        switch (l.op) {
        case SignalLine::Row:
            // A copy is changed so the shared static table keeps no model-specific base.
            if (l.lineVoltageDemo) {
                SignalRowSpec s = l.spec;
                s.demoBase = m_lineVoltageDefault;
                AddSignalRow(refill, s);
            } else {
                AddSignalRow(refill, l.spec);
            }
            break;
        case SignalLine::Skip:
            SkipRegisters(l.spec.title, l.count);
            break;
        case SignalLine::Block:
            BeginSignalBlock(l.address, l.lastTrip);
            break;
        case SignalLine::EndBlock:
            EndSignalBlock();
            break;
        }
    }
    endBuild();
}

// m_count and m_rows are kept, because a refill overwrites the rows of the first build in place.
void SignalTable::beginBuild(bool)
{
    m_rowCounter = 0;
    m_registerCounter = kSignalBaseRegister;
    m_roleMap.fill(-1);
    m_blocks = {};
    m_blockCounter = 1;
    m_blockCount = 0;
    m_openBlock = 0;
    m_lastTripBlock = 0;
    m_openBlockIsLastTrip = false;
    LegacyOrder.clear();
}

PRM_REC& SignalTable::nextRow(bool refill)
{
    // Rows are numbered from 1; the counter is checked before any row is touched.
    ++m_rowCounter;
    if (m_rowCounter > kMaxSignalRows)
        fail(QStringLiteral("Maximum number of oscilloscope U1/U2 parameters exceeded!"));
    if (!refill) {
        // On a first build each new row must be exactly the next one, and the vector only ever
        // grows.
        if (m_rowCounter != m_count + 1)
            fail(QStringLiteral("Oscilloscope list should be an ascending order with stepsize of 1!"));
        ++m_count;
        if (static_cast<int>(m_rows.size()) < m_count)
            m_rows.resize(static_cast<std::size_t>(m_count));
    } else if (m_rowCounter > m_count) {
        // A refill overwrites the rows of the first build; it never adds any.
        fail(QStringLiteral("Oscilloscope list should be an ascending order with stepsize of 1!"));
    }
    const int n = m_rowCounter;
    PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
    // The last value stored survives a refill, as it survives everything but the next store.
    const fixed_t kept = refill ? r.Value_Index[ReadColumn] : 0;
    r = PRM_REC{};
    r.Value_Index[ReadColumn] = kept;
    r.Index = n;
    r.Num = static_cast<std::uint16_t>(n);
    r.PRMNUM = static_cast<std::uint16_t>(n);
    r.PRMADDR = m_registerCounter;
    r.Menu = u'U';
    r.Menu_Sub = u'1';
    r.SHT = 0;
    r.HELP_TYPE = 1;
    r.ADVANCED = 0;
    r.ENGINEERING = 0;
    // New rows are offered for every firmware and standard application unless a later step narrows
    // them.
    r.FLASHNO_INDEX = allFirmware();
    r.APPLICATION_ID = standardApplications();
    for (int c = 0; c < 4; ++c)
        r.Visible_M1[static_cast<std::size_t>(c)] = true;
    r.Visible_M1[4] = false;
    // Step one and a disabled value of -1 are the defaults for every signal row.
    r.StepSize = kFixedOne;
    r.DisabledValue = -kFixedOne;
    r.DisabledText = QStringLiteral("Off");
    r.PrmListId = pliNone;
    r.AutomaticTimeUnits = vtuSec;
    r.Refresh_Prm = false;
    return r;
}

int SignalTable::AddSignalRow(bool refill, const SignalRowSpec& s)
{
    // What differs between the words of one signal.
    struct Word {
        fixed_t minimum, maximum;
        int demoRange;
        fixed_t demoBase;
    };
    // Defaults for a row with no divisor, mask or shift; each kind below fills in what it needs.
    std::uint8_t cls = scNotUsed;
    fixed_t divisor = kFixedOne;
    std::uint16_t mask = 0;
    std::uint8_t shift = 0;
    QString title = s.title;
    QString units = s.units;
    std::vector<Word> words;
    const int demoRange = s.demoRange.value_or(0);
    const fixed_t demoBase = s.demoBase.value_or(0);
    bool shares = s.sharesRegister;

    switch (s.kind) {
    case SignalKind::Placeholder:
        cls = scNotUsed;
        title = QStringLiteral("NOT USED");
        // A placeholder always has one word, 0 to 1, titled NOT USED, and never moves the register
        // counter.
        words = {{0, kFixedOne, demoRange, demoBase}};
        shares = true;
        break;
    case SignalKind::Advanced: {
        cls = scAdvanced;
        mask = 0xFFFF;
        // A limit that follows a role is stored as 0 here; the static range only has to pass
        // check.
        const fixed_t mn = s.range.Minimum.Index.Index == deiNone ? s.range.Minimum.Value : 0;
        const fixed_t mx = s.range.Maximum.Index.Index == deiNone ? s.range.Maximum.Value : 0;
        words = {{mn, mx, demoRange, demoBase}};
        break;
    }
    case SignalKind::Plain:
        cls = s.signalClass;
        divisor = s.divisor;
        mask = s.mask;
        shift = s.shift;
        words = {{s.minimum, s.maximum, demoRange, demoBase}};
        break;
    case SignalKind::TwoRegisterNumber:
        cls = scMultiRegisterNumber;
        divisor = s.divisor;
        // The second word gets its own maximum and no demonstration range or base.
        words = {{s.minimum, s.maximum, demoRange, demoBase}, {0, s.secondWordMaximum, 0, 0}};
        break;
    case SignalKind::Power: {
        cls = scPower;
        // A power signal without its own demonstration settings varies by 10 around 65535 on both
        // words.
        const int dr = s.demoRange.value_or(10);
        const fixed_t db = s.demoBase.value_or(fx(65535));
        words = {{0, fx(65535), dr, db}, {0, fx(65535), dr, db}};
        break;
    }
    case SignalKind::Time: {
        cls = scTime;
        fixed_t mx = fx(65535);
        // Packed times cap at 2359 for hours and minutes and 5959 for minutes and seconds; other
        // formats take any word.
        if (s.timeFormat == tifHoursAndMinutes)
            mx = fx(2359);
        else if (s.timeFormat == tifMinutesAndSeconds)
            mx = fx(5959);
        words = {{0, mx, demoRange, demoBase}};
        break;
    }
    case SignalKind::TwoRegisterTime:
        cls = scMultiRegisterTime;
        words = {{0, fx(65535), 0, 0}, {0, fx(65535), 0, 0}};
        break;
    case SignalKind::Temperature:
        cls = scTemperature;
        if (units.isEmpty())
            units = QStringLiteral("°C");
        // A minimum just below zero lets a temperature word be read as signed in
        // StoreSignalRegister.
        words = {{fx(-0.0001), fx(65535), s.demoRange.value_or(5), s.demoBase.value_or(fx(65535))}};
        break;
    }

    int first = 0;
    // One row per word; rows after the first are continuations, which registerSpan counts to find
    // a signal's width.
    for (std::size_t k = 0; k < words.size(); ++k) {
        const Word& w = words[k];
        PRM_REC& r = nextRow(refill);
        const int n = m_rowCounter;
        if (k == 0)
            first = n;
        r.Title = title;
        r.TitleDef = title;
        r.EDIT_TYPE = cls;
        r.MONITOR_ONLY = s.monitorOnly;
        r.IsContinuation = k > 0;
        r.Range_Step.Divisor = divisor;
        r.Range_Step.Ranges.assign(1, TPrmRange{w.minimum, w.maximum, units});
        // Extra temperature ranges keep their own units but take this word's limits.
        if (s.kind == SignalKind::Temperature)
            for (TPrmRange extra : s.extraRanges) {
                extra.Minimum = w.minimum;
                extra.Maximum = w.maximum;
                r.Range_Step.Ranges.push_back(extra);
            }
        // Only the first word of a plain signal may bring its own defaults; every other row starts
        // at its minimum.
        const bool ownDefaults = s.kind == SignalKind::Plain && s.defaults && k == 0;
        for (int c = 0; c < 4; ++c)
            r.Value_Index[static_cast<std::size_t>(c)] = ownDefaults ? (*s.defaults)[static_cast<std::size_t>(c)] : w.minimum;
        r.Mask = mask;
        r.Shift = shift;
        // The range is clamped to 0..255 to fit the byte it is stored in.
        r.DemoModeRange = static_cast<std::uint8_t>(std::clamp(w.demoRange, 0, 255));
        r.DemoModeBase = w.demoBase;
        r.TimeFormat = s.timeFormat;
        r.AutomaticTimeUnits = s.timeUnits;
        r.PowerFormat = s.powerFormat;
        // Identity, list, dependencies and advanced arithmetic live on the first row only;
        // continuation rows carry the bare word.
        if (k == 0) {
            r.SaveId = s.saveId;
            r.LegacyIndex = s.legacyIndex;
            r.OscListId = s.list;
            r.Dependencies = {s.disabler, s.unitsRole};
            if (cls == scAdvanced) {
                r.AdvancedOscOperations = s.operations;
                r.AdvancedOscPrecision = s.precision;
                r.AdvancedOscRange = s.range;
                r.AdvancedOscUnits.Text = units;
            }
        }
        check(r);
        // Roles go to the first row only. Only the last word of a sharing signal leaves the
        // register counter where it is, so the next signal reads the same register.
        finishRow(r, k == 0 ? s.roles : std::vector<TDependencyIndex>{}, !(shares && k + 1 == words.size()));
    }
    return first;
}

void SignalTable::finishRow(PRM_REC& r, const std::vector<TDependencyIndex>& roles, bool advanceRegister)
{
    // Only signal roles are mapped. When two rows claim one role, the later overwrites the
    // earlier.
    for (TDependencyIndex role : roles)
        if (isSignalRole(role))
            m_roleMap[static_cast<std::size_t>(role - kFirstSignalRole)] = r.Num; // a later row wins
    if (advanceRegister)
        ++m_registerCounter;
}

void SignalTable::check(const PRM_REC& r) const
{
    const QString n = QString::number(r.Num);
    // Each check names the row number or title in its message, and fail throws, so later checks
    // run only when earlier ones passed.
    if (r.PRMADDR < kSignalBaseRegister)
        fail(QStringLiteral("Memory address for \"") + r.Title + QStringLiteral("\" is below base address."));
    const fixed_t mn = r.minimum(), mx = r.maximum();
    if (mn > mx)
        fail(QStringLiteral("OSCILLOSCOPE LIST ERROR MIN>MAX LIST NO. :") + n);
    if (r.Range_Step.Divisor == 0)
        fail(QStringLiteral("OSCILLOSCOPE RANGE STEP LIST ERROR LIST NO. :") + n);
    // Labels for the four value columns, in column order, used in the default-value message.
    static const char* const modes[] = {"VF", "PG", "FL", "FLPG"};
    for (int c = 0; c < 4; ++c) {
        const fixed_t d = r.Value_Index[static_cast<std::size_t>(c)];
        if (d < mn || d > mx)
            fail(QStringLiteral("OSCILLOSCOPE DEFAULT VALUE %1 not in Range LIST NO :").arg(QLatin1String(modes[c])) + n);
    }
    if (r.EDIT_TYPE == scPower && r.PowerFormat == pofNone)
        fail(QStringLiteral("Invalid power format."));
    if ((r.EDIT_TYPE == scTime || r.EDIT_TYPE == scMultiRegisterTime)
        && (r.TimeFormat < tifAutomatic || r.TimeFormat > tifMinutesAndSeconds))
        fail(QStringLiteral("Invalid time format."));
}

void SignalTable::SkipRegisters(const QString&, int count)
{
    // A negative count moves nothing; the 16-bit counter wraps past 65535.
    m_registerCounter = static_cast<std::uint16_t>(m_registerCounter + std::max(count, 0));
}

void SignalTable::BeginSignalBlock(std::uint16_t address, bool lastTripBlock)
{
    // A block still open is closed first, so a missing EndBlock in the table costs nothing.
    if (m_openBlock)
        EndSignalBlock();
    if (m_blockCounter > kSignalBlockCount)
        fail(QStringLiteral("Maximum number of signal blocks exceeded!"));
    m_registerCounter = address;
    m_openBlock = m_blockCounter;
    m_openBlockIsLastTrip = lastTripBlock;
    // Only the first row is known now; EndSignalBlock fills in the rest.
    m_blocks[static_cast<std::size_t>(m_openBlock - 1)] = SignalBlock{m_rowCounter + 1, 0, 0, 0};
}

void SignalTable::EndSignalBlock()
{
    if (!m_openBlock)
        return;
    SignalBlock& b = m_blocks[static_cast<std::size_t>(m_openBlock - 1)];
    b.LastRow = m_rowCounter;
    // No rows between Begin and End: the block is cleared, and signalBlock reports it as absent.
    if (b.LastRow < b.FirstRow) {
        b = SignalBlock{}; // a block without rows reads nothing
    } else {
        // The register span is the lowest and highest address of the block's rows, whatever their
        // order; the 2804 block spans 2804 to 2819, including the registers the skipped kVA lines
        // pass over.
        b.FirstRegister = 0xFFFF;
        for (int n = b.FirstRow; n <= b.LastRow; ++n) {
            const std::uint16_t a = m_rows[static_cast<std::size_t>(n - 1)].PRMADDR;
            b.FirstRegister = std::min(b.FirstRegister, a);
            b.LastRegister = std::max(b.LastRegister, a);
        }
    }
    if (m_openBlockIsLastTrip)
        m_lastTripBlock = m_openBlock;
    // Blocks are numbered in the order they close, so the count is the number of the last one.
    m_blockCount = m_openBlock;
    ++m_blockCounter;
    m_openBlock = 0;
    m_openBlockIsLastTrip = false;
}

void SignalTable::endBuild()
{
    EndSignalBlock();
    // After the signal blocks the counter jumps to the event log; its first register is skipped
    // because the entry has no row.
    m_registerCounter = kEventLogBaseRegister;
    m_eventLogBase = m_registerCounter;
    SkipRegisters(QStringLiteral("Event Entry #1: Year"));
}

void SignalTable::BuildSignalLists(bool)
{
    // Items are released first on every build, so that building twice never doubles a list.
    for (int n = 1; n <= m_count; ++n) {
        PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
        if (isListValued(r))
            r.ValueSTR.clear();
    }
    for (int n = 1; n <= m_count; ++n) {
        const PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
        if (!isListValued(r))
            continue;
        const QStringList& items = listTexts(r.OscListId);
        if (items.isEmpty())
            fail(QStringLiteral("Signal type is value list but no list found! Address: ") + QString::number(r.PRMADDR));
        // Resetting the list row makes AddSignalListItem restart numbering at 0 for this row.
        m_listRow = 0;
        // The first item gets 0 and each later one the previous value plus one, so item k gets
        // value k.
        for (int i = 0; i < items.size(); ++i)
            AddSignalListItem(n, items[i], i == 0 ? 0 : 0xFFFF);
    }
}

void SignalTable::AddSignalListItem(int n, const QString& text, std::uint16_t value)
{
    // A row number that names no row is ignored rather than reported.
    PRM_REC* r = row(n);
    if (!r)
        return;
    if (!isListValued(*r))
        fail(QStringLiteral("Error in list for Address: ") + QString::number(r->PRMADDR));
    if (m_listRow != n) {
        m_listRow = n;
        m_listLastValue = -1;
    }
    // 0xFFFF means the previous value plus one, so a list can mix explicit and counted values.
    const int v = value == 0xFFFF ? m_listLastValue + 1 : value;
    m_listLastValue = v;
    const fixed_t fv = static_cast<fixed_t>(v) * kFixedOne;
    // An item outside the row's range is dropped, yet its value still counts, so later items keep
    // their numbers.
    if (fv < r->minimum() || fv > r->maximum())
        return;
    DESC_REC& l = r->ValueSTR;
    if (l.TOTAL + 1 > kMaxListItems)
        fail(QStringLiteral("Parameter too many items listed, max = %1!").arg(kMaxListItems));
    ++l.TOTAL;
    l.STRARRAY.push_back(text);
    l.TRVALUE.push_back(static_cast<std::uint16_t>(v));
    l.Ext.push_back(QString());
    l.Units.push_back(0);
    // Each item is enabled in value columns 0 to 3 and disabled in column 4, matching a row's
    // Visible_M1 defaults.
    l.ENABLE_A.push_back({true, true, true, true, false});
}

// --- rows ---------------------------------------------------------------------------------------

int SignalTable::roleRow(TDependencyIndex role) const
{
    // Non-signal roles and map entries that no longer name a valid row both give -1.
    if (!isSignalRole(role))
        return -1;
    const int n = m_roleMap[static_cast<std::size_t>(role - kFirstSignalRole)];
    return validRow(n) ? n : -1;
}

std::vector<int> SignalTable::rowsAtRegister(std::uint16_t address) const
{
    std::vector<int> out;
    // Sharing rows come back together: 2119 gives Relay Status and Relay #1 to #8.
    for (int n = 1; n <= m_count; ++n)
        if (m_rows[static_cast<std::size_t>(n - 1)].PRMADDR == address)
            out.push_back(n);
    return out;
}

bool SignalTable::isListValued(const PRM_REC& r)
{
    return r.EDIT_TYPE == scValueList || (r.EDIT_TYPE == scAdvanced && r.OscListId != oliNone);
}

bool SignalTable::isMultiRegister(const PRM_REC& r)
{
    return r.EDIT_TYPE == scMultiRegisterNumber || r.EDIT_TYPE == scMultiRegisterTime || r.EDIT_TYPE == scPower;
}

int SignalTable::registerSpan(int n) const
{
    if (!validRow(n))
        return 0;
    // Counts the continuation rows after n: the first row of kW gives 2, and a one-word row gives
    // 1.
    int span = 1;
    while (n + span <= m_count && m_rows[static_cast<std::size_t>(n + span - 1)].IsContinuation)
        ++span;
    return span;
}

// --- blocks -------------------------------------------------------------------------------------

const SignalBlock* SignalTable::signalBlock(int b) const
{
    if (b < 1 || b > m_blockCount)
        return nullptr;
    const SignalBlock& blk = m_blocks[static_cast<std::size_t>(b - 1)];
    // A block cleared for having no rows has FirstRow 0 and is reported as absent.
    return blk.FirstRow > 0 ? &blk : nullptr;
}

int SignalTable::blockMaskOfRow(int n) const
{
    // Bit b stands for block b, so bit 0 is never set; a row outside every block gives 0.
    int mask = 0;
    for (int b = 1; b <= m_blockCount; ++b)
        if (m_blocks[static_cast<std::size_t>(b - 1)].contains(n))
            mask |= 1 << b;
    return mask;
}

// --- rating basis -------------------------------------------------------------------------------

fixed_t SignalTable::RatingBasisValue(int slot, TDependencyIndex role) const
{
    // Any role outside the rating range reads 0 and is ignored on writes.
    if (!isRatingRole(role))
        return 0;
    return m_ratingBasis[static_cast<std::size_t>(normalisedSlot(slot) - 1)][static_cast<std::size_t>(role - kFirstRatingRole)];
}

void SignalTable::SetRatingBasisValue(int slot, TDependencyIndex role, fixed_t value)
{
    if (!isRatingRole(role))
        return;
    m_ratingBasis[static_cast<std::size_t>(normalisedSlot(slot) - 1)][static_cast<std::size_t>(role - kFirstRatingRole)] = value;
}

void SignalTable::CopyRatingBasis(int from, int to)
{
    m_ratingBasis[static_cast<std::size_t>(normalisedSlot(to) - 1)] = m_ratingBasis[static_cast<std::size_t>(normalisedSlot(from) - 1)];
}

// --- values -------------------------------------------------------------------------------------

fixed_t SignalTable::combinedWords(int n, int column) const
{
    // Words are combined least significant first, each as 16 bits at 16·k: words 1 and 2 give 1 +
    // 2·65536 = 131073. Three words reach at most 2^48 − 1, which times 10000 still fits in 64
    // bits.
    const int span = std::min(registerSpan(n), kMaxCombinedWords);
    std::int64_t total = 0;
    for (int k = 0; k < span; ++k) {
        // Each row's read value is truncated to a whole number and only its low 16 bits are kept.
        const std::int64_t w = trunc(m_rows[static_cast<std::size_t>(n + k - 1)].Value_Index[static_cast<std::size_t>(column)]) & 0xFFFF;
        total += w << (16 * k);
    }
    return total * kFixedOne;
}

fixed_t SignalTable::combinedLimit(int n, bool maximum) const
{
    // Limits are combined the same way as values, so a two-word number's limit is first-word limit
    // plus second-word limit times 65536.
    const int span = std::min(registerSpan(n), kMaxCombinedWords);
    std::int64_t total = 0;
    for (int k = 0; k < span; ++k) {
        const PRM_REC& r = m_rows[static_cast<std::size_t>(n + k - 1)];
        const std::int64_t w = trunc(maximum ? r.maximum() : r.minimum()) & 0xFFFF;
        total += w << (16 * k);
    }
    return total * kFixedOne;
}

void SignalTable::StoreSignalRegister(int n, std::uint16_t word)
{
    PRM_REC* r = row(n);
    if (!r)
        return;
    const TAdvancedOscOperations& ops = r->AdvancedOscOperations;
    const bool advanced = r->EDIT_TYPE == scAdvanced;
    // Advanced rows with bit operations use their operands; every other row uses its own mask and
    // shift.
    const bool bitOps = advanced && (ops.Order == aooMaskThenShift || ops.Order == aooShiftThenMask);
    // A shift of 32 or more gives 0, and one of zero or less leaves the word as it is.
    auto shifted = [](std::int64_t w, std::int64_t by) { return by <= 0 ? w : (by >= 32 ? 0 : (w >> by)); };

    std::int64_t w = word;
    if (bitOps) {
        const std::int64_t a = trunc(EvaluateOscValue(ops.Value1)), b = trunc(EvaluateOscValue(ops.Value2));
        w = ops.Order == aooMaskThenShift ? shifted(w & a, b) : (shifted(w, a) & b);
    } else {
        if (r->Mask != 0)
            w &= r->Mask;
        if (r->Shift != 0)
            w = shifted(w, r->Shift);
    }
    fixed_t value = w * kFixedOne;
    // With the top bit set and a negative minimum the raw word is read as signed: 0xFFF6 stores
    // -10.0000, which is what a temperature row does.
    if ((word & 0x8000) && signalMinimum(n, 0) < 0)
        value = (static_cast<fixed_t>(word) - 65536) * kFixedOne;

    // Advanced arithmetic replaces the row's divisor: a divide by zero or by one is skipped, and
    // so is a multiply by one.
    if (advanced && (ops.Order == aooDivideThenMultiply || ops.Order == aooMultiplyThenDivide)) {
        const fixed_t v1 = EvaluateOscValue(ops.Value1), v2 = EvaluateOscValue(ops.Value2);
        if (ops.Order == aooDivideThenMultiply) {
            if (v1 != 0 && v1 != kFixedOne)
                value = fixedDivide(value, v1);
            if (v2 != kFixedOne)
                value = fixedMultiply(value, v2);
        } else {
            if (v1 != kFixedOne)
                value = fixedMultiply(value, v1);
            if (v2 != 0 && v2 != kFixedOne)
                value = fixedDivide(value, v2);
        }
    } else {
        // A zero divisor leaves the row as it was, without setting the refresh flag.
        const fixed_t d = SignalDivisor(n);
        if (d == 0)
            return; // the row keeps its value
        if (d != kFixedOne)
            value = fixedDivide(value, d);
    }
    r->Value_Index[ReadColumn] = value;
    // The flag tells readers that the read column has a new value.
    r->Refresh_Prm = true;
}

void SignalTable::StoreRegisters(std::uint16_t firstRegister, const std::vector<std::uint16_t>& words)
{
    // Every row whose address falls inside the words gets its word, so rows that share a register
    // all decode the same word.
    for (int n = 1; n <= m_count; ++n) {
        const int offset = m_rows[static_cast<std::size_t>(n - 1)].PRMADDR - firstRegister;
        if (offset >= 0 && offset < static_cast<int>(words.size()))
            StoreSignalRegister(n, words[static_cast<std::size_t>(offset)]);
    }
}

void SignalTable::StoreSignalValue(int n, fixed_t v)
{
    PRM_REC* r = row(n);
    if (!r)
        return;
    // Single-register rows take the value as given, fractions included.
    if (!isMultiRegister(*r)) {
        r->Value_Index[ReadColumn] = v;
        r->Refresh_Prm = true;
        return;
    }
    // Negative totals have no meaning in these counters and timers; they store as 0.
    std::int64_t whole = std::max<std::int64_t>(trunc(v), 0);
    const int span = registerSpan(n);
    for (int k = 0; k < span; ++k) {
        PRM_REC& w = m_rows[static_cast<std::size_t>(n + k - 1)];
        // The whole part is split into 16-bit words, least significant first: 131073 stores 1 in
        // the first row and 2 in the next.
        w.Value_Index[ReadColumn] = (whole & 0xFFFF) * kFixedOne;
        w.Refresh_Prm = true;
        whole >>= 16;
    }
}

fixed_t SignalTable::SignalValue(int n, bool demo)
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    // In demonstration mode a fresh simulated value is stored before it is read.
    if (demo)
        simulate(n);
    // Multi-register signals read the combined words; any other row reads its own read column.
    return isMultiRegister(*r) ? combinedWords(n, ReadColumn) : r->Value_Index[ReadColumn];
}

void SignalTable::simulate(int n)
{
    // Only called with a row number SignalValue has already checked.
    const PRM_REC& r = *row(n);
    // The base is the demonstration base of each word, as whole words.
    const int span = isMultiRegister(r) ? std::min(registerSpan(n), kMaxCombinedWords) : 1;
    std::int64_t words = 0;
    for (int k = 0; k < span; ++k)
        words += (trunc(m_rows[static_cast<std::size_t>(n + k - 1)].DemoModeBase) & 0xFFFF) << (16 * k);
    // A multi-word signal combines the demonstration bases of its words; a single word uses its
    // own base truncated.
    fixed_t base = span > 1 ? words * kFixedOne : trunc(r.DemoModeBase) * kFixedOne;

    const fixed_t mx = SignalMaximum(n);
    // A base above the signal's maximum is pulled to half that maximum, never below the minimum: a
    // base of 65535 against a maximum of 500 becomes 250.
    if (mx < base)
        base = std::max(SignalMinimum(n), divRoundHalfEven(mx, 2));

    fixed_t deviation = 0;
    int p = r.DemoModeRange;
    // A deviation is drawn only when random(11) gives 9 or 10, two times in eleven, and only for
    // rows with a range.
    if (p != 0 && random(11) >= 9) {
        p = std::min(p, 100);
        const fixed_t spread = divRoundHalfEven(base * p, 100);
        const fixed_t fraction = static_cast<fixed_t>(random(kFixedOne + 1)); // 0 to 1.0000
        // The deviation is capped both by the spread (range percent of the base) and by a random
        // fraction of up to 1.0000, so a value moves by at most one whole unit.
        deviation = std::min(spread, fraction);
        if (random(2) == 1)
            deviation = -deviation;
    }
    // StoreSignalValue splits multi-word values back into words, so simulated values read like
    // real ones.
    StoreSignalValue(n, base + deviation);
}

fixed_t SignalTable::SignalDivisor(int n) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    // Current and frequency rows take their divisor from the rating basis when one is set;
    // otherwise the row's own divisor applies.
    if (r->EDIT_TYPE == scCurrent && RatingBasis(Max_Ct) > 0)
        return RatingBasis(Max_Ct);
    if (r->EDIT_TYPE == scFrequency && RatingBasis(Scaling_Hz) > 0)
        return RatingBasis(Scaling_Hz);
    return r->Range_Step.Divisor;
}

fixed_t SignalTable::SignalMinimum(int n) const { return signalMinimum(n, 0); }
fixed_t SignalTable::SignalMaximum(int n) const { return signalMaximum(n, 0); }

fixed_t SignalTable::signalMinimum(int n, int depth) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    // An advanced row's minimum is evaluated from its range, one level deeper, so limits that
    // refer to other rows stay bounded.
    if (r->EDIT_TYPE == scAdvanced)
        return evaluateConst(r->AdvancedOscRange.Minimum, depth + 1);
    return isMultiRegister(*r) ? combinedLimit(n, false) : r->minimum();
}

fixed_t SignalTable::signalMaximum(int n, int depth) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    // For the rated classes the maximum is the rating basis itself, not the row's stored range.
    switch (r->EDIT_TYPE) {
    case scAnalogInput1: return RatingBasis(Max_AIn1);
    case scAnalogInput2: return RatingBasis(Max_AIn2);
    case scCurrent: return RatingBasis(Max_Curr);
    case scFrequency: return RatingBasis(Max_Freq);
    case scTemperature: return RatingBasis(Max_Temp);
    case scVoltage: return RatingBasis(Max_Volt);
    case scAdvanced: return evaluateConst(r->AdvancedOscRange.Maximum, depth + 1);
    case scPower:
        // For kilowatts the power rating is divided by 1000, rounded half to even; any other set
        // power format uses the rating as it is.
        if (r->PowerFormat == pofKilowatts)
            return divRoundHalfEven(RatingBasis(Max_Powr), 1000);
        if (r->PowerFormat != pofNone)
            return RatingBasis(Max_Powr);
        break;
    default:
        break;
    }
    return isMultiRegister(*r) ? combinedLimit(n, true) : r->maximum();
}

int SignalTable::SignalDecimals(int n) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return 0;
    if (r->EDIT_TYPE == scAdvanced)
        return static_cast<int>(std::clamp<std::int64_t>(trunc(EvaluateOscValue(r->AdvancedOscPrecision)), 0, 9));
    return DecimalsOfDivisor(SignalDivisor(n));
}

int SignalTable::temperatureUnitsPosition(int column) const
{
    // Finds where the temperature-units parameter's current value stands in its own list; that
    // position picks a temperature row's range and units.
    const int tu = m_parameters.roleRow(deiTemperatureUnits);
    if (tu < 0)
        return -1;
    const PRM_REC* p = m_parameters.row(tu);
    const fixed_t v = m_parameters.GetValue(tu, column);
    for (int i = 0; i < p->ValueSTR.TOTAL; ++i)
        if (static_cast<fixed_t>(p->ValueSTR.TRVALUE[static_cast<std::size_t>(i)]) * kFixedOne == v)
            return i;
    return -1;
}

QString SignalTable::SignalUnitsText(int n, bool demo)
{
    const PRM_REC* r = row(n);
    if (!r)
        return {};
    // Later sources override earlier ones: the row's units, then the list item's units, then a
    // units role, then the temperature range's units.
    QString units = r->units();
    if (isListValued(*r)) {
        const fixed_t v = SignalValue(n, demo);
        const DESC_REC& l = r->ValueSTR;
        for (int i = 0; i < l.TOTAL; ++i)
            if (static_cast<fixed_t>(l.TRVALUE[static_cast<std::size_t>(i)]) * kFixedOne == v) {
                units = l.Ext[static_cast<std::size_t>(i)];
                break;
            }
    }
    // A units role that leads back to this row would never end; a few steps are plenty.
    if (r->Dependencies[dtiUnits] != deiNone && m_unitsDepth < 4) {
        ++m_unitsDepth;
        units = RoleUnitsText(r->Dependencies[dtiUnits], demo, ReadColumn);
        --m_unitsDepth;
    }
    if (r->EDIT_TYPE == scTemperature) {
        const int k = temperatureUnitsPosition(ReadColumn);
        if (k >= 0 && k < static_cast<int>(r->Range_Step.Ranges.size()))
            units = r->Range_Step.Ranges[static_cast<std::size_t>(k)].Ext;
    }
    return units;
}

// Matches the value as a whole number against the list values; a value with no item gives an empty
// string.
QString SignalTable::SignalListText(int n, fixed_t v) const
{
    const PRM_REC* r = row(n);
    if (!r)
        return {};
    const DESC_REC& l = r->ValueSTR;
    for (int i = 0; i < l.TOTAL; ++i)
        if (static_cast<fixed_t>(l.TRVALUE[static_cast<std::size_t>(i)]) * kFixedOne == v)
            return l.STRARRAY[static_cast<std::size_t>(i)];
    return {};
}

QString SignalTable::SignalValueText(int n, bool demo)
{
    const PRM_REC* r = row(n);
    if (!r)
        return {};
    // List-valued rows show their item text; all others are formatted.
    if (isListValued(*r))
        return SignalListText(n, SignalValue(n, demo));
    return FormatSignalValue(n, demo);
}

QString SignalTable::FormatSignalValue(int n, bool demo)
{
    const PRM_REC* r = row(n);
    if (!r)
        return {};
    const fixed_t v = SignalValue(n, demo);
    const bool timeClass = r->EDIT_TYPE == scTime || r->EDIT_TYPE == scMultiRegisterTime;
    // Rows that are not time rows, or time rows without a format, format as numbers with the
    // signal's decimals.
    if (!timeClass || r->TimeFormat == tifNone)
        return FormatNumber(v, SignalDecimals(n), numberFormat());
    const long long e = trunc(v);
    switch (r->TimeFormat) {
    case tifHoursAndMinutes:
        // The value is read as HHMM: 1234 shows 12:34, and digits above four are dropped by the %
        // 10000.
        return QString::asprintf("%.2lld:%.2lld", (e % 10000) / 100, e % 100);
    case tifMinutesAndSeconds:
        // The value is read as MMSS with a one-digit minimum width: 905 shows 9:05.
        return QString::asprintf("%.1lld:%.2lld", (e % 10000) / 100, e % 100);
    default: {
        // A time of day; whole days drop out. Beyond the last representable date it shows zero.
        static const __int128 msPerUnit[] = {0, 1, 1000, 60000, 3600000}; // usec handled apart
        constexpr __int128 kMaxMs = static_cast<__int128>(2958466) * 86400000; // to the year 9999
        if (e < 0)
            return QStringLiteral("00:00:00");
        // The whole value is converted to milliseconds by its unit; microseconds are divided,
        // since they are smaller than the table's step.
        const __int128 ms = r->AutomaticTimeUnits == vtuUsec ? static_cast<__int128>(e) / 1000
                                                            : static_cast<__int128>(e) * msPerUnit[r->AutomaticTimeUnits];
        if (ms >= kMaxMs)
            return QStringLiteral("00:00:00");
        // Only the time of day is kept: 3725000 ms shows 01:02:05, and 90000000 ms shows 01:00:00
        // after the whole day drops out.
        const long long secondsOfDay = static_cast<long long>((ms / 1000) % 86400);
        return QString::asprintf("%.2lld:%.2lld:%.2lld", secondsOfDay / 3600, (secondsOfDay / 60) % 60, secondsOfDay % 60);
    }
    }
}

// --- advanced arithmetic ------------------------------------------------------------------------

fixed_t SignalTable::EvaluateOscValue(const TAdvancedOscValue& v, bool demo) { return evaluate(v, demo, 0); }
fixed_t SignalTable::EvaluateOscValue(const TAdvancedOscValue& v) const { return evaluateConst(v, 0); }

fixed_t SignalTable::evaluate(const TAdvancedOscValue& v, bool demo, int depth)
{
    // The demonstration path differs only for a signal role's value, which simulates that signal
    // first; everything else evaluates as const.
    if (demo && v.Index.IndexType == aitValue && isSignalRole(v.Index.Index)) {
        const int n = roleRow(v.Index.Index);
        if (n > 0)
            return SignalValue(n, true);
    }
    return evaluateConst(v, depth);
}

fixed_t SignalTable::evaluateConst(const TAdvancedOscValue& v, int depth) const
{
    // A row whose limits refer to themselves would never end; past a few steps the constant counts.
    if (depth > 8)
        return v.Value;
    const TDependencyIndex role = v.Index.Index;
    // A rating role gives the rating basis whatever kind of index it asks for.
    if (isRatingRole(role))
        return RatingBasis(role);
    if (isSignalRole(role)) {
        const int n = roleRow(role);
        if (n > 0) {
            switch (v.Index.IndexType) {
            case aitDivisor: return SignalDivisor(n);
            case aitMaximum: return signalMaximum(n, depth + 1);
            case aitMinimum: return signalMinimum(n, depth + 1);
            case aitValue: {
                const PRM_REC& r = *row(n);
                // A signal operand reads the same value SignalValue would, without simulating.
                return isMultiRegister(r) ? combinedWords(n, ReadColumn) : r.Value_Index[ReadColumn];
            }
            }
        }
    } else if (isParameterRole(role)) {
        // A parameter role is looked up in the parameter table; a role without a row falls through
        // to the constant.
        const int n = m_parameters.roleRow(role);
        if (const PRM_REC* p = m_parameters.row(n)) {
            switch (v.Index.IndexType) {
            case aitDivisor: return p->Range_Step.Divisor;
            case aitMaximum:
            case aitMinimum: {
                const bool mx = v.Index.IndexType == aitMaximum;
                // Limits as the value presentation takes them: words combined for multi-register
                // rows, the temperature unit's range for class 30.
                if (typeIsMultiRegister(p->EDIT_TYPE)) {
                    // Multi-register parameter limits are combined word by word, least significant
                    // first, as combinedLimit does for signals.
                    const int span = std::min(m_parameters.registerSpan(n), kMaxCombinedWords);
                    std::int64_t total = 0;
                    for (int k = 0; k < span; ++k) {
                        const PRM_REC* w = m_parameters.row(n + k);
                        total += (trunc(mx ? w->maximum() : w->minimum()) & 0xFFFF) << (16 * k);
                    }
                    return total * kFixedOne;
                }
                // Other parameters use their first range; class 30 uses the range at the
                // temperature unit's position when it exists.
                std::size_t i = 0;
                if (p->EDIT_TYPE == 30) {
                    const int k = temperatureUnitsPosition(ReadColumn);
                    if (k >= 0 && k < static_cast<int>(p->Range_Step.Ranges.size()))
                        i = static_cast<std::size_t>(k);
                }
                // A parameter with no ranges gives 0 for either limit.
                if (i >= p->Range_Step.Ranges.size())
                    return 0;
                return mx ? p->Range_Step.Ranges[i].Maximum : p->Range_Step.Ranges[i].Minimum;
            }
            case aitValue: return m_parameters.GetValue(n, ReadColumn);
            }
        }
    }
    // The constant is the answer when the operand has no role or its role names no row.
    return v.Value;
}

// --- selection ----------------------------------------------------------------------------------

void SignalTable::BuildLegacyOrder()
{
    // Every position starts unmatched as {-1, -1}; positions no row fills keep Num -1 and are
    // skipped by SelectableSignals.
    LegacyOrder.assign(static_cast<std::size_t>(m_count), TLegacyIndexToNum{-1, -1});
    int cursor = 0; // last row taken for a position without its own legacy index
    for (int i = 0; i < m_count; ++i) {
        int found = -1;
        // A row carrying position i as its legacy index takes it; rows 1 to 35 of the standard
        // table cover 0 to 34 this way.
        for (int n = 1; n <= m_count && found < 0; ++n)
            if (m_rows[static_cast<std::size_t>(n - 1)].LegacyIndex == i)
                found = n;
        if (found > 0) {
            LegacyOrder[static_cast<std::size_t>(i)] = {i, found};
            continue;
        }
        // A position no row claims takes the next row with legacy index -1 after the cursor, so
        // such rows follow the others in row order.
        for (int n = cursor + 1; n <= m_count; ++n)
            if (m_rows[static_cast<std::size_t>(n - 1)].LegacyIndex == -1) {
                cursor = n;
                LegacyOrder[static_cast<std::size_t>(i)] = {-1, n};
                break;
            }
    }
}

SignalPickList SignalTable::SelectableSignals(bool listsAllowed)
{
    BuildLegacyOrder();
    SignalPickList out;
    // The control mode picks a Visible_M1 column, capped at 4.
    const int mode = std::min<int>(m_state.ControlModeColumn, 4);
    for (const TLegacyIndexToNum& e : LegacyOrder) {
        const PRM_REC* r = row(e.Num);
        if (!r)
            continue;
        // Rows marked advanced appear only in factory mode.
        const bool visible = r->ADVANCED < 1 || m_flags.FactoryMode;
        // The firmware index is range-checked before the bitset is tested, so an index outside
        // 0..255 hides every row.
        const bool inFirmware = m_state.FirmwareIndex >= 0 && m_state.FirmwareIndex < 256
            && r->FLASHNO_INDEX.test(static_cast<std::size_t>(m_state.FirmwareIndex));
        // Monitor-only rows and continuation rows are never offered; list-valued rows only when
        // listsAllowed is set.
        if (!visible || !inFirmware || !r->Visible_M1[static_cast<std::size_t>(mode)] || r->MONITOR_ONLY
            || r->IsContinuation || (!listsAllowed && isListValued(*r)))
            continue;
        out.push_back({r->Title, e.Num});
    }
    return out;
}

int SignalTable::FillSignalSelectors(const std::vector<SignalPickList*>& lists, bool listsAllowed, Prompter* prompter)
{
    // One list is built, then copied into every non-null selector, so all selectors offer the same
    // signals.
    const SignalPickList offered = SelectableSignals(listsAllowed);
    int added = 0;
    for (SignalPickList* l : lists) {
        if (!l)
            continue;
        *l = offered;
        // The count sums the entries over all selectors: two selectors of 20 signals give 40.
        added += static_cast<int>(offered.size());
    }
    // The warning is shown only when nothing was offered and a prompter was given.
    if (added == 0 && prompter)
        prompter->warning(QStringLiteral("No signals are available."));
    return added;
}

// --- by role ------------------------------------------------------------------------------------

fixed_t SignalTable::RoleValue(TDependencyIndex role, bool demo, int column)
{
    // Signal roles read the signal; parameter roles read the given column; any other role reads 0.
    if (isSignalRole(role)) {
        const int n = roleRow(role);
        return n > 0 ? SignalValue(n, demo) : 0;
    }
    if (isParameterRole(role)) {
        const int n = m_parameters.roleRow(role);
        return n > 0 ? m_parameters.GetValue(n, column) : 0;
    }
    return 0;
}

QString SignalTable::RoleValueText(TDependencyIndex role, bool demo, int column)
{
    if (isSignalRole(role)) {
        const int n = roleRow(role);
        return n > 0 ? SignalValueText(n, demo) : QString();
    }
    if (isParameterRole(role)) {
        const int n = m_parameters.roleRow(role);
        // A parameter column outside the value columns gives an empty text.
        if (n < 0 || column < 0 || column >= kValueColumns)
            return {};
        // A presenter set from outside takes over the parameter text; without one, the local
        // formatting below is used.
        return m_presenter.valueText ? m_presenter.valueText(n, column) : parameterValueText(n, column);
    }
    return {};
}

QString SignalTable::RoleUnitsText(TDependencyIndex role, bool demo, int column)
{
    if (isSignalRole(role)) {
        const int n = roleRow(role);
        return n > 0 ? SignalUnitsText(n, demo) : QString();
    }
    if (isParameterRole(role)) {
        const int n = m_parameters.roleRow(role);
        if (n < 0 || column < 0 || column >= kValueColumns)
            return {};
        return m_presenter.unitsText ? m_presenter.unitsText(n, column) : parameterUnitsText(n, column);
    }
    return {};
}

// A role without a row is ignored; parameter words are stored in the column given.
void SignalTable::RoleStoreRegister(TDependencyIndex role, std::uint16_t word, int column)
{
    if (isSignalRole(role)) {
        const int n = roleRow(role);
        if (n > 0)
            StoreSignalRegister(n, word);
    } else if (isParameterRole(role)) {
        const int n = m_parameters.roleRow(role);
        if (n > 0)
            m_parameters.FromRegister(n, column, word);
    }
}

bool SignalTable::RoleValueEquals(TDependencyIndex role, fixed_t value, int column) const
{
    if (isSignalRole(role)) {
        // Compares the raw read column, so a multi-register signal is compared by its first word
        // only.
        const PRM_REC* r = row(roleRow(role));
        return r && r->Value_Index[ReadColumn] == value;
    }
    if (isParameterRole(role)) {
        const PRM_REC* r = m_parameters.row(m_parameters.roleRow(role));
        return r && column >= 0 && column < kValueColumns && r->Value_Index[static_cast<std::size_t>(column)] == value;
    }
    return false;
}

QString SignalTable::parameterValueText(int n, int column) const
{
    const PRM_REC* r = m_parameters.row(n);
    if (!r)
        return {};
    // Only when every word of the row equals the disabled value does the disabled text replace the
    // number.
    if (typeHasDisabledValue(r->EDIT_TYPE)) {
        bool disabled = true;
        const int span = typeIsMultiRegister(r->EDIT_TYPE) ? m_parameters.registerSpan(n) : 1;
        for (int k = 0; k < span; ++k)
            disabled = disabled && m_parameters.row(n + k)->Value_Index[static_cast<std::size_t>(column)] == r->DisabledValue;
        if (disabled)
            return r->DisabledText;
    }
    // Class 24 rows show their text, cut and cleaned by sanitizeText.
    if (r->EDIT_TYPE == 24)
        return sanitizeText(m_parameters.GetText(n, column));
    const fixed_t v = m_parameters.GetValue(n, column);
    // Class 10 rows show the value as HHMM, as 1234 gives 12:34.
    if (r->EDIT_TYPE == 10) {
        const long long t = trunc(v);
        return QString::asprintf("%.2lld:%.2lld", (t % 10000) / 100, t % 100);
    }
    // Any other row shows its value with as many decimals as its divisor calls for.
    return FormatNumber(v, DecimalsOfDivisor(r->Range_Step.Divisor), numberFormat());
}

QString SignalTable::parameterUnitsText(int n, int column) const
{
    const PRM_REC* r = m_parameters.row(n);
    if (!r)
        return {};
    // Class 30 units come from the range at the temperature unit's position; no valid position
    // gives no units.
    if (r->EDIT_TYPE == 30) {
        const int k = temperatureUnitsPosition(column);
        if (k < 0 || k >= static_cast<int>(r->Range_Step.Ranges.size()))
            return {};
        return r->Range_Step.Ranges[static_cast<std::size_t>(k)].Ext;
    }
    return r->units();
}

// --- presentation -------------------------------------------------------------------------------

void SignalTable::setRandomSource(RandomSource source) { m_random = std::move(source); }

RandomSource SignalTable::seededRandomSource(std::uint32_t seed)
{
    // The generator is held by a shared pointer, so every copy of the returned function draws from
    // one sequence, repeatable for a given seed.
    auto g = std::make_shared<std::mt19937>(seed);
    return [g](std::uint32_t bound) {
        return bound <= 1 ? 0u : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(*g);
    };
}

std::uint32_t SignalTable::random(std::uint32_t bound)
{
    // A bound of 0 or 1 gives 0 without calling any source.
    if (bound <= 1)
        return 0;
    const std::uint32_t v = m_random ? m_random(bound)
                                     : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(sharedGenerator());
    // A result from an injected source at or past the bound is pulled down to bound − 1.
    return v < bound ? v : bound - 1;
}

// --- event history texts ------------------------------------------------------------------------

QString EventText(int firmwareRow, std::uint16_t type, std::uint16_t code)
{
    const QString none = QStringLiteral("<none>");
    switch (type) {
    case 6:
    case 7: {
        // The trip list of the last-trip signal; later firmware adds "Low Control Voltage" at 43.
        const QStringList& causes = listTexts(oliLastTripCause);
        int c = code;
        // With firmwareRow above 5, code 43 has its own text and higher codes move down by one:
        // code 44 then reads item 43, Thermal cap inhibit, where a firmwareRow of 5 gives
        // Coastdown timer inhibit.
        if (firmwareRow > 5) {
            if (c == 43)
                return QStringLiteral("Low Control Voltage");
            if (c > 43)
                --c;
        }
        return c < causes.size() ? causes[c] : none;
    }
    case 8:
        switch (code) {
        case 43: return QStringLiteral("Termal cap inhibit clear");
        case 44: return QStringLiteral("Coastdown inhibit clear");
        case 45: return QStringLiteral("Time between inhibit clear");
        case 46: return QStringLiteral("Starts per hour clear");
        case 47: return QStringLiteral("Bypass discrepancy clear");
        case 52: return QStringLiteral("Delayed run clear");
        case 53: return QStringLiteral("At speed clear");
        case 54: return QStringLiteral("Timed output clear");
        case 55: return QStringLiteral("Firing off clear");
        case 56: return QStringLiteral("Shunt trip clear");
        default: return none;
        }
    case 27: {
        static const char* const system[] = {"Firmware upgraded", "Factory reset", "Thermal cap reset",
                                             "Flash read error", "Flash write error", "Memory error: battery?",
                                             "Software reset", "Watchdog reset", "Warm reboot",
                                             "RTD initialization error", "Keypad entry timeout"};
        return code >= 1 && code <= 11 ? QString::fromLatin1(system[code - 1]) : none;
    }
    case 0xFFFF:
        return QStringLiteral("DS1 power off");
    default:
        return none;
    }
}

// --- role names ---------------------------------------------------------------------------------

int SignalTable::rowOfFileIdentifier(const QString& idIn) const
{
    // An empty or blank identifier names no row and gives 0.
    QString id = idIn.trimmed();
    if (id.isEmpty())
        return 0;
    // One or two characters not starting with a letter are read as a legacy index and replaced by
    // that row's save id: 7 becomes PhsCVlt.
    if (id.size() < 3 && !id.front().isLetter()) {
        bool ok = false;
        const int legacy = id.toInt(&ok);
        if (!ok || legacy < 0)
            return 0;
        for (int n = 1; n <= m_count; ++n) {
            const PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
            if (r.LegacyIndex == legacy && !r.SaveId.isEmpty()) {
                id = r.SaveId;
                break;
            }
        }
    }
    for (int n = 1; n <= m_count; ++n) {
        const PRM_REC& r = m_rows[static_cast<std::size_t>(n - 1)];
        // Save ids match without regard to case; rows without one are never matched, and the first
        // match wins.
        if (!r.SaveId.isEmpty() && r.SaveId.compare(id, Qt::CaseInsensitive) == 0)
            return n;
    }
    return 0;
}

QString DependencyName(TDependencyIndex role)
{
    static const char* const names[] = {
        "deiNone", "deiAverageCurrent", "deiAverageVoltage", "deiCoastDownTimerTimeLeft", "deiDemoMode1",
        "deiDemoMode2", "deiDemoMode3", "deiDemoMode4", "deiFirmwareRev", "deiGroundFaultCurrent",
        "deiHottestNonStatorRtd", "deiHottestNonStatorRtdTemp", "deiHottestStatorRtd",
        "deiHottestStatorRtdTemperature", "deiKvar", "deiKw", "deiKwused", "deiLastTripCause", "deiLastTripGf",
        "deiLastTripHotNonStatorRtd", "deiLastTripHotNonStatorRtdTemperature", "deiLastTripHotStatorRtd",
        "deiLastTripHotStatorRtdTemperature", "deiLastTripIb", "deiLastTripIPhaseA", "deiLastTripIPhaseB",
        "deiLastTripIPhaseC", "deiLastTripKw", "deiLastTripLineFrequency", "deiLastTripPf", "deiLastTripPhaseOrder",
        "deiLastTripValue", "deiLastTripVPhaseA", "deiLastTripVPhaseB", "deiLastTripVPhaseC",
        "deiMaxTempSinceClearRtd1", "deiMaxTempSinceClearRtd2", "deiMaxTempSinceClearRtd3",
        "deiMaxTempSinceClearRtd4", "deiMaxTempSinceClearRtd5", "deiMaxTempSinceClearRtd6",
        "deiMaxTempSinceClearRtd7", "deiMaxTempSinceClearRtd8", "deiMaxTempSinceClearRtd9",
        "deiMaxTempSinceClearRtd10", "deiMaxTempSinceClearRtd11", "deiMaxTempSinceClearRtd12",
        "deiMotorLoadPercentOfFla", "deiMotorSpeed", "deiMwhUsed", "deiOlTimeLeftToTrip", "deiPeakAmps", "deiPeakKw",
        "deiPFSign", "deiPhaseACurrent", "deiPhaseAVoltage", "deiPhaseBCurrent", "deiPhaseBVoltage",
        "deiPhaseCCurrent", "deiPhaseCVoltage", "deiPowerFactor", "deiPowerStatus", "deiRelay1Status",
        "deiRelay2Status", "deiRelay3Status", "deiRelay4Status", "deiRelay5Status", "deiRelay6Status",
        "deiRelay7Status", "deiRelay8Status", "deiRelayStatus", "deiStartsPerHourTime0", "deiStartsPerHourTime1",
        "deiStartsPerHourTime2", "deiStartsPerHourTime3", "deiStartsPerHourTime4", "deiStartsPerHourTime5",
        "deiStatorPhaseA1Rtd1Temp", "deiStatorPhaseA1Rtd2Temp", "deiStatorPhaseA1Rtd3Temp",
        "deiStatorPhaseA1Rtd4Temp", "deiStatorPhaseA1Rtd5Temp", "deiStatorPhaseA1Rtd6Temp",
        "deiStatorPhaseA1Rtd7Temp", "deiStatorPhaseA1Rtd8Temp", "deiStatorPhaseA1Rtd9Temp",
        "deiStatorPhaseA1Rtd10Temp", "deiStatorPhaseA1Rtd11Temp", "deiStatorPhaseA1Rtd12Temp", "deiThermInhTimeLeft",
        "deiTimeBetweenStartsTimeOsc", "PidFb_Addr", "PidIn_Addr", "PidOut_Addr", "deiCoastDownTimer",
        "deiNumberOfStartsPerHour", "deiTimeBetweenStartsTime", "deiStatorPhaseA1Type", "deiStatorPhaseA2Type",
        "deiStatorPhaseB1Type", "deiStatorPhaseB2Type", "deiStatorPhaseC1Type", "deiStatorPhaseC2Type",
        "deiEndBearingType", "deiShaftBearingType", "deiRtd9Type", "deiRtd10Type", "deiRtd11Type", "deiRtd12Type",
        "deiSetAccessCode", "deiCtValue", "deiCt2Value", "deiTemperatureUnits", "deiFrameRating",
        "deiNumberOfTurnsThroughCt", "deiTachometerScale20mA", "DeiMaximumCurrentPower2", "deiReservedParameter2",
        "deiReservedParameter3", "deiReservedParameter4", "deiMotorFla2", "deiMotorFla", "deiServiceFactor",
        "deiNemaDesign", "deiOverloadClass", "deiInsulationClass", "deiLineVoltage", "deiLineFrequency",
        "deiStartControlMode", "deiJogVoltage", "deiStartRamp1", "deiInitialVoltage1", "deiVoltageRampTime1",
        "deiCurrentLimit1", "deiInitialCurrent1", "deiCurrentRampTime1", "deiMaximumCurrent1", "deiStartRamp2",
        "deiInitialVoltage2", "deiVoltageRampTime2", "deiCurrentLimit2", "deiInitialCurrentPower2",
        "deiCurrentPowerRampTime2", "deiKickStartType", "deiKickStartVoltage", "deiKickStartTime",
        "deiDecelerationSelection", "deiStartDecelVoltage", "deiStopDecelVoltage", "deiDecelerationTime",
        "deiTimedOutTime", "deiRunDelayTime", "deiAtSpeedDelayTime", "deiBypassPullInCurrent",
        "deiImbalanceAlarmLevel", "deiImbalanceAlarmDelay", "deiImbalanceTripLevel", "deiImbalanceTripDelay",
        "deiUnderCurrentAlarmLevel", "deiUnderCurrentAlarmDelay", "deiOverCurrentAlarmLevel",
        "deiOverCurrentAlarmDelay", "deiOverCurrentTripLevel", "deiOverCurrentTripDelay", "deiPhaseLossTrip",
        "deiPhaseLossTripDelay", "deiPhaseRotationDetection", "deiPhaseRotationTripDelay",
        "deiGroundFaultAlarmLevel", "deiGroundFaultAlarmDelay", "deiGroundFaultLosetTripLevel", "deiTachRampTime",
        "deiTachometerScaleSelection", "deiTachometerScale4mA", "deiMotorRpm", "deiTachAccelTripModeSelect",
        "deiTachUnderspeedTripPT", "deiTachOverspeedTripPT", "deiTachAccelTripDelay", "deiAnalogOutput1",
        "deiAnalogOutput1_4mA", "deiAnalogOutput1_20mA", "deiAnalogOutput2", "deiAnalogOutput2_4mA",
        "deiAnalogOutput2_20mA", "deiTCBFaultInput1", "deiTCBFaultInput1Type", "deiTCBFaultInput1TimeDelay",
        "deiExternalInput2", "deiExternalInput2Type", "deiExternalInput2TimeDelay", "deiDualRampInput3",
        "deiDualRampInput3Type", "deiDualRampInput3TimeDelay", "deiThermostatInput4", "deiThermostatInput4Type",
        "deiThermostatInput4TimeDelay", "Max_AIn1", "Max_AIn2", "Max_Ct", "Max_Curr", "Max_Freq", "Max_Powr",
        "Max_Temp", "Max_Volt", "Max_Rpm", "Scaling_Hz",
    };
    // The static_assert keeps this list exactly one name per role up to the last rating role.
    static_assert(sizeof(names) / sizeof(names[0]) == kLastRatingRole + 1);
    // Roles past the last rating role get the name at index 0.
    return QString::fromLatin1(names[role <= kLastRatingRole ? role : 0]);
}

std::vector<TDependencyIndex> SignalTable::rolesOfRow(int n) const
{
    std::vector<TDependencyIndex> out;
    if (!validRow(n))
        return out;
    // Reverses the role map: every signal role mapped to n is listed, in role order, and an
    // invalid row gives none.
    for (int r = kFirstSignalRole; r <= kLastSignalRole; ++r)
        if (m_roleMap[static_cast<std::size_t>(r - kFirstSignalRole)] == n)
            out.push_back(static_cast<TDependencyIndex>(r));
    return out;
}

} // namespace zrv

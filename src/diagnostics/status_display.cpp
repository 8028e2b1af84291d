/*
 * Builds the status window's content for one starter, with no widgets involved. PollStatus reads
 * from a node, in this order, the parameters that the signals and the N/A tests need, then the
 * rating basis into scaling slot 1, then every signal block. ComputeStatusView then turns the
 * signal table into display strings. The role tables below give the role for each display
 * position, so their order must match the caption and unit arrays and the StatusView fields.
 * Parameter values from the read column decide which items show N/A, and the temperature unit
 * parameter decides how temperatures are converted.
 */
#include "status_display.h"

#include "live_reading.h"
#include "modbus_link.h"
#include "number_format.h"
#include "project.h"
#include "value_presentation.h"

#include <algorithm>

namespace zrv {

namespace {

// Numbered inputs have consecutive roles, so the k-th input's role is the first role plus k. For
// example, role(deiRelay1Status, 2) is the status role of the third relay.
TDependencyIndex role(int first, int k) { return static_cast<TDependencyIndex>(first + k); }

// The type parameter of each RTD, in input order. A read value of 0 makes that RTD's maximum show
// N/A. If all twelve read 0, the hottest-RTD items show N/A.
constexpr std::array<TDependencyIndex, kStatusRtds> kRtdTypeRoles = {
    deiStatorPhaseA1Type, deiStatorPhaseA2Type, deiStatorPhaseB1Type, deiStatorPhaseB2Type,
    deiStatorPhaseC1Type, deiStatorPhaseC2Type, deiEndBearingType,    deiShaftBearingType,
    deiRtd9Type,          deiRtd10Type,         deiRtd11Type,         deiRtd12Type,
};
// Index k lines up with StatusPowerUnits and StatusPowerCaptions.
constexpr std::array<TDependencyIndex, 4> kPowerRoles = {deiKw, deiMwhUsed, deiPeakKw, deiPeakAmps};
// Same order as StatusMotorUnits and StatusMotorCaptions: load, three phase currents, ground
// fault, average current, three phase voltages, average voltage.
constexpr std::array<TDependencyIndex, 10> kMotorRoles = {
    deiMotorLoadPercentOfFla, deiPhaseACurrent, deiPhaseBCurrent, deiPhaseCCurrent, deiGroundFaultCurrent,
    deiAverageCurrent,        deiPhaseAVoltage, deiPhaseBVoltage, deiPhaseCVoltage, deiAverageVoltage,
};
// The RTD numbers, paired index by index with kHotTemperatureRoles and with the order of
// StatusView::hotNumber.
constexpr std::array<TDependencyIndex, 4> kHotNumberRoles = {deiHottestStatorRtd, deiHottestNonStatorRtd,
                                                            deiLastTripHotStatorRtd, deiLastTripHotNonStatorRtd};
constexpr std::array<TDependencyIndex, 4> kHotTemperatureRoles = {
    deiHottestStatorRtdTemperature, deiHottestNonStatorRtdTemp, deiLastTripHotStatorRtdTemperature,
    deiLastTripHotNonStatorRtdTemperature};

// Used by StatusRtdNames when an RTD's description parameter is missing or blank.
const std::array<const char*, kStatusRtds> kDefaultRtdNames = {
    "Stator Phase A1 RTD #1", "Stator Phase A2 RTD #2", "Stator Phase B1 RTD #3", "Stator Phase B2 RTD #4",
    "Stator Phase C1 RTD #5", "Stator Phase C2 RTD #6", "End Bearing RTD #7",     "Shaft Bearing A1 RTD #8",
    "RTD #9",                 "RTD #10",                "RTD #11",                "RTD #12",
};

// A parameter as last read from the starter equals value; false when the catalogue lacks it.
bool readValueIs(const ParameterTable& p, TDependencyIndex r, fixed_t value)
{
    // Row numbers start at 1. The n > 0 test stops GetValue from being called for a role the
    // catalogue lacks.
    const int n = p.roleRow(r);
    return n > 0 && p.GetValue(n, ReadColumn) == value;
}

bool noRtds(const ParameterTable& p)
{
    // Because readValueIs is false for a missing type parameter, that RTD counts as present. A
    // catalogue without any of the twelve type parameters therefore never gives N/A here.
    return std::all_of(kRtdTypeRoles.begin(), kRtdTypeRoles.end(), [&](TDependencyIndex r) { return readValueIs(p, r, 0); });
}

} // namespace

QString StatusTemperatureText(fixed_t value, int unit, int decimals)
{
    // An input already in Celsius skips the first conversion. The Fahrenheit figure is always
    // converted from the original unit, so both figures come from the same reading.
    const auto from = unit == tuNone ? tuCelsius : static_cast<TemperatureUnit>(unit);
    const fixed_t celsius = from == tuCelsius ? value : ConvertTemperature(value, from, tuCelsius);
    const fixed_t fahrenheit = ConvertTemperature(value, from, tuFahrenheit);
    // Fahrenheit is formatted with 0 decimals, whatever the signal's precision.
    return FormatNumber(celsius, decimals) + QStringLiteral(" (") + FormatNumber(fahrenheit, 0) + u')';
}

int StarterTemperatureUnit(const ParameterTable& parameters)
{
    const int n = parameters.roleRow(deiTemperatureUnits);
    if (n <= 0)
        return tuCelsius;
    // The read value is mapped to its position in the parameter's pick list. That position then
    // indexes the parallel Units vector of unit identities.
    const int item = ListItemIndex(parameters, n, parameters.GetValue(n, ReadColumn));
    const std::vector<std::int32_t>& units = parameters.row(n)->ValueSTR.Units;
    // An item outside the Units list, or an identity other than Celsius, Fahrenheit or Kelvin,
    // falls back to Celsius. The result is therefore always one of those three units.
    if (item < 0 || item >= static_cast<int>(units.size()))
        return tuCelsius;
    const std::int32_t u = units[static_cast<std::size_t>(item)];
    return (u == tuCelsius || u == tuFahrenheit || u == tuKelvin) ? u : tuCelsius;
}

std::array<QString, kStatusRtds> StatusRtdNames(const ParameterTable& parameters)
{
    std::array<QString, kStatusRtds> names;
    for (int k = 0; k < kStatusRtds; ++k) {
        // Descriptions are found by title rather than by role, with a case-insensitive scan. For
        // example, k = 8 looks for "RTD #9 Description".
        const QString title = QStringLiteral("RTD #%1 Description").arg(k + 1);
        int found = -1;
        // The found < 0 condition stops the scan at the first matching row.
        for (int n = 1; n <= parameters.count() && found < 0; ++n)
            if (parameters.row(n)->Title.compare(title, Qt::CaseInsensitive) == 0)
                found = n;
        // An empty description would leave a bare "RTD #9: ": the usual name reads better.
        const QString description =
            found > 0 ? ParameterValueText(parameters, found, parameters.state().ControlModeColumn).trimmed() : QString();
        // The description is read in the control mode column and trimmed first, so text that is
        // only whitespace also falls back to the default name.
        names[static_cast<std::size_t>(k)] = !description.isEmpty()
                                                 ? QStringLiteral("RTD #%1: ").arg(k + 1) + description
                                                 : QString::fromLatin1(kDefaultRtdNames[static_cast<std::size_t>(k)]);
    }
    return names;
}

std::vector<TDependencyIndex> StatusParameterRoles(const SignalTable& signalTable, const ParameterTable& parameters)
{
    std::vector<TDependencyIndex> roles;
    // Keeps only parameter roles the catalogue has and skips duplicates, so each parameter is read
    // once per poll.
    auto add = [&](TDependencyIndex r) {
        if (isParameterRole(r) && parameters.roleRow(r) > 0 && std::find(roles.begin(), roles.end(), r) == roles.end())
            roles.push_back(r);
    };
    // Signal dependencies come first, in signal-table order. The RTD types, timer conditions and
    // temperature unit are appended after them.
    for (int n = 1; n <= signalTable.count(); ++n)
        for (TDependencyIndex r : signalTable.row(n)->Dependencies)
            add(r);
    for (TDependencyIndex r : kRtdTypeRoles)
        add(r);
    // These feed the N/A tests in ComputeStatusView and StarterTemperatureUnit. Reading them here
    // means those tests use values from this poll.
    for (TDependencyIndex r : {deiCoastDownTimer, deiTimeBetweenStartsTime, deiNumberOfStartsPerHour, deiTemperatureUnits})
        add(r);
    return roles;
}

const std::array<QString, 4>& StatusPowerUnits()
{
    // Lines up with kPowerRoles: output and peak power in kW, usage in MWh, peak current in A.
    static const std::array<QString, 4> u = {QStringLiteral("kW"), QStringLiteral("MWh"), QStringLiteral("kW"),
                                             QStringLiteral("A")};
    return u;
}

const std::array<QString, 10>& StatusMotorUnits()
{
    // Lines up with kMotorRoles: load in percent, then five currents in A, then four voltages in
    // V.
    static const std::array<QString, 10> u = {
        QStringLiteral("%"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"),
        QStringLiteral("A"), QStringLiteral("V"), QStringLiteral("V"), QStringLiteral("V"), QStringLiteral("V"),
    };
    return u;
}

const std::array<QString, 4>& StatusPowerCaptions()
{
    static const std::array<QString, 4> c = {QStringLiteral("Power Output"), QStringLiteral("Power Usage"),
                                             QStringLiteral("Peak Power"), QStringLiteral("Peak Current")};
    return c;
}

const std::array<QString, 10>& StatusMotorCaptions()
{
    static const std::array<QString, 10> c = {
        QStringLiteral("Motor Load"),      QStringLiteral("Phase Current A"), QStringLiteral("Phase Current B"),
        QStringLiteral("Phase Current C"), QStringLiteral("Ground Fault Current"), QStringLiteral("Average Current"),
        QStringLiteral("Phase Voltage A"), QStringLiteral("Phase Voltage B"), QStringLiteral("Phase Voltage C"),
        QStringLiteral("Average Voltage"),
    };
    return c;
}

const std::array<QString, kStatusTimers>& StatusTimerCaptions()
{
    // Same order as the timers array in ComputeStatusView. Indices 4 to 9 are the starts-per-hour
    // timers, which go N/A together.
    static const std::array<QString, kStatusTimers> c = {
        QStringLiteral("O/L Time Left to Trip"),      QStringLiteral("Therm Inh Time Left"),
        QStringLiteral("Coast Down Timer Time Left"), QStringLiteral("Time Between Starts Time"),
        QStringLiteral("Starts Per Hour Time #0"),    QStringLiteral("Starts Per Hour Time #1"),
        QStringLiteral("Starts Per Hour Time #2"),    QStringLiteral("Starts Per Hour Time #3"),
        QStringLiteral("Starts Per Hour Time #4"),    QStringLiteral("Starts Per Hour Time #5"),
    };
    return c;
}

const std::array<QString, kStatusRelays>& StatusRelayCaptions()
{
    // Caption k belongs to role(deiRelay1Status, k).
    static const std::array<QString, kStatusRelays> c = {
        QStringLiteral("Relay 1 Status (Trip)"), QStringLiteral("Relay 2 Status (Alarm)"),
        QStringLiteral("Relay 3 Status (Run)"),  QStringLiteral("Relay 4 Status (At Speed)"),
        QStringLiteral("Relay 5 Status"),        QStringLiteral("Relay 6 Status"),
        QStringLiteral("Relay 7 Status"),        QStringLiteral("Relay 8 Status"),
    };
    return c;
}

StatusView ComputeStatusView(Project& project, bool demo)
{
    SignalTable& t = project.signalTable;
    const ParameterTable& p = project.parameters;
    // The unit is read once and applied to every temperature on the page.
    const int unit = StarterTemperatureUnit(p);
    // Gives an empty string when the signal table has no row for the role.
    auto text = [&](TDependencyIndex r) -> QString {
        const int n = t.roleRow(r);
        return n > 0 ? t.SignalValueText(n, demo) : QString();
    };
    // N/A is given as "N/A (N/A)", so the cell keeps the same two-figure shape as a temperature.
    auto temperature = [&](TDependencyIndex r, bool notAvailable) -> QString {
        if (notAvailable)
            return statmsg::NotAvailable + QStringLiteral(" (") + statmsg::NotAvailable + u')';
        const int n = t.roleRow(r);
        if (n <= 0)
            return QString();
        return StatusTemperatureText(t.SignalValue(n, demo), unit, t.SignalDecimals(n));
    };

    StatusView v;
    // Power counts as on only when the status text is "Closed", in any case. Missing or other text
    // means off.
    v.powerOn = text(deiPowerStatus).compare(QLatin1String("Closed"), Qt::CaseInsensitive) == 0;
    if (const int n = t.roleRow(deiLastTripCause); n > 0) {
        const fixed_t cause = t.SignalValue(n, demo);
        // fault is set for a cause from 0 to 56 inclusive; negative or larger values leave it
        // false. The test uses the demo-aware value, but the trip text is always read with demo
        // off.
        v.fault = cause >= 0 && cause <= fx(56);
        v.lastTrip = t.SignalValueText(n, false);
    }
    for (std::size_t k = 0; k < kPowerRoles.size(); ++k)
        v.power[k] = text(kPowerRoles[k]);
    for (std::size_t k = 0; k < kMotorRoles.size(); ++k)
        v.motor[k] = text(kMotorRoles[k]);
    for (int k = 0; k < kStatusRtds; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Current temperatures are never forced to N/A. Only the maximum since clear follows that
        // RTD's type parameter.
        v.rtd[i] = temperature(role(deiStatorPhaseA1Rtd1Temp, k), false);
        v.rtdMax[i] = temperature(role(deiMaxTempSinceClearRtd1, k), readValueIs(p, kRtdTypeRoles[i], 0));
    }
    // Computed once and used for all four hottest-RTD pairs, numbers and temperatures alike.
    const bool none = noRtds(p);
    for (std::size_t k = 0; k < kHotNumberRoles.size(); ++k) {
        v.hotNumber[k] = none ? statmsg::NotAvailable : text(kHotNumberRoles[k]);
        v.hotTemperature[k] = temperature(kHotTemperatureRoles[k], none);
    }
    // A condition parameter whose read value equals 65535 turns its timer into N/A.
    const fixed_t off = fx(65535);
    const std::array<std::pair<TDependencyIndex, bool>, kStatusTimers> timers = {{
        {deiOlTimeLeftToTrip, false},
        {deiThermInhTimeLeft, false},
        {deiCoastDownTimerTimeLeft, readValueIs(p, deiCoastDownTimer, off)},
        {deiTimeBetweenStartsTimeOsc, readValueIs(p, deiTimeBetweenStartsTime, off)},
        {deiStartsPerHourTime0, false},
        {deiStartsPerHourTime1, false},
        {deiStartsPerHourTime2, false},
        {deiStartsPerHourTime3, false},
        {deiStartsPerHourTime4, false},
        {deiStartsPerHourTime5, false},
    }};
    const bool startsOff = readValueIs(p, deiNumberOfStartsPerHour, off);
    for (std::size_t k = 0; k < timers.size(); ++k) {
        // Indices 4 and above are also gated by the one starts-per-hour parameter. For example,
        // with it at 65535 all six starts timers show N/A, while indices 0 to 3 depend only on
        // their own conditions.
        const bool na = timers[k].second || (k >= 4 && startsOff);
        v.timers[k] = na ? statmsg::NotAvailable : text(timers[k].first);
    }
    for (int k = 0; k < kStatusRelays; ++k)
        v.relays[static_cast<std::size_t>(k)] =
            text(role(deiRelay1Status, k)).compare(QLatin1String("Closed"), Qt::CaseInsensitive) == 0;
    return v;
}

bool PollStatus(Project& project, ModbusLink& link, std::uint8_t node, bool singleNode, const CancelFlag* cancel,
                const std::function<void(int)>& progress)
{
    // progress is optional; an empty function is simply skipped.
    auto step = [&](int s) {
        if (progress)
            progress(s);
    };
    step(0);
    bool ok = true;
    // A failed read ends the loop at once and the poll returns false before any later step. The
    // value read into the local variable is not used here.
    for (TDependencyIndex r : StatusParameterRoles(project.signalTable, project.parameters)) {
        fixed_t value = 0;
        if (!link.ReadDependencyValue(node, r, value, cancel, vmoAutoIgnoreError)) {
            ok = false;
            break;
        }
    }
    if (!ok)
        return false;
    step(1);
    // ScalingSlot is set to 1 only after the rating basis loaded, so failure leaves the current
    // slot unchanged.
    if (!LoadRatingBasis(project, link, node, 1, singleNode, cancel))
        return false;
    project.signalTable.ScalingSlot = 1;
    step(2);
    int mask = 0;
    // Sets bit b for each block starting at 1, leaving bit 0 clear. With 3 blocks, the mask is 2 +
    // 4 + 8 = 14.
    for (int b = 1; b <= project.signalTable.signalBlockCount(); ++b)
        mask |= 1 << b;
    if (!ReadNodeBlocks(project.signalTable, link, node, mask, cancel))
        return false;
    // Progress therefore reports 0, 1, 2 and then kStatusPollSteps, but only on full success.
    step(kStatusPollSteps);
    return true;
}

} // namespace zrv

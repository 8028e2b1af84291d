/*
 * Simulates one motor's electrical and thermal state over time and writes it into a signal
 * register image. advance moves the model forward in slices of at most 100 ms, calling step for
 * current, speed, RTD temperatures and energy. In Cycle mode, advance also moves through Stopped,
 * Starting, Running, sometimes Overload then Tripped, and Stopping, and returns events for the
 * warning, the trip and the end of the inhibit. In every other mode the phase changes only through
 * resetTrip. fill reads the state left by the last advance and writes words and two-word values,
 * using the same electrical calculation as eventValues and the trip record.
 */
#include "motor_model.h"

#include <algorithm>
#include <cmath>

namespace zrv::sim {

namespace {

// kStepMs limits each step. The other three are the windows that fill counts down.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRoot3 = 1.7320508075688772;
constexpr qint64 kStepMs = 100;
constexpr qint64 kCoastDownMs = 30000;
constexpr qint64 kTimeBetweenStartsMs = 20000;
constexpr qint64 kHourMs = 3600000;

// Rounds to the nearest whole number and clamps to 0..65535. NaN and negative values fail v > 0
// and give 0. For example, 12.5 gives 13 and 70000 gives 65535.
std::uint16_t word(double v)
{
    if (!(v > 0))
        return 0;
    return static_cast<std::uint16_t>(std::min(65535.0, std::round(v)));
}

// address is an absolute register number, so it must lie between kSignalFirst and the end of the
// image.
void putWord(SignalRegisters& regs, int address, std::uint16_t w)
{
    regs[static_cast<std::size_t>(address - kSignalFirst)] = w;
}

// Writes the low word at address and the high word at address + 1. For example, 70000 (0x00011170)
// gives 0x1170 and then 0x0001.
void putLong(SignalRegisters& regs, int address, double v)
{
    const auto n = static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0, 4294967295.0));
    putWord(regs, address, static_cast<std::uint16_t>(n & 0xFFFF));
    putWord(regs, address + 1, static_cast<std::uint16_t>(n >> 16));
}

// Per-phase currents and line voltages, their averages and the power, all derived from one load
// fraction.
struct Electrical {
    std::array<double, 3> current{};
    std::array<double, 3> voltage{};
    double averageCurrent = 0;
    double averageVoltage = 0;
    double groundFault = 0;
    double pf = 0;
    double kw = 0, kva = 0, kvar = 0;
};

// fraction is the current as a multiple of fla. Voltage dips 2% for every 3 fla above 1, so
// fraction 4 gives 0.98 of the line voltage. For example, fraction 0.85 with fla 100 gives phase
// currents of 85, 86.02 and 84.235.
Electrical electrical(double fraction, double pf, const MotorRatings& r, qint64 nowMs, bool steady)
{
    Electrical e;
    // Unless steady, the voltages wobble slowly along sin(nowMs / 1234).
    const double wobble = steady ? 0.0 : std::sin(static_cast<double>(nowMs) / 1234.0);
    const double dip = 1.0 - 0.02 * std::max(0.0, fraction - 1.0) / 3.0;
    const double v = r.lineVoltage * dip;
    e.voltage = {v * (1.002 + 0.0005 * wobble), v * (0.999 - 0.0004 * wobble), v * (1.0 + 0.0003 * wobble)};
    const double i = fraction * r.fla;
    e.current = {i * 1.0, i * 1.012, i * 0.991};
    e.averageCurrent = (e.current[0] + e.current[1] + e.current[2]) / 3.0;
    e.averageVoltage = (e.voltage[0] + e.voltage[1] + e.voltage[2]) / 3.0;
    // Both are 0 at standstill, so kw and kvar are then 0 as well.
    e.groundFault = fraction > 0 ? 0.01 + 0.03 * fraction : 0.0;
    e.pf = fraction > 0 ? pf : 0.0;
    // kvar is the remaining leg of the power triangle: the square root of kva² − kw².
    e.kva = kRoot3 * e.averageVoltage * e.averageCurrent / 1000.0;
    e.kw = e.kva * e.pf;
    e.kvar = std::sqrt(std::max(0.0, e.kva * e.kva - e.kw * e.kw));
    return e;
}

} // namespace

// Stator RTDs 1-6 start at 35.0 to 37.5, RTDs 7-8 at 32 and 31, and the rest at 25. seed seeds the
// random engine and, in Cycle mode, picks the node's cycle and stop-phase offset.
MotorModel::MotorModel(MotorMode mode, int seed, qint64 nowMs) : m_mode(mode), m_random(static_cast<unsigned>(seed))
{
    m_lastMs = nowMs;
    for (int k = 0; k < 12; ++k)
        m_temps[static_cast<std::size_t>(k)] = k < 6 ? 35.0 + 0.5 * k : k < 8 ? 32.0 - (k - 6) : 25.0;
    switch (mode) {
    case MotorMode::Cycle:
        // Starting from seed % kTripEveryCycles means nodes with different seeds trip on different
        // cycles. Backdating the phase start by (seed × 2700) mod kStoppedMs makes that much of
        // the stop phase already spent.
        m_cycle = seed % kTripEveryCycles;
        // Nodes of a network start at different points of the stop phase.
        enter(Phase::Stopped, nowMs - (static_cast<qint64>(seed) * 2700) % kStoppedMs);
        break;
    // Starts at full speed with stator RTDs at 70 to 75. currentFraction holds 0.85 in this mode,
    // and advance never changes its phase.
    case MotorMode::Running:
        enter(Phase::Running, nowMs);
        m_speed = 1.0;
        m_fraction = 0.85;
        for (int k = 0; k < 6; ++k)
            m_temps[static_cast<std::size_t>(k)] = 70.0 + k;
        break;
    case MotorMode::Stopped:
        enter(Phase::Stopped, nowMs);
        break;
    // Stays tripped until resetTrip. ThermalInhibitLeft stays 0 because fill counts it only in
    // Cycle mode.
    case MotorMode::Tripped:
        enter(Phase::Tripped, nowMs);
        break;
    }
    // Copied last, so the peaks start from the initial temperatures, the mode's changes included.
    m_maxTemps = m_temps;
}

// Sets only the phase and its start; speed and current catch up on the next step.
void MotorModel::enter(Phase phase, qint64 atMs)
{
    m_phase = phase;
    m_phaseStart = atMs;
}

double MotorModel::currentFraction(qint64 nowMs) const
{
    const double elapsed = static_cast<double>(nowMs - m_phaseStart);
    switch (m_phase) {
    case Phase::Stopped:
    case Phase::Tripped:
        return 0.0;
    case Phase::Starting: {
        const double p = std::clamp(elapsed / kStartingMs, 0.0, 1.0);
        return 0.85 + 3.0 * std::pow(1.0 - p, 1.5) * std::min(1.0, p * 20.0);
    }
    case Phase::Running:
        if (m_mode == MotorMode::Running)
            return 0.85;
        // Cycle mode adds a 7-second sine of ±0.015 and the random ripple drawn in step.
        return 0.85 + 0.015 * std::sin(2.0 * kPi * static_cast<double>(nowMs) / 7000.0) + m_ripple;
    case Phase::Overload:
        // Overload rises from 1.25 to 1.27 over kOverloadMs, and Stopping falls linearly from 0.85
        // to 0.
        return 1.25 + 0.02 * std::clamp(elapsed / kOverloadMs, 0.0, 1.0);
    case Phase::Stopping:
        return 0.85 * (1.0 - std::clamp(elapsed / kStoppingMs, 0.0, 1.0));
    }
    return 0.0;
}

double MotorModel::powerFactor() const
{
    switch (m_phase) {
    case Phase::Starting:
        // Rises from 0.25 at standstill to 0.85 at full speed.
        return 0.25 + 0.6 * std::clamp(m_speed, 0.0, 1.0);
    case Phase::Running:
        return 0.86;
    case Phase::Overload:
        return 0.88;
    case Phase::Stopping:
        return 0.6;
    default:
        return 0.0;
    }
}

// Order matters. The ripple is drawn before currentFraction reads it, and m_fraction and m_speed
// are set before the temperatures and electrical values use them.
void MotorModel::step(qint64 dtMs, qint64 nowMs, const MotorRatings& ratings)
{
    const double dt = static_cast<double>(dtMs) / 1000.0;
    if (m_mode == MotorMode::Cycle && m_phase == Phase::Running) {
        std::uniform_real_distribution<double> noise(-0.004, 0.004);
        m_ripple = noise(m_random);
    } else {
        m_ripple = 0;
    }
    m_fraction = currentFraction(nowMs);
    const double elapsed = static_cast<double>(nowMs - m_phaseStart);
    switch (m_phase) {
    case Phase::Starting:
        m_speed = std::pow(std::clamp(elapsed / kStartingMs, 0.0, 1.0), 1.3);
        break;
    case Phase::Running:
        m_speed = 1.0;
        break;
    case Phase::Overload:
        m_speed = 0.99;
        break;
    case Phase::Stopping:
        m_speed = 1.0 - 0.5 * std::clamp(elapsed / kStoppingMs, 0.0, 1.0);
        break;
    case Phase::Stopped:
    case Phase::Tripped:
        // Speed decays with a 4-second time constant; a 100 ms step multiplies it by exp(−0.025) ≈
        // 0.975. Below 0.002 it snaps to 0.
        m_speed *= std::exp(-dt / 4.0); // coasting
        if (m_speed < 0.002)
            m_speed = 0;
        break;
    }
    // RTDs: stator windings follow the square of the current, bearings the speed.
    for (int k = 0; k < 12; ++k) {
        // Each RTD follows a first-order lag toward a target, with time constant tau in seconds.
        double target, tau;
        if (k < 6) {
            // For example, RTD 1 at fraction 0.85 targets 30 + 55·0.7225 ≈ 69.7, with a cap of
            // 250.
            target = std::min(250.0, 30.0 + 0.5 * k + 55.0 * m_fraction * m_fraction);
            tau = 90.0;
        } else if (k < 8) {
            target = 28.0 + 14.0 * m_speed;
            tau = 120.0;
        } else {
            target = 25.0;
            tau = 300.0;
        }
        auto& t = m_temps[static_cast<std::size_t>(k)];
        // Each step closes dt/tau of the gap, so a 100 ms step with tau 90 closes 1/900 of it.
        // min(1.0) keeps a long step from overshooting.
        t += (target - t) * std::min(1.0, dt / tau);
        m_maxTemps[static_cast<std::size_t>(k)] = std::max(m_maxTemps[static_cast<std::size_t>(k)], t);
    }
    // Modes other than Cycle pass steady = true, so their voltages do not wobble.
    const Electrical e = electrical(m_fraction, powerFactor(), ratings, nowMs, m_mode != MotorMode::Cycle);
    // kW × hours / 1000 gives MWh, where dt in seconds / 3600 is hours. The peaks only ever
    // increase.
    m_mwh += e.kw * dt / 3600.0 / 1000.0;
    m_peakKw = std::max(m_peakKw, e.kw);
    m_peakKva = std::max(m_peakKva, e.kva);
    m_peakKvar = std::max(m_peakKvar, e.kvar);
    m_peakAmps = std::max(m_peakAmps, e.averageCurrent);
}

EventValues MotorModel::eventValues(const MotorRatings& ratings) const
{
    // Uses the last step's time without wobble. Ground fault and power factor are scaled by 100.
    const Electrical e = electrical(m_fraction, powerFactor(), ratings, m_lastMs, true);
    return {word(e.current[0]), word(e.current[1]),   word(e.current[2]),   word(e.groundFault * 100),
            word(e.voltage[0]), word(e.voltage[1]), word(e.voltage[2]), word(e.pf * 100)};
}

// Steps from m_lastMs to nowMs; for example, 0 to 250 steps to 100, 200 and 250. Phase changes are
// checked at each step's end time. If nowMs ≤ m_lastMs, only the starts list is pruned.
std::vector<MotorEvent> MotorModel::advance(qint64 nowMs, const MotorRatings& ratings)
{
    std::vector<MotorEvent> events;
    while (m_lastMs < nowMs) {
        const qint64 t = std::min(nowMs, m_lastMs + kStepMs);
        step(t - m_lastMs, t, ratings);
        m_lastMs = t;
        if (m_mode != MotorMode::Cycle)
            continue;
        const qint64 elapsed = t - m_phaseStart;
        switch (m_phase) {
        case Phase::Stopped:
            // Each start increments m_cycle, sets m_lastStart and appends to m_starts, which feeds
            // the starts-per-hour slots.
            if (elapsed >= kStoppedMs) {
                enter(Phase::Starting, t);
                ++m_cycle;
                m_lastStart = t;
                m_starts.push_back(t);
            }
            break;
        case Phase::Starting:
            if (elapsed >= kStartingMs)
                enter(Phase::Running, t);
            break;
        case Phase::Running:
            // Every kTripEveryCycles-th cycle goes into overload at 60% of kRunningMs. m_fraction
            // is recomputed at t so the warning's values show the overload current.
            if (m_cycle % kTripEveryCycles == 0 && elapsed >= kRunningMs * 6 / 10) {
                enter(Phase::Overload, t);
                m_fraction = currentFraction(t);
                events.push_back({6, 0, eventValues(ratings)}); // "Overload warning"
            } else if (elapsed >= kRunningMs) {
                enter(Phase::Stopping, t);
            }
            break;
        case Phase::Overload:
            if (elapsed >= kOverloadMs) {
                // Capture the trip with the values just before the contactor opened.
                const Electrical e = electrical(m_fraction, powerFactor(), ratings, t, true);
                // Imbalance is the largest deviation from the average current, recorded as a
                // percentage of the average.
                double imbalance = 0;
                for (double i : e.current)
                    imbalance = std::max(imbalance, std::abs(i - e.averageCurrent));
                // The hottest RTD in each group is written 1-based. Strict > keeps the lower index
                // on a tie.
                int hotStator = 0, hotOther = 6;
                for (int k = 0; k < 6; ++k)
                    if (m_temps[static_cast<std::size_t>(k)] > m_temps[static_cast<std::size_t>(hotStator)])
                        hotStator = k;
                for (int k = 6; k < 12; ++k)
                    if (m_temps[static_cast<std::size_t>(k)] > m_temps[static_cast<std::size_t>(hotOther)])
                        hotOther = k;
                m_lastTrip = {22, word(e.averageCurrent), word(e.current[0]), word(e.current[1]), word(e.current[2]),
                              word(e.groundFault * 100), word(e.voltage[0]), word(e.voltage[1]), word(e.voltage[2]),
                              word(e.pf * 100), word(imbalance / e.averageCurrent * 100), word(ratings.lineFrequency * 10),
                              word(e.kw), static_cast<std::uint16_t>(hotStator + 1),
                              word(m_temps[static_cast<std::size_t>(hotStator)]), static_cast<std::uint16_t>(hotOther + 1),
                              word(m_temps[static_cast<std::size_t>(hotOther)]), 1};
                events.push_back({7, 22, eventValues(ratings)}); // "Overload trip"
                enter(Phase::Tripped, t);
                m_lastStop = t;
            }
            break;
        case Phase::Stopping:
            if (elapsed >= kStoppingMs) {
                enter(Phase::Stopped, t);
                m_lastStop = t;
            }
            break;
        case Phase::Tripped:
            // Only Cycle mode reaches this; the lockout clears itself after kTripLockoutMs.
            if (elapsed >= kTripLockoutMs) {
                enter(Phase::Stopped, t);
                events.push_back({8, 43, EventValues{}}); // the thermal capacity inhibit clears
            }
            break;
        }
    }
    // Starts are appended in time order, so dropping from the front removes exactly those more
    // than an hour old.
    while (!m_starts.empty() && nowMs - m_starts.front() >= kHourMs)
        m_starts.pop_front();
    return events;
}

// Also turns Tripped mode into Stopped mode, so the motor stays stopped. In any other phase only
// the mode can change.
void MotorModel::resetTrip(qint64 nowMs)
{
    if (m_phase == Phase::Tripped)
        enter(Phase::Stopped, nowMs);
    if (m_mode == MotorMode::Tripped)
        m_mode = MotorMode::Stopped;
}

// Current and speed come from the last advance. The wobble and all countdowns use nowMs.
void MotorModel::fill(SignalRegisters& regs, qint64 nowMs, const MotorRatings& ratings, int firmwareCode) const
{
    const Electrical e = electrical(m_fraction, powerFactor(), ratings, nowMs, m_mode != MotorMode::Cycle);
    putWord(regs, reg::PhaseACurrent, word(e.current[0]));
    putWord(regs, reg::PhaseBCurrent, word(e.current[1]));
    putWord(regs, reg::PhaseCCurrent, word(e.current[2]));
    putWord(regs, reg::GroundFault, word(e.groundFault * 100));
    putWord(regs, reg::VoltageAB, word(e.voltage[0]));
    putWord(regs, reg::VoltageBC, word(e.voltage[1]));
    putWord(regs, reg::VoltageCA, word(e.voltage[2]));
    putWord(regs, reg::AverageCurrent, word(e.averageCurrent));
    putWord(regs, reg::AverageVoltage, word(e.averageVoltage));
    // Load as a percentage of fla, or 0 when fla is not positive.
    putWord(regs, reg::MotorLoad, word(ratings.fla > 0 ? e.averageCurrent / ratings.fla * 100 : 0));
    putWord(regs, reg::MotorSpeed, word(m_speed * ratings.rpm));

    int hotStator = 0, hotOther = 6;
    for (int k = 0; k < 12; ++k) {
        putWord(regs, reg::MaxTempRtd1 + k, word(m_maxTemps[static_cast<std::size_t>(k)]));
        putWord(regs, reg::TempRtd1 + k, word(m_temps[static_cast<std::size_t>(k)]));
        if (k < 6 && m_temps[static_cast<std::size_t>(k)] > m_temps[static_cast<std::size_t>(hotStator)])
            hotStator = k;
        if (k >= 6 && m_temps[static_cast<std::size_t>(k)] > m_temps[static_cast<std::size_t>(hotOther)])
            hotOther = k;
    }
    putWord(regs, reg::RunCoolTime, 15);
    putWord(regs, reg::StopCoolTime, 30);
    putWord(regs, reg::HottestStator, static_cast<std::uint16_t>(hotStator + 1));
    putWord(regs, reg::HottestStatorTemp, word(m_temps[static_cast<std::size_t>(hotStator)]));
    putWord(regs, reg::HottestNonStator, static_cast<std::uint16_t>(hotOther + 1));
    putWord(regs, reg::HottestNonStatorTemp, word(m_temps[static_cast<std::size_t>(hotOther)]));

    const qint64 elapsed = nowMs - m_phaseStart;
    putWord(regs, reg::FirmwareCode, static_cast<std::uint16_t>(std::clamp(firmwareCode, 0, 65535)));
    // Rounded up, so 1500 ms left gives 2. ThermalInhibitLeft is counted in minutes, so 61 s left
    // gives 2.
    putWord(regs, reg::OverloadTimeLeft,
            m_phase == Phase::Overload ? word(std::ceil(static_cast<double>(kOverloadMs - elapsed) / 1000.0)) : 0);
    putWord(regs, reg::ThermalInhibitLeft,
            m_phase == Phase::Tripped && m_mode == MotorMode::Cycle
                ? word(std::ceil(static_cast<double>(kTripLockoutMs - elapsed) / 60000.0))
                : 0);
    // A negative m_lastStop or m_lastStart is read as no stop or start yet and gives 0.
    putLong(regs, reg::CoastDownLeft, m_lastStop >= 0 ? static_cast<double>(std::max<qint64>(0, kCoastDownMs - (nowMs - m_lastStop))) : 0);
    putLong(regs, reg::TimeBetweenStartsLeft,
            m_lastStart >= 0 ? static_cast<double>(std::max<qint64>(0, kTimeBetweenStartsMs - (nowMs - m_lastStart))) : 0);
    // Six two-word slots, one per start in the last hour, oldest first. Each holds the minutes
    // until that start leaves the hour, so a start 45 minutes ago gives 15. Unused slots hold 0.
    for (int k = 0; k < 6; ++k) {
        double minutes = 0;
        if (k < static_cast<int>(m_starts.size()))
            minutes = std::ceil(static_cast<double>(kHourMs - (nowMs - m_starts[static_cast<std::size_t>(k)])) / 60000.0);
        putLong(regs, reg::StartsPerHour0 + 2 * k, std::max(0.0, minutes));
    }

    // The power bit is always set. Run covers every moving phase, and at-speed covers only Running
    // and Overload.
    std::uint16_t relays = kPowerStatus;
    if (m_phase == Phase::Tripped)
        relays |= kRelayTrip;
    if (m_phase == Phase::Overload)
        relays |= kRelayAlarm;
    if (m_phase == Phase::Starting || m_phase == Phase::Running || m_phase == Phase::Overload || m_phase == Phase::Stopping)
        relays |= kRelayRun;
    if (m_phase == Phase::Running || m_phase == Phase::Overload)
        relays |= kRelayAtSpeed;
    putWord(regs, reg::RelayStatus, relays);

    putWord(regs, reg::PfSign, e.pf > 0 ? 1 : 0); // an induction motor lags
    putWord(regs, reg::PowerFactor, word(e.pf * 100));
    putLong(regs, reg::Kw, e.kw);
    putLong(regs, reg::Kva, e.kva);
    putLong(regs, reg::Kvar, e.kvar);
    putLong(regs, reg::MwhUsed, m_mwh);
    putLong(regs, reg::PeakKw, m_peakKw);
    putLong(regs, reg::PeakKva, m_peakKva);
    putLong(regs, reg::PeakKvar, m_peakKvar);
    putLong(regs, reg::PeakAmps, m_peakAmps);
}

} // namespace zrv::sim

#pragma once
// The live side of a simulated starter: a motor that starts, runs and stops (and now and then
// trips on overload), with currents, voltages, power, RTD temperatures, protection timers and
// relay states written into the signal registers from 2000 on.
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace zrv::sim {

// Signal registers 2000..2819 as one array.
inline constexpr int kSignalFirst = 2000;
inline constexpr int kSignalLast = 2819;
using SignalRegisters = std::array<std::uint16_t, kSignalLast - kSignalFirst + 1>;

// Register addresses of the signals the motor writes.
namespace reg {
inline constexpr int PhaseACurrent = 2000, PhaseBCurrent = 2001, PhaseCCurrent = 2002, GroundFault = 2003;
inline constexpr int VoltageAB = 2004, VoltageBC = 2005, VoltageCA = 2006, AverageCurrent = 2007;
inline constexpr int AverageVoltage = 2008, MotorLoad = 2009, MotorSpeed = 2022;
inline constexpr int MaxTempRtd1 = 2050, TempRtd1 = 2062, RunCoolTime = 2074, StopCoolTime = 2075;
inline constexpr int HottestStator = 2076, HottestStatorTemp = 2077, HottestNonStator = 2078, HottestNonStatorTemp = 2079;
inline constexpr int FirmwareCode = 2100, OverloadTimeLeft = 2101, ThermalInhibitLeft = 2102, CoastDownLeft = 2103;
inline constexpr int TimeBetweenStartsLeft = 2105, StartsPerHour0 = 2107, RelayStatus = 2119;
inline constexpr int LastTripFirst = 2150, LastTripLast = 2167;
inline constexpr int PfSign = 2801, PowerFactor = 2802, Kw = 2804, Kva = 2806, Kvar = 2808, MwhUsed = 2810;
inline constexpr int PeakKw = 2812, PeakKva = 2814, PeakKvar = 2816, PeakAmps = 2818;
} // namespace reg

// Bits of the relay status word 2119.
inline constexpr std::uint16_t kRelayTrip = 1u << 0;    // relay 1: trip (the program's "Last Trip" lamp)
inline constexpr std::uint16_t kRelayAlarm = 1u << 1;   // relay 2: alarm ("Last Alarm" lamp)
inline constexpr std::uint16_t kRelayRun = 1u << 2;     // relay 3: motor running
inline constexpr std::uint16_t kRelayAtSpeed = 1u << 3; // relay 4: at speed, bypass closed
inline constexpr std::uint16_t kPowerStatus = 1u << 8;  // control power on

enum class MotorMode { Cycle, Running, Stopped, Tripped };

// Motor data the live values follow; read from the starter's parameter registers.
struct MotorRatings {
    double fla = 100;
    double lineVoltage = 4160;
    double lineFrequency = 60;
    double rpm = 1780;
    double serviceFactor = 1.15;
};

// Words 6..13 of an event record: currents, ground fault, voltages, power factor.
using EventValues = std::array<std::uint16_t, 8>;
struct MotorEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    EventValues values{};
};

// Last trip cause after a reset: outside the trip list (0..56), so nothing shows as a trip.
inline constexpr std::uint16_t kNoTripCause = 0xFFFF;

// Phase lengths of the cycle, in ms.
inline constexpr qint64 kStoppedMs = 10000, kStartingMs = 6000, kRunningMs = 30000, kStoppingMs = 4000;
inline constexpr qint64 kOverloadMs = 3000, kTripLockoutMs = 15000;
inline constexpr int kTripEveryCycles = 3; // every third run ends in an overload trip

class MotorModel {
public:
    MotorModel(MotorMode mode, int seed, qint64 nowMs);

    // Moves the motor on to nowMs; returns the events that happened on the way.
    std::vector<MotorEvent> advance(qint64 nowMs, const MotorRatings& ratings);
    // Writes every live signal (not the last-trip block) into regs.
    void fill(SignalRegisters& regs, qint64 nowMs, const MotorRatings& ratings, int firmwareCode) const;
    // The last-trip reset command: clears a latched trip.
    void resetTrip(qint64 nowMs);
    bool tripped() const { return m_phase == Phase::Tripped; }

    // Values of the last trip (registers 2150..2167), filled when the motor trips.
    const std::array<std::uint16_t, 18>& lastTrip() const { return m_lastTrip; }
    std::array<std::uint16_t, 18>& lastTrip() { return m_lastTrip; }
    EventValues eventValues(const MotorRatings& ratings) const;

private:
    enum class Phase { Stopped, Starting, Running, Overload, Stopping, Tripped };
    void enter(Phase phase, qint64 atMs);
    void step(qint64 dtMs, qint64 nowMs, const MotorRatings& ratings);
    double currentFraction(qint64 nowMs) const;
    double powerFactor() const;

    MotorMode m_mode;
    Phase m_phase = Phase::Stopped;
    qint64 m_phaseStart = 0;
    qint64 m_lastMs = 0;
    int m_cycle = 0;
    double m_fraction = 0;  // average current / FLA
    double m_speed = 0;     // 0..1 of rated speed
    double m_ripple = 0;
    std::array<double, 12> m_temps{};
    std::array<double, 12> m_maxTemps{};
    double m_mwh = 1234.0;
    double m_peakKw = 0, m_peakKva = 0, m_peakKvar = 0, m_peakAmps = 0;
    qint64 m_lastStop = -1, m_lastStart = -1;
    std::deque<qint64> m_starts;
    std::array<std::uint16_t, 18> m_lastTrip{};
    std::mt19937 m_random;
};

} // namespace zrv::sim

#pragma once
// The live status of one starter as the status window shows it: one poll (the parameters the
// signals depend on, the rating basis, every signal block) through the shared live-reading unit,
// and the texts of every display item computed from the signal table. No widgets.
#include "fixed.h"
#include "modbus_types.h"
#include "roles.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace zrv {

class ModbusLink;
class ParameterTable;
class Project;
class SignalTable;

inline constexpr int kStatusRtds = 12;
inline constexpr int kStatusTimers = 10;
inline constexpr int kStatusRelays = 8;
inline constexpr int kStatusPollSteps = 3;
// The wait after every pass of the status poll.
inline constexpr int kStatusPassWaitMs = 250;

namespace statmsg {
inline const QString Offline = QStringLiteral(
    "You are currently OFFLINE, in order to view status real-time you must first establish communication with the "
    "unit.\rSelect the \"Go Online\" option from the main window to establish communication.");
inline const QString ScanFirst = QStringLiteral("Please scan network first !");
inline const QString ScanQuestion = QStringLiteral("Network has not been scanned !, would you like to scan it now ?");
inline const QString CommLost = QStringLiteral("Communication has been lost.");
inline const QString CommFailed = QStringLiteral("Communication failed no Status Report Available");
inline const QString NoNetwork = QStringLiteral("No Network");
inline const QString NotAvailable = QStringLiteral("N/A");
inline const QString TemperatureUnits = QStringLiteral("°C (°F)");
} // namespace statmsg

// One temperature as shown: the value in degrees Celsius, then the Fahrenheit figure in
// brackets without decimals. value is the signal's reading in the starter's own unit (unit one of
// the TemperatureUnit identities, tuNone counting as Celsius); decimals are the signal's.
QString StatusTemperatureText(fixed_t value, int unit, int decimals);

// The unit the starter reports its temperatures in: the identity of the temperature units
// parameter's item as last read from the starter, Celsius when the catalogue has no such
// parameter or the item carries no identity.
int StarterTemperatureUnit(const ParameterTable& parameters);

// "RTD #n: " + the description parameter's value text, or the input's usual name.
std::array<QString, kStatusRtds> StatusRtdNames(const ParameterTable& parameters);

// Parameters read before each poll: every parameter a signal depends on, the conditions of the
// N/A items and the temperature units, each once and only those the catalogue has.
std::vector<TDependencyIndex> StatusParameterRoles(const SignalTable& signalTable, const ParameterTable& parameters);

// Everything the "Status" page and the status report show.
struct StatusView {
    bool powerOn = false;
    bool fault = false;
    QString lastTrip;
    std::array<QString, 4> power;   // P01..P04 with their unit labels
    std::array<QString, 10> motor;  // M01..M10 with their unit labels
    std::array<QString, kStatusRtds> rtd;
    std::array<QString, kStatusRtds> rtdMax;
    // Hottest stator, hottest non-stator, last trip stator, last trip non-stator.
    std::array<QString, 4> hotNumber;
    std::array<QString, 4> hotTemperature;
    std::array<QString, kStatusTimers> timers;
    std::array<bool, kStatusRelays> relays{};
};
// Unit labels of the power and the motor items, in display order.
const std::array<QString, 4>& StatusPowerUnits();
const std::array<QString, 10>& StatusMotorUnits();
// Captions of the power, motor, timer and relay items.
const std::array<QString, 4>& StatusPowerCaptions();
const std::array<QString, 10>& StatusMotorCaptions();
const std::array<QString, kStatusTimers>& StatusTimerCaptions();
const std::array<QString, kStatusRelays>& StatusRelayCaptions();

// The display items from the signal table (the ratings of the current scaling slot). With demo
// set the signals give simulated values.
StatusView ComputeStatusView(Project& project, bool demo);

// One poll of a node: parameters (step 1), rating basis into slot 1 (step 2), all signal blocks
// (step 3). progress gets 0..3. True only when all three succeeded.
bool PollStatus(Project& project, ModbusLink& link, std::uint8_t node, bool singleNode, const CancelFlag* cancel,
                const std::function<void(int)>& progress = {});

} // namespace zrv

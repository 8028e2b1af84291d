#pragma once
// One simulated starter: its parameter registers with the defaults of its firmware, the live
// signals, the event history, the starter commands with the access-code gate, and counters.
#include "motor_model.h"
#include "starter_catalogue.h"

#include <QByteArray>
#include <QDateTime>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zrv::sim {

inline constexpr int kParameterFirst = 1000;
inline constexpr int kParameterLast = 1957;
inline constexpr int kEventFirst = 2916;           // record n at 2916 + 16 n
inline constexpr int kEventRecords = 64;
inline constexpr int kEventWordsPerRecord = 16;
inline constexpr int kEventLast = kEventFirst + kEventRecords * kEventWordsPerRecord - 1; // 3939
inline constexpr int kCounterFirst = 9500;          // the simulator's own counters, read-only
inline constexpr int kCounterLast = 9515;
inline constexpr int kMaxReadCount = 125;
inline constexpr int kMaxWriteCount = 123;
// Exception the starter answers to parameter writes and commits before the access code.
inline constexpr std::uint8_t kLockedException = 4;

struct StarterCounters {
    quint64 requests = 0;
    quint64 accessAccepted = 0;
    quint64 accessRefused = 0;
    quint64 commits = 0;
    quint64 writes = 0;        // accepted parameter write requests (functions 6, 16, 22)
    quint64 writesRefused = 0; // refused because the access code was not sent
    quint64 tripResets = 0;
};

// A signal register held at a value, or ramped from a to b over seconds and again from a.
struct SignalOverride {
    int address = 0;
    bool ramp = false;
    double a = 0, b = 0, seconds = 1;
    std::uint16_t valueAt(double elapsedSeconds) const;
};

struct StarterSettings {
    int firmwareCode = 746;
    std::vector<std::pair<int, std::uint16_t>> parameters; // register words preset over the defaults
    std::vector<SignalOverride> signalOverrides;
    double speed = 1.0; // the motor cycle runs this many times faster
    MotorMode motor = MotorMode::Cycle;
    qint64 accessWindowMs = 30000; // how long an accepted access code opens the parameters
};

class SimulatedStarter {
public:
    using Log = std::function<void(const QString&)>;
    SimulatedStarter(std::uint8_t address, const StarterSettings& settings, StarterCatalogue& catalogue,
                     const QDateTime& wallClockAtStart, qint64 nowMs, Log log);

    std::uint8_t address() const { return m_address; }
    int firmwareCode() const { return m_settings.firmwareCode; }
    int firmwareRow() const { return m_firmwareRow; }
    const StarterCounters& counters() const { return m_counters; }
    QString countersLine(qint64 nowMs) const;

    // Answers a request PDU (function code + data) with a response PDU, an exception included.
    // A broadcast (address 0) changes the same things but its answer is thrown away.
    QByteArray handle(const QByteArray& pdu, qint64 nowMs);
    // Moves the live values on; called by the network's timer.
    void tick(qint64 nowMs);

    // Replaces the event history: records newest first (words beyond a record's 16 ignored).
    void setHistory(const std::vector<std::array<std::uint16_t, kEventWordsPerRecord>>& records);

    // Register access for tests and tracing: the value a read would return now.
    std::uint16_t registerValue(int address, qint64 nowMs) const;

private:
    QByteArray exception(std::uint8_t fc, std::uint8_t code) const;
    QByteArray readHolding(const QByteArray& pdu, qint64 nowMs);
    QByteArray writeSingle(const QByteArray& pdu, qint64 nowMs);
    QByteArray writeMultiple(const QByteArray& pdu, qint64 nowMs);
    QByteArray maskWrite(const QByteArray& pdu, qint64 nowMs);
    QByteArray command(const QByteArray& pdu, qint64 nowMs);
    QByteArray byteCommand(const QByteArray& pdu, qint64 nowMs);
    QByteArray diagnostics(const QByteArray& pdu);

    bool readable(int address) const;
    // 0 when every register of the range may be written now, else the exception code.
    std::uint8_t writeCheck(int first, int count, qint64 nowMs);
    void storeRegister(int address, std::uint16_t value);
    static bool touchesParameters(int first, int count);
    bool unlocked(qint64 nowMs) const { return nowMs < m_unlockedUntil; }

    MotorRatings ratings();
    void addEvent(const QDateTime& when, std::uint16_t type, std::uint16_t code, const EventValues& values);
    void seedHistory(const QDateTime& now);
    void log(qint64 nowMs, const QString& text) const;

    std::uint8_t m_address;
    StarterSettings m_settings;
    StarterCatalogue& m_catalogue;
    int m_firmwareRow = 0;
    QDateTime m_wallClockAtStart;
    qint64 m_startMs;
    qint64 motorTime(qint64 nowMs) const;
    Log m_log;

    std::array<std::uint16_t, kParameterLast - kParameterFirst + 1> m_parameters{};
    std::bitset<kParameterLast - kParameterFirst + 1> m_known;
    SignalRegisters m_signals{};
    std::array<std::uint16_t, kEventRecords * kEventWordsPerRecord> m_events{};
    MotorModel m_motor;
    qint64 m_unlockedUntil = -1;
    int m_uncommitted = 0;
    StarterCounters m_counters;
};

} // namespace zrv::sim

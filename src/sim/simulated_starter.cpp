/*
 * Simulates one starter as a Modbus slave. Its state is a parameter block, signal registers, a
 * list of event records and counters. The parameters are filled from the firmware's catalogue
 * defaults, then from presets. The signal registers are filled by the motor model on each tick.
 * handle() picks a handler by function code and returns the answer PDU or an exception. Parameter
 * writes and commits require command 1 to have sent the access code within the access window.
 * Motor time runs speed times faster than real time from the node's start, while event timestamps
 * add real elapsed time to the starting wall clock.
 */
#include "simulated_starter.h"

#include "sim_faults.h"
#include "sim_frames.h"

#include <algorithm>
#include <cmath>

namespace zrv::sim {

namespace {

// Low byte first, as command words and arguments are sent; the bytes 0x01 0x00 give 1.
std::uint16_t le(const QByteArray& b, int pos)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[pos]) | (static_cast<std::uint8_t>(b[pos + 1]) << 8));
}

QDateTime daysBefore(const QDateTime& now, int days, int hour, int minute, int second, int ms)
{
    return QDateTime(now.date().addDays(-days), QTime(hour, minute, second, ms));
}

} // namespace

SimulatedStarter::SimulatedStarter(std::uint8_t address, const StarterSettings& settings, StarterCatalogue& catalogue,
                                   const QDateTime& wallClockAtStart, qint64 nowMs, Log log)
    : m_address(address),
      m_settings(settings),
      m_catalogue(catalogue),
      m_wallClockAtStart(wallClockAtStart),
      m_startMs(nowMs),
      m_log(std::move(log)),
      m_motor(settings.motor, address, nowMs)
{
    // A zero, negative or NaN speed fails this test and becomes 1.
    if (!(m_settings.speed > 0))
        m_settings.speed = 1.0;
    QString note;
    // A note about the firmware code goes to the log.
    m_firmwareRow = m_catalogue.firmwareRowOfCode(settings.firmwareCode, &note);
    if (!note.isEmpty())
        this->log(nowMs, note);
    Project& p = m_catalogue.project(m_firmwareRow);
    for (int n = 1; n <= p.parameters.count(); ++n) {
        const PRM_REC* r = p.parameters.row(n);
        // Only rows present in this firmware and addressed inside the parameter range fill a slot
        // and mark it known. Unknown slots read 0 and refuse writes in writeCheck.
        if (!p.parameters.ExistsInFirmware(n) || r->PRMADDR < kParameterFirst || r->PRMADDR > kParameterLast)
            continue;
        const auto i = static_cast<std::size_t>(r->PRMADDR - kParameterFirst);
        m_parameters[i] = p.parameters.ToRegister(n, DefaultColumn);
        m_known.set(i);
    }
    // Every starter has its access code, whether or not the catalogue lists the row yet.
    const auto accessIndex = static_cast<std::size_t>(kAccessCodeRegister - kParameterFirst);
    if (!m_known.test(accessIndex)) {
        m_parameters[accessIndex] = static_cast<std::uint16_t>(kFactoryAccessCode);
        m_known.set(accessIndex);
    }
    // Presets are applied in order after the defaults, so a later preset for the same register
    // wins. A preset also marks its register known when no catalogue row exists for it.
    for (const auto& [address, word] : m_settings.parameters) {
        if (address < kParameterFirst || address > kParameterLast)
            continue;
        const auto i = static_cast<std::size_t>(address - kParameterFirst);
        m_parameters[i] = word;
        m_known.set(i);
    }
    // The last trip on record is the ground-fault trip of the seeded history.
    m_motor.lastTrip() = {28, 4, 84, 86, 85, 412, 4158, 4163, 4160, 85, 1, 600, 520, 3, 78, 7, 41, 1};
    // The constructor ends with a tick, so signal registers and the last-trip words hold values
    // before the first request.
    seedHistory(wallClockAtStart);
    tick(nowMs);
}

void SimulatedStarter::log(qint64 nowMs, const QString& text) const
{
    Q_UNUSED(nowMs);
    // Without a callback, nothing is logged.
    if (m_log)
        m_log(QStringLiteral("node %1: %2").arg(m_address).arg(text));
}

QString SimulatedStarter::countersLine(qint64 nowMs) const
{
    return QStringLiteral("counters node=%1 firmware=%2 requests=%3 access=%4 access-refused=%5 commits=%6 writes=%7 "
                          "writes-refused=%8 trip-resets=%9 uncommitted=%10 unlocked=%11")
        .arg(m_address)
        .arg(m_settings.firmwareCode)
        .arg(m_counters.requests)
        .arg(m_counters.accessAccepted)
        .arg(m_counters.accessRefused)
        .arg(m_counters.commits)
        .arg(m_counters.writes)
        .arg(m_counters.writesRefused)
        .arg(m_counters.tripResets)
        .arg(m_uncommitted)
        .arg(unlocked(nowMs) ? QStringLiteral("yes") : QStringLiteral("no"));
}

MotorRatings SimulatedStarter::ratings()
{
    MotorRatings r;
    Project& p = m_catalogue.project(m_firmwareRow);
    // Reads the role's parameter from the current register word through the catalogue conversion.
    // A missing row, an out-of-range address, or a value outside 0..100000 keeps the MotorRatings
    // default, so a written FLA takes effect at the next tick.
    auto value = [&](TDependencyIndex role, double fallback) {
        const int row = p.parameters.roleRow(role);
        if (row < 0 || !p.parameters.ExistsInFirmware(row))
            return fallback;
        const int address = p.parameters.row(row)->PRMADDR;
        if (address < kParameterFirst || address > kParameterLast)
            return fallback;
        // ReadColumn of the shared catalogue works as scratch space and is overwritten by every
        // call, from any node.
        p.parameters.FromRegister(row, ReadColumn, m_parameters[static_cast<std::size_t>(address - kParameterFirst)]);
        const double v = static_cast<double>(p.parameters.GetValue(row, ReadColumn)) / kFixedOne;
        return v > 0 && v < 100000 ? v : fallback;
    };
    r.fla = value(deiMotorFla, r.fla);
    r.lineVoltage = value(deiLineVoltage, r.lineVoltage);
    r.lineFrequency = value(deiLineFrequency, r.lineFrequency);
    r.rpm = value(deiMotorRpm, r.rpm);
    r.serviceFactor = value(deiServiceFactor, r.serviceFactor);
    return r;
}

std::uint16_t SignalOverride::valueAt(double elapsedSeconds) const
{
    double v = a;
    // With a=0, b=100 and seconds=10, 25 s in gives fmod 5 and so 50. Negative elapsed time counts
    // as 0.
    if (ramp && seconds > 0)
        v = a + (b - a) * (std::fmod(std::max(elapsedSeconds, 0.0), seconds) / seconds);
    // The value is rounded to the nearest whole number and clamped to 0..65535.
    return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
}

qint64 SimulatedStarter::motorTime(qint64 nowMs) const
{
    // With speed 2, start 1000 and now 6000 the result is 11000, so 5 s of real time counts as 10
    // s of motor time.
    return m_startMs + static_cast<qint64>(static_cast<double>(nowMs - m_startMs) * m_settings.speed);
}

void SimulatedStarter::tick(qint64 realNowMs)
{
    const MotorRatings r = ratings();
    const qint64 nowMs = motorTime(realNowMs);
    for (const MotorEvent& e : m_motor.advance(nowMs, r)) {
        // The motor advances in scaled time, but each event is stamped with real elapsed time.
        addEvent(m_wallClockAtStart.addMSecs(realNowMs - m_startMs), e.type, e.code, e.values);
        if (e.type == 7)
            log(nowMs, QStringLiteral("overload trip"));
    }
    m_motor.fill(m_signals, nowMs, r, m_settings.firmwareCode);
    const auto& trip = m_motor.lastTrip();
    // The last-trip words are copied into the signal block on every tick, so a reset shows once
    // tick runs.
    for (int k = 0; k < static_cast<int>(trip.size()); ++k)
        m_signals[static_cast<std::size_t>(reg::LastTripFirst - kSignalFirst + k)] = trip[static_cast<std::size_t>(k)];
}

void SimulatedStarter::addEvent(const QDateTime& when, std::uint16_t type, std::uint16_t code, const EventValues& values)
{
    // Record 0 is the newest; the oldest falls off the end.
    std::move_backward(m_events.begin(), m_events.end() - kEventWordsPerRecord, m_events.end());
    std::array<std::uint16_t, kEventWordsPerRecord> rec{};
    const QDate d = when.date();
    const QTime t = when.time();
    rec[0] = static_cast<std::uint16_t>(d.year());
    // The month goes in the high byte and the day in the low byte; the minute goes high and the
    // hour low. For example, 14:03 gives 0x030E, and 40.5 s gives 40500.
    rec[1] = static_cast<std::uint16_t>((d.month() << 8) | d.day());
    rec[2] = static_cast<std::uint16_t>((t.minute() << 8) | t.hour());
    rec[3] = static_cast<std::uint16_t>(t.second() * 1000 + t.msec());
    rec[4] = type;
    rec[5] = code;
    // Only eight values are copied; the remaining words of the record stay zero.
    for (int k = 0; k < 8; ++k)
        rec[static_cast<std::size_t>(6 + k)] = values[static_cast<std::size_t>(k)];
    std::copy(rec.begin(), rec.end(), m_events.begin());
}

void SimulatedStarter::seedHistory(const QDateTime& now)
{
    // Events are added oldest first, since each addEvent pushes earlier ones back; the last one
    // added becomes record 0.
    addEvent(daysBefore(now, 30, 10, 15, 0, 0), 27, 1, {});                                    // Firmware upgraded
    addEvent(daysBefore(now, 12, 14, 2, 11, 250), 6, 1, {84, 95, 79, 5, 4160, 4158, 4161, 86}); // Imbalance alarm
    addEvent(daysBefore(now, 12, 14, 3, 40, 500), 7, 23, {83, 97, 77, 6, 4159, 4157, 4161, 85}); // Imbalance trip
    addEvent(daysBefore(now, 12, 14, 25, 0, 0), 8, 43, {});                                    // thermal cap inhibit clear
    addEvent(daysBefore(now, 3, 8, 41, 27, 125), 7, 28, {84, 86, 85, 412, 4158, 4163, 4160, 85}); // Ground fault lo trip
    addEvent(daysBefore(now, 1, 18, 0, 5, 0), 0xFFFF, 0, {});                                   // DS1 power off
    addEvent(daysBefore(now, 1, 18, 2, 30, 0), 27, 9, {});                                     // Warm reboot
}

void SimulatedStarter::setHistory(const std::vector<std::array<std::uint16_t, kEventWordsPerRecord>>& records)
{
    // Record slots beyond the supplied records become zero; records past kEventRecords are
    // ignored.
    m_events.fill(0);
    const std::size_t n = std::min(records.size(), static_cast<std::size_t>(kEventRecords));
    for (std::size_t k = 0; k < n; ++k)
        std::copy(records[k].begin(), records[k].end(), m_events.begin() + static_cast<std::ptrdiff_t>(k * kEventWordsPerRecord));
}

bool SimulatedStarter::readable(int a) const
{
    return (a >= kParameterFirst && a <= kParameterLast) || (a >= kSignalFirst && a <= kSignalLast)
        || (a >= kEventFirst && a <= kEventLast) || (a >= kTriggerFirst && a <= kTriggerLast)
        || (a >= kCounterFirst && a <= kCounterLast);
}

std::uint16_t SimulatedStarter::registerValue(int a, qint64 nowMs) const
{
    if (a >= kParameterFirst && a <= kParameterLast)
        return m_parameters[static_cast<std::size_t>(a - kParameterFirst)];
    if (a >= kSignalFirst && a <= kSignalLast) {
        for (const SignalOverride& o : m_settings.signalOverrides)
            if (o.address == a)
                return o.valueAt(static_cast<double>(nowMs - m_startMs) / 1000.0);
        return m_signals[static_cast<std::size_t>(a - kSignalFirst)];
    }
    if (a >= kEventFirst && a <= kEventLast)
        return m_events[static_cast<std::size_t>(a - kEventFirst)];
    if (a >= kCounterFirst && a <= kCounterLast) {
        const quint64 values[] = {m_counters.accessAccepted, m_counters.accessRefused, m_counters.commits,
                                  m_counters.writes, m_counters.writesRefused, m_counters.tripResets,
                                  unlocked(nowMs) ? 1u : 0u, m_counters.requests, static_cast<quint64>(m_uncommitted),
                                  static_cast<quint64>(m_settings.firmwareCode)};
        const int k = a - kCounterFirst;
        // Values are truncated to their low 16 bits, so 70000 requests read 4464. Counter
        // registers past the list read 0.
        return k < static_cast<int>(std::size(values)) ? static_cast<std::uint16_t>(values[k] & 0xFFFF) : 0;
    }
    return 0;
}

QByteArray SimulatedStarter::exception(std::uint8_t fc, std::uint8_t code) const
{
    QByteArray r;
    r.append(static_cast<char>(fc | 0x80));
    r.append(static_cast<char>(code));
    return r;
}

QByteArray SimulatedStarter::handle(const QByteArray& pdu, qint64 nowMs)
{
    // Every PDU is counted, including empty ones, unsupported ones and broadcasts.
    ++m_counters.requests;
    if (pdu.isEmpty())
        return {};
    const auto fc = static_cast<std::uint8_t>(pdu[0]);
    switch (fc) {
    case 3:
        return readHolding(pdu, nowMs);
    case 5:
        return command(pdu, nowMs);
    case 6:
        return writeSingle(pdu, nowMs);
    case 8:
        return diagnostics(pdu);
    case 9:
        return byteCommand(pdu, nowMs);
    case 16:
        return writeMultiple(pdu, nowMs);
    case 22:
        return maskWrite(pdu, nowMs);
    default:
        return exception(fc, 1);
    }
}

QByteArray SimulatedStarter::readHolding(const QByteArray& pdu, qint64 nowMs)
{
    // A read must be exactly function code, start and count.
    if (pdu.size() != 5)
        return exception(3, 3);
    const int first = wordAt(pdu, 1), count = wordAt(pdu, 3);
    if (count < 1 || count > kMaxReadCount)
        return exception(3, 3);
    // The end of the range is checked before readability, so a range running past 0xFFFF is
    // exception 2.
    if (first + count - 1 > 0xFFFF)
        return exception(3, 2);
    // One unreadable register fails the whole read. Registers in the trigger range pass this check
    // and read 0.
    for (int a = first; a < first + count; ++a)
        if (!readable(a))
            return exception(3, 2);
    // A tick runs only when the read overlaps the signal block, to give fresh live values.
    if (first <= kSignalLast && first + count - 1 >= kSignalFirst)
        tick(nowMs);
    QByteArray r;
    r.append(static_cast<char>(3));
    r.append(static_cast<char>(2 * count));
    for (int a = first; a < first + count; ++a)
        appendWord(r, registerValue(a, nowMs));
    return r;
}

std::uint8_t SimulatedStarter::writeCheck(int first, int count, qint64 nowMs)
{
    // Returns 0 or an exception code. The range is checked first, then that each register is a
    // known parameter or a trigger, and finally the lock. Only a lock refusal counts as a refused
    // write.
    if (first + count - 1 > 0xFFFF)
        return 2;
    bool parameters = false;
    for (int a = first; a < first + count; ++a) {
        if (a >= kParameterFirst && a <= kParameterLast) {
            if (!m_known.test(static_cast<std::size_t>(a - kParameterFirst)))
                return 2;
            parameters = true;
        } else if (!(a >= kTriggerFirst && a <= kTriggerLast)) {
            return 2;
        }
    }
    // A write that touches only triggers needs no access code.
    if (parameters && !unlocked(nowMs)) {
        ++m_counters.writesRefused;
        log(nowMs, QStringLiteral("write to %1..%2 refused: no access code").arg(first).arg(first + count - 1));
        return kLockedException;
    }
    return 0;
}

bool SimulatedStarter::touchesParameters(int first, int count)
{
    return first <= kParameterLast && first + count - 1 >= kParameterFirst;
}

void SimulatedStarter::storeRegister(int a, std::uint16_t value)
{
    if (a >= kParameterFirst && a <= kParameterLast) {
        auto& slot = m_parameters[static_cast<std::size_t>(a - kParameterFirst)];
        // Counts each store that changes a value, not distinct registers: changing 1001 from 100
        // to 150 and back counts 2. Trigger stores are dropped.
        if (slot != value)
            ++m_uncommitted;
        slot = value;
    }
}

QByteArray SimulatedStarter::writeSingle(const QByteArray& pdu, qint64 nowMs)
{
    if (pdu.size() != 5)
        return exception(6, 3);
    const int a = wordAt(pdu, 1);
    if (const std::uint8_t e = writeCheck(a, 1, nowMs))
        return exception(6, e);
    storeRegister(a, wordAt(pdu, 3));
    // Counts once per request that touches parameters, however many registers it covers.
    m_counters.writes += touchesParameters(a, 1);
    return pdu;
}

QByteArray SimulatedStarter::writeMultiple(const QByteArray& pdu, qint64 nowMs)
{
    if (pdu.size() < 6)
        return exception(16, 3);
    const int first = wordAt(pdu, 1), count = wordAt(pdu, 3), bytes = static_cast<std::uint8_t>(pdu[5]);
    // The byte count must be exactly twice the register count and must match the PDU length.
    if (count < 1 || count > kMaxWriteCount || bytes != 2 * count || pdu.size() != 6 + bytes)
        return exception(16, 3);
    if (const std::uint8_t e = writeCheck(first, count, nowMs))
        return exception(16, e);
    for (int k = 0; k < count; ++k)
        storeRegister(first + k, wordAt(pdu, 6 + 2 * k));
    m_counters.writes += touchesParameters(first, count);
    // The answer is function code, start and count.
    return pdu.left(5);
}

QByteArray SimulatedStarter::maskWrite(const QByteArray& pdu, qint64 nowMs)
{
    if (pdu.size() != 7)
        return exception(22, 3);
    const int a = wordAt(pdu, 1);
    if (const std::uint8_t e = writeCheck(a, 1, nowMs))
        return exception(22, e);
    const std::uint16_t andMask = wordAt(pdu, 3), orMask = wordAt(pdu, 5);
    const std::uint16_t now = registerValue(a, nowMs);
    // Keeps the bits the AND mask has set and takes the others from the OR mask. For example,
    // 0x1234 with AND 0x00F2 and OR 0x0025 gives 0x0030 | 0x0005 = 0x0035.
    storeRegister(a, static_cast<std::uint16_t>((now & andMask) | (orMask & ~andMask)));
    m_counters.writes += touchesParameters(a, 1);
    return pdu;
}

QByteArray SimulatedStarter::command(const QByteArray& pdu, qint64 nowMs)
{
    const QByteArray data = pdu.mid(1);
    // The data must be a command word plus at least one argument, all in whole words.
    if (data.size() < 4 || data.size() % 2 != 0 || data.size() > 2 + 2 * kMaxWriteCount)
        return exception(5, 3);
    const std::uint16_t number = le(data, 0);
    std::vector<std::uint16_t> args;
    for (int k = 2; k < data.size(); k += 2)
        args.push_back(le(data, k));
    switch (number) {
    case 1: {
        if (args.size() != 1)
            return exception(5, 3);
        // The code is compared with the current value of the access-code register, which an
        // unlocked write may have changed.
        const std::uint16_t code = m_parameters[static_cast<std::size_t>(kAccessCodeRegister - kParameterFirst)];
        if (args[0] != code) {
            ++m_counters.accessRefused;
            log(nowMs, QStringLiteral("access code refused (%1 sent)").arg(args[0]));
            return exception(5, 3);
        }
        // Each accepted code restarts the window from now.
        m_unlockedUntil = nowMs + m_settings.accessWindowMs;
        ++m_counters.accessAccepted;
        log(nowMs, QStringLiteral("access code accepted (%1 in total)").arg(m_counters.accessAccepted));
        return pdu;
    }
    case 4:
        // A commit takes exactly the two arguments 25 and 0; anything else is exception 3 before
        // the lock is checked.
        if (args.size() != 2 || args[0] != 25 || args[1] != 0)
            return exception(5, 3);
        if (!unlocked(nowMs)) {
            log(nowMs, QStringLiteral("commit refused: no access code"));
            return exception(5, kLockedException);
        }
        ++m_counters.commits;
        log(nowMs, QStringLiteral("commit (%1 in total, %2 registers changed)").arg(m_counters.commits).arg(m_uncommitted));
        // The parameter values are already in place; committing only clears the count of changed
        // registers.
        m_uncommitted = 0;
        return pdu;
    default:
        return exception(5, 1);
    }
}

QByteArray SimulatedStarter::byteCommand(const QByteArray& pdu, qint64 nowMs)
{
    if (pdu.size() < 3 || pdu.size() > 2 + kMaxWriteCount)
        return exception(9, 3);
    if (static_cast<std::uint8_t>(pdu[1]) == 0x30) {
        if (pdu.size() != 3 || static_cast<std::uint8_t>(pdu[2]) != 0x03)
            return exception(9, 3);
        // Nothing on record after a reset: a cause outside the trip list, so no lamp shows a trip.
        m_motor.lastTrip().fill(0);
        m_motor.lastTrip()[0] = kNoTripCause;
        // The motor resets in motor time, and the tick that follows copies the cleared trip words
        // into the signals at once.
        m_motor.resetTrip(motorTime(nowMs));
        ++m_counters.tripResets;
        tick(nowMs);
        log(nowMs, QStringLiteral("last trip reset (%1 in total)").arg(m_counters.tripResets));
        return pdu;
    }
    return exception(9, 1);
}

QByteArray SimulatedStarter::diagnostics(const QByteArray& pdu)
{
    if (pdu.size() != 5)
        return exception(8, 3);
    // Only sub-function 0 is served, and it echoes the request.
    if (wordAt(pdu, 1) != 0)
        return exception(8, 1);
    return pdu;
}

} // namespace zrv::sim

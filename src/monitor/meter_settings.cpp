/*
 * Reads, checks and writes the meter settings and the custom full scales in the settings store,
 * and maps time-span and colour indexes to their values. Each reader and writer sets the store's
 * path before touching its keys, and the readers correct stored values that are out of range.
 */
#include "meter_settings.h"

#include "settings_store.h"

#include <cmath>

namespace zrv {

const std::array<MonitorTimeSpan, kTimeSpanCount> MonitorTimeSpans = {{
    {"1 sec", 1},     {"2 sec", 2},     {"3 sec", 3},     {"4 sec", 4},     {"5 sec", 5},     {"10 sec", 10},
    {"20 sec", 20},   {"30 sec", 30},   {"40 sec", 40},   {"50 sec", 50},   {"1 min", 60},    {"2 min", 120},
    {"3 min", 180},   {"4 min", 240},   {"5 min", 300},   {"10 min", 600},  {"20 min", 1200}, {"30 min", 1800},
    {"40 min", 2400}, {"50 min", 3000}, {"1 hr", 3600},   {"2 hrs", 7200},  {"3 hrs", 10800}, {"4 hrs", 14400},
    {"5 hrs", 18000}, {"10 hrs", 36000}, {"24 hrs", 86400},
}};

const MonitorTimeSpan& monitorTimeSpan(int index)
{
    // An index outside the table is clamped: -5 gives "1 sec", 99 gives "24 hrs".
    return MonitorTimeSpans[static_cast<std::size_t>(std::clamp(index, 0, kTimeSpanCount - 1))];
}

QString timeSpanTitle(int index)
{
    return QStringLiteral("Time Span: ") + QString::fromLatin1(monitorTimeSpan(index).text);
}

namespace {

const QString kMenu = QStringLiteral("MENU");
const QString kScale = QStringLiteral("SCALE");

// A stored number read as the settings reader does; above high is clamped and written back,
// below 0 (or unreadable) is the default.
int readChecked(TReg& reg, const QString& key, int def, int high, bool belowZeroToDefault)
{
    const int v = reg.ReadInteger(kMenu, key, def);
    int fixed = v;
    // With high 4, a stored 7 becomes 4 and a stored -2 becomes the default (or 0); the store is
    // written only when the value changed.
    if (v > high)
        fixed = high;
    else if (v < 0)
        fixed = belowZeroToDefault ? def : 0;
    if (fixed != v)
        reg.WriteInteger(kMenu, key, fixed);
    return fixed;
}

} // namespace

MeterSettings ReadMeterSettings(TReg& reg, int meter)
{
    reg.setPath(kMonitorSettingsKeyPath);
    const QString n = QString::number(meter);
    MeterSettings s;
    // A type outside 0..4 shows the angular gauge.
    const int type = reg.ReadInteger(kMenu, QStringLiteral("MONITORMTR") + n, 0);
    // A stored 9 reads as 0, and that 0 is written back.
    s.type = type < 0 || type > 4 ? 0 : type;
    if (s.type != type)
        reg.WriteInteger(kMenu, QStringLiteral("MONITORMTR") + n, s.type);
    s.ledColour = readChecked(reg, QStringLiteral("MONITORLEDC") + n, 0, 4, true);
    s.timeSpan = readChecked(reg, QStringLiteral("MONITORintTB") + n, kDefaultTimeSpan, kTimeSpanCount - 1, true);
    s.lineColour = readChecked(reg, QStringLiteral("MONITORSIGC") + n, 0, 4, true);
    return s;
}

void WriteMeterSettings(TReg& reg, int meter, const MeterSettings& s)
{
    reg.setPath(kMonitorSettingsKeyPath);
    const QString n = QString::number(meter);
    // Values are written as given, without the checks the reader applies.
    reg.WriteInteger(kMenu, QStringLiteral("MONITORMTR") + n, s.type);
    reg.WriteInteger(kMenu, QStringLiteral("MONITORLEDC") + n, s.ledColour);
    reg.WriteInteger(kMenu, QStringLiteral("MONITORSIGC") + n, s.lineColour);
    reg.WriteInteger(kMenu, QStringLiteral("MONITORintTB") + n, s.timeSpan);
}

double clampMeterScale(double v)
{
    // NaN and infinities give 100; only values at or below 0 become the minimum, so a value
    // between 0 and 1, such as 0.5, passes through unchanged.
    if (!std::isfinite(v))
        return kScaleDefault;
    if (v > kScaleMaximum)
        return kScaleMaximum;
    if (v <= 0)
        return kScaleMinimum;
    return v;
}

std::array<double, kScaleSlots> ReadMeterScales(TReg& reg)
{
    reg.setPath(kScaleSettingsKeyPath);
    std::array<double, kScaleSlots> a{};
    for (int k = 0; k < kScaleSlots; ++k) {
        // The array is 0-based while the keys run MSCALE1 to MSCALE6; a missing key reads as
        // "100.0".
        const QString text = reg.ReadString(kScale, QStringLiteral("MSCALE%1").arg(k + 1), QStringLiteral("100.0"));
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        // An unreadable scale would give a gauge without span.
        a[static_cast<std::size_t>(k)] = ok ? clampMeterScale(v) : kScaleDefault;
    }
    return a;
}

void WriteMeterScale(TReg& reg, int slot, double value)
{
    reg.setPath(kScaleSettingsKeyPath);
    // slot is used directly as the key number, so it is 1-based here; the value is stored with two
    // decimals, 58.456 as "58.46".
    reg.WriteString(kScale, QStringLiteral("MSCALE%1").arg(slot), QString::number(clampMeterScale(value), 'f', 2));
}

unsigned ledColourRgb(int index)
{
    switch (index) {
    case 1: return 0xFF2020;
    case 2: return 0x2060FF;
    case 3: return 0xFFE000;
    // Index 0 and every index outside 1..3 give the same colour.
    default: return 0x00FF00;
    }
}

unsigned lineColourRgb(int index)
{
    switch (index) {
    case 1: return 0xD00000;
    case 2: return 0x0030D0;
    case 3: return 0xD0B000;
    case 4: return 0x00C000;
    // Index 0 and every index outside 1..4 give the same colour.
    default: return 0x000000;
    }
}

} // namespace zrv

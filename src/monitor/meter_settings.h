#pragma once
// The settings of the four meters (type, LED colour, strip-chart line colour, time span) and the
// custom full scales, in the settings store; the time spans of the strip charts.
#include "live_reading.h"

#include <QString>
#include <array>

namespace zrv {

class TReg;

enum MeterType : int { mtAngularGauge = 0, mtSlidingScale = 1, mtLedDisplay = 2, mtStripChart = 3, mtLinearGauge = 4 };

struct MonitorTimeSpan {
    const char* text;
    int seconds;
};
inline constexpr int kTimeSpanCount = 27;
inline constexpr int kDefaultTimeSpan = 2; // "3 sec"
extern const std::array<MonitorTimeSpan, kTimeSpanCount> MonitorTimeSpans;
// The span of an index; an index out of range gives the nearest one.
const MonitorTimeSpan& monitorTimeSpan(int index);
QString timeSpanTitle(int index); // "Time Span: 3 sec"

struct MeterSettings {
    int type = mtAngularGauge;
    int ledColour = 0;  // 0 lime, 1 red, 2 blue, 3 yellow
    int lineColour = 0; // 0 black, 1 red, 2 blue, 3 yellow, 4 lime
    int timeSpan = kDefaultTimeSpan;
};

// Reads meter n (1..4); out-of-range values are corrected and the correction written back.
MeterSettings ReadMeterSettings(TReg& reg, int meter);
void WriteMeterSettings(TReg& reg, int meter, const MeterSettings& s);

// Custom full scale of a meter: kept within 1..10,000 (an unreadable stored scale is the default).
inline constexpr double kScaleMinimum = 1.0;
inline constexpr double kScaleMaximum = 10000.0;
inline constexpr double kScaleDefault = 100.0;
inline constexpr int kScaleSlots = 6;
double clampMeterScale(double v);
// MSCALE1 .. MSCALE6.
std::array<double, kScaleSlots> ReadMeterScales(TReg& reg);
void WriteMeterScale(TReg& reg, int slot, double value);

// Colours as RGB (0xRRGGBB) by index; indexes outside the lists give the first colour.
unsigned ledColourRgb(int index);
unsigned lineColourRgb(int index);

} // namespace zrv

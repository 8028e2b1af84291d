#pragma once
// The trend recorder's settings ("SOFTWARE\QUELLARIN\ZRV\OSC\SETTINGS"), the time base with its
// span knob, and the sample-rate divider: plain values the window shows and the loop uses.
#include "fixed.h"
#include "number_format.h"
#include "trend_format.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zrv {

class TReg;

inline constexpr int kGridStyles = 6;     // "Solid" ... "None"
inline constexpr int kTimeBaseItems = 20; // "10 s" ... "24 hrs"
inline constexpr fixed_t kSpecialScaleLimit = 2000 * kFixedOne;

struct TrendSettings {
    bool legend = false;
    bool ampm = false;
    int grid = 0;
    int yScale = 0; // 0 "0 - 120%", 1 "-120% to 120%"
    int timeBase = 1;
    int knob = 50;
    bool autoY = true;
    bool maxY = true;
    bool minY = false;
    bool realValues = false;
    // Decimal colour numbers: blue x 65536 + green x 256 + red.
    std::array<std::uint32_t, kTrendChannels> colors{255, 16711680, 0, 32768, 8388736, 16776960};
    std::array<int, kTrendChannels> lineWidth{1, 1, 1, 1, 1, 1}; // index 0..3: "1X" .. "4X"
    std::array<fixed_t, kTrendChannels> scaleMin{};
    std::array<fixed_t, kTrendChannels> scaleMax{fx(100), fx(100), fx(100), fx(100), fx(100), fx(100)};
    std::array<bool, kTrendChannels> scaleActive{};
    std::array<QString, kTrendChannels> scaleUnit;
    bool longTerm = false;
    QString longTermFile;
    int longTermFrequency = 0;

    // Drawn line width of an index: (index + 1) x 2.
    static int drawnWidth(int index) { return (index + 1) * 2; }
    // Axis label format of the time axis.
    QString timeAxisFormat() const;
};

// Reads with the defaults and the range rules; out-of-range time base, knob and y-axis range are
// written back corrected, as the recorder always did.
TrendSettings ReadTrendSettings(TReg& reg);
void WriteTrendSettings(TReg& reg, const TrendSettings& s);

// --- time base ------------------------------------------------------------------------------
struct TimeBaseItem {
    const char* text;
    int seconds;
    double number; // the label's number in the item's unit
    const char* unit; // " s", " min", " hr"
};
const std::array<TimeBaseItem, kTimeBaseItems>& TimeBaseItems();
// The visible span in milliseconds: the item's seconds x knob / 100.
qint64 TimeSpanMs(int timeBase, int knob);
// The span as a fraction of a day, as the chart's date axis takes it.
double TimeSpanDays(int timeBase, int knob);
// `Timebase_label`: knob / 100 x the item's number, two decimals, and its unit.
QString TimeBaseLabel(int timeBase, int knob, const NumberFormat& format = ScreenNumberFormat());
// `MinTime_Label`: the value at knob position 1.
QString MinTimeLabel(int timeBase, const NumberFormat& format = ScreenNumberFormat());

// --- sample rate ----------------------------------------------------------------------------
inline constexpr int kCustomRateItem = 5;
inline constexpr int kCustomRateMax = 9999;

// One recorded line per n rounds of six channels.
class SampleDivider {
public:
    // "1", "5", "10", "15", "20", "Custom".
    static const std::array<QString, 6>& items();
    void select(int item);
    int item() const { return m_item; }
    int divider() const { return m_divider; }
    bool customRateEnabled() const { return m_item == kCustomRateItem; }

    int customRate() const { return m_customRate; }
    // The custom-rate dialog: leaving the edit gives 1 for 0 or unreadable text and 9999 for
    // 10000 and above.
    void setCustomRateText(const QString& text);
    void setCustomRate(int rate);

    // Counts a round; true when this round is to be recorded.
    bool countRound();
    void reset() { m_counter = 0; }

private:
    int m_item = 0;
    int m_divider = 1;
    int m_customRate = 10;
    int m_counter = 0;
};

} // namespace zrv

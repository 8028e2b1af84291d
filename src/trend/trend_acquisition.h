#pragma once
// The parts of the trend recorder's acquisition that need neither the link nor a widget: the
// trigger's level gate, the per-pass sampling decision with its flags, and the twelve chart
// channels' scaling (actual values on channels 0..5, percentages of full scale on 6..11).
#include "fixed.h"
#include "number_format.h"
#include "signal_table.h"
#include "trend_file_writer.h"
#include "trend_settings.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cmath>
#include <optional>

namespace zrv {

namespace msg {
inline const QString TriggerChannelNotActive = QStringLiteral("Trigger channel selected is not activated!");
} // namespace msg

// --- trigger --------------------------------------------------------------------------------
struct TriggerSettings {
    int channel = 0;       // 0 "Auto", 1..6 "Signal 1" .. "Signal 6"
    bool fall = false;     // "Rise" / "Fall"
    fixed_t level = 0;
    bool singleShot = false;
};

// The level edit: the number in the user's format ("-12.5", "1,250.75"); nothing when the text
// is no number.
std::optional<fixed_t> ParseTriggerLevel(const QString& text, const NumberFormat& format = ScreenNumberFormat());
// The level as the edit shows it: two decimals.
QString TriggerLevelText(fixed_t level, const NumberFormat& format = ScreenNumberFormat());
// Keys the level edit takes: digits, "-", backspace, Enter and the decimal separator (so that a
// level such as 10.5 A can be typed at all).
bool TriggerLevelKeyAccepted(QChar key, const NumberFormat& format = ScreenNumberFormat());

class TriggerGate {
public:
    enum class Arm { Free, Armed, ChannelWithoutSignal };
    // At "Trender On": armed when the channel is not Auto and has a signal; a channel without a
    // signal runs free ("Trigger channel selected is not activated!", the list back to "Auto").
    Arm begin(const TriggerSettings& settings, const std::array<bool, kTrendChannels>& channelHasSignal);
    bool armed() const { return m_armed; }
    int channel() const { return m_settings.channel; }
    // Changing the channel while running: "Auto" or a channel without signal disarms.
    void channelChanged(int channel, bool hasSignal);
    // v >= level for "Rise", v <= level for "Fall".
    bool holds(fixed_t v) const;
    // One pass while armed: value is the trigger channel's value, or nothing when a read failed
    // (then the pass samples and the flags stay). Returns whether the pass may sample.
    bool evaluate(std::optional<fixed_t> value, TrendTriggerFlags& flags);

private:
    TriggerSettings m_settings;
    bool m_armed = false;
};

// --- acquisition pass -------------------------------------------------------------------------
// What the loop keeps between passes, apart from the link: the channel cursor, the flags, the
// divider, the chart's point index and the stop flag.
class AcquisitionState {
public:
    inline static constexpr int kChartPoints = 50000;

    // "Trender On": the stop flag is cleared (a second start would otherwise end at once), the
    // flags and counters start again.
    void begin();
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

    // Next channel 1..6; true when a new round begins (the nodes read in a round are forgotten).
    bool nextChannel();
    int channel() const { return m_channel; }

    // Long-term recording window: outside it the pass does not sample and the trigger flags
    // are cleared.
    bool insideWindow(bool longTerm, const QDateTime& now, const QDateTime& start, const QDateTime& stop,
                      TrendTriggerFlags& flags) const;

    // A new time point at channel 1 of a sampling pass; true when the chart is full and must be
    // cleared (the point index starts again at 1).
    bool openTimePoint();
    int pointIndex() const { return m_point; }

    TrendTriggerFlags trigger;
    SampleDivider* divider = nullptr;

private:
    int m_channel = 0;
    int m_point = 0;
    bool m_stop = false;
};

// --- chart scaling --------------------------------------------------------------------------
// Channel of the chart that shows signal n (1..6), and the one hidden.
int DisplayedChartChannel(int signal, bool realValues);
int HiddenChartChannel(int signal, bool realValues);

// Percentage of full scale: whole percent when minimum = -maximum (0 when the maximum is 0),
// else 100 x v / (maximum - minimum), else 0.
// Inline: a file loaded for playback takes it once per sample and channel.
inline double PercentOfFullScale(fixed_t value, fixed_t maximum, fixed_t minimum)
{
    if (minimum == -maximum) {
        if (maximum == 0)
            return 0;
        return std::round(100.0 * static_cast<double>(value) / static_cast<double>(maximum));
    }
    if (maximum != minimum)
        return 100.0 * static_cast<double>(value) / static_cast<double>(maximum - minimum);
    return 0;
}
// Back from the percentage (the cursor readout in percent display).
double ValueOfPercent(double percent, fixed_t maximum, fixed_t minimum);

struct AxisRange {
    double maximum = 0;
    double minimum = 0;
    bool empty() const { return maximum == minimum; }
};

// The y axis of the chart: the automatic ranges of the actual values (index 0) and of the
// percentages (index 6), widened by every plotted value, and the axis they give.
class YAxisScaler {
public:
    struct Options {
        bool realValues = false;
        bool autoScaling = true;
        bool maxAdjust = true;
        bool minAdjust = false;
        int yScale = 0; // 0 "0 - 120%", 1 "-120% to 120%"
        int majorTicks = 5;
        int minorTicks = 4;
    };
    // One minor tick of a range: (max - min) / (major ticks - 1) / (minor ticks + 1).
    static double minorRange(const AxisRange& r, const Options& o);

    // Reset (true) or refresh (false); returns the axis.
    AxisRange apply(bool reset, const Options& o);
    // A plotted value widens the actual-value range (percentage false) or the percentage range.
    void widen(double v, bool percentage, const Options& o);
    const AxisRange& actual() const { return m_actual; }
    const AxisRange& percent() const { return m_percent; }
    const AxisRange& axis() const { return m_axis; }
    QString axisTitle(const Options& o) const { return o.realValues ? QStringLiteral("Actual Values") : QStringLiteral("%"); }

private:
    AxisRange m_actual;
    AxisRange m_percent;
    AxisRange m_axis;
};

// A channel's full scale from a rating basis given as plain numbers (the rating roles
// Max_AIn1 .. Scaling_Hz, kRatingRoleCount values), in scaling slot `slot` of the table.
struct FullScale {
    fixed_t maximum = 0;
    fixed_t minimum = 0;
    QString units;
    int decimals = 0;
};
FullScale ChannelFullScale(SignalTable& table, int slot, const std::array<fixed_t, kRatingRoleCount>& ratingBasis,
                           int row);

} // namespace zrv

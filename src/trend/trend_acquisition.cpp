/*
 * Parses the trigger level, gates samples on that level, steps acquisition through channels and
 * chart points, and scales the Y axis and each channel's full scale. TriggerGate::begin copies the
 * settings before evaluate is used; later channel changes can only disarm the gate.
 * AcquisitionState::begin zeroes the channel and point before nextChannel and openTimePoint
 * advance them.
 */
#include "trend_acquisition.h"

#include <algorithm>
#include <cmath>

namespace zrv {

std::optional<fixed_t> ParseTriggerLevel(const QString& text, const NumberFormat& format)
{
    return ParseNumber(text.trimmed(), format);
}

QString TriggerLevelText(fixed_t level, const NumberFormat& format)
{
    return FormatNumber(level, 2, format);
}

// The decimal point accepted follows the format, so '.' is refused where the format uses ','.
bool TriggerLevelKeyAccepted(QChar key, const NumberFormat& format)
{
    return key.isDigit() || key == u'-' || key == u'\b' || key == u'\r' || key == format.decimalPoint;
}

TriggerGate::Arm TriggerGate::begin(const TriggerSettings& settings,
                                    const std::array<bool, kTrendChannels>& channelHasSignal)
{
    m_settings = settings;
    m_armed = false;
    if (settings.channel == 0)
        return Arm::Free;
    // A channel outside 1..kTrendChannels, or one without a signal, is stored as 0 and samples
    // freely.
    if (settings.channel < 1 || settings.channel > kTrendChannels ||
        !channelHasSignal[static_cast<std::size_t>(settings.channel - 1)]) {
        m_settings.channel = 0;
        return Arm::ChannelWithoutSignal;
    }
    m_armed = true;
    return Arm::Armed;
}

void TriggerGate::channelChanged(int channel, bool hasSignal)
{
    // The channel compared stays the one taken at start; only disarming follows the list.
    if (channel == 0 || !hasSignal)
        m_armed = false;
}

bool TriggerGate::holds(fixed_t v) const
{
    return m_settings.fall ? v <= m_settings.level : v >= m_settings.level;
}

bool TriggerGate::evaluate(std::optional<fixed_t> value, TrendTriggerFlags& flags)
{
    // An unarmed gate or a missing value passes every sample, which is how a fired single shot
    // keeps sampling.
    if (!m_armed || !value)
        return true;
    if (!holds(*value)) {
        flags.now = false;
        flags.before = false;
        return false;
    }
    flags.now = true;
    // A single shot starts free sampling; a repeated trigger samples while the level holds.
    if (m_settings.singleShot)
        m_armed = false;
    return true;
}

void AcquisitionState::begin()
{
    m_stop = false;
    m_channel = 0;
    m_point = 0;
    trigger = TrendTriggerFlags{};
    if (divider)
        divider->reset();
}

bool AcquisitionState::nextChannel()
{
    // Starting from 0 after begin(), the first call gives channel 1 and returns true, marking a
    // new pass over the channels.
    m_channel = m_channel >= kTrendChannels ? 1 : m_channel + 1;
    return m_channel == 1;
}

bool AcquisitionState::insideWindow(bool longTerm, const QDateTime& now, const QDateTime& start,
                                    const QDateTime& stop, TrendTriggerFlags& flags) const
{
    if (!longTerm)
        return true;
    if ((start.isValid() && now < start) || (stop.isValid() && now >= stop)) {
        flags.now = false;
        flags.before = false;
        return false;
    }
    return true;
}

bool AcquisitionState::openTimePoint()
{
    ++m_point;
    // After wrapping, points run 1..kChartPoints - 1. A wrap resets the divider and reports a new
    // sweep.
    if (m_point > kChartPoints - 1) {
        m_point = 1;
        if (divider)
            divider->reset();
        return true;
    }
    return false;
}

int DisplayedChartChannel(int signal, bool realValues)
{
    // Chart channels hold real copies in the first half and percentage copies in the second.
    // Signal 2 shown as real values is chart channel 1.
    return signal - 1 + (realValues ? 0 : kTrendChannels);
}

int HiddenChartChannel(int signal, bool realValues)
{
    return signal - 1 + (realValues ? kTrendChannels : 0);
}

double ValueOfPercent(double percent, fixed_t maximum, fixed_t minimum)
{
    const double max = static_cast<double>(maximum) / kFixedOne;
    const double min = static_cast<double>(minimum) / kFixedOne;
    // A symmetric range scales by the maximum: 50 % of 200 gives 100. Otherwise the percent
    // applies to the span, and equal ends give 0.
    if (minimum == -maximum)
        return maximum == 0 ? 0 : percent * max / 100.0;
    if (minimum != maximum)
        return percent * (max - min) / 100.0;
    return 0;
}

double YAxisScaler::minorRange(const AxisRange& r, const Options& o)
{
    const int majors = std::max(2, o.majorTicks);
    // For 0..120 with 5 major and 3 minor ticks, the step is 120 / 4 / 4 = 7.5.
    return (r.maximum - r.minimum) / (majors - 1) / (o.minorTicks + 1);
}

void YAxisScaler::widen(double v, bool percentage, const Options& o)
{
    AxisRange& r = percentage ? m_percent : m_actual;
    const double step = minorRange(r, o);
    r.maximum = std::max(r.maximum, v + step);
    r.minimum = std::min(r.minimum, v - step);
}

AxisRange YAxisScaler::apply(bool reset, const Options& o)
{
    if (reset)
        m_actual = AxisRange{};
    AxisRange a = m_percent;
    const bool maxAdjust = o.autoScaling && o.maxAdjust;
    const bool minAdjust = o.autoScaling && o.minAdjust;
    // A reset forces both ends to 120 and to -120 or 0, depending on yScale. Percentage display
    // forces only the ends that are not auto-adjusted. Actual values replace adjusted ends once
    // their range is not empty.
    if (reset || !o.realValues) {
        if (reset || !maxAdjust)
            a.maximum = 120;
        if (reset || !minAdjust)
            a.minimum = o.yScale == 1 ? -120 : 0;
    } else if (o.autoScaling && !m_actual.empty()) {
        if (maxAdjust)
            a.maximum = m_actual.maximum;
        if (minAdjust)
            a.minimum = m_actual.minimum;
    }
    m_axis = a;
    if (reset)
        m_percent = a;
    return a;
}

FullScale ChannelFullScale(SignalTable& table, int slot, const std::array<fixed_t, kRatingRoleCount>& ratingBasis,
                           int row)
{
    FullScale f;
    if (!table.validRow(row))
        return f;
    // The rating bases go into the normalised slot, and the row is evaluated with ScalingSlot
    // pointing there. The previous slot is restored afterwards, so other users of the table see it
    // unchanged.
    const int s = SignalTable::normalisedSlot(slot);
    for (int i = 0; i < kRatingRoleCount; ++i)
        table.SetRatingBasisValue(s, static_cast<TDependencyIndex>(kFirstRatingRole + i),
                                  ratingBasis[static_cast<std::size_t>(i)]);
    const std::uint8_t previous = table.ScalingSlot;
    table.ScalingSlot = static_cast<std::uint8_t>(s);
    f.maximum = table.SignalMaximum(row);
    f.minimum = table.SignalMinimum(row);
    f.units = table.SignalUnitsText(row, false);
    f.decimals = table.SignalDecimals(row);
    table.ScalingSlot = previous;
    return f;
}

} // namespace zrv

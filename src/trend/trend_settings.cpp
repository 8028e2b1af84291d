/*
 * Loads and stores the trend recorder's settings through TReg, replacing out-of-range or
 * unreadable values with defaults, and turns a time-base index and knob position into a span and a
 * label. SampleDivider decides which rounds of the acquisition loop are recorded: select or
 * setCustomRate fixes the divider, and countRound is called once per round.
 */
#include "trend_settings.h"

#include "settings_store.h"

#include <QDir>
#include <QFileInfo>

namespace zrv {

namespace {

// "OSC" and "Osc" were one section in the registry; the INI store is case-sensitive, so every
// value lives under the one spelling.
const QString kOsc = QStringLiteral("OSC");
const QString kColors = QStringLiteral("COLORS");
const QString kScale = QStringLiteral("SCALE");

const std::array<std::uint32_t, kTrendChannels> kDefaultColors{255, 16711680, 0, 32768, 8388736, 16776960};

// Scales are stored as text with two decimals; unreadable text gives the default. Values are held
// at -kSpecialScaleLimit or above, with no upper bound: "-5000.00" reads as -2000.
fixed_t readScale(TReg& reg, const QString& key, fixed_t def)
{
    const QString text = reg.ReadString(kScale, key, Fixed(def).toString(2));
    const std::optional<Fixed> v = Fixed::parse(text.trimmed());
    if (!v)
        return def;
    return std::max(v->raw(), -kSpecialScaleLimit);
}

} // namespace

QString TrendSettings::timeAxisFormat() const
{
    return ampm ? QStringLiteral("hh:mm:ss.zzz AP") : QStringLiteral("HH:mm:ss.zzz");
}

TrendSettings ReadTrendSettings(TReg& reg)
{
    // The path must be set before any read, because every section below is relative to it.
    reg.setPath(kTrendSettingsKeyPath);
    TrendSettings s;
    s.legend = reg.ReadBoolean(kOsc, QStringLiteral("LEGEND"), false);
    // The program's clock is the 24-hour one; the 12-hour axis is a choice.
    s.ampm = reg.ReadBoolean(kOsc, QStringLiteral("AMPM"), false);
    s.grid = reg.ReadInteger(kOsc, QStringLiteral("Grid"), 0);
    // An invalid grid style is corrected only in memory, not written back.
    if (s.grid < 0 || s.grid >= kGridStyles)
        s.grid = 0;
    s.yScale = reg.ReadInteger(kOsc, QStringLiteral("YSCALE"), 0);
    if (s.yScale < 0 || s.yScale > 1) {
        s.yScale = 0;
        reg.WriteInteger(kOsc, QStringLiteral("YSCALE"), 0);
    }
    s.timeBase = reg.ReadInteger(kOsc, QStringLiteral("TIMEBASE"), 1);
    if (s.timeBase < 0 || s.timeBase >= kTimeBaseItems) {
        s.timeBase = 1;
        reg.WriteInteger(kOsc, QStringLiteral("TIMEBASE"), 1);
    }
    s.knob = reg.ReadInteger(kOsc, QStringLiteral("TIMEBASE_KNB"), 50);
    // An invalid knob also resets the time base in memory to 1, but only the knob is written back.
    if (s.knob < 1 || s.knob > 100) {
        s.knob = 50;
        s.timeBase = 1;
        reg.WriteInteger(kOsc, QStringLiteral("TIMEBASE_KNB"), 50);
    }
    s.autoY = reg.ReadBoolean(kOsc, QStringLiteral("AUTOY"), true);
    s.maxY = reg.ReadBoolean(kOsc, QStringLiteral("MAXY"), true);
    s.minY = reg.ReadBoolean(kOsc, QStringLiteral("MINY1"), false);
    s.realValues = reg.ReadBoolean(kOsc, QStringLiteral("REALVAL"), false);
    for (int k = 0; k < kTrendChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString n = QString::number(k + 1);
        bool ok = false;
        // A colour is accepted only as a whole number from 0 to 0xFFFFFF; "-1", "16777216" or an
        // empty value give that channel's default.
        const qint64 color = reg.ReadString(kColors, QStringLiteral("COLORSIG") + n, QString()).trimmed().toLongLong(&ok);
        s.colors[i] = ok && color >= 0 && color <= 0xFFFFFF ? static_cast<std::uint32_t>(color) : kDefaultColors[i];
        // Line widths live in one section per channel, such as "SIGNAL3" / "CHANNELLW3", and hold
        // indices 0..3.
        s.lineWidth[i] = reg.ReadInteger(QStringLiteral("SIGNAL") + n, QStringLiteral("CHANNELLW") + n, 1);
        if (s.lineWidth[i] < 0 || s.lineWidth[i] > 3)
            s.lineWidth[i] = 1;
        s.scaleMin[i] = readScale(reg, QStringLiteral("OSCALE%1MIN").arg(k + 1), 0);
        s.scaleMax[i] = readScale(reg, QStringLiteral("OSCALE%1MAX").arg(k + 1), fx(100));
        s.scaleActive[i] = reg.ReadBoolean(kScale, QStringLiteral("OSCALE_ACTIVE") + n, false);
        s.scaleUnit[i] = reg.ReadString(kScale, QStringLiteral("OSCALE_UNIT") + n, QString());
    }
    s.longTerm = reg.ReadBoolean(kOsc, QStringLiteral("LongTerm"), false);
    s.longTermFile = reg.ReadString(kOsc, QStringLiteral("LongTermFile"), QString());
    // Only the folder has to exist; a remembered base name in a folder that was removed is
    // dropped.
    if (!s.longTermFile.isEmpty() && !QFileInfo(s.longTermFile).absoluteDir().exists())
        s.longTermFile.clear();
    s.longTermFrequency = reg.ReadInteger(kOsc, QStringLiteral("LongTermFrequency"), 0);
    if (s.longTermFrequency < 0 || s.longTermFrequency > 14)
        s.longTermFrequency = 0;
    return s;
}

// Written with no range checks, in the same keys and text forms that ReadTrendSettings parses, so
// a write followed by a read gives back the same values.
void WriteTrendSettings(TReg& reg, const TrendSettings& s)
{
    reg.setPath(kTrendSettingsKeyPath);
    reg.WriteBoolean(kOsc, QStringLiteral("LEGEND"), s.legend);
    reg.WriteBoolean(kOsc, QStringLiteral("AMPM"), s.ampm);
    reg.WriteInteger(kOsc, QStringLiteral("Grid"), s.grid);
    reg.WriteInteger(kOsc, QStringLiteral("YSCALE"), s.yScale);
    reg.WriteInteger(kOsc, QStringLiteral("TIMEBASE"), s.timeBase);
    reg.WriteInteger(kOsc, QStringLiteral("TIMEBASE_KNB"), s.knob);
    reg.WriteBoolean(kOsc, QStringLiteral("AUTOY"), s.autoY);
    reg.WriteBoolean(kOsc, QStringLiteral("MAXY"), s.maxY);
    reg.WriteBoolean(kOsc, QStringLiteral("MINY1"), s.minY);
    reg.WriteBoolean(kOsc, QStringLiteral("REALVAL"), s.realValues);
    for (int k = 0; k < kTrendChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString n = QString::number(k + 1);
        reg.WriteString(kColors, QStringLiteral("COLORSIG") + n, QString::number(s.colors[i]));
        reg.WriteInteger(QStringLiteral("SIGNAL") + n, QStringLiteral("CHANNELLW") + n, s.lineWidth[i]);
        reg.WriteString(kScale, QStringLiteral("OSCALE%1MIN").arg(k + 1), Fixed(s.scaleMin[i]).toString(2));
        reg.WriteString(kScale, QStringLiteral("OSCALE%1MAX").arg(k + 1), Fixed(s.scaleMax[i]).toString(2));
        reg.WriteBoolean(kScale, QStringLiteral("OSCALE_ACTIVE") + n, s.scaleActive[i]);
        reg.WriteString(kScale, QStringLiteral("OSCALE_UNIT") + n, s.scaleUnit[i]);
    }
    reg.WriteBoolean(kOsc, QStringLiteral("LongTerm"), s.longTerm);
    reg.WriteString(kOsc, QStringLiteral("LongTermFile"), s.longTermFile);
    reg.WriteInteger(kOsc, QStringLiteral("LongTermFrequency"), s.longTermFrequency);
}

const std::array<TimeBaseItem, kTimeBaseItems>& TimeBaseItems()
{
    static const std::array<TimeBaseItem, kTimeBaseItems> items{{
        {"10 s", 10, 10, " s"},        {"20 s", 20, 20, " s"},         {"30 s", 30, 30, " s"},
        {"1 min", 60, 1, " min"},      {"2 min", 120, 2, " min"},      {"3 min", 180, 3, " min"},
        {"4 min", 240, 4, " min"},     {"5 min", 300, 5, " min"},      {"10 min", 600, 10, " min"},
        {"20 min", 1200, 20, " min"},  {"30 min", 1800, 30, " min"},   {"40 min", 2400, 40, " min"},
        {"50 min", 3000, 50, " min"},  {"1 hr", 3600, 1, " hr"},       {"2 hrs", 7200, 2, " hr"},
        {"3 hrs", 10800, 3, " hr"},    {"4 hrs", 14400, 4, " hr"},     {"5 hrs", 18000, 5, " hr"},
        {"10 hrs", 36000, 10, " hr"},  {"24 hrs", 86400, 24, " hr"},
    }};
    return items;
}

namespace {
const TimeBaseItem& timeBaseItem(int timeBase)
{
    // An index out of range falls back to item 1, the same default the settings use.
    return TimeBaseItems()[static_cast<std::size_t>(timeBase >= 0 && timeBase < kTimeBaseItems ? timeBase : 1)];
}
} // namespace

qint64 TimeSpanMs(int timeBase, int knob)
{
    // Multiplied in 64 bits before dividing: timeBase 13 (3600 s) with knob 25 gives 3600 × 1000 ×
    // 25 / 100 = 900000 ms.
    return static_cast<qint64>(timeBaseItem(timeBase).seconds) * 1000 * knob / 100;
}

double TimeSpanDays(int timeBase, int knob)
{
    // The factor turns seconds into days: 20 s at knob 50 gives 20 × 0.000011574 × 0.5 ≈ 0.000116
    // days.
    return timeBaseItem(timeBase).seconds * 0.000011574 * knob / 100.0;
}

QString TimeBaseLabel(int timeBase, int knob, const NumberFormat& format)
{
    const TimeBaseItem& item = timeBaseItem(timeBase);
    // number x knob / 100 in hundredths, exactly: the numbers are whole.
    const fixed_t v = static_cast<fixed_t>(item.number) * knob * kFixedOne / 100;
    return FormatNumber(v, 2, format) + QLatin1String(item.unit);
}

QString MinTimeLabel(int timeBase, const NumberFormat& format)
{
    // Example: "24 hrs" at knob 1 gives 0.24 hr.
    return TimeBaseLabel(timeBase, 1, format);
}

const std::array<QString, 6>& SampleDivider::items()
{
    static const std::array<QString, 6> list{QStringLiteral("1"),  QStringLiteral("5"),  QStringLiteral("10"),
                                             QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("Custom")};
    return list;
}

void SampleDivider::select(int item)
{
    static const int rates[] = {1, 5, 10, 15, 20};
    // Any other index selects "1"; index 5 (kCustomRateItem) takes the custom rate, because the
    // rates table has only five entries.
    m_item = item >= 0 && item <= kCustomRateItem ? item : 0;
    m_divider = m_item == kCustomRateItem ? m_customRate : rates[m_item];
    // The count restarts, so a new divider counts a full n rounds before its first recorded one.
    m_counter = 0;
}

void SampleDivider::setCustomRate(int rate)
{
    m_customRate = rate < 1 ? 1 : (rate > kCustomRateMax ? kCustomRateMax : rate);
    // While another item is selected, the rate is only stored and takes effect when Custom is
    // selected.
    if (m_item == kCustomRateItem)
        m_divider = m_customRate;
}

void SampleDivider::setCustomRateText(const QString& text)
{
    bool ok = false;
    // Parsed as 64-bit, so very long digit strings still reach the 9999 limit: "12345" gives 9999,
    // and "0" or "abc" gives 1.
    const qint64 n = text.trimmed().toLongLong(&ok);
    setCustomRate(!ok || n <= 0 ? 1 : (n >= 10000 ? kCustomRateMax : static_cast<int>(n)));
}

bool SampleDivider::countRound()
{
    // With divider 5, rounds 1 to 4 return false, the 5th returns true and the count starts again;
    // with divider 1, every round is recorded.
    if (++m_counter < m_divider)
        return false;
    m_counter = 0;
    return true;
}

} // namespace zrv

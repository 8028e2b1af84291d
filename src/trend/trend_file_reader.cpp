#include "trend_file_reader.h"

#include "file_header.h"
#include "firmware_table.h"
#include "prompter.h"
#include "signal_table.h"
#include "text_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace zrv {

namespace {

constexpr int kMaxInfoLines = 20;
constexpr int kMaxInfoLineLength = 200;
constexpr int kMaxSkippedNumbers = 20;
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr qint64 kHalfDayMs = kDayMs / 2;
// A line longer than this has no business in a trend file; it is handed on in pieces.
constexpr qsizetype kMaxLineBytes = 1 << 16;

enum class Section {
    None, FileInfo, StarterType, ControlMode, FlashNo, Info,
    MinValues, MinScaling, MaxValues, MaxScaling, ScaleActive, Units, Signals, Data,
};

// A header line (trimmed, upper-cased) and the section it opens.
bool sectionOf(const QString& up, Section& s)
{
    static const std::pair<QString, Section> table[] = {
        {kSectionFileInfo, Section::FileInfo},
        {kSectionControlMode, Section::ControlMode},
        {kSectionStarterType, Section::StarterType},
        {kSectionFlashNo, Section::FlashNo},
        {kSectionTrendInfo, Section::Info},
        {kSectionTrendMinValues, Section::MinValues},
        {kSectionTrendMinScaling, Section::MinScaling},
        {kSectionTrendMaxValues, Section::MaxValues},
        {kSectionTrendMaxScaling, Section::MaxScaling},
        {kSectionTrendScaleActive, Section::ScaleActive},
        {kSectionTrendUnits, Section::Units},
        {kSectionTrendSignals, Section::Signals},
        {kSectionTrendData, Section::Data},
    };
    for (const auto& [name, section] : table)
        if (up == name) {
            s = section;
            return true;
        }
    return false;
}

QByteArrayView trimmedBytes(QByteArrayView line)
{
    qsizetype b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 0x20)
        --e;
    return line.sliced(b, e - b);
}

QString decode(QByteArrayView bytes)
{
    return decodeText(bytes.toByteArray(), TextEncoding::Windows1252);
}

// Local time without a look at the system's zone information for every line (each look reads
// it from disk): zone offsets change only on the quarter hour, so one look per quarter hour
// gives the same times.
class LocalOffsets {
public:
    // The instant of a wall-clock time given as ms since 1970-01-01 00:00 on the local clock.
    qint64 instantOfWallClock(qint64 wall)
    {
        const qint64 q = quarterOf(wall);
        if (q != m_wallQuarter) {
            m_wallQuarter = q;
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(q * kQuarterHourMs, Qt::UTC);
            m_wallOffsetMs = static_cast<qint64>(QDateTime(utc.date(), utc.time()).offsetFromUtc()) * 1000;
        }
        return wall - m_wallOffsetMs;
    }
    // An instant as a local date-time.
    QDateTime localTime(qint64 instant)
    {
        const qint64 q = quarterOf(instant);
        if (q != m_instantQuarter) {
            m_instantQuarter = q;
            m_instantOffset = QDateTime::fromMSecsSinceEpoch(q * kQuarterHourMs).offsetFromUtc();
        }
        return QDateTime::fromMSecsSinceEpoch(instant, Qt::OffsetFromUTC, m_instantOffset);
    }

private:
    static constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
    static qint64 quarterOf(qint64 ms) { return ms >= 0 ? ms / kQuarterHourMs : (ms - kQuarterHourMs + 1) / kQuarterHourMs; }
    qint64 m_wallQuarter = std::numeric_limits<qint64>::min();
    qint64 m_wallOffsetMs = 0;
    qint64 m_instantQuarter = std::numeric_limits<qint64>::min();
    int m_instantOffset = 0;
};

} // namespace

// Lines of a file or of bytes in memory, split at CR LF, LF or CR, read in blocks so that a file
// of any size passes through a small buffer.
class TrendFileReader::Source {
public:
    explicit Source(QIODevice& device) : m_device(device) {}

    bool next(QByteArrayView& line)
    {
        for (;;) {
            const char* d = m_buffer.constData();
            const qsizetype n = m_buffer.size();
            qsizetype i = m_scan;
            while (i < n && d[i] != '\n' && d[i] != '\r')
                ++i;
            if (i < n && !(d[i] == '\r' && i + 1 == n && !m_eof)) {
                line = QByteArrayView(d + m_pos, i - m_pos);
                m_pos = i + 1;
                if (d[i] == '\r' && m_pos < n && d[m_pos] == '\n')
                    ++m_pos;
                m_scan = m_pos;
                ++m_lineNumber;
                return true;
            }
            if (i - m_pos >= kMaxLineBytes || (m_eof && m_pos < n)) {
                const qsizetype end = std::min(i, m_pos + kMaxLineBytes);
                line = QByteArrayView(d + m_pos, end - m_pos);
                m_pos = m_scan = end;
                ++m_lineNumber;
                return true;
            }
            if (m_eof)
                return false;
            m_scan = i;
            refill();
        }
    }
    int lineNumber() const { return m_lineNumber; }

private:
    void refill()
    {
        // The unread tail moves to the front of the one buffer, which then takes the next block.
        const qsizetype tail = m_buffer.size() - m_pos;
        if (m_pos > 0 && tail > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, static_cast<std::size_t>(tail));
        m_scan -= m_pos;
        m_pos = 0;
        m_buffer.resize(tail + kBlockBytes);
        const qint64 got = m_device.read(m_buffer.data() + tail, kBlockBytes);
        m_buffer.resize(tail + std::max<qint64>(got, 0));
        if (got <= 0)
            m_eof = true;
    }
    static constexpr qsizetype kBlockBytes = 1 << 16;

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_scan = 0;
    bool m_eof = false;
    int m_lineNumber = 0;
};

bool TrendHeader::hasSignal(int channel) const
{
    return channels[static_cast<std::size_t>(channel)].row > 1;
}

bool TrendHeader::anySignal() const
{
    for (int k = 0; k < kTrendChannels; ++k)
        if (hasSignal(k))
            return true;
    return false;
}

QDate TrendHeader::startDate() const
{
    if (headerDate.isValid())
        return headerDate;
    if (modifiedDate.isValid())
        return modifiedDate;
    return QDate::currentDate();
}

QDate ParseHeaderDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QStringList formats{QLocale::system().dateFormat(QLocale::ShortFormat),
                        QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"), QStringLiteral("MM/dd/yyyy"),
                        QStringLiteral("M/d/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy"),
                        QStringLiteral("d.M.yyyy"), QStringLiteral("dd/MM/yy"), QStringLiteral("M/d/yy"),
                        QStringLiteral("yyyy/MM/dd")};
    for (const QString& f : formats) {
        QDate d = QLocale::c().toDate(t, f);
        if (!d.isValid())
            continue;
        if (f.count(u'y') == 2 && d.year() < 1970)
            d = d.addYears(100);
        return d;
    }
    return {};
}

TrendFileReader::TrendFileReader(const ModelTable& models, SignalTable& signalTable, Prompter* prompter)
    : m_models(models), m_signals(signalTable), m_prompter(prompter)
{
}

void TrendFileReader::show(int kind, const QString& text)
{
    m_messages << text;
    if (m_prompter)
        m_prompter->message(static_cast<MsgKind>(kind), text, mbOk);
}

int TrendFileReader::confirm(const QString& text)
{
    m_messages << text;
    return m_prompter ? m_prompter->message(MsgKind::Confirmation, text, mbOk | mbCancel) : mbCancel;
}

bool TrendFileReader::ReadTrendHeader(const QString& path, TrendHeader& header)
{
    header = TrendHeader{};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        show(static_cast<int>(MsgKind::Warning), QStringLiteral("TREND RECORDER DATA FILE ERROR!"));
        return false;
    }
    Source source(f);
    const bool ok = readHeader(source, header);
    header.modifiedDate = QFileInfo(path).lastModified().date();
    return ok;
}

bool TrendFileReader::ReadTrendHeader(const QByteArray& bytes, TrendHeader& header)
{
    header = TrendHeader{};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Source source(buffer);
    return readHeader(source, header);
}

bool TrendFileReader::readHeader(Source& source, TrendHeader& header)
{
    FileHeaderReader common(m_models);
    common.reset();
    Section section = Section::None;
    bool signalsSeen = false;
    bool minFromCatalogue = false, maxFromCatalogue = false;
    std::array<int, kTrendChannels> rows = m_initialRows;
    std::array<QString, kTrendChannels> ids;
    std::array<bool, kTrendChannels> scaleFlags{};
    bool anyScale = false;

    auto skip = [&](int lineNumber) {
        ++header.skippedLines;
        if (static_cast<int>(header.skippedLineNumbers.size()) < kMaxSkippedNumbers)
            header.skippedLineNumbers.push_back(lineNumber);
    };

    QByteArrayView raw;
    while (source.next(raw)) {
        const int lineNumber = source.lineNumber();
        if (m_progress && !m_progress(-1))
            return false;
        const QByteArrayView trimmed = trimmedBytes(raw);

        // Data lines are nearly all of a file: take them straight from the bytes.
        if (section == Section::Data && !trimmed.isEmpty() && trimmed[0] != '[') {
            const TrendDataLineParse p = ParseTrendDataLine(trimmed);
            if (p.status == TrendDataLineParse::Good) {
                ++header.dataLines;
                if (p.timeKind == TrendDataLineParse::Milliseconds)
                    header.milliseconds = true;
            } else {
                skip(lineNumber);
            }
            continue;
        }

        const QString line = decode(trimmed);
        if (line.startsWith(u'[')) {
            Section next;
            if (sectionOf(line.toUpper(), next)) {
                section = next;
                // Files with the values sections take the limits and units of the catalogue.
                if (next == Section::MinValues)
                    minFromCatalogue = true;
                if (next == Section::MaxValues)
                    maxFromCatalogue = true;
                if (!common.enterSection(line.toUpper()))
                    common.leaveSection();
                const bool needsHeader = next == Section::Signals || next == Section::Data;
                const bool headerMet = common.flashSeen() && common.modelSeen() &&
                                       (next == Section::Signals || signalsSeen);
                if (needsHeader && !headerMet) {
                    if (!common.flashSeen())
                        show(static_cast<int>(MsgKind::Error), trendmsg::FlashBeforeSection);
                    if (!common.modelSeen())
                        show(static_cast<int>(MsgKind::Error), trendmsg::ZrvTypeBeforeSection);
                    if (next == Section::Signals || !signalsSeen)
                        show(static_cast<int>(MsgKind::Error), trendmsg::SignalsBeforeData);
                    return false;
                }
                continue;
            }
        }

        switch (section) {
        case Section::None:
        case Section::ControlMode:
        case Section::Data: // an empty line or a bracket that opens no section
            if (section == Section::Data && !line.isEmpty())
                skip(lineNumber);
            break;
        case Section::FileInfo: {
            if (line.startsWith(QLatin1String("DATE"), Qt::CaseInsensitive)) {
                const qsizetype colon = line.indexOf(u':');
                if (colon >= 0)
                    header.headerDate = ParseHeaderDate(line.mid(colon + 1));
            } else if (line.startsWith(QLatin1String("Signal "), Qt::CaseInsensitive)) {
                const qsizetype colon = line.indexOf(QLatin1String(" : "));
                bool ok = false;
                const int k = colon > 7 ? line.mid(7, colon - 7).trimmed().toInt(&ok) : 0;
                if (ok && k >= 1 && k <= kTrendChannels)
                    header.selectorTexts[static_cast<std::size_t>(k - 1)] = line.mid(colon + 3);
            }
            break;
        }
        case Section::StarterType:
        case Section::FlashNo: {
            const FileHeaderReader::LineResult r = common.takeLine(line, decode(raw));
            if (r == FileHeaderReader::ModelLineError) {
                show(static_cast<int>(MsgKind::Error), trendmsg::ZrvTypeLineError);
                return false;
            }
            if (r == FileHeaderReader::FlashLineError) {
                show(static_cast<int>(MsgKind::Error), trendmsg::FlashLineError);
                return false;
            }
            break;
        }
        case Section::Info:
            if (header.infoLines.size() < kMaxInfoLines)
                header.infoLines << decode(raw).left(kMaxInfoLineLength);
            break;
        case Section::MinValues:
        case Section::MinScaling:
        case Section::MaxValues:
        case Section::MaxScaling: {
            if (line.isEmpty())
                break;
            const bool isMin = section == Section::MinValues || section == Section::MinScaling;
            std::array<QString, kTrendChannels> values;
            if (!ParseTrendEntryLine(line.toUpper(), isMin ? QStringLiteral("MV") : QStringLiteral("AZ"), 8, values)) {
                skip(lineNumber);
                break;
            }
            for (std::size_t k = 0; k < kTrendChannels; ++k)
                (isMin ? header.channels[k].minimum : header.channels[k].maximum) = ParseTrendNumber(values[k]);
            break;
        }
        case Section::ScaleActive: {
            if (line.isEmpty())
                break;
            std::array<QString, kTrendChannels> values;
            if (!ParseTrendEntryLine(line.toUpper(), QStringLiteral("C"), 5, values)) {
                skip(lineNumber);
                break;
            }
            header.scaleActiveRead = true;
            anyScale = false;
            for (std::size_t k = 0; k < kTrendChannels; ++k) {
                scaleFlags[k] = ParseTrendNumber(values[k]) > 0;
                anyScale = anyScale || scaleFlags[k];
            }
            break;
        }
        case Section::Units: {
            if (line.isEmpty())
                break;
            std::array<QString, kTrendChannels> values;
            if (!ParseTrendEntryLine(line, QStringLiteral("U"), 4, values)) {
                skip(lineNumber);
                break;
            }
            header.unitsRead = true;
            for (std::size_t k = 0; k < kTrendChannels; ++k)
                header.channels[k].units = values[k];
            break;
        }
        case Section::Signals: {
            if (line.isEmpty())
                break;
            std::vector<TrendSignalEntry> entries;
            if (!ParseTrendSignalLine(line, entries)) {
                confirm(trendmsg::SignalLineError + QString::number(lineNumber) + u'!');
                return false;
            }
            for (const TrendSignalEntry& e : entries) {
                QString id = e.id;
                // Files of old programs name a signal by its number in the old list.
                if (id.size() < 3 && !id[0].isLetter()) {
                    bool ok = false;
                    const int legacy = id.toInt(&ok);
                    for (int n = 1; ok && n <= m_signals.count(); ++n)
                        if (m_signals.row(n)->LegacyIndex == legacy) {
                            id = m_signals.row(n)->SaveId;
                            break;
                        }
                }
                for (int n = 1; n <= m_signals.count(); ++n)
                    if (m_signals.row(n)->SaveId.compare(id, Qt::CaseInsensitive) == 0) {
                        rows[static_cast<std::size_t>(e.channel - 1)] = n;
                        ids[static_cast<std::size_t>(e.channel - 1)] = id;
                        break;
                    }
            }
            signalsSeen = true;
            break;
        }
        }
    }

    if (!(common.flashSeen() && common.modelSeen() && signalsSeen)) {
        if (!common.modelSeen())
            show(static_cast<int>(MsgKind::Error), trendmsg::ZrvTypeMissing);
        else if (!common.flashSeen())
            show(static_cast<int>(MsgKind::Error), trendmsg::FirmwareMissing);
        else
            show(static_cast<int>(MsgKind::Error), trendmsg::SignalsMissing);
        return false;
    }
    header.modelNumber = common.modelNumber();
    header.flashNumber = common.flashNumber();
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        TrendChannelInfo& c = header.channels[k];
        c.row = m_signals.validRow(rows[k]) ? rows[k] : 0;
        c.saveId = ids[k];
        if (c.row == 0)
            continue;
        c.title = m_signals.row(c.row)->Title;
        if (minFromCatalogue)
            c.minimum = m_signals.SignalMinimum(c.row);
        if (maxFromCatalogue)
            c.maximum = m_signals.SignalMaximum(c.row);
        if (minFromCatalogue || maxFromCatalogue)
            c.units = m_signals.SignalUnitsText(c.row, false);
        c.specialScaling = scaleFlags[k];
    }
    if (header.scaleActiveRead && anyScale && m_prompter) {
        m_messages << trendmsg::SpecialScalingQuestion;
        header.activateSpecialScaling =
            m_prompter->message(MsgKind::Confirmation, trendmsg::SpecialScalingQuestion, mbYes | mbNo) == mbYes;
    }
    return true;
}

bool TrendFileReader::ReadTrendData(const QString& path, const TrendHeader& header, int first, int last,
                                    TrendData& data, ExportRing* ring)
{
    data = TrendData{};
    if (!header.anySignal())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        show(static_cast<int>(MsgKind::Warning), QStringLiteral("TREND RECORDER DATA FILE ERROR!"));
        return false;
    }
    Source source(f);
    return readData(source, header, first, last, data, ring);
}

bool TrendFileReader::ReadTrendData(const QByteArray& bytes, const TrendHeader& header, int first, int last,
                                    TrendData& data, ExportRing* ring)
{
    data = TrendData{};
    if (!header.anySignal())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Source source(buffer);
    return readData(source, header, first, last, data, ring);
}

bool TrendFileReader::readData(Source& source, const TrendHeader& header, int first, int last, TrendData& data,
                               ExportRing* ring)
{
    // Times are worked out on the wall clock the lines were written by (ms counted as if the
    // local day had no zone) and turned into real instants only at the end: a day with a
    // daylight-saving change is then 23 or 25 hours long, as the lines say.
    const QDate startDate = header.startDate();
    qint64 day = QDateTime(startDate, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    qint64 previous = day;
    LocalOffsets offsets;
    qint64 firstLineMs = -1; // time of day of the first line (files without milliseconds)
    qint64 lineMs = 0;
    std::vector<TrendValues> rows; // only for the export ring
    bool inData = false;
    int i = 0;
    const int span = std::max(1, last);
    const qsizetype expected = std::clamp(last - first + 1, 0, kTrendMaxRecords);
    data.msecs.reserve(expected);
    for (int k = 0; k < kTrendChannels; ++k)
        if (header.hasSignal(k))
            data.values[static_cast<std::size_t>(k)].reserve(expected);

    QByteArrayView raw;
    while (source.next(raw)) {
        const QByteArrayView trimmed = trimmedBytes(raw);
        if (trimmed.isEmpty())
            continue;
        if (trimmed[0] == '[') {
            Section s;
            if (sectionOf(decode(trimmed).toUpper(), s)) {
                inData = s == Section::Data;
                continue;
            }
        }
        if (!inData)
            continue;
        const TrendDataLineParse p = ParseTrendDataLine(trimmed);
        if (p.status != TrendDataLineParse::Good)
            continue;
        ++i;
        if (m_progress && !m_progress(static_cast<int>(std::lround(100.0 * i / span))))
            return false;
        if (i > last)
            break;

        qint64 at = 0;
        if (header.milliseconds) {
            if (p.timeKind != TrendDataLineParse::NoTime)
                lineMs = p.msecsOfDay;
            at = day + lineMs;
            // Past midnight the time of day starts again; a clock set back an hour is not a
            // new day.
            if (previous - at > kHalfDayMs) {
                day += kDayMs;
                at += kDayMs;
            }
            previous = at;
        } else {
            if (firstLineMs < 0)
                firstLineMs = p.timeKind == TrendDataLineParse::Seconds ? p.msecsOfDay : 0;
            // One line every 86.4 ms (a millionth of a day), as these files have always been shown.
            at = day + firstLineMs + (static_cast<qint64>(i) - 1) * 864 / 10;
        }
        if (i < first)
            continue;
        at = offsets.instantOfWallClock(at);
        if (!data.msecs.empty() && at < data.msecs.back())
            ++data.clockStepsBack;
        data.msecs.push_back(at);
        for (int k = 0; k < kTrendChannels; ++k)
            if (header.hasSignal(k))
                data.values[static_cast<std::size_t>(k)].push_back(
                    static_cast<double>(p.values[static_cast<std::size_t>(k)]) / kFixedOne);
        if (ring)
            rows.push_back(p.values);
    }

    // Samples in time order; the order only breaks where the clock was set back.
    std::vector<std::size_t> order;
    if (data.clockStepsBack > 0 || ring) {
        order.resize(data.msecs.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return data.msecs[a] < data.msecs[b]; });
    }
    if (data.clockStepsBack > 0) {
        auto permute = [&](auto& v) {
            auto sorted = v;
            for (std::size_t j = 0; j < order.size(); ++j)
                sorted[j] = v[order[j]];
            v = std::move(sorted);
        };
        permute(data.msecs);
        for (auto& v : data.values)
            if (!v.empty())
                permute(v);
    }
    if (ring)
        for (std::size_t j : order)
            ring->AddExportRow(rows[j], offsets.localTime(data.msecs[j]));
    data.lines = static_cast<int>(data.msecs.size());
    if (!data.msecs.empty()) {
        data.firstMsecs = data.msecs.front();
        data.lastMsecs = data.msecs.back();
    }
    return true;
}

} // namespace zrv

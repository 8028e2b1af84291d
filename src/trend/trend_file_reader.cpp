#include "trend_file_reader.h"

#include "file_header.h"
#include "firmware_table.h"
#include "prompter.h"
#include "signal_table.h"
#include "text_file.h"
#include "trend_series.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

namespace zrv {

namespace {

constexpr int kMaxInfoLines = 20;
constexpr int kMaxInfoLineLength = 200;
constexpr int kMaxSkippedNumbers = 20;
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr qint64 kHalfDayMs = kDayMs / 2;
// Room for the data lines of `bytes` bytes at once (a data line takes at least 84 of them).
void reserveLines(std::vector<TrendLine>& lines, qint64 bytes)
{
    lines.reserve(static_cast<std::size_t>(std::clamp<qint64>(bytes / kTrendDataLineLengthSeconds + 1, 1, kTrendKeptLines)));
}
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

// NUL and the other control characters (tab aside) are what a power cut or a bad disk leaves.
bool hasControlCharacter(const QString& line)
{
    for (QChar c : line)
        if (c.unicode() < 0x20 && c != u'\t')
            return true;
    return false;
}

// A minimum, maximum or scale-active line as six numbers. With `numbersRequired` every value must
// be a number (an empty one reads as 0); the values sections take theirs from the catalogue and
// only need the entries. False when the line is damaged.
bool readEntryNumbers(const QString& line, const QString& keyLetters, int minLength, bool numbersRequired,
                      std::array<fixed_t, kTrendChannels>& numbers)
{
    std::array<QString, kTrendChannels> values;
    if (hasControlCharacter(line) || !ParseTrendEntryLine(line.toUpper(), keyLetters, minLength, values))
        return false;
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        const QString v = values[k].trimmed();
        if (v.isEmpty()) {
            numbers[k] = 0;
            continue;
        }
        const std::optional<Fixed> f = Fixed::parse(v);
        if (!f && numbersRequired)
            return false;
        numbers[k] = f ? f->raw() : 0;
    }
    return true;
}

// Local time without a look at the system's zone information for every line (each look reads
// it from disk): zone offsets change only on the quarter hour, so one look per quarter hour
// gives the same times.
class LocalOffsets {
public:
    // The instant of a wall-clock time given as ms since 1970-01-01 00:00 on the local clock.
    qint64 instantOfWallClock(qint64 wall)
    {
        if (wall < m_wallFrom || wall >= m_wallFrom + kQuarterHourMs) {
            m_wallFrom = quarterOf(wall) * kQuarterHourMs;
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(m_wallFrom, Qt::UTC);
            m_wallOffsetMs = static_cast<qint64>(QDateTime(utc.date(), utc.time()).offsetFromUtc()) * 1000;
        }
        return wall - m_wallOffsetMs;
    }
    // The local clock's offset from UTC (seconds) at an instant.
    int offsetAt(qint64 instant)
    {
        if (instant < m_instantFrom || instant >= m_instantFrom + kQuarterHourMs) {
            m_instantFrom = quarterOf(instant) * kQuarterHourMs;
            m_instantOffset = QDateTime::fromMSecsSinceEpoch(m_instantFrom).offsetFromUtc();
        }
        return m_instantOffset;
    }

private:
    static constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
    static qint64 quarterOf(qint64 ms) { return ms >= 0 ? ms / kQuarterHourMs : (ms - kQuarterHourMs + 1) / kQuarterHourMs; }
    // The quarter hour each cached offset holds for (its first ms); none at first.
    qint64 m_wallFrom = std::numeric_limits<qint64>::max() - kQuarterHourMs;
    qint64 m_wallOffsetMs = 0;
    qint64 m_instantFrom = std::numeric_limits<qint64>::max() - kQuarterHourMs;
    int m_instantOffset = 0;
};

// The progress of a data pass over `span` lines: the percentage done told each time it changes,
// not on every line.
class PercentSteps {
public:
    // Nothing is told when `progress` is null or empty.
    PercentSteps(const std::function<bool(int)>* progress, int span)
        : m_progress(progress && *progress ? progress : nullptr), m_span(std::max(1, span))
    {
    }
    // At line i (from 1); false when the pass is to stop.
    bool line(int i)
    {
        if (!m_progress || i < m_next)
            return true;
        const int percent = static_cast<int>(std::lround(100.0 * i / m_span));
        // The first line that rounds to the next percentage.
        m_next = std::max<qint64>(i + 1, (static_cast<qint64>(m_span) * (2 * percent + 1) + 199) / 200);
        return (*m_progress)(percent);
    }

private:
    const std::function<bool(int)>* m_progress;
    int m_span;
    qint64 m_next = 0;
};

// The header pass looks for an abort every so many lines.
constexpr int kAbortCheckLines = 256;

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
            // The first CR or LF from m_scan on: memchr looks at many bytes at a time.
            qsizetype i = n;
            if (m_scan < n) {
                const void* lf = std::memchr(d + m_scan, '\n', static_cast<std::size_t>(n - m_scan));
                i = lf ? static_cast<const char*>(lf) - d : n;
                if (const void* cr = std::memchr(d + m_scan, '\r', static_cast<std::size_t>(i - m_scan)))
                    i = static_cast<const char*>(cr) - d;
            }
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
    if (fileDate.isValid())
        return fileDate;
    if (headerDate.isValid())
        return headerDate;
    return QDate::currentDate();
}

namespace {

// 1..12 for an English month name or its first three letters, else 0.
int monthOfName(const QString& word)
{
    static const char* const names[12] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (QString::fromLatin1(names[m]).startsWith(w))
            return m + 1;
    return 0;
}

// A year of two or four digits; two digits are 1970 to 2069.
int yearOf(const QString& digits)
{
    const int y = digits.toInt();
    if (digits.size() == 4)
        return y;
    if (digits.size() == 2)
        return y < 70 ? 2000 + y : 1900 + y;
    return 0;
}

} // namespace

QDate ParseHeaderDate(const QString& text)
{
    static const QRegularExpression tokenPattern(QStringLiteral("[0-9]+|[A-Za-z]+"));
    static const QRegularExpression allowed(QStringLiteral("^[0-9A-Za-z ,./\\-]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !allowed.match(t).hasMatch())
        return {};
    QStringList tokens;
    for (auto it = tokenPattern.globalMatch(t); it.hasNext();)
        tokens << it.next().captured();
    if (tokens.size() != 3)
        return {};
    auto isNumber = [](const QString& s) { return s.front().isDigit(); };

    int named = -1; // the token that names the month
    for (int i = 0; i < 3; ++i)
        if (!isNumber(tokens[i])) {
            if (named >= 0 || monthOfName(tokens[i]) == 0)
                return {};
            named = i;
        }
    if (named >= 0) {
        // "5 Mar 2024", "05-Mar-24", "Mar 5, 2024", "2024 Mar 05": the year is the four-digit
        // number, else the last one.
        QStringList numbers;
        for (int i = 0; i < 3; ++i)
            if (i != named)
                numbers << tokens[i];
        int yearAt = numbers[0].size() == 4 ? 0 : 1;
        if (numbers[yearAt].size() != 4 && numbers[1 - yearAt].size() > 2)
            return {};
        const QDate d(yearOf(numbers[yearAt]), monthOfName(tokens[named]), numbers[1 - yearAt].toInt());
        return numbers[1 - yearAt].size() <= 2 ? d : QDate();
    }

    for (const QString& n : tokens)
        if (n.size() > 4)
            return {};
    if (tokens[0].size() == 4) // year first: year, month, day in every convention that has it
        return tokens[1].size() <= 2 && tokens[2].size() <= 2
                   ? QDate(tokens[0].toInt(), tokens[1].toInt(), tokens[2].toInt())
                   : QDate();
    if (tokens[0].size() > 2 || tokens[1].size() > 2 || (tokens[2].size() != 2 && tokens[2].size() != 4))
        return {};
    const int a = tokens[0].toInt(), b = tokens[1].toInt(), year = yearOf(tokens[2]);
    if (a == b)
        return QDate(year, a, b);
    if (a > 12 && b <= 12)
        return QDate(year, b, a); // day first
    if (b > 12 && a <= 12)
        return QDate(year, a, b); // month first
    return {}; // either way round is a date: the machine's order is not known
}

QDate TrendFileDate(const QString& path, const QDate& headerDate)
{
    const TrendSeriesName name = ParseTrendSeriesName(path);
    if (name.valid)
        return name.begun.date();
    if (headerDate.isValid())
        return headerDate;
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() ? modified.date() : QDate::currentDate();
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
    auto kept = std::make_shared<TrendLines>();
    kept->path = QFileInfo(path).absoluteFilePath();
    kept->size = f.size();
    kept->modified = f.fileTime(QFileDevice::FileModificationTime);
    reserveLines(kept->lines, kept->size);
    Source source(f);
    const bool ok = readHeader(source, header, kept.get());
    header.fileDate = TrendFileDate(path, header.headerDate);
    header.path = path;
    if (ok)
        header.parsedLines = std::move(kept);
    return ok;
}

bool TrendFileReader::ReadTrendHeader(const QByteArray& bytes, TrendHeader& header)
{
    header = TrendHeader{};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto kept = std::make_shared<TrendLines>();
    kept->bytes = bytes;
    reserveLines(kept->lines, bytes.size());
    Source source(buffer);
    const bool ok = readHeader(source, header, kept.get());
    if (ok)
        header.parsedLines = std::move(kept);
    return ok;
}

bool TrendFileReader::readHeader(Source& source, TrendHeader& header, TrendLines* kept)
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

    // The data lines are taken apart here once; the data pass works from what is kept.
    bool damaged = false;
    kept->complete = true;
    auto skip = [&](int lineNumber) {
        ++header.skippedLines;
        if (static_cast<int>(header.skippedLineNumbers.size()) < kMaxSkippedNumbers)
            header.skippedLineNumbers.push_back(lineNumber);
        damaged = true;
    };

    QByteArrayView raw;
    while (source.next(raw)) {
        const int lineNumber = source.lineNumber();
        if (m_progress && lineNumber % kAbortCheckLines == 1 && !m_progress(-1))
            return false;
        const QByteArrayView trimmed = trimmedBytes(raw);

        // Data lines are nearly all of a file: take them straight from the bytes.
        if (section == Section::Data && !trimmed.isEmpty() && trimmed[0] != '[') {
            const TrendDataLineParse p = ParseTrendDataLine(trimmed);
            if (p.status == TrendDataLineParse::Good) {
                ++header.dataLines;
                if (p.timeKind == TrendDataLineParse::Milliseconds)
                    header.milliseconds = true;
                if (kept->complete) {
                    if (kept->lines.size() < static_cast<std::size_t>(kTrendKeptLines)) {
                        kept->lines.push_back({p.values, p.msecsOfDay, p.timeKind, damaged});
                    } else {
                        kept->complete = false;
                    }
                }
                damaged = false;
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
            const bool fromCatalogue = section == Section::MinValues || section == Section::MaxValues;
            std::array<fixed_t, kTrendChannels> numbers{};
            // A damaged full scale would draw every trace flat at 0 %: the file is refused.
            if (!readEntryNumbers(line, isMin ? QStringLiteral("MV") : QStringLiteral("AZ"), 8, !fromCatalogue, numbers)) {
                confirm((isMin ? trendmsg::MinScalingLineError : trendmsg::MaxScalingLineError) +
                        QString::number(lineNumber) + u'!');
                return false;
            }
            for (std::size_t k = 0; k < kTrendChannels; ++k)
                (isMin ? header.channels[k].minimum : header.channels[k].maximum) = numbers[k];
            break;
        }
        case Section::ScaleActive: {
            if (line.isEmpty())
                break;
            std::array<fixed_t, kTrendChannels> numbers{};
            if (!readEntryNumbers(line, QStringLiteral("C"), 5, true, numbers)) {
                confirm(trendmsg::ScaleActiveLineError + QString::number(lineNumber) + u'!');
                return false;
            }
            header.scaleActiveRead = true;
            anyScale = false;
            for (std::size_t k = 0; k < kTrendChannels; ++k) {
                scaleFlags[k] = numbers[k] > 0;
                anyScale = anyScale || scaleFlags[k];
            }
            break;
        }
        case Section::Units: {
            if (line.isEmpty())
                break;
            std::array<QString, kTrendChannels> values;
            if (hasControlCharacter(line) || !ParseTrendEntryLine(line, QStringLiteral("U"), 4, values)) {
                confirm(trendmsg::UnitLineError + QString::number(lineNumber) + u'!');
                return false;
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
            for (const TrendSignalEntry& e : entries)
                if (const int row = m_signals.rowOfFileIdentifier(e.id)) {
                    rows[static_cast<std::size_t>(e.channel - 1)] = row;
                    ids[static_cast<std::size_t>(e.channel - 1)] = m_signals.row(row)->SaveId;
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
    return AppendTrendData(path, header, first, last, data, ring);
}

bool TrendFileReader::AppendTrendData(const QString& path, const TrendHeader& header, int first, int last,
                                      TrendData& data, ExportRing* ring)
{
    if (!header.anySignal())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        show(static_cast<int>(MsgKind::Warning), QStringLiteral("TREND RECORDER DATA FILE ERROR!"));
        return false;
    }
    // The header pass kept the lines of this file when it has not changed since.
    const TrendLines* kept = header.parsedLines.get();
    if (kept && !kept->path.isEmpty() && kept->path == QFileInfo(path).absoluteFilePath() && kept->size == f.size()
        && kept->modified == f.fileTime(QFileDevice::FileModificationTime))
        if (const std::vector<TrendLine>* lines = keptLines(header, last))
            return buildData(*lines, true, header, first, last, data, ring);
    Source source(f);
    std::vector<TrendLine> lines;
    return collectLines(source, last, lines) && buildData(lines, false, header, first, last, data, ring);
}

bool TrendFileReader::ReadTrendData(const QByteArray& bytes, const TrendHeader& header, int first, int last,
                                    TrendData& data, ExportRing* ring)
{
    data = TrendData{};
    if (!header.anySignal())
        return false;
    const TrendLines* kept = header.parsedLines.get();
    if (kept && kept->path.isEmpty() && kept->bytes.size() == bytes.size()
        && (kept->bytes.constData() == bytes.constData() || kept->bytes == bytes))
        if (const std::vector<TrendLine>* lines = keptLines(header, last))
            return buildData(*lines, true, header, first, last, data, ring);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Source source(buffer);
    std::vector<TrendLine> lines;
    return collectLines(source, last, lines) && buildData(lines, false, header, first, last, data, ring);
}

const std::vector<TrendLine>* TrendFileReader::keptLines(const TrendHeader& header, int last) const
{
    const TrendLines* kept = header.parsedLines.get();
    if (!kept || (!kept->complete && static_cast<std::size_t>(std::max(last, 0)) >= kept->lines.size()))
        return nullptr;
    return &kept->lines;
}

// The good data lines 1..last of a source, as the header pass keeps them, for a data pass that
// has none kept. The progress is told per line here, as the lines are read.
bool TrendFileReader::collectLines(Source& source, int last, std::vector<TrendLine>& lines)
{
    bool damaged = false;
    bool inData = false;
    PercentSteps steps(&m_progress, last);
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
        if (p.status != TrendDataLineParse::Good) {
            damaged = true; // the lines the first pass counts as skipped
            continue;
        }
        const int i = static_cast<int>(lines.size()) + 1;
        if (!steps.line(i))
            return false;
        if (i > last)
            break;
        lines.push_back({p.values, p.msecsOfDay, p.timeKind, damaged});
        damaged = false;
    }
    return true;
}

bool TrendFileReader::buildData(const std::vector<TrendLine>& lines, bool progress, const TrendHeader& header,
                                int first, int last, TrendData& data, ExportRing* ring)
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
    // This file's samples go after those already in `data` (a series), sorted among themselves:
    // sample j is line skip + j, for the lines first..last that there are.
    const std::size_t base = data.msecs.size();
    const std::size_t available = last <= 0 ? 0 : std::min(lines.size(), static_cast<std::size_t>(last));
    const std::size_t skip = first < 1 ? 0 : std::min(available, static_cast<std::size_t>(first - 1));
    const std::size_t count = available - skip;
    data.msecs.resize(base + count);
    // The values of the channels with a signal are taken in the same pass over the lines as the
    // times (the lines are read once).
    std::array<std::size_t, kTrendChannels> shown{};
    std::array<double*, kTrendChannels> out{};
    int channels = 0;
    for (int k = 0; k < kTrendChannels; ++k) {
        if (!header.hasSignal(k))
            continue;
        std::vector<double>& values = data.values[static_cast<std::size_t>(k)];
        values.resize(base + count);
        shown[static_cast<std::size_t>(channels)] = static_cast<std::size_t>(k);
        out[static_cast<std::size_t>(channels++)] = values.data() + base;
    }
    std::vector<char> gapBefore(count); // per sample: damaged lines came between it and the one before
    int stepsBack = 0;
    PercentSteps steps(progress ? &m_progress : nullptr, last);

    int i = 0;
    for (const TrendLine& line : lines) {
        ++i;
        if (!steps.line(i)) {
            data.msecs.resize(base);
            for (int n = 0; n < channels; ++n)
                data.values[shown[static_cast<std::size_t>(n)]].resize(base);
            return false;
        }
        if (i > last)
            break;

        qint64 at = 0;
        if (header.milliseconds) {
            if (line.timeKind != TrendDataLineParse::NoTime)
                lineMs = line.msecsOfDay;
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
                firstLineMs = line.timeKind == TrendDataLineParse::Seconds ? line.msecsOfDay : 0;
            // One line every 86.4 ms (a millionth of a day), as these files have always been shown.
            at = day + firstLineMs + (static_cast<qint64>(i) - 1) * 864 / 10;
        }
        if (i < first)
            continue;
        at = offsets.instantOfWallClock(at);
        const std::size_t j = static_cast<std::size_t>(i - 1) - skip;
        if (j > 0 && at < data.msecs[base + j - 1])
            ++stepsBack;
        gapBefore[j] = line.damagedBefore && j > 0 ? 1 : 0;
        data.msecs[base + j] = at;
        for (int n = 0; n < channels; ++n)
            out[static_cast<std::size_t>(n)][j] = static_cast<double>(line.values[shown[static_cast<std::size_t>(n)]]) / kFixedOne;
    }

    // Samples in time order; the order only breaks where the clock was set back.
    std::vector<std::size_t> order;
    if (stepsBack > 0) {
        order.resize(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return data.msecs[base + a] < data.msecs[base + b]; });
        auto permute = [&](auto& v, std::size_t from) {
            std::vector<std::decay_t<decltype(v[0])>> sorted(count);
            for (std::size_t j = 0; j < count; ++j)
                sorted[j] = v[from + order[j]];
            std::copy(sorted.begin(), sorted.end(), v.begin() + static_cast<std::ptrdiff_t>(from));
        };
        permute(data.msecs, base);
        permute(gapBefore, 0);
        for (int k = 0; k < kTrendChannels; ++k)
            if (header.hasSignal(k))
                permute(data.values[static_cast<std::size_t>(k)], base);
    }
    for (std::size_t j = 1; j < count; ++j)
        if (gapBefore[j])
            data.gaps.push_back(base + j);
    // Line order[j] of the file is sample j of the (sorted) time axis.
    if (ring)
        for (std::size_t j = 0; j < count; ++j) {
            const qint64 at = data.msecs[base + j];
            ring->AddExportRow(lines[skip + (order.empty() ? j : order[j])].values, at, offsets.offsetAt(at));
        }
    data.clockStepsBack += stepsBack;
    data.lines = static_cast<int>(data.msecs.size());
    if (!data.msecs.empty()) {
        data.firstMsecs = data.msecs.front();
        data.lastMsecs = data.msecs.back();
    }
    return true;
}

} // namespace zrv

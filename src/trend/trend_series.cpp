/*
 * Turns long-term trend file names back into their parts and reads a whole series of such files
 * into one TrendData, so the series plays back as one recording. ParseTrendSeriesName is the
 * shared rule for what counts as a series file, FindTrendSeries uses it to collect and order the
 * series' files in one folder, and TrendSeriesReader::read takes that list plus the header already
 * read from the chosen file. Each file is read through its own TrendFileReader, and its samples
 * are appended to the same time axis; progress and abort are reported across the whole series.
 */
#include "trend_series.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace zrv {

TrendSeriesName ParseTrendSeriesName(const QString& path)
{
    // Matched against the file name alone, case-insensitively. The greedy first group lets the
    // base name itself hold dots; the whole name must still end in the time stamp, an optional
    // one-to-three-digit number and the extension.
    static const QRegularExpression pattern(
        QStringLiteral("^(.+)\\.(\\d{4})_(\\d{2})_(\\d{2})__(\\d{2})_(\\d{2})_(\\d{2})(?:_(\\d{1,3}))?\\.ZRVO$"),
        QRegularExpression::CaseInsensitiveOption);
    TrendSeriesName name;
    const QFileInfo info(path);
    const QRegularExpressionMatch m = pattern.match(info.fileName());
    if (!m.hasMatch())
        return name;
    auto n = [&](int i) { return m.captured(i).toInt(); };
    // Digits that form no real date or time, such as month 13 or hour 25, leave the name invalid,
    // even though the pattern matched.
    const QDate date(n(2), n(3), n(4));
    const QTime time(n(5), n(6), n(7));
    if (!date.isValid() || !time.isValid())
        return name;
    name.valid = true;
    // The base keeps the folder, so files with the same base in other folders never match. For
    // "Pump.2024_03_05__14_07_09_2.ZRVO" the base is the folder plus "Pump", begun is 14:07:09 on
    // that date, and number is 2.
    name.base = info.dir().filePath(m.captured(1));
    name.begun = QDateTime(date, time);
    name.number = m.captured(8).isEmpty() ? 1 : n(8);
    return name;
}

// Only the folder of `path` is scanned. Bases are compared as exact strings, even though the
// pattern itself ignores case.
QStringList FindTrendSeries(const QString& path)
{
    const TrendSeriesName own = ParseTrendSeriesName(path);
    if (!own.valid)
        return {path};
    const QFileInfo info(path);
    std::vector<std::pair<TrendSeriesName, QString>> found;
    const QStringList entries = info.dir().entryList(QDir::Files);
    for (const QString& entry : entries) {
        const QString full = info.dir().filePath(entry);
        TrendSeriesName n = ParseTrendSeriesName(full);
        if (n.valid && n.base == own.base)
            found.emplace_back(std::move(n), full);
    }
    // Ordered by start time; files begun in the same second are then ordered by their number.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.begun != b.first.begun)
            return a.first.begun < b.first.begun;
        return a.first.number < b.first.number;
    });
    QStringList files;
    for (const auto& f : found)
        files << f.second;
    // When the listing does not contain `path` itself, `path` alone is still returned, so the
    // caller always gets at least one file.
    if (files.isEmpty())
        files << path;
    return files;
}

TrendSeriesReader::TrendSeriesReader(const ModelTable& models, SignalTable& signalTable)
    : m_models(models), m_signals(signalTable)
{
}

bool TrendSeriesReader::read(const QStringList& files, const TrendHeader& first, TrendData& data, ExportRing* ring)
{
    // Each call starts from empty results, so leftOut(), messages() and the skip counts describe
    // only this read.
    data = TrendData{};
    m_leftOut.clear();
    m_messages.clear();
    m_aborted = false;
    m_skipped = 0;
    m_firstSkippedFile.clear();
    m_firstSkippedLine = 0;
    if (files.isEmpty() || !first.anySignal())
        return false;
    bool leftOutSinceLastRead = false;

    qint64 total = 0;
    std::vector<qint64> sizes;
    for (const QString& f : files) {
        // Each size counts as at least one byte, so total is never zero and the progress division
        // below is defined.
        sizes.push_back(std::max<qint64>(1, QFileInfo(f).size()));
        total += sizes.back();
    }
    qint64 done = 0;
    // Room for every file's lines at once, so that appending a file never moves those before it.
    const auto room = static_cast<std::size_t>(
        std::clamp<qint64>(total / kTrendDataLineLengthSeconds, 1, static_cast<qint64>(files.size()) * kTrendKeptLines));
    data.msecs.reserve(room);
    for (int k = 0; k < kTrendChannels; ++k)
        if (first.hasSignal(k))
            data.values[static_cast<std::size_t>(k)].reserve(room);

    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        const qint64 size = sizes[static_cast<std::size_t>(i)];
        TrendFileReader reader(m_models, m_signals, nullptr);
        // The header pass takes about a third of a file's time, the data pass the rest.
        reader.setProgress([&](int percent) {
            // A negative percent counts as 0; otherwise the file's 0..100 maps to 33..100.
            // Example: done 100 of total 400, size 100, percent 50 gives p = 33 + 33 = 66, part =
            // 166 / 400, which shows 41%.
            const int p = percent < 0 ? 0 : 33 + percent * 67 / 100;
            const double part = (static_cast<double>(done) + static_cast<double>(size) * p / 100.0) /
                                static_cast<double>(total);
            // When the callback returns false, the reader is told to stop, and read() returns
            // false at its next check without listing the file as left out.
            if (m_progress && !m_progress(std::clamp(static_cast<int>(part * 100.0), 0, 100))) {
                m_aborted = true;
                return false;
            }
            return true;
        });
        // The file the user chose was read already: its header (and the lines it kept) serve.
        TrendHeader own;
        // Paths are compared in absolute form, so a relative and an absolute spelling of the
        // chosen file still reuse `first`.
        const bool chosen = !first.path.isEmpty()
            && QFileInfo(first.path).absoluteFilePath() == QFileInfo(path).absoluteFilePath();
        if (!chosen && !reader.ReadTrendHeader(path, own)) {
            if (m_aborted)
                return false;
            m_messages << reader.messages();
            m_leftOut << path;
            leftOutSinceLastRead = true;
            done += size;
            continue;
        }
        const TrendHeader& header = chosen ? first : own;
        bool same = header.flashNumber == first.flashNumber && header.modelNumber == first.modelNumber;
        for (int k = 0; k < kTrendChannels; ++k)
            same = same && header.channels[static_cast<std::size_t>(k)].row == first.channels[static_cast<std::size_t>(k)].row;
        // A file with no data lines is left out silently; no message is added.
        if (!same || header.dataLines == 0) {
            m_leftOut << path;
            leftOutSinceLastRead = true;
            done += size;
            continue;
        }
        // Only the first file that has skipped lines sets the file and line reported by
        // firstSkippedFile() and firstSkippedLine().
        if (header.skippedLines > 0 && m_skipped == 0) {
            m_firstSkippedFile = path;
            m_firstSkippedLine = header.skippedLineNumbers.empty() ? 0 : header.skippedLineNumbers.front();
        }
        m_skipped += header.skippedLines;

        // The file's samples go straight after those before it.
        const std::size_t offset = data.msecs.size();
        const std::size_t gapsBefore = data.gaps.size();
        const qint64 lastBefore = offset > 0 ? data.msecs.back() : 0;
        if (!reader.AppendTrendData(path, header, 1, header.dataLines, data, ring)) {
            if (m_aborted)
                return false;
            m_messages << reader.messages();
            m_leftOut << path;
            leftOutSinceLastRead = true;
            done += size;
            continue;
        }
        const bool added = data.msecs.size() > offset;
        // When a file's first sample is earlier than the last sample before it, the clock stepped
        // back between the two files.
        if (offset > 0 && added && data.msecs[offset] < lastBefore)
            ++data.clockStepsBack;
        // A file left out between two read ones is a hole in the recording, not a straight line.
        if (offset > 0 && added && leftOutSinceLastRead)
            data.gaps.insert(data.gaps.begin() + static_cast<std::ptrdiff_t>(gapsBefore), offset);
        leftOutSinceLastRead = false;
        done += size;
    }
    if (data.msecs.empty())
        return false;
    data.firstMsecs = data.msecs.front();
    data.lastMsecs = data.msecs.back();
    return true;
}

} // namespace zrv

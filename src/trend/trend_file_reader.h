#pragma once
// Reading trend files in two passes: the first checks the header and counts the data lines, the
// second gives the data lines as per-channel, time-sorted arrays for playback and the CSV
// export. Files come from disks that lost power and from other machines: a damaged data line
// (a cut last line, a NUL-filled tail, a garbled line anywhere) is skipped and counted instead
// of refusing the whole file.
#include "export_ring.h"
#include "trend_format.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace zrv {

class ModelTable;
class Prompter;
class SignalTable;

namespace trendmsg {
inline const QString ZrvTypeLineError = QStringLiteral("ZRV TYPE line Error, file transfer aborted!");
inline const QString FlashLineError = QStringLiteral("FLASH NO. line Error, file transfer aborted!");
inline const QString FlashBeforeSection =
    QStringLiteral("Flash number Information must be set before parameter section!, file transfer aborted!");
inline const QString ZrvTypeBeforeSection =
    QStringLiteral("ZRV TYPE Information must be set before parameter section!, file transfer aborted!");
inline const QString SignalsBeforeData = QStringLiteral(" Signal Information must be before osc. data!");
inline const QString ZrvTypeMissing = QStringLiteral("ZRV TYPE Information Missing!");
inline const QString FirmwareMissing = QStringLiteral("Firmware Version missing!");
inline const QString SignalsMissing = QStringLiteral("Signal information missing!");
inline const QString SignalLineError = QStringLiteral("Error Trend Recorder signal data , line : ");
inline const QString SpecialScalingQuestion =
    QStringLiteral("This trend file contains special scaling, would you like to activate the special scaling?");
inline const QString FileContainsNoData = QStringLiteral("File contains no data.");
inline const QString MinScalingLineError = QStringLiteral("Error Trend Recorder Minimum Scaling Value line : ");
inline const QString MaxScalingLineError = QStringLiteral("Error Trend Recorder Maximum Scaling Value line : ");
inline const QString ScaleActiveLineError = QStringLiteral("Error Trend Recorder Active Scaling line : ");
inline const QString UnitLineError = QStringLiteral("Error Trend Recorder Unit Value line : ");
// Playback of a file with damaged data lines, and of one longer than playback reads.
inline const QString DamagedLinesSkipped =
    QStringLiteral("%1 damaged data line(s) could not be read and were skipped, the first at line %2%3. "
                   "The traces are broken where lines are missing.");
inline const QString FileCut = QStringLiteral("The file holds %1 data lines; only the first %2 are shown.");
} // namespace trendmsg

struct TrendChannelInfo {
    int row = 0;          // signal row; 0 or the not-used row: no signal
    QString saveId;       // as the signal line named it
    QString title;        // the row's title
    QString units;        // the file's units (or the catalogue's for files with the values sections)
    fixed_t minimum = 0;  // full scale as recorded
    fixed_t maximum = 0;
    bool specialScaling = false;
};

// A good data line as the header pass took it apart, kept for the data pass.
struct TrendLine {
    TrendValues values{};
    int msecsOfDay = 0;
    TrendDataLineParse::TimeKind timeKind = TrendDataLineParse::NoTime; // a byte: a line takes 56
    bool damagedBefore = false; // damaged lines came between it and the good line before
};

// The good data lines the header pass met, from the first, so that the data pass need not read
// and parse the file a second time. Only a bounded number is kept: a longer file is read again.
struct TrendLines {
    // The source they came from: a file (its absolute path) as it was then, or bytes in memory.
    QString path;
    qint64 size = -1;
    QDateTime modified;
    QByteArray bytes;
    std::vector<TrendLine> lines;
    bool complete = false; // every good line of the source is here
};
// What a header pass keeps of the data lines at most (under 3 MB per 50,000 lines).
inline constexpr int kTrendKeptLines = 4 * kTrendMaxRecords;

struct TrendHeader {
    int modelNumber = 0;
    int flashNumber = 0;
    std::array<TrendChannelInfo, kTrendChannels> channels;
    QStringList infoLines;                              // "[INFO]", at most 20
    std::array<QString, kTrendChannels> selectorTexts;  // "Signal n : " lines of "[FILE INFO]"
    QDate headerDate;                                   // the DATE line, when it reads without ambiguity
    QDate fileDate;                                     // TrendFileDate: the day the data lines begin on
    int dataLines = 0;                                  // good data lines
    bool milliseconds = false;                          // data lines carry milliseconds
    bool unitsRead = false;
    bool scaleActiveRead = false;
    bool activateSpecialScaling = false;                // "Yes" to the special-scaling question
    // Damaged lines skipped, with the first line numbers (counted over every line from 1).
    int skippedLines = 0;
    std::vector<int> skippedLineNumbers;
    // The file the header was read from (empty for bytes in memory), and its data lines.
    QString path;
    std::shared_ptr<const TrendLines> parsedLines;

    bool hasSignal(int channel) const; // 0..5
    bool anySignal() const;
    // The date the second pass starts from: fileDate, else (bytes without a file) the header's,
    // else today.
    QDate startDate() const;
};

// The samples of a file, sorted by time: one time axis that every channel shares (the lines
// carry all six values), and per channel with a signal its values on that axis.
struct TrendData {
    std::vector<qint64> msecs;                               // local date-time, ms since the epoch
    std::array<std::vector<double>, kTrendChannels> values;  // empty for a channel without signal
    int lines = 0;
    qint64 firstMsecs = 0;
    qint64 lastMsecs = 0;
    // The clock stepped back (by 12 hours or less) inside the file; the samples were sorted.
    int clockStepsBack = 0;
    // Indexes of the samples that follow damaged lines (or a file of a series left out): the
    // trace is broken before each, not bridged.
    std::vector<std::size_t> gaps;
};

class TrendFileReader {
public:
    // prompter may be null: then nothing is shown and every question is answered No; the texts
    // are kept in messages() either way.
    TrendFileReader(const ModelTable& models, SignalTable& signalTable, Prompter* prompter);

    // Called for each data line with the percentage done; false aborts the pass.
    void setProgress(std::function<bool(int percent)> progress) { m_progress = std::move(progress); }
    // The channels' rows before the file is read (a signal line naming an unknown identifier
    // leaves its channel as it was).
    void setInitialRows(const std::array<int, kTrendChannels>& rows) { m_initialRows = rows; }

    bool ReadTrendHeader(const QString& path, TrendHeader& header);
    // Data lines first..last (counted from 1 over the good data lines).
    bool ReadTrendData(const QString& path, const TrendHeader& header, int first, int last, TrendData& data,
                       ExportRing* ring = nullptr);
    // As ReadTrendData, but the samples are appended to `data` (the files of a series read as one
    // trace): its gaps, clock steps, lines and first and last times then take in the file's. The
    // samples of the file are sorted among themselves only. On failure `data` is as it was.
    bool AppendTrendData(const QString& path, const TrendHeader& header, int first, int last, TrendData& data,
                         ExportRing* ring = nullptr);

    const QStringList& messages() const { return m_messages; }

    // The same passes over bytes in memory (the fuzzer, tests).
    bool ReadTrendHeader(const QByteArray& bytes, TrendHeader& header);
    bool ReadTrendData(const QByteArray& bytes, const TrendHeader& header, int first, int last, TrendData& data,
                       ExportRing* ring = nullptr);

private:
    class Source;
    bool readHeader(Source& source, TrendHeader& header, TrendLines* kept);
    bool collectLines(Source& source, int last, std::vector<TrendLine>& lines);
    bool buildData(const std::vector<TrendLine>& lines, bool progress, const TrendHeader& header, int first, int last,
                   TrendData& data, ExportRing* ring);
    // The kept lines of the header when they are those of this source and reach `last`.
    const std::vector<TrendLine>* keptLines(const TrendHeader& header, int last) const;
    void show(int kind, const QString& text);
    int confirm(const QString& text);

    const ModelTable& m_models;
    SignalTable& m_signals;
    Prompter* m_prompter;
    std::function<bool(int)> m_progress;
    std::array<int, kTrendChannels> m_initialRows{};
    QStringList m_messages;
};

// The header's date line, only when it names one day whatever the machine that wrote it: year
// first ("2024-03-05", "2024/03/05", "2024.03.05"), a month by name ("5 Mar 2024", "Mar 5,
// 2024"), or day and month that cannot be taken the other way round ("13/03/2024",
// "03/13/24", "05/05/2024"). "03/05/2024" may be either day and is no date.
QDate ParseHeaderDate(const QString& text);

// The one rule that dates the data lines of a trend file, for playback, a series, the CSV
// exports and zrv-cli alike: the time in a long-term file's name when it has one, else the
// header's date when it reads without ambiguity, else the day the file was last modified
// (today when even that cannot be had).
QDate TrendFileDate(const QString& path, const QDate& headerDate);

} // namespace zrv

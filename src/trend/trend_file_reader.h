#pragma once
// Reading trend files in two passes: the first checks the header and counts the data lines, the
// second gives the data lines as per-channel, time-sorted arrays for playback and the CSV
// export. Files come from disks that lost power and from other machines: a damaged data line
// (a cut last line, a NUL-filled tail, a garbled line anywhere) is skipped and counted instead
// of refusing the whole file.
#include "export_ring.h"
#include "trend_format.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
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

struct TrendHeader {
    int modelNumber = 0;
    int flashNumber = 0;
    std::array<TrendChannelInfo, kTrendChannels> channels;
    QStringList infoLines;                              // "[INFO]", at most 20
    std::array<QString, kTrendChannels> selectorTexts;  // "Signal n : " lines of "[FILE INFO]"
    QDate headerDate;                                   // the DATE line, when it could be read
    QDate modifiedDate;                                 // the file's last change
    int dataLines = 0;                                  // good data lines
    bool milliseconds = false;                          // data lines carry milliseconds
    bool unitsRead = false;
    bool scaleActiveRead = false;
    bool activateSpecialScaling = false;                // "Yes" to the special-scaling question
    // Damaged lines skipped, with the first line numbers (counted over every line from 1).
    int skippedLines = 0;
    std::vector<int> skippedLineNumbers;

    bool hasSignal(int channel) const; // 0..5
    bool anySignal() const;
    // The date the second pass starts from: the header's, else the file's modification date.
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

    const QStringList& messages() const { return m_messages; }

    // The same passes over bytes in memory (the fuzzer, tests).
    bool ReadTrendHeader(const QByteArray& bytes, TrendHeader& header);
    bool ReadTrendData(const QByteArray& bytes, const TrendHeader& header, int first, int last, TrendData& data,
                       ExportRing* ring = nullptr);

private:
    class Source;
    bool readHeader(Source& source, TrendHeader& header);
    bool readData(Source& source, const TrendHeader& header, int first, int last, TrendData& data, ExportRing* ring);
    void show(int kind, const QString& text);
    int confirm(const QString& text);

    const ModelTable& m_models;
    SignalTable& m_signals;
    Prompter* m_prompter;
    std::function<bool(int)> m_progress;
    std::array<int, kTrendChannels> m_initialRows{};
    QStringList m_messages;
};

// The header's date line in the forms it has been written in: the system's short date, then
// day/month/year and month/day/year with two- or four-digit years, and ISO dates.
QDate ParseHeaderDate(const QString& text);

} // namespace zrv

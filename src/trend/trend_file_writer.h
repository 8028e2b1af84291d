#pragma once
// The writer of recordings: the recording file of an ordinary recording and the series of
// long-term files, cut by time, by fill level or by trigger episodes. Every record reaches the
// operating system as it is written and the disk at least once a second, so a killed program
// or a power cut loses at most the last second; a long-term file never replaces another file.
#include "trend_format.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zrv {

using TrendClock = std::function<QDateTime()>;

// The title of the not-used signal row, written for a channel without a signal.
inline const QString kTrendNotUsedTitle = QStringLiteral("NOT USED");

// What a file's header says, taken when the file is begun.
struct TrendFileSetup {
    QString modelName = QStringLiteral("UNKNOWN");
    int flashNumber = 0;
    QString dateText;                                  // empty: today in the header's date form
    std::array<QString, kTrendChannels> selectorTexts; // "Signal n : " lines; empty: "NOT USED"
    std::array<QString, kTrendChannels> saveIds;       // the signal line ("NotUsd" for no signal)
};

// The channels' full scales and units as last plotted, written with a file's first record.
struct TrendScaling {
    TrendValues minima{};
    TrendValues maxima{};
    std::array<QString, kTrendChannels> units;
};

// The acquisition's trigger flags: "now" set while the trigger holds, "before" set at start so
// that the first episode after "Trender On" stays in the current file.
struct TrendTriggerFlags {
    bool now = false;
    bool before = true;
};

// Long-term file interval (the list of the recorder's long-term page).
struct LongTermFrequency {
    int minutes = 0;
    int hours = 0;
    QString description;
};
inline constexpr int kLongTermBufferFull = 0;
inline constexpr int kLongTermTriggered = 14;
const std::array<LongTermFrequency, 15>& LongTermFrequencies();
// The interval of an item in milliseconds: 0 for "The buffer is full" and "Signal is
// triggered", 23:59:59.999 for 24 hours.
qint64 LongTermIntervalMs(int index);

namespace msg {
inline const QString TrendFileError = QStringLiteral("TREND RECORDER DATA FILE ERROR!");
inline const QString TrendRecorderFull = QStringLiteral("Trend Recorder is full!");
} // namespace msg

class TrendFileWriter {
public:
    explicit TrendFileWriter(TrendClock clock = {});
    ~TrendFileWriter();
    TrendFileWriter(const TrendFileWriter&) = delete;
    TrendFileWriter& operator=(const TrendFileWriter&) = delete;

    // Long-term mode: the files go to LongTermFileName() and are cut by the interval item.
    void setLongTerm(bool on, const QString& baseName, int frequencyIndex);
    // An interval of any length in place of the list's (zrv-cli record --split); 0: none.
    void setIntervalMs(qint64 ms) { m_intervalMs = ms; }
    bool longTerm() const { return m_longTerm; }
    int frequencyIndex() const { return m_frequencyIndex; }

    // Base name + "." + "yyyy_MM_dd__hh_mm_ss" + ".ZRVO", the base's extension removed.
    QString LongTermFileName() const;
    static QString LongTermFileName(const QString& baseName, const QDateTime& at);

    // Starts a file with its header up to the signal line. In long-term mode an existing file is
    // never replaced: the name gets "_2", "_3" ... before its extension. The recording file is
    // locked (path + ".lock") while it is open, so that two programs never write one recording.
    // False (with *error) when the file cannot be created or is locked; the state is unchanged.
    bool BeginTrendFile(const QString& path, const TrendFileSetup& setup, QString* error = nullptr);

    enum class WriteResult {
        Written,
        Full,          // an ordinary recording holds 50,000 records: "Trend Recorder is full!", stop
        WriteError,    // the line could not be written: "TREND RECORDER DATA FILE ERROR!", stop, recording off
        NewFileFailed, // the next long-term file could not be begun: both messages, stop
    };
    // One record; the scaling lines come with a file's first record. In long-term mode a file is
    // cut after its 50,000th record or after the interval (that record is the old file's last),
    // and a new trigger episode begins a file of its own with its first record.
    WriteResult WriteTrendRecord(const TrendValues& values, TrendTriggerFlags& trigger, const TrendScaling& scaling);

    void CloseTrendFile();

    bool fileOpen() const { return m_file != nullptr; }
    QString path() const { return m_path; }
    int recordCount() const { return m_recordCount; }
    QDateTime fileTime() const { return m_fileTime; }
    // Every file begun since the last clearFilesBegun() (the long-term series).
    const QStringList& filesBegun() const { return m_filesBegun; }
    void clearFilesBegun() { m_filesBegun.clear(); }
    // The last error text of the file system.
    QString errorString() const { return m_error; }

    // True when another running program holds the lock of the recording file at path.
    static bool lockedByOther(const QString& path);

private:
    bool writeBytes(const QByteArray& bytes);
    QString freeLongTermName(const QString& wanted) const;
    QDateTime now() const;

    TrendClock m_clock;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QLockFile> m_lock;
    TrendFileSetup m_setup;
    QString m_path;
    QDateTime m_fileTime;
    qint64 m_lastSyncMs = 0;
    int m_recordCount = 0;
    bool m_longTerm = false;
    QString m_baseName;
    int m_frequencyIndex = 0;
    qint64 m_intervalMs = 0;
    QStringList m_filesBegun;
    QString m_error;
};

} // namespace zrv

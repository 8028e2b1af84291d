#pragma once
// The trend file's lines as pure functions: values and times in, text out, and back. No I/O, so
// the writer, the reader, zrv-cli and the fuzzer all share exactly one definition of a line.
//
// A data line is 88 characters, columns counted from 1:
//   S1=   12.50;S2=    0.00;S3=  415.20;S4=    0.00;S5=    0.00;S6=    0.00;TM=13:45:10:123;
#include "fixed.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>

namespace zrv {

inline constexpr int kTrendChannels = 6;
inline constexpr int kTrendDataLineLength = 88;
inline constexpr int kTrendDataLineLengthSeconds = 84; // older files: "TM=hh:mm:ss;"
inline constexpr int kTrendValueWidth = 8;
// A recording file and each long-term file hold at most this many data lines (what playback
// reads of one file).
inline constexpr int kTrendMaxRecords = 50000;

using TrendValues = std::array<fixed_t, kTrendChannels>;

inline const QString kTrendExtension = QStringLiteral("ZRVO");
inline const QString kRecordingFileName = QStringLiteral("QLZRVOSC.TMP");

inline const QString kSectionTrendSignals = QStringLiteral("[TREND RECORDER SIGNALS ZRV]");
inline const QString kSectionTrendMinScaling = QStringLiteral("[TREND RECORDER MIN SCALING]");
inline const QString kSectionTrendMaxScaling = QStringLiteral("[TREND RECORDER MAX SCALING]");
inline const QString kSectionTrendMinValues = QStringLiteral("[TREND RECORDER MIN VALUES]");
inline const QString kSectionTrendMaxValues = QStringLiteral("[TREND RECORDER MAX VALUES]");
inline const QString kSectionTrendScaleActive = QStringLiteral("[TREND RECORDER SCALE ACTIVE]");
inline const QString kSectionTrendUnits = QStringLiteral("[TREND RECORDER UNITS]");
inline const QString kSectionTrendData = QStringLiteral("[TREND RECORDER DATA]");
inline const QString kSectionTrendInfo = QStringLiteral("[INFO]");

// A value in exactly 8 characters, right-aligned, "." as decimal point: two decimals when they
// fit, else one, else none; a value too large even then is clamped to 99999999 or -9999999, so
// the line keeps the columns every reader depends on.
QString TrendValueText(fixed_t value);
// "hh:mm:ss:zzz".
QString TrendTimeText(const QTime& time);
// The whole 88-character data line.
QString TrendDataLine(const TrendValues& values, const QTime& time);

// A full-scale limit as the scaling lines write it: two decimals, no padding ("-2000.00").
QString TrendLimitText(fixed_t value);
// "V1=0.00;V2=...;" for letter "V" (or "Z").
QString TrendEntryLine(QChar letter, const std::array<QString, kTrendChannels>& values);
// "S1=id1;S2=id2;...;S6=id6;"
QString TrendSignalLine(const std::array<QString, kTrendChannels>& saveIds);

// The lines from "[TREND RECORDER MIN SCALING]" to "[TREND RECORDER DATA]" that come with a
// file's first record.
QStringList TrendScalingLines(const TrendValues& minima, const TrendValues& maxima,
                              const std::array<QString, kTrendChannels>& units);

// One data line as the reader takes it apart.
struct TrendDataLineParse {
    enum Status {
        Ignored,   // 71 characters or fewer: not a data line (the readers have always passed them by)
        Bad,       // the S/digit/";" columns are wrong, or the line is cut or garbled
        Good,
    };
    Status status = Ignored;
    TrendValues values{};
    enum TimeKind : std::uint8_t { NoTime, Seconds, Milliseconds } timeKind = NoTime;
    // Milliseconds since midnight; valid when timeKind is not NoTime.
    int msecsOfDay = 0;
};

// line is the trimmed line in 8-bit form.
TrendDataLineParse ParseTrendDataLine(QByteArrayView line);

// A minimum, maximum, scale-active or units line: the values of its first six entries (the k-th
// entry belongs to channel k whatever digit it carries). minLength is the number of characters
// that must remain from a key letter to the end of the line (8, 5 or 4). False when the line is
// in error.
bool ParseTrendEntryLine(const QString& line, const QString& keyLetters, int minLength,
                         std::array<QString, kTrendChannels>& values);

// A part of the signal line: channel n (1..6) and its identifier.
struct TrendSignalEntry {
    int channel = 0;
    QString id;
};
// False when a part breaks the rules (the line is in error).
bool ParseTrendSignalLine(const QString& trimmedLine, std::vector<TrendSignalEntry>& entries);

// A number as the files write it ("." decimal point, blanks around allowed); text that is no
// number gives 0.
fixed_t ParseTrendNumber(QStringView text);

} // namespace zrv

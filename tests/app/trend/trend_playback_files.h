/*
 * Builds trend files for the playback tests. handFileLines lays out the header sections, the
 * scaling lines and one timed data line per step from a HandTrendFile, and writeHandTrendFile
 * joins those lines with CRLF ends and reports whether every byte reached the file.
 */
#pragma once
// Trend files made by hand for the playback tests: any model, flash number, signals, start
// time, spacing and length.
#include "trend_format.h"

#include <QFile>
#include <QStringList>
#include <QTime>
#include <functional>

namespace zrv::test {

struct HandTrendFile {
    QString modelName;
    int flashNumber = 0;
    QString signalLine = QStringLiteral("S1=PhsACur;S2=AvgVlt;S3=NotUsd;S4=NotUsd;S5=NotUsd;S6=NotUsd;");
    QString date = QStringLiteral("2024-03-05");
    QTime start = QTime(10, 0);
    int stepMs = 100;
    // Zero lines gives a file with a header but no data lines.
    int lines = 10;
    // Values of line i (from 0).
    std::function<TrendValues(int)> values = [](int i) { return TrendValues{fx(i % 500), fx(4000), 0, 0, 0, 0}; };
};

// The lines of the file, without their line ends.
inline QList<QByteArray> handFileLines(const HandTrendFile& f)
{
    QStringList lines = {"[FILE INFO]", "", "FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0", "DATE       : " + f.date, "",
                         "Signal 1 : Phase A Current (IphaseA)", "Signal 2 : Average Voltage (Vavg)", "",
                         "[STARTER TYPE]", "", f.modelName, "", "[FLASH NO.]", "", QString::number(f.flashNumber), "",
                         "[TREND RECORDER SIGNALS ZRV]", "", f.signalLine, ""};
    lines << TrendScalingLines({0, 0, 0, 0, 0, 0}, {fx(500), fx(4160), 0, 0, 0, 0}, {"A", "V", "", "", "", ""});
    QTime t = f.start;
    for (int i = 0; i < f.lines; ++i) {
        lines << TrendDataLine(f.values(i), t);
        // Each line is stepMs after the last; QTime wraps at midnight while the date line stays as
        // given.
        t = t.addMSecs(f.stepMs);
    }
    QList<QByteArray> out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out << l.toLatin1();
    return out;
}

inline bool writeHandTrendFile(const QString& path, const HandTrendFile& f)
{
    const QList<QByteArray> lines = handFileLines(f);
    QByteArray bytes;
    // About 90 bytes per line is only a reserve estimate; longer lines just grow the buffer.
    bytes.reserve(static_cast<qsizetype>(lines.size()) * 90);
    for (const QByteArray& l : lines)
        bytes += l + "\r\n";
    QFile out(path);
    // A failed or short write returns a count other than bytes.size(), so both report false.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

} // namespace zrv::test

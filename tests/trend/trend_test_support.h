/*
 * Test helpers that make trend files match a project without real time passing. FakeClock gives a
 * writer a clock that reads a time the test sets and moves forward. The file helpers read and
 * write raw bytes and build CRLF text. handHeader, setupFor and scalingFor all describe the same
 * two signals, phase A current and average voltage with maxima 500 and 4160, so files made by hand
 * and files made by the writer agree.
 */
#pragma once
// Helpers of the trend tests: a clock the test moves, and trend files written by hand.
#include "project.h"
#include "trend_file_writer.h"

#include <QDateTime>
#include <QFile>

namespace zrv::test {

struct FakeClock {
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
    TrendClock clock()
    {
        // The lambda captures this, so the FakeClock must outlive any writer given this clock;
        // each call reads now at that moment, so advanceMs between writes moves the writer's time.
        return [this] { return now; };
    }
    void advanceMs(qint64 ms) { now = now.addMSecs(ms); }
};

// Every line ends in CR LF, the last one too, and text outside Latin-1 does not survive toLatin1.
inline QByteArray crlfLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly truncates an existing file; the result is true only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The header of a hand-made trend file up to "[TREND RECORDER DATA]".
inline QStringList handHeader(const Project& p, const QString& signalLine = QStringLiteral(
                                                    "S1=PhsACur;S2=AvgVlt;S3=NotUsd;S4=NotUsd;S5=NotUsd;S6=NotUsd;"))
{
    // The model name and flash number come from the project, so the header passes the reader's
    // checks for that project; the default signal line and the scaling lines repeat setupFor and
    // scalingFor.
    return {"[FILE INFO]", "", "FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0", "DATE       : 2024-03-05", "",
            "Signal 1 : Phase A Current (IphaseA)", "", "[STARTER TYPE]", "", p.models.modelName(p.state.ModelNumber), "",
            "[FLASH NO.]", "", QString::number(p.state.FlashNumber), "", "[TREND RECORDER SIGNALS ZRV]", "", signalLine,
            "", "[TREND RECORDER MIN SCALING]", "", "V1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;V6=0.00;", "",
            "[TREND RECORDER MAX SCALING]", "", "Z1=500.00;Z2=4160.00;Z3=0.00;Z4=0.00;Z5=0.00;Z6=0.00;", "",
            "[TREND RECORDER UNITS]", "", "U1=A;U2=V;U3=;U4=;U5=;U6=;", "", "[TREND RECORDER DATA]"};
}

inline TrendFileSetup setupFor(const Project& p)
{
    TrendFileSetup s;
    s.modelName = p.models.modelName(p.state.ModelNumber);
    s.flashNumber = p.state.FlashNumber;
    s.selectorTexts = {"Phase A Current (IphaseA)", "Average Voltage (Vavg)", "", "", "", ""};
    s.saveIds = {"PhsACur", "AvgVlt", "NotUsd", "NotUsd", "NotUsd", "NotUsd"};
    return s;
}

inline TrendScaling scalingFor()
{
    TrendScaling s;
    // Only the first two channels have a maximum and a unit; the other four stay 0 and empty, like
    // the NotUsd ids of setupFor.
    s.maxima = {fx(500), fx(4160), 0, 0, 0, 0};
    s.units = {"A", "V", "", "", "", ""};
    return s;
}

} // namespace zrv::test

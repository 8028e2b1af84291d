#pragma once
// Long-term series: the files that long-term trending writes one after another under one base
// name ("Pump.2024_03_05__14_07_09.ZRVO", and "..._2.ZRVO" for a second file begun within the
// same second), found again and read as one recording, so a night of recording is browsed as one
// trace. Each file is dated by TrendFileDate, which takes the time in its name.
#include "trend_file_reader.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace zrv {

struct TrendSeriesName {
    bool valid = false;
    QString base;      // folder and base name, without the time and the extension
    QDateTime begun;   // the time in the name
    int number = 1;    // 2, 3 ... for files begun within the same second
};

// The parts of a long-term file name; valid is false for any other name.
TrendSeriesName ParseTrendSeriesName(const QString& path);

// The files of the series `path` belongs to (itself included), in the order they were begun;
// just `path` when it is no long-term file or is alone.
QStringList FindTrendSeries(const QString& path);

inline const QString kSeriesQuestion = QStringLiteral(
    "This file is part of a series of %1 files recorded one after another. Open the whole series as one trace?");

class TrendSeriesReader {
public:
    // Reads quietly (no questions, no messages shown); the texts are kept in messages().
    TrendSeriesReader(const ModelTable& models, SignalTable& signalTable);

    // Percent done over the whole series (by bytes); false aborts the read.
    void setProgress(std::function<bool(int percent)> progress) { m_progress = std::move(progress); }

    // Reads every data line of every file into one time axis. `first` is the header of the file
    // the user chose (read already, with its questions answered): a file recorded under another
    // firmware, model or signal selection cannot share its channels and is left out (leftOut()),
    // as is one that cannot be read. False when nothing could be read or the read was aborted.
    bool read(const QStringList& files, const TrendHeader& first, TrendData& data, ExportRing* ring = nullptr);

    const QStringList& leftOut() const { return m_leftOut; }
    const QStringList& messages() const { return m_messages; }
    bool aborted() const { return m_aborted; }
    // Damaged lines skipped over all files, and the first of them (file and line number).
    int skippedLines() const { return m_skipped; }
    const QString& firstSkippedFile() const { return m_firstSkippedFile; }
    int firstSkippedLine() const { return m_firstSkippedLine; }

private:
    const ModelTable& m_models;
    SignalTable& m_signals;
    std::function<bool(int)> m_progress;
    QStringList m_leftOut;
    QStringList m_messages;
    bool m_aborted = false;
    int m_skipped = 0;
    QString m_firstSkippedFile;
    int m_firstSkippedLine = 0;
};

} // namespace zrv

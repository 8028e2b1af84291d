#pragma once
// ExportRing: the last 50,000 samples (live sampling passes or lines loaded from a trend file)
// for the CSV export, oldest dropped first.
#include "trend_format.h"

#include <QDateTime>
#include <vector>

namespace zrv {

inline constexpr int kExportRingRows = 50000;

struct ExportRow {
    QDateTime time;
    TrendValues values{};
};

class ExportRing {
public:
    explicit ExportRing(int capacity = kExportRingRows);
    void AddExportRow(const TrendValues& values, const QDateTime& time);
    void clear();
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Row i counted from the oldest (0) to the newest (count() - 1).
    const ExportRow& at(int i) const;

private:
    std::vector<ExportRow> m_rows;
    int m_start = 0; // the oldest row
    int m_count = 0;
};

// The CSV file of the ring: a title row "Time,S1 : <signal 1>,...,S6 : <signal 6>", an empty
// line, then one row per sample from the oldest. Fields are quoted as RFC 4180 asks when they
// hold a comma, a quote or a line break, and never run as formulas (CsvCell); times are written
// "yyyy-MM-dd hh:mm:ss.zzz", which spreadsheets take as a date-time; values with two decimals.
// Written through a QSaveFile: false (with *error) when it could not be written.
QByteArray TrendCsvBytes(const ExportRing& ring, const std::array<QString, kTrendChannels>& signalTitles);
bool WriteTrendCsv(const QString& path, const ExportRing& ring, const std::array<QString, kTrendChannels>& signalTitles,
                   QString* error = nullptr);

} // namespace zrv

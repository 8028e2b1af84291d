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
    // The same for a time given as ms since the epoch and its offset from UTC in seconds: a file
    // of 50,000 lines is loaded without a date-time object per line (inline, it is taken per line).
    void AddExportRow(const TrendValues& values, qint64 msecs, int offsetSeconds)
    {
        if (m_count < m_capacity) {
            // Until the ring is full the rows lie in order from index 0.
            if (static_cast<int>(m_rows.size()) == m_count) {
                if (m_rows.empty())
                    m_rows.reserve(static_cast<std::size_t>(m_capacity)); // address space only, no pages yet
                m_rows.push_back(Row{msecs, offsetSeconds, values});
            } else {
                m_rows[static_cast<std::size_t>(m_count)] = Row{msecs, offsetSeconds, values};
            }
            ++m_count;
            return;
        }
        m_rows[static_cast<std::size_t>(m_start)] = Row{msecs, offsetSeconds, values};
        if (++m_start == m_capacity)
            m_start = 0;
    }
    void clear();
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Row i counted from the oldest (0) to the newest (count() - 1); its time carries the offset
    // from UTC it was added with.
    ExportRow at(int i) const;

private:
    struct Row {
        qint64 msecs = 0;
        int offsetSeconds = 0;
        TrendValues values{};
    };
    // Grows as rows come, up to m_capacity: a ring that stays small costs little.
    std::vector<Row> m_rows;
    int m_capacity = 1;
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

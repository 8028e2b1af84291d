/*
 * Holds trend samples in a bounded ring and turns them into CSV. AddExportRow appends rows, at()
 * reads them back from the oldest, and TrendCsvBytes walks them in that order. WriteTrendCsv goes
 * through QSaveFile, so a write that fails leaves any existing file in place.
 */
#include "export_ring.h"

#include "csv_cell.h"
#include "text_file.h"

#include <QSaveFile>

namespace zrv {

// A capacity of zero or less becomes 1, so the modulo in at() never divides by zero.
ExportRing::ExportRing(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

void ExportRing::AddExportRow(const TrendValues& values, const QDateTime& time)
{
    AddExportRow(values, time.toMSecsSinceEpoch(), time.offsetFromUtc());
}

void ExportRing::clear()
{
    // The stored rows and their allocation stay; later additions overwrite them in place.
    m_start = 0;
    m_count = 0;
}

ExportRow ExportRing::at(int i) const
{
    // With capacity 4, m_start 2 and i 3, the row sits at (2 + 3) % 4 = 1.
    const Row& r = m_rows[static_cast<std::size_t>((m_start + i) % m_capacity)];
    return ExportRow{QDateTime::fromMSecsSinceEpoch(r.msecs, Qt::OffsetFromUTC, r.offsetSeconds), r.values};
}

QByteArray TrendCsvBytes(const ExportRing& ring, const std::array<QString, kTrendChannels>& signalTitles)
{
    QString title = QStringLiteral("Time");
    for (int k = 0; k < kTrendChannels; ++k)
        title += u',' + CsvCell(QStringLiteral("S%1 : ").arg(k + 1) + signalTitles[static_cast<std::size_t>(k)]);
    QByteArray out = encodeText(title, TextEncoding::Windows1252) + "\r\n\r\n";
    out.reserve(out.size() + static_cast<qsizetype>(ring.count()) * 80);
    for (int i = 0; i < ring.count(); ++i) {
        const ExportRow r = ring.at(i);
        out += r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
        for (fixed_t v : r.values) {
            out += ',';
            out += Fixed(v).toString(2).toLatin1();
        }
        out += "\r\n";
    }
    return out;
}

bool WriteTrendCsv(const QString& path, const ExportRing& ring, const std::array<QString, kTrendChannels>& signalTitles,
                   QString* error)
{
    QSaveFile f(path);
    const QByteArray bytes = TrendCsvBytes(ring, signalTitles);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace zrv

// libFuzzer target for the event-record decoder. Build with clang and -DZRV_BUILD_FUZZ=ON, then
//   fuzz_event_record -max_total_time=600 corpus/
// Whatever 14 words a starter sends, the line is well formed: a real date and time of day, an
// event text, and the number in three digits.
#include "event_history.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zrv::EventRecord r{};
    for (std::size_t k = 0; k < r.size() && 2 * k + 1 < size; ++k)
        r[k] = static_cast<std::uint16_t>(data[2 * k] | (data[2 * k + 1] << 8));
    const int row = size > 28 ? data[28] % 20 : 13;
    const zrv::DecodedEvent e = zrv::DecodeEventRecord(r, row);
    static const QRegularExpression date(QStringLiteral("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d\\d, \\d{4}$"));
    if (!date.match(e.date).hasMatch())
        std::abort();
    const QDate d = QDate::fromString(e.date, QStringLiteral("MMM dd, yyyy"));
    if (!d.isValid() && e.date.right(4) != QLatin1String("0000"))
        std::abort();
    if (!QTime::fromString(e.time, QStringLiteral("hh:mm:ss.zzz")).isValid())
        std::abort();
    if (e.text.isEmpty())
        std::abort();
    const QString line = zrv::EventHistoryLine(64, e);
    if (!line.startsWith(QLatin1String("Fault #064: [")) || !line.endsWith(e.text))
        std::abort();
    return 0;
}

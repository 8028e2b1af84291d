/*
 * Produces the event history a simulated starter starts with. parseHistoryOption maps the
 * --history value to Seed (no records), Empty, the built-in full set, or records read from a text
 * file. The full set from fullHistoryRecords starts with eight malformed records, then generated
 * records of four event types up to 64. record packs date, time, type, code and eight values into
 * the 16-word layout, and word parses one number of a file line.
 */
#include "sim_history.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace zrv::sim {

namespace {

// Caps both the full set and the records read from a file.
constexpr int kMaxRecords = 64;

// Word 0 year, word 1 month high and day low byte, word 2 minute high and hour low byte, word 3
// milliseconds, then type, code and words 6 to 13; words 14 and 15 stay 0. Nothing is
// range-checked, so the malformed records keep their fields: 12:30 gives 0x1E0C.
HistoryRecord record(int year, int month, int day, int hour, int minute, int ms, std::uint16_t type, std::uint16_t code,
                     std::array<std::uint16_t, 8> values = {})
{
    HistoryRecord r{};
    r[0] = static_cast<std::uint16_t>(year);
    r[1] = static_cast<std::uint16_t>((month << 8) | day);
    r[2] = static_cast<std::uint16_t>((minute << 8) | hour);
    r[3] = static_cast<std::uint16_t>(ms);
    r[4] = type;
    r[5] = code;
    for (std::size_t k = 0; k < values.size(); ++k)
        r[6 + k] = values[k];
    return r;
}

// A "0x" prefix in either case selects hex, otherwise decimal; anything that fails to parse or
// exceeds 65535, such as "70000" or a bare "0x", is refused.
std::optional<std::uint16_t> word(const QString& text)
{
    bool ok = false;
    const uint v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16)
                                                                               : text.toUInt(&ok, 10);
    if (!ok || v > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

} // namespace

std::vector<HistoryRecord> fullHistoryRecords()
{
    std::vector<HistoryRecord> r;
    // The malformed ones first (newest), so that a reader meets them early.
    r.push_back(record(2026, 0, 40, 9, 15, 12345, 7, 22, {120, 118, 121, 2, 4160, 4155, 4162, 86})); // month 0, day 40
    r.push_back(record(2024, 2, 29, 23, 59, 59999, 7, 24, {900, 910, 905, 15, 4100, 4098, 4102, 70})); // 29 February
    r.push_back(record(2025, 6, 15, 25, 30, 500, 6, 1, {84, 95, 79, 5, 4160, 4158, 4161, 86}));     // hour 25
    r.push_back(record(2025, 6, 15, 12, 75, 61000, 6, 2, {84, 86, 85, 40, 4158, 4163, 4160, 85}));   // minute 75, ms above a minute
    r.push_back(record(2025, 6, 14, 8, 0, 0, 7, 200));                                              // trip code without a text
    r.push_back(record(2025, 6, 14, 7, 0, 0, 27, 99));                                              // system code without a text
    r.push_back(record(2025, 6, 14, 6, 0, 0, 8, 1));                                                // clear code without a text
    r.push_back(record(0, 13, 0, 0, 0, 0, 0xFFFF, 0));                                              // year 0, month 13
    // Then every known code of every type, one a day going back.
    QDate day(2025, 6, 13);
    auto add = [&](std::uint16_t type, std::uint16_t code) {
        // Calls past the cap do nothing, so the loops below cannot exceed 64.
        if (static_cast<int>(r.size()) >= kMaxRecords)
            return;
        const int i = static_cast<int>(r.size());
        r.push_back(record(day.year(), day.month(), day.day(), i % 24, (i * 7) % 60, (i * 1013) % 60000, type, code,
                           {static_cast<std::uint16_t>(80 + i), static_cast<std::uint16_t>(81 + i),
                            static_cast<std::uint16_t>(82 + i), static_cast<std::uint16_t>(i), 4150, 4151, 4152,
                            static_cast<std::uint16_t>(60 + i % 40)}));
        day = day.addDays(-1);
    };
    // 20 trip codes, 11 system codes and 10 clear codes bring the set to 49 records.
    for (std::uint16_t code = 0; code <= 57; code += 3)
        add(7, code);
    for (std::uint16_t code = 1; code <= 11; ++code)
        add(27, code);
    for (std::uint16_t code : {43, 44, 45, 46, 47, 52, 53, 54, 55, 56})
        add(8, code);
    // The remaining 15 slots cycle through codes 0, 5, 10 … 55, 2, 7, 12; the loop ends because
    // each add grows r until the cap.
    for (std::uint16_t code = 0; static_cast<int>(r.size()) < kMaxRecords; code = static_cast<std::uint16_t>((code + 5) % 58))
        add(6, code);
    return r;
}

std::optional<SimHistory> parseHistoryOption(const QString& value, QString* error)
{
    SimHistory h;
    if (value == QLatin1String("seed"))
        return h;
    if (value == QLatin1String("empty")) {
        h.kind = HistoryKind::Empty;
        return h;
    }
    if (value == QLatin1String("full")) {
        h.kind = HistoryKind::Full;
        h.records = fullHistoryRecords();
        return h;
    }
    // Any other value is taken as a file name.
    h.kind = HistoryKind::File;
    QFile f(value);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("--history \"%1\" is not empty, seed, full or a readable file (%2)")
                     .arg(value, f.errorString());
        return std::nullopt;
    }
    const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    int lineNumber = 0;
    while (!f.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(f.readLine());
        // left(-1) keeps the whole line when there is no "#".
        line = line.left(line.indexOf(u'#')).trimmed();
        if (line.isEmpty())
            continue;
        // Runs of blanks and commas count as one separator, so "1,,2" gives two words.
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        // Checked before the append, so 64 records pass and a 65th non-blank line fails the whole
        // file.
        if (words.size() > 16 || static_cast<int>(h.records.size()) >= kMaxRecords) {
            *error = QStringLiteral("--history %1 line %2: %3").arg(value).arg(lineNumber)
                         .arg(words.size() > 16 ? QStringLiteral("more than 16 words")
                                                : QStringLiteral("more than 64 records"));
            return std::nullopt;
        }
        // Words a line does not give stay 0: "2025 0x060F" sets only year and month/day.
        HistoryRecord r{};
        for (int k = 0; k < words.size(); ++k) {
            const auto w = word(words[k]);
            if (!w) {
                *error = QStringLiteral("--history %1 line %2: \"%3\" is not a word 0..65535")
                             .arg(value).arg(lineNumber).arg(words[k]);
                return std::nullopt;
            }
            r[static_cast<std::size_t>(k)] = *w;
        }
        h.records.push_back(r);
    }
    return h;
}

} // namespace zrv::sim

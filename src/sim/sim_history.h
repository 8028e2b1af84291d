#pragma once
// The event history a simulated starter starts with (--history): the seeded few events, none, a
// full history of 64 records with malformed ones among them, or records read from a file.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zrv::sim {

// One record as the starter keeps it: 16 words, of which the program reads the first 14.
using HistoryRecord = std::array<std::uint16_t, 16>;

enum class HistoryKind { Seed, Empty, Full, File };

struct SimHistory {
    HistoryKind kind = HistoryKind::Seed;
    std::vector<HistoryRecord> records; // newest first; Empty, Full and File only
};

// "empty", "seed", "full" or the name of a file. A file holds one record a line: up to 16 whole
// numbers (decimal or 0x hex) separated by blanks or commas, missing words 0; "#" starts a comment;
// at most 64 records.
std::optional<SimHistory> parseHistoryOption(const QString& value, QString* error);

// The 64 records of "full": every kind of event, and records a careful reader must survive:
// month 0, day 40, 29 February, hour 25, minute 75, codes without a text.
std::vector<HistoryRecord> fullHistoryRecords();

} // namespace zrv::sim

#pragma once
// What must hold for any bytes handed to the trend-file reader: no crash, and when the header
// pass succeeds, the data pass gives exactly the counted lines, time-sorted, on the channels
// that have a signal; the line format's own functions keep their 8 columns for any value.
#include "project.h"
#include "trend_file_reader.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zrv::fuzz {

inline void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "trend file oracle: %s\n", what);
        std::abort();
    }
}

inline void checkTrendFileInput(Project& project, const QByteArray& bytes)
{
    TrendFileReader reader(project.models, project.signalTable, nullptr);
    TrendHeader h;
    if (reader.ReadTrendHeader(bytes, h)) {
        require(h.dataLines >= 0 && h.skippedLines >= 0, "negative counts");
        require(static_cast<int>(h.skippedLineNumbers.size()) <= h.skippedLines, "more line numbers than skipped lines");
        for (const TrendChannelInfo& c : h.channels)
            require(c.row == 0 || project.signalTable.validRow(c.row), "channel row outside the table");
        TrendData d;
        ExportRing ring(1000);
        const bool ok = reader.ReadTrendData(bytes, h, 1, h.dataLines, d, &ring);
        require(ok == h.anySignal(), "data pass fails although the header gave signals");
        if (ok) {
            require(d.lines == h.dataLines, "second pass disagrees with the first on the line count");
            require(ring.count() == std::min(1000, d.lines), "export ring count");
            require(static_cast<int>(d.msecs.size()) == d.lines, "time axis length");
            require(std::is_sorted(d.msecs.begin(), d.msecs.end()), "samples not time-sorted");
            for (std::size_t j = 0; j < d.gaps.size(); ++j)
                require(d.gaps[j] > 0 && d.gaps[j] < d.msecs.size() && (j == 0 || d.gaps[j] > d.gaps[j - 1]),
                        "a gap outside the samples or out of order");
            for (int k = 0; k < kTrendChannels; ++k) {
                const std::vector<double>& v = d.values[static_cast<std::size_t>(k)];
                require(h.hasSignal(k) ? static_cast<int>(v.size()) == d.lines : v.empty(), "channel length");
            }
        }
    }
    // The data line of any eight bytes' worth of value stays 88 characters and parses back.
    if (bytes.size() >= 8) {
        fixed_t v = 0;
        std::memcpy(&v, bytes.constData(), sizeof v);
        const QString line = TrendDataLine({v, -v, 0, 0, 0, 0}, QTime(12, 0));
        require(line.size() == kTrendDataLineLength, "data line not 88 characters");
        require(ParseTrendDataLine(line.toLatin1()).status == TrendDataLineParse::Good, "written line not readable");
    }
}

} // namespace zrv::fuzz

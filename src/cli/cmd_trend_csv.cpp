// zrv-cli trend-csv: a trend file (.ZRVO) as a CSV file, every data line of it.
#include "cli_command.h"
#include "cli_files.h"
#include "console_prompter.h"
#include "trend_file_reader.h"

#include <QFileInfo>

using namespace zrv;
using namespace zrv::cli;

namespace {

int runTrendCsv(CliContext& c)
{
    // The recording is given as the one positional argument, and --out is required. --yes only
    // allows replacing an existing CSV.
    const bool yes = takeFlag(c.args, QStringLiteral("--yes"));
    QString out;
    takeOption(c.args, QStringLiteral("--out"), &out);
    if (c.args.size() != 1 || c.args.first().startsWith(QLatin1String("--")) || out.isEmpty()) {
        reportExtraArgument(c, 1);
        c.err << "usage: zrv-cli trend-csv FILE.ZRVO --out FILE.csv [--yes]\n";
        return 2;
    }
    const QString in = c.args.first();
    if (!checkInputFile(c.err, "trend-csv", in))
        return 1;
    if (!checkOutputFolder(c.err, "trend-csv", out))
        return 1;
    // --yes replaces an existing output, never the recording itself.
    if (sameFile(in, out)) {
        c.err << "zrv-cli trend-csv: " << out << " is the input file; the CSV needs a name of its own\n";
        return 2;
    }
    if (QFileInfo::exists(out) && !yes) {
        c.err << "zrv-cli: " << out << " exists; --yes replaces it\n";
        return 1;
    }

    // This prompter is built without --yes, so questions the reader asks are not answered yes
    // automatically.
    ConsolePrompter prompter(c.err, false);
    Project project;
    TrendHeader header;
    {
        TrendFileReader reader(project.models, project.signalTable, &prompter);
        if (!reader.ReadTrendHeader(in, header)) {
            c.err << "zrv-cli: " << ConsolePrompter::consoleText(trendmsg::FileContainsNoData) << "\n";
            return 1;
        }
    }
    // The file's own firmware names its signals; without it the default catalogue does.
    const int row = project.firmware.findFlashNumber(header.flashNumber);
    if (row >= 0 && row != project.state.FirmwareIndex)
        project.selectFirmware(row);

    // Read again against that catalogue, quietly: the questions were answered above.
    TrendFileReader reader(project.models, project.signalTable, nullptr);
    TrendData data;
    // The ring holds every data line and is never smaller than 1. A header with zero data lines is
    // then refused like an unreadable one.
    ExportRing ring(std::max(1, header.dataLines));
    // Data lines are read from 1 through dataLines, every line the header counts.
    if (!reader.ReadTrendHeader(in, header) || header.dataLines == 0 ||
        !reader.ReadTrendData(in, header, 1, header.dataLines, data, &ring)) {
        c.err << "zrv-cli: " << ConsolePrompter::consoleText(trendmsg::FileContainsNoData) << "\n";
        return 1;
    }
    std::array<QString, kTrendChannels> titles;
    for (int k = 0; k < kTrendChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // A channel with a signal is titled from the catalogue; an unused channel falls back to
        // its selector text from the header.
        titles[i] = header.hasSignal(k) ? header.channels[i].title : header.selectorTexts[i];
    }
    QString error;
    if (!WriteTrendCsv(out, ring, titles, &error)) {
        c.err << "zrv-cli: " << out << ": " << error << "\n";
        return 1;
    }
    // Damaged lines were skipped, not fatal. The listed line numbers can be fewer than the count,
    // and " ..." marks that more were skipped than are named.
    if (header.skippedLines > 0) {
        c.err << "zrv-cli: " << counted(header.skippedLines, "damaged line", "damaged lines") << " skipped ("
              << (header.skippedLineNumbers.size() == 1 ? "line" : "lines");
        for (int n : header.skippedLineNumbers)
            c.err << ' ' << n;
        c.err << (header.skippedLines > static_cast<int>(header.skippedLineNumbers.size()) ? " ...)\n" : ")\n");
    }
    // The row count comes from the ring, so it counts the rows actually exported rather than the
    // header's data-line count.
    c.out << counted(ring.count(), "row", "rows") << " written to " << out << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(trend_csv, "trend-csv", "trend-csv FILE.ZRVO --out FILE.csv [--yes]   a trend file as CSV",
                runTrendCsv);

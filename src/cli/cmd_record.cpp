// zrv-cli record: long-term trend recording without windows, into the same series of .ZRVO files
// the trend recorder writes (BASE.yyyy_MM_dd__hh_mm_ss.ZRVO), cut when a file holds 50,000
// records, after a time or at every trigger episode. For a laptop left in the switch room
// overnight: every record is on the disk within a second, and Ctrl-C or SIGTERM closes the last
// file whole. The acquisition is the recorder's own loop: the same reads per node and round, the
// same trigger.
#include "cli_link.h"
#include "interrupt.h"
#include "live_reading.h"
#include "sample_source.h"
#include "trend_file_writer.h"
#include "trend_loop.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

using namespace zrv;
using namespace zrv::cli;

namespace {

// kLinkOptionsSynopsis is not part of this text; the usage message prints it after kUsage.
const char* const kUsage =
    "usage: zrv-cli record --signals \"NAME,...\" [--nodes N,N,...] --out BASE [--split 50000|DURATION|trigger] "
    "[--trigger CHANNEL|NAME [--edge rise|fall] [--level X]] [--duration DURATION] [--rate N] [--interval MS] ";

// "90s", "10m", "10min", "2h", "1d" (or plain seconds) in milliseconds; 0 when not a duration.
qint64 parseDuration(const QString& text)
{
    // The number may be followed by an optional unit in any case. "10min" gives n=10, a unit
    // starting with m, and 600000 ms. "2h" and "2hr" both give 7200000 ms, "1d" gives 86400000 ms,
    // and a bare "90" counts as seconds and gives 90000 ms.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\s*(s|sec|m|min|h|hr|d)?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    // Zero and values that do not convert return 0, the same as "not a duration", so "0s" is
    // refused. The cap applies to the number before the unit is applied.
    if (!ok || n <= 0 || n > 366LL * 24 * 3600)
        return 0;
    const QString unit = m.captured(2).toLower();
    // An empty unit (plain seconds) matches none of the prefixes and keeps factor 1.
    const qint64 factor = unit.startsWith(u'm') ? 60 : unit.startsWith(u'h') ? 3600 : unit == QLatin1String("d") ? 86400 : 1;
    return n * factor * 1000;
}

int runRecord(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    // Every option is taken out of c.args before the leftover check, so an unknown word in any
    // position is reported as an extra argument.
    QString signalList, nodeList, base, split, durationText, rateText, intervalText, triggerText, edgeText, levelText;
    const bool haveSignals = takeOption(c.args, QStringLiteral("--signals"), &signalList);
    const bool haveNodes = takeOption(c.args, QStringLiteral("--nodes"), &nodeList);
    takeOption(c.args, QStringLiteral("--out"), &base);
    const bool haveSplit = takeOption(c.args, QStringLiteral("--split"), &split);
    const bool haveDuration = takeOption(c.args, QStringLiteral("--duration"), &durationText);
    const bool haveRate = takeOption(c.args, QStringLiteral("--rate"), &rateText);
    const bool haveInterval = takeOption(c.args, QStringLiteral("--interval"), &intervalText);
    const bool haveTrigger = takeOption(c.args, QStringLiteral("--trigger"), &triggerText);
    const bool haveEdge = takeOption(c.args, QStringLiteral("--edge"), &edgeText);
    const bool haveLevel = takeOption(c.args, QStringLiteral("--level"), &levelText);
    if (!haveSignals || signalList.trimmed().isEmpty() || base.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << kUsage << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    qint64 splitMs = 0;
    // "--split trigger" cuts a file at each trigger episode. "--split 50000", like no --split at
    // all, leaves splitMs at 0 and cuts when a file is full. Any other text must parse as a
    // duration.
    const bool splitByTrigger = haveSplit && split.trimmed().compare(QLatin1String("trigger"), Qt::CaseInsensitive) == 0;
    if (haveSplit && !splitByTrigger && split.trimmed() != QLatin1String("50000")) {
        splitMs = parseDuration(split);
        if (splitMs == 0) {
            c.err << "zrv-cli record: --split \"" << split
                  << "\" is neither 50000, trigger nor a duration (10m, 1h, 24h)\n";
            return 2;
        }
    }
    if (splitByTrigger && !haveTrigger) {
        c.err << "zrv-cli record: --split trigger needs --trigger (the channel whose level starts an episode)\n";
        return 2;
    }
    if ((haveEdge || haveLevel) && !haveTrigger) {
        c.err << "zrv-cli record: --edge and --level belong to --trigger\n";
        return 2;
    }
    // Whatever --edge and --level leave unset keeps TriggerSettings' own defaults.
    TriggerSettings trigger;
    if (haveEdge) {
        const QString e = edgeText.trimmed().toLower();
        if (e != QLatin1String("rise") && e != QLatin1String("fall")) {
            c.err << "zrv-cli record: --edge \"" << edgeText << "\" is neither rise nor fall\n";
            return 2;
        }
        trigger.fall = e == QLatin1String("fall");
    }
    if (haveLevel) {
        const std::optional<fixed_t> level = ParseTriggerLevel(levelText, NumberFormat::file());
        if (!level) {
            c.err << "zrv-cli record: --level \"" << levelText << "\" is not a number (12.5, -3)\n";
            return 2;
        }
        trigger.level = *level;
    }
    const qint64 durationMs = haveDuration ? parseDuration(durationText) : 0;
    if (haveDuration && durationMs == 0) {
        c.err << "zrv-cli record: --duration \"" << durationText << "\" is not a duration (30s, 10m, 8h)\n";
        return 2;
    }
    // One record is kept per `rate` acquisition rounds; the default of 1 keeps every round.
    int rate = 1;
    if (haveRate) {
        bool ok = false;
        rate = rateText.toInt(&ok);
        if (!ok || rate < 1 || rate > 9999) {
            c.err << "zrv-cli record: --rate \"" << rateText << "\" is not 1..9999 (one record per N rounds)\n";
            return 2;
        }
    }
    // With no --interval, interval stays 0 and no wait is inserted between rounds.
    int interval = 0;
    if (haveInterval && !parseIntervalMs("record", intervalText, interval, c.err))
        return 2;
    std::vector<std::uint8_t> nodes;
    if (haveNodes) {
        if (!parseNodeList("record", nodeList, nodes, c.err))
            return 2;
        if (nodes.empty()) {
            c.err << "zrv-cli record: --nodes names no node\n";
            return 2;
        }
    }
    // There is one channel per signal and node. Three signals on nodes 3 and 5 give 6 channels.
    // With no --nodes the vector is still empty here, max(1, 0) makes it 1, and the count is 3.
    const QStringList names = signalList.split(u',', Qt::SkipEmptyParts);
    // One channel per signal and node, as zrv-cli watch has one column per signal and node.
    const qsizetype channelCount = names.size() * std::max<qsizetype>(1, static_cast<qsizetype>(nodes.size()));
    if (channelCount > kTrendChannels) {
        c.err << "zrv-cli record: at most " << kTrendChannels << " channels (signals x nodes), not " << channelCount
              << "\n";
        return 2;
    }
    // The output folder is checked before the link is opened, so a wrong path fails without
    // contacting the starter.
    if (!QFileInfo(QFileInfo(base).absolutePath()).isDir()) {
        c.err << "zrv-cli record: the folder of " << base << " does not exist\n";
        return 2;
    }

    if (!s.open())
        return s.fail(QStringLiteral("record"));
    // Without --nodes, the single node recorded is the one the link options address.
    if (nodes.empty())
        nodes.push_back(s.link().NodeAddress());
    Project& p = s.project();
    // The signal catalogue of the starter's firmware (of the first node).
    if (!s.useCatalogueOfNode("record", nodes.front()))
        return s.fail(QStringLiteral("record"));

    SignalTable& t = p.signalTable;
    std::vector<int> signalRows;
    for (const QString& name : names) {
        // A returned row of 0 means the name was not found in the catalogue just loaded.
        const int row = FindSignalRow(t, name, true);
        if (!row) {
            c.err << "zrv-cli record: no signal \"" << name.trimmed() << "\" (see zrv-cli catalogue --signals)\n";
            return 2;
        }
        signalRows.push_back(row);
    }
    std::array<int, kTrendChannels> rows{};
    std::array<std::uint8_t, kTrendChannels> channelNodes{};
    const bool manyNodes = nodes.size() > 1;
    // Channels are grouped by node: k / signals picks the node and k % signals picks the signal.
    // Signals A,B on nodes 3,5 give channels A@3, B@3, A@5, B@5. Channels past channelCount keep
    // the zero row and node 0 from the brace-initialised arrays.
    for (std::size_t k = 0; k < static_cast<std::size_t>(channelCount); ++k) {
        channelNodes[k] = nodes[k / signalRows.size()];
        rows[k] = signalRows[k % signalRows.size()];
    }
    if (haveTrigger) {
        bool isNumber = false;
        // A number is a 1-based channel, and one outside 1..channelCount becomes 0 and is refused.
        // A name selects the first channel recording that signal, which is the first node's
        // channel when several nodes are recorded.
        const int channel = triggerText.trimmed().toInt(&isNumber);
        if (isNumber) {
            trigger.channel = channel >= 1 && channel <= channelCount ? channel : 0;
        } else {
            const int row = FindSignalRow(t, triggerText, true);
            for (int k = 0; k < channelCount && row; ++k) {
                if (rows[static_cast<std::size_t>(k)] == row) {
                    trigger.channel = k + 1;
                    break;
                }
            }
        }
        if (trigger.channel == 0) {
            c.err << "zrv-cli record: --trigger \"" << triggerText << "\" is neither a channel 1.." << channelCount
                  << " nor one of the recorded signals\n";
            return 2;
        }
    }

    TrendFileSetup setup;
    setup.modelName = p.models.modelName(p.state.ModelNumber);
    setup.flashNumber = p.state.FlashNumber;
    // Every channel in kTrendChannels gets a header entry. Unused channels get save id "NotUsd"
    // and an empty selector text. Used channels are prefixed "Node N " only when several nodes are
    // recorded, so their titles stay distinct.
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        const int row = rows[k];
        setup.saveIds[k] = row ? t.row(row)->SaveId : QStringLiteral("NotUsd");
        setup.selectorTexts[k] =
            !row ? QString() : (manyNodes ? QStringLiteral("Node %1 ").arg(channelNodes[k]) : QString()) + t.row(row)->Title;
    }

    TrendLoop loop(t);
    // The trigger is told which channels carry a signal, so it only watches channels that have
    // one.
    std::array<bool, kTrendChannels> hasSignal{};
    for (std::size_t k = 0; k < kTrendChannels; ++k)
        hasSignal[k] = rows[k] > 0;
    loop.trigger().begin(trigger, hasSignal);
    // The custom rate item makes the divider keep one record per `rate` rounds, as set above.
    SampleDivider divider;
    divider.setCustomRate(rate);
    divider.select(kCustomRateItem);
    loop.state().divider = &divider;

    TrendFileWriter writer;
    // Long-term mode writes a series of files named from base. The cut mode is either at trigger
    // episodes or when a file is full, and splitMs is nonzero only when --split gave a duration.
    writer.setLongTerm(true, base, splitByTrigger ? kLongTermTriggered : kLongTermBufferFull);
    writer.setIntervalMs(splitMs);
    TrendScaling scaling;
    const CancelFlag* stop = interruptFlag();
    int failedNode = -1;
    // The first node whose motor ratings could not be loaded is remembered for the error message,
    // since the loop's result alone does not name the node.
    const auto loadRating = [&](int channel, std::uint8_t node) {
        const bool ok = LoadRatingBasis(p, s.link().link(), node, channel, !manyNodes, stop);
        if (!ok)
            failedNode = node;
        return ok;
    };
    bool begun = false;
    QElapsedTimer elapsed;
    // Each channel's scaling depends on ScalingSlot, so the slot is set to channel n before its
    // maximum, minimum and units are asked for. If the first file cannot be begun, the loop is
    // stopped and begun stays false, which is reported below as a file error.
    loop.prepared = [&] {
        // The full scales of each channel, from its own node's motor ratings.
        for (int n = 1; n <= kTrendChannels; ++n) {
            const std::size_t k = static_cast<std::size_t>(n - 1);
            if (!rows[k])
                continue;
            t.ScalingSlot = static_cast<std::uint8_t>(n);
            scaling.maxima[k] = t.SignalMaximum(rows[k]);
            scaling.minima[k] = t.SignalMinimum(rows[k]);
            scaling.units[k] = t.SignalUnitsText(rows[k], false);
        }
        begun = writer.BeginTrendFile(writer.LongTermFileName(), setup);
        if (!begun) {
            loop.requestStop();
            return;
        }
        // The duration is the recording's, from its first file on.
        elapsed.start();
    };
    qint64 records = 0;
    // A file is named on the output once it holds a record: the files named are the files left.
    int filesShown = 0;
    bool writeFailed = false;
    // Each pass first checks for Ctrl-C/SIGTERM and for the end of the --duration. The loop is
    // asked to stop rather than being cut off mid-record.
    loop.passStarted = [&] {
        if (s.interrupted() || (durationMs > 0 && elapsed.isValid() && elapsed.elapsed() >= durationMs))
            loop.requestStop();
    };
    // Any write result other than Written sets writeFailed and returns false, which ends the loop.
    // The file count and message are then decided after run returns.
    loop.record = [&](const TrendValues& values, TrendTriggerFlags& flags) {
        if (writer.WriteTrendRecord(values, flags, scaling) != TrendFileWriter::WriteResult::Written) {
            writeFailed = true;
            return false;
        }
        ++records;
        // The file just begun is not named until it holds a record. With 3 files begun and the
        // newest still empty, only 2 names are printed, and the third is printed on its first
        // record. The flush puts each name out at once.
        const qsizetype withRecords = writer.filesBegun().size() - (writer.recordCount() == 0 ? 1 : 0);
        for (; filesShown < withRecords; ++filesShown)
            c.out << writer.filesBegun()[filesShown] << "\n";
        c.out.flush();
        return true;
    };
    // The wait between rounds is cut short by the same interrupt flag, so Ctrl-C does not wait out
    // a long --interval.
    if (interval > 0)
        loop.roundEnded = [&] { s.link().client().CancellableWait(interval, stop); };

    LiveSampleSource source(p, s.link());
    const TrendLoop::Result result = loop.run(source, channelNodes, rows, loadRating);
    // A file without a record (nothing was read, or the recording ended just after a file was
    // cut) is a header alone, which playback and trend-csv refuse: it is not left behind.
    const bool lastFileEmpty = begun && writer.fileOpen() && writer.recordCount() == 0;
    const QString emptyFile = writer.path();
    writer.CloseTrendFile();
    qsizetype filesKept = writer.filesBegun().size();
    if (lastFileEmpty && QFile::remove(emptyFile))
        --filesKept;
    const QString tally = counted(records, "record", "records") + QStringLiteral(" in ") + counted(filesKept, "file", "files");
    // Results are checked in a fixed order: an interruption comes first, so Ctrl-C always gets the
    // interrupted exit with the tally. After that come rating-read failure, file errors, link or
    // read failure, and finally an empty recording.
    if (s.interrupted())
        return s.interruptedExit(QStringLiteral("record"), tally);
    if (result == TrendLoop::Result::PrepareFailed) {
        c.err << "zrv-cli record: Communication failed, the motor ratings of node " << failedNode
              << " could not be read\n";
        return s.fail(QStringLiteral("record"));
    }
    if (!begun || writeFailed) {
        c.err << "zrv-cli record: TREND RECORDER DATA FILE ERROR! " << writer.errorString() << "; " << tally << "\n";
        return 1;
    }
    if (result == TrendLoop::Result::LinkLost || result == TrendLoop::Result::ReadFailed) {
        c.err << "zrv-cli record: reading the starter failed"
              << (result == TrendLoop::Result::LinkLost ? QStringLiteral(": Communication has been lost.") : QString())
              << "; " << tally << "\n";
        return s.fail(QStringLiteral("record"));
    }
    // Reaching this point with no record means the loop ended normally without reading anything;
    // any empty last file was removed above.
    if (records == 0) {
        c.err << "zrv-cli record: nothing was recorded; no file is left\n";
        return 1;
    }
    c.err << "zrv-cli record: " << tally << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(record, "record",
                "record --signals \"NAME,...\" [--nodes N,N] --out BASE [--split 50000|DURATION|trigger] "
                "[--trigger CHANNEL|NAME [--edge rise|fall] [--level X]] [--duration DURATION] [--rate N] "
                "[--interval MS] [link options]   long-term trend files",
                runRecord);

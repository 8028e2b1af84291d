// zrv-cli record: long-term trend recording without windows, into the same series of .ZRVO files
// the trend recorder writes (BASE.yyyy_MM_dd__hh_mm_ss.ZRVO), cut when a file holds 50,000
// records or after a time. For a laptop left in the switch room overnight: every record is on
// the disk within a second, and Ctrl-C or SIGTERM closes the last file whole.
#include "cli_link.h"
#include "interrupt.h"
#include "live_reading.h"
#include "trend_file_writer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

using namespace zrv;
using namespace zrv::cli;

namespace {

const char* const kUsage = "usage: zrv-cli record --signals \"NAME,...\" --out BASE [--split 50000|DURATION] "
                           "[--duration DURATION] [--rate N] [--interval MS] ";

// "90s", "10m", "10min", "2h", "1d" (or plain seconds) in milliseconds; 0 when not a duration.
qint64 parseDuration(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\s*(s|sec|m|min|h|hr|d)?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    if (!ok || n <= 0 || n > 366LL * 24 * 3600)
        return 0;
    const QString unit = m.captured(2).toLower();
    const qint64 factor = unit.startsWith(u'm') ? 60 : unit.startsWith(u'h') ? 3600 : unit == QLatin1String("d") ? 86400 : 1;
    return n * factor * 1000;
}

// A signal by its title, the title without its bracket, or its file identifier.
int findSignal(const SignalTable& t, const QString& name)
{
    const QString n = name.trimmed();
    for (int row = 1; row <= t.count(); ++row) {
        const PRM_REC* r = t.row(row);
        if (r->EDIT_TYPE == scNotUsed)
            continue;
        QString shortTitle = r->Title;
        const qsizetype bracket = shortTitle.indexOf(QStringLiteral(" ("));
        if (bracket > 0)
            shortTitle = shortTitle.left(bracket);
        if (r->Title.compare(n, Qt::CaseInsensitive) == 0 || shortTitle.trimmed().compare(n, Qt::CaseInsensitive) == 0 ||
            r->SaveId.compare(n, Qt::CaseInsensitive) == 0)
            return row;
    }
    return 0;
}

int runRecord(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    QString signalList, base, split, durationText, rateText, intervalText;
    const bool haveSignals = takeOption(c.args, QStringLiteral("--signals"), &signalList);
    takeOption(c.args, QStringLiteral("--out"), &base);
    const bool haveSplit = takeOption(c.args, QStringLiteral("--split"), &split);
    const bool haveDuration = takeOption(c.args, QStringLiteral("--duration"), &durationText);
    const bool haveRate = takeOption(c.args, QStringLiteral("--rate"), &rateText);
    const bool haveInterval = takeOption(c.args, QStringLiteral("--interval"), &intervalText);
    if (!haveSignals || signalList.trimmed().isEmpty() || base.isEmpty() || !c.args.isEmpty()) {
        c.err << kUsage << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    qint64 splitMs = 0;
    if (haveSplit && split.trimmed() != QLatin1String("50000")) {
        splitMs = parseDuration(split);
        if (splitMs == 0) {
            c.err << "zrv-cli record: --split \"" << split << "\" is neither 50000 nor a duration (10m, 1h, 24h)\n";
            return 2;
        }
    }
    const qint64 durationMs = haveDuration ? parseDuration(durationText) : 0;
    if (haveDuration && durationMs == 0) {
        c.err << "zrv-cli record: --duration \"" << durationText << "\" is not a duration (30s, 10m, 8h)\n";
        return 2;
    }
    int rate = 1;
    if (haveRate) {
        bool ok = false;
        rate = rateText.toInt(&ok);
        if (!ok || rate < 1 || rate > 9999) {
            c.err << "zrv-cli record: --rate \"" << rateText << "\" is not 1..9999 (one record per N rounds)\n";
            return 2;
        }
    }
    int interval = 0;
    if (haveInterval) {
        bool ok = false;
        interval = intervalText.toInt(&ok);
        if (!ok || interval < 0 || interval > 3600000) {
            c.err << "zrv-cli record: --interval \"" << intervalText << "\" is not 0..3600000 ms\n";
            return 2;
        }
    }
    if (!QFileInfo(QFileInfo(base).absolutePath()).isDir()) {
        c.err << "zrv-cli record: the folder of " << base << " does not exist\n";
        return 2;
    }

    if (!s.open())
        return s.fail(QStringLiteral("record"));
    Project& p = s.project();
    if (!s.selection().scandriveprocedure(1)) {
        c.err << "zrv-cli record: the starter at node " << s.link().NodeAddress() << " was not identified\n";
        return s.fail(QStringLiteral("record"));
    }
    if (p.state.FirmwareIndex != s.selection().identifiedFirmwareRow())
        p.selectFirmware(s.selection().identifiedFirmwareRow());

    SignalTable& t = p.signalTable;
    std::array<int, kTrendChannels> rows{};
    int mask = 0;
    const QStringList names = signalList.split(u',', Qt::SkipEmptyParts);
    if (names.size() > kTrendChannels) {
        c.err << "zrv-cli record: at most " << kTrendChannels << " signals\n";
        return 2;
    }
    for (qsizetype k = 0; k < names.size(); ++k) {
        const int row = findSignal(t, names[k]);
        if (!row) {
            c.err << "zrv-cli record: no signal \"" << names[k].trimmed() << "\" (see zrv-cli catalogue --signals)\n";
            return 2;
        }
        rows[static_cast<std::size_t>(k)] = row;
        mask |= t.blockMaskOfRow(row);
    }

    const std::uint8_t node = s.link().NodeAddress();
    const CancelFlag* stop = interruptFlag();
    if (!LoadRatingBasis(p, s.link().link(), node, 1, true, stop)) {
        if (s.interrupted())
            return s.interruptedExit(QStringLiteral("record"), QString());
        c.err << "zrv-cli record: Communication failed, the motor ratings could not be read\n";
        return s.fail(QStringLiteral("record"));
    }
    t.ScalingSlot = 1;

    TrendFileSetup setup;
    setup.modelName = p.models.modelName(p.state.ModelNumber);
    setup.flashNumber = p.state.FlashNumber;
    TrendScaling scaling;
    for (std::size_t k = 0; k < kTrendChannels; ++k) {
        const int row = rows[k];
        setup.saveIds[k] = row ? t.row(row)->SaveId : QStringLiteral("NotUsd");
        setup.selectorTexts[k] = row ? t.row(row)->Title : QString();
        if (row) {
            scaling.maxima[k] = t.SignalMaximum(row);
            scaling.minima[k] = t.SignalMinimum(row);
            scaling.units[k] = t.SignalUnitsText(row, false);
        }
    }

    TrendFileWriter writer;
    writer.setLongTerm(true, base, kLongTermBufferFull);
    writer.setIntervalMs(splitMs);
    if (!writer.BeginTrendFile(writer.LongTermFileName(), setup)) {
        c.err << "zrv-cli record: TREND RECORDER DATA FILE ERROR! " << writer.errorString() << "\n";
        return 1;
    }
    c.out << writer.path() << "\n";
    c.out.flush();

    QElapsedTimer elapsed;
    elapsed.start();
    qint64 records = 0, rounds = 0;
    int filesShown = 1;
    TrendTriggerFlags trigger;
    auto tally = [&] { return QStringLiteral("%1 records in %2 files").arg(records).arg(writer.filesBegun().size()); };
    while (durationMs == 0 || elapsed.elapsed() < durationMs) {
        if (!ReadNodeBlocks(t, s.link().link(), node, mask, stop)) {
            writer.CloseTrendFile();
            if (s.interrupted())
                return s.interruptedExit(QStringLiteral("record"), tally());
            c.err << "zrv-cli record: reading node " << node << " failed"
                  << (s.link().CheckLinkLost() ? QStringLiteral(": Communication has been lost.") : QString()) << "; "
                  << tally() << "\n";
            return s.fail(QStringLiteral("record"));
        }
        if (++rounds % rate == 0) {
            TrendValues values{};
            for (std::size_t k = 0; k < kTrendChannels; ++k)
                values[k] = rows[k] ? t.SignalValue(rows[k], false) : 0;
            const TrendFileWriter::WriteResult r = writer.WriteTrendRecord(values, trigger, scaling);
            if (r != TrendFileWriter::WriteResult::Written) {
                writer.CloseTrendFile();
                c.err << "zrv-cli record: TREND RECORDER DATA FILE ERROR! " << writer.errorString() << "; " << tally()
                      << "\n";
                return 1;
            }
            ++records;
            for (; filesShown < writer.filesBegun().size(); ++filesShown)
                c.out << writer.filesBegun()[filesShown] << "\n";
            c.out.flush();
        }
        if (interval > 0)
            s.link().client().CancellableWait(interval, stop);
        if (s.interrupted()) {
            writer.CloseTrendFile();
            return s.interruptedExit(QStringLiteral("record"), tally());
        }
    }
    writer.CloseTrendFile();
    c.err << "zrv-cli record: " << tally() << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(record, "record",
                "record --signals \"NAME,...\" --out BASE [--split 50000|DURATION] [--duration DURATION] [--rate N] "
                "[--interval MS] [link options]   long-term trend files",
                runRecord);

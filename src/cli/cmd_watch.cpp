// zrv-cli watch: live signals of one starter or of several nodes, one line per round, with the
// same reading as the monitor panel (the blocks of the node's signals, one request per block,
// scaled against each node's own motor ratings).
#include "cli_link.h"
#include "csv_cell.h"
#include "interrupt.h"
#include "live_reading.h"

#include <QDateTime>

using namespace zrv;
using namespace zrv::cli;

namespace {

// Usage line for wrong arguments; it ends in a blank so that kLinkOptionsSynopsis can follow it
// directly on the same line.
const char* const kUsage =
    "usage: zrv-cli watch --signals \"NAME,NAME,...\" [--node N | --nodes N,N,...] [--count K] [--csv] [--interval MS] ";

// Timers count in units of their own (milliseconds, seconds, minutes) and are shown as times of
// day; in a CSV column they are seconds, so one unit in the heading holds for every row.
bool isTimerShownAsTime(const PRM_REC& r)
{
    // A timer is treated as a time only when its edit type is one of the two time kinds and a time
    // format is set; with tifNone it stays a plain number with its own units in both the heading
    // and the rows.
    return (r.EDIT_TYPE == scTime || r.EDIT_TYPE == scMultiRegisterTime) && r.TimeFormat != tifNone;
}

// count / 10^decimals with exactly that many decimals, "." as decimal point.
QString scaledText(long long count, int decimals)
{
    // With no decimals the count is the text as it stands.
    if (decimals == 0)
        return QString::number(count);
    // unit is 10^decimals; the callers here pass 6 or 3.
    long long unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const bool negative = count < 0;
    // The magnitude is negated in unsigned arithmetic, so even the most negative long long turns
    // positive without overflow.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    // Sign, whole part and a fraction zero-padded to `decimals` digits: count -1234 with 3
    // decimals gives magnitude 1234, whole part 1 and fraction 234, so "-1.234"; count 5 gives
    // "0.005".
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / static_cast<unsigned long long>(unit))
        .arg(magnitude % static_cast<unsigned long long>(unit), decimals, 10, QLatin1Char('0'));
}

QString timerSecondsText(const PRM_REC& r, fixed_t value)
{
    // e is the value's whole count, by integer division by kFixedOne.
    const long long e = value / kFixedOne;
    switch (r.TimeFormat) {
    // Packed hours and minutes: e 1230 gives 12 hours and 30 minutes, so 12*3600 + 30*60 = 45000
    // seconds.
    case tifHoursAndMinutes: return QString::number((e % 10000) / 100 * 3600 + (e % 100) * 60);
    // Packed minutes and seconds: e 130 gives 1*60 + 30 = 90 seconds.
    case tifMinutesAndSeconds: return QString::number((e % 10000) / 100 * 60 + e % 100);
    default: break;
    }
    // Without a packed format the count's unit decides: vtuMsec 1500 gives "1.500", and minutes
    // and hours are multiplied up to whole seconds.
    switch (r.AutomaticTimeUnits) {
    case vtuUsec: return scaledText(e, 6);
    case vtuMsec: return scaledText(e, 3);
    case vtuMin: return QString::number(e * 60);
    case vtuHour: return QString::number(e * 3600);
    case vtuSec:
    default: return QString::number(e);
    }
}

// Order of steps: check every argument before the link is opened, pick the catalogue of the first
// node, load each node's ratings into its own slot, print the heading, then run rounds. Exit
// status is 2 for bad arguments, s.fail for link or read failures, and the interrupted exit on a
// signal.
int runWatch(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    QString signalList, nodeList, countText, intervalText;
    const bool haveSignals = takeOption(c.args, QStringLiteral("--signals"), &signalList);
    const bool haveNodes = takeOption(c.args, QStringLiteral("--nodes"), &nodeList);
    const bool haveCount = takeOption(c.args, QStringLiteral("--count"), &countText);
    const bool haveInterval = takeOption(c.args, QStringLiteral("--interval"), &intervalText);
    const bool csv = takeFlag(c.args, QStringLiteral("--csv"));
    // Any argument still left after the known options are taken is an error; reportExtraArgument
    // names the first such argument before the usage.
    if (!haveSignals || signalList.trimmed().isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << kUsage << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    // A count of -1 means no limit, so the rounds go on until an interrupt.
    qint64 count = -1;
    if (haveCount) {
        bool ok = false;
        count = countText.toLongLong(&ok);
        if (!ok || count < 1) {
            c.err << "zrv-cli watch: --count \"" << countText << "\" is not a number of rounds (1 or more)\n";
            return 2;
        }
    }
    // An interval of 0 runs the rounds back to back without a wait.
    int interval = 0;
    if (haveInterval && !parseIntervalMs("watch", intervalText, interval, c.err))
        return 2;
    std::vector<std::uint8_t> nodes;
    if (haveNodes) {
        if (!parseNodeList("watch", nodeList, nodes, c.err))
            return 2;
        // One scaling slot per node: their motors may differ.
        if (nodes.empty() || static_cast<int>(nodes.size()) > kScalingSlots) {
            c.err << "zrv-cli watch: --nodes takes 1 to " << kScalingSlots << " nodes\n";
            return 2;
        }
    }
    if (!s.open())
        return s.fail(QStringLiteral("watch"));
    // Without --nodes, the single node of the link options is watched.
    if (nodes.empty())
        nodes.push_back(s.link().NodeAddress());

    // The signal catalogue of the starter's firmware (of the first node).
    Project& p = s.project();
    // The rows and block mask found in this catalogue are used for every node in the list.
    if (!s.useCatalogueOfNode("watch", nodes.front()))
        return s.fail(QStringLiteral("watch"));

    SignalTable& t = p.signalTable;
    std::vector<int> rows;
    // The OR of the block masks of all requested rows; a signal that shares a block with another
    // adds no extra request.
    int mask = 0;
    for (const QString& name : signalList.split(u',', Qt::SkipEmptyParts)) {
        // List-valued signals too (relay states, the last trip's cause, phase order): shown as their
        // texts, so relays and trips can be watched without a window.
        const int row = FindSignalRow(t, name, true);
        // A row of 0 means the name was not found.
        if (!row) {
            c.err << "zrv-cli watch: no signal \"" << name.trimmed() << "\" (see zrv-cli catalogue --signals)\n";
            return 2;
        }
        rows.push_back(row);
        mask |= t.blockMaskOfRow(row);
    }

    // This flag is set by the first SIGINT or SIGTERM; it is passed to the ratings loads and the
    // block reads so they can stop.
    const CancelFlag* stop = interruptFlag();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // Slot k+1 receives node k's ratings; the same slot is selected through ScalingSlot before
        // that node's units and values are formatted.
        if (!LoadRatingBasis(p, s.link().link(), nodes[k], static_cast<int>(k + 1), false, stop)) {
            // A failure caused by the interrupt exits as interrupted, not as a read failure.
            if (s.interrupted())
                return s.interruptedExit(QStringLiteral("watch"), QString());
            c.err << "zrv-cli watch: the motor ratings of node " << nodes[k] << " could not be read\n";
            return s.fail(QStringLiteral("watch"));
        }
    }

    // The heading: one column per signal and node.
    const bool manyNodes = nodes.size() > 1;
    QStringList head{QStringLiteral("Time")};
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // The slot is selected per node because the units text can depend on that node's ratings.
        t.ScalingSlot = static_cast<std::uint8_t>(k + 1);
        for (int row : rows) {
            QString h = t.row(row)->Title;
            // List-valued signals get no units, timers shown as times get "s" because the CSV rows
            // turn them into seconds, and all others get the signal's own units.
            const QString units = t.isListValued(row)          ? QString()
                : isTimerShownAsTime(*t.row(row)) ? QStringLiteral("s")
                                                   : t.SignalUnitsText(row, false);
            if (manyNodes)
                h = QStringLiteral("Node %1 ").arg(nodes[k]) + h;
            // Units go into the heading only for CSV; in tab output each value carries its units.
            // For a title T with units U on node 3 of several, the CSV heading is "Node 3 T [U]".
            if (csv && !units.isEmpty())
                h += QStringLiteral(" [%1]").arg(units);
            head << (csv ? CsvCell(h) : h);
        }
    }
    // The heading is flushed before the first read, so a reader on a pipe sees it at once.
    c.out << head.join(csv ? u',' : u'\t') << "\n";
    c.out.flush();

    qint64 rounds = 0;
    while (count < 0 || rounds < count) {
        const QDateTime now = QDateTime::currentDateTime();
        // One time stamp per round, taken before any read, shared by all nodes on the line; CSV
        // uses the ISO date with milliseconds, tab output uses the time of day.
        QStringList line{csv ? now.toString(Qt::ISODateWithMs) : now.toString(QStringLiteral("HH:mm:ss.zzz"))};
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            // A failure on any node ends the command, and the partly built line is not printed.
            if (!ReadNodeBlocks(t, s.link().link(), nodes[k], mask, stop)) {
                if (s.interrupted())
                    return s.interruptedExit(QStringLiteral("watch"), QStringLiteral("%1 rounds shown").arg(rounds));
                c.err << "zrv-cli watch: reading node " << nodes[k] << " failed"
                      << (s.link().CheckLinkLost() ? QStringLiteral(": Communication has been lost.") : QString()) << "\n";
                return s.fail(QStringLiteral("watch"));
            }
            // After the node's blocks are read, its slot is selected so its values scale against
            // its own motor ratings.
            t.ScalingSlot = static_cast<std::uint8_t>(k + 1);
            for (int row : rows) {
                if (t.isListValued(row)) {
                    const fixed_t v = t.SignalValue(row, false);
                    QString text = t.SignalListText(row, v);
                    // A value with no list text is shown as its bare number with no decimals.
                    if (text.isEmpty())
                        text = FormatNumber(v, 0, NumberFormat::file());
                    line << (csv ? CsvCell(text) : text);
                } else if (csv && isTimerShownAsTime(*t.row(row))) {
                    // In CSV, timers become seconds to match the "s" in the heading.
                    line << timerSecondsText(*t.row(row), t.SignalValue(row, false));
                } else if (csv) {
                    // Decimals are clamped to 0..9 before formatting.
                    line << FormatNumber(t.SignalValue(row, false), std::clamp(t.SignalDecimals(row), 0, 9),
                                         NumberFormat::file());
                } else {
                    const QString units = t.SignalUnitsText(row, false);
                    // In tab output: the formatted value, then a blank and the units when there
                    // are any.
                    line << t.FormatSignalValue(row, false) + (units.isEmpty() ? QString() : u' ' + units);
                }
            }
        }
        c.out << line.join(csv ? u',' : u'\t') << "\n";
        // Each line is flushed as soon as it is complete.
        c.out.flush();
        ++rounds;
        // No wait follows the last counted round, so --count K ends right after the K-th line.
        if (interval > 0 && (count < 0 || rounds < count))
            s.link().client().CancellableWait(interval, stop);
        // Checked after every round, so a signal caught during the wait ends the command with the
        // number of rounds shown.
        if (s.interrupted())
            return s.interruptedExit(QStringLiteral("watch"), QStringLiteral("%1 rounds shown").arg(rounds));
    }
    return 0;
}

} // namespace

// The synopsis is split at its first run of three blanks into usage and description for the help
// text.
ZRV_CLI_COMMAND(watch, "watch",
                "watch --signals \"NAME,...\" [--nodes N,N] [--count K] [--csv] [--interval MS] [link options]   live "
                "signals, one line per round",
                runWatch);

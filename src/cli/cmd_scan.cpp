// zrv-cli scan: the nodes of a multi-drop network that answer, with their firmware versions.
#include "cli_json.h"
#include "cli_link.h"
#include "interrupt.h"
#include "network_scan.h"

#include <QElapsedTimer>
#include <QJsonArray>

using namespace zrv;
using namespace zrv::cli;

namespace {

// The link options are parsed first, then the scan's own flags. --max must be 1..254, and anything
// left over prints the usage.
int runScan(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    const bool quick = takeFlag(c.args, QStringLiteral("--quick"));
    const bool json = takeFlag(c.args, QStringLiteral("--json"));
    QString max;
    const bool maxGiven = takeOption(c.args, QStringLiteral("--max"), &max);
    bool ok = true;
    const int n = maxGiven ? max.toInt(&ok) : 0;
    if ((maxGiven && (!ok || n < 1 || n > 254)) || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli scan [--max N (1..254)] [--quick] [--json] " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    // The address range to scan is set on the project before the link is opened; without --max the
    // project's own value stays.
    if (maxGiven)
        s.project().flags.NodesToScan = n;
    if (!s.open())
        return s.fail(QStringLiteral("scan"));
    NetworkScan scan(s.link());
    scan.setQuick(quick);
    // The scan's cancel flag is watched for the whole command. The local Unwatch object
    // unregisters it when runScan returns, on every return path.
    watchCancelFlag(&scan.cancelFlag());
    struct Unwatch {
        CancelFlag* flag;
        ~Unwatch() { unwatchCancelFlag(flag); }
    } unwatch{&scan.cancelFlag()};
    int last = 0;
    scan.changed = [&] {
        // The scan clears its flag when it starts: a Ctrl-C before that still counts.
        if (cancelled(interruptFlag()))
            scan.cancelFlag().store(true);
        // Progress goes to stderr only when the address moves to a new nonzero node, so repeated
        // notifications for the same address print once.
        if (scan.nodeAddress() != last && scan.nodeAddress() > 0) {
            last = scan.nodeAddress();
            c.err << "scan: node " << last << " of " << scan.maximum() << "\n";
            c.err.flush();
        }
    };
    QJsonArray nodes;
    // With --json the nodes are gathered for one document at the end; otherwise each node is
    // printed and flushed as soon as it answers.
    scan.nodeFound = [&](int address, int version) {
        if (json) {
            nodes.append(QJsonObject{{QStringLiteral("node"), address},
                                     {QStringLiteral("firmware"), NodeVersionText(version)},
                                     {QStringLiteral("version"), version}});
            return;
        }
        c.out << NodeListLine(address, version) << "\n";
        c.out.flush();
    };
    QElapsedTimer clock;
    clock.start();
    const int found = RunNetworkScan(s.link(), scan);
    const double seconds = clock.elapsed() / 1000.0;
    if (json) {
        // A quick scan may find the nodes out of order (late answers are asked again at the end).
        QJsonArray sorted;
        // Sorting walks each address from 1 to kMaxNetworkNodes and appends the matching entries,
        // giving address order whatever order the scan found them in.
        for (int a = 1; a <= kMaxNetworkNodes; ++a)
            for (const QJsonValue& n : nodes)
                if (n.toObject().value(QStringLiteral("node")).toInt() == a)
                    sorted.append(n);
        printJson(c.out, QJsonObject{{QStringLiteral("link"), s.linkDescription()},
                                     {QStringLiteral("quick"), quick},
                                     {QStringLiteral("maximum"), scan.maximum()},
                                     {QStringLiteral("nodes"), sorted},
                                     {QStringLiteral("found"), found},
                                     {QStringLiteral("seconds"), seconds},
                                     {QStringLiteral("complete"), !s.interrupted()}});
    } else {
        c.out << "Nodes Found: " << found << "\n";
    }
    // The timing line goes to stderr, which keeps stdout as the node list or JSON alone.
    c.err << "scan: " << (quick ? "quick scan" : "scan") << " of " << counted(scan.maximum(), "address", "addresses") << " took "
          << QString::number(seconds, 'f', 2) << " s\n";
    if (s.interrupted())
        return s.interruptedExit(QStringLiteral("scan"), QStringLiteral("stopped at node %1 of %2").arg(last).arg(scan.maximum()));
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(scan, "scan",
                "scan [--max N] [--quick] [--json] [link options]   the nodes 1..N that answer, with their firmware "
                "(--quick: one short attempt per address)",
                runScan);

// zrv-cli scan: the nodes of a multi-drop network that answer, with their firmware versions.
#include "cli_link.h"
#include "interrupt.h"
#include "network_scan.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

int runScan(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    QString max;
    const bool maxGiven = takeOption(c.args, QStringLiteral("--max"), &max);
    bool ok = true;
    const int n = maxGiven ? max.toInt(&ok) : 0;
    if ((maxGiven && (!ok || n < 1 || n > 254)) || !c.args.isEmpty()) {
        c.err << "usage: zrv-cli scan [--max N (1..254)] " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    if (maxGiven)
        s.project().flags.NodesToScan = n;
    if (!s.open())
        return s.fail(QStringLiteral("scan"));
    NetworkScan scan(s.link());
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
        if (scan.nodeAddress() != last && scan.nodeAddress() > 0) {
            last = scan.nodeAddress();
            c.err << "scan: node " << last << " of " << scan.maximum() << "\n";
            c.err.flush();
        }
    };
    scan.nodeFound = [&](int address, int version) {
        c.out << NodeListLine(address, version) << "\n";
        c.out.flush();
    };
    const int found = RunNetworkScan(s.link(), scan);
    c.out << "Nodes Found: " << found << "\n";
    if (s.interrupted())
        return s.interruptedExit(QStringLiteral("scan"), QStringLiteral("stopped at node %1 of %2").arg(last).arg(scan.maximum()));
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(scan, "scan", "scan [--max N] [link options]   the nodes 1..N that answer, with their firmware", runScan);

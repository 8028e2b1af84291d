/*
 * Holds what fleet commands share: parsing of --max and the scan that finds nodes. The scan runs
 * on the session's link and reports each node on stderr as it is found. On each change it turns a
 * Ctrl-C into the scan's own cancel request. The scan's cancel flag is registered with the
 * interrupt handler only while this function runs.
 */
#include "cli_fleet.h"

#include "interrupt.h"
#include "network_scan.h"

namespace zrv::cli {

int takeMaximum(CliContext& c, const char* command)
{
    QString max;
    if (!takeOption(c.args, QStringLiteral("--max"), &max))
        return 0;
    bool ok = false;
    const int n = max.toInt(&ok);
    // A non-number, 0 or a value above kMaxNetworkNodes gives -1 so the caller stops; an absent
    // option gives 0.
    if (!ok || n < 1 || n > kMaxNetworkNodes) {
        c.err << "zrv-cli " << command << ": --max \"" << max << "\" is not 1..254\n";
        return -1;
    }
    return n;
}

std::vector<int> scanForFleet(CliSession& s, bool quick, int maximum, bool* interrupted)
{
    CliContext& c = s.context();
    // A positive maximum overwrites the project's NodesToScan; 0 keeps the program setting.
    if (maximum > 0)
        s.project().flags.NodesToScan = maximum;
    NetworkScan scan(s.link());
    scan.setQuick(quick);
    watchCancelFlag(&scan.cancelFlag());
    // Declared after scan, the guard is destroyed before it, so the flag is unregistered on every
    // return while the scan still exists.
    struct Unwatch {
        CancelFlag* flag;
        ~Unwatch() { unwatchCancelFlag(flag); }
    } unwatch{&scan.cancelFlag()};
    // On each change of the scan, a Ctrl-C seen by the interrupt handler becomes the scan's cancel
    // request.
    scan.changed = [&] {
        if (cancelled(interruptFlag()))
            scan.cancelFlag().store(true);
    };
    scan.nodeFound = [&](int address, int version) {
        // Flushed per node so each find shows at once during a long scan.
        c.err << "scan: " << NodeListLine(address, version) << "\n";
        c.err.flush();
    };
    c.err << "scan: " << (quick ? "quick scan" : "scan") << " of nodes 1.." << s.project().flags.NodesToScan << "\n";
    c.err.flush();
    RunNetworkScan(s.link(), scan);
    // The scan reopened a TCP link and changed its node; the commands after it name their nodes.
    *interrupted = s.interrupted();
    // The addresses come from the link's node table after the scan returns, read whether or not it
    // was interrupted.
    const std::vector<int> nodes = s.link().NetworkNodes().presentAddresses();
    c.err << "scan: " << counted(static_cast<qint64>(nodes.size()), "node", "nodes") << " found\n";
    return nodes;
}

} // namespace zrv::cli

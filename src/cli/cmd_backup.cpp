// zrv-cli backup --all: scans the network and reads every node found into its own recovery backup,
// with a manifest of what was saved. A node that fails is recorded and the others go on.
#include "cli_fleet.h"
#include "cli_json.h"
#include "interrupt.h"
#include "network_nodes.h"

#include <QDir>

using namespace zrv;
using namespace zrv::cli;

namespace {

// Runs backup --all. It makes the output folder, scans the network and reads each node found
// through NetworkFleet::BackupNodes. It then records the per-node results in a CSV manifest and
// prints them as lines or JSON.
int runBackup(CliContext& c)
{
    const char* usage = "usage: zrv-cli backup --all --out DIR [--quick] [--max N] [--json] ";
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    const bool all = takeFlag(c.args, QStringLiteral("--all"));
    const bool quick = takeFlag(c.args, QStringLiteral("--quick"));
    const bool json = takeFlag(c.args, QStringLiteral("--json"));
    const int maximum = takeMaximum(c, "backup");
    QString out;
    // --all is a required flag, and --out must be present and non-empty. Because of
    // short-circuiting, out is only checked after takeOption has found it.
    if (maximum < 0 || !all || !takeOption(c.args, QStringLiteral("--out"), &out) || out.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        if (!all)
            c.err << "zrv-cli backup: --all is needed (every node the scan finds is backed up)\n";
        c.err << usage << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    const QString folder = QDir(out).absolutePath();
    // mkpath also creates missing parent folders. Failing here returns 1 before any link is
    // opened.
    if (!QDir().mkpath(folder)) {
        c.err << "zrv-cli backup: cannot make the folder " << QDir::toNativeSeparators(folder) << "\n";
        return 1;
    }
    if (!s.open())
        return s.fail(QStringLiteral("backup"));
    bool interrupted = false;
    const std::vector<int> nodes = scanForFleet(s, quick, maximum, &interrupted);
    if (interrupted)
        return s.interruptedExit(QStringLiteral("backup"), QStringLiteral("during the scan, nothing saved"));
    if (nodes.empty()) {
        c.err << "zrv-cli backup: no node answered the scan; nothing saved\n";
        return 1;
    }

    // One timestamp is taken for the whole run. It goes to BackupNodes and names the manifest, so
    // the two match. The "yyyyMMdd-HHmmss" pattern yields eight date digits, a dash and six time
    // digits.
    const QDateTime when = QDateTime::currentDateTime();
    NetworkFleet fleet(fleetSession(s));
    FleetProgress progress;
    progress.nodeStarted = [&](int index, int count, int node) {
        c.err << "backup: node " << NodeAddressText(node) << " (" << index + 1 << " of " << count << ")\n";
        c.err.flush();
    };
    const std::vector<NodeBackupResult> results =
        fleet.BackupNodes(nodes, folder, when, interruptFlag(), progress);
    const QString manifest =
        QDir(folder).absoluteFilePath(QStringLiteral("manifest-%1.csv").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString error;
    // The manifest is written even after an interruption or failed nodes. A write failure is
    // reported but does not stop the listing; it forces exit 1 and leaves the JSON manifest path
    // empty.
    const bool manifestWritten = WriteBackupManifest(manifest, results, &error);
    if (!manifestWritten)
        c.err << "zrv-cli backup: the manifest was not written: " << error << "\n";

    // saved is compared with nodes.size(), not results.size(), so a node that has no result also
    // counts as not saved.
    int saved = 0;
    for (const NodeBackupResult& r : results)
        saved += r.saved ? 1 : 0;
    if (json) {
        printJson(c.out, BackupJson(results, folder, manifestWritten ? manifest : QString()));
    } else {
        // Each line holds the address, the firmware or "-", the file path or "-" when not saved,
        // and the result text.
        for (const NodeBackupResult& r : results)
            c.out << "Node " << NodeAddressText(r.node) << "\t" << (r.firmware.isEmpty() ? QStringLiteral("-") : r.firmware)
                  << "\t" << (r.saved ? QDir::toNativeSeparators(r.file) : QStringLiteral("-")) << "\t" << r.result << "\n";
        if (manifestWritten)
            c.out << "Manifest: " << QDir::toNativeSeparators(manifest) << "\n";
    }
    c.err << "backup: " << saved << " of " << nodes.size() << " nodes saved\n";
    // The interruption is checked only after the manifest and listing, so the partial results are
    // still recorded.
    if (s.interrupted())
        return s.interruptedExit(QStringLiteral("backup"), QStringLiteral("%1 of %2 nodes saved").arg(saved).arg(nodes.size()));
    // For example, 3 scanned and 3 saved with a manifest gives 0, while 3 scanned and 2 saved
    // gives 1.
    return saved == static_cast<int>(nodes.size()) && manifestWritten ? 0 : 1;
}

} // namespace

ZRV_CLI_COMMAND(backup, "backup",
                "backup --all --out DIR [--quick] [--max N] [--json] [link options]   every node the scan finds into "
                "DIR/node-NNN-DATE.ZRVB, with a manifest (exit 0 all saved, 1 some failed)",
                runBackup);

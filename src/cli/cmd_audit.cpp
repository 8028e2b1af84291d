// zrv-cli audit: every node of the network against one reference parameter file, or against its own
// latest backup in a folder; one line per difference and a summary per node. Exit 0 no drift,
// 1 drift, 2 error.
#include "cli_files.h"
#include "cli_fleet.h"
#include "cli_json.h"
#include "interrupt.h"
#include "network_nodes.h"
#include "parameter_file_commands.h"
#include "report_output.h"

#include <QDir>
#include <QFileInfo>

using namespace zrv;
using namespace zrv::cli;

namespace {

// Runs the audit command. It checks the options, scans the network and has
// NetworkFleet::AuditNodes compare each node that answered with either one reference file or the
// newest backup in a folder. It then prints tab-separated rows or JSON and can export a report.
// The CliSession carries the link from parseOptions through open, the scan and the audit, and the
// link is closed before any output is produced.
int runAudit(CliContext& c)
{
    const char* usage = "usage: zrv-cli audit --reference FILE | --against DIR [--quick] [--max N] "
                        "[--out REPORT.html|.pdf|.csv] [--json] ";
    CliSession s(c);
    // Link options are parsed before the command's own flags are taken from c.args; a parse
    // failure returns 2.
    if (!s.parseOptions())
        return 2;
    const bool quick = takeFlag(c.args, QStringLiteral("--quick"));
    const bool json = takeFlag(c.args, QStringLiteral("--json"));
    const int maximum = takeMaximum(c, "audit");
    QString reference, against, out;
    takeOption(c.args, QStringLiteral("--reference"), &reference);
    takeOption(c.args, QStringLiteral("--against"), &against);
    takeOption(c.args, QStringLiteral("--out"), &out);
    // Exactly one of --reference and --against must be set: isEmpty() == isEmpty() is true when
    // both or neither are given. Any argument still left in c.args, or a negative --max, is also a
    // usage error.
    if (maximum < 0 || reference.isEmpty() == against.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        // Only the both-given case gets its own message; the neither-given case shows just the
        // usage.
        if (!reference.isEmpty() && !against.isEmpty())
            c.err << "zrv-cli audit: --reference and --against do not go together\n";
        c.err << usage << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    std::optional<report::ReportFormat> format;
    // The report format is settled from the --out extension before the link is opened, so a wrong
    // extension fails without a scan.
    if (!out.isEmpty()) {
        format = report::reportFormatForFile(out);
        if (!format) {
            c.err << "zrv-cli audit: the extension of \"" << out << "\" names no report format (.html, .pdf, .csv ...)\n";
            return 2;
        }
    }
    if (!reference.isEmpty() && !checkInputFile(c.err, "audit", reference))
        return 2;
    if (!against.isEmpty() && !QFileInfo(against).isDir()) {
        c.err << "zrv-cli audit: the backup folder " << against << " does not exist\n";
        return 2;
    }
    // Paths are made absolute here, against the current directory. againstText is the readable
    // description used in the JSON and in the report.
    const QString referencePath = reference.isEmpty() ? QString() : QFileInfo(reference).absoluteFilePath();
    const QString folder = against.isEmpty() ? QString() : QDir(against).absolutePath();
    const QString againstText = referencePath.isEmpty()
        ? QStringLiteral("the latest backup of each node in %1").arg(QDir::toNativeSeparators(folder))
        : QDir::toNativeSeparators(referencePath);

    if (!s.open())
        return s.fail(QStringLiteral("audit"), 2);
    bool interrupted = false;
    // interrupted is set when the scan is cut short, and then no node is audited.
    const std::vector<int> nodes = scanForFleet(s, quick, maximum, &interrupted);
    if (interrupted)
        return s.interruptedExit(QStringLiteral("audit"), QStringLiteral("during the scan, nothing audited"));
    // An empty scan returns 2, not the no-drift code 0, so a silent network never passes as clean.
    if (nodes.empty()) {
        c.err << "zrv-cli audit: no node answered the scan; nothing audited\n";
        return 2;
    }
    NetworkFleet fleet(fleetSession(s));
    FleetProgress progress;
    // Progress goes to stderr and is flushed per node, so stdout holds only the results. index is
    // zero-based: the first of three nodes shows "(1 of 3)".
    progress.nodeStarted = [&](int index, int count, int node) {
        c.err << "audit: node " << NodeAddressText(node) << " (" << index + 1 << " of " << count << ")\n";
        c.err.flush();
    };
    const std::vector<NetworkFleet::NodeAudit> audits =
        fleet.AuditNodes(nodes, referencePath, folder, interruptFlag(), progress);
    // audits may hold fewer entries than nodes after an interruption, which the "%1 of %2" message
    // reports.
    if (s.interrupted())
        return s.interruptedExit(QStringLiteral("audit"), QStringLiteral("%1 of %2 nodes audited").arg(audits.size()).arg(nodes.size()));
    // Done with the starters: the report is written offline.
    s.link().Close_Communications();

    if (json) {
        printJson(c.out, AuditJson(audits, againstText));
    } else {
        // One row per difference across all nodes, then a blank line and one summary line per
        // node; a node without differences shows only its summary.
        c.out << "Node\tNo.\tParameter\tReference\tZRV Setting\n";
        for (const NetworkFleet::NodeAudit& a : audits)
            for (const NetworkFleet::Difference& d : a.differences)
                c.out << NodeAddressText(a.node) << '\t' << d.number << '\t' << d.parameter << '\t' << d.reference << '\t'
                      << d.starter << '\n';
        c.out << "\n";
        for (const NetworkFleet::NodeAudit& a : audits)
            c.out << AuditSummaryLine(a) << "\n";
    }
    // The exit code comes from the audits alone. It is returned unchanged unless the report step
    // below fails.
    const int code = AuditExitCode(audits);
    if (format) {
        report::ReportOutput output(s.prompter());
        const QString path = QDir::current().absoluteFilePath(out);
        // An existing report is replaced only on a Yes answer; any other answer returns 2 and
        // exportTo is never called.
        if (QFileInfo::exists(path)
            && s.prompter().message(MsgKind::Confirmation, msg::replaceQuestion(path), mbYes | mbNo) != mbYes) {
            s.fail(QStringLiteral("audit"));
            return 2;
        }
        if (!output.exportTo(AuditReport(audits, againstText), *format, path))
            return 2;
        c.err << "audit: report written to " << QDir::toNativeSeparators(path) << "\n";
    }
    return code;
}

} // namespace

ZRV_CLI_COMMAND_WITH_FONTS(audit, "audit",
                           "audit --reference FILE | --against DIR [--quick] [--max N] [--out REPORT.html|.pdf|.csv] "
                           "[--json] [link options]   every node against a file or its latest backup (exit 0 no "
                           "drift, 1 drift, 2 error)",
                           runAudit);

#pragma once
// Work on every node of a scanned network: back each one up into a folder with a manifest, and
// audit each one against a reference parameter file or against its own latest backup. One node
// that fails is recorded and the others go on. zrv-cli and the desktop program's network
// windows run the same calls; the windows only show the results.
#include "identification.h"
#include "prompter.h"
#include "report_model.h"
#include "serial_setup.h"
#include "transfer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace zrv {

// What a run over the network works with: the session's project, link, identification and
// transfer. The project comes back as it was after every node.
struct FleetSession {
    Project& project;
    Prompter& prompter;
    TSerialSetup& link;
    ModelSelection& selection;
    ParameterTransfer& transfer;
};

// "node-007-20261214-093000.ZRVB": node, date and time of the run.
QString NodeBackupFileName(int node, const QDateTime& when);
// The newest backup of a node in a folder (by the date in its name), empty when there is none.
QString LatestNodeBackup(const QString& folder, int node);

struct NodeBackupResult {
    int node = 0;
    QString firmware; // "7.46", empty when the starter was not identified
    QString file;     // absolute path, empty when nothing was saved
    QString sha256;   // of the file as written
    QString result;   // "saved", or why not
    bool saved = false;
};

// The failure of one node, as the manifest and the tables say it.
struct FleetProgress {
    // Before each node: its position (0-based), the count and the node address.
    std::function<void(int index, int count, int node)> nodeStarted;
};

class NetworkFleet {
public:
    explicit NetworkFleet(const FleetSession& session) : m_s(session) {}

    // Reads the node's parameters (identification, the starter's firmware, every parameter) into
    // folder/NodeBackupFileName(node, when) as a recovery backup.
    NodeBackupResult BackupNode(int node, const QString& folder, const QDateTime& when);
    // Every node in turn; stops early only when cancel is set (the rest is not recorded).
    std::vector<NodeBackupResult> BackupNodes(const std::vector<int>& nodes, const QString& folder,
                                              const QDateTime& when, const CancelFlag* cancel,
                                              const FleetProgress& progress = {});

    // One line per parameter the starter holds differently from the reference.
    struct Difference {
        QString number;    // "F123"
        QString parameter; // its title
        QString reference; // value text with units of the reference file
        QString starter;   // the starter's
    };
    struct NodeAudit {
        int node = 0;
        QString reference; // the file compared with
        QString firmware;  // the starter's version text
        std::vector<Difference> differences;
        bool audited = false; // false: error says why
        QString error;
    };
    // The starter at `node` against the parameter file `reference`. A starter whose firmware is
    // not the file's is reported as one difference ("Firmware") without its parameters: the two
    // catalogues do not line up.
    NodeAudit AuditNode(int node, const QString& reference);
    // Every node against one file (referenceFile), or each against its latest backup in
    // backupFolder (one of the two is empty).
    std::vector<NodeAudit> AuditNodes(const std::vector<int>& nodes, const QString& referenceFile,
                                      const QString& backupFolder, const CancelFlag* cancel,
                                      const FleetProgress& progress = {});

private:
    // The reason a node failed: the communication error recorded, else what.
    QString failureText(const QString& what) const;

    FleetSession m_s;
    QString m_lastCommError;
};

// The manifest: "node,firmware,file,sha256,result" and one line per node (CSV, quoted where
// needed). Written through a save file; false and *error when it could not be.
QString BackupManifestText(const std::vector<NodeBackupResult>& results);
bool WriteBackupManifest(const QString& path, const std::vector<NodeBackupResult>& results, QString* error);

// Exit states of an audit: 0 no drift, 1 drift, 2 a node could not be audited.
int AuditExitCode(const std::vector<NetworkFleet::NodeAudit>& audits);
// "Node 007: 2 differences" / "Node 005: no differences" / "Node 009: not audited: ...".
QString AuditSummaryLine(const NetworkFleet::NodeAudit& audit);

// The audit as a report: title "Network Audit", one table of differences (node, parameter,
// reference, starter) and a summary table per node.
report::Report AuditReport(const std::vector<NetworkFleet::NodeAudit>& audits, const QString& against,
                           const QDateTime& printedAt = QDateTime::currentDateTime());

// The same for scripts.
QJsonObject BackupJson(const std::vector<NodeBackupResult>& results, const QString& folder, const QString& manifest);
QJsonObject AuditJson(const std::vector<NetworkFleet::NodeAudit>& audits, const QString& against);

} // namespace zrv

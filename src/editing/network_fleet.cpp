/*
 * Backs up and audits starters on a network one node at a time, then turns the results into a CSV
 * manifest, a report, JSON and an exit code. Each per-node method sets up three scopes in order: a
 * recorder that keeps the node's last communication error for failure texts, a switch that hides
 * the scan-results window, and a NodeScope that snapshots the project and sets the node address.
 * Their destructors run in reverse order. A backup identifies the starter, reads its parameters
 * and writes a timestamped file with its SHA-256. An audit loads a reference file as the project,
 * reads the starter and lists the rows whose value texts differ.
 */
#include "network_fleet.h"

#include "csv_cell.h"
#include "modbus_link.h"
#include "network_nodes.h"
#include "parameter_file.h"
#include "transfer_commands.h"
#include "value_presentation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>

namespace zrv {

namespace {

// Records the text of every communication error of a node; the answer stays the session's.
class RecordingErrorHandler : public CommErrorHandler {
public:
    // The link's current handler is saved before this one replaces it, so the destructor can put
    // that handler back.
    RecordingErrorHandler(ModbusLink& link, QString& last) : m_link(link), m_last(last), m_previous(link.errorHandler())
    {
        m_link.setErrorHandler(this);
    }
    ~RecordingErrorHandler() override { m_link.setErrorHandler(m_previous); }
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) override
    {
        // The text is kept whatever the previous handler answers; with no previous handler, every
        // error answers meaAbort.
        m_last = text;
        return m_previous ? m_previous->communicationError(text, allowIgnore) : meaAbort;
    }

private:
    ModbusLink& m_link;
    QString& m_last;
    CommErrorHandler* m_previous;
};

// The project and the node address as they were before a node was worked on.
class NodeScope {
public:
    // The snapshot and the old address are taken before the address changes. The node is narrowed
    // to 8 bits, so a value above 255 wraps.
    NodeScope(FleetSession& s, int node) : m_s(s), m_snapshot(s.project), m_node(s.link.NodeAddress())
    {
        s.link.setNodeAddress(static_cast<std::uint8_t>(node));
    }
    ~NodeScope()
    {
        // The project comes back first, then the node address.
        m_snapshot.restore(m_s.project);
        m_s.link.setNodeAddress(m_node);
    }

private:
    FleetSession& m_s;
    ProjectSnapshot m_snapshot;
    std::uint8_t m_node;
};

// No scan-results window for each node of a run: the run's own table says what was found.
class ScanResultsOff {
public:
    explicit ScanResultsOff(Project& project) : m_project(project), m_was(project.flags.ShowScanResults)
    {
        m_project.flags.ShowScanResults = false;
    }
    ~ScanResultsOff() { m_project.flags.ShowScanResults = m_was; }

private:
    Project& m_project;
    bool m_was;
};

// Returns an empty string when the file cannot be opened; otherwise 64 lowercase hex characters.
QString sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

QString csvField(const QString& text)
{
    return CsvCell(text);
}

} // namespace

QString NodeBackupFileName(int node, const QDateTime& when)
{
    // The stamp yyyyMMdd-HHmmss has a fixed width, so these names sort in time order as plain
    // text, which LatestNodeBackup relies on.
    return QStringLiteral("node-%1-%2.ZRVB").arg(NodeAddressText(node), when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString LatestNodeBackup(const QString& folder, int node)
{
    const QDir dir(folder);
    // Matches, without regard to case, only names of the shape NodeBackupFileName makes for this
    // node; capture 1 is the stamp.
    const QRegularExpression pattern(QStringLiteral("^node-%1-(\\d{8}-\\d{6})\\.ZRVB$").arg(NodeAddressText(node)),
                                     QRegularExpression::CaseInsensitiveOption);
    QString best, bestStamp;
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(name);
        // Fixed-width stamps compare as strings in time order. The empty starting stamp lets the
        // first match win, and the result stays empty when no file matches.
        if (m.hasMatch() && m.captured(1) > bestStamp) {
            bestStamp = m.captured(1);
            best = dir.absoluteFilePath(name);
        }
    }
    return best;
}

QString NetworkFleet::failureText(const QString& what) const
{
    // For example, "read failed" plus a recorded error text gives "read failed: <text>"; with
    // nothing recorded, only what is returned.
    return m_lastCommError.isEmpty() ? what : what + QStringLiteral(": ") + m_lastCommError;
}

NodeBackupResult NetworkFleet::BackupNode(int node, const QString& folder, const QDateTime& when)
{
    NodeBackupResult out;
    out.node = node;
    // Cleared so that an error from an earlier node is not reported against this one.
    m_lastCommError.clear();
    RecordingErrorHandler recorder(m_s.link.link(), m_lastCommError);
    const ScanResultsOff quietScan(m_s.project);
    NodeScope scope(m_s, node);
    if (!m_s.selection.scandriveprocedure(1)) {
        out.result = failureText(QStringLiteral("not identified"));
        return out;
    }
    // Set before the read, so a failed read still reports the starter's firmware.
    out.firmware = m_s.selection.identifiedVersionText();
    // The read of "Read from ZRV": the project takes the starter's firmware, then every parameter.
    TransferHooks hooks;
    TransferCommands commands(m_s.transfer, hooks);
    if (!commands.ReadNodeParameters()) {
        out.result = failureText(QStringLiteral("read failed"));
        return out;
    }
    const QString path = QDir(folder).absoluteFilePath(NodeBackupFileName(node, when));
    // A write failure gives no communication error text, only the path.
    if (!WriteParameterFileContents(m_s.project, m_s.prompter, path, false)) {
        out.result = QStringLiteral("not written: %1").arg(QDir::toNativeSeparators(path));
        return out;
    }
    out.file = path;
    // Hashes the file as written; the hash is empty if the file cannot be reopened.
    out.sha256 = sha256Of(path);
    out.result = QStringLiteral("saved");
    out.saved = true;
    return out;
}

std::vector<NodeBackupResult> NetworkFleet::BackupNodes(const std::vector<int>& nodes, const QString& folder,
                                                        const QDateTime& when, const CancelFlag* cancel,
                                                        const FleetProgress& progress)
{
    std::vector<NodeBackupResult> out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (cancelled(cancel))
            break;
        if (progress.nodeStarted)
            progress.nodeStarted(static_cast<int>(i), static_cast<int>(nodes.size()), nodes[i]);
        // Every node visited gets a result, failures included. Progress is told the index, the
        // total and the node address before the node starts.
        out.push_back(BackupNode(nodes[i], folder, when));
    }
    return out;
}

NetworkFleet::NodeAudit NetworkFleet::AuditNode(int node, const QString& reference)
{
    NodeAudit out;
    out.node = node;
    // Set first, so even a failed audit reports which reference it used.
    out.reference = reference;
    m_lastCommError.clear();
    RecordingErrorHandler recorder(m_s.link.link(), m_lastCommError);
    const ScanResultsOff quietScan(m_s.project);
    NodeScope scope(m_s, node);
    Project& project = m_s.project;

    // The reference becomes the project, as "Compare file to ZRV" opens it.
    QStringList lines;
    // Loaded after NodeScope took its snapshot, so replacing the project with the reference is
    // undone when the node is finished.
    if (!LoadParameterFileLines(m_s.prompter, reference, lines)) {
        out.error = QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(reference));
        return out;
    }
    ParameterFileReader reader(project, m_s.prompter);
    int firmwareRow = 0, modelPosition = 0;
    // The first pass fills reader.info(), whose firmware and model are checked and installed by
    // ApplyFileSelection. Only then does the second pass read the values into the matching
    // catalogue.
    if (!reader.readLines(lines, 0)
        || !CheckFileSelection(project, m_s.prompter, reader.info(), &firmwareRow, &modelPosition)) {
        out.error = QStringLiteral("%1 is not a parameter file this program reads").arg(QDir::toNativeSeparators(reference));
        return out;
    }
    ApplyFileSelection(project, firmwareRow, modelPosition, reader.info().flashNumber, reader.info().modelNumber);
    if (!reader.readLines(lines, 1)) {
        out.error = QStringLiteral("%1 is not a parameter file this program reads").arg(QDir::toNativeSeparators(reference));
        return out;
    }
    TakeOverFileValues(project);

    if (!m_s.selection.scandriveprocedure(1)) {
        out.error = failureText(QStringLiteral("not identified"));
        return out;
    }
    out.firmware = m_s.selection.identifiedVersionText();
    // A firmware mismatch counts as audited, with one "Firmware" difference and no parameter
    // comparison, so it yields exit code 1, not 2. ForceStandardFirmware skips this check.
    if (!project.flags.ForceStandardFirmware && m_s.selection.identifiedFlashNumber() != project.state.FlashNumber) {
        // The row may be null, in which case the reference column is empty.
        const FLASH_REC* fw = project.firmware.row(project.state.FirmwareIndex);
        out.differences.push_back({QStringLiteral("Firmware"), QStringLiteral("Firmware Version"),
                                   fw ? fw->FlashVersionDisplay : QString(), out.firmware});
        out.audited = true;
        return out;
    }
    if (!m_s.transfer.ReadAllParameters(project.state.ControlModeColumn)) {
        out.error = failureText(QStringLiteral("read failed"));
        return out;
    }
    // The rows the comparison view lists; a row differs when its value texts differ.
    const ParameterTable& t = project.parameters;
    // Only rows read in this pass are compared. Rows with bit 1 of APPLICATION_ID clear,
    // continuation rows and monitor-only rows are skipped.
    for (int n : m_s.transfer.ReadList()) {
        const PRM_REC* r = t.row(n);
        if (!r->APPLICATION_ID.test(1) || r->IsContinuation || r->MONITOR_ONLY)
            continue;
        const parameter_info work = ParameterInfo(t, n, pvsWorking);
        const parameter_info read = ParameterInfo(t, n, pvsRead);
        // The texts are compared without units; units are added only to the listed values.
        if (work.Prm_Value == read.Prm_Value)
            continue;
        // For example, a working "100" and a read "90" with unit " Amps" list "100 Amps" against
        // "90 Amps".
        out.differences.push_back(
            {work.Prm_Number, work.Prm_Title, work.Prm_Value + work.Prm_Unit_wSp, read.Prm_Value + read.Prm_Unit_wSp});
    }
    out.audited = true;
    return out;
}

std::vector<NetworkFleet::NodeAudit> NetworkFleet::AuditNodes(const std::vector<int>& nodes, const QString& referenceFile,
                                                              const QString& backupFolder, const CancelFlag* cancel,
                                                              const FleetProgress& progress)
{
    std::vector<NodeAudit> out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (cancelled(cancel))
            break;
        const int node = nodes[i];
        if (progress.nodeStarted)
            progress.nodeStarted(static_cast<int>(i), static_cast<int>(nodes.size()), node);
        // A reference file, when given, is used for every node and the backup folder is ignored.
        // Otherwise each node is compared with its own latest backup.
        if (!referenceFile.isEmpty()) {
            out.push_back(AuditNode(node, referenceFile));
            continue;
        }
        const QString latest = LatestNodeBackup(backupFolder, node);
        // A node with no backup gets an unaudited entry carrying the error, which makes
        // AuditExitCode return 2.
        if (latest.isEmpty()) {
            NodeAudit a;
            a.node = node;
            a.error = QStringLiteral("no backup of node %1 in %2")
                          .arg(NodeAddressText(node), QDir::toNativeSeparators(QDir(backupFolder).absolutePath()));
            out.push_back(a);
            continue;
        }
        out.push_back(AuditNode(node, latest));
    }
    return out;
}

QString BackupManifestText(const std::vector<NodeBackupResult>& results)
{
    // Lines end in CR LF. The node text and hash are written unquoted, and the file is reduced to
    // its name.
    QString text = QStringLiteral("node,firmware,file,sha256,result\r\n");
    for (const NodeBackupResult& r : results)
        text += QStringList{NodeAddressText(r.node), csvField(r.firmware), csvField(QFileInfo(r.file).fileName()),
                            r.sha256, csvField(r.result)}
                    .join(u',')
            + QStringLiteral("\r\n");
    return text;
}

bool WriteBackupManifest(const QString& path, const std::vector<NodeBackupResult>& results, QString* error)
{
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier manifest
    // in place. error may be null.
    if (!f.open(QIODevice::WriteOnly) || f.write(BackupManifestText(results).toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

int AuditExitCode(const std::vector<NetworkFleet::NodeAudit>& audits)
{
    // Returns 0 when every node was audited with no differences, 1 when some differ, and 2 as soon
    // as any node was not audited, even after differences were found.
    int code = 0;
    for (const NetworkFleet::NodeAudit& a : audits) {
        if (!a.audited)
            return 2;
        if (!a.differences.empty())
            code = 1;
    }
    return code;
}

QString AuditSummaryLine(const NetworkFleet::NodeAudit& a)
{
    const QString node = QStringLiteral("Node ") + NodeAddressText(a.node) + QStringLiteral(": ");
    if (!a.audited)
        return node + QStringLiteral("not audited: ") + a.error;
    if (a.differences.empty())
        return node + QStringLiteral("no differences");
    return node + (a.differences.size() == 1 ? QStringLiteral("1 difference")
                                             : QStringLiteral("%1 differences").arg(a.differences.size()));
}

report::Report AuditReport(const std::vector<NetworkFleet::NodeAudit>& audits, const QString& against,
                           const QDateTime& printedAt)
{
    using namespace report;
    Report r;
    r.title = QStringLiteral("Network Audit");
    r.printedAt = printedAt;
    r.footerText = ReportFooterText();
    ReportFieldGroup& g = r.addTitleGroup(QStringLiteral("Audit"), QStringLiteral("Compared with:"));
    g.addField(QStringLiteral("Against"), QString(), RichText::plain(against));

    ReportTable& summary = r.addTable(QStringLiteral("Summary"), QStringLiteral("Nodes"));
    summary.addColumn(QStringLiteral("node"), QStringLiteral("Node"), 0.6);
    summary.addColumn(QStringLiteral("firmware"), QStringLiteral("Firmware"), 0.8);
    summary.addColumn(QStringLiteral("result"), QStringLiteral("Result"), 4);
    for (const NetworkFleet::NodeAudit& a : audits) {
        ReportLine& line = summary.addLine();
        line.set(QStringLiteral("node"), RichText::plain(NodeAddressText(a.node)));
        line.set(QStringLiteral("firmware"), RichText::plain(a.firmware));
        // 10 characters is "Node " (5), a three-character node text such as "007" (3) and ": "
        // (2).
        const QString text = AuditSummaryLine(a).mid(10); // without "Node 007: "
        // Only a clean audit stays plain. An unaudited node or any difference is shown in bold
        // red, with the text HTML-escaped first.
        line.set(QStringLiteral("result"), a.audited && a.differences.empty()
                                               ? RichText::plain(text)
                                               : RichText::markup(QStringLiteral("<FONT COLOR=\"#FF0000\"><b>%1</b></FONT>")
                                                                      .arg(text.toHtmlEscaped())));
    }

    ReportTable& t = r.addTable(QStringLiteral("Differences"), QStringLiteral("Differences"));
    t.addColumn(QStringLiteral("node"), QStringLiteral("Node"), 0.6);
    t.addColumn(QStringLiteral("number"), QStringLiteral("No."), 0.6);
    t.addColumn(QStringLiteral("parameter"), QStringLiteral("Parameter"), 2.8);
    t.addColumn(QStringLiteral("reference"), QStringLiteral("Reference"), 1.6);
    t.addColumn(QStringLiteral("starter"), QStringLiteral("ZRV Setting"), 1.6);
    // One line per difference, grouped by node in the order the audits were run.
    for (const NetworkFleet::NodeAudit& a : audits)
        for (const NetworkFleet::Difference& d : a.differences) {
            ReportLine& line = t.addLine();
            line.set(QStringLiteral("node"), RichText::plain(NodeAddressText(a.node)));
            line.set(QStringLiteral("number"), RichText::plain(d.number));
            line.set(QStringLiteral("parameter"), RichText::plain(d.parameter));
            line.set(QStringLiteral("reference"), RichText::plain(d.reference));
            line.set(QStringLiteral("starter"), RichText::plain(d.starter));
        }
    return r;
}

QJsonObject BackupJson(const std::vector<NodeBackupResult>& results, const QString& folder, const QString& manifest)
{
    QJsonArray nodes;
    int saved = 0;
    for (const NodeBackupResult& r : results) {
        // failed is the total minus saved, so any result not marked saved counts as failed.
        saved += r.saved ? 1 : 0;
        nodes.append(QJsonObject{{QStringLiteral("node"), r.node},
                                 {QStringLiteral("firmware"), r.firmware},
                                 {QStringLiteral("file"), r.file},
                                 {QStringLiteral("sha256"), r.sha256},
                                 {QStringLiteral("result"), r.result},
                                 {QStringLiteral("saved"), r.saved}});
    }
    return QJsonObject{{QStringLiteral("folder"), folder},
                       {QStringLiteral("manifest"), manifest},
                       {QStringLiteral("nodes"), nodes},
                       {QStringLiteral("saved"), saved},
                       {QStringLiteral("failed"), static_cast<int>(results.size()) - saved}};
}

QJsonObject AuditJson(const std::vector<NetworkFleet::NodeAudit>& audits, const QString& against)
{
    QJsonArray nodes;
    for (const NetworkFleet::NodeAudit& a : audits) {
        QJsonArray diffs;
        for (const NetworkFleet::Difference& d : a.differences)
            diffs.append(QJsonObject{{QStringLiteral("number"), d.number},
                                     {QStringLiteral("parameter"), d.parameter},
                                     {QStringLiteral("reference"), d.reference},
                                     {QStringLiteral("starter"), d.starter}});
        QJsonObject o{{QStringLiteral("node"), a.node},
                      {QStringLiteral("reference"), a.reference},
                      {QStringLiteral("firmware"), a.firmware},
                      {QStringLiteral("audited"), a.audited},
                      {QStringLiteral("differences"), diffs}};
        // The error key appears only for unaudited nodes.
        if (!a.audited)
            o.insert(QStringLiteral("error"), a.error);
        nodes.append(o);
    }
    return QJsonObject{{QStringLiteral("against"), against},
                       {QStringLiteral("nodes"), nodes},
                       {QStringLiteral("exit"), AuditExitCode(audits)}};
}

} // namespace zrv

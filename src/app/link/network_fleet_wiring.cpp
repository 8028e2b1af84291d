/*
 * Runs backups and audits over every node of the last network scan and shows the results.
 * NetworkFleetWiring::install hooks the tree and scan windows to a shared Context. The Context
 * checks that the link is online and that a scan found nodes, then asks for a folder or a
 * reference file. It then opens a NetworkFleetWindow and runs NetworkFleet under a busy scope,
 * with an aborting error handler in place. The window moves through begin, then nodeStarted for
 * each node, then showBackup or showAudit, which fill the table and call finished. Abort sets both
 * the window's cancel flag and the transfer's abort flag, and the run clears the transfer flag
 * afterwards.
 */
#include "network_fleet_wiring.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "link_wiring.h"
#include "main_window.h"
#include "modbus_link.h"
#include "network_nodes.h"
#include "report_output.h"
#include "report_print.h"
#include "scan_windows.h"
#include "ui_helpers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zrv {

namespace {

const QString kOffline = QStringLiteral("You are currently offline, please go online to work on the network nodes.");
const QString kNoNodes = QStringLiteral("No node has been found: please scan the network first.");
const QString kAuditQuestion = QStringLiteral(
    "Compare every node with one parameter file?\r\rYes: every node with the file you pick (starters that should be "
    "set alike).\rNo: every node with its own latest backup in a folder you pick (what changed since).");

// During a run over the network a failed node is recorded and the run goes on: no error window
// for each one.
class AbortingErrorHandler : public CommErrorHandler {
public:
    // Every error, whatever its text, is answered with abort, so the node under way stops and no
    // question is asked.
    TVexModbus_ErrorEventAction communicationError(const QString&, bool) override { return meaAbort; }
};

// Installs the aborting handler for its own lifetime and then puts back whatever handler was there
// before, even a null one. The main window's error handling therefore returns when the run's scope
// ends, on any way out of that scope.
class ErrorHandlerScope {
public:
    explicit ErrorHandlerScope(ModbusLink& link) : m_link(link), m_previous(link.errorHandler())
    {
        m_link.setErrorHandler(&m_handler);
    }
    ~ErrorHandlerScope() { m_link.setErrorHandler(m_previous); }

private:
    ModbusLink& m_link;
    CommErrorHandler* m_previous;
    AbortingErrorHandler m_handler;
};

// Builds a read-only cell. With bad set it is drawn bold in dark red; this marks a failed backup,
// a node that was not audited and a starter value that differs.
QTableWidgetItem* cell(const QString& text, bool bad = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (bad) {
        item->setForeground(QColor(0xC0, 0x10, 0x10));
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

} // namespace

// Kind decides the object name, the title and the starting width: 760 for a backup, 860 for an
// audit. Preview and Export stay hidden until showAudit, and Close stays disabled until finished.
NetworkFleetWindow::NetworkFleetWindow(Kind kind, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_prompter(prompter)
{
    setObjectName(kind == Kind::Backup ? QStringLiteral("NetworkBackup") : QStringLiteral("NetworkAudit"));
    setWindowTitle(kind == Kind::Backup ? QStringLiteral("Back up all nodes") : QStringLiteral("Network Audit"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("FleetTable"));
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    if (kind == Kind::Backup)
        m_table->setHorizontalHeaderLabels({});
    m_abort = hintedButton(QStringLiteral("&Abort"), QStringLiteral("Stop after the node under way"), this, 96);
    m_preview = hintedButton(QStringLiteral("&Preview"), QStringLiteral("Show the audit as a report"), this, 96);
    m_export = hintedButton(QStringLiteral("&Export..."), QStringLiteral("Save the audit report (PDF, HTML, CSV ...)"), this, 96);
    m_close = hintedButton(QStringLiteral("&Close"), QStringLiteral("Close window"), this, 96);
    m_preview->hide();
    m_export->hide();
    m_close->setEnabled(false);
    // Abort sets the cancel flag handed to the run and, when setTransferAbort supplied one, the
    // transfer's abort flag. The button is then disabled, so one press is enough, and the status
    // text gains a note.
    connect(m_abort, &QPushButton::clicked, this, [this] {
        m_cancel.store(true);
        if (m_transferAbort)
            m_transferAbort->store(true);
        m_abort->setEnabled(false);
        m_status->setText(m_status->text() + QStringLiteral(" Stopping..."));
    });
    connect(m_close, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { showReportPreview(m_report, this); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.caption = QStringLiteral("Export audit report");
        request.fileName = QStringLiteral("ZRV Network Audit.pdf");
        request.filter = QStringLiteral("PDF (*.pdf);;HTML (*.html);;CSV (*.csv);;Spreadsheet (*.xlsx);;RTF (*.rtf)");
        // An empty path means the dialog was cancelled. The format follows the file's extension,
        // and an extension with no matching format is reported rather than guessed.
        const QString path = m_prompter.saveFileName(request);
        if (path.isEmpty())
            return;
        const std::optional<report::ReportFormat> format = report::reportFormatForFile(path);
        if (!format) {
            m_prompter.warning(QStringLiteral("The extension of \"%1\" names no report format.").arg(QDir::toNativeSeparators(path)));
            return;
        }
        report::ReportOutput(m_prompter).exportTo(m_report, *format, path);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    buttons->addWidget(m_abort);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_status);
    v->addWidget(m_progress);
    v->addWidget(m_table, 1);
    v->addLayout(buttons);
    fitOnScreen(this, QSize(kind == Kind::Backup ? 760 : 860, 460));
}

// The range is at least 1, so a run of zero nodes still has a valid bar; the cancel flag is reset
// for each new run.
void NetworkFleetWindow::begin(int nodes)
{
    m_running = true;
    m_cancel.store(false);
    m_progress->setRange(0, std::max(1, nodes));
    m_progress->setValue(0);
    m_status->setText(QStringLiteral("%1 nodes to go.").arg(nodes));
}

// index counts from 0, so with 3 nodes the second one sets the bar to 1 and reads "(2 of 3)".
// processEvents lets the window repaint and lets an Abort click arrive while the run holds the
// event loop.
void NetworkFleetWindow::nodeStarted(int index, int count, int node)
{
    m_progress->setValue(index);
    m_status->setText(QStringLiteral("%1 node %2 (%3 of %4)...")
                          .arg(m_kind == Kind::Backup ? QStringLiteral("Backing up") : QStringLiteral("Auditing"),
                               NodeAddressText(node))
                          .arg(index + 1)
                          .arg(count));
    QApplication::processEvents();
}

// Ends a run: the bar is filled, Abort is hidden, and Close becomes enabled and default. Columns
// are sized here, after the rows are filled, which is why showBackup and showAudit call this last.
void NetworkFleetWindow::finished()
{
    m_running = false;
    m_progress->setValue(m_progress->maximum());
    m_abort->hide();
    m_close->setEnabled(true);
    m_close->setDefault(true);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
}

// Builds one row per result and counts the saved ones: 5 results with 4 saved read "4 of 5 nodes
// saved.". The manifest is named only when one is given, and a run stopped by Abort says so.
void NetworkFleetWindow::showBackup(const std::vector<NodeBackupResult>& results, const QString& manifest)
{
    m_table->clear();
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Node"), QStringLiteral("Firmware"), QStringLiteral("File"),
                                        QStringLiteral("Result")});
    m_table->setRowCount(static_cast<int>(results.size()));
    int saved = 0;
    for (int i = 0; i < static_cast<int>(results.size()); ++i) {
        const NodeBackupResult& r = results[static_cast<std::size_t>(i)];
        saved += r.saved ? 1 : 0;
        m_table->setItem(i, 0, cell(NodeAddressText(r.node)));
        m_table->setItem(i, 1, cell(r.firmware));
        m_table->setItem(i, 2, cell(QFileInfo(r.file).fileName()));
        m_table->setItem(i, 3, cell(r.result, !r.saved));
    }
    QString text = QStringLiteral("%1 of %2 nodes saved.").arg(saved).arg(results.size());
    if (!manifest.isEmpty())
        text += QStringLiteral(" Manifest: %1").arg(QDir::toNativeSeparators(manifest));
    if (m_cancel.load())
        text += QStringLiteral(" Stopped by Abort.");
    m_status->setText(text);
    finished();
}

// A node with differences gets one row per difference; a node with none, or one that was not
// audited, gets a single row. The row count is summed first for this reason: nodes with 0, 3 and 0
// differences give 1 + 3 + 1 = 5 rows.
void NetworkFleetWindow::showAudit(const std::vector<NetworkFleet::NodeAudit>& audits, const QString& against)
{
    m_report = AuditReport(audits, against);
    m_table->clear();
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Node"), QStringLiteral("No."), QStringLiteral("Parameter"),
                                        QStringLiteral("Reference"), QStringLiteral("ZRV Setting")});
    int rows = 0;
    for (const NetworkFleet::NodeAudit& a : audits)
        rows += a.differences.empty() ? 1 : static_cast<int>(a.differences.size());
    m_table->setRowCount(rows);
    int row = 0;
    for (const NetworkFleet::NodeAudit& a : audits) {
        if (a.differences.empty()) {
            // A node without drift (or not audited) has one line saying so.
            m_table->setItem(row, 0, cell(NodeAddressText(a.node)));
            m_table->setItem(row, 1, cell(QString()));
            m_table->setItem(row, 2, cell(AuditSummaryLine(a).mid(10), !a.audited));
            m_table->setItem(row, 3, cell(QString()));
            m_table->setItem(row, 4, cell(QString()));
            ++row;
            continue;
        }
        for (const NetworkFleet::Difference& d : a.differences) {
            m_table->setItem(row, 0, cell(NodeAddressText(a.node)));
            m_table->setItem(row, 1, cell(d.number));
            m_table->setItem(row, 2, cell(d.parameter));
            m_table->setItem(row, 3, cell(d.reference));
            m_table->setItem(row, 4, cell(d.starter, true));
            ++row;
        }
    }
    // A node counts as drifted only when it was audited and has differences; a node that was not
    // audited counts as failed, never as drifted. For example, with 4 nodes, one failed and one
    // differing, the text reads "1 of 4 nodes differ, 1 not audited.".
    int drifted = 0, failed = 0;
    for (const NetworkFleet::NodeAudit& a : audits) {
        failed += a.audited ? 0 : 1;
        drifted += a.audited && !a.differences.empty() ? 1 : 0;
    }
    m_status->setText(QStringLiteral("Compared with %1: %2 of %3 nodes differ%4.")
                          .arg(against)
                          .arg(drifted)
                          .arg(audits.size())
                          .arg(failed ? QStringLiteral(", %1 not audited").arg(failed) : QString()));
    m_preview->show();
    m_export->show();
    finished();
}

// Escape or closing the window during a run acts as Abort and keeps the window open; once the run
// is over, the dialog closes as usual.
void NetworkFleetWindow::reject()
{
    if (m_running)
        m_abort->click();
    else
        QDialog::reject();
}

// ---- wiring -----------------------------------------------------------------------------------

namespace NetworkFleetWiring {

namespace {

// Shared by the installed callbacks through a shared_ptr, so it lives as long as any of them; it
// holds references to the window and the wiring.
struct Context {
    TMainForm& window;
    LinkWiring& wiring;
    std::function<QString(const QString&)> pickFolder;

    Prompter& prompter() { return window.prompter(); }
    // Bundles the project, prompter, link, selection and transfer that NetworkFleet works on.
    FleetSession session()
    {
        return FleetSession{wiring.link().project(), window.prompter(), wiring.link(), wiring.selection(), wiring.transfer()};
    }
    // The nodes of the last scan; false (after saying why) when there are none or the link is off.
    bool scannedNodes(std::vector<int>& out)
    {
        if (!wiring.link().Online()) {
            prompter().information(kOffline);
            return false;
        }
        out = wiring.link().NetworkNodes().presentAddresses();
        if (out.empty()) {
            prompter().information(kNoNodes);
            return false;
        }
        return true;
    }
    // After a run, the status bar and the parameter views are refreshed, since the transfers have
    // changed the project.
    void projectBack()
    {
        wiring.refreshStatus();
        wiring.refreshParameterViews();
    }

    // Quick mode is set for this one scan only and reset right after it.
    void quickScan()
    {
        wiring.scan().setQuick(true);
        wiring.ScanNetworkClick();
        wiring.scan().setQuick(false);
    }

    // The steps run in order: check the nodes, pick a folder, show the window, then run inside an
    // inner scope. The busy scope and the error handler end with that scope, before any message
    // below. The manifest name uses the pattern yyyyMMdd-HHmmss from the time taken before the
    // run, the same time that is handed to BackupNodes.
    void backUpAll(QWidget* parent)
    {
        std::vector<int> nodes;
        if (!scannedNodes(nodes))
            return;
        const QString folder = pickFolder(QStringLiteral("Back up all nodes into"));
        if (folder.isEmpty())
            return;
        NetworkFleetWindow win(NetworkFleetWindow::Kind::Backup, prompter(), parent);
        win.setTransferAbort(&wiring.transfer().abortFlag());
        win.show();
        win.begin(static_cast<int>(nodes.size()));
        std::vector<NodeBackupResult> results;
        const QDateTime when = QDateTime::currentDateTime();
        {
            const BusyScope busy;
            ErrorHandlerScope errors(wiring.link().link());
            NetworkFleet fleet(session());
            FleetProgress progress;
            progress.nodeStarted = [&](int i, int n, int node) { win.nodeStarted(i, n, node); };
            results = fleet.BackupNodes(nodes, folder, when, &win.cancelFlag(), progress);
        }
        // Clears any abort flag that Abort set, so the next transfer does not stop at once.
        wiring.transfer().abortFlag().store(false);
        projectBack();
        const QString manifest =
            QDir(folder).absoluteFilePath(QStringLiteral("manifest-%1.csv").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QString error;
        const bool written = WriteBackupManifest(manifest, results, &error);
        // When the manifest cannot be written this is reported, and the window then names no
        // manifest.
        if (!written)
            prompter().error(QStringLiteral("The manifest was not written:\r%1").arg(error));
        win.showBackup(results, written ? manifest : QString());
        win.exec();
    }

    void audit(QWidget* parent)
    {
        std::vector<int> nodes;
        if (!scannedNodes(nodes))
            return;
        // Yes asks for a reference file and No for a backup folder; Cancel, or an empty pick, ends
        // without a run. Past this point exactly one of reference and folder is non-empty.
        const MsgButton answer = prompter().message(MsgKind::Confirmation, kAuditQuestion, mbYes | mbNo | mbCancel, mbYes);
        QString reference, folder;
        if (answer == mbYes) {
            FileDialogRequest request;
            request.caption = QStringLiteral("Reference parameter file");
            request.filter = QStringLiteral("ZRV Files (*.ZRVS *.ZRVB)");
            reference = prompter().openFileName(request);
            if (reference.isEmpty())
                return;
        } else if (answer == mbNo) {
            folder = pickFolder(QStringLiteral("Folder of the node backups"));
            if (folder.isEmpty())
                return;
        } else {
            return;
        }
        // The comparison text names the reference file, or the folder's latest backups when no
        // file was picked.
        const QString against = reference.isEmpty()
            ? QStringLiteral("the latest backup of each node in %1").arg(QDir::toNativeSeparators(folder))
            : QDir::toNativeSeparators(reference);
        NetworkFleetWindow win(NetworkFleetWindow::Kind::Audit, prompter(), parent);
        win.setTransferAbort(&wiring.transfer().abortFlag());
        win.show();
        win.begin(static_cast<int>(nodes.size()));
        std::vector<NetworkFleet::NodeAudit> audits;
        {
            const BusyScope busy;
            ErrorHandlerScope errors(wiring.link().link());
            NetworkFleet fleet(session());
            FleetProgress progress;
            progress.nodeStarted = [&](int i, int n, int node) { win.nodeStarted(i, n, node); };
            audits = fleet.AuditNodes(nodes, reference, folder, &win.cancelFlag(), progress);
        }
        wiring.transfer().abortFlag().store(false);
        projectBack();
        win.showAudit(audits, against);
        win.exec();
    }
};

} // namespace

// Does nothing when no LinkWiring is installed on the window, so this must come after
// LinkWiring::install. A null pickFolder falls back to Qt's folder dialog over the window.
void install(TMainForm& window, std::function<QString(const QString&)> pickFolder)
{
    LinkWiring* wiring = LinkWiring::of(window);
    if (!wiring)
        return;
    if (!pickFolder)
        pickFolder = [&window](const QString& caption) { return QFileDialog::getExistingDirectory(&window, caption); };
    auto context = std::make_shared<Context>(Context{window, *wiring, std::move(pickFolder)});
    TNwTWindow* tree = wiring->treeWindow();
    // Each callback holds the shared context; the tree or scan window that triggers a run becomes
    // the parent of its fleet window.
    tree->quickScan = [context] { context->quickScan(); };
    tree->backUpAll = [context, tree] { context->backUpAll(tree); };
    tree->audit = [context, tree] { context->audit(tree); };
    TNetwScanWindow* scan = wiring->scanWindow();
    scan->backUpAll = [context, scan] { context->backUpAll(scan); };
    window.setCommand(Cmd::NetworkTree, [wiring] { wiring->showNetworkTree(); });
}

} // namespace NetworkFleetWiring

} // namespace zrv

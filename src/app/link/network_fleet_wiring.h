#pragma once
// The network windows' work on every node: "Quick Scan", "Back up all nodes..." and "Audit
// nodes..." in the network tree window (the "Network Tree" command of the network bar) and the
// backup after a quick scan in the scan window. A fleet window shows the run node by node with its
// progress and "&Abort", then the results: the backup's files, or the audit's differences as a
// table and as a report.
#include "network_fleet.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zrv {

class LinkWiring;
class TMainForm;

class NetworkFleetWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Backup, Audit };
    NetworkFleetWindow(Kind kind, Prompter& prompter, QWidget* parent = nullptr);

    // Runs over the nodes (the window shown, not modal, while it runs), then waits for "&Close".
    // work: the run itself, given the window's cancel flag.
    void begin(int nodes);
    void nodeStarted(int index, int count, int node);
    void showBackup(const std::vector<NodeBackupResult>& results, const QString& manifest);
    void showAudit(const std::vector<NetworkFleet::NodeAudit>& audits, const QString& against);

    CancelFlag& cancelFlag() { return m_cancel; }
    // Also stops the read of the node under way.
    void setTransferAbort(CancelFlag* abort) { m_transferAbort = abort; }

    QTableWidget* table() const { return m_table; }
    QLabel* statusLabel() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* abortButton() const { return m_abort; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* closeButton() const { return m_close; }
    const report::Report& auditReport() const { return m_report; }

protected:
    void reject() override;

private:
    void finished();

    Kind m_kind;
    Prompter& m_prompter;
    CancelFlag m_cancel{false};
    CancelFlag* m_transferAbort = nullptr;
    bool m_running = false;
    report::Report m_report;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_abort = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
};

namespace NetworkFleetWiring {
// Hooks the network tree window, the scan window and the "Network Tree" command (after
// LinkWiring::install). pickFolder: the folder dialog (tests give their own).
void install(TMainForm& window, std::function<QString(const QString& caption)> pickFolder = {});
} // namespace NetworkFleetWiring

} // namespace zrv

#pragma once
// The windows of the network scan: the scan window ("Scan Network...", TNetwScan), the network
// tree window (TNwT, the node picker of the commands), the scan-results window ("Scan Results",
// TWinV), and the tree of the main window's network selector.
#include "network_scan.h"

#include <QDialog>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLCDNumber;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace zrv {

// "Scan Network...": shows the scan as it runs; the scan starts from the window's timer.
class TNetwScanWindow : public QDialog {
    Q_OBJECT
public:
    explicit TNetwScanWindow(NetworkScan& scan, QWidget* parent = nullptr);

    // FormShow, the window modally (the scan runs from its timer), FormClose.
    void execute();
    void sync();
    // The timer's interval before the scan starts.
    void setStartDelay(int ms) { m_timer.setInterval(ms); }

    QLCDNumber* addressDisplay() const { return m_address; }
    QLabel* maximumLabel() const { return m_maximum; }
    QLabel* foundLabel() const { return m_found; }
    QProgressBar* progressBar() const { return m_progress; }
    QListWidget* nodeList() const { return m_list; }
    QPushButton* cancelButton() const { return m_cancel; }
    // After a quick scan the window stays open with a note and offers the full scan (and the
    // backup of the nodes found, when backUpAll is set).
    QLabel* quickNote() const { return m_note; }
    QPushButton* fullScanButton() const { return m_fullScan; }
    // "&Quick Scan": shown while a full scan runs; ends it and asks every address once instead.
    QPushButton* quickScanNowButton() const { return m_quickNow; }
    QPushButton* backUpAllButton() const { return m_backUpAll; }
    std::function<void()> backUpAll;

protected:
    void reject() override; // Escape and the title-bar button: as "&Cancel"
    void done(int r) override;

private:
    void quickScanDone();
    void fullScanClick();
    void runScan();

    NetworkScan& m_scan;
    QLabel* m_note = nullptr;
    QPushButton* m_fullScan = nullptr;
    QPushButton* m_quickNow = nullptr;
    bool m_switchToQuick = false;
    QPushButton* m_backUpAll = nullptr;
    bool m_finished = false;
    QTimer m_timer;
    QLCDNumber* m_address = nullptr;
    QLabel* m_maximum = nullptr;
    QLabel* m_found = nullptr;
    QProgressBar* m_progress = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_shown = false;
    bool m_closing = false;
};

// The network tree window: picks a node for the commands, or shows the scanned nodes.
class TNwTWindow : public QDialog, public NetworkNodePicker {
    Q_OBJECT
public:
    TNwTWindow(NetworkTree& tree, QWidget* parent = nullptr);

    int PickNetworkNode() override;
    void showView();

    QTreeWidget* treeWidget() const { return m_tree; }
    QPushButton* selectButton() const { return m_select; }
    // The work on every node; each button is shown when its action is set. The tree is drawn again
    // after it (a quick scan changes it).
    std::function<void()> quickScan;
    std::function<void()> backUpAll;
    std::function<void()> audit;
    QPushButton* quickScanButton() const { return m_quickScan; }
    QPushButton* backUpAllButton() const { return m_backUpAll; }
    QPushButton* auditButton() const { return m_audit; }
    QPushButton* closeButton() const { return m_close; }
    // The tree item with this text, or nullptr.
    QTreeWidgetItem* itemWithText(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();

    NetworkTree& m_logic;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_quickScan = nullptr;
    QPushButton* m_backUpAll = nullptr;
    QPushButton* m_audit = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_close = nullptr;
};

// "Scan Results": what the identification found.
class TWinVDialog : public QDialog {
    Q_OBJECT
public:
    TWinVDialog(ScanResultsWindow& results, QWidget* parent = nullptr);

    // The results shown modally, centred on the parent.
    void execute();

    QLabel* seriesLabel() const { return m_series; }
    QLabel* versionLabel() const { return m_version; }
    QCheckBox* hideBox() const { return m_hide; }
    QPushButton* closeButton() const { return m_close; }

protected:
    void reject() override;

private:
    ScanResultsWindow& m_results;
    QLabel* m_series = nullptr;
    QLabel* m_version = nullptr;
    QCheckBox* m_hide = nullptr;
    QPushButton* m_close = nullptr;
};

// The main window's network selector shown as a tree in its drop-down: the root "ZRV Network",
// a node item per node and the node's action and version items under it.
class NetworkSelectorBox : public QObject {
    Q_OBJECT
public:
    explicit NetworkSelectorBox(QComboBox* combo);

    // The tree of the last scan.
    void fill(const NetworkSelectorTree& tree);
    // The text in the selector and the selected item's text (empty when none is selected).
    QString text() const;
    QString selectedItemText() const;
    // Selects the item with this text, as a click on it would; false when there is none.
    bool selectItem(const QString& text);
    QComboBox* combo() const { return m_combo; }
    QStringList itemTexts() const; // every item, depth first

private:
    // Selects an item as the popup would (any level).
    void pick(const QModelIndex& index);

    QComboBox* m_combo;
    QStandardItemModel* m_model;
    QTreeView* m_view;
    QPersistentModelIndex m_selected;
};

} // namespace zrv

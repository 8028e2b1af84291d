#pragma once
// The parameter overview of the "Parameters" screen: the page tree, the grid with its colours,
// the search box and "&Edit", over the logic of ParameterOverview; and the page editor and the
// configuration window it opens.
//
// installParameterOverview() puts it into the main window: the Parameters screen, the
// "Parameters", "Modified Parameters" and "F01 Motor FLA" commands, the Visual screen's page and
// "Prg." buttons, the F01 tooltip, and a refill after every catalogue rebuild.
#include "config_window.h"
#include "overview_model.h"
#include "page_editor.h"

#include <array>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeView;

namespace zrv {

class ConfigDialog;
class PageEditorDialog;
class ReportPanel;
class TSearchIt;
class TMainForm;

// Paints the overview's cell colours (OverviewModel::CellStyleRole) and the "Modified" mark.
class OverviewCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class OverviewView : public QWidget {
    Q_OBJECT
public:
    OverviewView(Project& project, Prompter& prompter, QWidget* parent = nullptr);
    ~OverviewView() override;

    ParameterOverview& logic() { return *m_logic; }
    ReportPanel* reportPanel() const { return m_reportPanel; }
    PageEditor& pageEditor() { return m_editor; }
    PageEditorDialog* editorDialog() const { return m_editorDialog; }
    ConfigWindow& configWindow() { return m_config; }
    ConfigDialog* configDialog() const { return m_configDialog; }

    QTreeView* treeView() const { return m_tree; }
    QTableView* gridView() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }
    QPushButton* editButton() const { return m_edit; }
    QLabel* captionLabel() const { return m_caption; }
    // The comparison bar, shown with the starter's columns.
    QWidget* comparisonBar() const { return m_compareBar; }
    QCheckBox* differencesOnlyBox() const { return m_differencesOnly; }
    QPushButton* writeSelectedButton() const { return m_writeSelected; }
    QPushButton* takeSelectedButton() const { return m_takeSelected; }

    // The link of the page editor's single write; none until the program has one.
    void setSingleWriteLink(SingleWriteLink* link)
    {
        m_editor.setLink(link);
        m_logic->setWriteLink(link);
    }
    // The "Search" window, built when first asked for; parent is the main window.
    TSearchIt* searchDialog(QWidget* parent);
    TSearchIt* searchDialog() const { return m_searchDialog; }
    // The configuration window of the "F01 Motor FLA" button.
    void showMotorFlaSetting(const QString& senderCaption);
    // Focus on the tree, as when the screen is shown by its command.
    void focusTree();

private:
    ReportPanel* m_reportPanel = nullptr;
    void selectTreeNode(int position);
    void applyStarterColumns(bool shown);
    void fitTitleColumn();
    void updateCaption();
    void updateCompareBar();
    void runEditor(int row, bool highlight);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Project& m_project;
    Prompter& m_prompter;
    ParameterOverview* m_logic = nullptr;
    PageEditor m_editor;
    ConfigWindow m_config;
    PageEditorDialog* m_editorDialog = nullptr;
    ConfigDialog* m_configDialog = nullptr;

    QTreeView* m_tree = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_edit = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_compareBar = nullptr;
    QLabel* m_compareInfo = nullptr;
    QCheckBox* m_differencesOnly = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_writeSelected = nullptr;
    QPushButton* m_takeSelected = nullptr;
    TSearchIt* m_searchDialog = nullptr; // owned by the main window
    bool m_selectingNode = false;
    bool m_starterColumnsSized = false;
    int m_titleWidth = 200;
    std::array<int, ocColumnCount> m_naturalWidth{}; // sized to their texts, before giving way
};

// Creates the overview in the main window's Parameters screen and connects it (see above).
OverviewView* installParameterOverview(TMainForm& window);
// The overview of a main window; nullptr before it was installed.
OverviewView* parameterOverviewOf(const TMainForm& window);

} // namespace zrv

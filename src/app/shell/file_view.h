/*
 * Declares the file view. Callers build it around a recent-documents controller, call prepare each
 * time it is shown, and act on its signals, since the view runs no file commands itself. The
 * numbers of Tab and Location are tied to the order in which the widgets are built: Tab values are
 * button-group ids, and Location values are list rows and pane indexes.
 */
#pragma once
// The file view ("backstage"): a full-window page with the project's file commands, the recent
// projects and folders, the help links and the program information.
#include "recent_documents.h"

#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;

namespace zrv {

class FileView : public QWidget {
    Q_OBJECT
public:
    // These are the button-group ids of the tab buttons. setActiveTab turns SaveTab into
    // SaveAsTab, so activeTab does not report SaveTab after it.
    enum Tab { OpenTab = 0, SaveTab = 1, SaveAsTab = 2, HelpTab = 3, AboutTab = 4 };
    // Each value is both a row of the location list and a pane of the location stack.
    enum Location { RecentProjects = 0, Computer = 1, Backup = 2 };
    // Each value indexes m_buttons and is sent as the int argument of buttonClicked.
    enum Button { NewButton, PrintButton, PropertiesButton, ExitButton };
    enum HelpItem { HelpProgramHelp, HelpDocumentation, HelpCheckForUpdate };

    FileView(TRecentDocumentsController& recent, QWidget* parent = nullptr);

    // Called when the view is shown: fills the lists and applies the active tab.
    void prepare();
    void refreshLists();

    Tab activeTab() const { return m_activeTab; }
    void setActiveTab(Tab t);
    Location selectedLocation() const { return m_location; }
    void selectLocation(Location l);
    bool isLocationShown(Location l) const;
    bool isCurrentFolderShown() const;

    QListWidget* recentProjectsList() const { return m_recentList; }
    QListWidget* recentFoldersList() const { return m_folderList; }
    QListWidget* currentFolderList() const { return m_currentList; }
    QAbstractButton* tabButton(Tab t) const;
    QToolButton* button(Button b) const;

Q_SIGNALS:
    void closeRequested();
    void buttonClicked(int button);    // Button
    void saveChosen();                 // the "Save" tab
    void documentChosen(const QString& path);
    // The saveAs flag is true when the click came while Save As was the active tab.
    void folderChosen(const QString& folder, bool saveAs); // empty folder: "Browse"
    void backupChosen();
    void helpItemClicked(int item);    // HelpItem

private:
    QWidget* buildLocationsPage();
    QWidget* buildHelpPage();
    QWidget* buildAboutPage();
    void onTabButton(int id);
    void applyTab();
    void fillList(QListWidget* list, const std::vector<RecentEntry>& entries, bool folders);

    TRecentDocumentsController& m_recent;
    QButtonGroup* m_tabButtons = nullptr;
    // Indexed by Button and padded with nulls up to the highest id added.
    QList<QToolButton*> m_buttons;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_locationsPage = nullptr;
    QLabel* m_locationsTitle = nullptr;
    QListWidget* m_locations = nullptr;
    QStackedWidget* m_locationPanes = nullptr;
    QListWidget* m_recentList = nullptr;
    QListWidget* m_folderList = nullptr;
    QListWidget* m_currentList = nullptr;
    QWidget* m_currentBox = nullptr;
    QLabel* m_recentEmpty = nullptr;
    Tab m_activeTab = OpenTab;
    // Remembers the user's last location, so that reopening Open keeps Computer if Computer was
    // chosen.
    Location m_location = RecentProjects;
};

} // namespace zrv

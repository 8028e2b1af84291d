/*
 * Builds the file view: a fixed-width column of navigation buttons on the left and a stack of
 * three pages on the right, for locations, help and about. Plain buttons emit buttonClicked with
 * their Button id. The checkable tab buttons sit in an exclusive group whose clicks go through
 * onTabButton to setActiveTab and applyTab, which pick the page and, on the locations page, which
 * locations are listed. refreshLists reads the recent projects and folders from the
 * recent-documents controller; prepare runs it and then re-applies the tab. Choices in the lists
 * leave the view only as signals, carrying the path stored in each item's UserRole.
 */
#include "file_view.h"

#include "app_texts.h"
#include "project.h"
#include "recent_documents.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zrv {

namespace {
// Every navigation button gets the object name FileNavButton, so one style rule can reach them
// all. The expanding horizontal policy lets each button fill the 190-pixel column. An empty icon
// path leaves the button without an icon.
QToolButton* navButton(const QString& text, const QString& icon, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("FileNavButton"));
    b->setText(text);
    if (!icon.isEmpty())
        b->setIcon(QIcon(icon));
    b->setIconSize(QSize(22, 22));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The object name picks the style: FileViewHeading by default, FileViewTitle for the large title
// at the top of each page.
QLabel* heading(const QString& text, QWidget* parent, const char* name = "FileViewHeading")
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The site address is used twice through %1, once as the link target and once as the visible text.
QString webLinkHtml()
{
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(kMakerWebSite);
}
} // namespace

// Order matters here: the pages are built before setActiveTab(OpenTab) runs last, because applyTab
// reads m_locations, m_locationsTitle and m_locationsPage, which only buildLocationsPage creates.
FileView::FileView(TRecentDocumentsController& recent, QWidget* parent) : QWidget(parent), m_recent(recent)
{
    setObjectName(QStringLiteral("FileView"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    auto* nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("FileNav"));
    nav->setAttribute(Qt::WA_StyledBackground, true);
    nav->setFixedWidth(190);
    auto* nv = new QVBoxLayout(nav);
    nv->setContentsMargins(0, 10, 0, 10);
    nv->setSpacing(0);
    // Unlike the other navigation buttons, the back button has no text, a larger icon and a fixed
    // size. A click on it only emits closeRequested.
    auto* back = navButton(QString(), QStringLiteral(":/icons/back.svg"), nav);
    back->setObjectName(QStringLiteral("FileNavBack"));
    back->setIconSize(QSize(30, 30));
    back->setToolTip(QStringLiteral("Close the file view"));
    back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(back, &QToolButton::clicked, this, &FileView::closeRequested);
    nv->addWidget(back, 0, Qt::AlignLeft);
    nv->addSpacing(12);

    m_tabButtons = new QButtonGroup(this);
    m_tabButtons->setExclusive(true);
    // m_buttons is indexed by Button id and padded with nulls until the id fits. Because of this,
    // the ids can be added in any order and button(b) can index by id directly.
    auto addButton = [&](Button id, const QString& text, const QString& icon) {
        QToolButton* b = navButton(text, icon, nav);
        nv->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, id] { Q_EMIT buttonClicked(id); });
        while (m_buttons.size() <= id)
            m_buttons << nullptr;
        m_buttons[id] = b;
    };
    // A tab is added to the group under its Tab value, so idClicked reports that value and
    // tabButton(t) finds the button again.
    auto addTab = [&](Tab id, const QString& text, const QString& icon) {
        QToolButton* b = navButton(text, icon, nav);
        b->setCheckable(true);
        nv->addWidget(b);
        m_tabButtons->addButton(b, id);
    };
    addButton(NewButton, QStringLiteral("New"), QStringLiteral(":/icons/new.svg"));
    addTab(OpenTab, QStringLiteral("Open"), QStringLiteral(":/icons/open.svg"));
    addTab(SaveTab, QStringLiteral("Save"), QStringLiteral(":/icons/save.svg"));
    addTab(SaveAsTab, QStringLiteral("Save As"), QStringLiteral(":/icons/save_as.svg"));
    addButton(PrintButton, QStringLiteral("Print"), QStringLiteral(":/icons/print.svg"));
    addButton(PropertiesButton, QStringLiteral("Properties"), QStringLiteral(":/icons/properties.svg"));
    addTab(HelpTab, QStringLiteral("Help"), QStringLiteral(":/icons/help.svg"));
    addTab(AboutTab, QStringLiteral("About"), QStringLiteral(":/icons/about.svg"));
    // The stretch pushes Exit to the bottom of the column.
    nv->addStretch(1);
    addButton(ExitButton, QStringLiteral("Exit"), QStringLiteral(":/icons/exit.svg"));
    // This needs m_buttons[ExitButton] to exist, so it must come after the addButton call for
    // Exit.
    m_buttons[ExitButton]->setToolTip(QStringLiteral("End the program"));
    connect(m_tabButtons, &QButtonGroup::idClicked, this, &FileView::onTabButton);
    h->addWidget(nav);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("FilePages"));
    // The page indexes are 0 for locations, 1 for help and 2 for about. applyTab relies on indexes
    // 1 and 2.
    m_locationsPage = buildLocationsPage();
    m_pages->addWidget(m_locationsPage);
    m_pages->addWidget(buildHelpPage());
    m_pages->addWidget(buildAboutPage());
    h->addWidget(m_pages, 1);
    setActiveTab(OpenTab);
}

QWidget* FileView::buildLocationsPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(36, 24, 36, 24);
    v->setSpacing(14);
    m_locationsTitle = heading(QStringLiteral("Open"), page, "FileViewTitle");
    v->addWidget(m_locationsTitle);
    auto* h = new QHBoxLayout();
    h->setSpacing(24);
    v->addLayout(h, 1);

    m_locations = new QListWidget(page);
    m_locations->setObjectName(QStringLiteral("FileLocations"));
    m_locations->setIconSize(QSize(32, 32));
    m_locations->setFixedWidth(230);
    m_locations->setFixedHeight(150);
    m_locations->setFocusPolicy(Qt::NoFocus);
    m_locations->setSpacing(2);
    // The rows must stay in Location order (RecentProjects 0, Computer 1, Backup 2). Row numbers
    // are cast to Location and also used as indexes into m_locationPanes, whose panes are added in
    // the same order below.
    new QListWidgetItem(QIcon(QStringLiteral(":/icons/recent.svg")), QStringLiteral("Recent Projects"), m_locations);
    new QListWidgetItem(QIcon(QStringLiteral(":/icons/computer.svg")), QStringLiteral("Computer"), m_locations);
    new QListWidgetItem(QIcon(QStringLiteral(":/icons/backup.svg")), QStringLiteral("Backup"), m_locations);
    h->addWidget(m_locations, 0, Qt::AlignTop);

    m_locationPanes = new QStackedWidget(page);
    h->addWidget(m_locationPanes, 1);

    // Recent projects.
    auto* recentPane = new QWidget(m_locationPanes);
    auto* rv = new QVBoxLayout(recentPane);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(heading(QStringLiteral("Recent Projects"), recentPane));
    m_recentList = new QListWidget(recentPane);
    m_recentList->setObjectName(QStringLiteral("RecentProjects"));
    m_recentList->setIconSize(QSize(32, 32));
    m_recentList->setSpacing(2);
    rv->addWidget(m_recentList, 1);
    // Whether this note is shown is decided by refreshLists, not here.
    m_recentEmpty = new QLabel(QStringLiteral("No project has been opened or saved yet."), recentPane);
    m_recentEmpty->setObjectName(QStringLiteral("FileViewNote"));
    rv->addWidget(m_recentEmpty);
    m_locationPanes->addWidget(recentPane);

    // Computer: current folder, recent folders, browse.
    auto* computerPane = new QWidget(m_locationPanes);
    auto* cv = new QVBoxLayout(computerPane);
    cv->setContentsMargins(0, 0, 0, 0);
    // The heading and the list are wrapped in one box so that prepare can hide both when there is
    // no current folder.
    m_currentBox = new QWidget(computerPane);
    auto* cbv = new QVBoxLayout(m_currentBox);
    cbv->setContentsMargins(0, 0, 0, 0);
    cbv->addWidget(heading(QStringLiteral("Current Folder"), m_currentBox));
    m_currentList = new QListWidget(m_currentBox);
    m_currentList->setObjectName(QStringLiteral("CurrentFolder"));
    m_currentList->setIconSize(QSize(32, 32));
    m_currentList->setFixedHeight(56);
    cbv->addWidget(m_currentList);
    cv->addWidget(m_currentBox);
    cv->addWidget(heading(QStringLiteral("Recent Folders"), computerPane));
    m_folderList = new QListWidget(computerPane);
    m_folderList->setObjectName(QStringLiteral("RecentFolders"));
    m_folderList->setIconSize(QSize(32, 32));
    m_folderList->setSpacing(2);
    cv->addWidget(m_folderList, 1);
    auto* browse = new QPushButton(QIcon(QStringLiteral(":/icons/folder.svg")), QStringLiteral("Browse"), computerPane);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setIconSize(QSize(24, 24));
    cv->addWidget(browse, 0, Qt::AlignLeft);
    m_locationPanes->addWidget(computerPane);

    // Backup.
    auto* backupPane = new QWidget(m_locationPanes);
    auto* bv = new QVBoxLayout(backupPane);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->addWidget(heading(QStringLiteral("Backup"), backupPane));
    auto* bt = new QLabel(QStringLiteral("Load the parameters of a recovery backup (.ZRVB) into the project."), backupPane);
    bt->setWordWrap(true);
    bv->addWidget(bt);
    auto* loadBackup = new QPushButton(QIcon(QStringLiteral(":/icons/backup.svg")), QStringLiteral("Load Backup..."), backupPane);
    loadBackup->setIconSize(QSize(24, 24));
    bv->addWidget(loadBackup, 0, Qt::AlignLeft);
    bv->addStretch(1);
    m_locationPanes->addWidget(backupPane);

    // currentRowChanged gives -1 when no row is current, and that is ignored. Any other row sets
    // both the remembered location and the pane shown.
    connect(m_locations, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            m_location = static_cast<Location>(row);
            m_locationPanes->setCurrentIndex(row);
        }
    });
    // A click on the Backup row emits backupChosen straight away, as well as showing its pane.
    // Clicking the row therefore does the same as the Load Backup button.
    connect(m_locations, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_locations->row(item) == Backup)
            Q_EMIT backupChosen();
    });
    connect(loadBackup, &QPushButton::clicked, this, &FileView::backupChosen);
    connect(m_recentList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT documentChosen(item->data(Qt::UserRole).toString()); });
    // The saveAs flag is read from the active tab at the moment of the click, so the same two
    // folder lists serve both Open and Save As.
    auto folderClick = [this](QListWidgetItem* item) {
        Q_EMIT folderChosen(item->data(Qt::UserRole).toString(), m_activeTab == SaveAsTab);
    };
    connect(m_folderList, &QListWidget::itemClicked, this, folderClick);
    connect(m_currentList, &QListWidget::itemClicked, this, folderClick);
    // Browse sends an empty folder, which is how receivers tell it apart from a listed folder.
    connect(browse, &QPushButton::clicked, this, [this] { Q_EMIT folderChosen(QString(), m_activeTab == SaveAsTab); });
    return page;
}

QWidget* FileView::buildHelpPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(36, 24, 36, 24);
    v->setSpacing(14);
    v->addWidget(heading(QStringLiteral("Help"), page, "FileViewTitle"));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(18);
    struct Row {
        HelpItem item;
        const char* button;
        const char* icon;
        const char* title;
        const char* text;
    };
    // Each row becomes one grid row: a large button in column 0, and a title with wrapped text in
    // column 1.
    static const Row kRows[] = {
        {HelpProgramHelp, "Program Help", ":/icons/help.svg", "Program Help",
         "Detailed document explaining on how to use this program."},
        {HelpDocumentation, "Documentation", ":/icons/pdf.svg", "Product Documentation",
         "Installation, Startup and Basic Programming."},
        {HelpCheckForUpdate, "Check for Update", ":/icons/update.svg", "Check for Update",
         "Check if an update of this software is available. (Requires internet connection)."},
    };
    int r = 0;
    for (const Row& row : kRows) {
        auto* b = new QToolButton(page);
        b->setObjectName(QStringLiteral("FileHelpButton"));
        b->setText(QString::fromLatin1(row.button));
        b->setIcon(QIcon(QString::fromLatin1(row.icon)));
        b->setIconSize(QSize(40, 40));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(130, 84);
        b->setCursor(Qt::PointingHandCursor);
        // The id is copied out so the lambda captures the HelpItem value it emits.
        const HelpItem item = row.item;
        connect(b, &QToolButton::clicked, this, [this, item] { Q_EMIT helpItemClicked(item); });
        auto* box = new QVBoxLayout();
        box->setSpacing(2);
        box->addWidget(heading(QString::fromLatin1(row.title), page));
        auto* t = new QLabel(QString::fromLatin1(row.text), page);
        t->setWordWrap(true);
        box->addWidget(t);
        box->addStretch(1);
        grid->addWidget(b, r, 0, Qt::AlignTop);
        grid->addLayout(box, r, 1);
        ++r;
    }
    // Column 1 takes the spare width, while the buttons keep their fixed 130x84 size.
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addWidget(heading(QStringLiteral("Visit us on the web"), page));
    auto* link = new QLabel(webLinkHtml(), page);
    // Clicking the link opens it in the system browser through Qt, with no handler in this class.
    link->setOpenExternalLinks(true);
    v->addWidget(link);
    v->addStretch(1);
    return page;
}

QWidget* FileView::buildAboutPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(36, 24, 36, 24);
    v->setSpacing(10);
    v->addWidget(heading(QStringLiteral("About"), page, "FileViewTitle"));
    v->addWidget(heading(QStringLiteral("Program Information"), page));
    auto* title = new QLabel(kProgramTitle, page);
    title->setObjectName(QStringLiteral("AboutProgramTitle"));
    v->addWidget(title);
    auto* version = new QLabel(QStringLiteral("Version: ") + kProgramVersion, page);
    version->setObjectName(QStringLiteral("AboutVersion"));
    v->addWidget(version);
    auto* link = new QLabel(webLinkHtml(), page);
    link->setOpenExternalLinks(true);
    v->addWidget(link);
    v->addStretch(1);
    return page;
}

// Returns null for an id that is not in the group.
QAbstractButton* FileView::tabButton(Tab t) const { return m_tabButtons->button(t); }
// QList::value returns null for an index outside the list.
QToolButton* FileView::button(Button b) const { return m_buttons.value(b); }

// Save is a command rather than a page. It emits saveChosen and then makes Save As the active tab,
// so the checked button and the page both show Save As.
void FileView::onTabButton(int id)
{
    if (id == SaveTab) {
        // Save is a command, not a page: it runs, the view closes, and Save As is shown next time.
        Q_EMIT saveChosen();
        setActiveTab(SaveAsTab);
        return;
    }
    setActiveTab(static_cast<Tab>(id));
}

// SaveTab is turned into SaveAsTab before it is stored, so this path never stores SaveTab in
// m_activeTab. setChecked does not emit clicked, so checking the button here does not loop back
// into onTabButton.
void FileView::setActiveTab(Tab t)
{
    if (t == SaveTab)
        t = SaveAsTab;
    m_activeTab = t;
    if (QAbstractButton* b = m_tabButtons->button(t))
        b->setChecked(true);
    applyTab();
}

// SaveTab shares its case with SaveAsTab, so a stored SaveTab would still show the Save As page.
void FileView::applyTab()
{
    switch (m_activeTab) {
    case OpenTab:
    case SaveTab:
    case SaveAsTab: {
        const bool open = m_activeTab == OpenTab;
        m_locationsTitle->setText(open ? QStringLiteral("Open") : QStringLiteral("Save As"));
        // On Save As, only the Computer location is listed; Recent Projects and Backup are hidden.
        m_locations->item(RecentProjects)->setHidden(!open);
        m_locations->item(Backup)->setHidden(!open);
        // Recent Projects when it is shown and the user has not chosen Computer, else Computer.
        if (open && m_location != Computer)
            selectLocation(RecentProjects);
        else
            selectLocation(Computer);
        m_pages->setCurrentWidget(m_locationsPage);
        break;
    }
    case HelpTab:
        // Index 1 is the help page, added second in the constructor.
        m_pages->setCurrentIndex(1);
        break;
    case AboutTab:
        m_pages->setCurrentIndex(2);
        break;
    }
}

// setCurrentRow fires currentRowChanged only when the row actually changes. Setting m_location and
// the pane here as well keeps them right when the row was already current.
void FileView::selectLocation(Location l)
{
    m_location = l;
    m_locations->setCurrentRow(l);
    m_locationPanes->setCurrentIndex(l);
}

// The Location value is used directly as a row of m_locations.
bool FileView::isLocationShown(Location l) const { return !m_locations->item(l)->isHidden(); }

bool FileView::isCurrentFolderShown() const { return !m_currentBox->isHidden(); }

// Clears the list first, so repeated calls replace the items instead of adding to them. Each item
// shows the caption and description on two lines and keeps the full path in its tooltip and in
// UserRole, where the click handlers read it.
void FileView::fillList(QListWidget* list, const std::vector<RecentEntry>& entries, bool folders)
{
    list->clear();
    const QIcon icon(folders ? QStringLiteral(":/icons/folder.svg") : QStringLiteral(":/icons/document.svg"));
    for (const RecentEntry& e : entries) {
        // A path from the root starts with a separator; the gallery shows it without the leading mark.
        QString description = e.description;
        // Removes the three-character mark " » ". For example, " » home » user" becomes "home »
        // user".
        if (description.startsWith(QStringLiteral(" \u00BB ")))
            description.remove(0, 3);
        auto* item = new QListWidgetItem(icon, e.caption + u'\n' + description, list);
        item->setToolTip(e.path);
        item->setData(Qt::UserRole, e.path);
    }
}

// The current folder is built here as a single entry, in the same shape as the controller's lists.
// When the controller has no current folder, that list is simply left empty.
void FileView::refreshLists()
{
    fillList(m_recentList, m_recent.documents(), false);
    fillList(m_folderList, m_recent.folders(), true);
    std::vector<RecentEntry> current;
    if (!m_recent.currentFolder().isEmpty()) {
        RecentEntry e;
        e.path = m_recent.currentFolder();
        // For a root path dirName is empty, so the caption falls back to the whole path.
        e.caption = QDir(e.path).dirName().isEmpty() ? e.path : QDir(e.path).dirName();
        // Each native separator becomes " » ", so "/home/user" becomes " » home » user", and
        // fillList then strips the leading mark.
        e.description = QDir::toNativeSeparators(e.path).replace(QDir::separator(), QStringLiteral(" \u00BB "));
        current.push_back(e);
    }
    fillList(m_currentList, current, true);
    m_recentEmpty->setVisible(m_recentList->count() == 0);
}

// The current-folder box is shown only when refreshLists added an entry. applyTab then chooses the
// location again: Open shows Recent Projects unless Computer was the user's last choice.
void FileView::prepare()
{
    refreshLists();
    m_currentBox->setVisible(m_currentList->count() > 0);
    applyTab();
}

} // namespace zrv

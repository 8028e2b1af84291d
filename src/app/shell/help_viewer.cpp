/*
 * Shows help pages in one shared window: a topic list beside a text browser, with Back, Forward
 * and Contents actions. showTopic creates the window on first use, reuses it after that, and falls
 * back to the contents page when a topic is unknown or its page file is missing. Pages come from
 * the help folder under the data folder when that folder has a contents page, and from the
 * built-in resources otherwise. The list and the browser keep each other in step through
 * sourceChanged and currentItemChanged. Links to other pages stay in the window; links with other
 * schemes open outside it.
 */
#include "help_viewer.h"
#include "window_geometry.h"

#include "main_window.h"
#include "project.h"
#include "work_folder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace zrv {

// A QPointer turns null once the window is deleted, so the next showTopic builds a fresh window.
QPointer<HelpViewer> HelpViewer::s_instance;

namespace {
struct Topic {
    const char* name;
    const char* title;
};
// The topic names are the ones the windows pass; keep them in step with their help buttons.
constexpr Topic kTopics[] = {
    {"contents", "Contents"},
    {"Program_Setup", "Program properties"},
    {"Establish_Communication", "Establishing communication"},
    {"Selecting_Device_Type", "Selecting model and firmware"},
    {"Edit_Parameters", "Viewing and editing parameters"},
    {"QuickSetup", "Start-up wizard"},
    {"Monitor_Panel", "Monitor panel"},
    {"Trend_Recorder", "Trend recorder"},
    {"Diagnostics_Panel", "Diagnostics panel"},
};

// The pages in the program's data folder (installed, or beside the build) come first, so that
// they can be updated with the package; the copies built into the program serve a bare copy.
QString helpFolder()
{
    const QString installed = ProgramDataFolder() + QStringLiteral("/help");
    // The choice rests on contents.html alone. A folder holding that file but lacking other pages
    // is still chosen, and hasTopic then reports those topics as missing.
    return QFileInfo::exists(installed + QStringLiteral("/contents.html")) ? installed : QStringLiteral(":/help");
}

QString resourcePath(const QString& topic) { return helpFolder() + u'/' + topic + QStringLiteral(".html"); }

QUrl pageUrl(const QString& topic)
{
    const QString path = resourcePath(topic);
    // Resource paths start with ':', so "qrc" plus ":/help/x.html" gives "qrc:/help/x.html". Any
    // other path becomes a file URL.
    return path.startsWith(u':') ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
}
} // namespace

// A topic counts only when it is listed in kTopics and its page exists in the chosen folder. A
// page on disk under any other name is never a topic.
bool HelpViewer::hasTopic(const QString& topic)
{
    initAppResources();
    for (const Topic& t : kTopics)
        if (topic == QLatin1String(t.name))
            return QFile::exists(resourcePath(topic));
    return false;
}

QStringList HelpViewer::topics()
{
    QStringList out;
    for (const Topic& t : kTopics)
        out << QString::fromLatin1(t.name);
    return out;
}

QString HelpViewer::topicTitle(const QString& topic)
{
    for (const Topic& t : kTopics)
        if (topic == QLatin1String(t.name))
            return QString::fromLatin1(t.title);
    return {};
}

HelpViewer* HelpViewer::instance() { return s_instance.data(); }

bool HelpViewer::showTopic(const QString& topic)
{
    initAppResources();
    if (!s_instance) {
        s_instance = new HelpViewer();
        // The help window is not owned by any other window; it goes with the program.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, s_instance.data(), &QObject::deleteLater);
    }
    // An unknown topic shows the contents page instead. The return value tells the caller whether
    // the topic it asked for was the one shown.
    const bool known = hasTopic(topic);
    s_instance->display(known ? topic : QStringLiteral("contents"));
    // show, raise and activateWindow together bring a window that already exists, possibly behind
    // other windows, to the front.
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return known;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(kProgramTitle + QStringLiteral(" - Help"));
    setObjectName(QStringLiteral("HelpViewer"));
    // An open help window must not keep the program alive after the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(QStringLiteral("QListWidget { border: none; background: #f2f5f8; }"
                                 "QListWidget::item { padding: 6px 10px; margin: 0px; }"
                                 "QListWidget::item:selected { background: #dbe8f5; color: #1f4e79; }"
                                 "QTextBrowser { border: none; padding: 8px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    auto* split = new QSplitter(this);
    m_list = new QListWidget(split);
    for (const Topic& t : kTopics) {
        auto* item = new QListWidgetItem(QString::fromLatin1(t.title), m_list);
        item->setData(Qt::UserRole, QString::fromLatin1(t.name));
    }
    m_list->setMaximumWidth(260);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSpacing(1);
    m_browser = new QTextBrowser(split);
    // The browser does not follow links itself; every clicked link goes to onAnchor.
    m_browser->setOpenLinks(false);
    // Relative references inside a page resolve against the same folder that the pages are loaded
    // from.
    m_browser->setSearchPaths({helpFolder()});
    split->addWidget(m_list);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    QAction* back = bar->addAction(tr("Back"), m_browser, &QTextBrowser::backward);
    QAction* fwd = bar->addAction(tr("Forward"), m_browser, &QTextBrowser::forward);
    bar->addAction(tr("Contents"), this, [this] { display(QStringLiteral("contents")); });
    back->setEnabled(false);
    fwd->setEnabled(false);
    // Back and Forward start disabled and then follow the browser's own history.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, fwd, &QAction::setEnabled);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::onAnchor);
    // Keeps the list in step with whatever page is shown, including pages reached through history.
    // chop(5) removes ".html", so "Monitor_Panel.html" becomes "Monitor_Panel". The blocker stops
    // setCurrentRow from firing currentItemChanged, which would call display again.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        QString name = url.fileName();
        name.chop(5); // ".html"
        m_current = name;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).toString() == name) {
                const QSignalBlocker block(m_list);
                m_list->setCurrentRow(i);
            }
    });
    // Picking a topic in the list shows its page. A null item, for example when the current item
    // is cleared, does nothing.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            display(item->data(Qt::UserRole).toString());
    });
    fitOnScreen(this, QSize(900, 640));
}

QUrl HelpViewer::currentPage() const { return m_browser->source(); }

void HelpViewer::display(const QString& topic)
{
    // Skips reloading when the topic is already shown. The empty-source check lets the first call
    // load a page even when topic equals the still-empty m_current.
    if (topic == m_current && !m_browser->source().isEmpty())
        return;
    m_browser->setSource(pageUrl(topic));
}

// A link with no scheme, or a qrc or file link, is reduced to its file name without ".html", so
// "Trend_Recorder.html" becomes "Trend_Recorder". It is shown only when hasTopic accepts it and is
// ignored otherwise. Any other scheme is handed to the desktop.
void HelpViewer::onAnchor(const QUrl& url)
{
    // Pages link to each other by file name; anything with a scheme of its own leaves the program.
    if (url.scheme().isEmpty() || url.scheme() == QLatin1String("qrc") || url.scheme() == QLatin1String("file")) {
        QString name = url.fileName();
        if (name.endsWith(QLatin1String(".html")))
            name.chop(5);
        if (hasTopic(name))
            display(name);
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace zrv

#pragma once
// The program's help: short HTML pages, one per topic, shown in a browser window with a list of
// topics beside them. The pages come from the program's data folder (share/zrv-terva/help), else
// from the copies compiled into the program.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QTextBrowser;
class QLabel;
class QUrl;

namespace zrv {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Opens (or raises) the one help window at a topic. An unknown topic shows the contents page
    // and returns false.
    static bool showTopic(const QString& topic);
    static bool hasTopic(const QString& topic);
    // Topic names in the order of the topic list; "contents" first.
    static QStringList topics();
    static QString topicTitle(const QString& topic);
    // The window if it was opened, else null.
    static HelpViewer* instance();

    QString currentTopic() const { return m_current; }
    // The page shown: a file of the data folder, or a "qrc:" page of the program.
    QUrl currentPage() const;

private:
    explicit HelpViewer(QWidget* parent = nullptr);
    void display(const QString& topic);
    void onAnchor(const QUrl& url);

    QListWidget* m_list = nullptr;
    QTextBrowser* m_browser = nullptr;
    QString m_current;
    static QPointer<HelpViewer> s_instance;
};

} // namespace zrv

#pragma once
// A ribbon: a "FILE" button and tabs over rows of grouped tool buttons. The buttons show shared
// QActions, so one command can sit on several tabs and keeps one state.
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QStackedWidget;
class QButtonGroup;

namespace zrv {

class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(const QString& caption, QWidget* parent = nullptr);
    QToolButton* addAction(QAction* action);
    QString caption() const { return m_caption; }
    const QList<QToolButton*>& buttons() const { return m_buttons; }

private:
    QString m_caption;
    QHBoxLayout* m_row = nullptr;
    QList<QToolButton*> m_buttons;
};

// A large button with the caption under the icon, broken into two lines when it is long.
class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonButton(QAction* action, QWidget* parent = nullptr);
    static QString wrapCaption(const QString& caption);
    // Never narrower than its caption: a tab too wide for the window scrolls sideways instead
    // of cutting its captions short.
    QSize minimumSizeHint() const override;

private:
    void refreshText();
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    int addTab(const QString& caption);
    // A group of buttons for `actions` on a tab. A tab's buttons are made when it is first
    // shown (or its groups are asked for): the window starts with the first tab's alone.
    void addGroup(int tab, const QString& caption, const QList<QAction*>& actions);

    int count() const;
    int currentTab() const;
    void setCurrentTab(int index);
    QString tabText(int index) const;
    QList<RibbonGroup*> groups(int tab) const;

    QToolButton* fileButton() const { return m_fileButton; }
    QAbstractButton* tabButton(int index) const;

Q_SIGNALS:
    void fileButtonClicked();
    void currentTabChanged(int index);

private:
    struct PendingGroup {
        QString caption;
        QList<QAction*> actions;
    };
    void buildPage(int tab) const;

    QToolButton* m_fileButton = nullptr;
    QButtonGroup* m_tabs = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    QStackedWidget* m_pages = nullptr;
    mutable QList<QList<PendingGroup>> m_pending; // per tab, until its page is made
};

} // namespace zrv

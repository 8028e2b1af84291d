#pragma once
// A ribbon: a "FILE" button and tabs over rows of grouped tool buttons. The buttons show shared
// QActions, so one command can sit on several tabs and keeps one state.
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

private:
    void refreshText();
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    int addTab(const QString& caption);
    RibbonGroup* addGroup(int tab, const QString& caption);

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
    QToolButton* m_fileButton = nullptr;
    QButtonGroup* m_tabs = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    QStackedWidget* m_pages = nullptr;
};

} // namespace zrv

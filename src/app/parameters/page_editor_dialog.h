#pragma once
// The page editor window (TGroupPrm2): a page control with one page per parameter page, the
// controls the PageEditor logic asks for, and the buttons. It is created once and refilled by
// every opening.
#include "field_rows.h"
#include "page_editor.h"

#include <QHash>
#include <QPointer>

class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zrv {

class PageEditorDialog : public FieldForm {
    Q_OBJECT
public:
    PageEditorDialog(PageEditor& editor, QWidget* parent = nullptr);

    // FillControls (row, highlight), then the window modally; returns when it closed.
    void editParameter(int row, bool highlight);
    // The widgets as they are after the last fill (rebuilt on every FillControls).
    void rebuildControls();

    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* writeButton() const { return m_write; }
    QPushButton* defaultButton() const { return m_default; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* helpButton() const { return m_help; }
    QToolButton* printButton() const { return m_print; }
    QLineEdit* editBox(int row) const;
    QComboBox* comboBox(int row) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void cancelRequested() override { m_editor.ESCCANCELClick(); } // closes through closeWindow
    void formClosed() override { m_editor.FormClose(); }
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFromLogic();
    void updateButtons();
    bool printPage();
    void checkDeactivation();

    PageEditor& m_editor;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QToolButton* m_print = nullptr;
    QLabel* m_empty = nullptr;
    QHash<int, QPointer<QLineEdit>> m_edits;
    QHash<int, QPointer<QComboBox>> m_combos;
    QHash<int, QPointer<QLabel>> m_hints;
    QHash<int, QPointer<QLabel>> m_units;
};

} // namespace zrv

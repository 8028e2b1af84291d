#pragma once
// The start-up wizard window (TQuickSetup, "Start-up Wizard"): the page control WizardPages with
// the five steps and the confirmation, every field as title, control and units in aligned
// columns, and the button row. Created once; every showing binds the fields again.
#include "field_rows.h"
#include "quick_setup.h"
#include "report_model.h"

#include <QPointer>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zrv {

class QuickSetupWindow : public FieldForm {
    Q_OBJECT
public:
    QuickSetupWindow(QuickSetup& logic, QWidget* parent = nullptr);

    // The window modally; returns when it closed.
    void execute();

    QuickSetup& logic() { return m_logic; }
    QTabWidget* pages() const { return m_pages; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* helpButton() const { return m_help; }
    QToolButton* printButton() const { return m_print; }
    QPushButton* saveGoButton() const { return m_saveGo; }
    QPushButton* writeGoButton() const { return m_writeGo; }
    QWidget* buttonRow() const { return m_buttonRow; }
    QLabel* changesList() const { return m_changes; }
    QLineEdit* editBox(TDependencyIndex role) const;
    QComboBox* comboBox(TDependencyIndex role) const;
    QLabel* titleLabel(TDependencyIndex role) const;
    QLabel* unitsLabel(TDependencyIndex role) const;
    QLabel* headingLabel(int page) const;

    // What "&Print Page" prints: the window without its button row, on a landscape page.
    report::Report pageReport();

protected:
    void showEvent(QShowEvent* e) override;
    void cancelRequested() override { m_logic.CloseClick(); } // closes through closeWindow
    void formClosed() override { m_logic.FormClose(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldWidgets {
        QPointer<QLabel> title;
        QPointer<QLineEdit> edit;
        QPointer<QComboBox> combo;
        QPointer<QLabel> units;
    };
    QWidget* buildStep(int step);
    QWidget* buildConfirmation();
    QWidget* buildColumn(const std::vector<int>& fields, QWidget* parent);
    void syncFromLogic();
    void fitToFields();
    void placeOnScreen(QSize wanted, QPoint centre);
    void showChanges();
    void focusField(int field);
    bool printPage();
    int fieldOf(const QObject* o) const;

    QuickSetup& m_logic;
    QTabWidget* m_pages = nullptr;
    QScrollArea* m_pagesScroll = nullptr;
    std::vector<QLabel*> m_headings;
    QWidget* m_buttonRow = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QToolButton* m_print = nullptr;
    QPushButton* m_saveGo = nullptr;
    QPushButton* m_writeGo = nullptr;
    QLabel* m_changes = nullptr;
    std::vector<FieldWidgets> m_widgets;
};

} // namespace zrv

#pragma once
// The report panel under the parameter overview (ReportSelection): "Overview" with Preview and
// Print, "Export" with a button per format, "E-Mail" with the message fields. Every button builds
// the parameter report of the overview's current view afresh and hands it to the report engine.
#include "project.h"
#include "prompter.h"
#include "report_export.h"
#include "send_mail.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zrv {

class ParameterOverview;

class ReportPanel : public QWidget {
    Q_OBJECT
public:
    enum Page { OverviewPage, ExportPage, MailPage };

    ReportPanel(Project& project, Prompter& prompter, ParameterOverview& overview, QWidget* parent = nullptr);

    // Shows the panel on a page (224 points high on "E-Mail", 80 on the others).
    void showPage(Page page);
    Page currentPage() const;

    // The outputs of the overview's current view.
    void Preview_reportClick();
    void print_reportClick();
    void exportClick(report::ReportFormat format);
    void CreateMailClick();

    // Where the exports and the attachment go; tests point them elsewhere.
    void setExportFolder(const QString& folder) { m_exportFolder = folder; }
    MailSender& mailSender() { return *m_mail; }
    void setMailSettings(const MailSettings& settings);

    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* exportButton(report::ReportFormat format) const;
    QPushButton* mailButton() const { return m_createMail; }
    QLineEdit* recipientField() const { return m_to; }
    QLineEdit* subjectField() const { return m_subject; }
    QPlainTextEdit* messageField() const { return m_body; }
    QLabel* mailStatus() const { return m_status; }

    // "Include passwords": off by default and never remembered.
    QCheckBox* includePasswordsBox() const { return m_includePasswords; }

private:
    void fitHeight();
    report::Report overviewReport(const Project& project, const ParameterOverview& overview) const;

    Project& m_project;
    Prompter& m_prompter;
    ParameterOverview& m_overview;
    std::unique_ptr<MailSender> m_mail;
    QString m_exportFolder;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_includePasswords = nullptr;
    std::vector<std::pair<report::ReportFormat, QPushButton*>> m_exportButtons;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_createMail = nullptr;
};

} // namespace zrv

#pragma once
// The "Export / E-Mail" page the monitor, status and parameter report windows share: a row of
// report buttons, one export button per report format and the e-mail form with its status.
#include "report_export.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zrv {
class MailSender;
class Prompter;
}

namespace zrv {

// One button of the report row. An empty object name or icon leaves the button without one.
struct ReportPageButton {
    QString caption;
    QString hint;
    QString objectName;
    QString icon;
    std::function<void()> onClick;
};

// Adds one button per exportable report format to row; each is named after its format's caption
// followed by nameSuffix and hinted with hintPrefix plus the format's file filter.
std::vector<std::pair<report::ReportFormat, QPushButton*>> addExportButtons(
    QHBoxLayout* row, QWidget* parent, QObject* context, const QString& hintPrefix, const QString& nameSuffix,
    const std::function<void(report::ReportFormat)>& onExport);

// What differs between the windows' e-mail forms. Empty names leave the widget unnamed.
struct MailFormSetup {
    QString toName;
    QString subjectName;
    QString bodyName;
    QString createHint;
    QString createName;
    bool createIcon = true;
    QString statusName;
    QString idleText;
    QString hintAboveStatus; // word-wrapped label between the button and the status
    QWidget* belowStatus = nullptr; // shown under the status
    int sideStretch = 1;
    std::function<void()> onCreate;
};

struct MailFormWidgets {
    QLineEdit* to = nullptr;
    QLineEdit* subject = nullptr;
    QPlainTextEdit* body = nullptr;
    QPushButton* create = nullptr;
    QLabel* status = nullptr;
};

// Lays the To/Subject/Message form and the Create E-Mail button with its status into container.
MailFormWidgets buildMailForm(QWidget* container, QObject* context, const MailFormSetup& setup);

struct ReportExportPageSetup {
    std::vector<ReportPageButton> reportButtons;
    QString exportHintPrefix; // "Export the ... report as "
    MailFormSetup mail;
    std::function<void(report::ReportFormat)> onExport;
};

// The whole page: report row, "Export:" row and the "E-Mail" group.
QWidget* buildReportExportPage(QWidget* parent, QObject* context, const ReportExportPageSetup& setup,
                               MailFormWidgets& mail);

// "Create E-Mail" of a mail form: the button is held and the status shows busyText while the
// report (built only then) goes as baseName.pdf in folder to the mail program with the form's
// To, Subject and Message; then the status shows idleText again.
void mailReportFromForm(const MailFormWidgets& form, const std::function<report::Report()>& build,
                        const QString& folder, const QString& baseName, const QString& busyText,
                        const QString& idleText, Prompter& prompter, MailSender& sender);

} // namespace zrv

#pragma once
// What a screen's report buttons call: an export with its save dialog, an export without one,
// and the e-mail hand-off of the report as a PDF. Every question and failure goes through the
// Prompter, so the same calls serve the windows, zrv-cli and the tests.
//
//     ReportOutput output(prompter);
//     output.exportWithDialog(report, ReportFormat::Pdf, "ZRV PROJECT Parameters");    // "PDF"
//     status("Opening email program...");
//     output.mailReport(report, project.state.TempFolder, "ZRV PROJECT Parameters",
//                       {recipient, subject, body}, mailSender);                     // "Create E-Mail"
//     status("-");
// Preview and printing are in report_print.h (they need Qt's print support and windows).
#include "prompter.h"
#include "report_export.h"
#include "send_mail.h"

namespace zrv::report {

struct MailFields {
    QString recipient; // "To:"
    QString subject;   // "Subject:"
    QString body;      // "Message:", "\r" between lines
};

inline constexpr int kAttachmentNotWritten = -2; // mailReport: the PDF could not be written, nothing mailed

class ReportOutput {
public:
    explicit ReportOutput(Prompter& prompter) : m_prompter(prompter) {}

    // An export button: the save dialog proposes suggestedName with the format's extension in
    // folder; a chosen name gets that extension (another one is replaced after a warning); an
    // existing file is replaced only after a confirmation. The files written, or none when
    // cancelled or failed (the failure shown, naming the file and the reason).
    QStringList exportWithDialog(const Report& report, ReportFormat format, const QString& suggestedName,
                                 const QString& folder = {}, const ExportOptions& options = {});

    // The same without a dialog; false after the failure was shown.
    bool exportTo(const Report& report, ReportFormat format, const QString& path, const ExportOptions& options = {});

    // "Create E-Mail": the report as PDF into the private working folder `folder` (made private
    // when needed) under baseName + ".pdf", then handed to the mail program. Returns SendMail's
    // result, or kAttachmentNotWritten after showing why the PDF could not be written.
    int mailReport(const Report& report, const QString& folder, const QString& baseName, const MailFields& mail,
                   MailSender& sender);

    // The export name rule: the format's extension (letter case ignored) stays, another one is
    // replaced (*replaced set), a missing one is added.
    static QString withExtension(const QString& path, ReportFormat format, bool* replaced);

private:
    Prompter& m_prompter;
};

} // namespace zrv::report

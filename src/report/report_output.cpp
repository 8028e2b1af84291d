/*
 * Connects a screen's report buttons to the export and render functions and sends every question
 * and failure through the stored Prompter. exportWithDialog asks for a name, fixes its extension,
 * asks once before overwriting and then exports. exportTo exports straight to a path. mailReport
 * writes a fresh PDF into a private folder and hands that file to a MailSender.
 */
#include "report_output.h"

#include "parameter_file_commands.h"
#include "report_layout.h"
#include "work_folder.h"

#include <QDir>
#include <QFileInfo>

namespace zrv::report {

QString ReportOutput::withExtension(const QString& path, ReportFormat format, bool* replaced)
{
    const ReportFormatInfo& info = reportFormatInfo(format);
    *replaced = false;
    // For an extension ".pdf": "out/report" has no dot after the last slash and becomes
    // "out/report.pdf". In "out/.hidden" the dot sits right after the slash, so it becomes
    // "out/.hidden.pdf".
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1) // no extension (a leading dot names a hidden file, not an extension)
        return path + info.extension;
    // An extension that already maps to the requested format is kept as the user spelled it. Any
    // other one is cut at the last dot, so "out/report.txt" gives "out/report.pdf".
    const std::optional<ReportFormat> own = reportFormatForFile(path);
    if (own && *own == format)
        return path;
    *replaced = true;
    return path.left(dot) + info.extension;
}

QStringList ReportOutput::exportWithDialog(const Report& report, ReportFormat format, const QString& suggestedName,
                                           const QString& folder, const ExportOptions& options)
{
    const ReportFormatInfo& info = reportFormatInfo(format);
    FileDialogRequest request;
    request.caption = QStringLiteral("Export to ") + (info.button.isEmpty() ? info.extension.mid(1).toUpper() : info.button);
    request.folder = folder;
    request.fileName = suggestedName + info.extension;
    request.filter = info.filter;
    request.defaultSuffix = info.extension.mid(1);
    const QString chosen = m_prompter.saveFileName(request);
    if (chosen.isEmpty())
        return {};
    bool replaced = false;
    const QString path = withExtension(chosen, format, &replaced);
    if (replaced)
        m_prompter.warning(msg::ExtensionWarning);
    // Pictures of a longer report go to numbered files: the question is about those.
    const QStringList targets = info.picture ? pictureFileNames(path, ReportLayout(report).pageCount()) : QStringList{path};
    for (const QString& target : targets) {
        if (!QFileInfo::exists(target))
            continue;
        // One question covers all targets. The first existing file raises it; No, the default
        // button, cancels the whole export, and Yes goes on without asking about the rest.
        if (m_prompter.message(MsgKind::Confirmation, msg::replaceQuestion(target), mbYes | mbNo, mbNo) != mbYes)
            return {};
        break;
    }
    const ExportResult result = exportReport(report, format, path, options);
    if (!result.ok) {
        m_prompter.error(result.error);
        return {};
    }
    return result.files;
}

bool ReportOutput::exportTo(const Report& report, ReportFormat format, const QString& path, const ExportOptions& options)
{
    const ExportResult result = exportReport(report, format, path, options);
    if (!result.ok)
        m_prompter.error(result.error);
    return result.ok;
}

int ReportOutput::mailReport(const Report& report, const QString& folder, const QString& baseName, const MailFields& mail,
                             MailSender& sender)
{
    const QString path = QDir(folder).filePath(baseName + QStringLiteral(".pdf"));
    QString reason;
    // Any failure in these steps stops before SendMail, so the mail program only gets a file
    // written in this call.
    if (!EnsurePrivateFolder(folder, &reason)) {
        m_prompter.error(exportErrorText(path, reason));
        return kAttachmentNotWritten;
    }
    // The attachment is made afresh: a link planted under its name is replaced, never written
    // through (a save file would follow it to its target).
    const QByteArray pdf = renderReport(report, ReportFormat::Pdf, &reason);
    if (pdf.isEmpty()) {
        m_prompter.error(exportErrorText(path, reason.isEmpty() ? QStringLiteral("nothing was produced") : reason));
        return kAttachmentNotWritten;
    }
    if (!WriteFreshFile(path, pdf, &reason)) {
        m_prompter.error(exportErrorText(path, reason));
        return kAttachmentNotWritten;
    }
    return sender.SendMail(mail.subject, mail.body, path, mail.recipient);
}

} // namespace zrv::report

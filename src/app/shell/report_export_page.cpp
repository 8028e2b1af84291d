/*
 * Builds the report page shared by several windows out of Qt widgets, and runs the mail step for a
 * form built here. Each button is wired to a callback the caller supplies. buildReportExportPage
 * assembles the rows from addExportButtons and buildMailForm, and hands the mail widgets back
 * through an out parameter. The caller later passes those widgets to mailReportFromForm. Every
 * connection uses context as receiver, so the callbacks stop firing once that object is destroyed.
 */
#include "report_export_page.h"

#include "busy_counter.h"
#include "report_output.h"
#include "ui_helpers.h"

#include <QApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zrv {

// Formats whose button caption is empty are skipped, so only exportable formats get a button. The
// returned pairs follow the order of report::reportFormats().
std::vector<std::pair<report::ReportFormat, QPushButton*>> addExportButtons(
    QHBoxLayout* row, QWidget* parent, QObject* context, const QString& hintPrefix, const QString& nameSuffix,
    const std::function<void(report::ReportFormat)>& onExport)
{
    std::vector<std::pair<report::ReportFormat, QPushButton*>> buttons;
    for (const report::ReportFormatInfo& f : report::reportFormats()) {
        if (f.button.isEmpty())
            continue;
        auto* b = hintedButton(f.button, hintPrefix + f.filter, parent, 56);
        b->setObjectName(f.button + nameSuffix);
        // Copied per iteration so each lambda keeps its own format. onExport is copied into every
        // lambda, so it outlives the caller's function object.
        const report::ReportFormat format = f.format;
        QObject::connect(b, &QPushButton::clicked, context, [onExport, format] { onExport(format); });
        row->addWidget(b);
        buttons.emplace_back(format, b);
    }
    return buttons;
}

MailFormWidgets buildMailForm(QWidget* container, QObject* context, const MailFormSetup& setup)
{
    MailFormWidgets w;
    // The horizontal layout is installed on container itself. The form takes three parts of the
    // width, against sideStretch parts for the button column.
    auto* mh = new QHBoxLayout(container);
    auto* form = new QFormLayout;
    w.to = new QLineEdit(container);
    w.to->setObjectName(setup.toName);
    w.subject = new QLineEdit(container);
    w.subject->setObjectName(setup.subjectName);
    w.body = new QPlainTextEdit(container);
    w.body->setObjectName(setup.bodyName);
    w.body->setTabChangesFocus(true);
    form->addRow(QStringLiteral("To:"), w.to);
    form->addRow(QStringLiteral("Subject:"), w.subject);
    form->addRow(QStringLiteral("Message:"), w.body);
    mh->addLayout(form, 3);

    auto* side = new QVBoxLayout;
    w.create = hintedButton(QStringLiteral("Create &E-Mail"), setup.createHint, container, 130);
    if (!setup.createName.isEmpty())
        w.create->setObjectName(setup.createName);
    if (setup.createIcon)
        w.create->setIcon(QIcon(QStringLiteral(":/icons/email.svg")));
    // The callback is copied into the lambda, so setup may be discarded once the form is built.
    QObject::connect(w.create, &QPushButton::clicked, context, [onCreate = setup.onCreate] { onCreate(); });
    side->addWidget(w.create);
    if (!setup.hintAboveStatus.isEmpty()) {
        auto* hint = new QLabel(setup.hintAboveStatus, container);
        hint->setWordWrap(true);
        side->addWidget(hint);
    }
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Status:"), container));
    w.status = new QLabel(setup.idleText, container);
    if (!setup.statusName.isEmpty())
        w.status->setObjectName(setup.statusName);
    statusRow->addWidget(w.status, 1);
    side->addLayout(statusRow);
    if (setup.belowStatus)
        side->addWidget(setup.belowStatus);
    side->addStretch(1);
    mh->addLayout(side, setup.sideStretch);
    return w;
}

QWidget* buildReportExportPage(QWidget* parent, QObject* context, const ReportExportPageSetup& setup,
                               MailFormWidgets& mail)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);

    auto* reportRow = new QHBoxLayout;
    for (const ReportPageButton& rb : setup.reportButtons) {
        auto* b = hintedButton(rb.caption, rb.hint, page, 100);
        if (!rb.objectName.isEmpty())
            b->setObjectName(rb.objectName);
        if (!rb.icon.isEmpty())
            b->setIcon(QIcon(rb.icon));
        QObject::connect(b, &QPushButton::clicked, context, [onClick = rb.onClick] { onClick(); });
        reportRow->addWidget(b);
    }
    reportRow->addStretch(1);
    v->addLayout(reportRow);

    auto* exportRow = new QHBoxLayout;
    exportRow->addWidget(new QLabel(QStringLiteral("Export:"), page));
    // Export buttons here get no name suffix, and the returned button list is not kept.
    addExportButtons(exportRow, page, context, setup.exportHintPrefix, QString(), setup.onExport);
    exportRow->addStretch(1);
    v->addLayout(exportRow);

    auto* group = new QGroupBox(QStringLiteral("E-Mail"), page);
    // Filled through the out parameter because the return value is the page.
    mail = buildMailForm(group, context, setup.mail);
    v->addWidget(group, 1);
    return page;
}

void mailReportFromForm(const MailFormWidgets& form, const std::function<report::Report()>& build,
                        const QString& folder, const QString& baseName, const QString& busyText,
                        const QString& idleText, Prompter& prompter, MailSender& sender)
{
    // BusyScope lives for the whole call. The button is disabled so a second click cannot start
    // another mail while this one runs.
    const BusyScope busy;
    form.create->setEnabled(false);
    form.status->setText(busyText);
    // Lets the new status text paint before the report is built and sent, while user input stays
    // queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Line breaks in the message become carriage returns before sending: "a\nb" is passed as
    // "a\rb".
    const QString body = form.body->toPlainText().replace(u'\n', u'\r');
    report::ReportOutput(prompter).mailReport(build(), folder, baseName,
                                              {form.to->text().trimmed(), form.subject->text(), body}, sender);
    form.status->setText(idleText);
    form.create->setEnabled(true);
}

} // namespace zrv

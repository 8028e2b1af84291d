/*
 * Builds the report panel's three tabs and turns each button into one output of the parameter
 * report. Every click goes through overviewReport, which reads the overview's current filter,
 * whether the starter's columns are shown and the "Include passwords" box, so each output matches
 * the grid at the moment of the click. The constructor leaves the panel hidden; showPage picks a
 * tab, fits the height and shows it, and any later tab change refits the height. The panel owns
 * its MailSender, and setMailSettings replaces it as a whole.
 */
#include "report_panel.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "overview_model.h"
#include "parameter_report.h"
#include "report_output.h"
#include "report_export_page.h"
#include "report_print.h"
#include "ui_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zrv {

namespace {
// The panel's heights are given in points.
int pointsToPixels(const QWidget* w, int points) { return qRound(points * w->logicalDpiY() / 72.0); }

// Each note gets the same object name, so all of them can be found by it; word wrap lets the text
// fill the stretch that the caller gives it in the row.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("ReportNote"));
    l->setWordWrap(true);
    return l;
}
} // namespace

// The sender made here is built from the prompter alone until setMailSettings replaces it. The
// tabs are added in the order of the Page enum, and showPage and currentPage depend on that by
// casting between tab index and Page.
ReportPanel::ReportPanel(Project& project, Prompter& prompter, ParameterOverview& overview, QWidget* parent)
    : QWidget(parent), m_project(project), m_prompter(prompter), m_overview(overview),
      m_mail(std::make_unique<MailSender>(prompter))
{
    setObjectName(QStringLiteral("ReportSelection"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 4, 8, 6);
    v->setSpacing(0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("ReportPages"));
    v->addWidget(m_tabs);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("ReportClose"));
    close->setToolTip(QStringLiteral("Hide the report panel"));
    close->setFlat(true);
    // Off at every start: the passwords go into a report only when asked for, each time.
    m_includePasswords = new QCheckBox(QStringLiteral("Include passwords"), this);
    m_includePasswords->setObjectName(QStringLiteral("IncludePasswords"));
    m_includePasswords->setToolTip(
        QStringLiteral("Print the starter's level 2 and 3 passwords and access code instead of ****"));
    // A tab widget takes one widget per corner, so the checkbox and the Close button share this
    // holder.
    auto* corner = new QWidget(this);
    auto* ch = new QHBoxLayout(corner);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(m_includePasswords);
    ch->addSpacing(8);
    ch->addWidget(close);
    m_tabs->setCornerWidget(corner, Qt::TopRightCorner);
    // Close only hides the panel, so typed mail fields and the checkbox state stay for the next
    // showPage.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    // "Overview": preview and print.
    auto* overviewPage = new QWidget(m_tabs);
    auto* oh = new QHBoxLayout(overviewPage);
    auto* preview = hintedButton(QStringLiteral("&Preview"), QStringLiteral("Parameter Report"), overviewPage, 100);
    preview->setObjectName(QStringLiteral("Preview_report"));
    preview->setIcon(QIcon(QStringLiteral(":/icons/report.svg")));
    auto* print = hintedButton(QStringLiteral("P&rint"), QStringLiteral("Print"), overviewPage, 100);
    print->setObjectName(QStringLiteral("print_report"));
    print->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    connect(preview, &QPushButton::clicked, this, &ReportPanel::Preview_reportClick);
    connect(print, &QPushButton::clicked, this, &ReportPanel::print_reportClick);
    oh->addWidget(preview);
    oh->addWidget(print);
    oh->addWidget(note(QStringLiteral("Click Preview to review parameter print-out."), overviewPage), 1);
    m_tabs->addTab(overviewPage, QStringLiteral("Overview"));

    // "Export": one button per format of the table.
    auto* exportPage = new QWidget(m_tabs);
    auto* eh = new QHBoxLayout(exportPage);
    // The returned format/button pairs are what exportButton searches; each button calls
    // exportClick with its own format.
    m_exportButtons = addExportButtons(eh, exportPage, this, QStringLiteral("Export the parameter overview as "),
                                       QStringLiteral("Button"), [this](report::ReportFormat format) { exportClick(format); });
    eh->addWidget(note(QStringLiteral("Select export format to export parameter overview."), exportPage), 1);
    m_tabs->addTab(exportPage, QStringLiteral("Export"));

    // "E-Mail": the message and its status.
    auto* mailPage = new QWidget(m_tabs);
    MailFormSetup mailSetup;
    mailSetup.toName = QStringLiteral("EmailFormAddr");
    mailSetup.subjectName = QStringLiteral("EmailSubject");
    mailSetup.bodyName = QStringLiteral("EmailBody");
    mailSetup.createHint = QStringLiteral("Email active parameter overview");
    mailSetup.createName = QStringLiteral("CreateMail");
    mailSetup.statusName = QStringLiteral("MailStatus");
    mailSetup.idleText = kPrmMailIdleText;
    mailSetup.belowStatus = note(
        QStringLiteral("Click on create e-mail to send parameter overview as a PDF attachment to recipient."), mailPage);
    mailSetup.sideStretch = 2;
    mailSetup.onCreate = [this] { CreateMailClick(); };
    // buildMailForm creates the fields; the panel keeps only the pointers and hands them back
    // together in CreateMailClick.
    const MailFormWidgets mail = buildMailForm(mailPage, this, mailSetup);
    m_to = mail.to;
    m_subject = mail.subject;
    m_body = mail.body;
    m_createMail = mail.create;
    m_status = mail.status;
    m_tabs->addTab(mailPage, QStringLiteral("E-Mail"));

    // The first addTab already made tab 0 current before this connection existed, so fitHeight is
    // called once by hand below.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ReportPanel::fitHeight);
    fitHeight();
    hide();
}

// The old sender is destroyed here, so a reference obtained earlier from mailSender() no longer
// refers to the live sender.
void ReportPanel::setMailSettings(const MailSettings& settings) { m_mail = std::make_unique<MailSender>(m_prompter, settings); }

void ReportPanel::showPage(Page page)
{
    // setCurrentIndex emits nothing when the page is already current, so fitHeight is called
    // directly rather than left to the signal.
    m_tabs->setCurrentIndex(static_cast<int>(page));
    fitHeight();
    show();
}

ReportPanel::Page ReportPanel::currentPage() const { return static_cast<Page>(m_tabs->currentIndex()); }

void ReportPanel::fitHeight()
{
    // The e-mail page holds a message; the other two a row of buttons. A tab bar and margins
    // come on top of the page's own height.
    const int page = pointsToPixels(this, currentPage() == MailPage ? 224 : 80);
    setFixedHeight(page);
}

QPushButton* ReportPanel::exportButton(report::ReportFormat format) const
{
    // A linear search over the few pairs; a format without a button gives nullptr.
    for (const auto& [f, b] : m_exportButtons)
        if (f == format)
            return b;
    return nullptr;
}

// Nothing is cached: every caller passes the panel's own project and overview, and the report is
// built again on each call.
report::Report ReportPanel::overviewReport(const Project& project, const ParameterOverview& overview) const
{
    // The report is what the grid shows: beside the starter's values while they are shown,
    // whatever page was clicked since, and with "Differences only" when it is ticked.
    return PrmReport(project, overview.reportFilter(), overview.starterColumnsShown(), m_includePasswords->isChecked());
}

void ReportPanel::Preview_reportClick()
{
    // The scope lasts until return, so it spans building the report and opening the preview.
    const BusyScope busy;
    const report::Report r = overviewReport(m_project, m_overview);
    showReportPreview(r, window());
}

void ReportPanel::print_reportClick()
{
    const BusyScope busy;
    const report::Report r = overviewReport(m_project, m_overview);
    report::printReportWithDialog(r, m_prompter, window());
}

void ReportPanel::exportClick(report::ReportFormat format)
{
    const BusyScope busy;
    const report::Report r = overviewReport(m_project, m_overview);
    // The file name comes from the project state; the folder is whatever setExportFolder last set,
    // empty otherwise. The list of files actually written becomes the status message.
    const QStringList written =
        report::ReportOutput(m_prompter).exportWithDialog(r, format, PrmReportFileName(m_project.state), m_exportFolder);
    showStatusMessage(this, savedFilesText(written));
}

void ReportPanel::CreateMailClick()
{
    // The report is passed as a lambda, so it is built only if and when mailReportFromForm calls
    // it, not before the form is checked.
    mailReportFromForm({m_to, m_subject, m_body, m_createMail, m_status},
                       [this] { return overviewReport(m_project, m_overview); }, m_project.state.TempFolder,
                       PrmReportFileName(m_project.state), kPrmMailOpeningText, kPrmMailIdleText, m_prompter, *m_mail);
}

} // namespace zrv

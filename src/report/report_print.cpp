/*
 * Prints and previews a report through a QPrinter. printReport lays the report out again for the
 * printer's current full paper and paints the chosen range, one report page per printer page.
 * printReportWithDialog sets the report's paper and orientation, limits the dialog to the page
 * count and then calls printReport. The preview dialog calls printReport whenever it repaints.
 */
#include "report_print.h"

#include "report_layout.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace zrv::report {

namespace {
void applyPageSetup(QPrinter& printer, const PageSetup& setup)
{
    printer.setPageSize(QPageSize(setup.paper == PaperSize::Letter ? QPageSize::Letter : QPageSize::A4));
    printer.setPageOrientation(setup.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}
} // namespace

bool printReport(const Report& report, QPrinter& printer, QString* error)
{
    // The layout brings its own margins and paints on the whole paper.
    printer.setFullPage(true);
    printer.setDocName(report.title);
    printer.setCreator(report.footerText);
    // The layout follows the printer's full paper, not the report's page setup, so a paper picked
    // in the dialog or the preview is the one laid out.
    const ReportLayout layout(report, printer.pageLayout().fullRectPoints().size());
    int first = 1, last = layout.pageCount();
    // The range is clamped to the layout: from 2 to 9 on five pages prints 2 to 5, and a toPage of
    // 0 means up to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("the printer \"%1\" could not be started").arg(printer.printerName());
        return false;
    }
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            if (error)
                *error = QStringLiteral("the printer \"%1\" refused page %2").arg(printer.printerName()).arg(page);
            painter.end();
            return false;
        }
        // The loop counts 1-based pages while paintPage takes a 0-based index.
        paintPage(layout, page - 1, painter);
    }
    painter.end();
    return true;
}

bool printReportWithDialog(const Report& report, Prompter& prompter, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPageSetup(printer, report.page);
    // Laid out only to bound the dialog's range; at least 1, so an empty report still offers a
    // valid range.
    const int pages = ReportLayout(report, printer.pageLayout().fullRectPoints().size()).pageCount();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print ") + report.title);
    dialog.setMinMax(1, std::max(1, pages));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString reason;
    if (!printReport(report, printer, &reason)) {
        prompter.error(kPrintErrorText + u'\r' + reason);
        return false;
    }
    return true;
}

QPrintPreviewDialog* createPreviewDialog(const Report& report, QWidget* parent)
{
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->setWindowTitle(report.title);
    applyPageSetup(*dialog->printer(), report.page);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [&report](QPrinter* printer) { printReport(report, *printer); });
    return dialog;
}

} // namespace zrv::report

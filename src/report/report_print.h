#pragma once
// Preview and printing of a report: its pages painted onto a QPrinter, the system print dialog,
// and the preview window over the same painting. Part of zrv_report_print (Qt print support);
// the model and the file writers do without it.
#include "prompter.h"
#include "report_model.h"

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace zrv::report {

// Prints the report onto printer, laid out for the printer's paper; the printer's page range
// (1-based, 0 for all) is honoured. False with *error when the printer cannot be started.
bool printReport(const Report& report, QPrinter& printer, QString* error = nullptr);

// The system print dialog for the report, then printing on OK. False when cancelled, or after a
// failure was shown.
bool printReportWithDialog(const Report& report, Prompter& prompter, QWidget* parent = nullptr);

// The preview window (zoom, page navigation, page setup and printing from it), not yet shown:
// the caller sizes it for its screen, owns it and keeps the report alive while it is open.
QPrintPreviewDialog* createPreviewDialog(const Report& report, QWidget* parent = nullptr);

inline const QString kPrintErrorText = QStringLiteral("An error occurred during printing of the report !");

} // namespace zrv::report

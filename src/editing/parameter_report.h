#pragma once
// The report of the parameter overview (PrmReport): its lines for the overview's current view
// kind, and the report filled from them with the project's fields, ready for every output of
// report_output.h and report_print.h.
//
// A screen's report buttons:
//     report::Report r = PrmReport(project, overview.viewKind(), overview.searchText());
//     output.exportWithDialog(r, report::ReportFormat::Pdf, kPrmReportName);
#include "overview_table.h"
#include "project.h"
#include "report_model.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace zrv {

// The report's six text columns, one entry per data line.
struct PrmReportLines {
    QStringList prm;    // the modified mark, or the page heading on a heading line
    QStringList title;  // the parameter's title
    QStringList value;  // working value text and units
    QStringList value2; // default value text and units; the starter's in the comparison
    QStringList info;   // list text of the working value
    QStringList info2;  // list text of the starter's value in the comparison, else empty
    std::vector<bool> heading;
    std::vector<bool> differs; // comparison: the starter holds this parameter differently

    int count() const { return static_cast<int>(prm.size()); }
    // The n-th entry of the column named "prm", "title", "value", "value2",
    // "info" or "info2" (letter case ignored); empty for another name or line.
    QString PrmReportGetValue(const QString& column, int line) const;
};

// Fills the lines for a view kind of the overview (0 page view, 2 comparison, 5 modified,
// 9 search with searchText): every qualifying row of every page in table order, under a heading
// line at each change of page. The comparison sets the starter's values (ReadColumn) beside the
// project's and marks the parameters that differ; the other kinds set the defaults beside them.
// In a comparison, the parameters the starter holds differently that the access level or
// control mode keeps out of the list follow at the end under kPrmHiddenDifferencesHeading.
// The starter's level 2 and 3 passwords and its access code print as kPrmMaskedValue unless
// includePasswords is given.
PrmReportLines Initialize_Print_Overview(const ParameterTable& table, int viewKind, const QString& searchText = {},
                                         bool includePasswords = false);
// The report of what the overview's grid shows: the rows its filter accepts on every page (the
// same rules, so the modified view and its report list the same parameters), beside the
// starter's values while its columns are shown (comparison), "Differences only" included.
PrmReportLines Initialize_Print_Overview(const ParameterTable& table, const OverviewFilter& screen, bool comparison,
                                         bool includePasswords = false);

// The report's caption for a view kind.
QString PrmReportTitle(int viewKind);

// The report filled for a view kind (PrmReportBeforePrint): title, series and firmware, the
// compare block, the project's name, user and information lines, the columns the kind shows and
// the lines.
report::Report PrmReport(const Project& project, int viewKind, const QString& searchText = {},
                         const QDateTime& printedAt = QDateTime::currentDateTime(), bool includePasswords = false);
// The report of the overview's grid as it is now (see Initialize_Print_Overview above).
report::Report PrmReport(const Project& project, const OverviewFilter& screen, bool comparison,
                         bool includePasswords = false, const QDateTime& printedAt = QDateTime::currentDateTime());

// The name the exports propose and the e-mail attachment takes ("ZRV PROJECT" + " Parameters").
inline const QString kPrmReportName = QStringLiteral("ZRV PROJECT Parameters");
// The same named after the project ("Pump 4 Parameters"): its name, else its file's, else
// kPrmReportName. Characters a file name cannot hold (or that would lead into another folder)
// become "_".
QString PrmReportFileName(const ProjectState& state);

// The passwords' registers and what a report prints in their place.
inline constexpr std::uint16_t kLevel2PasswordRegister = 1801;
inline constexpr std::uint16_t kLevel3PasswordRegister = 1802;
inline constexpr std::uint16_t kAccessCodeRegister = 1811;
inline const QString kPrmMaskedValue = QStringLiteral("****");

// The heading of the differences a comparison cannot list among the parameters shown.
inline const QString kPrmHiddenDifferencesHeading = QStringLiteral("Differences hidden at this access level");

// Texts of the report panel of the overview.
inline const QString kPrmMailOpeningText = QStringLiteral("Opening email program...");
inline const QString kPrmMailIdleText = QStringLiteral("-");

} // namespace zrv

#pragma once
// The two-page status report (StatusReport): the status page's items with the project's fields
// on page 1, the fault lines of the event history on page 2; ready for preview, print, every
// export and the e-mail of the report engine.
#include "report_model.h"
#include "status_display.h"

#include <QDateTime>
#include <QStringList>

namespace zrv {

class Project;

struct StatusReportData {
    StatusView view;
    std::array<QString, kStatusRtds> rtdNames;
    bool multiDrop = false;   // shows the node fields ("fmvNetwNode")
    QString nodeText;         // the node list's text
    bool online = false;
    bool demoRunning = false;
    QStringList historyLines; // every line of the event history; the fault lines are printed
};

// "ONLINE", else "DEMO MODE" while the demonstration runs, else "OFFLINE".
QString StatusOnlineLabel(bool online, bool demoRunning);

report::Report StatusReport(const Project& project, const StatusReportData& data,
                            const QDateTime& printedAt = QDateTime::currentDateTime());

// The name the exports propose and the e-mail attachment takes.
inline const QString kStatusReportName = QStringLiteral("ZRV PROJECT Status");
inline const QString kStatusMailOpeningText = QStringLiteral("Opening e-mail client...");
inline const QString kStatusMailIdleText = QStringLiteral("-");
inline const QString kStatusMailHint =
    QStringLiteral("Click on create e-mail to send the report as a PDF attachment to recipient.");

} // namespace zrv

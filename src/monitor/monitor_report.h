#pragma once
// The one-page monitor report (MONREPORT): the four meters' signals, nodes and values with the
// project's fields, ready for preview, print, every export and the e-mail of the report engine.
#include "live_reading.h"
#include "report_model.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

namespace zrv {

class Project;

// The panel as the report shows it.
struct MonitorReportData {
    std::array<QString, kMeterCount> signalTexts; // "Signal1".."Signal4": the selectors' texts
    std::array<QString, kMeterCount> nodeTexts;   // "Node01".."Node04": the node selectors' texts
    std::array<QString, kMeterCount> valueTexts;  // "Val1".."Val4": value with its decimals and units
    bool multiDrop = false;                       // shows the node fields ("fmvNetwNode")
    bool online = false;
    bool demoRunning = false;
    QStringList information;                      // "UserInfo": the report information lines
    std::array<QImage, kMeterCount> meterPictures; // the meters as shown (optional)
};

// "DEMO MODE" when offline with the demonstration running, else "ONLINE" or "OFFLINE".
QString MonitorOnlineLabel(bool online, bool demoRunning);

report::Report MonReport(const Project& project, const MonitorReportData& data,
                         const QDateTime& printedAt = QDateTime::currentDateTime());

// The name the exports propose and the e-mail attachment takes ("ZRV PROJECT" + " Monitor").
inline const QString kMonReportName = QStringLiteral("ZRV PROJECT Monitor");
inline const QString kMonMailOpeningText = QStringLiteral("Opening e-mail client...");
inline const QString kMonMailIdleText = QStringLiteral("-");

} // namespace zrv

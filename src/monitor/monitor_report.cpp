/*
 * Builds the one-page monitor report from the project's state and a snapshot of the panel.
 * MonitorOnlineLabel picks the status text, meterStrip joins the meter pictures into one image,
 * and MonReport fills a report::Report with the status, project and information groups, a table
 * with one line per meter and the picture strip. The report writers then render that Report.
 */
#include "monitor_report.h"

#include "project.h"

#include <QPainter>

namespace zrv {

QString MonitorOnlineLabel(bool online, bool demoRunning)
{
    // Online takes precedence, so online with the demonstration flagged still gives "ONLINE";
    // "DEMO MODE" appears only when offline.
    if (!online && demoRunning)
        return QStringLiteral("DEMO MODE");
    return online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
}

namespace {

// The four meter pictures side by side in one strip for the page.
QImage meterStrip(const std::array<QImage, kMeterCount>& pictures)
{
    // The width adds up every picture and the height is the tallest one. A null QImage counts 0 by
    // 0, so a missing picture adds nothing.
    int w = 0, h = 0;
    for (const QImage& p : pictures) {
        w += p.width();
        h = std::max(h, p.height());
    }
    // With no picture of any size the result is a null image, which MonReport takes as "no
    // picture".
    if (w == 0 || h == 0)
        return {};
    const int gap = 12;
    // Only the gaps between pictures are added: four pictures of 100 px make 4 * 100 + 3 * 12 =
    // 436 px.
    QImage strip(w + gap * (kMeterCount - 1), h, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    int x = 0;
    for (const QImage& p : pictures) {
        // Each picture is centred vertically in the strip. The gap follows every picture, even an
        // empty one.
        painter.drawImage(x, (h - p.height()) / 2, p);
        x += p.width() + gap;
    }
    return strip;
}

} // namespace

report::Report MonReport(const Project& project, const MonitorReportData& d, const QDateTime& printedAt)
{
    using namespace report;
    const ProjectState& s = project.state;
    Report r;
    r.title = QStringLiteral("Monitor Panel Report");
    r.printedAt = printedAt;
    r.footerText = ReportFooterText(); // "PrintFooter"

    ReportFieldGroup& state = r.addTitleGroup(QStringLiteral("Status"), QStringLiteral("Monitor Panel:"));
    state.addField(QStringLiteral("Online_Label"), QStringLiteral("Status:"),
                   RichText::plain(MonitorOnlineLabel(d.online, d.demoRunning)));
    ReportFieldGroup& projectGroup = r.addTitleGroup(QStringLiteral("Project"), QString());
    projectGroup.addField(QStringLiteral("ProjectName"), QStringLiteral("Project:"), RichText::plain(s.ProjectName));
    projectGroup.addField(QStringLiteral("UserName"), QStringLiteral("User:"), RichText::plain(s.UserName));
    ReportFieldGroup& information = r.addTitleGroup(QStringLiteral("Information"), QStringLiteral("Information"));
    // All information lines go into one field, separated by CR.
    information.addField(QStringLiteral("UserInfo"), QString(), RichText::plain(d.information.join(u'\r')));

    ReportTable& t = r.addTable(QStringLiteral("Meters"), QStringLiteral("Monitored Signals"));
    t.addColumn(QStringLiteral("meter"), QStringLiteral("Meter"), 0.6);
    t.addColumn(QStringLiteral("signal"), QStringLiteral("Signal"), 3.2);
    // Without multi-drop the node column is hidden, and its cells are also left empty below.
    t.addColumn(QStringLiteral("node"), QStringLiteral("Network Node"), 1.2).visible = d.multiDrop; // "fmvNetwNode"
    t.addColumn(QStringLiteral("value"), QStringLiteral("Value"), 1.6, Align::Right);
    // There is one line per meter, numbered from 1.
    for (int k = 0; k < kMeterCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        ReportLine& line = t.addLine();
        line.set(QStringLiteral("meter"), RichText::plain(QString::number(k + 1)));
        line.set(QStringLiteral("signal"), RichText::plain(d.signalTexts[i]));                     // "Signal1".."4"
        line.set(QStringLiteral("node"), RichText::plain(d.multiDrop ? d.nodeTexts[i] : QString())); // "Node01".."04"
        line.set(QStringLiteral("value"), RichText::plain(d.valueTexts[i]));                        // "Val1".."4"
    }
    const QImage strip = meterStrip(d.meterPictures);
    // The strip is added only when at least one picture was given, and it is limited to 70 mm in
    // height on the page.
    if (!strip.isNull())
        r.addPicture(QStringLiteral("Meters"), QString(), strip).maxHeightMm = 70;
    return r;
}

} // namespace zrv

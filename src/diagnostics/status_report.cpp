/*
 * Lays out the status report from a StatusView the caller has already computed, plus the project's
 * state. Page 1 carries the online state, and the node when on a multi-drop network. It then shows
 * the project name, user and information lines, followed by the starter, power, motor, RTD,
 * hottest-RTD, timer and relay blocks. After a page break, page 2 lists the fault lines of the
 * event history. Labels and units come from the shared status tables, so the report matches the
 * status page item for item.
 */
#include "status_report.h"

#include "event_history.h"
#include "project.h"

namespace zrv {

QString StatusOnlineLabel(bool online, bool demoRunning)
{
    // Online takes precedence over the demo flag.
    if (online)
        return QStringLiteral("ONLINE");
    return demoRunning ? QStringLiteral("DEMO MODE") : QStringLiteral("OFFLINE");
}

report::Report StatusReport(const Project& project, const StatusReportData& d, const QDateTime& printedAt)
{
    using namespace report;
    const ProjectState& s = project.state;
    const StatusView& v = d.view;
    // The value and unit are joined with a space. An empty value still prints the unit, as " kW".
    auto withUnit = [](const QString& text, const QString& unit) { return RichText::plain(text + u' ' + unit); };

    Report r;
    r.title = QStringLiteral("Status Report");
    r.printedAt = printedAt;
    r.footerText = ReportFooterText(); // "PrintFooter", "PrintFooter2"

    ReportFieldGroup& state = r.addTitleGroup(QStringLiteral("Status"), QStringLiteral("Status and Diagnostics:"));
    state.addField(QStringLiteral("ONLINE_Label"), QStringLiteral("Status:"),
                   RichText::plain(StatusOnlineLabel(d.online, d.demoRunning)));
    ReportField& node = state.addField(QStringLiteral("fmvNetwNode_Valu"), QStringLiteral("Network Node:"),
                                       RichText::plain(d.nodeText));
    // The node field is always added but hidden unless the network is multi-drop.
    node.visible = d.multiDrop;
    ReportFieldGroup& projectGroup = r.addTitleGroup(QStringLiteral("Project"), QString());
    projectGroup.addField(QStringLiteral("ProjectName"), QStringLiteral("Project:"), RichText::plain(s.ProjectName));
    projectGroup.addField(QStringLiteral("UserName"), QStringLiteral("User:"), RichText::plain(s.UserName));
    QStringList info;
    // Blank information lines are dropped. The rest are joined with carriage returns into one
    // field.
    for (const INFO_REC& line : s.ProjectInfo)
        if (!line.LINE.isEmpty())
            info << line.LINE;
    ReportFieldGroup& information = r.addTitleGroup(QStringLiteral("Information"), QStringLiteral("Information"));
    information.addField(QStringLiteral("UserInfo"), QString(), RichText::plain(info.join(u'\r')));

    ReportFieldGroup& starter = r.addFieldBlock(QStringLiteral("Starter"), QStringLiteral("Starter"), 2);
    starter.addField(QStringLiteral("PowerOn"), QStringLiteral("ZRV Power On:"),
                     RichText::plain(v.powerOn ? QStringLiteral("On") : QStringLiteral("Off")));
    starter.addField(QStringLiteral("FaultLabel1"), QStringLiteral("Last Trip:"), RichText::plain(v.lastTrip));

    ReportFieldGroup& power = r.addFieldBlock(QStringLiteral("Power"), QStringLiteral("Power"), 2);
    // Index k pairs the value with its caption and unit, giving fields named Lbl1 to Lbl4.
    for (std::size_t k = 0; k < v.power.size(); ++k)
        power.addField(QStringLiteral("Lbl%1").arg(k + 1), StatusPowerCaptions()[k] + u':',
                       withUnit(v.power[k], StatusPowerUnits()[k]));
    ReportFieldGroup& motor = r.addFieldBlock(QStringLiteral("Motor"), QStringLiteral("Currents and Voltages"), 2);
    for (std::size_t k = 0; k < v.motor.size(); ++k)
        motor.addField(QStringLiteral("L%1").arg(k + 1), StatusMotorCaptions()[k] + u':',
                       withUnit(v.motor[k], StatusMotorUnits()[k]));

    ReportTable& rtds = r.addTable(QStringLiteral("Rtds"), QStringLiteral("RTD Temperatures"));
    rtds.addColumn(QStringLiteral("name"), QStringLiteral("RTD"), 3);
    rtds.addColumn(QStringLiteral("temperature"), QStringLiteral("Temperature"), 1.6, Align::Right);
    rtds.addColumn(QStringLiteral("maximum"), QStringLiteral("Max Temp Since Clear"), 1.8, Align::Right);
    // The caller's rtdNames follow the same RTD order as v.rtd and v.rtdMax.
    for (std::size_t k = 0; k < v.rtd.size(); ++k) {
        ReportLine& line = rtds.addLine();
        line.set(QStringLiteral("name"), RichText::plain(d.rtdNames[k]));                                 // lblNameRTDn
        line.set(QStringLiteral("temperature"), withUnit(v.rtd[k], statmsg::TemperatureUnits));           // RtdInformationN
        line.set(QStringLiteral("maximum"), withUnit(v.rtdMax[k], statmsg::TemperatureUnits));            // RtdMaxInformationN
    }
    ReportFieldGroup& hot = r.addFieldBlock(QStringLiteral("Hottest"), QStringLiteral("Hottest and Last Trip RTDs"), 2);
    // names and captions are parallel to each other and to the hotNumber and hotTemperature order.
    const QString names[] = {QStringLiteral("HottestStator"), QStringLiteral("HottestNonStator"),
                             QStringLiteral("LastTripStator"), QStringLiteral("LastTripNonStator")};
    const QString captions[] = {QStringLiteral("Hottest Stator RTD"), QStringLiteral("Hottest Non-Stator RTD"),
                                QStringLiteral("Last Trip Hot Stator RTD"), QStringLiteral("Last Trip Hot Non-Stator RTD")};
    // Each of the four RTDs gives two fields, its number and then its temperature.
    for (std::size_t k = 0; k < 4; ++k) {
        hot.addField(names[k] + QStringLiteral("_Number"), captions[k] + QStringLiteral(" #:"),
                     RichText::plain(v.hotNumber[k]));
        hot.addField(names[k] + QStringLiteral("_Temperature"), captions[k] + QStringLiteral(" Temperature:"),
                     withUnit(v.hotTemperature[k], statmsg::TemperatureUnits));
    }
    ReportFieldGroup& timers = r.addFieldBlock(QStringLiteral("Timers"), QStringLiteral("Protection Timers"), 2);
    for (std::size_t k = 0; k < v.timers.size(); ++k)
        timers.addField(QStringLiteral("Timer%1").arg(k + 1), StatusTimerCaptions()[k] + u':', RichText::plain(v.timers[k]));
    ReportFieldGroup& relays = r.addFieldBlock(QStringLiteral("Relays"), QStringLiteral("Relay Outputs"), 2);
    for (std::size_t k = 0; k < v.relays.size(); ++k)
        relays.addField(QStringLiteral("Relay%1").arg(k + 1), StatusRelayCaptions()[k] + u':',
                        RichText::plain(v.relays[k] ? QStringLiteral("On") : QStringLiteral("Off")));

    r.addPageBreak();
    QStringList faults;
    // Only lines starting with evtmsg::LinePrefix, in any case, count as faults. With none, a
    // fixed sentence fills the text instead.
    for (const QString& line : d.historyLines)
        if (line.startsWith(evtmsg::LinePrefix, Qt::CaseInsensitive))
            faults << line;
    r.addText(QStringLiteral("fmvEvntHist"), QStringLiteral("Event History"),
              RichText::plain(faults.isEmpty() ? QStringLiteral("No event history was read.") : faults.join(u'\r')));
    return r;
}

} // namespace zrv

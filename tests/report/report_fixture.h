/*
 * Builds one sample Report for the report tests. It has three title groups of labelled fields,
 * then a five-column parameter table whose lines sit under bold, underlined page headings. The
 * table has one modified row in red bold markup, a project name holding markup-like characters as
 * plain text, and long information text on some lines so it must wrap. The caller's counts decide
 * how many pages the writers must lay out.
 */
#pragma once
// A report shaped like the parameter report: title band with user texts that need escaping,
// page headings, a modified (red, bold) row, enough lines for several pages.
#include "report_model.h"

#include <QDateTime>

namespace zrv::report::test {

// A user text that every writer must show as it is.
inline const QString kNastyText = QStringLiteral("<b>{\\par}&amp;");

// The loop adds pages * 2 headings with linesPerHeading lines each, numbered from 1 across the
// whole table: the defaults give 6 headings and 108 lines, and sampleReport(1, 3) gives 2 headings
// and 6 lines.
inline Report sampleReport(int pages = 3, int linesPerHeading = 18)
{
    Report r;
    r.title = QStringLiteral("Parameter Settings Report (Program)");
    r.printedAt = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 31));
    r.footerText = ReportFooterText();
    auto& program = r.addTitleGroup(QStringLiteral("Program"), QStringLiteral("Program (ZRV Selected / Connected):"));
    program.addField(QStringLiteral("ModelNumber"), QStringLiteral("Series:"), RichText::plain(QStringLiteral("ZRV")));
    program.addField(QStringLiteral("SoftwareVersion"), QStringLiteral("Firmware Version:"), RichText::plain(QStringLiteral("7.46")));
    // A group with an empty caption, beside two that have one.
    auto& project = r.addTitleGroup(QStringLiteral("Project"), QString());
    project.addField(QStringLiteral("ProjectName"), QStringLiteral("Project:"), RichText::plain(kNastyText));
    project.addField(QStringLiteral("UserName"), QStringLiteral("User:"), RichText::plain(QStringLiteral("Jörg Müller, 40 °C")));
    auto& info = r.addTitleGroup(QStringLiteral("Information"), QStringLiteral("Information"));
    // No label, and a \r inside the value, so this field holds two lines.
    info.addField(QStringLiteral("UserInfo"), QString(),
                  RichText::plain(QStringLiteral("Pump station 4, line B\rCommissioned by the night shift")));

    ReportTable& t = r.addTable(QStringLiteral("Parameters"));
    t.addColumn(QStringLiteral("prm"), QString(), 0.35);
    // Every header is two lines split by \r; the one-line ones begin with an empty line.
    t.addColumn(QStringLiteral("title"), QStringLiteral("\rParameter"), 3.4);
    t.addColumn(QStringLiteral("value"), QStringLiteral("\rValue"), 1.6);
    t.addColumn(QStringLiteral("value2"), QStringLiteral("Default\rSetting"), 1.6);
    t.addColumn(QStringLiteral("info"), QStringLiteral("\rInformation"), 2.0);
    int number = 1;
    for (int page = 1; page <= pages * 2; ++page) {
        t.addHeading(RichText::markup(QStringLiteral(" <b><u>Page %1: Basic Configuration</u></b>").arg(page)));
        for (int k = 0; k < linesPerHeading; ++k, ++number) {
            ReportLine& line = t.addLine();
            if (number == 3) {
                line.set(QStringLiteral("prm"), RichText::markup(QStringLiteral("<FONT COLOR=\"#FF0000\"><b>*</b></FONT>")));
                line.set(QStringLiteral("title"),
                         RichText::markup(QStringLiteral("Motor FLA...<FONT COLOR=\"#FF0000\"><b> [M]</b></FONT>")));
                line.set(QStringLiteral("value"), RichText::plain(QStringLiteral("125.0 A")));
            } else {
                line.set(QStringLiteral("prm"), RichText::plain(QStringLiteral(" ")));
                line.set(QStringLiteral("title"), RichText::plain(QStringLiteral("Parameter number %1").arg(number)));
                line.set(QStringLiteral("value"), RichText::plain(QStringLiteral("%1.0 s").arg(number)));
            }
            line.set(QStringLiteral("value2"), RichText::plain(QStringLiteral("%1.0 s").arg(number)));
            line.set(QStringLiteral("info"), RichText::plain(number % 5 == 0 ? QStringLiteral("Enabled, with a longer explanation that wraps in its column") : QString()));
        }
    }
    return r;
}

} // namespace zrv::report::test

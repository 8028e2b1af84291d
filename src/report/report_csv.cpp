// The report as comma-separated values: the title band as label/value rows, then every block.
#include "csv_cell.h"
#include "report_writers.h"

namespace zrv::report {

namespace {

// Every row ends with CR LF, whatever the platform; quoting the fields is left to CsvLine.
void row(QString& out, const QStringList& fields)
{
    // A line break inside a field stays CR LF.
    out += CsvLine(fields, true) + QLatin1String("\r\n");
}

// A caption is a row of its own with one field. Hidden fields leave no row at all.
void fieldRows(QString& out, const ReportFieldGroup& g)
{
    if (!g.caption.isEmpty())
        row(out, {g.caption});
    for (const ReportField& f : g.fields)
        if (f.visible)
            row(out, {f.label, f.value.plainText()});
}

} // namespace

QByteArray reportToCsv(const Report& report)
{
    QString out;
    // The first row holds the title and the printing time.
    row(out, {report.title, report.printedAtText()});
    for (const ReportFieldGroup& g : report.titleGroups)
        if (g.visible)
            fieldRows(out, g);
    for (const ReportBlock& b : report.blocks) {
        if (const auto* g = std::get_if<ReportFieldGroup>(&b)) {
            if (!g->visible)
                continue;
            // An empty line goes before each block that produces output. A table with no visible
            // column produces none, not even its caption.
            out += QLatin1String("\r\n");
            fieldRows(out, *g);
        } else if (const auto* t = std::get_if<ReportTable>(&b)) {
            const auto cols = t->visibleColumns();
            if (cols.empty())
                continue;
            out += QLatin1String("\r\n");
            if (!t->caption.isEmpty())
                row(out, {t->caption});
            QStringList head;
            for (const ReportColumn* c : cols)
                head << c->caption.trimmed().replace(u'\n', u' ');
            row(out, head);
            for (const ReportLine& line : t->lines) {
                QStringList fields;
                for (const ReportColumn* c : cols)
                    fields << line.get(c->name).plainText();
                // A heading line's first cell loses its indenting spaces.
                if (line.heading)
                    fields.front() = fields.front().trimmed();
                row(out, fields);
            }
        } else if (const auto* x = std::get_if<ReportText>(&b)) {
            out += QLatin1String("\r\n");
            if (!x->caption.isEmpty())
                row(out, {x->caption});
            // A text block gives one single-field row per line of its text.
            for (const QString& line : x->text.plainText().split(u'\n'))
                row(out, {line});
        }
    }
    // The UTF-8 byte-order mark goes in front of the text.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace zrv::report

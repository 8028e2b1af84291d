// The report as one standalone HTML page.
#include "report_writers.h"

#include <QBuffer>

namespace zrv::report {

namespace {

// Escapes the five characters that are special in HTML, turns LF into <br> and drops CR, so a CR
// LF pair gives a single break.
QString escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        case u'\n': out += QLatin1String("<br>"); break;
        case u'\r': break;
        default: out += c;
        }
    }
    return out;
}

// Only the low 24 bits are used, so alpha is dropped: 0xFF1F3A5F becomes "#1f3a5f".
QString colorText(std::uint32_t argb) { return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')); }

// Each run is escaped, then wrapped with underline innermost, bold around it and a colour span
// outermost. Runs in kInkColor get no span, so they take the page's text colour.
QString html(const RichText& text)
{
    QString out;
    for (const TextRun& run : text.runs()) {
        QString piece = escapeHtml(run.text);
        if (run.underline)
            piece = QLatin1String("<u>") + piece + QLatin1String("</u>");
        if (run.bold)
            piece = QLatin1String("<b>") + piece + QLatin1String("</b>");
        if (run.color != kInkColor)
            piece = QLatin1String("<span style=\"color:") + colorText(run.color) + QLatin1String("\">") + piece
                + QLatin1String("</span>");
        out += piece;
    }
    return out;
}

// Left alignment returns no attribute, so the cell keeps the stylesheet's default.
QString alignStyle(Align a)
{
    switch (a) {
    case Align::Center: return QStringLiteral(" style=\"text-align:center\"");
    case Align::Right: return QStringLiteral(" style=\"text-align:right\"");
    case Align::Left: break;
    }
    return {};
}

// The stylesheet is embedded in the page, so the file needs no other files. Field groups among the
// blocks get the "form" class as well, which adds row borders; title groups get only "fields".
const char* const kStyle = R"(
body { font-family: "Liberation Sans", Arial, Helvetica, sans-serif; font-size: 10pt; color: #1a1d21; margin: 2em auto; max-width: 60em; padding: 0 1.5em; }
header.band { display: flex; justify-content: space-between; align-items: flex-end; border-bottom: 2.5px solid #1f3a5f; padding-bottom: 0.4em; }
header.band h1 { font-size: 19pt; margin: 0; }
header.band .printed { color: #5b6470; font-size: 9pt; }
.groups { display: flex; flex-wrap: wrap; gap: 0.5em 2.5em; padding: 0.8em 0; border-bottom: 1px solid #a7afb9; margin-bottom: 1.2em; }
.group h2 { font-size: 7.5pt; letter-spacing: 0.06em; text-transform: uppercase; color: #5b6470; margin: 0 0 0.3em 0; }
table.fields { border-collapse: collapse; }
table.fields th { text-align: left; font-weight: normal; color: #5b6470; padding: 0.1em 1em 0.1em 0; vertical-align: top; white-space: nowrap; }
table.fields td { padding: 0.1em 0; vertical-align: top; }
section.block { margin-bottom: 1.4em; }
section.block h3 { font-size: 11pt; color: #1f3a5f; margin: 0 0 0.4em 0; }
table.data { width: 100%; border-collapse: collapse; border-bottom: 1.5px solid #1f3a5f; }
table.data thead th { background: #e8ecf1; color: #1f3a5f; font-size: 8.5pt; text-align: left; vertical-align: bottom; border-top: 1.5px solid #1f3a5f; border-bottom: 1px solid #1f3a5f; padding: 0.35em 0.4em; }
table.data td { padding: 0.2em 0.4em; vertical-align: top; }
table.data tbody tr.line:nth-child(even) { background: #f4f6f8; }
table.data tr.heading td { padding-top: 0.7em; font-size: 10.5pt; }
table.form td, table.form th { border-bottom: 1px solid #d9dee4; }
figure { margin: 0; } figure img { max-width: 100%; border: 1px solid #a7afb9; }
.pagebreak { page-break-after: always; break-after: page; }
footer { border-top: 1px solid #a7afb9; color: #5b6470; font-size: 8pt; padding-top: 0.4em; margin-top: 2em; }
)";

// Writes th/td pairs of the visible fields, g.columns pairs per row, with at least one per row.
// Hidden fields are not counted. For 5 visible fields in 2 columns, the rows hold 2, 2 and 1
// pairs, and the last row is closed after the loop.
void fieldTable(QString& out, const ReportFieldGroup& g, const QString& cssClass)
{
    const int columns = std::max(1, g.columns);
    out += QLatin1String("<table class=\"") + cssClass + QLatin1String("\">\r\n");
    int n = 0;
    for (const ReportField& f : g.fields) {
        if (!f.visible)
            continue;
        if (n % columns == 0)
            out += QLatin1String("<tr>");
        out += QLatin1String("<th>") + escapeHtml(f.label) + QLatin1String("</th><td>");
        // A swatch of 0 means none; any other colour shows as a small square in front of the
        // value.
        if (f.swatch != 0)
            out += QLatin1String("<span style=\"display:inline-block;width:0.8em;height:0.8em;margin-right:0.4em;background:")
                + colorText(f.swatch) + QLatin1String("\"></span>");
        out += html(f.value) + QLatin1String("</td>");
        if (++n % columns == 0)
            out += QLatin1String("</tr>\r\n");
    }
    if (n % columns != 0)
        out += QLatin1String("</tr>\r\n");
    out += QLatin1String("</table>\r\n");
}

// Opens the section and its heading; every caller closes the section itself.
void openBlock(QString& out, const QString& caption)
{
    out += QLatin1String("<section class=\"block\">\r\n");
    if (!caption.isEmpty())
        out += QLatin1String("<h3>") + escapeHtml(caption) + QLatin1String("</h3>\r\n");
}

// Used with std::visit on each report block. Each overload appends that block's HTML to out, and
// hidden or empty blocks append nothing.
struct BlockWriter {
    QString& out;
    void operator()(const ReportFieldGroup& g) const
    {
        if (!g.visible)
            return;
        openBlock(out, g.caption);
        fieldTable(out, g, QStringLiteral("fields form"));
        out += QLatin1String("</section>\r\n");
    }
    void operator()(const ReportTable& t) const
    {
        // A table with no visible columns is left out entirely, caption included.
        const auto cols = t.visibleColumns();
        if (cols.empty())
            return;
        openBlock(out, t.caption);
        out += QLatin1String("<table class=\"data\">\r\n<thead><tr>");
        for (const ReportColumn* c : cols)
            out += QLatin1String("<th") + alignStyle(c->align) + u'>' + escapeHtml(c->caption) + QLatin1String("</th>");
        out += QLatin1String("</tr></thead>\r\n<tbody>\r\n");
        for (const ReportLine& line : t.lines) {
            // A heading line spans all columns and shows only the value of the first visible
            // column.
            if (line.heading) {
                out += QLatin1String("<tr class=\"heading\"><td colspan=\"") + QString::number(cols.size())
                    + QLatin1String("\">") + html(line.get(cols.front()->name)) + QLatin1String("</td></tr>\r\n");
                continue;
            }
            out += QLatin1String("<tr class=\"line\">");
            for (const ReportColumn* c : cols)
                out += QLatin1String("<td") + alignStyle(c->align) + u'>' + html(line.get(c->name))
                    + QLatin1String("</td>");
            out += QLatin1String("</tr>\r\n");
        }
        out += QLatin1String("</tbody>\r\n</table>\r\n</section>\r\n");
    }
    void operator()(const ReportText& t) const
    {
        openBlock(out, t.caption);
        out += QLatin1String("<p>") + html(t.text) + QLatin1String("</p>\r\n</section>\r\n");
    }
    void operator()(const ReportPicture& p) const
    {
        // A null image adds nothing, not even its caption.
        if (p.image.isNull())
            return;
        // The image is encoded as PNG in memory and embedded as a base64 data URI, so the page
        // carries its pictures inside itself. The alt text is the caption, or the picture's name
        // when there is no caption.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        p.image.save(&buffer, "PNG");
        openBlock(out, p.caption);
        out += QLatin1String("<figure><img alt=\"") + escapeHtml(p.caption.isEmpty() ? p.name : p.caption)
            + QLatin1String("\" src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64())
            + QLatin1String("\"></figure>\r\n</section>\r\n");
    }
    // The break has no visible form on screen; it takes effect only in printing through the
    // pagebreak style.
    void operator()(const ReportPageBreak&) const { out += QLatin1String("<div class=\"pagebreak\"></div>\r\n"); }
};

} // namespace

QByteArray reportToHtml(const Report& report)
{
    QString out;
    // The head holds the title, the footer text as the generator meta tag, and the embedded
    // stylesheet.
    out += QLatin1String("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>")
        + escapeHtml(report.title) + QLatin1String("</title>\r\n<meta name=\"generator\" content=\"")
        + escapeHtml(report.footerText) + QLatin1String("\">\r\n<style>") + QString::fromLatin1(kStyle)
        + QLatin1String("</style>\r\n</head>\r\n<body>\r\n");
    out += QLatin1String("<header class=\"band\"><h1>") + escapeHtml(report.title) + QLatin1String("</h1>");
    // The printing time appears only when printedAt is valid.
    if (report.printedAt.isValid())
        out += QLatin1String("<div class=\"printed\">") + escapeHtml(report.printedAtText()) + QLatin1String("</div>");
    out += QLatin1String("</header>\r\n");
    QString groups;
    for (const ReportFieldGroup& g : report.titleGroups) {
        // A title group is skipped when it is hidden or has no visible field, so no heading
        // appears alone. The surrounding groups div is written only if at least one group remains.
        if (!g.visible || std::none_of(g.fields.begin(), g.fields.end(), [](const ReportField& f) { return f.visible; }))
            continue;
        groups += QLatin1String("<div class=\"group\">");
        if (!g.caption.isEmpty())
            groups += QLatin1String("<h2>") + escapeHtml(g.caption) + QLatin1String("</h2>");
        fieldTable(groups, g, QStringLiteral("fields"));
        groups += QLatin1String("</div>\r\n");
    }
    if (!groups.isEmpty())
        out += QLatin1String("<div class=\"groups\">\r\n") + groups + QLatin1String("</div>\r\n");
    for (const ReportBlock& b : report.blocks)
        std::visit(BlockWriter{out}, b);
    out += QLatin1String("<footer>") + escapeHtml(report.footerText) + QLatin1String("</footer>\r\n</body>\r\n</html>\r\n");
    // The text is encoded as UTF-8 to match the charset meta tag. Unlike the CSV, no byte-order
    // mark goes in front.
    return out.toUtf8();
}

} // namespace zrv::report

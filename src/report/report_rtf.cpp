// The report as RTF: tables for the fields and the data lines, the footer with page fields.
#include "report_writers.h"

#include <QBuffer>
#include <cmath>
#include <map>

namespace zrv::report {

namespace {

// Converts millimetres to twips at 1440 per inch: the default 14 mm margin gives 14 / 25.4 * 1440
// = 793.7, rounded to 794.
int twips(double mm) { return static_cast<int>(std::lround(mm / 25.4 * 1440)); }

// Plain ASCII passes; "\", "{" and "}" are escaped; everything else becomes \uN (UTF-16 units,
// signed as RTF wants them) with its fallback; line breaks become \line, tabs \tab; other control
// characters go.
QString escapeRtf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // RTF uses the backslash for control words and braces for groups, so these three must be
        // escaped to stay text.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\n') {
            out += QLatin1String("\\line ");
        } else if (u == u'\t') {
            out += QLatin1String("\\tab ");
        } else if (u < 0x20) {
            // Other control characters below space, carriage return among them, are dropped.
            continue;
        } else if (u < 0x80) {
            out += c;
        } else {
            // \uN with the Windows-1252 character for readers without Unicode (Latin-1 above
            // 0xA0 is the same), else a question mark, written as \'xx as Word does.
            const int fallback = u >= 0xA0 && u <= 0xFF ? u : '?';
            out += QLatin1String("\\u") + QString::number(static_cast<std::int16_t>(u)) + QLatin1String("\\'")
                + QStringLiteral("%1").arg(fallback, 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// Colour table: fixed house colours first, then every colour a text run uses.
struct Colors {
    // Indices 1 to 6 are the fixed entries that table() writes in this order after the empty entry
    // 0. Colours from text runs are numbered from 7 on.
    enum : int { Text = 1, Muted, Accent, HeadFill, Zebra, Rule };
    std::map<std::uint32_t, int> extra;
    int next = Rule + 1;

    void collect(const RichText& t)
    {
        for (const TextRun& r : t.runs())
            if (r.color != kInkColor && !extra.count(r.color))
                extra[r.color] = next++;
    }
    // at() throws for a colour that was never collected, so every text given to rich() must go
    // through collect() first. write() does this for each field value, table line and text block
    // before writing any text.
    int of(std::uint32_t argb) const { return argb == kInkColor ? Text : extra.at(argb); }
    QString table() const
    {
        auto entry = [](std::uint32_t rgb) {
            return QStringLiteral("\\red%1\\green%2\\blue%3;").arg((rgb >> 16) & 0xFF).arg((rgb >> 8) & 0xFF).arg(rgb & 0xFF);
        };
        QString out = QStringLiteral("{\\colortbl;") + entry(0x1A1D21) + entry(0x5B6470) + entry(0x1F3A5F)
            + entry(0xE8ECF1) + entry(0xF4F6F8) + entry(0xA7AFB9);
        std::vector<std::pair<int, std::uint32_t>> ordered;
        for (const auto& [rgb, index] : extra)
            ordered.emplace_back(index, rgb);
        // The map is keyed by colour, so the entries are sorted by index to put each colour at the
        // table position its \cf number refers to.
        std::sort(ordered.begin(), ordered.end());
        for (const auto& [index, rgb] : ordered)
            out += entry(rgb);
        return out + u'}';
    }
};

struct Writer {
    explicit Writer(const Report& r) : report(r) {}
    const Report& report;
    Colors colors;
    QString out;
    int contentWidth = 0; // twips

    // Each run becomes its own group, so bold, underline and colour end with the run; ink-coloured
    // runs use colour 1.
    QString rich(const RichText& t) const
    {
        QString s;
        for (const TextRun& r : t.runs()) {
            s += u'{';
            if (r.bold)
                s += QLatin1String("\\b");
            if (r.underline)
                s += QLatin1String("\\ul");
            s += QLatin1String("\\cf") + QString::number(colors.of(r.color)) + u' ' + escapeRtf(r.text) + u'}';
        }
        return s;
    }
    static QString align(Align a)
    {
        switch (a) {
        case Align::Center: return QStringLiteral("\\qc");
        case Align::Right: return QStringLiteral("\\qr");
        case Align::Left: break;
        }
        return QStringLiteral("\\ql");
    }

    void caption(const QString& text)
    {
        // \keepn keeps the caption on the same page as the paragraph that follows it.
        if (!text.isEmpty())
            out += QLatin1String("\\pard\\plain\\f0\\fs20\\b\\cf3\\sb120\\sa80\\keepn ") + escapeRtf(text)
                + QLatin1String("\\par\r\n");
    }

    // Label/value pairs as a borderless table of `columns` pairs.
    void fields(const ReportFieldGroup& g, bool hairlines)
    {
        std::vector<const ReportField*> shown;
        for (const ReportField& f : g.fields)
            if (f.visible)
                shown.push_back(&f);
        const int columns = std::max(1, g.columns);
        // Each pair gets an equal share, and the label gets two fifths of it. 10312 twips in 2
        // columns gives pairs of 5156, with cell edges at 2062, 5156, 7218 and 10312.
        const int pairWidth = contentWidth / columns;
        const int labelWidth = pairWidth * 2 / 5;
        // Hidden fields are left out before rows are cut, so visible fields close up; a short last
        // row is filled with empty cells.
        for (std::size_t first = 0; first < shown.size(); first += static_cast<std::size_t>(columns)) {
            out += QLatin1String("\\trowd\\trgaph80\\trleft0");
            for (int c = 0; c < columns; ++c) {
                const QString border = hairlines ? QStringLiteral("\\clbrdrb\\brdrs\\brdrw5\\brdrcf6") : QString();
                out += border + QLatin1String("\\cellx") + QString::number(c * pairWidth + labelWidth);
                out += border + QLatin1String("\\cellx") + QString::number((c + 1) * pairWidth);
            }
            out += QLatin1String("\r\n");
            for (int c = 0; c < columns; ++c) {
                const std::size_t i = first + static_cast<std::size_t>(c);
                const ReportField* f = i < shown.size() ? shown[i] : nullptr;
                out += QLatin1String("\\pard\\plain\\intbl\\f0\\fs17\\cf2 ") + (f ? escapeRtf(f->label) : QString())
                    + QLatin1String("\\cell\\pard\\plain\\intbl\\f0\\fs17\\cf1 ") + (f ? rich(f->value) : QString())
                    + QLatin1String("\\cell\r\n");
            }
            out += QLatin1String("\\row\r\n");
        }
    }

    void operator()(const ReportFieldGroup& g)
    {
        if (!g.visible)
            return;
        caption(g.caption);
        fields(g, true);
        out += QLatin1String("\\pard\\plain\\sa120\\par\r\n");
    }

    void operator()(const ReportTable& t)
    {
        const auto cols = t.visibleColumns();
        if (cols.empty())
            return;
        caption(t.caption);
        double total = 0;
        // Widths below 0.01 count as 0.01, so a zero-width column still gets a thin cell instead
        // of no share.
        for (const ReportColumn* c : cols)
            total += std::max(0.01, c->width);
        std::vector<int> rights;
        double x = 0;
        for (const ReportColumn* c : cols) {
            // Right edges are running sums rounded to twips: widths 0.4 and 3.6 across 10312 twips
            // give edges 1031 and 10312.
            x += contentWidth * std::max(0.01, c->width) / total;
            rights.push_back(static_cast<int>(std::lround(x)));
        }
        // The head repeats on every page (\trhdr).
        out += QLatin1String("\\trowd\\trhdr\\trgaph60\\trleft0");
        for (int right : rights)
            out += QLatin1String("\\clbrdrt\\brdrs\\brdrw20\\brdrcf3\\clbrdrb\\brdrs\\brdrw10\\brdrcf3\\clcbpat4\\clvertalb\\cellx")
                + QString::number(right);
        out += QLatin1String("\r\n");
        for (const ReportColumn* c : cols)
            out += QLatin1String("\\pard\\plain\\intbl") + align(c->align) + QLatin1String("\\f0\\fs16\\b\\cf3 ")
                + escapeRtf(c->caption) + QLatin1String("\\cell\r\n");
        out += QLatin1String("\\row\r\n");
        int zebra = 0;
        for (std::size_t n = 0; n < t.lines.size(); ++n) {
            const ReportLine& line = t.lines[n];
            const bool last = n + 1 == t.lines.size();
            // Only the table's last line, heading or not, gets the heavy rule that closes the
            // table.
            const QString bottom = last ? QStringLiteral("\\clbrdrb\\brdrs\\brdrw20\\brdrcf3") : QString();
            // A heading is one cell spanning the table with the first visible column's text. It
            // restarts the shading, so the line after it is unshaded.
            if (line.heading) {
                zebra = 0;
                out += QLatin1String("\\trowd\\trgaph60\\trleft0") + bottom + QLatin1String("\\cellx")
                    + QString::number(rights.back()) + QLatin1String("\r\n\\pard\\plain\\intbl\\keepn\\sb100\\f0\\fs19\\cf1 ")
                    + rich(line.get(cols.front()->name)) + QLatin1String("\\cell\r\n\\row\r\n");
                continue;
            }
            // Every second data line after the head or a heading is shaded: the 2nd, 4th and so on
            // get the zebra colour.
            const QString shade = zebra++ % 2 == 1 ? QStringLiteral("\\clcbpat5") : QString();
            out += QLatin1String("\\trowd\\trgaph60\\trleft0");
            for (int right : rights)
                out += bottom + shade + QLatin1String("\\cellx") + QString::number(right);
            out += QLatin1String("\r\n");
            for (const ReportColumn* c : cols)
                out += QLatin1String("\\pard\\plain\\intbl") + align(c->align) + QLatin1String("\\f0\\fs17\\cf1 ")
                    + rich(line.get(c->name)) + QLatin1String("\\cell\r\n");
            out += QLatin1String("\\row\r\n");
        }
        out += QLatin1String("\\pard\\plain\\sa120\\par\r\n");
    }

    void operator()(const ReportText& t)
    {
        caption(t.caption);
        out += QLatin1String("\\pard\\plain\\f0\\fs17\\cf1 ") + rich(t.text) + QLatin1String("\\par\r\n");
    }

    void operator()(const ReportPicture& p)
    {
        if (p.image.isNull())
            return;
        caption(p.caption);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The picture is embedded as PNG whatever format it came in.
        p.image.save(&buffer, "PNG");
        // The goal size in twips is the full content width at the picture's aspect ratio, shrunk
        // proportionally when taller than maxHeightMm. An 800 x 600 image on 10312 twips would be
        // 7734 high, over the 6236 of 110 mm, so it is set at 8315 x 6236.
        double goalW = contentWidth;
        double goalH = goalW * p.image.height() / std::max(1, p.image.width());
        const double maxH = twips(p.maxHeightMm);
        if (goalH > maxH) {
            goalW *= maxH / goalH;
            goalH = maxH;
        }
        out += QStringLiteral("\\pard\\plain\\qc{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\r\n")
                   .arg(p.image.width())
                   .arg(p.image.height())
                   .arg(std::lround(goalW))
                   .arg(std::lround(goalH));
        const QByteArray hex = png.toHex();
        // The PNG goes in as hexadecimal text, 128 characters per line.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += QString::fromLatin1(hex.mid(i, 128)) + QLatin1String("\r\n");
        out += QLatin1String("}\\par\r\n");
    }

    // A page break is a paragraph with \page, so the next block starts on a new page.
    void operator()(const ReportPageBreak&) { out += QLatin1String("\\pard\\plain\\page\r\n"); }

    QByteArray write()
    {
        const QSizeF paper = paperSizePoints(report.page);
        // A point is 20 twips, so a 595-point width gives 11900 twips; the content width is the
        // paper less both margins.
        const int paperW = static_cast<int>(std::lround(paper.width() * 20));
        const int paperH = static_cast<int>(std::lround(paper.height() * 20));
        const int margin = twips(report.page.marginMm);
        contentWidth = paperW - 2 * margin;

        // All colours are gathered before anything is written, because the colour table comes
        // first in the header and rich() needs every index.
        for (const ReportFieldGroup& g : report.titleGroups)
            for (const ReportField& f : g.fields)
                colors.collect(f.value);
        for (const ReportBlock& b : report.blocks) {
            if (const auto* t = std::get_if<ReportTable>(&b))
                for (const ReportLine& l : t->lines)
                    for (const auto& [name, text] : l.fields())
                        colors.collect(text);
            else if (const auto* g = std::get_if<ReportFieldGroup>(&b))
                for (const ReportField& f : g->fields)
                    colors.collect(f.value);
            else if (const auto* x = std::get_if<ReportText>(&b))
                colors.collect(x->text);
        }

        out += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n")
            + QLatin1String("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n") + colors.table() + QLatin1String("\r\n");
        out += QLatin1String("{\\info{\\title ") + escapeRtf(report.title) + QLatin1String("}{\\doccomm ")
            + escapeRtf(report.footerText) + QLatin1String("}}\r\n");
        out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%3\\margt%3\\margb%3%4\\viewkind1\r\n")
                   .arg(paperW)
                   .arg(paperH)
                   .arg(margin)
                   .arg(report.page.orientation == Orientation::Landscape ? QStringLiteral("\\landscape") : QString());
        // The format is escaped first, then its placeholders become PAGE and NUMPAGES fields that
        // the reader fills in per page. Square brackets pass escaping unchanged, so the
        // placeholders still match.
        const QString pageText = escapeRtf(report.pageNumberFormat)
                                     .replace(QLatin1String("[Page#]"), QLatin1String("{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"))
                                     .replace(QLatin1String("[TotalPages#]"),
                                              QLatin1String("{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}"));
        // The footer has the footer text on the left and the page text at a right tab stop at the
        // content width, under a thin rule.
        out += QStringLiteral("{\\footer\\pard\\plain\\f0\\fs15\\cf2\\brdrt\\brdrs\\brdrw5\\brdrcf6\\tqr\\tx%1 ").arg(contentWidth)
            + escapeRtf(report.footerText) + QLatin1String("\\tab ") + pageText + QLatin1String("\\par}\r\n");

        // Title band: the title with the print time, a heavy rule, the groups side by side.
        out += QStringLiteral("\\pard\\plain\\f0\\fs34\\b\\cf1\\tqr\\tx%1 ").arg(contentWidth) + escapeRtf(report.title)
            + QLatin1String("\\plain\\f0\\fs17\\cf2\\tab ") + escapeRtf(report.printedAtText()) + QLatin1String("\\par\r\n");
        out += QLatin1String("\\pard\\plain\\brdrb\\brdrs\\brdrw30\\brdrcf3\\sa120\\fs8\\par\r\n");
        std::vector<const ReportFieldGroup*> groups;
        // Only visible groups with at least one visible field get a cell, and the cells share the
        // content width equally.
        for (const ReportFieldGroup& g : report.titleGroups)
            if (g.visible && std::any_of(g.fields.begin(), g.fields.end(), [](const ReportField& f) { return f.visible; }))
                groups.push_back(&g);
        if (!groups.empty()) {
            // One row, one cell per group: the caption, then "label  value" lines.
            const int cellWidth = contentWidth / static_cast<int>(groups.size());
            out += QLatin1String("\\trowd\\trgaph100\\trleft0");
            for (std::size_t i = 0; i < groups.size(); ++i)
                out += QLatin1String("\\clbrdrb\\brdrs\\brdrw5\\brdrcf6\\cellx") + QString::number((static_cast<int>(i) + 1) * cellWidth);
            out += QLatin1String("\r\n");
            for (const ReportFieldGroup* g : groups) {
                // Group captions are printed in upper case. Each visible field follows on its own
                // line, the label in the muted colour and the value in the text colour.
                out += QLatin1String("\\pard\\plain\\intbl\\f0\\fs14\\b\\cf2 ") + escapeRtf(g->caption.toUpper());
                for (const ReportField& f : g->fields) {
                    if (!f.visible)
                        continue;
                    out += QLatin1String("\\line\\plain\\f0\\fs17\\cf2 ");
                    if (!f.label.isEmpty())
                        out += escapeRtf(f.label) + QLatin1String(" \\plain\\f0\\fs17\\cf1 ");
                    out += rich(f.value);
                }
                out += QLatin1String("\\cell\r\n");
            }
            out += QLatin1String("\\row\r\n\\pard\\plain\\sa160\\par\r\n");
        }
        for (const ReportBlock& b : report.blocks)
            std::visit(*this, b);
        out += QLatin1String("}\r\n");
        return out.toLatin1(); // pure ASCII: everything else is escaped
    }
};

} // namespace

QByteArray reportToRtf(const Report& report)
{
    // The Writer holds all the output state, so each call builds the document from scratch.
    Writer w(report);
    return w.write();
}

} // namespace zrv::report

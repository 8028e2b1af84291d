/*
 * Lays a Report out into pages of positioned drawing items, measured in quarter-point layout
 * units, and paints those pages on demand. The constructor runs a short-lived Impl over the
 * report. Impl sets the page geometry, opens the first page and draws the title band. It then
 * sends each block through std::visit to the matching block overload, and stamps footers on every
 * page once the page count is known. Impl appends Items (text, fill, line, picture) to the current
 * page and stores text layouts and images in the layout's own containers, which Items refer to by
 * index. paint replays one page scaled back to points, paintPage fits and centres a page on a
 * device, and renderPageImage rasterises a page at a given dpi.
 */
#include "report_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zrv::report {

namespace {

// Layout units: a quarter of a point. Text is measured on a reference device of that
// resolution, so glyph positions are fine enough for a 1200 dpi PDF and the layout is the same
// whatever device it is painted on.
constexpr double kUnitsPerPoint = 4.0;
// 72 × 4 = 288 dpi, so one device pixel of the reference device is exactly one layout unit, and
// font metrics read from it come out in layout units.
constexpr double kReferenceDpi = 72.0 * kUnitsPerPoint;

// pt(6) = 24 units, and mm(25.4) = 72 pt = 288 units, so mm(10) ≈ 113.4 units.
constexpr double pt(double points) { return points * kUnitsPerPoint; }
constexpr double mm(double millimetres) { return millimetres / 25.4 * 72.0 * kUnitsPerPoint; }

// The function-local static is built once, on the first call, and shared afterwards; only its
// resolution matters, so a 1×1 image is enough.
const QPaintDevice* referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // 288 / 0.0254 ≈ 11339 dots per metre, the metric form of the reference dpi.
        const int dotsPerMeter = static_cast<int>(std::lround(kReferenceDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// The house style of every report.
namespace ink {
const QColor text(0x1A, 0x1D, 0x21);
const QColor muted(0x5B, 0x64, 0x70);
const QColor accent(0x1F, 0x3A, 0x5F);  // rules of the title band and the table heads
const QColor rule(0xA7, 0xAF, 0xB9);
const QColor hairline(0xD9, 0xDE, 0xE4);
const QColor headFill(0xE8, 0xEC, 0xF1);
const QColor zebra(0xF4, 0xF6, 0xF8);
} // namespace ink

// Hinting is turned off so glyph advances scale linearly instead of snapping to device pixels,
// which keeps measured widths independent of the reference resolution.
QFont reportFont(double points, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"),
                   QStringLiteral("Helvetica")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Sizes are in points; because every measurement uses the 288 dpi reference device, the resulting
// heights and widths are in layout units.
struct Fonts {
    QFont title = reportFont(17, true);
    QFont runningTitle = reportFont(8.5, true);
    QFont small = reportFont(7.5);
    QFont groupCaption = reportFont(7, true);
    QFont label = reportFont(8.5);
    QFont body = reportFont(8.5);
    QFont head = reportFont(7.8, true);
    QFont heading = reportFont(9.5);
    QFont section = reportFont(10, true);
};

// Left, and any value not listed in the switch, fall through to AlignLeft.
Qt::Alignment qtAlign(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

// Splits a text at its line breaks (each part keeps its styles).
std::vector<RichText> splitLines(const RichText& text)
{
    // Starts with one empty line, so a text with no runs still yields one line. Each '\n' inside a
    // run opens a new line and its parts keep the run's styles; runs "a\nb" and "c" give the lines
    // ["a"] and ["b", "c"].
    std::vector<RichText> lines(1);
    for (const TextRun& run : text.runs()) {
        const QStringList parts = run.text.split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                lines.emplace_back();
            TextRun piece = run;
            piece.text = parts[i];
            lines.back().append(piece);
        }
    }
    return lines;
}

} // namespace

// Letter is 612×792 pt and every other size is treated as A4 (595.276×841.89 pt); landscape swaps
// the two sides.
QSizeF paperSizePoints(const PageSetup& setup)
{
    QSizeF size = setup.paper == PaperSize::Letter ? QSizeF(612, 792) : QSizeF(595.276, 841.89);
    if (setup.orientation == Orientation::Landscape)
        size.transpose();
    return size;
}

// One drawing operation. Text uses pos and index into m_texts, Fill uses rect and color, Line uses
// line, width and color, and Picture uses rect and index into m_images.
struct ReportLayout::Item {
    enum Kind { Text, Fill, Line, Picture } kind = Text;
    QPointF pos;
    QRectF rect;
    QLineF line;
    QColor color;
    double width = 0;
    int index = -1;
};

// Layout state. y is the vertical cursor in layout units, and left, right, top, bodyBottom and
// footerTop are the page geometry that setupPage sets before any page is opened.
struct ReportLayout::Impl {
    ReportLayout& L;
    const Report& R;
    Fonts fonts;
    double pageW = 0, pageH = 0;
    double left = 0, right = 0, top = 0, bodyBottom = 0, footerTop = 0;
    double y = 0;
    double bodyTop = 0; // where the body of the current page starts

    struct Measured {
        int index = -1;
        double height = 0;
        double width = 0; // widest line
    };

    Impl(ReportLayout& layout, const Report& report) : L(layout), R(report) {}

    // footers sets this to write into earlier pages; every other writer uses the last page.
    int target = -1; // the page items go to; -1 the last one
    std::vector<Item>& page() { return target >= 0 ? L.m_pages[static_cast<std::size_t>(target)] : L.m_pages.back(); }
    double contentWidth() const { return right - left; }
    double lineHeight(const QFont& f) const { return QFontMetricsF(f, referenceDevice()).height(); }

    // Flattens the runs into one string with a format range per run, lays it out in a new
    // QTextLayout kept by the layout, and wraps it to width. It returns the layout's index, the
    // total height and the widest natural line. Empty text returns index -1, which place ignores.
    // A run coloured kInkColor takes the caller's colour.
    Measured text(const RichText& rich, const QFont& font, const QColor& color, double width, Align align = Align::Left)
    {
        Measured m;
        if (rich.isEmpty())
            return m;
        QString plain;
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun& run : rich.runs()) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(plain.size());
            range.length = static_cast<int>(run.text.size());
            if (run.bold)
                range.format.setFontWeight(QFont::Bold);
            range.format.setFontUnderline(run.underline);
            range.format.setForeground(run.color == kInkColor ? color : QColor::fromRgba(run.color));
            formats.append(range);
            QString piece = run.text;
            // LineSeparator breaks the line inside one paragraph and has the same length as '\n',
            // so the format offsets still match the string.
            piece.replace(u'\n', QChar::LineSeparator);
            plain += piece;
        }
        // Built on the reference device so its metrics are in layout units; paint draws this same
        // stored layout later, at the position an Item records.
        QTextLayout& layout = L.m_texts.emplace_back(plain, font, const_cast<QPaintDevice*>(referenceDevice()));
        layout.setFormats(formats);
        QTextOption option(qtAlign(align));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is kept at least one unit, so a column narrower than its padding still
            // gets a positive line width.
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, h));
            h += line.height();
            m.width = std::max(m.width, line.naturalTextWidth());
        }
        layout.endLayout();
        // The index of the layout just appended, which Text items use to find it.
        m.index = static_cast<int>(L.m_texts.size()) - 1;
        m.height = h;
        return m;
    }
    Measured text(const QString& plain, const QFont& font, const QColor& color, double width, Align align = Align::Left)
    {
        return text(RichText::plain(plain), font, color, width, align);
    }
    // The natural width of a one-line text.
    double naturalWidth(const QString& plain, const QFont& font) const
    {
        // Takes the widest '\n'-separated part with no wrapping; labelColumnWidth uses it to size
        // label columns.
        double w = 0;
        for (const QString& part : plain.split(u'\n'))
            w = std::max(w, QFontMetricsF(font, referenceDevice()).horizontalAdvance(part));
        return w;
    }

    void place(const Measured& m, double x, double atY)
    {
        // Text measured from an empty string has index -1 and adds no item.
        if (m.index < 0)
            return;
        Item item;
        item.kind = Item::Text;
        item.pos = QPointF(x, atY);
        item.index = m.index;
        page().push_back(item);
    }
    void fill(const QRectF& r, const QColor& c)
    {
        Item item;
        item.kind = Item::Fill;
        item.rect = r;
        item.color = c;
        page().push_back(item);
    }
    void rule(double atY, double width, const QColor& c, double x0 = -1, double x1 = -1)
    {
        Item item;
        item.kind = Item::Line;
        // A negative x0 or x1 stands for the left or right margin, so the default rule spans the
        // content width.
        item.line = QLineF(x0 < 0 ? left : x0, atY, x1 < 0 ? right : x1, atY);
        item.width = width;
        item.color = c;
        page().push_back(item);
    }

    // ---- pages ----------------------------------------------------------------------------------
    void setupPage(QSizeF paperPoints)
    {
        // Converts to layout units: an A4 width of 595.276 pt becomes about 2381.1 units.
        pageW = pt(paperPoints.width());
        pageH = pt(paperPoints.height());
        // The margin is clamped to 5–40 mm; 20 mm gives about 226.8 units on every side.
        const double margin = mm(std::clamp(R.page.marginMm, 5.0, 40.0));
        left = margin;
        right = pageW - margin;
        top = margin;
        // The footer band is one line of the small font plus 5 pt, and the body stops 6 pt above
        // it.
        const double footerHeight = lineHeight(fonts.small) + pt(5);
        footerTop = pageH - margin - footerHeight;
        bodyBottom = footerTop - pt(6);
    }

    void newPage()
    {
        // Pages after the first get a running header; bodyTop then marks where blocks begin, so
        // pageHasBody can tell an empty page.
        L.m_pages.emplace_back();
        y = top;
        if (L.m_pages.size() > 1)
            runningHeader();
        bodyTop = y;
    }
    // The page counts as having body once the cursor is more than half a unit (1/8 pt) below
    // bodyTop.
    bool pageHasBody() const { return y > bodyTop + 0.5; }
    void ensureRoom(double h)
    {
        // An empty page is never broken, so a block taller than the body runs over the bottom
        // instead of opening page after page.
        if (y + h > bodyBottom && pageHasBody())
            newPage();
    }

    void runningHeader()
    {
        // The title gets the left 70 % of the width and the print date the right 30 %.
        const Measured title = text(R.title, fonts.runningTitle, ink::accent, contentWidth() * 0.7);
        const QString when = R.printedAtText();
        const Measured date = text(when, fonts.small, ink::muted, contentWidth() * 0.3, Align::Right);
        place(title, left, y);
        // When the title is taller, the date moves down so that both texts end at the same bottom.
        place(date, right - contentWidth() * 0.3, y + std::max(0.0, title.height - date.height));
        y += std::max(title.height, date.height) + pt(3);
        rule(y, pt(0.6), ink::rule);
        y += pt(8);
    }

    void footers()
    {
        // Runs after all pages exist because the page number text needs the total. target
        // redirects each page's items to page n and is reset to -1 so that later writes go to the
        // last page again.
        const int total = L.pageCount();
        for (int n = 0; n < total; ++n) {
            target = n;
            rule(footerTop, pt(0.6), ink::rule);
            const double textY = footerTop + pt(4);
            const double half = contentWidth() / 2;
            place(text(R.footerText, fonts.small, ink::muted, half), left, textY);
            place(text(R.pageNumberText(n + 1, total), fonts.small, ink::muted, half, Align::Right), right - half, textY);
        }
        target = -1;
    }

    // ---- title band -----------------------------------------------------------------------------
    void titleBand()
    {
        const double dateWidth = contentWidth() * 0.3;
        // The title gets what the 30 % date column and an 8 pt gap leave; both texts are
        // bottom-aligned on the height of the taller one.
        const Measured title = text(R.title, fonts.title, ink::text, contentWidth() - dateWidth - pt(8));
        const Measured date = text(R.printedAtText(), fonts.label, ink::muted, dateWidth, Align::Right);
        const double h = std::max(title.height, date.height);
        place(title, left, y + h - title.height);
        place(date, right - dateWidth, y + h - date.height - pt(2));
        y += h + pt(4);
        rule(y, pt(1.6), ink::accent);
        y += pt(7);

        // Only visible groups that have at least one visible field take part.
        std::vector<const ReportFieldGroup*> groups;
        for (const ReportFieldGroup& g : R.titleGroups)
            if (g.visible && std::any_of(g.fields.begin(), g.fields.end(), [](const ReportField& f) { return f.visible; }))
                groups.push_back(&g);
        if (groups.empty())
            return;
        // At most three groups per row: five groups give rows [0,3) and [3,5). With 2000 units of
        // content and 56-unit gaps, each group is (2000 − 112) / 3 ≈ 629.3 units wide.
        const int perRow = std::min<int>(3, static_cast<int>(groups.size()));
        const double gap = pt(14);
        const double width = (contentWidth() - gap * (perRow - 1)) / perRow;
        const double captionHeight = lineHeight(fonts.groupCaption) + pt(2.5);
        for (std::size_t first = 0; first < groups.size(); first += static_cast<std::size_t>(perRow)) {
            const std::size_t end = std::min(groups.size(), first + static_cast<std::size_t>(perRow));
            // Groups without a caption line up with the fields of their captioned neighbours.
            const bool anyCaption = std::any_of(groups.begin() + static_cast<std::ptrdiff_t>(first),
                                                groups.begin() + static_cast<std::ptrdiff_t>(end),
                                                [](const ReportFieldGroup* g) { return !g->caption.isEmpty(); });
            double rowHeight = 0;
            for (std::size_t k = first; k < end; ++k) {
                const double x = left + static_cast<double>(k - first) * (width + gap);
                // An uncaptioned group in a row that has a caption starts one caption height
                // lower, so its fields line up with its neighbours' fields.
                const double offset = anyCaption && groups[k]->caption.isEmpty() ? captionHeight : 0;
                // The row is as tall as its tallest group; separators are off in the title band.
                rowHeight = std::max(rowHeight, offset + fieldGroup(*groups[k], x, width, y + offset, false));
            }
            y += rowHeight + pt(6);
        }
        rule(y, pt(0.6), ink::rule);
        y += pt(9);
    }

    // A group of the title band at (x, atY): caption, then label/value pairs. Returns its height.
    double fieldGroup(const ReportFieldGroup& g, double x, double width, double atY, bool separators)
    {
        // The caption is uppercased. One label width is shared by all fields of the group, and
        // invisible fields are skipped. Returns the height used.
        double yy = atY;
        if (!g.caption.isEmpty()) {
            const Measured c = text(g.caption.toUpper(), fonts.groupCaption, ink::muted, width);
            place(c, x, yy);
            yy += c.height + pt(2.5);
        }
        const double labelWidth = labelColumnWidth(g.fields, width);
        for (const ReportField& f : g.fields) {
            if (!f.visible)
                continue;
            yy += fieldRow(f, x, width, labelWidth, yy);
            if (separators)
                rule(yy + pt(1), pt(0.3), ink::hairline, x, x + width);
            // Rows with separators are spaced 3 pt apart to leave room around the hairline, and
            // rows without them 1 pt.
            yy += separators ? pt(3) : pt(1);
        }
        return yy - atY;
    }

    double labelColumnWidth(const std::vector<ReportField>& fields, double width) const
    {
        double w = 0;
        for (const ReportField& f : fields)
            if (f.visible && !f.label.isEmpty())
                w = std::max(w, naturalWidth(f.label, fonts.label));
        // The widest visible label plus 6 pt, capped at half the width, and 0 when no visible
        // field has a label so values get the full width. Example: widest label 150, width 600 →
        // min(174, 300) = 174.
        return w > 0 ? std::min(w + pt(6), width * 0.5) : 0;
    }

    // One label/value pair; returns its height.
    double fieldRow(const ReportField& f, double x, double width, double labelWidth, double atY)
    {
        // A field without a label starts its value at x even when other fields in the group have
        // labels.
        const double labelW = f.label.isEmpty() ? 0 : labelWidth;
        double valueX = x + labelW;
        double h = 0;
        if (labelW > 0) {
            // The label wraps 4 pt short of its column to leave a gap before the value.
            const Measured l = text(f.label, fonts.label, ink::muted, labelW - pt(4));
            place(l, x, atY);
            h = l.height;
        }
        // A swatch of 0 means none. Otherwise a 7 pt square, centred on the first body line, is
        // drawn before the value, which moves 11 pt right.
        if (f.swatch != 0) {
            const double side = pt(7);
            const QRectF square(valueX, atY + (lineHeight(fonts.body) - side) / 2, side, side);
            fill(square, QColor::fromRgba(f.swatch));
            valueX += side + pt(4);
        }
        const Measured v = text(f.value, fonts.body, ink::text, x + width - valueX);
        place(v, valueX, atY);
        // A row is never shorter than one body line, even when its value is empty.
        return std::max({h, v.height, lineHeight(fonts.body)});
    }

    // ---- body blocks ----------------------------------------------------------------------------
    void sectionCaption(const QString& caption, double keepWith)
    {
        // keepWith is the height of the content that follows, which must fit on the same page so
        // the caption is not left alone at the bottom.
        if (caption.isEmpty())
            return;
        const Measured c = text(caption, fonts.section, ink::accent, contentWidth());
        ensureRoom(c.height + pt(4) + keepWith);
        place(c, left, y);
        y += c.height + pt(4);
    }

    void block(const ReportFieldGroup& g)
    {
        if (!g.visible)
            return;
        std::vector<const ReportField*> shown;
        for (const ReportField& f : g.fields)
            if (f.visible)
                shown.push_back(&f);
        sectionCaption(g.caption, lineHeight(fonts.body));
        // At least one column, so a zero or negative count cannot divide the width by zero.
        const int columns = std::max(1, g.columns);
        const double gap = pt(14);
        const double width = (contentWidth() - gap * (columns - 1)) / columns;
        std::vector<double> labelWidths(static_cast<std::size_t>(columns));
        // Fields are spread row by row, so field i falls into column i % columns, and each column
        // gets its own label width.
        for (int c = 0; c < columns; ++c) {
            std::vector<ReportField> inColumn;
            for (std::size_t i = static_cast<std::size_t>(c); i < shown.size(); i += static_cast<std::size_t>(columns))
                inColumn.push_back(*shown[i]);
            labelWidths[static_cast<std::size_t>(c)] = labelColumnWidth(inColumn, width);
        }
        for (std::size_t first = 0; first < shown.size(); first += static_cast<std::size_t>(columns)) {
            // Measure the row on a scratch page first, so that a row that does not fit moves whole.
            const std::size_t mark = page().size();
            const double startY = y;
            double h = 0;
            for (int c = 0; c < columns && first + static_cast<std::size_t>(c) < shown.size(); ++c)
                h = std::max(h, fieldRow(*shown[first + static_cast<std::size_t>(c)], left + c * (width + gap), width,
                                         labelWidths[static_cast<std::size_t>(c)], y));
            // If the row overflows a page that already has body, the items added since mark are
            // cut, a new page is opened, and they are shifted by the change in y before being
            // re-added. With startY 3000 and a new y of 400, the shift is −2600.
            if (y + h > bodyBottom && pageHasBody()) {
                std::vector<Item> moved(page().begin() + static_cast<std::ptrdiff_t>(mark), page().end());
                page().resize(mark);
                newPage();
                for (Item& item : moved) {
                    // Each item uses only the field of its kind, so shifting both pos and rect
                    // moves it whatever its kind.
                    item.pos.ry() += y - startY;
                    item.rect.translate(0, y - startY);
                }
                page().insert(page().end(), moved.begin(), moved.end());
            }
            y += h + pt(1.5);
            // A hairline under each row, with 1.5 pt above it and 2.5 pt below.
            rule(y, pt(0.3), ink::hairline);
            y += pt(2.5);
        }
        y += pt(8);
    }

    struct CellRow {
        std::vector<Measured> cells;
        double height = 0;
    };

    void tableHead(const ReportTable& t, const std::vector<const ReportColumn*>& cols, const std::vector<double>& xs,
                   const std::vector<double>& ws)
    {
        // Captions wrap within their column minus padding and are aligned like their column. When
        // all captions are empty, the head is one head line tall.
        const double padX = pt(3), padY = pt(3);
        std::vector<Measured> captions;
        double h = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            captions.push_back(text(cols[i]->caption, fonts.head, ink::accent, ws[i] - 2 * padX, cols[i]->align));
            h = std::max(h, captions.back().height);
        }
        if (h <= 0)
            h = lineHeight(fonts.head);
        const double rowH = h + 2 * padY;
        // The filled band has a thick accent rule on top and a thinner one below it.
        fill(QRectF(left, y, contentWidth(), rowH), ink::headFill);
        rule(y, pt(1.1), ink::accent);
        for (std::size_t i = 0; i < cols.size(); ++i) // captions sit on the bottom of the head
            place(captions[i], xs[i] + padX, y + padY + h - captions[i].height);
        y += rowH;
        rule(y, pt(0.6), ink::accent);
        y += pt(1);
        Q_UNUSED(t);
    }

    void block(const ReportTable& t)
    {
        const std::vector<const ReportColumn*> cols = t.visibleColumns();
        if (cols.empty())
            return;
        // Column widths are proportional to each column's width, which is treated as at least
        // 0.01; widths 1, 2 and 1 across 2000 units give 500, 1000 and 500.
        double total = 0;
        for (const ReportColumn* c : cols)
            total += std::max(0.01, c->width);
        std::vector<double> xs, ws;
        double x = left;
        for (const ReportColumn* c : cols) {
            const double w = contentWidth() * std::max(0.01, c->width) / total;
            xs.push_back(x);
            ws.push_back(w);
            x += w;
        }
        const double padX = pt(3), padY = pt(1.8);
        const double minLine = lineHeight(fonts.body);

        // A heading line spans the whole content width and takes its text from the field of the
        // first visible column. Other lines get one cell per column and are at least one body line
        // tall, plus vertical padding.
        auto measure = [&](const ReportLine& line) {
            CellRow row;
            if (line.heading) {
                const Measured m = text(line.get(cols.front()->name), fonts.heading, ink::text, contentWidth() - 2 * padX);
                row.cells.push_back(m);
                row.height = std::max(m.height, lineHeight(fonts.heading)) + 2 * padY;
                return row;
            }
            double h = minLine;
            for (std::size_t i = 0; i < cols.size(); ++i) {
                row.cells.push_back(text(line.get(cols[i]->name), fonts.body, ink::text, ws[i] - 2 * padX, cols[i]->align));
                h = std::max(h, row.cells.back().height);
            }
            row.height = h + 2 * padY;
            return row;
        };

        // The caption and the head stay with the first line.
        const double headHeight = lineHeight(fonts.head) * 2 + pt(8);
        sectionCaption(t.caption, headHeight + minLine + 2 * padY);
        // Repeated so the first line and the head stay together even when there is no caption.
        ensureRoom(headHeight + minLine + 2 * padY);
        tableHead(t, cols, xs, ws);

        int zebra = 0;
        for (std::size_t n = 0; n < t.lines.size(); ++n) {
            const ReportLine& line = t.lines[n];
            CellRow row = measure(line);
            // A heading gets a 5 pt gap above it unless it sits just below the top of the page
            // body, where the head already separates it.
            double headingGap = line.heading && y > bodyTop + headHeight + pt(2) ? pt(5) : 0;
            // A heading keeps its first line with it.
            double needed = headingGap + row.height;
            // A heading followed by an ordinary line also needs room for one minimal line.
            if (line.heading && n + 1 < t.lines.size() && !t.lines[n + 1].heading)
                needed += minLine + 2 * padY;
            // On overflow, the table is closed with an accent rule and continued on a new page
            // under a repeated head, with no heading gap and the shading restarted.
            if (y + needed > bodyBottom) {
                rule(y, pt(1.1), ink::accent);
                newPage();
                tableHead(t, cols, xs, ws);
                headingGap = 0;
                zebra = 0;
            }
            y += headingGap;
            if (line.heading) {
                place(row.cells.front(), left + padX, y + padY);
                zebra = 0;
            } else {
                // The counter restarts after each heading and page break, so the first line is
                // plain, the second shaded, and so on.
                if (zebra++ % 2 == 1)
                    fill(QRectF(left, y, contentWidth(), row.height), ink::zebra);
                for (std::size_t i = 0; i < cols.size(); ++i)
                    place(row.cells[i], xs[i] + padX, y + padY);
            }
            y += row.height;
        }
        rule(y, pt(1.1), ink::accent);
        y += pt(10);
    }

    void block(const ReportText& t)
    {
        // Each source line is placed separately, so paging happens between lines; an empty line
        // still takes one body line.
        const std::vector<RichText> lines = splitLines(t.text);
        sectionCaption(t.caption, lineHeight(fonts.body));
        for (const RichText& line : lines) {
            const Measured m = text(line, fonts.body, ink::text, contentWidth());
            const double h = std::max(m.height, lineHeight(fonts.body));
            ensureRoom(h);
            place(m, left, y);
            y += h + pt(1.5);
        }
        y += pt(8);
    }

    void block(const ReportPicture& p)
    {
        if (p.image.isNull())
            return;
        double w = contentWidth();
        // Scaled to the content width with the aspect ratio kept; max(1, …) keeps a zero-width
        // image from dividing by zero.
        double h = w * p.image.height() / std::max(1, p.image.width());
        // The cap is the picture's own maximum, never below 10 mm, and never more than the body
        // height minus 60 pt. Example: a 1000×500 image on 2000 units is 1000 tall; with a cap of
        // 800, it becomes 1600×800.
        const double maxH = std::min(mm(std::max(10.0, p.maxHeightMm)), bodyBottom - top - pt(60));
        if (h > maxH) {
            w *= maxH / h;
            h = maxH;
        }
        // The caption keeps with the whole picture.
        sectionCaption(p.caption, h);
        ensureRoom(h);
        L.m_images.push_back(p.image);
        Item item;
        item.kind = Item::Picture;
        // The picture is centred horizontally and framed by four thin lines added after it, so the
        // frame is painted over its edges.
        item.rect = QRectF(left + (contentWidth() - w) / 2, y, w, h);
        item.index = static_cast<int>(L.m_images.size()) - 1;
        page().push_back(item);
        Item frame;
        frame.kind = Item::Line;
        const QRectF r = item.rect;
        for (const QLineF& edge : {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                                   QLineF(r.bottomRight(), r.bottomLeft()), QLineF(r.bottomLeft(), r.topLeft())}) {
            frame.line = edge;
            frame.width = pt(0.5);
            frame.color = ink::rule;
            page().push_back(frame);
        }
        y += h + pt(10);
    }

    void block(const ReportPageBreak&)
    {
        // A break at the top of a page, or a second break in a row, opens no blank page.
        if (pageHasBody())
            newPage();
    }

    void run(QSizeF paperPoints)
    {
        // Geometry must be set before the first page opens, and footers come last because they
        // need the final page count.
        setupPage(paperPoints);
        newPage();
        titleBand();
        // Resetting bodyTop here means the title band does not count as body, so a first block
        // that does not fit is not pushed off the first page.
        bodyTop = y;
        for (const ReportBlock& b : R.blocks)
            std::visit([this](const auto& v) { block(v); }, b);
        footers();
    }
};

// Uses the paper size from the report's page setup.
ReportLayout::ReportLayout(const Report& report) : ReportLayout(report, paperSizePoints(report.page)) {}

ReportLayout::ReportLayout(const Report& report, QSizeF paperPoints) : m_paper(paperPoints)
{
    // All layout happens here. Impl holds references to this layout and the report only while run
    // executes; afterwards the pages, text layouts and images belong to this object.
    Impl impl(*this, report);
    impl.run(paperPoints);
}

ReportLayout::~ReportLayout() = default;

void ReportLayout::paint(QPainter& painter, int page) const
{
    // A page out of range paints nothing.
    if (page < 0 || page >= pageCount())
        return;
    painter.save();
    // Items are in layout units, so scaling by 1/4 turns them into points of the painter's current
    // coordinate system. Items are painted in the order they were added, so fills added first lie
    // under their text.
    painter.scale(1 / kUnitsPerPoint, 1 / kUnitsPerPoint);
    for (const Item& item : m_pages[static_cast<std::size_t>(page)]) {
        switch (item.kind) {
        case Item::Fill: painter.fillRect(item.rect, item.color); break;
        case Item::Line:
            // FlatCap makes rules end exactly at their endpoints.
            painter.setPen(QPen(item.color, item.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.line);
            break;
        case Item::Text: m_texts[static_cast<std::size_t>(item.index)].draw(&painter, item.pos); break;
        case Item::Picture: painter.drawImage(item.rect, m_images[static_cast<std::size_t>(item.index)]); break;
        }
    }
    painter.restore();
}

bool paintPage(const ReportLayout& layout, int page, QPainter& painter)
{
    // Returns false for a page out of range or a painter with no device.
    if (page < 0 || page >= layout.pageCount() || !painter.device())
        return false;
    const QPaintDevice* device = painter.device();
    const QSizeF paper = layout.paperSize();
    // The smaller ratio fits the whole page. A 1000×1000 device and A4 give a scale of 1000 /
    // 841.89 ≈ 1.188, a page about 707 wide, and a horizontal offset of about 146.5.
    const double scale = std::min(device->width() / paper.width(), device->height() / paper.height());
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Centres the scaled page on the device; the save and restore around it leave the caller's
    // painter state as it was.
    painter.translate((device->width() - paper.width() * scale) / 2, (device->height() - paper.height() * scale) / 2);
    painter.scale(scale, scale);
    layout.paint(painter, page);
    painter.restore();
    return true;
}

bool paintPage(const ReportLayout& layout, int page, QPaintDevice* device)
{
    // Opens its own painter and returns false if begin fails; otherwise the result is that of end.
    if (page < 0 || page >= layout.pageCount() || !device)
        return false;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    paintPage(layout, page, painter);
    return painter.end();
}

QImage renderPageImage(const ReportLayout& layout, int page, int dpi)
{
    const QSizeF paper = layout.paperSize();
    // Pixel size is points / 72 × dpi: A4 at 300 dpi is 2480×3508.
    QImage image(static_cast<int>(std::lround(paper.width() / 72.0 * dpi)),
                 static_cast<int>(std::lround(paper.height() / 72.0 * dpi)), QImage::Format_RGB32);
    // The image records its dpi, and the white fill gives the page a background, because RGB32
    // pixels are not initialised. A page out of range leaves the image blank white.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(layout, page, painter);
    painter.end();
    return image;
}

} // namespace zrv::report

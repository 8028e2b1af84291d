/*
 * Implements the report model's builders and lookups. Each add...() call appends an element and
 * returns a reference to it, so a screen can go on filling it. Each lookup walks its container in
 * order and returns the first name that matches with letter case ignored, or nullptr. Report-wide
 * lookups search the title groups before the body blocks, so a title-band name wins over a block
 * of the same name.
 */
#include "report_model.h"

#include "project.h"

#include <QLocale>

namespace zrv::report {

QString ReportFooterText() { return QStringLiteral("Quellarin ") + kProgramTitle; }

namespace {
// Used by every name lookup here, so "ModelNumber" and "modelnumber" name the same item.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

ReportField& ReportFieldGroup::addField(const QString& fieldName, const QString& label, const RichText& value)
{
    ReportField& f = fields.emplace_back();
    f.name = fieldName;
    f.label = label;
    f.value = value;
    return f;
}

ReportField* ReportFieldGroup::field(const QString& fieldName)
{
    for (ReportField& f : fields)
        if (sameName(f.name, fieldName))
            return &f;
    return nullptr;
}

const ReportField* ReportFieldGroup::field(const QString& fieldName) const
{
    // Reuses the non-const search, which changes nothing; the result goes back as a const pointer.
    return const_cast<ReportFieldGroup*>(this)->field(fieldName);
}

ReportLine& ReportLine::set(const QString& field, const RichText& text)
{
    // Keys are stored lower-cased, so set("Value", a) then set("VALUE", b) leaves one entry
    // "value" holding b, not two.
    const QString key = field.toLower();
    for (auto& [name, value] : m_fields)
        if (name == key) {
            value = text;
            return *this;
        }
    m_fields.emplace_back(key, text);
    return *this;
}

const RichText& ReportLine::get(const QString& field) const
{
    // A missing field returns this shared empty text, which lives for the whole program, so
    // callers read any column of any line without a null check.
    static const RichText empty;
    for (const auto& [name, value] : m_fields)
        if (sameName(name, field))
            return value;
    return empty;
}

ReportColumn& ReportTable::addColumn(const QString& columnName, const QString& columnCaption, double width, Align align)
{
    ReportColumn& c = columns.emplace_back();
    c.name = columnName;
    c.caption = normalizedLineBreaks(columnCaption);
    c.width = width;
    c.align = align;
    return c;
}

ReportColumn* ReportTable::column(const QString& columnName)
{
    for (ReportColumn& c : columns)
        if (sameName(c.name, columnName))
            return &c;
    return nullptr;
}

ReportLine& ReportTable::addLine()
{
    lines.emplace_back();
    return lines.back();
}

ReportLine& ReportTable::addHeading(const RichText& text)
{
    ReportLine& line = addLine();
    line.heading = true;
    // With no columns yet the line is still added and marked as a heading, but it has no text,
    // because heading text is keyed by the first column's name.
    if (!columns.empty())
        line.set(columns.front().name, text);
    return line;
}

std::vector<const ReportColumn*> ReportTable::visibleColumns() const
{
    std::vector<const ReportColumn*> out;
    for (const ReportColumn& c : columns)
        if (c.visible)
            out.push_back(&c);
    return out;
}

ReportFieldGroup& Report::addTitleGroup(const QString& groupName, const QString& groupCaption)
{
    ReportFieldGroup& g = titleGroups.emplace_back();
    g.name = groupName;
    g.caption = groupCaption;
    return g;
}

ReportFieldGroup& Report::addFieldBlock(const QString& groupName, const QString& groupCaption, int columns)
{
    ReportFieldGroup g;
    g.name = groupName;
    g.caption = groupCaption;
    // A count below one becomes one, so a block made with 0 still lays out as a single label/value
    // column.
    g.columns = std::max(1, columns);
    blocks.emplace_back(std::move(g));
    // The reference points into the deque's last element, and a later emplace_back on the deque
    // leaves it valid.
    return std::get<ReportFieldGroup>(blocks.back());
}

ReportTable& Report::addTable(const QString& tableName, const QString& tableCaption)
{
    ReportTable t;
    t.name = tableName;
    t.caption = tableCaption;
    blocks.emplace_back(std::move(t));
    return std::get<ReportTable>(blocks.back());
}

ReportText& Report::addText(const QString& textName, const QString& textCaption, const RichText& text)
{
    ReportText t;
    t.name = textName;
    t.caption = textCaption;
    t.text = text;
    blocks.emplace_back(std::move(t));
    return std::get<ReportText>(blocks.back());
}

ReportPicture& Report::addPicture(const QString& pictureName, const QString& pictureCaption, const QImage& image)
{
    ReportPicture p;
    p.name = pictureName;
    p.caption = pictureCaption;
    p.image = image;
    blocks.emplace_back(std::move(p));
    return std::get<ReportPicture>(blocks.back());
}

void Report::addPageBreak() { blocks.emplace_back(ReportPageBreak{}); }

ReportFieldGroup* Report::group(const QString& groupName)
{
    for (ReportFieldGroup& g : titleGroups)
        if (sameName(g.name, groupName))
            return &g;
    for (ReportBlock& b : blocks)
        if (auto* g = std::get_if<ReportFieldGroup>(&b); g && sameName(g->name, groupName))
            return g;
    return nullptr;
}

ReportField* Report::field(const QString& fieldName)
{
    for (ReportFieldGroup& g : titleGroups)
        if (ReportField* f = g.field(fieldName))
            return f;
    // The first group holding the name decides, so of two groups with the same field name the
    // earlier one is returned.
    for (ReportBlock& b : blocks)
        if (auto* g = std::get_if<ReportFieldGroup>(&b))
            if (ReportField* f = g->field(fieldName))
                return f;
    return nullptr;
}

ReportTable* Report::table(const QString& tableName)
{
    for (ReportBlock& b : blocks)
        if (auto* t = std::get_if<ReportTable>(&b); t && sameName(t->name, tableName))
            return t;
    return nullptr;
}

QString Report::printedAtText() const
{
    if (!printedAt.isValid())
        return {};
    const QLocale locale;
    // The date follows the default locale's short format, while the time is always 24-hour with
    // seconds, as in 14:07:31.
    return locale.toString(printedAt.date(), QLocale::ShortFormat) + u' '
        + printedAt.time().toString(QStringLiteral("HH:mm:ss"));
}

QString Report::pageNumberText(int page, int totalPages) const
{
    // Each placeholder is replaced wherever it appears. With the default format, page 3 of 10
    // gives "3/10", and a format without placeholders comes back unchanged.
    QString text = pageNumberFormat;
    text.replace(QLatin1String("[Page#]"), QString::number(page));
    text.replace(QLatin1String("[TotalPages#]"), QString::number(totalPages));
    return text;
}

} // namespace zrv::report

#pragma once
// One report as data: a title band, body blocks (field groups, tables of data lines, text,
// pictures, page breaks) and a page footer. Every output (pages for preview and print, PDF,
// pictures, XLSX, HTML, RTF, CSV) is rendered from this one model, so a screen fills it once.
//
// A screen builds it like this:
//     Report r;
//     r.title = "Parameter Settings Report (Program)";
//     r.printedAt = QDateTime::currentDateTime();
//     r.footerText = ReportFooterText();
//     auto& g = r.addTitleGroup("Program", "Program (ZRV Selected / Connected):");
//     g.addField("ModelNumber", "Series:", RichText::plain("ZRV"));
//     ReportTable& t = r.addTable("Parameters");
//     t.addColumn("prm", "", 0.4); t.addColumn("title", "\rParameter", 3.6); ...
//     t.addLine().set("prm", RichText::markup(...)).set("title", RichText::plain(...));
// and then hands it to exportReport(), paintPage(), createPreviewDialog(), printReport() or to the
// mail hand-off (report_output.h).
#include "rich_text.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <deque>
#include <variant>
#include <vector>

namespace zrv::report {

enum class Align { Left, Center, Right };

// The product line printed in the footer of every report of the program.
QString ReportFooterText();

// A named text with its caption ("Series:" + "ZRV"). Screens fill fields by name (letter case
// ignored), as the report's objects were filled by name.
struct ReportField {
    QString name;
    QString label;
    RichText value;
    std::uint32_t swatch = 0; // 0xAARRGGBB of a colour square before the value (chart legends); 0 none
    bool visible = true;
};

// Fields under one caption ("Information", "Compare to:"): a group of the title band, or a block
// of the body laid out in `columns` label/value columns.
struct ReportFieldGroup {
    QString name;
    QString caption;
    std::vector<ReportField> fields;
    int columns = 1;
    bool visible = true;

    ReportField& addField(const QString& name, const QString& label, const RichText& value = {});
    ReportField* field(const QString& name);
    const ReportField* field(const QString& name) const;
};

struct ReportColumn {
    QString name;    // the data lines' field name ("value")
    QString caption; // header; "\r" or "\n" between its lines ("Default\rSetting")
    double width = 1; // share of the table's width
    Align align = Align::Left;
    bool visible = true;
};

// One data line: its texts by field name (letter case ignored). A heading line prints the text
// of the first column across the whole table (a page heading of the parameter report).
class ReportLine {
public:
    ReportLine& set(const QString& field, const RichText& text);
    const RichText& get(const QString& field) const;
    bool heading = false;

    const std::vector<std::pair<QString, RichText>>& fields() const { return m_fields; }

private:
    std::vector<std::pair<QString, RichText>> m_fields; // names kept lower case
};

struct ReportTable {
    QString name;
    QString caption; // printed above the table when not empty
    std::vector<ReportColumn> columns;
    std::vector<ReportLine> lines;

    ReportColumn& addColumn(const QString& name, const QString& caption, double width = 1, Align align = Align::Left);
    ReportColumn* column(const QString& name);
    ReportLine& addLine();
    ReportLine& addHeading(const RichText& text); // heading line with text in the first column
    std::vector<const ReportColumn*> visibleColumns() const;
};

struct ReportText {
    QString name;
    QString caption;
    RichText text;
};

// A picture (a chart) printed at the width of the page, never higher than maxHeightMm.
struct ReportPicture {
    QString name;
    QString caption;
    QImage image;
    double maxHeightMm = 110;
};

struct ReportPageBreak {};

using ReportBlock = std::variant<ReportFieldGroup, ReportTable, ReportText, ReportPicture, ReportPageBreak>;

enum class PaperSize { A4, Letter };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;
    double marginMm = 14;
};

struct Report {
    QString title;
    QDateTime printedAt;             // "[<Date>] [<Time>]" of the title band; not shown when invalid
    std::deque<ReportFieldGroup> titleGroups; // side by side under the title
    std::deque<ReportBlock> blocks; // a deque: references from add...() stay valid
    QString footerText;              // left in the page footer
    QString pageNumberFormat = QStringLiteral("[Page#]/[TotalPages#]");
    PageSetup page;

    ReportFieldGroup& addTitleGroup(const QString& name, const QString& caption);
    ReportFieldGroup& addFieldBlock(const QString& name, const QString& caption, int columns);
    ReportTable& addTable(const QString& name, const QString& caption = {});
    ReportText& addText(const QString& name, const QString& caption, const RichText& text);
    ReportPicture& addPicture(const QString& name, const QString& caption, const QImage& image);
    void addPageBreak();

    // A field of the title band or of a field block, by name (letter case ignored); nullptr when none.
    ReportField* field(const QString& name);
    ReportFieldGroup* group(const QString& name);
    ReportTable* table(const QString& name);

    // "05.03.2025 14:07:31" in the user's short date format.
    QString printedAtText() const;
    // The footer's page text: pageNumberFormat with [Page#] and [TotalPages#] filled in.
    QString pageNumberText(int page, int totalPages) const;
};

} // namespace zrv::report

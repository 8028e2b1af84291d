// The report as an XLSX workbook through libxlsxwriter: one sheet, the title band as label/value
// rows, every table with a formatted head, the markup as cell and rich-string formats.
#include "report_writers.h"

#include "work_folder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <dlfcn.h>

#include <map>
#include <tuple>

namespace zrv::report {

namespace {

// libxlsxwriter, and the OpenSSL it brings along, are opened when the first workbook is written:
// most runs of the programs never write one, and loading them at start cost every start a few
// milliseconds. The calls go through this table.
#define ZRV_XLSX_CALLS(X) X(workbook_new_opt) X(workbook_close) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_set_properties) X(lxw_strerror) X(worksheet_write_string) X(worksheet_write_rich_string) X(worksheet_set_row) X(worksheet_set_paper) X(worksheet_set_landscape) X(worksheet_set_h_pagebreaks) X(worksheet_set_footer) X(worksheet_set_column) X(worksheet_repeat_rows) X(worksheet_insert_image_buffer_opt) X(worksheet_fit_to_pages) X(format_set_font_color) X(format_set_bold) X(format_set_align) X(format_set_text_wrap) X(format_set_underline) X(format_set_top) X(format_set_font_size) X(format_set_bottom) X(format_set_bg_color)

// One function pointer per name in ZRV_XLSX_CALLS, typed from the library header's own declaration
// so every call is still type-checked; each stays null until dlsym finds it.
struct XlsxCalls {
#define ZRV_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    ZRV_XLSX_CALLS(ZRV_XLSX_MEMBER)
#undef ZRV_XLSX_MEMBER
};

// The outcome of loading the library once: the resolved calls, and in failure the first reason
// they cannot all be used.
struct XlsxLibrary {
    XlsxCalls calls;
    QString failure; // empty when every call was found
};

const XlsxLibrary& xlsxLibrary()
{
    // A function-local static, so the library is opened and resolved once, on the first call, and
    // every later call gets the same result. RTLD_NOW resolves all of its symbols at once;
    // RTLD_LOCAL keeps them out of the global symbol namespace.
    static const XlsxLibrary library = [] {
        XlsxLibrary l;
        void* handle = dlopen(ZRV_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        // When the library cannot be opened, every pointer stays null and failure carries the
        // loader's message.
        if (!handle) {
            l.failure = QString::fromLocal8Bit(dlerror());
            return l;
        }
// Resolution goes on after a missing name, but failure keeps only the first one reported.
#define ZRV_XLSX_RESOLVE(name)                                                                       \
    l.calls.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                        \
    if (!l.calls.name && l.failure.isEmpty())                                                        \
        l.failure = QStringLiteral(#name " is missing");
        ZRV_XLSX_CALLS(ZRV_XLSX_RESOLVE)
#undef ZRV_XLSX_RESOLVE
        return l;
    }();
    return library;
}

// Only once reportToXlsx has found the library whole.
const XlsxCalls& xl() { return xlsxLibrary().calls; }

// Cell text is cut to this many characters, counted in QString (UTF-16) units.
constexpr int kMaxCellChars = 32767; // the format's limit for one cell

// Chooses the base look of a cell. Fragment adds nothing of its own because it only styles one run
// inside a rich string; the cell format for that role is passed separately.
enum class Role { Body, Label, Title, Printed, Caption, Head, Heading, Fragment };

// Writes cells to one worksheet, shares formats between cells, and gathers column widths until
// widths() applies them.
class Sheet {
public:
    Sheet(lxw_workbook* book, lxw_worksheet* sheet) : m_book(book), m_sheet(sheet) {}

    // Formats are cached per (role, bold, underline, colour), so cells styled alike share one
    // workbook format instead of adding a new one per cell. The role sets the base look, then
    // bold, underline and a non-ink colour are added on top.
    lxw_format* format(Role role, bool bold = false, bool underline = false, std::uint32_t color = kInkColor)
    {
        const auto key = std::make_tuple(role, bold, underline, color);
        if (auto it = m_formats.find(key); it != m_formats.end())
            return it->second;
        lxw_format* f = xl().workbook_add_format(m_book);
        switch (role) {
        case Role::Title:
            xl().format_set_bold(f);
            xl().format_set_font_size(f, 16);
            xl().format_set_font_color(f, 0x1F3A5F);
            break;
        case Role::Printed: xl().format_set_font_color(f, 0x5B6470); break;
        case Role::Label:
            xl().format_set_font_color(f, 0x5B6470);
            xl().format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            break;
        case Role::Caption:
            xl().format_set_bold(f);
            xl().format_set_font_color(f, 0x1F3A5F);
            break;
        case Role::Head:
            xl().format_set_bold(f);
            xl().format_set_font_color(f, 0x1F3A5F);
            xl().format_set_bg_color(f, 0xE8ECF1);
            xl().format_set_top(f, LXW_BORDER_MEDIUM);
            xl().format_set_bottom(f, LXW_BORDER_THIN);
            xl().format_set_text_wrap(f);
            xl().format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        case Role::Heading:
            xl().format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        case Role::Body:
            xl().format_set_text_wrap(f);
            xl().format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            break;
        case Role::Fragment: break;
        }
        if (bold)
            xl().format_set_bold(f);
        if (underline)
            xl().format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (color != kInkColor)
            xl().format_set_font_color(f, color & 0xFFFFFF);
        m_formats.emplace(key, f);
        return f;
    }

    // Writes one text cell: a uniform text as a string with its style in the cell format, a
    // mixed one as a rich string. Remembers the widest text of the column.
    void text(int row, int col, const RichText& t, Role role)
    {
        if (t.isEmpty())
            return;
        note(col, t.plainText(), role);
        // uniform() means at most one run, and empty text has already returned, so front() always
        // exists here.
        if (t.uniform()) {
            const TextRun& r = t.runs().front();
            put(row, col, r.text, format(role, r.bold, r.underline, r.color));
            return;
        }
        std::vector<QByteArray> texts;
        std::vector<lxw_rich_string_tuple> tuples;
        // Reserving keeps the vector from reallocating while the tuples point into its elements.
        texts.reserve(t.runs().size());
        tuples.reserve(t.runs().size());
        // The limit covers all runs together. For example, runs of 30000 and 5000 characters keep
        // the first whole and cut the second to 2767; no later run is written.
        int room = kMaxCellChars;
        for (const TextRun& r : t.runs()) {
            if (room <= 0)
                break;
            texts.push_back(r.text.left(room).toUtf8());
            room -= static_cast<int>(r.text.size());
            tuples.push_back({format(Role::Fragment, r.bold, r.underline, r.color), texts.back().data()});
        }
        // The library takes the fragments as a pointer array ending in a null pointer.
        std::vector<lxw_rich_string_tuple*> pointers;
        for (lxw_rich_string_tuple& tuple : tuples)
            pointers.push_back(&tuple);
        pointers.push_back(nullptr);
        if (xl().worksheet_write_rich_string(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), pointers.data(),
                                        format(role))
            != LXW_NO_ERROR)
            put(row, col, t.plainText(), format(role)); // never lose the text for want of its styles
    }
    // Plain-text overload for titles and captions that have no markup runs.
    void text(int row, int col, const QString& plain, Role role)
    {
        if (plain.isEmpty())
            return;
        note(col, plain, role);
        put(row, col, plain, format(role));
    }

    // Runs after every cell is written, because each column gets the width of its longest noted
    // line. Example: 10 characters give 10 × 1.1 + 2 = 13. A column with 0 characters gets the
    // lower bound of 6, and one with 50 characters is held to 48.
    void widths()
    {
        for (const auto& [col, chars] : m_width)
            xl().worksheet_set_column(m_sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                 std::clamp(chars * 1.1 + 2, 6.0, 48.0), nullptr);
    }
    // Widths only grow, so a column keeps the largest value noted for it.
    void noteWidth(int col, int chars) { m_width[col] = std::max(m_width[col], static_cast<double>(chars)); }

private:
    void put(int row, int col, const QString& s, lxw_format* f)
    {
        const QByteArray utf8 = s.left(kMaxCellChars).toUtf8();
        xl().worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), utf8.constData(), f);
    }
    // Titles, captions and headings run over the empty cells beside them: they do not widen
    // their column.
    void note(int col, const QString& text, Role role)
    {
        // Only body, label and head cells widen a column; the width counts the longest line of the
        // cell, not its whole text.
        if (role != Role::Body && role != Role::Label && role != Role::Head)
            return;
        int longest = 0;
        for (const QString& line : text.split(u'\n'))
            longest = std::max(longest, static_cast<int>(line.size()));
        noteWidth(col, longest);
    }

    lxw_workbook* m_book;
    lxw_worksheet* m_sheet;
    std::map<std::tuple<Role, bool, bool, std::uint32_t>, lxw_format*> m_formats;
    std::map<int, double> m_width;
};

// "&" starts a code in a sheet's header and footer.
QByteArray footerText(const QString& text) { return QString(text).replace(u'&', QLatin1String("&&")).toUtf8(); }

} // namespace

QByteArray reportToXlsx(const Report& report, QString* error)
{
    // Checked before anything goes through xl(), whose pointers are null when loading failed.
    if (const QString& failure = xlsxLibrary().failure; !failure.isEmpty()) {
        if (error)
            *error = QStringLiteral("the spreadsheet library (%1) could not be loaded: %2")
                         .arg(QString::fromLatin1(ZRV_XLSXWRITER_SONAME), failure);
        return {};
    }
    // libxlsxwriter writes to a named file: a unique one in the private working folder (or the
    // system's temporary folder when that cannot be had), removed again at once.
    QString folder = PrivateWorkFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("report-XXXXXX.xlsx")));
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return {};
    }
    // Closed at once so the library can create the file under this name itself. The QTemporaryFile
    // object still owns the name and removes the file when it goes out of scope.
    temp.close();
    const QByteArray path = QFile::encodeName(temp.fileName());
    const QByteArray tmpdir = QFile::encodeName(folder);

    lxw_workbook_options options{};
    // The library's own scratch files go to the same folder as the workbook.
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = xl().workbook_new_opt(path.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("the spreadsheet library could not start a workbook");
        return {};
    }
    // The UTF-8 copies are named locals so the char pointers given to the properties stay valid
    // for the rest of the function.
    const QByteArray titleUtf8 = report.title.toUtf8();
    const QByteArray footerUtf8 = report.footerText.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(titleUtf8.constData());
    properties.company = const_cast<char*>("Quellarin");
    properties.comments = const_cast<char*>(footerUtf8.constData());
    xl().workbook_set_properties(book, &properties);

    lxw_worksheet* ws = xl().workbook_add_worksheet(book, "Report");
    Sheet sheet(book, ws);
    // Paper code 1 for Letter, 9 for every other size.
    xl().worksheet_set_paper(ws, report.page.paper == PaperSize::Letter ? 1 : 9);
    if (report.page.orientation == Orientation::Landscape)
        xl().worksheet_set_landscape(ws);
    // Fits the printout one page wide, with no limit on its height in pages.
    xl().worksheet_fit_to_pages(ws, 1, 0);
    // &L and &R open the left and right footer sections, and &P and &N are the page and page-count
    // fields. Example: a format "Page [Page#] of [TotalPages#]" becomes "&RPage &P of &N". The
    // placeholders are replaced only after footerText has doubled the user's own ampersands, so
    // the inserted codes stay single.
    const QByteArray footer =
        "&L" + footerText(report.footerText) + "&R" + footerText(report.pageNumberFormat)
                                                          .replace("[Page#]", "&P")
                                                          .replace("[TotalPages#]", "&N");
    xl().worksheet_set_footer(ws, footer.constData());

    int row = 0;
    sheet.text(row, 0, report.title, Role::Title);
    // Row 0 is made taller to fit the 16-point title.
    xl().worksheet_set_row(ws, 0, 22, nullptr);
    ++row;
    sheet.text(row++, 0, report.printedAtText(), Role::Printed);

    // Lays out label/value pairs side by side. With columns = 2, field 0 goes to columns 0/1 and
    // field 1 to columns 2/3, then the row advances. A half-filled last row still advances, so the
    // next block starts on a fresh row. Hidden fields take no slot.
    auto fieldRows = [&](const ReportFieldGroup& g) {
        if (!g.caption.isEmpty())
            sheet.text(row++, 0, g.caption, Role::Caption);
        const int columns = std::max(1, g.columns);
        int n = 0;
        for (const ReportField& f : g.fields) {
            if (!f.visible)
                continue;
            const int col = (n % columns) * 2;
            sheet.text(row, col, f.label, Role::Label);
            sheet.text(row, col + 1, f.value, Role::Body);
            if (++n % columns == 0)
                ++row;
        }
        if (n % columns != 0)
            ++row;
    };

    // Leaves a blank row between the printed line and the title groups.
    ++row;
    // Title groups are skipped when no field is visible; groups among the blocks below are written
    // whenever the group itself is visible.
    for (const ReportFieldGroup& g : report.titleGroups)
        if (g.visible && std::any_of(g.fields.begin(), g.fields.end(), [](const ReportField& f) { return f.visible; }))
            fieldRows(g);

    std::vector<lxw_row_t> breaks;
    bool headRepeated = false;
    for (const ReportBlock& b : report.blocks) {
        if (const auto* g = std::get_if<ReportFieldGroup>(&b)) {
            if (!g->visible)
                continue;
            ++row;
            fieldRows(*g);
        } else if (const auto* t = std::get_if<ReportTable>(&b)) {
            const auto cols = t->visibleColumns();
            if (cols.empty())
                continue;
            ++row;
            if (!t->caption.isEmpty())
                sheet.text(row++, 0, t->caption, Role::Caption);
            for (std::size_t c = 0; c < cols.size(); ++c) {
                // A caption's empty first line only aligns the printed head; a sheet does not need it.
                const QString caption = cols[c]->caption.trimmed();
                // Head captions are written directly and do not widen their column; each column
                // only gets a minimum of 4 characters.
                sheet.noteWidth(static_cast<int>(c), 4);
                xl().worksheet_write_string(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(c),
                                       caption.toUtf8().constData(), sheet.format(Role::Head));
            }
            // A sheet has only one repeated row range, so only the first table's head repeats.
            if (!headRepeated) { // the first table's head on every printed page
                xl().worksheet_repeat_rows(ws, static_cast<lxw_row_t>(row), static_cast<lxw_row_t>(row));
                headRepeated = true;
            }
            ++row;
            for (const ReportLine& line : t->lines) {
                // A heading line shows only its value for the first visible column, in column 0.
                if (line.heading) {
                    sheet.text(row++, 0, line.get(cols.front()->name), Role::Heading);
                    continue;
                }
                for (std::size_t c = 0; c < cols.size(); ++c)
                    sheet.text(row, static_cast<int>(c), line.get(cols[c]->name), Role::Body);
                ++row;
            }
        } else if (const auto* x = std::get_if<ReportText>(&b)) {
            ++row;
            if (!x->caption.isEmpty())
                sheet.text(row++, 0, x->caption, Role::Caption);
            // A text block becomes one row per line, and a run that spans a line break is split
            // between rows with its style kept. Example: bold "a\nb" puts bold "a" on one row and
            // starts the next row with bold "b". An empty line writes no cell but still takes a
            // row.
            RichText current;
            for (const TextRun& run : x->text.runs()) {
                const QStringList parts = run.text.split(u'\n');
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    if (i > 0) {
                        sheet.text(row++, 0, current, Role::Body);
                        current = RichText();
                    }
                    TextRun piece = run;
                    piece.text = parts[i];
                    current.append(piece);
                }
            }
            sheet.text(row++, 0, current, Role::Body);
        } else if (const auto* p = std::get_if<ReportPicture>(&b)) {
            if (p->image.isNull())
                continue;
            ++row;
            if (!p->caption.isEmpty())
                sheet.text(row++, 0, p->caption, Role::Caption);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            p->image.save(&buffer, "PNG");
            lxw_image_options imageOptions{};
            // Pictures wider than 900 pixels are scaled down to 900. Example: 1800 × 600 gives a
            // scale of 0.5, which takes 600 × 0.5 / 20 = 15 rows plus 2 rows of spacing.
            const double scale = std::min(1.0, 900.0 / std::max(1, p->image.width()));
            imageOptions.x_scale = imageOptions.y_scale = scale;
            xl().worksheet_insert_image_buffer_opt(ws, static_cast<lxw_row_t>(row), 0,
                                              reinterpret_cast<const unsigned char*>(png.constData()),
                                              static_cast<size_t>(png.size()), &imageOptions);
            row += static_cast<int>(p->image.height() * scale / 20) + 2; // default rows are 20 pixels high
        } else if (std::holds_alternative<ReportPageBreak>(b)) {
            // The break falls at the current row, which is above the blank row the next block
            // begins with.
            breaks.push_back(static_cast<lxw_row_t>(row));
        }
    }
    // Called only after every cell has been written, since widths depend on all of them.
    sheet.widths();
    if (!breaks.empty()) {
        // The library reads the break list up to a terminating 0.
        breaks.push_back(0);
        xl().worksheet_set_h_pagebreaks(ws, breaks.data());
    }

    // Closing writes the whole workbook to the temporary file; the file's bytes are only complete
    // after this returns.
    const lxw_error result = xl().workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(xl().lxw_strerror(result));
        return {};
    }
    // The written file is read back by name and returned as the function's result.
    QFile written(temp.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        if (error)
            *error = written.errorString();
        return {};
    }
    return written.readAll();
}

} // namespace zrv::report

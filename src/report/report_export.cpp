/*
 * Describes the export formats in one table, finds a format from a file's extension, renders a
 * report into bytes and writes them, and builds the user's error message naming the file.
 * exportReport first checks the path and its folder. One-file formats then go through
 * renderReport, except a PDF, which is laid out here so it can report progress. Picture formats
 * lay out the pages and encode one image per page under the names from pictureFileNames. Laying
 * out pages needs a QGuiApplication, which pagesPossible checks before any layout is built.
 */
#include "report_export.h"

#include "report_writers.h"

#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace zrv::report {

// The table order is the order of the export buttons. It is built once, on the first call. PNG and
// CSV have empty button captions.
const std::vector<ReportFormatInfo>& reportFormats()
{
    static const std::vector<ReportFormatInfo> table = {
        {ReportFormat::Pdf, QStringLiteral("PDF"), QStringLiteral(".pdf"), QStringLiteral("PDF Document (*.pdf)"), false, {}},
        {ReportFormat::Xlsx, QStringLiteral("XLS"), QStringLiteral(".xlsx"), QStringLiteral("Excel Workbook (*.xlsx)"), false, {}},
        {ReportFormat::Rtf, QStringLiteral("RTF"), QStringLiteral(".rtf"), QStringLiteral("Rich Text Format (*.rtf)"), false, {}},
        {ReportFormat::Html, QStringLiteral("HTM"), QStringLiteral(".html"), QStringLiteral("HTML Page (*.html *.htm)"), false, {}},
        {ReportFormat::Jpeg, QStringLiteral("JPG"), QStringLiteral(".jpg"), QStringLiteral("JPEG Picture (*.jpg *.jpeg)"), true, "jpeg"},
        {ReportFormat::Gif, QStringLiteral("GIF"), QStringLiteral(".gif"), QStringLiteral("GIF Picture (*.gif)"), true, "gif"},
        {ReportFormat::Bmp, QStringLiteral("BMP"), QStringLiteral(".bmp"), QStringLiteral("Bitmap Picture (*.bmp)"), true, "bmp"},
        {ReportFormat::Tiff, QStringLiteral("TIFF"), QStringLiteral(".tif"), QStringLiteral("TIFF Picture (*.tif *.tiff)"), true, "tiff"},
        {ReportFormat::Png, QString(), QStringLiteral(".png"), QStringLiteral("PNG Picture (*.png)"), true, "png"},
        {ReportFormat::Csv, QString(), QStringLiteral(".csv"), QStringLiteral("Comma-Separated Values (*.csv)"), false, {}},
    };
    return table;
}

// A value that is not in the table falls back to the first entry, PDF.
const ReportFormatInfo& reportFormatInfo(ReportFormat format)
{
    for (const ReportFormatInfo& info : reportFormats())
        if (info.format == format)
            return info;
    return reportFormats().front();
}

std::optional<ReportFormat> reportFormatForFile(const QString& path)
{
    // The suffix is the text after the last dot, in lower case: "Report.HTM" gives "htm", which
    // the aliases map to Html. A name with no dot gives nothing.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return std::nullopt;
    static const std::vector<std::pair<QString, ReportFormat>> aliases = {
        {QStringLiteral("htm"), ReportFormat::Html}, {QStringLiteral("jpeg"), ReportFormat::Jpeg},
        {QStringLiteral("tiff"), ReportFormat::Tiff}};
    // The second spellings are checked first, then each table extension without its leading dot.
    // So "xls" matches neither and gives nothing.
    for (const auto& [alias, format] : aliases)
        if (suffix == alias)
            return format;
    for (const ReportFormatInfo& info : reportFormats())
        if (info.extension.mid(1) == suffix)
            return info.format;
    return std::nullopt;
}

QString exportErrorText(const QString& path, const QString& reason)
{
    // The reason follows on a new line, after the path in the platform's own separators.
    return kExportErrorText + u'\r' + u'"' + QDir::toNativeSeparators(path) + QStringLiteral("\": ") + reason;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only at commit. A short write
    // or a failed commit both count as failure, and cancelWriting discards the partial file so any
    // existing file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

namespace {
// Laying out pages needs fonts, which need a QGuiApplication; without one Qt would abort.
bool pagesPossible(QString* error)
{
    // Without any application instance the cast yields null, so this also returns false.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    if (error)
        *error = QStringLiteral("pages can only be laid out by a program with fonts (a QGuiApplication)");
    return false;
}
} // namespace

QByteArray renderReport(const Report& report, ReportFormat format, QString* error)
{
    // PDF is checked here as well, because renderReport can be called without exportReport.
    if (format == ReportFormat::Pdf && !pagesPossible(error))
        return {};
    switch (format) {
    case ReportFormat::Pdf: return reportToPdf(report, error);
    case ReportFormat::Xlsx: return reportToXlsx(report, error);
    case ReportFormat::Rtf: return reportToRtf(report);
    case ReportFormat::Html: return reportToHtml(report);
    case ReportFormat::Csv: return reportToCsv(report);
    default: break;
    }
    // Picture formats reach this point through the default case. Their pages are written only by
    // exportReport.
    if (error)
        *error = QStringLiteral("a picture format makes one file per page");
    return {};
}

QStringList pictureFileNames(const QString& path, int pages)
{
    // A report of zero or one page keeps the name exactly as given.
    if (pages <= 1)
        return {path};
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size());
    // The padding width is the number of digits in the page count. For "plot.png" with 12 pages,
    // the names run from "plot_01.png" to "plot_12.png". A name without an extension just gets
    // "_01" and so on at its end.
    const int digits = static_cast<int>(QString::number(pages).size());
    QStringList names;
    for (int page = 1; page <= pages; ++page)
        names << stem + u'_' + QStringLiteral("%1").arg(page, digits, 10, QLatin1Char('0')) + suffix;
    return names;
}

ExportResult exportReport(const Report& report, ReportFormat format, const QString& path, const ExportOptions& options)
{
    ExportResult result;
    const ReportFormatInfo& info = reportFormatInfo(format);
    // An empty name is refused before QFileInfo would resolve it against the current folder.
    if (path.isEmpty()) {
        result.error = exportErrorText(path, QStringLiteral("no file name"));
        return result;
    }
    const QFileInfo target(path);
    // The target folder must already exist; it is never created.
    if (!target.absoluteDir().exists()) {
        result.error = exportErrorText(path, QStringLiteral("the folder \"%1\" does not exist")
                                                 .arg(QDir::toNativeSeparators(target.absolutePath())));
        return result;
    }
    if (!info.picture) {
        QString reason;
        QByteArray bytes;
        // PDF is laid out here directly so options.progress sees each page. Without a
        // QGuiApplication, bytes stays empty and reason holds pagesPossible's message.
        if (format == ReportFormat::Pdf && pagesPossible(&reason)) {
            const ReportLayout layout(report);
            bytes = layoutToPdf(layout, report, &reason, options.progress);
        } else if (format != ReportFormat::Pdf) {
            bytes = renderReport(report, format, &reason);
        }
        // Empty output counts as failure, with the writer's reason or a generic one.
        if (bytes.isEmpty()) {
            result.error = exportErrorText(path, reason.isEmpty() ? QStringLiteral("nothing was produced") : reason);
            return result;
        }
        if (!writeWholeFile(path, bytes, &reason)) {
            result.error = exportErrorText(path, reason);
            return result;
        }
        result.files << path;
        result.ok = true;
        return result;
    }

    QString reason;
    if (!pagesPossible(&reason)) {
        result.error = exportErrorText(path, reason);
        return result;
    }
    // The layout is built once; its page count decides both the file names and the loop.
    const ReportLayout layout(report);
    const QStringList names = pictureFileNames(path, layout.pageCount());
    for (int page = 0; page < layout.pageCount(); ++page) {
        const QString& name = names[page];
        // The resolution is kept within 36 to 1200 dpi, so a request for 2000 renders at 1200.
        const QImage image = renderPageImage(layout, page, std::clamp(options.dpi, 36, 1200));
        // GIF has its own encoder. The other picture formats go by the Qt format name from the
        // table.
        const QByteArray bytes =
            format == ReportFormat::Gif ? encodeGif(image, &reason) : encodeImage(image, info.imageFormat, &reason);
        // The first failing page ends the export. Pages already written stay on disk and are
        // listed in result.files, but ok stays false.
        if (bytes.isEmpty() || !writeWholeFile(name, bytes, &reason)) {
            result.error = exportErrorText(name, reason);
            return result;
        }
        result.files << name;
        if (options.progress)
            options.progress(page + 1, layout.pageCount());
    }
    result.ok = true;
    return result;
}

} // namespace zrv::report

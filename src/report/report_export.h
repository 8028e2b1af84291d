#pragma once
// Writing a report as a file of one of the export formats, with a failure that names the file
// and the reason. The formats are one table, walked by the export buttons of every screen.
#include "report_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zrv::report {

enum class ReportFormat { Pdf, Xlsx, Rtf, Html, Jpeg, Gif, Bmp, Tiff, Png, Csv };

struct ReportFormatInfo {
    ReportFormat format;
    QString button;     // caption of the export button ("PDF", "XLS", "HTM" ...); empty for the extras
    QString extension;  // ".pdf"
    QString filter;     // "PDF Document (*.pdf)"
    bool picture;       // one file per page
    QByteArray imageFormat; // Qt's name of a picture format ("jpeg")
};

const std::vector<ReportFormatInfo>& reportFormats();
const ReportFormatInfo& reportFormatInfo(ReportFormat format);
// The format of a file name's extension (letter case ignored; ".htm" and ".html", ".jpg" and
// ".jpeg", ".tif" and ".tiff" alike; ".xls" is not: the workbook is XLSX); nothing for another one.
std::optional<ReportFormat> reportFormatForFile(const QString& path);

struct ExportOptions {
    int dpi = 150; // pictures
    // Called after each page of a PDF or of pictures (1-based page, pages), for a progress display.
    std::function<void(int page, int pages)> progress;
};

struct ExportResult {
    bool ok = false;
    QString error;     // the whole message for the user, naming the file
    QStringList files; // what was written
};

// The bytes of a format that makes one file (everything but the pictures); empty with *error.
QByteArray renderReport(const Report& report, ReportFormat format, QString* error);

// Writes the report as `path` in `format`. Picture formats write a picture per page: the name
// itself for a one-page report, else the name with "_1", "_2" ... (zero-padded to the number
// of pages) before the extension. Files are replaced only once they are complete.
ExportResult exportReport(const Report& report, ReportFormat format, const QString& path, const ExportOptions& options = {});

// The names the pictures of a report with `pages` pages get.
QStringList pictureFileNames(const QString& path, int pages);

// "An error occurred during export of the report !" + "\r" + "\"FILE\": REASON".
QString exportErrorText(const QString& path, const QString& reason);
inline const QString kExportErrorText = QStringLiteral("An error occurred during export of the report !");

// Writes bytes to a file through a QSaveFile; false with *error (the reason) on failure.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace zrv::report

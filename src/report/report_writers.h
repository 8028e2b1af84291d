#pragma once
// The report's file writers: data in, bytes out. Each takes the one report model and returns
// the complete bytes of one file; nothing here touches the target file (report_export.h does).
// HTML, RTF, CSV and XLSX need no fonts; PDF and pictures lay the pages out and therefore need a
// QGuiApplication (the offscreen platform is enough).
#include "report_layout.h"
#include "report_model.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace zrv::report {

// A standalone HTML5 page (UTF-8, its style sheet and pictures inside): the markup becomes <b>,
// <u> and coloured spans; every text is escaped.
QByteArray reportToHtml(const Report& report);

// RTF 1.9 (ANSI with \u escapes for everything beyond ASCII): tables with a repeated head, the
// footer with page fields; the markup becomes \b, \ul and colours; every text is escaped.
QByteArray reportToRtf(const Report& report);

// Comma-separated values for spreadsheets: UTF-8 with a byte-order mark, CR LF, fields quoted
// where needed; the styles are dropped.
QByteArray reportToCsv(const Report& report);

// An XLSX workbook (libxlsxwriter): bold, underline and colours as cell formats (rich strings
// where a cell mixes them), never as tags. Empty with *error set when the library fails.
QByteArray reportToXlsx(const Report& report, QString* error);

// The laid-out pages as PDF: fonts embedded, printing allowed (no encryption). Empty with
// *error set on failure.
QByteArray reportToPdf(const Report& report, QString* error);
QByteArray layoutToPdf(const ReportLayout& layout, const Report& report, QString* error,
                       const std::function<void(int page, int pages)>& progress = {});

// Every page as a picture at dpi.
std::vector<QImage> reportPageImages(const ReportLayout& layout, int dpi);

// A picture in an image format Qt writes ("png", "jpeg", "bmp", "tiff"); TIFF needs the Qt
// image-format plugins. Empty with *error set when the format is missing or the encoder fails.
QByteArray encodeImage(const QImage& image, const QByteArray& format, QString* error);
// GIF through giflib: the picture reduced to its best 256 colours.
QByteArray encodeGif(const QImage& image, QString* error);

} // namespace zrv::report

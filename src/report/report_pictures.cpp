// PDF and pictures of the laid-out pages.
#include "report_writers.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>

#include <gif_lib.h>

namespace zrv::report {

QByteArray layoutToPdf(const ReportLayout& layout, const Report& report, QString* error,
                       const std::function<void(int page, int pages)>& progress)
{
    // The PDF is written to memory; the inner scope ends the writer and painter before the bytes
    // are checked.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // QPdfWriter embeds the fonts it draws with (subsets) and never encrypts, so printing
        // is allowed; the page is the whole paper and the layout brings its own margins.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(report.title);
        pdf.setCreator(report.footerText);
        // 1200 dots per inch gives the painter a fine device grid, and paintPage scales the
        // point-based layout onto it.
        pdf.setResolution(1200);
        const QSizeF paper = layout.paperSize();
        // ExactMatch keeps the layout's paper size in points as it is instead of snapping it to a
        // nearby standard size. Zero margins let the layout place its own.
        pdf.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            if (error)
                *error = QStringLiteral("the PDF writer could not start");
            return {};
        }
        for (int page = 0; page < layout.pageCount(); ++page) {
            // The first page exists once the painter has begun. Each later page needs newPage(),
            // and a failure there returns empty bytes with the 1-based page in the error.
            if (page > 0 && !pdf.newPage()) {
                if (error)
                    *error = QStringLiteral("the PDF writer could not start page %1").arg(page + 1);
                return {};
            }
            paintPage(layout, page, painter);
            // Progress is reported after each page, 1-based: a three-page report calls it with
            // 1/3, 2/3, 3/3.
            if (progress)
                progress(page + 1, layout.pageCount());
        }
        painter.end();
    }
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("the PDF writer wrote nothing");
    return bytes;
}

QByteArray reportToPdf(const Report& report, QString* error)
{
    const ReportLayout layout(report);
    return layoutToPdf(layout, report, error);
}

std::vector<QImage> reportPageImages(const ReportLayout& layout, int dpi)
{
    std::vector<QImage> images;
    for (int page = 0; page < layout.pageCount(); ++page)
        images.push_back(renderPageImage(layout, page, dpi));
    return images;
}

QByteArray encodeImage(const QImage& image, const QByteArray& format, QString* error)
{
    // The format is checked against the writers Qt has loaded, so a missing plugin gives a
    // readable message rather than a writer error.
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        if (error)
            *error = format == "tiff"
                ? QStringLiteral("TIFF pictures cannot be written: the Qt image format plugins (qt6-image-formats-plugins) are not installed")
                : QStringLiteral("%1 pictures cannot be written on this system").arg(QString::fromLatin1(format.toUpper()));
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality 92 applies only to JPEG and compression 1 only to TIFF; other formats keep the
    // writer's defaults.
    if (format == "jpeg")
        writer.setQuality(92);
    if (format == "tiff")
        writer.setCompression(1); // LZW
    if (!writer.write(image)) {
        if (error)
            *error = writer.errorString();
        return {};
    }
    return bytes;
}

namespace {
int appendToBuffer(GifFileType* gif, const GifByteType* data, int length)
{
    // This is giflib's output callback. UserData is the QByteArray passed to EGifOpen, and
    // returning the full length reports every byte as taken.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}
} // namespace

QByteArray encodeGif(const QImage& image, QString* error)
{
    auto fail = [error](const QString& what, int code) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromUtf8(GifErrorString(code));
        return QByteArray();
    };
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("no picture");
        return {};
    }
    // RGB888 holds three bytes per pixel in red, green, blue order, which the loop splits into the
    // separate planes that GifQuantizeBuffer takes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            red[i] = line[3 * x];
            green[i] = line[3 * x + 1];
            blue[i] = line[3 * x + 2];
        }
    }
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map)
        return fail(QStringLiteral("no colour map"), E_GIF_ERR_NOT_ENOUGH_MEM);
    int colors = 256;
    // Reduces the picture to at most 256 colours, filling the colour map and one palette index per
    // pixel in indices.
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &colors, red.data(), green.data(),
                          blue.data(), indices.data(), map->Colors)
        != GIF_OK) {
        GifFreeMapObject(map);
        return fail(QStringLiteral("the colours could not be reduced"), E_GIF_ERR_NOT_ENOUGH_MEM);
    }
    QByteArray bytes;
    int code = 0;
    GifFileType* gif = EGifOpen(&bytes, appendToBuffer, &code);
    if (!gif) {
        GifFreeMapObject(map);
        return fail(QStringLiteral("the GIF encoder could not start"), code);
    }
    // The screen and the image both cover the whole picture, with the quantized map as global
    // palette and no local map. Rows are written top to bottom and stop at the first failure.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w) == GIF_OK;
    // The handle's error is read before closing because gif is not touched after EGifCloseFile. A
    // failed write reports that error; otherwise the close code is used.
    const int writeError = gif->Error;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &code) != GIF_OK || !ok)
        return fail(QStringLiteral("the GIF encoder failed"), ok ? code : writeError);
    return bytes;
}

} // namespace zrv::report

#pragma once
// The report laid out on pages: measured, wrapped and paginated once, then painted page by page
// onto any QPainter (a QPdfWriter, a QPrinter, a QImage, the preview). Laying out needs fonts,
// so a QGuiApplication must exist (the offscreen platform is enough); nothing is shown.
#include "report_model.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <deque>
#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace zrv::report {

// Paper size in points (1/72 inch) for a page setup.
QSizeF paperSizePoints(const PageSetup& setup);

class ReportLayout {
public:
    // Lays the report out on paper of its own page setup, or of the given size in points (the
    // paper a printer or the preview offers).
    explicit ReportLayout(const Report& report);
    ReportLayout(const Report& report, QSizeF paperPoints);
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    QSizeF paperSize() const { return m_paper; } // points

    // Paints page `page` (0-based) with the painter's origin at the paper's top-left corner and
    // one painter unit per point. paintPage() below does the scaling for a device.
    void paint(QPainter& painter, int page) const;

    struct Impl;

private:
    struct Item;
    QSizeF m_paper;
    std::deque<QTextLayout> m_texts;
    std::vector<QImage> m_images;
    std::vector<std::vector<Item>> m_pages;
    friend struct Impl;
};

// Paints page `page` (0-based) of the layout scaled onto the whole of the painter's device (the
// full paper of a QPrinter with fullPage set, a QPdfWriter without margins, a page-sized QImage),
// keeping the proportions. Returns false for a page that does not exist.
bool paintPage(const ReportLayout& layout, int page, QPainter& painter);
// The same on a device of its own (a painter is begun and ended on it); false when the page does
// not exist or the device cannot be painted on.
bool paintPage(const ReportLayout& layout, int page, QPaintDevice* device);

// One page rendered as a picture at dpi dots per inch on a white ground.
QImage renderPageImage(const ReportLayout& layout, int page, int dpi);

} // namespace zrv::report

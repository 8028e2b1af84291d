/*
 * Builds the start-up splash. The constructor hands QSplashScreen a picture that paintPicture
 * draws once: a diagonal gradient with a thin outline, the title and subtitle, a curved mark, the
 * version, and a status line. When a start-up file is given, a further line says whether it is
 * being opened or was not found. Nothing repaints the picture after construction.
 */
#include "splash_window.h"

#include "project.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace zrv {

SplashWindow::SplashWindow(const QString& startupFile, bool fileExists)
    : QSplashScreen(paintPicture(startupFile, fileExists), Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashWindow"));
}

QPixmap SplashWindow::paintPicture(const QString& startupFile, bool fileExists)
{
    // Fixed 520 x 280 pixels; every rectangle below is placed in these coordinates, and fillRect
    // covers the whole pixmap, so its initial contents never show.
    QPixmap pm(520, 280);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, pm.width(), pm.height());
    g.setColorAt(0, QColor(0x0d, 0x2a, 0x4a));
    g.setColorAt(1, QColor(0x1d, 0x5a, 0x92));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the 1-pixel outline
    // inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(32, 40, 460, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZRV Series"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(22);
    p.setFont(sub);
    p.setPen(QColor(0xcf, 0xe2, 0xf5));
    p.drawText(QRect(32, 86, 460, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Terva Software"));

    // A soft-start ramp as the program's mark.
    p.setPen(QPen(QColor(0x4f, 0xd0, 0x6b), 3));
    QPainterPath ramp;
    ramp.moveTo(340, 200);
    ramp.cubicTo(380, 198, 400, 170, 430, 150);
    ramp.cubicTo(450, 138, 470, 132, 490, 132);
    p.drawPath(ramp);

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0x9f, 0xc0, 0xdf));
    p.drawText(QRect(32, 130, 300, 20), Qt::AlignLeft, QStringLiteral("Version ") + kProgramVersion);
    p.drawText(QRect(32, 222, 460, 20), Qt::AlignLeft, QStringLiteral("Starting..."));
    // An empty startupFile gives no third line. Only the name part is shown, for example "Opening
    // Pump.zrv" for a full path ending in Pump.zrv. Middle elision to 460 pixels keeps both the
    // prefix and the extension visible.
    if (!startupFile.isEmpty()) {
        const QString name = QFileInfo(startupFile).fileName();
        const QString line = fileExists ? QStringLiteral("Opening ") + name : QStringLiteral("File not found: ") + name;
        p.drawText(QRect(32, 244, 460, 20), Qt::AlignLeft,
                   p.fontMetrics().elidedText(line, Qt::ElideMiddle, 460));
    }
    return pm;
}

} // namespace zrv

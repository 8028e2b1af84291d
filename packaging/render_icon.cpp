// Draws the program's icon at the sizes of the hicolor theme from its one SVG, at build time:
//   zrv-icon-render ICON.svg OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/apps/NAME.png
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    // The offscreen platform is forced only when none is set, so a platform chosen by the build
    // environment still applies.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // runs in builds without a display
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The tool needs the SVG, the output directory and at least one size. Usage errors exit with
    // 2, and read or write errors with 1.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: zrv-icon-render ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "zrv-icon-render: %s is not a drawable SVG\n", qPrintable(args[1]));
        return 1;
    }
    // completeBaseName drops only the last suffix, so app.svg names the PNGs app.png.
    const QString name = QFileInfo(args[1]).completeBaseName();
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        // A non-numeric size, or one outside 8 to 1024, stops the whole run, even when earlier
        // sizes were already written.
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "zrv-icon-render: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared to transparent before the SVG is
        // drawn over it.
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p);
        }
        // OUTDIR icons and size 48 give icons/48x48/apps, which mkpath creates with any missing
        // parents.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "zrv-icon-render: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

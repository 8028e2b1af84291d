/*
 * Builds a QIcon whose engine holds only the file path and loads the real icon from that path on
 * the first request of any kind, whether paint, size, pixmap or null check. Every request after
 * that goes straight to the loaded icon. A copy made by clone takes the path, the loaded flag and
 * the icon as they stand at that moment.
 */
#include "file_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace zrv {

namespace {

// Passes every request on to the icon made of the file on the first one.
class FileIconEngine final : public QIconEngine {
public:
    explicit FileIconEngine(QString path) : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // Divides the device size by scale to get the logical size that QIcon::pixmap takes, so 64x64
    // at scale 2 asks for 32x32 at scale 2. A scale of zero or less would divide by zero, so it
    // falls back to the plain pixmap at scale 1.0.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in device pixels here.
        return scale > 0 ? icon().pixmap(size / scale, scale, mode, state) : pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("FileIconEngine"); }
    QIconEngine* clone() const override { return new FileIconEngine(*this); }

private:
    // Loads on the first call only. m_loaded is set even when the file gives a null icon, so a
    // missing file is not read again on later calls.
    const QIcon& icon()
    {
        if (!m_loaded) {
            m_loaded = true;
            m_icon = QIcon(m_path);
        }
        return m_icon;
    }

    QString m_path;
    QIcon m_icon;
    bool m_loaded = false;
};

} // namespace

QIcon fileIcon(const QString& path) { return QIcon(new FileIconEngine(path)); }

} // namespace zrv

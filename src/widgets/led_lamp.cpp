/*
 * Implements a fixed-size round indicator lamp. Each setter stores its value and asks for a
 * repaint. The caption and diameter setters also ask the layout to read sizeHint() again, which
 * widens the widget by the caption's text. paintEvent() draws a radial-gradient lamp, dimmed when
 * off and given a highlight when lit, then the caption to its right. A left-button release inside
 * the widget emits clicked().
 */
#include "led_lamp.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace zrv {

LedLamp::LedLamp(const QColor& color, const QString& caption, QWidget* parent)
    : QWidget(parent), m_color(color), m_caption(caption)
{
    // paintEvent() leaves the corners around the round lamp unpainted, so the widget must not
    // claim to cover every pixel; the parent shows through there.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LedLamp::setOn(bool on)
{
    // Setting the state it already has causes no repaint.
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void LedLamp::setColor(const QColor& c)
{
    m_color = c;
    update();
}

void LedLamp::setCaption(const QString& caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

void LedLamp::setDiameter(int d)
{
    // The diameter has a floor of 6 pixels: setDiameter(2) gives 6.
    m_diameter = std::max(6, d);
    updateGeometry();
    update();
}

QSize LedLamp::sizeHint() const
{
    const int pad = 3;
    // Three pixels of padding on each side: with the default 14 px and no caption the hint is 20
    // wide and max(14, font height) + 6 high.
    int w = m_diameter + 2 * pad;
    if (!m_caption.isEmpty())
        w += 4 + fontMetrics().horizontalAdvance(m_caption) + pad;
    const int h = std::max(m_diameter, fontMetrics().height()) + 2 * pad;
    return {w, h};
}

void LedLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pad = 3;
    const QRectF lamp(pad, (height() - m_diameter) / 2.0, m_diameter, m_diameter);

    // An unlit lamp keeps a dim tint of its colour so the user can tell the lamps apart.
    const QColor base = m_on ? m_color : m_color.darker(260);
    // Moving the gradient's centre up and left by 0.18 of the diameter makes the lamp look lit
    // from the top left.
    QRadialGradient g(lamp.center() - QPointF(m_diameter * 0.18, m_diameter * 0.18), m_diameter * 0.7);
    g.setColorAt(0.0, m_on ? base.lighter(170) : base.lighter(140));
    g.setColorAt(0.55, base);
    g.setColorAt(1.0, base.darker(150));
    p.setPen(QPen(QColor(60, 60, 60), 1.0));
    p.setBrush(g);
    p.drawEllipse(lamp);
    if (m_on) {
        // A small highlight makes a lit lamp read as lit even in grey-scale screenshots.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(lamp.left() + m_diameter * 0.22, lamp.top() + m_diameter * 0.16, m_diameter * 0.3,
                             m_diameter * 0.22));
    }
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        // The caption starts 4 px right of the lamp, the same gap sizeHint() adds before the text.
        const QRectF text(lamp.right() + 4, 0, width() - lamp.right() - 4, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    }
}

void LedLamp::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a release still inside the widget counts, so a press dragged off the lamp and let go
    // elsewhere emits nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(e);
}

} // namespace zrv

#pragma once
// A small round indicator lamp with an optional caption to its right, painted with QPainter.
#include <QColor>
#include <QString>
#include <QWidget>

namespace zrv {

class LedLamp : public QWidget {
    Q_OBJECT
public:
    explicit LedLamp(const QColor& color, const QString& caption = {}, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    void toggle() { setOn(!m_on); }

    QColor color() const { return m_color; }
    void setColor(const QColor& c);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Diameter of the lamp in pixels; the widget grows with its caption.
    void setDiameter(int d);
    int diameter() const { return m_diameter; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor m_color;
    QString m_caption;
    bool m_on = false;
    int m_diameter = 14;
};

} // namespace zrv

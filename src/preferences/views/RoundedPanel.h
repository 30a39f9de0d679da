#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A rounded plate of one colour behind other widgets (a tile, a row, a result box), with an
// optional hairline border drawn inside it.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedPanel(const QColor &fill = Qt::transparent, double radius = 7, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }
    void setBorder(const QColor &border);

    // The plate itself, for views that paint their own: `bounds` filled with rounded corners
    // and, unless the border is transparent, a one-pixel border drawn just inside its edge.
    static void paintPlate(QPainter &painter, const QRect &bounds, double radius, const QColor &fill,
                           const QColor &border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border = Qt::transparent;
    double m_radius;
};

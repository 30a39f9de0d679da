/*
 * Paints a rounded plate from a stored fill, border and radius; the setters store a colour and
 * schedule a repaint, and paintPlate() does the drawing.
 */
#include "preferences/views/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(const QColor &fill, double radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void RoundedPanel::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void RoundedPanel::setBorder(const QColor &border)
{
    m_border = border;
    update();
}

void RoundedPanel::paintPlate(QPainter &painter, const QRect &bounds, double radius, const QColor &fill,
                              const QColor &border)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The half-pixel inset centres the 1-pixel border on whole pixels: a width of 100 gives edges
    // at 0.5 and 99.5, so the line stays inside the bounds.
    plate.addRoundedRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(plate, fill);
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(plate);
    }
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPlate(painter, rect(), m_radius, m_fill, m_border);
}

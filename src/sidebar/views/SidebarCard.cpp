/*
 * Paints a rounded plate in the stored colour beneath its child widgets; setFill asks for the
 * repaint that makes a new colour show.
 */
#include "sidebar/views/SidebarCard.h"

#include <QPainter>
#include <QPainterPath>

SidebarCard::SidebarCard(QWidget *parent)
    : QWidget(parent)
{
}

void SidebarCard::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void SidebarCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(plate, m_fill);
}

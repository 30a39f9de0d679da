/*
 * Paints a rounded, bordered plate in the widget's palette colours and accepts mouse presses, so
 * they do not travel on to the parent.
 */
#include "app/views/CommandPalettePanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

void CommandPalettePanel::mousePressEvent(QMouseEvent *event) { event->accept(); }

void CommandPalettePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // Half a pixel inwards, the one-pixel border lies fully inside the widget.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(plate, palette().color(QPalette::Window));
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.14f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(plate);
}

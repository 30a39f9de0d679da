/*
 * Draws the plate in one static routine, which the card's paint event calls with its full
 * rectangle, so rows painted without a widget get the same look. The skin is read at paint time,
 * which is why setSkin needs no more than a repaint.
 */
#include "sidebar/views/TaskPanelCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

TaskPanelCard::TaskPanelCard(TerminalVisualSkin skin, int margin, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_skin(skin)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TaskPanelCard::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    update();
}

void TaskPanelCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPlate(painter, rect(), m_skin);
}

void TaskPanelCard::paintPlate(QPainter &painter, const QRect &rect, TerminalVisualSkin skin)
{
    // The painter may belong to a caller that goes on drawing, so its pen and render hints are put
    // back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the edge: the path is inset by half the line's width.
    const QRectF plate = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(plate, 8, 8);
    painter.fillPath(path, TerminalSkin::controlFill(skin));
    painter.setPen(QPen(TerminalSkin::hairline(skin), 1));
    painter.drawPath(path);
    painter.restore();
}

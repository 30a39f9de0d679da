#include "ai/views/AIRoundedSurface.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

AIRoundedSurface::AIRoundedSurface(qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void AIRoundedSurface::setColors(const QColor &fill, const QColor &border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void AIRoundedSurface::setShadow(qreal opacity, qreal blurRadius, qreal offset)
{
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, qRound(255 * opacity)));
    shadow->setBlurRadius(blurRadius);
    shadow->setOffset(0, offset);
    setGraphicsEffect(shadow);
}

void AIRoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, m_fill);
    painter.setPen(QPen(m_border, 1));
    painter.drawPath(shape);
}

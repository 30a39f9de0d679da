/*
 * Paints a rounded plate from the stored radius, fill and border, and can add a drop shadow as a
 * graphics effect.
 */
#include "ai/views/AIRoundedSurface.h"

#include "preferences/views/RoundedPanel.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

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
    // The widget owns the effect and deletes any earlier one, so calling this again replaces the
    // shadow.
    setGraphicsEffect(shadow);
}

void AIRoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RoundedPanel::paintPlate(painter, rect(), m_cornerRadius, m_fill, m_border);
}

/*
 * Draws a faint full ring with a stronger arc over it; a timer turns the arc and runs only between
 * the show and hide events, so a hidden indicator costs no ticks.
 */
#include "ai/views/AIActivityIndicator.h"

#include <QPainter>

AIActivityIndicator::AIActivityIndicator(int side, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setObjectName(QStringLiteral("AIActivityIndicator"));
    setFixedSize(side, side);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms make a full turn in 12 ticks, 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void AIActivityIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void AIActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(1.5, width() / 8.0);
    const QRectF circle = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = m_color;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(circle);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes the
    // arc turn clockwise, and it spans 100 degrees.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}

void AIActivityIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void AIActivityIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

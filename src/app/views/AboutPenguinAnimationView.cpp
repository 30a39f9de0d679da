/*
 * Plays the frames in a loop: a timer steps the index and requests a repaint, and painting looks
 * the picture up by the name of the current index. Showing the view starts the timer and hiding it
 * stops it without resetting the index, so the walk resumes where it paused.
 */
#include "app/views/AboutPenguinAnimationView.h"

#include "app/views/AboutPenguinFrames.h"

#include <QPainter>

AboutPenguinAnimationView::AboutPenguinAnimationView(int frameCount, QWidget *parent)
    : QWidget(parent)
    , m_frameCount(std::max(1, frameCount))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameInterval);
    connect(&m_timer, &QTimer::timeout, this, &AboutPenguinAnimationView::advance);
}

QString AboutPenguinAnimationView::currentFrameName() const { return AboutPenguinFrames::frameName(m_frameIndex); }

void AboutPenguinAnimationView::advance()
{
    // With 16 frames, index 15 is followed by 0. The constructor's minimum of 1 keeps the divisor
    // from being zero.
    m_frameIndex = (m_frameIndex + 1) % m_frameCount;
    update();
}

void AboutPenguinAnimationView::paintEvent(QPaintEvent *)
{
    const QImage frame = AboutPenguinFrames::image(currentFrameName());
    if (frame.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = frame.size();
    size.scale(this->size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, frame);
}

void AboutPenguinAnimationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void AboutPenguinAnimationView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

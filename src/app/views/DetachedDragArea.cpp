/*
 * Turns a left press on the strip into a window move, handed to the window system first and done
 * by pointer tracking only if that declines.
 */
#include "app/views/DetachedDragArea.h"

#include <QMouseEvent>
#include <QWindow>

DetachedDragArea::DetachedDragArea(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DetachedDragArea"));
    setFixedHeight(stripHeight);
}

void DetachedDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove())
        return;
    m_dragging = true;
    // Taken from the frame, because move() places the frame's corner too.
    m_grabOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void DetachedDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_grabOffset);
}

void DetachedDragArea::mouseReleaseEvent(QMouseEvent *) { m_dragging = false; }

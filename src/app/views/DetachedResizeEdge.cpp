/*
 * Offers a left press to the window system as a resize; if that declines, mouse moves set a new
 * rectangle worked out from the press position and the geometry at that moment.
 */
#include "app/views/DetachedResizeEdge.h"

#include <QMouseEvent>
#include <QWindow>

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // The falling diagonal runs from top left to bottom right; the other two corners get the
        // rising one.
        const bool falling = (edges & Qt::LeftEdge) ? bool(edges & Qt::TopEdge) : bool(edges & Qt::BottomEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

DetachedResizeEdge::DetachedResizeEdge(Qt::Edges edges, QWidget *window)
    : QWidget(window)
    , m_edges(edges)
{
    setCursor(cursorFor(edges));
}

void DetachedResizeEdge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemResize(m_edges))
        return;
    m_dragging = true;
    m_pressedAt = event->globalPosition().toPoint();
    m_startGeometry = window()->geometry();
}

void DetachedResizeEdge::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Measured from the press, not from the last move, so an edge held at the minimum size meets
    // the pointer again when it returns.
    const QPoint moved = event->globalPosition().toPoint() - m_pressedAt;
    const QSize least = window()->minimumSize();
    QRect geometry = m_startGeometry;
    // QRect's right() is left + width - 1, hence the 1: with right at 559 and a least width of
    // 260, left stops at 300.
    if (m_edges & Qt::LeftEdge)
        geometry.setLeft(std::min(geometry.left() + moved.x(), geometry.right() - least.width() + 1));
    if (m_edges & Qt::RightEdge)
        geometry.setRight(std::max(geometry.right() + moved.x(), geometry.left() + least.width() - 1));
    if (m_edges & Qt::TopEdge)
        geometry.setTop(std::min(geometry.top() + moved.y(), geometry.bottom() - least.height() + 1));
    if (m_edges & Qt::BottomEdge)
        geometry.setBottom(std::max(geometry.bottom() + moved.y(), geometry.top() + least.height() - 1));
    window()->setGeometry(geometry);
}

void DetachedResizeEdge::mouseReleaseEvent(QMouseEvent *) { m_dragging = false; }

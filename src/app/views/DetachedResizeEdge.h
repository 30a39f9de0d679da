#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

// An invisible strip along one edge (or a square at one corner) of a borderless window that
// resizes the window when dragged. The window system does the resize where it offers one;
// elsewhere the strip follows the pointer itself, never below the window's minimum size.
class DetachedResizeEdge : public QWidget
{
    Q_OBJECT

public:
    DetachedResizeEdge(Qt::Edges edges, QWidget *window);

    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const Qt::Edges m_edges;
    // Set while the strip resizes by itself.
    bool m_dragging = false;
    QPoint m_pressedAt;
    QRect m_startGeometry;
};

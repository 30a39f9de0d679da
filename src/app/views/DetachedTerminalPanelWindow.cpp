#include "app/views/DetachedTerminalPanelWindow.h"

#include "app/views/DetachedPanelContentView.h"
#include "app/views/DetachedResizeEdge.h"
#include "app/views/DetachedTerminalPanelController.h"
#include "session/TerminalWindowCloseState.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

DetachedTerminalPanelWindow::DetachedTerminalPanelWindow(DetachedPanelContentView *content, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("DetachedTerminalPanelWindow"));
    setAttribute(Qt::WA_Hover);
    // The content leaves one pixel all round for the border.
    m_content->setParent(this);
    for (const Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge), Qt::Edges(Qt::BottomEdge),
          Qt::LeftEdge | Qt::TopEdge, Qt::RightEdge | Qt::TopEdge, Qt::LeftEdge | Qt::BottomEdge,
          Qt::RightEdge | Qt::BottomEdge})
        m_edges.append(new DetachedResizeEdge(edges, this));
}

void DetachedTerminalPanelWindow::setFloating(bool floating)
{
    if (floating == isFloating())
        return;
    // On a shown window the flag goes to the platform window directly: setting it on the
    // widget would hide the window and show it again.
    if (QWindow *handle = windowHandle(); handle && isVisible()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, floating);
        overrideWindowFlags(handle->flags());
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    }
}

void DetachedTerminalPanelWindow::closeEvent(QCloseEvent *event)
{
    if (!m_delegate || m_delegate->isTearingDown()) {
        event->accept();
        return;
    }
    if (TerminalWindowCloseState::isApplicationTerminating()) {
        event->accept();
        m_delegate->windowWillClose();
        return;
    }
    // Closed from outside: the same question as the panel's close button.
    event->ignore();
    m_delegate->requestClose();
}

void DetachedTerminalPanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(rect().adjusted(1, 1, -1, -1));
    placeEdges();
    // Rounded corners without a compositor: the window's shape is the rounded rectangle.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void DetachedTerminalPanelWindow::placeEdges()
{
    // Corners are as large as their rounding, so the visible part of a corner resizes.
    const int t = edgeThickness;
    const int c = cornerRadius;
    const int w = width();
    const int h = height();
    for (DetachedResizeEdge *edge : std::as_const(m_edges)) {
        const Qt::Edges e = edge->edges();
        const bool horizontal = e & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = e & (Qt::TopEdge | Qt::BottomEdge);
        const int across = horizontal && vertical ? c : horizontal ? t : w - 2 * c;
        const int down = horizontal && vertical ? c : vertical ? t : h - 2 * c;
        const int x = e & Qt::LeftEdge ? 0 : e & Qt::RightEdge ? w - across : c;
        const int y = e & Qt::TopEdge ? 0 : e & Qt::BottomEdge ? h - down : c;
        edge->setGeometry(x, y, across, down);
        edge->raise();
    }
}

void DetachedTerminalPanelWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void DetachedTerminalPanelWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit pointerInsideChanged(true);
}

void DetachedTerminalPanelWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit pointerInsideChanged(false);
}

#pragma once

#include <QPoint>
#include <QWidget>

// The strip along the top of a detached panel that moves the panel: a press starts the window
// system's move where it offers one; elsewhere the strip moves the window with the pointer.
// Presses here never reach the terminal beneath.
class DetachedDragArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int stripHeight = 30;

    explicit DetachedDragArea(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    // Where the pointer is in the window while the strip moves it by itself.
    QPoint m_grabOffset;
};

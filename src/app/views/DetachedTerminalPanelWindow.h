#pragma once

#include <QPointer>
#include <QWidget>

class DetachedPanelContentView;
class DetachedResizeEdge;
class DetachedTerminalPanelController;

// The window of a detached panel: borderless, with rounded corners and a thin light border,
// resized from its edges and corners (the window system does the move or resize where it
// can) and floating above other windows while pinned. It takes the keyboard like any window.
// A close from outside (the window manager's close key or menu) goes to its controller, which
// asks first when the tab's process still runs; while the application quits it just closes.
class DetachedTerminalPanelWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cornerRadius = 12;
    static constexpr int edgeThickness = 5;

    // Takes ownership of `content`, which fills the window.
    explicit DetachedTerminalPanelWindow(DetachedPanelContentView *content, QWidget *parent = nullptr);

    DetachedPanelContentView *content() const { return m_content; }
    void setDelegate(DetachedTerminalPanelController *delegate) { m_delegate = delegate; }
    // Above other windows (pinned) or at the normal level; applied at once to a shown window.
    void setFloating(bool floating);
    bool isFloating() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

signals:
    void pointerInsideChanged(bool inside);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeEdges();

    DetachedPanelContentView *m_content;
    QList<DetachedResizeEdge *> m_edges;
    QPointer<DetachedTerminalPanelController> m_delegate;
};

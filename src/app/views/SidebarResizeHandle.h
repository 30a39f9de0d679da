#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class TerminalPreferences;

// The 10-point strip on the expanded sidebar's trailing edge: dragging it sets the sidebar's
// width, measured from the width the drag started with plus the pointer's whole travel, so the
// width never drifts and dragging back returns to where it was. The width is kept within
// 220...420 and stored at once. A hairline along the edge brightens while the pointer is over
// the strip or a drag is under way.
class SidebarResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 10;

    explicit SidebarResizeHandle(TerminalPreferences &preferences, QWidget *parent = nullptr);

    bool isHovering() const { return m_isHovering; }
    std::optional<double> dragStartWidth() const { return m_dragStartWidth; }
    // The hairline's opacity now: 0.95 while hovered or dragged, else 0.55.
    double lineOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<TerminalPreferences> m_preferences;
    bool m_isHovering = false;
    std::optional<double> m_dragStartWidth;
    double m_dragStartX = 0;
};

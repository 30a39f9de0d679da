#pragma once

#include <QObject>

// What a detached panel's controls show: whether the panel floats above other windows (a new
// panel does) and whether the pointer is inside it (the control capsule shows only then).
class DetachedPanelChromeState : public QObject
{
    Q_OBJECT

public:
    explicit DetachedPanelChromeState(QObject *parent = nullptr);

    bool pinned() const { return m_pinned; }
    void setPinned(bool pinned);
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);

signals:
    void pinnedChanged();
    void hoveringChanged();

private:
    bool m_pinned = true;
    bool m_isHovering = false;
};

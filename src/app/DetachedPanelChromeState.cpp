/*
 * Holds the pinned and hovering flags; each setter stores the new value before it signals, and an
 * unchanged value emits nothing.
 */
#include "app/DetachedPanelChromeState.h"

DetachedPanelChromeState::DetachedPanelChromeState(QObject *parent)
    : QObject(parent)
{
}

void DetachedPanelChromeState::setPinned(bool pinned)
{
    if (pinned == m_pinned)
        return;
    m_pinned = pinned;
    emit pinnedChanged();
}

void DetachedPanelChromeState::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    emit hoveringChanged();
}

/*
 * Fills its whole rectangle with the skin's background colour at the stored opacity, and repaints
 * only when either value really changes.
 */
#include "app/views/DetachedGlassBackground.h"

#include <QPainter>

#include <algorithm>

DetachedGlassBackground::DetachedGlassBackground(TerminalVisualSkin skin, double opacity, QWidget *parent)
    : QWidget(parent)
    , m_skin(skin)
    , m_opacity(opacity)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DetachedGlassBackground::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void DetachedGlassBackground::setSkin(TerminalVisualSkin skin)
{
    if (skin == m_skin)
        return;
    m_skin = skin;
    update();
}

void DetachedGlassBackground::paintEvent(QPaintEvent *)
{
    QColor tint = TerminalSkin::terminalBackground(m_skin);
    // The stored value stays as given, so opacity() returns it unclamped: 1.4 paints as 1.0.
    tint.setAlphaF(float(std::clamp(m_opacity, 0.0, 1.0)));
    QPainter(this).fillRect(rect(), tint);
}

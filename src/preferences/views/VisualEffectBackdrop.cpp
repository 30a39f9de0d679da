/*
 * Paints one flat colour behind a window's content. The colour for a skin and material is worked
 * out by a static method that touches no widget; the caller adds the glass opacity as alpha and
 * hands the result to setTint(), which schedules the repaint.
 */
#include "preferences/views/VisualEffectBackdrop.h"

#include "preferences/views/TerminalSkinPalette.h"

#include <QPainter>
#include <QPaintEvent>

VisualEffectBackdrop::VisualEffectBackdrop(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor VisualEffectBackdrop::materialTint(TerminalVisualSkin skin, GlassMaterial material)
{
    const QColor background = TerminalSkin::terminalBackground(skin);
    const auto towards = [&background](const QColor &other, double share) {
        const auto channel = [share](double a, double b) { return float(a + (b - a) * share); };
        return QColor::fromRgbF(channel(background.redF(), other.redF()), channel(background.greenF(), other.greenF()),
                                channel(background.blueF(), other.blueF()));
    };
    switch (material) {
    case GlassMaterial::underWindow:
        break;
    case GlassMaterial::hudWindow:
        // Each channel moves 55% of the way to black: a background channel of 0.2 becomes 0.2 + (0
        // - 0.2) * 0.55 = 0.09.
        return towards(Qt::black, 0.55);
    case GlassMaterial::sidebar:
        return TerminalSkinPalette::opaque(skin, TerminalSkin::spec(skin).sidebarStops[0]);
    case GlassMaterial::fullScreen:
        return towards(TerminalSkin::accent(skin), 0.25);
    case GlassMaterial::menu:
        return towards(Qt::white, 0.55);
    }
    return background;
}

void VisualEffectBackdrop::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void VisualEffectBackdrop::paintEvent(QPaintEvent *event)
{
    QColor color = m_tint;
    // The default tint is black with zero alpha, so an opaque window shows solid black here until
    // setTint() has been called.
    if (!window()->testAttribute(Qt::WA_TranslucentBackground))
        color.setAlphaF(1.0f);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), color);
}

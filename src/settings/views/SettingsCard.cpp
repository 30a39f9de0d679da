/*
 * Paints a rounded, bordered background and offers a column layout for the owner to fill. The skin
 * is read on each paint, so a skin change needs only a repaint.
 */
#include "settings/views/SettingsCard.h"

#include "preferences/TerminalPreferences.h"

#include <QPainter>
#include <QPainterPath>

SettingsCard::SettingsCard(TerminalPreferences &preferences, double fillOpacity, qreal cornerRadius, int margin,
                           int spacing, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_fillOpacity(fillOpacity)
    , m_cornerRadius(cornerRadius)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(spacing);
    connect(&preferences, &TerminalPreferences::skinChanged, this, qOverload<>(&QWidget::update));
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TerminalVisualSkin skin = m_preferences.skin();
    // A pen of width 1 is centred on its path. Moving the path in by half a unit keeps the stroke
    // inside: in a card 100 wide it runs from 0.5 to 99.5 and covers 0 to 100.
    const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(inside, m_cornerRadius, m_cornerRadius);
    QColor fill = TerminalSkin::controlFill(skin);
    fill.setAlphaF(float(fill.alphaF() * m_fillOpacity));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(TerminalSkin::hairline(skin), 1));
    painter.drawPath(shape);
}

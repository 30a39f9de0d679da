/*
 * Paints a fixed one-point line in the skin's hairline colour; the colour is read anew on each
 * paint, so a skin change needs no more than a repaint.
 */
#include "settings/views/SettingsDivider.h"

#include "preferences/TerminalPreferences.h"

#include <QPainter>

SettingsDivider::SettingsDivider(Qt::Orientation orientation, TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_orientation(orientation)
{
    // The thickness is fixed across the line; its length is left to the surrounding layout.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    connect(&preferences, &TerminalPreferences::skinChanged, this, qOverload<>(&QWidget::update));
}

void SettingsDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), TerminalSkin::hairline(m_preferences.skin()));
}

/*
 * Paints a clickable rounded tile and gives subclasses a column to fill. Subclasses push the
 * selection and colours in through the setters, which only store them and schedule a repaint;
 * paintEvent() then combines both with the keyboard focus.
 */
#include "settings/views/ChoiceTile.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

ChoiceTile::ChoiceTile(int minimumHeight, QWidget *parent)
    : QAbstractButton(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(10, 10, 10, 10);
    m_column->setSpacing(8);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ChoiceTile::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ChoiceTile::setColors(const Colors &colors)
{
    m_colors = colors;
    update();
}

void ChoiceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-wide pen straddles its path, so the half-unit inset puts the stroke between 0 and 1,
    // inside the widget, instead of cutting it in half.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    painter.fillPath(shape, m_colors.background);
    if (m_selected && m_colors.overlay.isValid())
        painter.fillPath(shape, m_colors.overlay);
    // The thicker border is the only sign of keyboard focus.
    painter.setPen(QPen(m_colors.border, hasFocus() ? 2 : 1));
    painter.drawPath(shape);
}

/*
 * Lets a horizontal layout of child widgets serve as a button's face. The children paint
 * themselves, so the button adds just the focus frame, and its size hints come straight from the
 * layout.
 */
#include "sidebar/views/SidebarRowButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionFocusRect>

SidebarRowButton::SidebarRowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(7);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by mouse, so a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SidebarRowButton::addToFace(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    m_row->addWidget(widget, stretch, alignment);
}

QSize SidebarRowButton::sizeHint() const { return m_row->sizeHint(); }

QSize SidebarRowButton::minimumSizeHint() const { return m_row->minimumSize(); }

void SidebarRowButton::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

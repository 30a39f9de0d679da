/*
 * Sets up a flat, fixed-size symbol button and keeps the symbol's name, since a colour change
 * makes the icon anew from it.
 */
#include "app/views/IconButton.h"

#include "platform/Icons.h"

IconButton::IconButton(const QString &symbolName, const QString &title, QWidget *parent)
    : QToolButton(parent)
    , m_symbolName(symbolName)
{
    setAutoRaise(true);
    setFixedSize(side, side);
    setIconSize(QSize(16, 16));
    setIcon(Icons::icon(symbolName));
    setToolTip(title);
    setAccessibleName(title);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::setSymbolColor(const QColor &color) { setIcon(Icons::icon(m_symbolName, color)); }

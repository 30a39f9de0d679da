/*
 * Renders a named symbol into a pixmap in a palette colour; a finished pixmap cannot follow the
 * palette, so each PaletteChange event renders it again.
 */
#include "preferences/views/RoleSymbolLabel.h"

#include "platform/Icons.h"

#include <QEvent>

RoleSymbolLabel::RoleSymbolLabel(const QString &symbolName, QPalette::ColorRole role, int size, QWidget *parent)
    : QLabel(parent)
    , m_symbolName(symbolName)
    , m_role(role)
    , m_size(size)
{
    paintSymbol();
}

void RoleSymbolLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
}

void RoleSymbolLabel::paintSymbol()
{
    setPixmap(Icons::icon(m_symbolName, palette().color(m_role)).pixmap(m_size, m_size));
}

#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QColor>
#include <QSize>
#include <QString>

class QPainter;
class QRect;

// A small count with a symbol in one colour on a faint tint of it (a profile's findings or
// forwards), drawn by the row that shows it, the colour made readable on its tint in the
// skin; its help says what was counted.
struct SidebarCountBadge {
    qsizetype count = 0;
    QString symbolName;
    QColor color;
    QString help;

    QSize size() const;
    void paint(QPainter &painter, const QRect &rect, TerminalVisualSkin skin) const;
};

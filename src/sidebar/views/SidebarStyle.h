#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QToolButton;
class QWidget;

// The shared look of the sidebar's controls: rounded plates in the skin's control fill, caption
// type, secondary text for what is secondary.
namespace SidebarStyle {

// The colour with its own opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);
QString rgba(const QColor &color);
// A plain button drawn as a rounded plate of the control fill (the section's add and import
// buttons): title and symbol in caption type at medium weight.
void styleFillButton(QAbstractButton *button, TerminalVisualSkin skin, const QString &symbol);
// Secondary caption-2 text (status lines, empty-list notes).
void styleNote(QLabel *label, TerminalVisualSkin skin);
// A row's borderless "ellipsis" button that drops down its menu, without the arrow.
void styleMenuButton(QToolButton *button, TerminalVisualSkin skin, const QString &help);
// The widget's text in `color`.
void setTextColor(QWidget *widget, const QColor &color);

}  // namespace SidebarStyle

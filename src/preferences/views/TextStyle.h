#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The text styles the views are laid out with, as sizes relative to the application's
// font (so they follow the desktop's font size): title, headline, body, callout,
// subheadline, caption and the smaller second caption.
enum class TextStyle { title2, headline, body, callout, subheadline, caption, caption2 };

namespace TextStyles {

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// The system's fixed-pitch font at the style's size.
QFont monospacedFont(TextStyle style, QFont::Weight weight = QFont::Normal);
// Text in the given colour: the widget's own and that of the labels and fields inside it
// that keep their palette.
void setColor(QWidget *widget, const QColor &color);

}  // namespace TextStyles

/*
 * Turns a text style into a concrete font by scaling the application font's point size, and
 * recolours a widget's text through its palette.
 */
#include "preferences/views/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace TextStyles {
namespace {

double scale(TextStyle style)
{
    switch (style) {
    case TextStyle::title2: return 1.35;
    case TextStyle::headline: return 1.0;
    case TextStyle::body: return 1.0;
    case TextStyle::callout: return 0.95;
    case TextStyle::subheadline: return 0.92;
    case TextStyle::caption: return 0.86;
    case TextStyle::caption2: return 0.8;
    }
    return 1.0;
}

QFont sized(QFont font, TextStyle style, QFont::Weight weight)
{
    // pointSizeF() is -1 for a font set in pixels; 10 points then stands in, so a caption gets 8.6
    // points and not a negative size.
    const double base = QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 10.0;
    font.setPointSizeF(base * scale(style));
    // Headline and body share one size, so a normal headline is raised to demi-bold; other
    // requested weights are kept.
    font.setWeight(style == TextStyle::headline && weight == QFont::Normal ? QFont::DemiBold : weight);
    return font;
}

}  // namespace

QFont font(TextStyle style, QFont::Weight weight) { return sized(QApplication::font(), style, weight); }

QFont monospacedFont(TextStyle style, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), style, weight);
}

void setColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace TextStyles

/*
 * Shows an environment as a small coloured badge, either as a label widget or painted straight
 * into a rectangle. Both ways take their type from badgeFont, their colours from coloursOf and
 * their padding and corner radius from the same constants, so a change to one of these reaches
 * both. The widget stores its environment and skin, and applyColours rebuilds its style sheet from
 * them, so it has to run after either one changes.
 */
#include "ssh/views/EnvironmentBadge.h"

#include "preferences/views/TerminalSkinPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

const QColor &systemBlue()
{
    static const QColor color(0x0a, 0x84, 0xff);
    return color;
}

const QColor &systemOrange()
{
    static const QColor color(0xff, 0x9f, 0x0a);
    return color;
}

// Small bold type, as the badge's own.
QFont badgeFont(const QFont &base)
{
    QFont font = base;
    // A 10 pt base gives 7.2 pt; a 9 pt base would give 6.48 and is held at 7. A font sized in
    // pixels reports -1 here and so also gets 7.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() * 0.72));
    font.setBold(true);
    return font;
}

// Around the text, as the label's padding.
constexpr int badgeHorizontalPadding = 5;
constexpr int badgeVerticalPadding = 2;
constexpr int badgeCornerRadius = 5;

// The fill and the text on it: the environment's own colour, as dark or light as it takes to
// read on that fill in the skin.
struct BadgeColours {
    QColor fill;
    QColor ink;
};

BadgeColours coloursOf(TerminalEnvironmentKind environment, TerminalVisualSkin skin)
{
    const QPalette palette = TerminalSkinPalette::palette(skin);
    const QColor fill = EnvironmentBadge::background(environment, palette);
    // The fill is worked out first because the ink is fitted to it. The skin's own palette is
    // used, not the widget's, so the painted badge gets the same colours without a widget.
    return {fill, TerminalSkinPalette::readable(skin, EnvironmentBadge::foreground(environment, palette), fill)};
}

}  // namespace

EnvironmentBadge::EnvironmentBadge(TerminalEnvironmentKind environment, TerminalVisualSkin skin, QWidget *parent)
    : QLabel(parent)
    , m_environment(environment)
    , m_skin(skin)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Done once, here: badgeFont scales whatever it is given, so applying it again to the label's
    // own font would shrink the type a second time.
    setFont(badgeFont(font()));
    setText(shortName(environment));
    setToolTip(localizedName(environment));
    // Needs m_environment and m_skin, which the initializer list has already set.
    applyColours();
}

QColor EnvironmentBadge::foreground(TerminalEnvironmentKind environment, const QPalette &palette)
{
    switch (environment) {
    case TerminalEnvironmentKind::local:
        // The local kind has no hue of its own: it is the palette's text colour, partly
        // transparent, so it follows a light or dark skin.
        return withAlpha(palette.color(QPalette::WindowText), 0.62);
    case TerminalEnvironmentKind::development:
        return systemBlue();
    case TerminalEnvironmentKind::staging:
        return systemOrange();
    case TerminalEnvironmentKind::production: {
        static const QColor color = QColor::fromRgbF(0.68f, 0.30f, 0.12f);
        return color;
    }
    }
    return palette.color(QPalette::WindowText);
}

QColor EnvironmentBadge::background(TerminalEnvironmentKind environment, const QPalette &palette)
{
    switch (environment) {
    case TerminalEnvironmentKind::local:
        // The text's 0.62 times a 0.14 tint, about 0.087, which keeps the fill far fainter than
        // the text.
        return withAlpha(palette.color(QPalette::WindowText), 0.62 * 0.14);
    case TerminalEnvironmentKind::development:
        return withAlpha(systemBlue(), 0.16);
    case TerminalEnvironmentKind::staging:
        return withAlpha(systemOrange(), 0.2);
    case TerminalEnvironmentKind::production: {
        static const QColor color = QColor::fromRgbF(0.99f, 0.84f, 0.68f, 0.72f);
        return color;
    }
    }
    return Qt::transparent;
}

void EnvironmentBadge::setEnvironment(TerminalEnvironmentKind environment)
{
    // An unchanged value returns early, which spares the style sheet from being set and parsed
    // again.
    if (environment == m_environment)
        return;
    m_environment = environment;
    // Text, tooltip and colours all depend on the environment, so they change together.
    setText(shortName(environment));
    setToolTip(localizedName(environment));
    applyColours();
}

void EnvironmentBadge::setSkin(TerminalVisualSkin skin)
{
    if (skin == m_skin)
        return;
    m_skin = skin;
    applyColours();
}

void EnvironmentBadge::applyColours()
{
    const BadgeColours colours = coloursOf(m_environment, m_skin);
    // HexArgb writes the alpha into the name (#AARRGGBB); the default form would drop it and turn
    // the translucent fills opaque.
    const auto css = [](const QColor &color) { return color.name(QColor::HexArgb); };
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px %5px; }")
                      .arg(css(colours.ink), css(colours.fill))
                      .arg(badgeCornerRadius)
                      .arg(badgeVerticalPadding)
                      .arg(badgeHorizontalPadding));
}

QSize EnvironmentBadge::paintedSize(TerminalEnvironmentKind environment, const QFont &base)
{
    const QFontMetrics metrics(badgeFont(base));
    // Short text 30 pixels wide in a font 12 high needs 30 + 2 * 5 = 40 by 12 + 2 * 2 = 16.
    return {metrics.horizontalAdvance(shortName(environment)) + 2 * badgeHorizontalPadding,
            metrics.height() + 2 * badgeVerticalPadding};
}

void EnvironmentBadge::paint(QPainter &painter, const QRect &rect, TerminalEnvironmentKind environment,
                             TerminalVisualSkin skin, const QFont &base)
{
    const BadgeColours colours = coloursOf(environment, skin);
    // Saved and restored so that the pen, font and antialiasing set here do not leak into the rest
    // of the caller's row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect), badgeCornerRadius, badgeCornerRadius);
    painter.fillPath(plate, colours.fill);
    painter.setPen(colours.ink);
    painter.setFont(badgeFont(base));
    // The text is centred and no padding is added here: the rectangle must already include it, as
    // paintedSize does.
    painter.drawText(rect, Qt::AlignCenter, shortName(environment));
    painter.restore();
}

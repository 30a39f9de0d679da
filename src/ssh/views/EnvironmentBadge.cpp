#include "ssh/views/EnvironmentBadge.h"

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

}  // namespace

EnvironmentBadge::EnvironmentBadge(TerminalEnvironmentKind environment, QWidget *parent)
    : QLabel(parent)
    , m_environment(environment)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnvironment(environment);
}

QColor EnvironmentBadge::foreground(TerminalEnvironmentKind environment, const QPalette &palette)
{
    switch (environment) {
    case TerminalEnvironmentKind::local:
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
    m_environment = environment;
    setText(shortName(environment));
    setToolTip(localizedName(environment));
    QFont badgeFont = font();
    badgeFont.setPointSizeF(std::max(7.0, badgeFont.pointSizeF() * 0.72));
    badgeFont.setBold(true);
    setFont(badgeFont);
    const auto css = [](const QColor &color) { return color.name(QColor::HexArgb); };
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 5px; padding: 2px 5px; }")
                      .arg(css(foreground(environment, palette())), css(background(environment, palette()))));
}

#include "sidebar/views/SidebarStyle.h"

#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QAbstractButton>
#include <QLabel>

namespace SidebarStyle {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void styleFillButton(QAbstractButton *button, TerminalVisualSkin skin, const QString &symbol)
{
    const QColor ink = TerminalSkinPalette::text(skin);
    button->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    button->setIcon(Icons::icon(symbol, ink));
    button->setIconSize(QSize(11, 11));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton, QPushButton { background: %1; color: %2; border: none; border-radius: 7px;"
                       " padding: 5px 8px; }"
                       " QToolButton:pressed, QPushButton:pressed { background: %3; }")
            .arg(rgba(TerminalSkin::controlFill(skin)), rgba(ink),
                 rgba(withOpacity(TerminalSkin::accent(skin), 0.25))));
}

void styleNote(QLabel *label, TerminalVisualSkin skin)
{
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(skin));
    label->setPalette(palette);
}

}  // namespace SidebarStyle

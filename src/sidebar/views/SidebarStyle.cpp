/*
 * Applies the sidebar's look to widgets built elsewhere, through fonts, palettes and style sheets.
 * The functions keep no state, so a change of skin is carried out by calling them again with the
 * new skin. withOpacity and rgba prepare colours for the style sheet strings.
 */
#include "sidebar/views/SidebarStyle.h"

#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

namespace SidebarStyle {

// An alpha of 0.5 with an opacity of 0.25 gives 0.125, so a translucent colour stays translucent
// in proportion.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The alpha is written on the same 0 to 255 scale as the channels, so black at half opacity
// becomes "rgba(0, 0, 0, 128)".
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
    // The sheet colours the text but not the icon, which is why the icon was drawn in the same ink
    // above. Setting it replaces whatever sheet the button had.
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
    // Text that happens to contain markup is shown as it is written instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(skin));
    label->setPalette(palette);
}

void styleMenuButton(QToolButton *button, TerminalVisualSkin skin, const QString &help)
{
    button->setIcon(Icons::icon(QStringLiteral("ellipsis"), TerminalSkinPalette::secondaryText(skin)));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(20, 22);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(help);
    button->setCursor(Qt::PointingHandCursor);
    // InstantPopup makes Qt draw a menu arrow on the button, and the menu-indicator rule removes
    // it along with its width.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         " QToolButton::menu-indicator { image: none; width: 0px; }"));
}

// Widgets take their text colour from different palette roles: labels from WindowText, buttons
// from ButtonText and input fields from Text. Setting all three lets one call serve each of them.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace SidebarStyle

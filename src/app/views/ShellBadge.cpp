/*
 * Shows a shell name in a label with a rounded, tinted background. The name and the skin are set
 * apart from each other, so either can change alone: setShellName() renews the text and the
 * tooltip, setSkin() the colours.
 */
#include "app/views/ShellBadge.h"

#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

ShellBadge::ShellBadge(const QString &shellName, TerminalVisualSkin skin, QWidget *parent)
    : QLabel(parent)
    , m_skin(skin)
{
    // Without this QLabel guesses the format, and a name that looks like markup would be rendered
    // as such.
    setTextFormat(Qt::PlainText);
    setFont(TextStyles::monospacedFont(TextStyle::caption2, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setShellName(shellName);
    setSkin(skin);
}

void ShellBadge::setShellName(const QString &shellName)
{
    setText(shellName);
    setToolTip(OutsideText::toolTip(L10n::format(QStringLiteral("tab.shell.help"), shellName)));
}

void ShellBadge::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    QColor fill = TerminalSkin::accent(skin);
    fill.setAlphaF(0.12f);
    // readable() is given the fill too, so the text colour is chosen against the tint it lies on.
    // HexArgb writes #AARRGGBB, which keeps the fill's 12% alpha in the style sheet; the plain
    // name() would drop it.
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }")
                      .arg(TerminalSkinPalette::readable(skin, TerminalSkin::accent(skin), fill).name(QColor::HexArgb),
                           fill.name(QColor::HexArgb)));
}

/*
 * Builds a chip whose look is settled in the constructor from the selection and the skin. There is
 * no setter for either, so a change of selection or skin needs a new chip.
 */
#include "sidebar/views/SidebarTagChip.h"

#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarStyle.h"

SidebarTagChip::SidebarTagChip(const QString &title, const std::optional<QString> &tag, bool selected,
                               TerminalVisualSkin skin, QWidget *parent)
    : QToolButton(parent)
    , m_tag(tag)
    , m_selected(selected)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont chipFont = TextStyles::font(TextStyle::caption2, selected ? QFont::DemiBold : QFont::Normal);
    setFont(chipFont);
    // The 6 matches the 3px padding above and below the text. A font 14 high gives a height of 20
    // and a corner radius of 10, half the height, which makes the ends round.
    const int height = QFontMetrics(chipFont).height() + 6;
    const QColor background = selected ? TerminalSkin::accent(skin) : TerminalSkin::controlFill(skin);
    const QColor ink = selected ? QColor(Qt::white) : TerminalSkinPalette::secondaryText(skin);
    setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                 " padding: 3px 7px; }")
                      .arg(SidebarStyle::rgba(background), SidebarStyle::rgba(ink))
                      .arg(height / 2));
}

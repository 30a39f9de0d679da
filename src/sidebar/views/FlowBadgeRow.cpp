/*
 * Makes one styled label per text and leaves the breaking into rows to the wrapping layout. Texts
 * and skin are read once, in the constructor, so a change of either needs a new row.
 */
#include "sidebar/views/FlowBadgeRow.h"

#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/WrappingHStack.h"

#include <QLabel>

FlowBadgeRow::FlowBadgeRow(const QStringList &achievements, TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_achievements(achievements)
{
    setObjectName(QStringLiteral("FlowBadgeRow"));
    auto *flow = new WrappingHStack(6, 6, this);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &text : achievements) {
        auto *badge = new QLabel(text);
        badge->setObjectName(QStringLiteral("achievementBadge"));
        // Set before the style sheet is put together, because the corner radius below is worked
        // out from this font's height.
        badge->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
        // Half the text height plus the 4px of padding above it makes round ends: a 14px font
        // gives a radius of 11 on a badge 22px high inside its border.
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                            " padding: 4px 7px; }")
                                 .arg(SidebarStyle::rgba(TerminalSkin::selectionFill(skin)),
                                      SidebarStyle::rgba(TerminalSkinPalette::text(skin)),
                                      SidebarStyle::rgba(TerminalSkin::hairline(skin)))
                                 .arg(badge->fontMetrics().height() / 2 + 4));
        flow->addWidget(badge);
    }
    if (achievements.isEmpty())
        hide();
}

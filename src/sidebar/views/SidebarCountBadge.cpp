/*
 * Measures and draws a symbol with a number beside it on a tinted plate. size and paint use the
 * same font, paddings and symbol constants, so the number fits a rectangle of that size; a change
 * to one needs the same change in the other.
 */
#include "sidebar/views/SidebarCountBadge.h"

#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int countSymbolSide = 9;
constexpr int countSymbolGap = 3;

QFont badgeCountFont()
{
    QFont font = TextStyles::font(TextStyle::caption2, QFont::Bold);
    // Nine tenths of the caption size but at least 7 pt: 10 pt gives 9, while 7.5 pt would give
    // 6.75 and is raised to 7.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.9));
    return font;
}

}  // namespace

QSize SidebarCountBadge::size() const
{
    const QFontMetrics metrics(badgeCountFont());
    return {5 + countSymbolSide + countSymbolGap + metrics.horizontalAdvance(QString::number(count)) + 5,
            std::max(countSymbolSide, metrics.height()) + 4};
}

void SidebarCountBadge::paint(QPainter &painter, const QRect &rect, TerminalVisualSkin skin) const
{
    const QColor tint = SidebarStyle::withOpacity(color, 0.13);
    const QColor ink = TerminalSkinPalette::readable(skin, color, tint);
    // The painter belongs to the caller, so its pen, font and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect), 5, 5);
    painter.fillPath(plate, tint);
    Icons::icon(symbolName, ink)
        .paint(&painter, QRect(rect.left() + 5, rect.top() + (rect.height() - countSymbolSide) / 2, countSymbolSide, countSymbolSide));
    painter.setPen(ink);
    painter.setFont(badgeCountFont());
    painter.drawText(rect.adjusted(5 + countSymbolSide + countSymbolGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::number(count));
    painter.restore();
}

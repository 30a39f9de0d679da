#include "sidebar/views/SidebarCountBadge.h"

#include "platform/Icons.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int symbolSide = 9;
constexpr int gap = 3;

QFont countFont()
{
    QFont font = TextStyles::font(TextStyle::caption2, QFont::Bold);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.9));
    return font;
}

}  // namespace

QSize SidebarCountBadge::size() const
{
    const QFontMetrics metrics(countFont());
    return {5 + symbolSide + gap + metrics.horizontalAdvance(QString::number(count)) + 5,
            std::max(symbolSide, metrics.height()) + 4};
}

void SidebarCountBadge::paint(QPainter &painter, const QRect &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect), 5, 5);
    painter.fillPath(plate, SidebarStyle::withOpacity(color, 0.13));
    Icons::icon(symbolName, color)
        .paint(&painter, QRect(rect.left() + 5, rect.top() + (rect.height() - symbolSide) / 2, symbolSide, symbolSide));
    painter.setPen(color);
    painter.setFont(countFont());
    painter.drawText(rect.adjusted(5 + symbolSide + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::number(count));
    painter.restore();
}

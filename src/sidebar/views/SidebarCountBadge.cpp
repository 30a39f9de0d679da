#include "sidebar/views/SidebarCountBadge.h"

#include "platform/Icons.h"
#include "preferences/views/OutsideText.h"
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

SidebarCountBadge::SidebarCountBadge(qsizetype count, const QString &symbolName, const QColor &color,
                                     const QString &help, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_symbolName(symbolName)
    , m_color(color)
{
    setToolTip(OutsideText::toolTip(help));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SidebarCountBadge::sizeHint() const
{
    const QFontMetrics metrics(countFont());
    return {5 + symbolSide + gap + metrics.horizontalAdvance(QString::number(m_count)) + 5,
            std::max(symbolSide, metrics.height()) + 4};
}

void SidebarCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(plate, SidebarStyle::withOpacity(m_color, 0.13));
    Icons::icon(m_symbolName, m_color).paint(&painter, QRect(5, (height() - symbolSide) / 2, symbolSide, symbolSide));
    painter.setPen(m_color);
    painter.setFont(countFont());
    painter.drawText(QRect(5 + symbolSide + gap, 0, width() - 5 - symbolSide - gap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_count));
}

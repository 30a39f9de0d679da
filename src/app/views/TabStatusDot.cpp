/*
 * Draws a round status dot with an optional unread badge at its top right. Setters repaint only on
 * a real change, and the widget's size is fixed from the two diameters, so showing the badge never
 * shifts the layout.
 */
#include "app/views/TabStatusDot.h"

#include "platform/L10n.h"

#include <QPainter>

TabStatusDot::TabStatusDot(int diameter, int badgeDiameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_badgeDiameter(badgeDiameter)
{
    setFixedSize(sizeHint());
}

QSize TabStatusDot::sizeHint() const
{
    // Room for the badge, which sits a little outside the dot's top-right corner.
    const int overhang = m_badgeDiameter / 2 + 1;
    // The overhang is added on both sides to keep the dot centred. Diameters 7 and 5 give an
    // overhang of 5 / 2 + 1 = 3 and a 13 by 13 widget.
    return {m_diameter + 2 * overhang, m_diameter + 2 * overhang};
}

void TabStatusDot::setDotColor(const QColor &color)
{
    if (color == m_dotColor)
        return;
    m_dotColor = color;
    update();
}

void TabStatusDot::setShowsUnreadBadge(bool shows)
{
    if (shows == m_showsUnreadBadge)
        return;
    m_showsUnreadBadge = shows;
    setAccessibleDescription(shows ? L10n::string(QStringLiteral("tab.notification_unread")) : QString());
    update();
}

void TabStatusDot::setBadgeColor(const QColor &color)
{
    if (color == m_badgeColor)
        return;
    m_badgeColor = color;
    update();
}

void TabStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    painter.setBrush(m_dotColor);
    painter.drawEllipse(centre, m_diameter / 2.0, m_diameter / 2.0);
    if (m_showsUnreadBadge) {
        const double offset = m_badgeDiameter - 2;
        // With diameters 7 and 5 the shift is 3.5 - 1 + 1.5 = 4 right and up, from (6.5, 6.5) to
        // (10.5, 2.5). The badge's radius of 2.5 then just touches the widget's top and right
        // edges.
        const QPointF corner = centre + QPointF(m_diameter / 2.0 - 1 + offset / 2, -(m_diameter / 2.0 - 1 + offset / 2));
        painter.setBrush(m_badgeColor);
        painter.drawEllipse(corner, m_badgeDiameter / 2.0, m_badgeDiameter / 2.0);
    }
}

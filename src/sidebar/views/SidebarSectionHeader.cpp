/*
 * Paints a section's title line by hand: the symbol at the left edge, the chevron at the right
 * edge and the elided title between them. The setters store the new state and ask for a repaint,
 * and paintEvent works out the positions afresh from the current width and height. sizeHint and
 * paintEvent rely on the same constants and gaps, so a change to the layout has to be made in
 * both.
 */
#include "sidebar/views/SidebarSectionHeader.h"

#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QPainter>

namespace {

constexpr int iconSide = 13;
constexpr int chevronSide = 9;
constexpr int spacing = 6;

}  // namespace

SidebarSectionHeader::SidebarSectionHeader(const QString &title, const QString &systemImage,
                                           TerminalVisualSkin skin, QWidget *parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_skin(skin)
{
    setText(title);
    setAccessibleName(title);
    setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // A click does not take the focus, so clicking the line does not bring up the ring drawn at
    // the end of paintEvent.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarSectionHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    update();
}

void SidebarSectionHeader::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    update();
}

QSize SidebarSectionHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int height = std::max(metrics.height(), iconSide) + 2;
    // A title 60 wide gives 13 + 6 + 60 + 6 + 4 + 9 = 98, which leaves the title 66 in paintEvent,
    // so it is not elided at this size.
    return {iconSide + spacing + metrics.horizontalAdvance(text()) + spacing + 4 + chevronSide, height};
}

void SidebarSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = TerminalSkinPalette::secondaryText(m_skin);
    const int middle = height() / 2;
    Icons::icon(m_systemImage, secondary).paint(&painter, QRect(0, middle - iconSide / 2, iconSide, iconSide));
    const QRect chevron(width() - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
    const QString chevronName = m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    Icons::icon(chevronName, TerminalSkinPalette::tertiaryText(m_skin)).paint(&painter, chevron);
    // At a width of 200 the chevron starts at 191, and the title starts at 19 and is 191 - 4 - 13
    // - 6 = 168 wide, which keeps a gap of 4 before the chevron.
    const QRect title(iconSide + spacing, 0, chevron.left() - 4 - iconSide - spacing, height());
    painter.setPen(secondary);
    painter.setFont(font());
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, title.width()));
    if (hasFocus()) {
        painter.setPen(QPen(TerminalSkin::accent(m_skin), 1.0));
        // The half-unit inset keeps the one-wide pen inside the widget, where it would otherwise
        // be cut off at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

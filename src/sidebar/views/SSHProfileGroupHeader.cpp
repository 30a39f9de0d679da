/*
 * Draws a group header by hand on top of a plain abstract button, which supplies the click
 * handling. The constructor stores the state and hands the name to the button as its text;
 * sizeHint() and paintEvent() then both measure that text and the count. The two share the same
 * fonts, gaps and paddings, so a change to one of these numbers has to be made in both.
 */
#include "sidebar/views/SSHProfileGroupHeader.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int chevronWidth = 10;
constexpr int spacing = 5;
constexpr int topPadding = 3;

QFont countFont()
{
    QFont font = TextStyles::font(TextStyle::caption2, QFont::DemiBold);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.9));
    return font;
}

}  // namespace

SSHProfileGroupHeader::SSHProfileGroupHeader(const QString &groupID, const QString &name, qsizetype count,
                                             bool collapsed, TerminalVisualSkin skin, QWidget *parent)
    : QAbstractButton(parent)
    , m_groupID(groupID)
    , m_count(count)
    , m_collapsed(collapsed)
    , m_skin(skin)
{
    setText(name);
    setAccessibleName(name);
    setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(OutsideText::toolTip(
        L10n::format(collapsed ? L10n::key("ssh.group.expand.help") : L10n::key("ssh.group.collapse.help"), name)));
}

// From left to right: chevron, gap, name, a gap of 4 and the capsule with 5 on each side of the
// count. A name of 60 and a count of 6 pixels give 10 + 5 + 60 + 4 + 6 + 10 = 95.
QSize SSHProfileGroupHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QFontMetrics countMetrics(countFont());
    return {chevronWidth + spacing + metrics.horizontalAdvance(text()) + 4
                + countMetrics.horizontalAdvance(QString::number(m_count)) + 10,
            topPadding + std::max(metrics.height(), countMetrics.height() + 2)};
}

void SSHProfileGroupHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = TerminalSkinPalette::secondaryText(m_skin);
    const QRect area = rect().adjusted(0, topPadding, 0, 0);
    const int middle = area.center().y();
    const QString chevron = m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    // From 4 above the middle line, 9 high, so the middle line runs through its center.
    Icons::icon(chevron, secondary).paint(&painter, QRect(0, middle - 4, 9, 9));

    const QFontMetrics countMetrics(countFont());
    const QString count = QString::number(m_count);
    const int capsuleWidth = countMetrics.horizontalAdvance(count) + 10;
    const QRectF capsule(width() - capsuleWidth, middle - (countMetrics.height() + 2) / 2.0, capsuleWidth,
                         countMetrics.height() + 2);
    QPainterPath pill;
    // A radius of half the height makes the ends full half circles.
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(pill, TerminalSkin::controlFill(m_skin));
    painter.setPen(secondary);
    painter.setFont(countFont());
    painter.drawText(capsule, Qt::AlignCenter, count);

    // What the capsule leaves over. At the hinted width of 95 with a capsule of 16 it starts at
    // 79, which leaves 79 - 4 - 10 - 5 = 60, just the name; anything narrower elides it.
    const QRect name(chevronWidth + spacing, area.top(), int(capsule.left()) - 4 - chevronWidth - spacing, area.height());
    painter.setFont(font());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, name.width()));
}

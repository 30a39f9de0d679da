/*
 * Draws the rows of the SSH profile list from the model's rows, and answers for their heights and
 * their help texts. profileLayout() places and shortens the parts of a profile row; painting and
 * the help lookup both call it with the row's rectangle, so a part's help area lies where the part
 * is drawn. paint() chooses between header and profile drawing by the row's kind. The heights come
 * from the same fonts, paddings and line spacings as the layout, and are kept until the
 * application's font changes.
 */
#include "sidebar/views/SSHProfileRowDelegate.h"

#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/views/SSHProfileHealthBadges.h"
#include "sidebar/views/SSHProfilePortForwardBadge.h"
#include "sidebar/views/SidebarStyle.h"
#include "ssh/views/EnvironmentBadge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QToolTip>

namespace {

// Both heights() and profileLayout() use the vertical values here: a line or padding added to one
// of them has to be added to the other, or the third line no longer fits its card.
constexpr int rowHorizontalPadding = 8;
constexpr int rowVerticalPadding = 6;
constexpr int rowRouteWidth = 20;
constexpr int rowRouteSide = 13;
constexpr int rowStatusSide = 9;
constexpr int rowSpacing = 7;
constexpr int rowLineSpacing = 1;
constexpr int rowBadgeSpacing = 4;
constexpr int rowMenuWidth = 20;
constexpr int rowMenuHeight = 22;
constexpr int rowHeaderTopPadding = 3;
constexpr int rowChevronWidth = 10;
constexpr int rowHeaderSpacing = 5;

QFont rowNameFont() { return TextStyles::font(TextStyle::caption2, QFont::DemiBold); }
QFont rowDestinationFont() { return TextStyles::font(TextStyle::caption2); }

// Tags and counts: a step below the caption.
QFont rowSmallFont(QFont::Weight weight = QFont::Normal)
{
    QFont font = TextStyles::font(TextStyle::caption2, weight);
    // Nine tenths of the caption's size, but not below 7 points: a 10 point caption gives 9, a 7.5
    // point one gives 7 rather than 6.75.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.9));
    return font;
}

// The third line is as tall as the tallest of the tags' text, a count badge and an environment
// badge. The badges measured are samples, not those of a certain row, so profile rows share one
// height whatever they hold. This relies on a badge's height not changing with its count or
// environment.
int rowBadgeLineHeight()
{
    const int count = SidebarCountBadge{9, QString(), {}, {}}.size().height();
    const int environment = EnvironmentBadge::paintedSize(TerminalEnvironmentKind::production, rowDestinationFont()).height();
    return std::max({QFontMetrics(rowSmallFont()).height(), count, environment});
}

}  // namespace

// The model is kept by reference, so it has to outlive the delegate.
SSHProfileRowDelegate::SSHProfileRowDelegate(const SSHProfileListModel &model, TerminalVisualSkin skin, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_skin(skin)
{
}

// Asks for no repaint; the new colours show when the view next paints. The measured heights stay,
// as they depend on the font alone.
void SSHProfileRowDelegate::setSkin(TerminalVisualSkin skin) { m_skin = skin; }

const SSHProfileRowDelegate::Heights &SSHProfileRowDelegate::heights() const
{
    const QFont font = QApplication::font();
    // Measured at the first call and again once the application's font differs from the one stored
    // with the heights. The result is replaced in place, so a caller should read it at once rather
    // than keep the reference.
    if (!m_heights || m_heights->font != font) {
        m_heights = Heights{
            font,
            rowHeaderTopPadding + std::max(QFontMetrics(rowNameFont()).height(), QFontMetrics(rowSmallFont(QFont::DemiBold)).height() + 2)
                + rowGap,
            rowVerticalPadding + QFontMetrics(rowNameFont()).height() + rowLineSpacing + QFontMetrics(rowDestinationFont()).height()
                + rowLineSpacing + rowBadgeLineHeight() + rowVerticalPadding + rowGap,
        };
    }
    return *m_heights;
}

int SSHProfileRowDelegate::headerHeight() const { return heights().header; }

int SSHProfileRowDelegate::profileHeight() const { return heights().profile; }

// The index has to name a row the model still has: paint() and helpEvent() check this for
// themselves, this method does not.
int SSHProfileRowDelegate::rowHeight(const QModelIndex &index) const
{
    const auto &row = m_model.rows().at(index.row());
    return row.kind == SSHProfileListModel::RowKind::groupHeader ? headerHeight() : profileHeight();
}

QSize SSHProfileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The viewport's width makes a row fill the list without a horizontal overflow. Without a view
    // in the option, the option's own rectangle gives the width.
    return {view ? view->viewport()->width() : option.rect.width(), rowHeight(index)};
}

// For profile rows only: the row's profile is dereferenced without a check, and a header is
// handled before this is called. The route column on the left and the menu on the right have fixed
// widths, and the text gets what lies between. In a row 240 wide at x 0, the content spans 8 to
// 231, the menu starts at 212, and the text runs from 35 to 205.
SSHProfileRowDelegate::ProfileLayout SSHProfileRowDelegate::profileLayout(const QRect &rowRect, const QModelIndex &index) const
{
    const SSHConnectionProfile &profile = *m_model.rows().at(index.row()).profile;
    ProfileLayout layout;
    layout.card = rowRect.adjusted(0, 0, 0, -rowGap);
    const QRect content = layout.card.adjusted(rowHorizontalPadding, rowVerticalPadding, -rowHorizontalPadding, -rowVerticalPadding);
    layout.route = QRect(content.left(), layout.card.center().y() - rowRouteSide / 2, rowRouteWidth, rowRouteSide);
    // QRect::right() is the last pixel inside, hence the + 1: with a content ending at 231 the
    // menu covers 212 to 231, exactly 20 pixels.
    layout.menu = QRect(content.right() + 1 - rowMenuWidth, layout.card.center().y() - rowMenuHeight / 2, rowMenuWidth, rowMenuHeight);
    const int textLeft = content.left() + rowRouteWidth + rowSpacing;
    const int textRight = layout.menu.left() - rowSpacing;

    const QFontMetrics nameMetrics(rowNameFont());
    int top = content.top();
    int nameLeft = textLeft;
    layout.statusSymbol = SSHProfileListModel::statusSymbol(profile);
    // A status symbol pushes only the name aside, from 35 to 35 + 9 + 4 = 48; the lines below keep
    // their left edge. Without one, the status rectangle stays null and so contains no point in
    // helpAt().
    if (!layout.statusSymbol.isEmpty()) {
        layout.status = QRect(textLeft, top + (nameMetrics.height() - rowStatusSide) / 2, rowStatusSide, rowStatusSide);
        nameLeft += rowStatusSide + rowBadgeSpacing;
    }
    // A row too narrow for its fixed columns gives a width of 0 here, not a negative one.
    layout.name = QRect(nameLeft, top, std::max(0, textRight - nameLeft), nameMetrics.height());
    layout.shownName = nameMetrics.elidedText(profile.displayName(), Qt::ElideMiddle, layout.name.width());

    const QFontMetrics destinationMetrics(rowDestinationFont());
    top += nameMetrics.height() + rowLineSpacing;
    layout.destination = QRect(textLeft, top, std::max(0, textRight - textLeft), destinationMetrics.height());
    layout.shownDestination = destinationMetrics.elidedText(profile.destination(), Qt::ElideMiddle, layout.destination.width());

    // The badges sit at the end of the third line, the environment last; the tags take the rest.
    top += destinationMetrics.height() + rowLineSpacing;
    const int lineHeight = rowBadgeLineHeight();
    const QSize environment = EnvironmentBadge::paintedSize(profile.environment, rowDestinationFont());
    // From here on, right is the first pixel already taken, so right minus a width is a left edge.
    // With a text edge of 205 it starts at 206; an environment badge 40 wide covers 166 to 205,
    // and the next badge has to end before 162.
    int right = textRight + 1;
    layout.environment = QRect(right - environment.width(), top + (lineHeight - environment.height()) / 2,
                               environment.width(), environment.height());
    right = layout.environment.left() - rowBadgeSpacing;
    QList<SidebarCountBadge> badges = SSHProfileHealthBadges(m_model.healthSummary(profile)).badges();
    if (const std::optional<SidebarCountBadge> forwards =
            SSHProfilePortForwardBadge::make(profile.normalizedPortForwards().size(), profile.portForwardSummary()))
        badges.append(*forwards);
    // Placed from right to left, thus last badge first; prepending restores the reading order. The
    // forwards badge, appended last, ends up next to the environment.
    for (auto badge = badges.crbegin(); badge != badges.crend(); ++badge) {
        const QSize size = badge->size();
        const QRect place(right - size.width(), top + (lineHeight - size.height()) / 2, size.width(), size.height());
        layout.badges.prepend({place, *badge});
        right = place.left() - rowBadgeSpacing;
    }
    // With no badge but the environment in the example, the tags get 162 - 35 = 127 pixels; every
    // further badge takes its width and 4 more.
    layout.tags = QRect(textLeft, top, std::max(0, right - textLeft), lineHeight);
    layout.shownTags = QFontMetrics(rowSmallFont()).elidedText(SSHProfileListModel::tagsText(profile), Qt::ElideRight,
                                                           layout.tags.width());
    return layout;
}

void SSHProfileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row past the end of the model's rows is left unpainted, since the calls below look it up
    // without a check.
    if (!index.isValid() || index.row() >= m_model.rows().size())
        return;
    // The view's painter goes on to other rows, so the hint, pen and font set here must not remain
    // in it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_model.rows().at(index.row()).kind == SSHProfileListModel::RowKind::groupHeader)
        paintHeader(*painter, option, index);
    else
        paintProfile(*painter, option, index);
    painter->restore();
}

void SSHProfileRowDelegate::paintHeader(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SSHProfileListModel::Row &row = m_model.rows().at(index.row());
    const QColor secondary = TerminalSkinPalette::secondaryText(m_skin);
    // The gap under the row belongs to the row's height but not to its drawing; leaving it out
    // keeps the header centred on what is seen.
    const QRect area = option.rect.adjusted(0, rowHeaderTopPadding, 0, -rowGap);
    const int middle = area.center().y();
    const QString chevron = row.groupCollapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    painter.drawPixmap(QRect(area.left(), middle - 4, 9, 9), m_symbols.pixmap(chevron, secondary, 9, painter.device()->devicePixelRatioF()));

    const QFont countFont = rowSmallFont(QFont::DemiBold);
    const QFontMetrics countMetrics(countFont);
    const QString count = QString::number(row.groupSize);
    // Five pixels on either side of the digits: a count 14 wide gives a capsule of 24. Its height,
    // the text plus 2, is the one heights() allows for.
    const int capsuleWidth = countMetrics.horizontalAdvance(count) + 10;
    const QRectF capsule(area.right() + 1 - capsuleWidth, middle - (countMetrics.height() + 2) / 2.0, capsuleWidth,
                         countMetrics.height() + 2);
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(pill, TerminalSkin::controlFill(m_skin));
    painter.setPen(secondary);
    painter.setFont(countFont);
    painter.drawText(capsule, Qt::AlignCenter, count);

    // The name ends 4 pixels before the capsule. In a header 240 wide with a capsule of 24, the
    // capsule starts at 216, the name at 15, and its width is 216 - 4 - 10 - 5 = 197.
    const QRect name(area.left() + rowChevronWidth + rowHeaderSpacing, area.top(),
                     int(capsule.left()) - 4 - rowChevronWidth - rowHeaderSpacing - area.left(), area.height());
    painter.setFont(rowNameFont());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(rowNameFont()).elidedText(row.groupName, Qt::ElideRight, name.width()));
    // The base class's paint() is not called, so the keyboard focus has to be drawn here.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = area;
        focus.palette = option.palette;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, option.widget);
    }
}

void SSHProfileRowDelegate::paintProfile(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SSHConnectionProfile &profile = *m_model.rows().at(index.row()).profile;
    const ProfileLayout layout = profileLayout(option.rect, index);
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    const QColor secondary = TerminalSkinPalette::secondaryText(m_skin);

    QPainterPath plate;
    plate.addRoundedRect(QRectF(layout.card), 7, 7);
    painter.fillPath(plate, TerminalSkin::controlFill(m_skin));
    // The symbol is narrower than its column: (20 - 13) / 2 puts it 3 pixels in.
    painter.drawPixmap(QRect(layout.route.left() + (rowRouteWidth - rowRouteSide) / 2, layout.route.top(), rowRouteSide, rowRouteSide),
                       m_symbols.pixmap(SSHProfileListModel::routeSymbol(profile), secondary, rowRouteSide, pixelRatio));
    if (!layout.statusSymbol.isEmpty()) {
        const QColor color = layout.statusSymbol == QLatin1String("star.fill") ? TerminalSkinPalette::star(m_skin) : secondary;
        painter.drawPixmap(layout.status, m_symbols.pixmap(layout.statusSymbol, color, rowStatusSide, pixelRatio));
    }
    painter.setPen(TerminalSkinPalette::text(m_skin));
    painter.setFont(rowNameFont());
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, layout.shownName);
    painter.setPen(secondary);
    painter.setFont(rowDestinationFont());
    painter.drawText(layout.destination, Qt::AlignLeft | Qt::AlignVCenter, layout.shownDestination);
    painter.setPen(SidebarStyle::withOpacity(secondary, 0.8));
    painter.setFont(rowSmallFont());
    painter.drawText(layout.tags, Qt::AlignLeft | Qt::AlignVCenter, layout.shownTags);
    for (const auto &[place, badge] : layout.badges)
        badge.paint(painter, place, m_skin);
    // The font must be the one profileLayout() measured the badge with, or the text would not suit
    // its box.
    EnvironmentBadge::paint(painter, layout.environment, profile.environment, m_skin, rowDestinationFont());
    // A square of 14 around the menu's centre: with the menu at 212 to 231 it covers 215 to 228,
    // which leaves 3 pixels on each side.
    const QRect dots(layout.menu.center().x() - 6, layout.menu.center().y() - 6, 14, 14);
    painter.drawPixmap(dots, m_symbols.pixmap(QStringLiteral("ellipsis"), secondary, 14, pixelRatio));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // The frame goes around the card, so the gap to the next row stays outside it.
        focus.rect = layout.card;
        focus.palette = option.palette;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, option.widget);
    }
}

// The rectangle and the point have to share one coordinate system. The first part that contains
// the point answers; the route symbol, the menu button and the space between parts fall through to
// the help for the whole profile.
QString SSHProfileRowDelegate::helpAt(const QRect &rowRect, const QModelIndex &index, const QPoint &point) const
{
    const SSHProfileListModel::Row &row = m_model.rows().at(index.row());
    if (row.kind == SSHProfileListModel::RowKind::groupHeader)
        return L10n::format(row.groupCollapsed ? L10n::key("ssh.group.expand.help") : L10n::key("ssh.group.collapse.help"),
                            row.groupName);
    const SSHConnectionProfile &profile = *row.profile;
    const ProfileLayout layout = profileLayout(rowRect, index);
    if (layout.status.contains(point))
        return L10n::string(layout.statusSymbol == QLatin1String("star.fill") ? QStringLiteral("ssh.favorite.status")
                                                                               : QStringLiteral("ssh.recent.status"));
    if (layout.name.contains(point))
        return profile.displayName();
    if (layout.destination.contains(point))
        return profile.destination();
    // The tags' place exists even if no tag text is shown in it; then the whole row's help is used
    // instead.
    if (layout.tags.contains(point) && !layout.shownTags.isEmpty())
        return SSHProfileListModel::tagsText(profile);
    for (const auto &[place, badge] : layout.badges) {
        if (place.contains(point))
            return badge.help;
    }
    if (layout.environment.contains(point))
        return localizedName(profile.environment);
    return SSHProfileListModel::tooltip(profile);
}

bool SSHProfileRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // Other help events, and rows the model does not have, are left to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= m_model.rows().size())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString help = helpAt(option.rect, index, event->pos());
    // The row's rectangle bounds the tip: it goes away once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), OutsideText::toolTip(help), view->viewport(), option.rect);
    return true;
}

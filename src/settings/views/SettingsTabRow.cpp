/*
 * Draws one sidebar entry by hand: an optional selection fill, then the tab's symbol, then its
 * title cut to the space left. The size hint and the painting share the same paddings and take the
 * symbol's side from the font height, so a change to one must be matched in the other. Selection
 * is a flag set from outside; a click reports itself through the button's signal and doesn't
 * change it.
 */
#include "settings/views/SettingsTabRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 9;
constexpr int verticalPadding = 7;
constexpr int symbolGap = 8;

}  // namespace

SettingsTabRow::SettingsTabRow(SettingsTab tab, TerminalPreferences &preferences, QWidget *parent)
    : QAbstractButton(parent)
    , m_tab(tab)
    , m_preferences(preferences)
{
    setObjectName(rawValue(tab));
    setText(L10n::string(titleKey(tab)));
    // The tooltip gives the full title when the drawn one is cut short.
    setToolTip(text());
    setAccessibleName(text());
    setFont(TextStyles::font(TextStyle::subheadline, QFont::Medium));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&preferences, &TerminalPreferences::skinChanged, this, qOverload<>(&QWidget::update));
}

void SettingsTabRow::setSelectedRow(bool selected)
{
    // The sidebar calls this for each row at every selection change; rows whose state stays the
    // same skip the repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SettingsTabRow::sizeHint() const
{
    // With a font height of 16 and a title 80 wide, the hint is 9 * 2 + 16 + 8 + 80 = 122 by 7 * 2
    // + 16 = 30.
    const QFontMetrics metrics(font());
    const int side = metrics.height();
    return {horizontalPadding * 2 + side + symbolGap + metrics.horizontalAdvance(text()),
            verticalPadding * 2 + side};
}

void SettingsTabRow::paintEvent(QPaintEvent *)
{
    const TerminalVisualSkin skin = m_preferences.skin();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, TerminalSkin::selectionFill(skin));
    }
    const QColor ink = m_selected ? TerminalSkinPalette::readable(skin, TerminalSkin::accent(skin)) : TerminalSkinPalette::text(skin);
    const QFontMetrics metrics(font());
    const int side = metrics.height();
    const QRect symbol(horizontalPadding, (height() - side) / 2, side, side);
    painter.drawPixmap(symbol, Icons::icon(symbolName(m_tab), ink).pixmap(symbol.size(), devicePixelRatioF()));
    // QRect::right() is the last column inside the rectangle: with a side of 16 the symbol covers
    // 9 to 24, so the title starts at 32. In a row 210 wide that leaves 210 - 32 - 9 = 169 for the
    // text before it is elided.
    const QRect title = rect().adjusted(symbol.right() + symbolGap, 0, -horizontalPadding, 0);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text(), Qt::ElideRight, title.width()));
}

/*
 * Fills the card's column with two labels, the value above its caption. The caption arrives as a
 * translation key and is looked up once, so title() returns the translated text and not the key.
 */
#include "sidebar/views/StatTile.h"

#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarStyle.h"

#include <QLabel>
#include <QVBoxLayout>

StatTile::StatTile(const QString &titleKey, const QString &value, TerminalVisualSkin skin, QWidget *parent)
    : TaskPanelCard(skin, 8, 3, parent)
{
    setObjectName(QStringLiteral("StatTile"));
    // The labels are made without a parent; adding them to the column, which is the card's own
    // layout, makes the card their owner.
    m_value = new QLabel(value);
    QFont digits = TextStyles::font(TextStyle::headline);
    m_value->setFont(digits);
    SidebarStyle::setTextColor(m_value, TerminalSkinPalette::text(skin));
    m_title = new QLabel(L10n::string(titleKey));
    m_title->setFont(TextStyles::font(TextStyle::caption2));
    SidebarStyle::setTextColor(m_title, TerminalSkinPalette::secondaryText(skin));
    column()->addWidget(m_value);
    column()->addWidget(m_title);
}

QString StatTile::value() const { return m_value->text(); }
QString StatTile::title() const { return m_title->text(); }

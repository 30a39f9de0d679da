/*
 * Builds one directory row out of a click area and a menu button, and turns each click into a call
 * to one of the four actions handed in. The row keeps its own copy of the record and passes that
 * copy to the action, so it holds no link to the list it came from. It changes nothing itself:
 * colours, texts and visit count are fixed at construction, and a changed record or skin needs a
 * new row.
 */
#include "sidebar/views/TerminalQuickPathRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/SidebarStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TerminalQuickPathRow::TerminalQuickPathRow(const TerminalQuickPathRecord &record, TerminalVisualSkin skin, Actions actions,
                                           QWidget *parent)
    : SidebarCard(parent)
    , m_record(record)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("TerminalQuickPathRow"));
    setFill(TerminalSkin::controlFill(skin));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);

    m_open = new SidebarRowButton;
    m_open->setToolTip(OutsideText::toolTip(L10n::format(QStringLiteral("quick_path.open_help"), record.path)));
    m_open->setAccessibleName(record.displayName());
    m_open->rowLayout()->setSpacing(7);
    auto *icon = new QLabel;
    icon->setFixedWidth(14);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::icon(QStringLiteral("folder.fill"), TerminalSkin::accent(skin)).pixmap(QSize(11, 11)));
    m_open->addToFace(icon);
    auto *texts = new QWidget;
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    auto *name = new ElidedLabel(Qt::ElideRight);
    name->setObjectName(QStringLiteral("quickPathName"));
    // The font weights and sizes step down from name to path and count; the count reuses the
    // path's 9 point font with a heavier weight.
    name->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    name->setFullText(record.displayName());
    SidebarStyle::setTextColor(name, TerminalSkinPalette::text(skin));
    // The path is cut in the middle, so both its start and its last folder stay readable in a
    // narrow sidebar; the name above loses its end instead.
    auto *path = new ElidedLabel(Qt::ElideMiddle);
    path->setObjectName(QStringLiteral("quickPathPath"));
    QFont small = TextStyles::font(TextStyle::caption2);
    small.setPointSizeF(9);
    path->setFont(small);
    path->setFullText(record.path);
    SidebarStyle::setTextColor(path, TerminalSkinPalette::secondaryText(skin));
    lines->addWidget(name);
    lines->addWidget(path);
    // The stretch of 1 gives the texts all spare width, which pushes the visit count to the right
    // edge of the click area.
    m_open->addToFace(texts, 1);
    auto *visits = new QLabel(L10n::format(QStringLiteral("quick_path.visit_count"), record.visitCount));
    visits->setObjectName(QStringLiteral("quickPathVisits"));
    QFont count = small;
    count.setWeight(QFont::Medium);
    visits->setFont(count);
    SidebarStyle::setTextColor(visits, TerminalSkinPalette::secondaryText(skin));
    m_open->rowLayout()->addSpacing(2);
    m_open->addToFace(visits);
    row->addWidget(m_open, 1);

    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("quickPathMenuButton"));
    SidebarStyle::styleMenuButton(m_menuButton, skin, L10n::string(QStringLiteral("quick_path.actions.help")));
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);

    // Wraps an action for a signal: the function is copied into the slot, and an empty one makes
    // the click do nothing. The action receives a reference to m_record, so the row must outlive
    // the call even when the action changes the records and the list is rebuilt.
    const auto run = [this](const std::function<void(const TerminalQuickPathRecord &)> &action) {
        return [this, action] {
            if (action)
                action(m_record);
        };
    };
    // The click and the first menu entry share the open action, so both lead to the same result.
    connect(m_open, &QAbstractButton::clicked, this, run(m_actions.open));
    m_menu->addAction(Icons::icon(QStringLiteral("terminal")), L10n::string(QStringLiteral("quick_path.open_terminal")), this,
                      run(m_actions.open));
    m_menu->addAction(Icons::icon(QStringLiteral("folder")), L10n::string(QStringLiteral("quick_path.open_folder")), this,
                      run(m_actions.openFolder));
    m_menu->addSeparator();
    m_menu->addAction(Icons::icon(QStringLiteral("trash")), L10n::string(QStringLiteral("quick_path.remove")), this,
                      run(m_actions.remove));
    m_menu->addAction(Icons::icon(QStringLiteral("nosign")), L10n::string(QStringLiteral("quick_path.blacklist")), this,
                      run(m_actions.blacklist));
}

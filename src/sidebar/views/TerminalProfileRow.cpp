/*
 * Builds the card for one terminal profile: a wide button with icon, name and detail line, and a
 * menu button beside it. Everything shown is settled in the constructor, so a changed profile or
 * skin needs a new row. The button and the menu entries both go through one small wrapper that
 * hands the row's own copy of the profile to the matching callback.
 */
#include "sidebar/views/TerminalProfileRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/SidebarStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// The profile is copied and the callbacks are moved into the row, so it does not depend on the
// caller's objects. Both are in place before the body runs, which symbolName and subtitle rely on.
TerminalProfileRow::TerminalProfileRow(const TerminalProfile &profile, TerminalVisualSkin skin, Actions actions,
                                       QWidget *parent)
    : SidebarCard(parent)
    , m_profile(profile)
    , m_actions(std::move(actions))
{
    setFill(SidebarStyle::withOpacity(TerminalSkin::controlFill(skin), 0.5));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 5, 7, 5);
    row->setSpacing(7);

    m_open = new SidebarRowButton;
    m_open->setToolTip(L10n::string(QStringLiteral("profile.open")));
    // The tooltip is the same on every row, so the accessible name carries the profile's name to
    // tell the rows apart.
    m_open->setAccessibleName(profile.displayName());
    auto *icon = new QLabel;
    // A fixed column keeps the names of all rows aligned whichever symbol is shown: the 12 px
    // picture is centred in 18 px, with 3 px on either side.
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    const QColor iconColor = profile.isDefault ? TerminalSkinPalette::star(skin) : TerminalSkinPalette::secondaryText(skin);
    icon->setPixmap(Icons::icon(symbolName(), iconColor).pixmap(QSize(12, 12)));
    m_open->addToFace(icon);
    auto *texts = new QWidget;
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    m_name = new ElidedLabel;
    m_name->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    m_name->setFullText(profile.displayName());
    m_detail = new ElidedLabel;
    m_detail->setFont(TextStyles::font(TextStyle::caption2));
    m_detail->setFullText(subtitle());
    // One palette serves both labels: setPalette takes a copy, so changing the colour afterwards
    // affects only the detail line.
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::text(skin));
    m_name->setPalette(palette);
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(skin));
    m_detail->setPalette(palette);
    lines->addWidget(m_name);
    lines->addWidget(m_detail);
    m_open->addToFace(texts, 1);
    row->addWidget(m_open, 1);

    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("profileMenuButton"));
    m_menuButton->setIcon(Icons::icon(QStringLiteral("ellipsis.circle"), TerminalSkinPalette::secondaryText(skin)));
    m_menuButton->setIconSize(QSize(14, 14));
    m_menuButton->setAutoRaise(true);
    // A press opens the menu straight away; the button has no action of its own.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow that styles add to a button with a menu.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // setMenu does not take ownership, so the button is made the menu's parent to have it deleted
    // along with the row.
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);

    // Wraps a callback for use as a slot. The inner function keeps its own copy, because the
    // reference passed in does not outlive the call, and it skips an empty callback, which would
    // throw if called.
    const auto run = [this](const std::function<void(const TerminalProfile &)> &action) {
        return [this, action] {
            if (action)
                action(m_profile);
        };
    };
    connect(m_open, &QAbstractButton::clicked, this, run(m_actions.open));
    m_menu->addAction(Icons::icon(QStringLiteral("plus.rectangle.on.rectangle")), L10n::string(QStringLiteral("profile.open")),
                      this, run(m_actions.open));
    QAction *makeDefault = m_menu->addAction(Icons::icon(QStringLiteral("star")),
                                             L10n::string(QStringLiteral("profile.set_default")), this,
                                             run(m_actions.setDefault));
    makeDefault->setEnabled(!profile.isDefault);
    m_menu->addAction(Icons::icon(QStringLiteral("pencil")), L10n::string(QStringLiteral("profile.edit")), this,
                      run(m_actions.edit));
    m_menu->addSeparator();
    QAction *remove = m_menu->addAction(Icons::icon(QStringLiteral("trash")), L10n::string(QStringLiteral("profile.delete")),
                                        this, run(m_actions.remove));
    // The default profile cannot be deleted from here; confirmDelete in the section checks the
    // same condition again.
    remove->setEnabled(!profile.isDefault);
}

// Needs no row, only a profile. The shell's title comes first, then the prompt style's, both
// translated.
QString TerminalProfileRow::subtitle(const TerminalProfile &profile)
{
    return L10n::string(titleKey(profile.shell)) + QStringLiteral(" \u00B7 ") + L10n::string(titleKey(profile.promptStyle));
}

QString TerminalProfileRow::subtitle() const { return subtitle(m_profile); }

// Follows the same condition as the icon's colour in the constructor, so symbol and colour change
// together.
QString TerminalProfileRow::symbolName() const
{
    return m_profile.isDefault ? QStringLiteral("star.fill") : QStringLiteral("terminal");
}

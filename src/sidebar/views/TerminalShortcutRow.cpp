/*
 * Builds one shortcut row from a play area and a menu button, and forwards clicks to the play,
 * rename and remove actions it was given. The row works on its own copy of the shortcut, so a
 * renamed or changed shortcut needs a new row. After construction only two things change: whether
 * playing is enabled, and the menu icons, which are filled in when the menu first opens.
 */
#include "sidebar/views/TerminalShortcutRow.h"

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

TerminalShortcutRow::TerminalShortcutRow(const TerminalShortcut &shortcut, TerminalVisualSkin skin, Actions actions,
                                         QWidget *parent)
    : SidebarCard(parent)
    , m_shortcut(shortcut)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("TerminalShortcutRow"));
    setFill(TerminalSkin::controlFill(skin));
    setToolTip(tooltip(shortcut));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);

    m_play = new SidebarRowButton;
    m_play->setToolTip(L10n::string(QStringLiteral("shortcut.play")));
    m_play->setAccessibleName(shortcut.title);
    m_play->rowLayout()->setSpacing(6);
    const QColor ink = TerminalSkinPalette::text(skin);
    auto *symbol = new QLabel;
    symbol->setPixmap(Icons::icon(QStringLiteral("play.fill"), ink).pixmap(QSize(8, 8)));
    m_play->addToFace(symbol);
    auto *title = new ElidedLabel(Qt::ElideRight);
    title->setObjectName(QStringLiteral("shortcutTitle"));
    title->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    title->setFullText(shortcut.title);
    SidebarStyle::setTextColor(title, ink);
    m_play->addToFace(title, 1);
    // The lock label is made only for a shortcut with protected input, so m_lock is assigned in
    // that case alone. The title's stretch keeps the lock at the right edge.
    if (shortcut.hasProtectedInput) {
        m_lock = new QLabel;
        m_lock->setObjectName(QStringLiteral("shortcutLock"));
        m_lock->setPixmap(
            Icons::icon(QStringLiteral("lock.shield"), TerminalSkinPalette::secondaryText(skin)).pixmap(QSize(9, 9)));
        m_play->rowLayout()->addSpacing(2);
        m_play->addToFace(m_lock);
    }
    row->addWidget(m_play, 1);

    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("shortcutMenuButton"));
    SidebarStyle::styleMenuButton(m_menuButton, skin, L10n::string(QStringLiteral("shortcut.actions.help")));
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);

    // Gives each control a slot with its own copy of the action; an empty action does nothing. The
    // action gets a reference to the row's m_shortcut, so the row must not be deleted directly
    // while the action runs.
    const auto run = [this](const std::function<void(const TerminalShortcut &)> &action) {
        return [this, action] {
            if (action)
                action(m_shortcut);
        };
    };
    connect(m_play, &QAbstractButton::clicked, this, run(m_actions.play));
    // Kept as a member because setPlayEnabled has to reach it later; the rename and delete entries
    // are needed only inside this constructor.
    m_playAction = m_menu->addAction(L10n::string(QStringLiteral("shortcut.play")), this, run(m_actions.play));
    QAction *rename = m_menu->addAction(L10n::string(QStringLiteral("shortcut.rename")), this, run(m_actions.rename));
    m_menu->addSeparator();
    QAction *remove = m_menu->addAction(L10n::string(QStringLiteral("shortcut.delete")), this, run(m_actions.remove));
    // The desktop theme's icons are looked up on disk, a dozen folders each: done for every row
    // of the list it held the window as the list was shown. Only an open menu shows them.
    connect(m_menu, &QMenu::aboutToShow, this, [this, rename, remove] {
        // The play icon stands for all three: once it is set, later openings return here without
        // another lookup.
        if (!m_playAction->icon().isNull())
            return;
        m_playAction->setIcon(Icons::icon(QStringLiteral("play.fill")));
        rename->setIcon(Icons::icon(QStringLiteral("pencil")));
        remove->setIcon(Icons::icon(QStringLiteral("trash")));
    });
}

// Switches both ways of playing together, so the menu cannot start a shortcut while the play area
// is off. Renaming and deleting stay possible.
void TerminalShortcutRow::setPlayEnabled(bool enabled)
{
    m_play->setEnabled(enabled);
    m_playAction->setEnabled(enabled);
}

// Describes the recording by its number of events and its length in seconds.
QString TerminalShortcutRow::tooltip(const TerminalShortcut &shortcut)
{
    // Whole seconds, rounded down but never below 1: 400 ms gives 1, 1999 ms gives 1 and 2500 ms
    // gives 2.
    const qint64 seconds = shortcut.durationMilliseconds < 1000 ? 1 : shortcut.durationMilliseconds / 1000;
    return L10n::format(QStringLiteral("shortcut.tooltip"), qint64(shortcut.eventCount()), seconds);
}

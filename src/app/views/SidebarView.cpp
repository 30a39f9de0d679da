/*
 * Builds the whole sidebar in two forms, a wide list with sections and a narrow rail, and keeps
 * both alive so that switching only shows one and hides the other. Every listed tab has a row in
 * each form, held in two hashes by tab id. A change in the tabs runs syncRows(), which adds, drops
 * and orders rows and then calls refreshRows(); a new selection needs only refreshRows(). Width
 * and expansion are read from the preferences by applyExpansion(), colours by applySkin(). Buttons
 * write to the workspace or the preferences, and the view changes when their signals come back.
 */
#include "app/views/SidebarView.h"

#include "app/views/CompactTabRowView.h"
#include "app/views/DetachedTerminalPanelController.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/IconButton.h"
#include "app/views/LearnedCommandSidebarSection.h"
#include "app/views/ProfileNewTabMenu.h"
#include "app/views/SidebarResizeHandle.h"
#include "app/views/TabRowView.h"
#include "platform/AppNotifications.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalWorkspace.h"
#include "settings/views/SettingsWindowOpener.h"
#include "sidebar/views/FileTransferSection.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/TerminalProfilesSection.h"
#include "sidebar/views/TerminalQuickPathSection.h"
#include "sidebar/views/TerminalShortcutSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

SidebarView::SidebarView(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, TerminalProfileStore &profileStore,
                         TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_workspace(&workspace)
    , m_preferences(&preferences)
{
    setObjectName(QStringLiteral("SidebarView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Expanded header: the name and the collapse button, then the tool buttons.
    m_expandedHeader = new QWidget;
    auto *expanded = new QVBoxLayout(m_expandedHeader);
    expanded->setContentsMargins(14, 14, 14, 10);
    expanded->setSpacing(8);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_appName = new QLabel(L10n::string(QStringLiteral("app.name")));
    m_appName->setFont(TextStyles::font(TextStyle::headline));
    m_collapseButton = new IconButton(QStringLiteral("sidebar.left"), L10n::string(QStringLiteral("action.hide_tab_list")));
    nameRow->addWidget(m_appName, 1);
    nameRow->addSpacing(6);
    nameRow->addWidget(m_collapseButton);
    expanded->addLayout(nameRow);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    m_newTabButton = new IconButton(QStringLiteral("plus"), L10n::string(QStringLiteral("action.new_tab")));
    m_profileMenu = new ProfileNewTabMenu(workspace, profileStore);
    m_tasksButton = new IconButton(QStringLiteral("server.rack"), L10n::string(QStringLiteral("task_panel.title")));
    m_inspectorButton =
        new IconButton(QStringLiteral("magnifyingglass"), L10n::string(QStringLiteral("command_inspector.title")));
    tools->addWidget(m_newTabButton);
    tools->addWidget(m_profileMenu);
    tools->addWidget(m_inspectorButton);
    tools->addWidget(m_tasksButton);
    tools->addStretch(1);
    expanded->addLayout(tools);
    column->addWidget(m_expandedHeader);

    // Collapsed header: one column of buttons.
    m_collapsedHeader = new QWidget;
    auto *rail = new QVBoxLayout(m_collapsedHeader);
    rail->setContentsMargins(14, 14, 14, 10);
    rail->setSpacing(10);
    m_expandButton = new IconButton(QStringLiteral("sidebar.right"), L10n::string(QStringLiteral("action.show_tab_list")));
    m_railNewTabButton = new IconButton(QStringLiteral("plus"), L10n::string(QStringLiteral("action.new_tab")));
    m_railProfileMenu = new ProfileNewTabMenu(workspace, profileStore);
    // The casts give the list one element type, as a braced list of different pointer types cannot
    // be deduced.
    for (QWidget *button : {static_cast<QWidget *>(m_expandButton), static_cast<QWidget *>(m_railNewTabButton),
                            static_cast<QWidget *>(m_railProfileMenu)})
        rail->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(m_collapsedHeader);

    // The tab lists scroll; the sections stack under the full rows.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, and with the horizontal bar off, rows have to fit
    // the sidebar's width: nothing scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a row or a section's button, or the press that opens a row's menu, would give
    // the list (the nearest widget that takes focus) the keys the selected terminal is waiting for.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The sidebar paints its gradient; the list lies on it.
    QPalette clear = scroll->palette();
    for (const auto role : {QPalette::Window, QPalette::Base})
        clear.setColor(role, Qt::transparent);
    scroll->setPalette(clear);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *lists = new QWidget;
    lists->setAutoFillBackground(false);
    auto *listsLayout = new QVBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->setSpacing(0);
    m_expandedList = new QWidget;
    auto *expandedListLayout = new QVBoxLayout(m_expandedList);
    expandedListLayout->setContentsMargins(10, 8, 10, 8);
    expandedListLayout->setSpacing(8);
    // The rows get a layout of their own, apart from the sections below, so that a row's index in
    // it equals its tab's position. Put nothing else in it: rowFor() inserts by that index and
    // expandedRows() casts each item to a row.
    m_expandedRowsLayout = new QVBoxLayout;
    m_expandedRowsLayout->setSpacing(4);
    expandedListLayout->addLayout(m_expandedRowsLayout);
    m_quickPathSection = new TerminalQuickPathSection(workspace, preferences.skin());
    m_learnedSection = new LearnedCommandSidebarSection(workspace, sshStore, preferences.skin());
    m_shortcutSection = new TerminalShortcutSection(workspace, sshStore, preferences.skin());
    m_fileTransferSection = new FileTransferSection(workspace, preferences.skin());
    m_profilesSection = new TerminalProfilesSection(workspace, profileStore, preferences.skin());
    m_sshSection = new SSHProfilesSection(workspace, sshStore, preferences.skin());
    expandedListLayout->addWidget(m_quickPathSection);
    expandedListLayout->addWidget(m_learnedSection);
    expandedListLayout->addWidget(m_shortcutSection);
    expandedListLayout->addWidget(m_fileTransferSection);
    expandedListLayout->addWidget(m_profilesSection);
    expandedListLayout->addWidget(m_sshSection);
    // Room the sections do not take stays below them, not between them.
    expandedListLayout->addStretch(1);
    m_compactList = new QWidget;
    // Holds compact rows and nothing else, for the same reason; the stretch that pushes them to
    // the top belongs to the outer layout.
    m_compactRowsLayout = new QVBoxLayout(m_compactList);
    m_compactRowsLayout->setContentsMargins(8, 4, 8, 4);
    m_compactRowsLayout->setSpacing(4);
    listsLayout->addWidget(m_expandedList);
    listsLayout->addWidget(m_compactList);
    listsLayout->addStretch(1);
    scroll->setWidget(lists);
    column->addWidget(scroll, 1);

    // Footer: the settings button, at the trailing edge while expanded, alone on the rail.
    m_footer = new QHBoxLayout;
    m_footer->setContentsMargins(14, 4, 14, 8);
    m_settingsButton = new IconButton(QStringLiteral("gearshape"), L10n::string(QStringLiteral("action.settings")));
    m_footer->addStretch(1);
    m_footer->addWidget(m_settingsButton);
    column->addLayout(m_footer);

    // A child of the sidebar but in no layout: it lies over the trailing edge and takes no room
    // from the lists. placeResizeHandle() positions it.
    m_resizeHandle = new SidebarResizeHandle(preferences, this);

    connect(m_collapseButton, &QToolButton::clicked, this, [this] {
        if (m_preferences)
            m_preferences->setShowsTabList(false);
    });
    connect(m_expandButton, &QToolButton::clicked, this, [this] {
        if (m_preferences)
            m_preferences->setShowsTabList(true);
    });
    for (IconButton *button : {m_newTabButton, m_railNewTabButton})
        connect(button, &QToolButton::clicked, this, [this] {
            if (m_workspace)
                m_workspace->newTab();
        });
    // The two panels are toggled by posting a notification, so the sidebar needs no pointer to
    // either.
    connect(m_inspectorButton, &QToolButton::clicked, this,
            [] { AppNotifications::shared().post(AppNotifications::toggleCommandInspector); });
    connect(m_tasksButton, &QToolButton::clicked, this,
            [] { AppNotifications::shared().post(AppNotifications::toggleTaskPortPanel); });
    connect(m_settingsButton, &QToolButton::clicked, this, [this] {
        if (m_preferences)
            SettingsWindowOpener::open(*m_preferences);
    });
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &SidebarView::syncRows);
    connect(&workspace, &TerminalWorkspace::selectedIDChanged, this, &SidebarView::refreshRows);
    connect(&preferences, &TerminalPreferences::showsTabListChanged, this, &SidebarView::applyExpansion);
    // This closes the loop of a drag on the handle: the handle writes the width to the
    // preferences, and this signal resizes the sidebar.
    connect(&preferences, &TerminalPreferences::sidebarExpandedWidthChanged, this, &SidebarView::applyExpansion);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SidebarView::applySkin);
    connect(&preferences, &TerminalPreferences::windowOpacityChanged, this, qOverload<>(&QWidget::update));

    // All widgets must exist by now, as these calls use them without checks. syncRows() makes the
    // rows for tabs that are already open, for which no signal will come.
    syncRows();
    applyExpansion();
    applySkin();
}

bool SidebarView::isExpanded() const { return m_preferences && m_preferences->showsTabList(); }

// Reads the rows from the layout, not from the hash, because the layout has them in screen order.
// The cast is unchecked and relies on the layout holding only rows of this type.
QList<TabRowView *> SidebarView::expandedRows() const
{
    QList<TabRowView *> rows;
    for (int i = 0; i < m_expandedRowsLayout->count(); ++i)
        rows.append(static_cast<TabRowView *>(m_expandedRowsLayout->itemAt(i)->widget()));
    return rows;
}

QList<CompactTabRowView *> SidebarView::compactRows() const
{
    QList<CompactTabRowView *> rows;
    for (int i = 0; i < m_compactRowsLayout->count(); ++i)
        rows.append(static_cast<CompactTabRowView *>(m_compactRowsLayout->itemAt(i)->widget()));
    return rows;
}

// Finds or makes the tab's row in one form and puts it at the given position. Inserting a widget
// that is already in the layout moves it, so reordering needs no extra step: with rows A, B, C and
// tabs C, A, B, placing C at 0 already gives C, A, B. The caller must have checked m_preferences,
// which is used here without a test.
template <typename Row>
Row *SidebarView::rowFor(QHash<QUuid, Row *> &rows, QVBoxLayout *list, TerminalSession *tab, int position)
{
    Row *row = rows.value(tab->id());
    if (!row) {
        row = new Row(*tab, m_preferences->skin());
        // The row's callbacks may run after the tab has gone, so they hold a QPointer and do
        // nothing once it is null.
        QPointer<TerminalSession> weakTab(tab);
        // A detached tab closes as its panel's close button closes it, asking first.
        row->setCloseAction([this, weakTab] {
            if (!m_workspace || !weakTab)
                return;
            if (DetachedTerminalPanelController *panel = DetachedTerminalPanelManager::shared().controller(weakTab->id()))
                panel->requestClose();
            else
                m_workspace->closeTab(weakTab);
        });
        // Connected through the base class, whose signal both row types share, so the template
        // works for either.
        connect(row, &TabRowBase::clicked, this, [this, weakTab] {
            if (m_workspace && weakTab)
                m_workspace->select(weakTab);
        });
        rows.insert(tab->id(), row);
    }
    list->insertWidget(position, row);
    return row;
}

// Attached tabs come first, then detached ones. refreshRows() depends on this order to tell them
// apart by position alone.
QList<TerminalSession *> SidebarView::listedTabs() const
{
    return m_workspace ? m_workspace->tabs() + m_workspace->detachedTabs() : QList<TerminalSession *>();
}

// Brings the rows in line with the listed tabs in three steps: drop the rows of closed tabs, place
// a row for each tab from first to last, refresh them all. Dropping comes first so that no
// leftover row shifts the positions used for inserting.
void SidebarView::syncRows()
{
    if (!m_workspace || !m_preferences)
        return;
    const QList<TerminalSession *> listed = listedTabs();
    QSet<QUuid> open;
    for (const TerminalSession *tab : listed)
        open.insert(tab->id());
    // A generic lambda, since the two hashes hold different row types.
    const auto dropClosed = [&open](auto &rows) {
        for (auto it = rows.begin(); it != rows.end();) {
            if (open.contains(it.key())) {
                ++it;
            } else {
                // Later: the row may be running its own close action right now.
                it.value()->hide();
                // Leaving the parent takes the row out of the layout at once. With deleteLater()
                // alone it would stay there until the event loop runs, and would be counted in the
                // positions below.
                it.value()->setParent(nullptr);
                it.value()->deleteLater();
                // erase() returns the next entry; the old iterator is no longer valid, so the loop
                // advances in each branch and not in its header.
                it = rows.erase(it);
            }
        }
    };
    dropClosed(m_expandedRows);
    dropClosed(m_compactRows);
    for (int position = 0; position < listed.size(); ++position) {
        rowFor(m_expandedRows, m_expandedRowsLayout, listed[position], position);
        rowFor(m_compactRows, m_compactRowsLayout, listed[position], position);
    }
    // Comes last, because it looks up both rows of each listed tab and uses them directly.
    refreshRows();
}

// Pushes skin, shortcut number, selection and detach state into both rows of each tab, without
// adding or moving any. All of it is set anew each time, so a tab that was just detached or
// attached again keeps nothing from its former state.
void SidebarView::refreshRows()
{
    if (!m_workspace || !m_preferences)
        return;
    const std::optional<QUuid> selected = m_workspace->selectedID();
    const QList<TerminalSession *> listed = listedTabs();
    const qsizetype attached = m_workspace->tabs().size();
    for (int position = 0; position < listed.size(); ++position) {
        TerminalSession *tab = listed[position];
        // With three attached and two detached tabs, positions 0 to 2 are attached and 3 and 4
        // detached.
        const bool detached = position >= attached;
        // Numbers start at 1, so the first tab gets 1. Detached tabs, and those at position
        // numberedTabCount or later, get none.
        const std::optional<int> number =
            !detached && position < numberedTabCount ? std::optional<int>(position + 1) : std::nullopt;
        QPointer<TerminalSession> weakTab(tab);
        for (TabRowBase *row : {static_cast<TabRowBase *>(m_expandedRows.value(tab->id())),
                                static_cast<TabRowBase *>(m_compactRows.value(tab->id()))}) {
            row->setSkin(m_preferences->skin());
            row->setShortcutNumber(number);
            // An empty selection compares unequal to every id, so then no row is selected.
            row->setSelected(!detached && selected == tab->id());
            row->setDetached(detached);
            // A detached tab's row brings its panel forward; there is nothing to detach.
            row->setDetachAction(detached ? std::function<void()>() : [this, weakTab] {
                if (m_workspace && m_preferences && weakTab)
                    DetachedTerminalPanelManager::shared().detach(weakTab, m_workspace, m_preferences);
            });
        }
    }
}

// Shows one form and hides the other, then sets the width. It also runs for each width change
// during a drag, where the visibility calls change nothing.
void SidebarView::applyExpansion()
{
    if (!m_preferences)
        return;
    const bool expanded = m_preferences->showsTabList();
    m_expandedHeader->setVisible(expanded);
    m_expandedList->setVisible(expanded);
    m_collapsedHeader->setVisible(!expanded);
    m_compactList->setVisible(!expanded);
    m_resizeHandle->setVisible(expanded);
    // Item 0 is the stretch added before the settings button and has to stay first. Expanded, it
    // takes the free room and pushes the button to the trailing edge; collapsed, it gives that up
    // and the button is centred.
    m_footer->setStretch(0, expanded ? 1 : 0);
    m_footer->setAlignment(m_settingsButton, expanded ? Qt::Alignment() : Qt::AlignHCenter);
    // The preference is a double and widgets have whole widths, so 260.6 becomes 261. A fixed
    // width keeps the surrounding layout from stretching or squeezing the sidebar.
    setFixedWidth(expanded ? int(std::lround(m_preferences->sidebarExpandedWidth())) : collapsedWidth);
    // Called directly as well, because resizeEvent() does not come when the width stays the same.
    placeResizeHandle();
}

void SidebarView::applySkin()
{
    if (!m_preferences)
        return;
    const TerminalVisualSkin skin = m_preferences->skin();
    QPalette palette = TerminalSkinPalette::palette(skin);
    setPalette(palette);
    const QColor ink = TerminalSkinPalette::text(skin);
    // The search goes through all levels, so it also reaches any IconButton inside the sections
    // and rows. Those get their own setSkin() further down, after this, and so have the last word
    // on their colours.
    for (IconButton *button : findChildren<IconButton *>())
        button->setSymbolColor(ink);
    for (ProfileNewTabMenu *menu : {m_profileMenu, m_railProfileMenu})
        menu->setSymbolColor(ink);
    m_quickPathSection->setSkin(skin);
    m_learnedSection->setSkin(skin);
    m_shortcutSection->setSkin(skin);
    m_fileTransferSection->setSkin(skin);
    m_profilesSection->setSkin(skin);
    m_sshSection->setSkin(skin);
    // Hands the new skin to the tab rows, which are not among the sections above.
    refreshRows();
    update();
}

// At a sidebar width of 300 the strip covers x = 290 to 300 over the full height. It is raised
// because it overlaps the scroll area, which would otherwise take the mouse there if it lay on
// top.
void SidebarView::placeResizeHandle()
{
    m_resizeHandle->setGeometry(width() - SidebarResizeHandle::width, 0, SidebarResizeHandle::width, height());
    m_resizeHandle->raise();
}

// Keeps the strip at the edge and at full height when the window's height changes, which
// applyExpansion() does not hear of.
void SidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeResizeHandle();
}

void SidebarView::paintEvent(QPaintEvent *)
{
    if (!m_preferences)
        return;
    QPainter painter(this);
    const QLinearGradient gradient = TerminalSkin::sidebarGradient(m_preferences->skin());
    // A see-through window shows the glass and the desktop beneath the gradient; an opaque one
    // lays it over the skin's own backdrop.
    if (!window()->testAttribute(Qt::WA_TranslucentBackground))
        painter.fillRect(rect(), TerminalSkinPalette::backdrop(m_preferences->skin()));
    // Set after the backdrop is filled, so the opacity thins only the gradient. At 0.8 in an
    // opaque window, a solid gradient colour is mixed with one fifth of the backdrop.
    painter.setOpacity(m_preferences->windowOpacity());
    painter.fillRect(rect(), gradient);
}

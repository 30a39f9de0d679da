/*
 * Builds the tab, panel and workspace actions once and keeps their enabled state and keys in step
 * with the focused workspace. A focus change, a preference change, a change of the followed
 * workspace's tabs and the opening of either menu all lead to refresh, which has no effect until
 * install has made the actions. A triggered command looks the workspace up again at that moment
 * instead of using the followed one. Commands whose effect shows in the main window first bring
 * that window forward, and the tab and snapshot commands do nothing when no workspace is found.
 */
#include "app/views/TerminalCommands.h"

#include "app/views/DetachedTerminalPanelController.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/TerminalWorkspaceFocusedKey.h"
#include "platform/AppIdentity.h"
#include "platform/InputEventClock.h"
#include "platform/KeyMapping.h"
#include "platform/AppNotifications.h"
#include "platform/L10n.h"
#include "preferences/TerminalKeyBinding.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/OutsideText.h"
#include "session/TerminalWorkspace.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace {

QKeySequence fixedKey(quint64 modifiers, const QString &keyWord) { return KeyMapping::keySequence(modifiers, keyWord); }

QString productName() { return QString::fromLatin1(AppIdentity::productName); }

}  // namespace

TerminalCommands::TerminalCommands(TerminalPreferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // Set up before any action exists, because newTab and closeTab later read the time of the
    // triggering event from this clock.
    InputEventClock::install();
    connect(&preferences, &TerminalPreferences::propertyChanged, this, [this] { refresh(); });
    // Another window may mean another workspace or none, so the followed workspace, the enabled
    // states and the keys are worked out again.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { refresh(); });
}

// The action is owned by this object, since QMenu::addAction(QAction *) takes no ownership. It can
// therefore sit in a detached panel as well as in the menu.
QAction *TerminalCommands::addAction(QMenu *menu, const QString &titleKey)
{
    auto *action = new QAction(L10n::string(titleKey), this);
    // The keys work wherever the menu's window has the focus, also over the terminal.
    action->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(action);
    return action;
}

void TerminalCommands::install(QMenu *fileMenu, QMenu *tabMenu)
{
    m_fileNewTab = addAction(fileMenu, QStringLiteral("action.new_tab"));
    // This key is fixed, while the action of the same title in the tab menu takes its key from the
    // preferences. Both run newTab, so rebinding the second leaves this one working.
    m_fileNewTab->setShortcut(fixedKey(KeyMapping::commandFlag, QStringLiteral("char:n")));
    connect(m_fileNewTab, &QAction::triggered, this, &TerminalCommands::newTab);

    tabMenu->setTitle(L10n::string(QStringLiteral("menu.tab")));
    m_newTab = addAction(tabMenu, QStringLiteral("action.new_tab"));
    connect(m_newTab, &QAction::triggered, this, &TerminalCommands::newTab);
    m_closeTab = addAction(tabMenu, QStringLiteral("action.close_tab"));
    connect(m_closeTab, &QAction::triggered, this, &TerminalCommands::closeTab);
    tabMenu->addSeparator();

    // Makes the handler for a command that is carried out through a notification. The inner lambda
    // copies the name, because the argument is gone by the time the action fires. The window comes
    // forward before the notification is posted.
    const auto poster = [this](const QString &name) {
        return [this, name] {
            bringWorkspaceWindowForward();
            AppNotifications::shared().post(name);
        };
    };
    m_commandPalette = addAction(tabMenu, QStringLiteral("command_palette.title"));
    // The palette opens over the window where it was asked for, a detached panel too.
    connect(m_commandPalette, &QAction::triggered, this,
            [] { AppNotifications::shared().post(AppNotifications::showCommandPalette); });
    m_aiCommand = addAction(tabMenu, QStringLiteral("ai_command.title"));
    connect(m_aiCommand, &QAction::triggered, this, poster(AppNotifications::showAICommandAssistant));
    m_searchCommands = addAction(tabMenu, QStringLiteral("action.search_commands"));
    connect(m_searchCommands, &QAction::triggered, this, poster(AppNotifications::toggleCommandInspector));
    m_tasksAndPorts = addAction(tabMenu, QStringLiteral("action.show_tasks_ports"));
    connect(m_tasksAndPorts, &QAction::triggered, this, poster(AppNotifications::toggleTaskPortPanel));
    m_sessionTunnel = addAction(tabMenu, QStringLiteral("action.session_tunnel"));
    connect(m_sessionTunnel, &QAction::triggered, this, poster(AppNotifications::showSessionTunnel));
    tabMenu->addSeparator();

    m_saveWorkspace = addAction(tabMenu, QStringLiteral("action.save_workspace"));
    m_saveWorkspace->setShortcut(fixedKey(KeyMapping::optionFlag | KeyMapping::commandFlag, QStringLiteral("char:s")));
    connect(m_saveWorkspace, &QAction::triggered, this, &TerminalCommands::saveWorkspace);
    m_restoreWorkspace = addAction(tabMenu, QStringLiteral("action.restore_workspace"));
    m_restoreWorkspace->setShortcut(fixedKey(KeyMapping::optionFlag | KeyMapping::commandFlag, QStringLiteral("char:o")));
    connect(m_restoreWorkspace, &QAction::triggered, this, &TerminalCommands::restoreWorkspace);
    tabMenu->addSeparator();

    m_previousTab = addAction(tabMenu, QStringLiteral("action.previous_tab"));
    connect(m_previousTab, &QAction::triggered, this, [this] {
        bringWorkspaceWindowForward();
        if (TerminalWorkspace *workspace = TerminalWorkspaceFocusedKey::focusedWorkspace())
            workspace->selectPreviousTab();
    });
    m_nextTab = addAction(tabMenu, QStringLiteral("action.next_tab"));
    connect(m_nextTab, &QAction::triggered, this, [this] {
        bringWorkspaceWindowForward();
        if (TerminalWorkspace *workspace = TerminalWorkspaceFocusedKey::focusedWorkspace())
            workspace->selectNextTab();
    });
    tabMenu->addSeparator();

    for (int number = 1; number <= selectableTabCount; ++number) {
        // Made without addAction because the title is formatted with the number.
        auto *action = new QAction(L10n::format(QStringLiteral("action.select_tab"), number), this);
        action->setShortcutContext(Qt::WindowShortcut);
        // Tabs by number are Alt+1 ... Alt+9 on Linux.
        action->setShortcut(fixedKey(KeyMapping::optionFlag, QStringLiteral("char:%1").arg(number)));
        // Menu numbers start at 1 and selectTab counts from 0, so Alt+3 calls selectTab(2).
        connect(action, &QAction::triggered, this, [this, number] {
            bringWorkspaceWindowForward();
            if (TerminalWorkspace *workspace = TerminalWorkspaceFocusedKey::focusedWorkspace())
                workspace->selectTab(number - 1);
        });
        tabMenu->addAction(action);
        // Appended in menu order, so index i holds the action for tab i + 1. refresh relies on
        // this.
        m_selectTab.append(action);
    }
    // A menu opened with the mouse shows the state of that moment.
    connect(tabMenu, &QMenu::aboutToShow, this, &TerminalCommands::refresh);
    connect(fileMenu, &QMenu::aboutToShow, this, &TerminalCommands::refresh);
    // Sets the states and the bound keys now, since a shortcut may be pressed before either menu
    // has been opened and a disabled action ignores its key.
    refresh();
}

// Sets the keys of the six rebindable actions. setShortcut replaces what was there, so the former
// key stops working as soon as a binding changes. The fixed keys given in install are not touched.
void TerminalCommands::applyBindings()
{
    const auto bind = [this](QAction *action, TerminalAppShortcutAction binding) {
        action->setShortcut(TerminalKeyBinding::keySequence(m_preferences.appShortcutBinding(binding)));
    };
    bind(m_newTab, TerminalAppShortcutAction::newTab);
    bind(m_closeTab, TerminalAppShortcutAction::closeTab);
    bind(m_commandPalette, TerminalAppShortcutAction::commandPalette);
    bind(m_searchCommands, TerminalAppShortcutAction::searchCommands);
    bind(m_previousTab, TerminalAppShortcutAction::previousTab);
    bind(m_nextTab, TerminalAppShortcutAction::nextTab);
}

// Moves the tabsChanged connection to the focused workspace. The followed pointer is weak, so a
// destroyed workspace compares as null and its connection has already gone with it.
void TerminalCommands::followFocusedWorkspace()
{
    TerminalWorkspace *focused = TerminalWorkspaceFocusedKey::focusedWorkspace();
    if (focused == m_followedWorkspace)
        return;
    // Dropped before the new connection is made, otherwise the workspace left behind would go on
    // triggering refresh. The first time round the handle is empty and this does nothing.
    disconnect(m_tabsConnection);
    m_followedWorkspace = focused;
    if (focused)
        m_tabsConnection = connect(focused, &TerminalWorkspace::tabsChanged, this, &TerminalCommands::refresh);
}

void TerminalCommands::refresh()
{
    // The actions are null until install has run, and a focus or preference change can arrive
    // before that.
    if (!m_fileNewTab)
        return;
    followFocusedWorkspace();
    const TerminalWorkspace *workspace = m_followedWorkspace;
    const bool hasWorkspace = workspace != nullptr;
    // No workspace counts as zero tabs, which turns off the previous, next and numbered commands
    // below without a separate check.
    const qsizetype tabCount = hasWorkspace ? workspace->tabs().size() : 0;

    m_fileNewTab->setEnabled(hasWorkspace);
    for (QAction *action : {m_newTab, m_closeTab, m_aiCommand, m_searchCommands, m_tasksAndPorts, m_sessionTunnel,
                            m_saveWorkspace, m_restoreWorkspace})
        action->setEnabled(hasWorkspace);
    m_commandPalette->setEnabled(true);
    // With a single tab there is no other one to move to.
    m_previousTab->setEnabled(tabCount >= 2);
    m_nextTab->setEnabled(tabCount >= 2);
    // With three tabs, indexes 0 to 2 pass the test and tabs 1 to 3 can be selected; index 3 would
    // need a fourth tab.
    for (qsizetype i = 0; i < m_selectTab.size(); ++i)
        m_selectTab[i]->setEnabled(tabCount >= i + 1);
    applyBindings();
}

// Call it after install: before that the twelve named entries are null. With the nine numbered
// actions the list then has 21.
QList<QAction *> TerminalCommands::allActions() const
{
    QList<QAction *> actions{m_fileNewTab,     m_newTab,          m_closeTab,         m_commandPalette,
                             m_aiCommand,      m_searchCommands,  m_tasksAndPorts,    m_sessionTunnel,
                             m_saveWorkspace,  m_restoreWorkspace, m_previousTab,     m_nextTab};
    return actions + m_selectTab;
}

// Does nothing unless the focused window is a detached panel. Callers run it before they look up
// the workspace or post a notification.
void TerminalCommands::bringWorkspaceWindowForward()
{
    // Given in a detached panel, a command shows its effect (a new tab, the palette, a
    // panel) in the window of the workspace the panel's tab came from: that window comes
    // forward, as if the command had been given there.
    if (qobject_cast<DetachedTerminalPanelWindow *>(TerminalWorkspaceFocusedKey::focusedWindow()))
        DetachedTerminalPanelManager::shared().showWorkspaceWindow(TerminalWorkspaceFocusedKey::focusedWorkspace());
}

void TerminalCommands::newTab()
{
    bringWorkspaceWindowForward();
    // The event time goes along so that the workspace can recognise a key press it has already
    // handled.
    if (TerminalWorkspace *workspace = TerminalWorkspaceFocusedKey::focusedWorkspace())
        workspace->newTabFromShortcut(InputEventClock::currentEventTime());
}

void TerminalCommands::closeTab()
{
    // In a detached panel the tab to close is the panel's own, with the panel's question.
    if (auto *panel = qobject_cast<DetachedTerminalPanelWindow *>(TerminalWorkspaceFocusedKey::focusedWindow())) {
        // The return matters: the workspace's selected tab may be a different one, and it must not
        // close along with the panel.
        panel->close();
        return;
    }
    if (TerminalWorkspace *workspace = TerminalWorkspaceFocusedKey::focusedWorkspace())
        workspace->closeSelectedTabFromShortcut(InputEventClock::currentEventTime());
}

void TerminalCommands::saveWorkspace()
{
    TerminalWorkspace *workspace = TerminalWorkspaceFocusedKey::focusedWorkspace();
    if (!workspace)
        return;
    // Filled in through the pointer and read only when the call reports failure.
    TerminalWorkspaceSnapshotError error;
    if (workspace->saveSnapshot(&error))
        showAlert(QStringLiteral("workspace.alert.title"), L10n::string(QStringLiteral("workspace.saved")), false);
    else
        showAlert(QStringLiteral("workspace.save_failed"), error.localizedDescription(), true);
}

void TerminalCommands::restoreWorkspace()
{
    // A weak pointer, because the question below runs its own event loop and the workspace may be
    // destroyed while it is open.
    QPointer<TerminalWorkspace> workspace = TerminalWorkspaceFocusedKey::focusedWorkspace();
    if (!workspace)
        return;
    QMessageBox confirm(QMessageBox::Warning, productName(),
                        L10n::string(QStringLiteral("workspace.restore_confirm.title")), QMessageBox::NoButton,
                        TerminalWorkspaceFocusedKey::focusedWindow());
    // Besides blocking the other windows, this keeps the application from adding its Settings and
    // Quit keys to the box when it is shown.
    confirm.setWindowModality(Qt::ApplicationModal);
    confirm.setInformativeText(L10n::string(QStringLiteral("workspace.restore_confirm.message")));
    QPushButton *proceed =
        confirm.addButton(L10n::string(QStringLiteral("workspace.restore_confirm.action")), QMessageBox::AcceptRole);
    // Every open tab closes: Return alone must not do that.
    confirm.setDefaultButton(
        confirm.addButton(L10n::string(QStringLiteral("workspace.restore_confirm.cancel")), QMessageBox::RejectRole));
    confirm.exec();
    // Cancel and Escape both end up as a button other than proceed. The workspace is checked again
    // because it may have gone while the question was open.
    if (confirm.clickedButton() != proceed || !workspace)
        return;
    TerminalWorkspaceSnapshotError error;
    if (workspace->restoreSnapshot(&error))
        showAlert(QStringLiteral("workspace.alert.title"), L10n::string(QStringLiteral("workspace.restored")), false);
    else
        showAlert(QStringLiteral("workspace.restore_failed"), error.localizedDescription(), true);
}

// The title is a key to look up, while the message is shown as given and must already be
// localised. The call returns once the alert is dismissed.
void TerminalCommands::showAlert(const QString &titleKey, const QString &message, bool isWarning)
{
    QMessageBox alert(isWarning ? QMessageBox::Warning : QMessageBox::Information, productName(),
                      L10n::string(titleKey), QMessageBox::NoButton, TerminalWorkspaceFocusedKey::focusedWindow());
    alert.setWindowModality(Qt::ApplicationModal);
    alert.setInformativeText(message);
    OutsideText::showPlain(alert);
    alert.addButton(L10n::string(QStringLiteral("action.ok")), QMessageBox::AcceptRole);
    alert.exec();
}

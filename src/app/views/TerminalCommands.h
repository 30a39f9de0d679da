#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TerminalPreferences;
class TerminalWorkspace;

// The application's tab commands: New Tab in the File menu and the tab menu with the tab,
// panel and workspace commands. They act on the workspace of the focused main window
// (TerminalWorkspaceFocusedKey) or of the detached panel whose tab came from it, and are
// disabled while neither has the focus, except the command palette. Six of them take their keys from the user's app shortcut bindings and
// follow changes of them at once; New Tab and Close Tab pass the time of the key press that
// triggered them, so a press that also reaches the terminal's key monitor acts once.
class TerminalCommands : public QObject
{
    Q_OBJECT

public:
    static constexpr int selectableTabCount = 9;

    explicit TerminalCommands(TerminalPreferences &preferences, QObject *parent = nullptr);

    // Adds New Tab to the File menu and fills the tab menu.
    void install(QMenu *fileMenu, QMenu *tabMenu);

    QAction *fileNewTabAction() const { return m_fileNewTab; }
    QAction *newTabAction() const { return m_newTab; }
    QAction *closeTabAction() const { return m_closeTab; }
    QAction *commandPaletteAction() const { return m_commandPalette; }
    QAction *aiCommandAction() const { return m_aiCommand; }
    QAction *searchCommandsAction() const { return m_searchCommands; }
    QAction *tasksAndPortsAction() const { return m_tasksAndPorts; }
    QAction *sessionTunnelAction() const { return m_sessionTunnel; }
    QAction *saveWorkspaceAction() const { return m_saveWorkspace; }
    QAction *restoreWorkspaceAction() const { return m_restoreWorkspace; }
    QAction *previousTabAction() const { return m_previousTab; }
    QAction *nextTabAction() const { return m_nextTab; }
    // Select tab 1 ... 9, in that order.
    const QList<QAction *> &selectTabActions() const { return m_selectTab; }
    // Every command above: a detached panel takes their keys too, and they act on the
    // workspace its tab came from.
    QList<QAction *> allActions() const;

    // Recomputes enabled states and keys from the focused workspace and the bindings. Runs by
    // itself when the focus, the focused workspace's tabs or a preference changes.
    void refresh();

private:
    QAction *addAction(QMenu *menu, const QString &titleKey);
    void applyBindings();
    void followFocusedWorkspace();

    void bringWorkspaceWindowForward();
    void newTab();
    void closeTab();
    void saveWorkspace();
    void restoreWorkspace();
    static void showAlert(const QString &titleKey, const QString &message, bool isWarning);

    TerminalPreferences &m_preferences;
    QPointer<TerminalWorkspace> m_followedWorkspace;
    QMetaObject::Connection m_tabsConnection;

    QAction *m_fileNewTab = nullptr;
    QAction *m_newTab = nullptr;
    QAction *m_closeTab = nullptr;
    QAction *m_commandPalette = nullptr;
    QAction *m_aiCommand = nullptr;
    QAction *m_searchCommands = nullptr;
    QAction *m_tasksAndPorts = nullptr;
    QAction *m_sessionTunnel = nullptr;
    QAction *m_saveWorkspace = nullptr;
    QAction *m_restoreWorkspace = nullptr;
    QAction *m_previousTab = nullptr;
    QAction *m_nextTab = nullptr;
    QList<QAction *> m_selectTab;
};

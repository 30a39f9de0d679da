#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

#include <map>
#include <memory>

class DetachedTerminalPanelController;
class QAction;
class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// The registry of detached terminal panels: at most one panel per tab, keyed by the tab's
// identifier. It tears tabs off into panels and ends panels by re-attaching their tab or by
// closing it. The registry owns the controllers (and through them the detached tabs); a
// removed controller goes once the operation running on it has returned. Main thread only.
class DetachedTerminalPanelManager : public QObject
{
    Q_OBJECT

public:
    // The application's registry, made on first use; it ends its panels as the application quits.
    static DetachedTerminalPanelManager &shared();

    DetachedTerminalPanelManager();
    ~DetachedTerminalPanelManager() override;

    // Takes the tab out of the workspace into a new panel, or brings its panel to the front.
    // Nothing happens when the workspace refuses to let the tab go.
    void detach(TerminalSession *session, TerminalWorkspace *workspace, TerminalPreferences *preferences);
    // Closes the tab's panel and hands the tab back to its workspace.
    void reattach(const TerminalSession *session);
    // Closes the tab's panel and ends the tab.
    void close(const TerminalSession *session);

    bool hasPanels() const { return !m_controllers.empty(); }
    bool isDetached(const QUuid &tabID) const { return m_controllers.count(tabID) > 0; }
    // The tab's panel controller, or null.
    DetachedTerminalPanelController *controller(const QUuid &tabID) const;

    // The application-wide actions (settings, quit, the tab commands): their keys work in
    // every panel, also while the main window is closed.
    void setApplicationActions(const QList<QAction *> &actions) { m_applicationActions = actions; }
    const QList<QAction *> &applicationActions() const { return m_applicationActions; }

    // The panel's window closed by other means: the entry goes, the controller with it.
    void forget(const QUuid &tabID);

    // A command given in a panel shows its effect in the window of this workspace: that
    // window comes forward (and back, when it had closed with its last tab).
    void showWorkspaceWindow(TerminalWorkspace *workspace) { emit workspaceWindowWanted(workspace); }

signals:
    void panelsChanged();
    // A tab went back into this workspace.
    void reattached(TerminalWorkspace *workspace);
    void workspaceWindowWanted(TerminalWorkspace *workspace);

private:
    std::unique_ptr<DetachedTerminalPanelController, void (*)(DetachedTerminalPanelController *)> take(const QUuid &tabID);

    std::map<QUuid, DetachedTerminalPanelController *> m_controllers;
    QList<QAction *> m_applicationActions;
};

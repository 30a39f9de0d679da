#pragma once

#include "app/DetachedPanelChromeState.h"

#include <QObject>
#include <QPointer>

class DetachedTerminalPanelManager;
class DetachedTerminalPanelWindow;
class QMessageBox;
class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// One detached panel: it owns the detached tab until the tab goes back to its workspace, and
// the panel window that shows the tab's terminal. The panel's three buttons (pin, re-attach,
// close) and the window's own close come here. The workspace and the registry are referred to
// weakly: the main window owns the one, the registry owns this controller.
class DetachedTerminalPanelController : public QObject
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 380;
    static constexpr int minimumWidth = 260;
    static constexpr int minimumHeight = 160;
    // How far in from the top-right corner of the screen's free area a new panel opens.
    static constexpr int screenInset = 24;

    // Takes ownership of the detached `session`.
    DetachedTerminalPanelController(TerminalSession *session, TerminalWorkspace *workspace,
                                    TerminalPreferences *preferences, DetachedTerminalPanelManager *manager);
    ~DetachedTerminalPanelController() override;

    TerminalSession *session() const { return m_session; }
    // Null once the main window that owned it has gone.
    TerminalWorkspace *workspace() const;
    DetachedPanelChromeState &chrome() { return m_chrome; }
    DetachedTerminalPanelWindow *window() const;
    bool isTearingDown() const { return m_isTearingDown; }
    // The close question while it shows, else null.
    QMessageBox *closeConfirmation() const;

    // Makes, places and shows the panel window; once, right after the controller is registered.
    void showWindow();
    void bringToFront();
    // Closes the panel window; only the first call does anything.
    void tearDown();
    // The window was closed by other means than a teardown: the panel ends and so does its tab.
    void windowWillClose();

    // The panel's buttons.
    void requestClose();
    // The tab is closed from outside the panel (a script): the panel asks as its close button
    // does, unless `force`, and waits for the answer. True when the panel and its tab ended.
    bool closeWhenAsked(bool force);
    void requestReattach();
    void togglePin();

    // Hands the tab over (to the workspace it goes back to); the controller no longer owns it.
    TerminalSession *releaseSession();

private:
    void applyWindowLevel();
    // The tab's process runs, the user has not said "do not ask again", and there is a window.
    bool asksBeforeClosing() const;
    QMessageBox *makeCloseConfirmation();
    // Keeps "do not ask again" (whatever the answer); true for the closing button.
    static bool closeConfirmed(const QMessageBox &alert);

    TerminalSession *m_session;
    bool m_ownsSession = true;
    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    QPointer<DetachedTerminalPanelManager> m_manager;
    DetachedPanelChromeState m_chrome;
    QPointer<DetachedTerminalPanelWindow> m_window;
    QMetaObject::Connection m_opacitySubscription;
    QPointer<QMessageBox> m_closeConfirmation;
    bool m_isTearingDown = false;
};

/*
 * Runs one panel from opening to end. showWindow() builds the content and the window and connects
 * buttons, hover, title and opacity. Closing and re-attaching go through the manager, which takes
 * the controller out of its registry and calls tearDown(); a window closed by other means arrives
 * in windowWillClose() instead, and m_isTearingDown lets only the first of the two act. The
 * session is deleted with the controller unless releaseSession() has handed it over.
 */
#include "app/views/DetachedTerminalPanelController.h"

#include "app/views/DetachedPanelContentView.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/TerminalWorkspaceFocusedKey.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/OutsideText.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "session/views/SystemTerminalTabCloseConfirmer.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

DetachedTerminalPanelController::DetachedTerminalPanelController(TerminalSession *session, TerminalWorkspace *workspace,
                                                                 TerminalPreferences *preferences,
                                                                 DetachedTerminalPanelManager *manager)
    : m_session(session)
    , m_workspace(workspace)
    , m_preferences(preferences)
    , m_manager(manager)
{
    // The lists that still name the tab (the sidebar, the palette, scripting) bring it forward.
    if (workspace)
        connect(workspace, &TerminalWorkspace::detachedTabShowRequested, this, [this](TerminalSession *tab) {
            // The signal can name another panel's tab, so each controller answers only for its
            // own.
            if (tab == m_session)
                bringToFront();
        });
}

DetachedTerminalPanelController::~DetachedTerminalPanelController()
{
    disconnect(m_opacitySubscription);
    // The window shows the tab's terminal: it goes first, then the tab with its process.
    delete m_window;
    if (m_ownsSession)
        delete m_session;
}

TerminalWorkspace *DetachedTerminalPanelController::workspace() const { return m_workspace; }

DetachedTerminalPanelWindow *DetachedTerminalPanelController::window() const { return m_window; }

QMessageBox *DetachedTerminalPanelController::closeConfirmation() const { return m_closeConfirmation; }

TerminalSession *DetachedTerminalPanelController::releaseSession()
{
    // Only the ownership ends, the pointer stays set. The manager deletes the controller later,
    // when the workspace already has the tab, and the destructor must then leave it alone.
    m_ownsSession = false;
    return m_session;
}

void DetachedTerminalPanelController::showWindow()
{
    // The callbacks are stored in the content view, not here; the guarded pointer makes them do
    // nothing once the controller has gone.
    QPointer<DetachedTerminalPanelController> self(this);
    auto *content = new DetachedPanelContentView(*m_session, *m_preferences, m_chrome);
    content->onClose = [self] {
        if (self)
            self->requestClose();
    };
    content->onReattach = [self] {
        if (self)
            self->requestReattach();
    };
    content->onTogglePin = [self] {
        if (self)
            self->togglePin();
    };
    auto *window = new DetachedTerminalPanelWindow(content);
    window->setDelegate(this);
    // The workspace's commands and keys act from the panel as from the main window, on the
    // workspace the tab came from.
    if (m_workspace)
        TerminalWorkspaceFocusedKey::publish(window, m_workspace);
    if (m_manager)
        window->addActions(m_manager->applicationActions());
    // The content view hears the chrome state change and fades its capsule, so window and capsule
    // need not know each other.
    connect(window, &DetachedTerminalPanelWindow::pointerInsideChanged, &m_chrome, &DetachedPanelChromeState::setHovering);
    window->setWindowTitle(m_session->windowTitle());
    connect(m_session, &TerminalSession::titleChanged, window,
            [window, session = QPointer<TerminalSession>(m_session)] {
                if (session)
                    window->setWindowTitle(session->windowTitle());
            });
    applyWindowLevel();
    window->setMinimumSize(minimumWidth, minimumHeight);
    window->resize(contentWidth, contentHeight);
    window->setWindowOpacity(m_preferences->detachedPanelOpacity());
    disconnect(m_opacitySubscription);
    m_opacitySubscription = connect(m_preferences, &TerminalPreferences::detachedPanelOpacityChanged, window,
                                    [window, preferences = m_preferences] {
                                        if (preferences)
                                            window->setWindowOpacity(preferences->detachedPanelOpacity());
                                    });
    // At the top right of the screen the user works on (the one with the focused window).
    const QWindow *focused = QGuiApplication::focusWindow();
    // Without a focused window of this application the primary screen is used; with no screen at
    // all the window is not moved.
    const QScreen *screen = focused ? focused->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        // Uses the width set by resize() above. With a free area of 1920 by 1055 at (0, 25), a
        // window 560 wide goes to x = 1920 - 560 - 24 = 1336, y = 49.
        window->move(free.x() + free.width() - window->width() - screenInset, free.y() + screenInset);
    }
    m_window = window;
    // Works through m_window, so it has to follow the assignment; ahead of show(), the pin state
    // is applied before the window appears.
    applyWindowLevel();
    window->show();
    bringToFront();
}

void DetachedTerminalPanelController::bringToFront()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void DetachedTerminalPanelController::applyWindowLevel()
{
    if (m_window)
        m_window->setFloating(m_chrome.pinned());
}

void DetachedTerminalPanelController::tearDown()
{
    if (m_isTearingDown)
        return;
    m_isTearingDown = true;
    if (!m_window)
        return;
    // Detached first, so that hiding the window cannot report back to this controller.
    m_window->setDelegate(nullptr);
    m_window->hide();
    // Later: the panel's own button may be what started this.
    m_window->deleteLater();
    // The window's deferred delete is posted before the controller's, which the manager posts only
    // after this returns. The terminal view therefore goes before the session it shows.
    m_window = nullptr;
}

void DetachedTerminalPanelController::windowWillClose()
{
    if (m_isTearingDown)
        return;
    // Set before anything else, so that a tearDown() reached from the steps below returns at once.
    m_isTearingDown = true;
    if (m_window) {
        m_window->setDelegate(nullptr);
        m_window->deleteLater();
        m_window = nullptr;
    }
    // forget() emits panelsChanged synchronously, and a slot may end this controller and its
    // session with it. The local session pointer may be used only while the controller still
    // lives.
    const QPointer<DetachedTerminalPanelController> self(this);
    TerminalSession *session = m_session;
    if (m_manager)
        m_manager->forget(session->id());
    if (self)
        session->terminate();
}

bool DetachedTerminalPanelController::asksBeforeClosing() const
{
    // A skip setting that was never stored counts as false, so the question is asked by default.
    return m_session->isProcessRunning()
           && !UserDefaults::standard().boolValue(SystemTerminalTabCloseConfirmer::skipKey).value_or(false) && m_window;
}

QMessageBox *DetachedTerminalPanelController::makeCloseConfirmation()
{
    // A question over this panel only; the main window and other panels stay usable.
    auto *alert = new QMessageBox(m_window);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(L10n::string(QStringLiteral("detached_panel.close_confirm.title")));
    alert->setInformativeText(L10n::format(QStringLiteral("detached_panel.close_confirm.message"), m_session->tabTitle()));
    // The title comes from the terminal (a program can set it): text, never markup.
    OutsideText::showPlain(*alert);
    alert->addButton(L10n::string(QStringLiteral("detached_panel.close_confirm.confirm")), QMessageBox::AcceptRole);
    // Closing ends what runs there: Return alone must not.
    alert->setDefaultButton(alert->addButton(L10n::string(QStringLiteral("action.cancel")), QMessageBox::RejectRole));
    alert->setCheckBox(new QCheckBox(L10n::string(QStringLiteral("tab.close_running.do_not_ask_again")), alert));
    alert->setWindowModality(Qt::WindowModal);
    // Deleting the box clears the guarded m_closeConfirmation, which lets a later request ask
    // again.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_closeConfirmation = alert;
    return alert;
}

bool DetachedTerminalPanelController::closeConfirmed(const QMessageBox &alert)
{
    if (alert.checkBox()->isChecked())
        UserDefaults::standard().setBool(SystemTerminalTabCloseConfirmer::skipKey, true);
    // With no button clicked the answer counts as no.
    return alert.clickedButton() && alert.buttonRole(alert.clickedButton()) == QMessageBox::AcceptRole;
}

void DetachedTerminalPanelController::requestClose()
{
    // A second press on close brings the open question forward instead of stacking another.
    if (m_closeConfirmation) {
        m_closeConfirmation->raise();
        return;
    }
    if (!asksBeforeClosing()) {
        if (m_manager)
            m_manager->close(m_session);
        return;
    }
    QMessageBox *alert = makeCloseConfirmation();
    // The alert is the panel window's child: once the controller is gone it is gone too.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        if (closeConfirmed(*alert) && m_manager)
            m_manager->close(m_session);
    });
    // Returns at once and the answer comes through finished, unlike closeWhenAsked(), which waits
    // in exec().
    alert->open();
}

// An open question holds even against `force`. False then means only that the tab has not ended
// yet; the user may still confirm it there.
bool DetachedTerminalPanelController::closeWhenAsked(bool force)
{
    // The question already showing decides.
    if (m_closeConfirmation) {
        m_closeConfirmation->raise();
        return false;
    }
    if (!force && asksBeforeClosing()) {
        // Asked from elsewhere (a script): the panel comes forward with its question, and the
        // caller learns the answer.
        bringToFront();
        // exec() runs a nested event loop in which this controller can be deleted, so members may
        // be read afterwards only if `self` is still set.
        const QPointer<DetachedTerminalPanelController> self(this);
        QMessageBox *alert = makeCloseConfirmation();
        bool confirmed = false;
        // The alert is its own context because the controller may go first. Capturing the local by
        // reference works since exec() keeps this frame alive; if the alert is deleted while open,
        // finished is not emitted and the answer stays false.
        connect(alert, &QMessageBox::finished, alert, [alert, &confirmed] { confirmed = closeConfirmed(*alert); });
        alert->exec();
        if (!self || !confirmed)
            return false;
    }
    if (m_manager)
        m_manager->close(m_session);
    return true;
}

void DetachedTerminalPanelController::requestReattach()
{
    // The manager leaves the panel open if the workspace has gone, so this may change nothing.
    if (m_manager)
        m_manager->reattach(m_session);
}

void DetachedTerminalPanelController::togglePin()
{
    m_chrome.setPinned(!m_chrome.pinned());
    // The pin button follows through pinnedChanged, but the window does not listen to the chrome
    // state and has to be told here.
    applyWindowLevel();
}

/*
 * Lends a session's terminal container to a window for as long as this widget lives. The
 * constructor takes the container as a child and the destructor gives it up, while the controller
 * stays with the session. Setting changes and activation both run through one refresh, which does
 * layout and look at once and leaves process start and focus to the next turn of the event loop.
 */
#include "host/views/TerminalHostView.h"

#include "host/TerminalHostController.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"

#include <QTimer>

TerminalHostView::TerminalHostView(TerminalSession *session, TerminalPreferences *preferences, bool isActive,
                                   QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_preferences(preferences)
    , m_isActive(isActive)
{
    if (session)
        m_controller = dynamic_cast<TerminalHostController *>(session->controller());
    // Without a controller the view stays empty; the other methods test for this before they touch
    // the container.
    if (!m_controller)
        return;
    // A prepared tab leaves its off-screen holder for this window.
    session->releasePrewarmWindow();
    QWidget *container = m_controller->container();
    container->setParent(this);
    container->setGeometry(rect());
    if (m_preferences)
        connect(m_preferences, &TerminalPreferences::propertyChanged, this, &TerminalHostView::refresh);
    refresh();
}

TerminalHostView::~TerminalHostView()
{
    // A child still attached here would be destroyed by the base class along with this view. The
    // parent check leaves the container alone when another host view has already taken it over.
    if (m_controller && m_controller->container() && m_controller->container()->parentWidget() == this) {
        m_controller->container()->hide();
        m_controller->container()->setParent(nullptr);
    }
}

void TerminalHostView::setActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    refresh();
}

void TerminalHostView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_controller && m_controller->container()->parentWidget() == this)
        m_controller->container()->setGeometry(rect());
}

void TerminalHostView::refresh()
{
    if (!m_controller)
        return;
    m_controller->layoutTerminalViews();
    if (m_preferences)
        m_controller->applyPreferences(m_preferences);
    const bool justShown = m_controller->setActive(m_isActive);
    // After the current event, once the window has laid the view out.
    QPointer<TerminalHostView> self(this);
    // The view, session or controller may vanish before this runs, so each is checked again. The
    // active flag is read late, so a tab deactivated in the meantime does not grab the focus.
    QTimer::singleShot(0, this, [self, justShown] {
        if (!self || !self->m_controller)
            return;
        if (self->m_session)
            self->m_session->startProcessIfNeeded();
        if (self->m_isActive) {
            self->m_controller->focusTerminal();
            if (justShown)
                self->m_controller->refreshTerminalDisplay();
        }
    });
}

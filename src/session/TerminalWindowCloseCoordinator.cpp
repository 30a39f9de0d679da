#include "session/TerminalWindowCloseCoordinator.h"

#include "session/TerminalWindowCloseState.h"
#include "session/TerminalWorkspace.h"

#include <QCoreApplication>
#include <QTimer>

TerminalWindowCloseCoordinator::TerminalWindowCloseCoordinator(QObject *parent)
    : QObject(parent)
    , m_terminateApplication([] { QCoreApplication::quit(); })
{
}

void TerminalWindowCloseCoordinator::attachWorkspace(TerminalWorkspace *workspace)
{
    m_workspace = workspace;
    if (!workspace)
        return;
    QPointer<TerminalWindowCloseCoordinator> self(this);
    workspace->setOnAllTabsClosed([self] {
        if (self)
            self->lastTabClosed();
    });
}

void TerminalWindowCloseCoordinator::configureWindow(QObject *window, std::function<void()> close)
{
    if (!window)
        return;
    m_window = window;
    m_closeWindow = std::move(close);
}

bool TerminalWindowCloseCoordinator::windowShouldClose(std::optional<double> eventTimestamp)
{
    if (TerminalWindowCloseState::isApplicationTerminating() || !m_workspace || m_workspace->tabs().isEmpty())
        return true;
    // The window stays whatever happens to the tab: the question may be cancelled, or the
    // request be a repeat. It closes when the last tab has gone.
    m_workspace->closeSelectedTabFromShortcut(eventTimestamp);
    return false;
}

void TerminalWindowCloseCoordinator::windowWillClose(QObject *window)
{
    if (window && window == m_window) {
        m_window = nullptr;
        m_closeWindow = {};
    }
}

void TerminalWindowCloseCoordinator::lastTabClosed()
{
    if (m_window && m_closeWindow) {
        // After the close that emptied the workspace has finished.
        QTimer::singleShot(0, m_window.data(), m_closeWindow);
        return;
    }
    m_terminateApplication();
}

/*
 * Filters the window's close events and asks the coordinator about each, except for closes its own
 * callback starts, which m_closingWindow marks.
 */
#include "session/views/WindowConfigurator.h"

#include <QCloseEvent>
#include <QWidget>

WindowConfigurator::WindowConfigurator(TerminalWorkspace *workspace, QObject *parent)
    : QObject(parent)
{
    m_coordinator.attachWorkspace(workspace);
}

void WindowConfigurator::configureWindow(QWidget *window)
{
    if (!window || window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    window->installEventFilter(this);
    // The coordinator keeps the callback, so a guarded pointer covers a window destroyed before it
    // runs.
    QPointer<QWidget> target(window);
    m_coordinator.configureWindow(window, [this, target] {
        if (!target)
            return;
        m_closingWindow = true;
        target->close();
        m_closingWindow = false;
    });
}

bool WindowConfigurator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (!m_closingWindow && !m_coordinator.windowShouldClose()) {
        event->ignore();
        return true;
    }
    m_coordinator.windowWillClose(watched);
    m_window->removeEventFilter(this);
    m_window = nullptr;
    // False passes the event on to the window, which then closes.
    return false;
}

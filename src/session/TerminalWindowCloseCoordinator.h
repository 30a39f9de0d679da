#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class TerminalWorkspace;

// What the main window's close button does: while tabs remain it closes the selected tab
// instead (one per click, with the running-tab question) and the window stays; once the
// workspace's last tab is gone, the window closes, or the application quits when there is
// no window. While the application is quitting the window closes at once.
//
// The window (a QWindow or QWidget, held weakly) asks windowShouldClose from its close
// event and tells windowWillClose when it really closes.
class TerminalWindowCloseCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit TerminalWindowCloseCoordinator(QObject *parent = nullptr);

    // Remembers the workspace weakly and takes its last-tab-closed callback.
    void attachWorkspace(TerminalWorkspace *workspace);
    // The window this coordinator decides for, and how to close it without asking again.
    // Another window replaces the previous one.
    void configureWindow(QObject *window, std::function<void()> close);
    QObject *configuredWindow() const { return m_window; }

    // Whether the window may close now; otherwise the selected tab is asked to close. The
    // close request's event time keeps one click from closing two tabs.
    bool windowShouldClose(std::optional<double> eventTimestamp = {});
    // The window is closing: forget it.
    void windowWillClose(QObject *window);

    // How the application quits when the last tab closes without a window (for tests).
    void setTerminateApplication(std::function<void()> terminate) { m_terminateApplication = std::move(terminate); }

private:
    void lastTabClosed();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<QObject> m_window;
    std::function<void()> m_closeWindow;
    std::function<void()> m_terminateApplication;
};

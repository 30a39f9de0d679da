#pragma once

#include "session/TerminalWindowCloseCoordinator.h"

#include <QObject>
#include <QPointer>

class QWidget;
class TerminalWorkspace;

// Puts the main window under the close coordination: while tabs remain its close button
// closes the selected tab and the window stays; the window closes once the last tab is gone
// (or at once while the application quits).
class WindowConfigurator : public QObject
{
    Q_OBJECT

public:
    explicit WindowConfigurator(TerminalWorkspace *workspace, QObject *parent = nullptr);

    // Takes charge of the top-level window's close requests; another window replaces the
    // previous one, which is left to close as it likes.
    void configureWindow(QWidget *window);
    TerminalWindowCloseCoordinator &coordinator() { return m_coordinator; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TerminalWindowCloseCoordinator m_coordinator;
    QPointer<QWidget> m_window;
    // The coordinator closes the window itself: that close is not a request to judge.
    bool m_closingWindow = false;
};

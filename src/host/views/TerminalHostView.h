#pragma once

#include <QPointer>
#include <QWidget>

class TerminalHostController;
class TerminalPreferences;
class TerminalSession;

// Places a tab's terminal in a window: it shows the container of the tab's host controller
// (made on first use), keeps it sized to itself, applies the settings when they change,
// shows or hides the tab, asks for the process to start and gives the terminal the focus.
// The controller and its process belong to the session: a host view that goes away hands
// the container back untouched.
class TerminalHostView : public QWidget
{
    Q_OBJECT

public:
    TerminalHostView(TerminalSession *session, TerminalPreferences *preferences, bool isActive = true,
                     QWidget *parent = nullptr);
    ~TerminalHostView() override;

    TerminalSession *session() const { return m_session; }
    TerminalHostController *controller() const { return m_controller; }
    bool isActive() const { return m_isActive; }
    void setActive(bool active);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Brings the tab up to date: layout, look, visibility, start and focus.
    void refresh();

    QPointer<TerminalSession> m_session;
    QPointer<TerminalPreferences> m_preferences;
    QPointer<TerminalHostController> m_controller;
    bool m_isActive = true;
};

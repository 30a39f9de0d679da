#pragma once

#include "app/UpdateController.h"
#include "app/views/AppDelegate.h"

#include <QAction>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>

class ContentView;
class TerminalCommands;
class TerminalPreferences;
class UpdatePresenter;
class UserDefaults;

// The application object: it starts the update checks, owns the one settings object and the
// main window (whose content is ContentView), and installs the menus: File (New Tab, Quit), the
// tab menu, and Help (Check for Updates…, About). Quitting goes through the delegate, so the
// window does not ask about its tabs on the way out; a Quit chosen by the user while a command
// still runs in some tab asks once first. Settings and Quit keep their keys in every window of
// the application, a sheet over the main window included.
class TidewellApp : public QObject
{
    Q_OBJECT

public:
    // `updateFeedBaseURL` is the build's address of the update service.
    TidewellApp(UserDefaults &defaults, const QString &updateFeedBaseURL, QObject *parent = nullptr);
    ~TidewellApp() override;

    // Builds the main window on first use (and the settings with it), then shows it in front.
    void showMainWindow();
    QMainWindow *mainWindow() const { return m_window; }
    ContentView *contentView() const { return m_content; }
    // Made when first asked for, as the window needs it.
    TerminalPreferences &preferences();
    TerminalCommands *commands() const { return m_commands; }
    UpdateController &updates() { return m_updates; }

    // The Quit command; false when the user kept the application running.
    bool requestQuit();
    // Tabs with a command that has not ended.
    int tabsWithRunningCommands() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainWindow();
    void offerApplicationKeys(QWidget *window);

    UserDefaults &m_defaults;
    AppDelegate m_delegate;
    UpdateController m_updates;
    std::unique_ptr<TerminalPreferences> m_preferences;
    QPointer<QMainWindow> m_window;
    ContentView *m_content = nullptr;
    TerminalCommands *m_commands = nullptr;
    UpdatePresenter *m_updatePresenter = nullptr;
    QPointer<QAction> m_settingsAction;
    QPointer<QAction> m_quitAction;
};

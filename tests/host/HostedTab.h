#pragma once

#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/TerminalHostView.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"

#include "TestProcesses.h"

#include <QByteArray>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

inline bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }

// Settings of their own, in a temporary defaults file.
class TestPreferences
{
public:
    TestPreferences()
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
        , preferences(defaults)
    {
    }

    QTemporaryDir folder;
    UserDefaults defaults;
    TerminalPreferences preferences;
};

// One tab as a window shows it: a session whose host controller is the real one, shown by a
// host view inside a window on the offscreen screen.
class HostedTab
{
public:
    explicit HostedTab(const TerminalLaunchConfiguration &configuration = {}, QSize size = {720, 480},
                       SessionTunnelBridging::Factory tunnelBridges = {});
    ~HostedTab();

    TerminalHostController *controller() const { return hostView->controller(); }
    FocusableTerminalView *view() const { return controller()->terminalView(); }
    terminal::PseudoTerminal &pty() const { return view()->pseudoTerminal(); }

    // Keys as the user presses them, through the view's key handling.
    void type(const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The shell waits at its prompt: its line editor has the terminal and its own process
    // group is in front.
    bool atPrompt() const;
    bool waitForPrompt() { return waitFor([this] { return atPrompt(); }); }
    // The text of the notice banner above the terminal while it shows; empty while it does not.
    QString notice() const;
    // Types the line and Return, then waits for the block to end and the next prompt.
    bool run(const QString &line);

    TestPreferences settings;
    std::unique_ptr<TerminalSession> session;
    QWidget window;
    TerminalHostView *hostView = nullptr;
    // Prompt reports so far. Each one counts, also one that reports the same place as the one
    // before it (the session's change signal stays quiet then).
    int prompts() const { return session->contextReportCount(); }
    int completed = 0;
};

// A file in the home folder for as long as the test needs it.
class HomeFile
{
public:
    HomeFile(const QString &name, const QByteArray &text);
    ~HomeFile();
    QString path() const { return m_path; }

private:
    QString m_path;
};

// A local tab of the given shell ("zsh", "bash", "fish").
TerminalLaunchConfiguration localShell(const QString &shell);

#pragma once

#include "HostedTab.h"
#include "RemoteLoginUser.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The shell shows a prompt on its last line, as a user waits for before typing: what a shell
// without reports is known by.
inline bool waitForShownPrompt(const HostedTab &tab)
{
    return waitFor([&] {
        const QString line = tab.view()->visibleText().trimmed().section(QLatin1Char('\n'), -1);
        return line.endsWith(QLatin1Char('#')) || line.endsWith(QLatin1Char('$')) || line.endsWith(QLatin1Char('>'))
               || line.endsWith(QLatin1Char('%'));
    });
}

// A local tab running the program found on PATH under `name`.
inline TerminalLaunchConfiguration localProgram(const QString &name, const std::optional<QString> &folder = {})
{
    TerminalProfile profile;
    profile.shell = ProfileShellKind::custom;
    profile.customShellPath = QStandardPaths::findExecutable(name);
    return TerminalLaunchConfiguration::localShell(folder, profile);
}

// A tab of one shell in a folder of its own: local (`local`, started in a temporary folder), or
// through ssh to a user whose login shell it is, in that user's home once the session's own
// setup is through (keys typed before would be taken for the user's). Ready once its prompt
// shows.
class ShellTab
{
public:
    // `skipped` learns why the shell cannot be used here, when it cannot.
    ::testing::AssertionResult open(const QString &shell, bool ssh,
                                    const std::function<TerminalLaunchConfiguration(const QString &)> &local,
                                    QString *skipped)
    {
        if (QStandardPaths::findExecutable(shell).isEmpty()) {
            *skipped = shell + QStringLiteral(" is not installed");
            return ::testing::AssertionSuccess();
        }
        if (ssh) {
            remote = std::make_unique<RemoteLoginUser>(shell);
            if (!remote->problem().isEmpty()) {
                *skipped = remote->problem();
                return ::testing::AssertionSuccess();
            }
            tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(remote->profile()), QSize(1600, 480));
            if (!waitForShownPrompt(*tab) || !waitFor([&] { return !tab->controller()->isTypingStartupText(); }))
                return ::testing::AssertionFailure() << "no prompt\n" << screen();
        } else {
            tab = std::make_unique<HostedTab>(local(work.path()), QSize(1600, 480));
        }
        if (!waitForShownPrompt(*tab))
            return ::testing::AssertionFailure() << "no prompt\n" << screen();
        return ::testing::AssertionSuccess();
    }

    // The folder the shell works in, which its user may write to.
    QString folder() const { return remote ? remote->home() : work.path(); }

    void enter(const QString &line)
    {
        tab->type(line);
        tab->press(Qt::Key_Return);
    }

    std::string screen() const { return tab ? tab->view()->bufferText().right(3000).toStdString() : std::string(); }

    QTemporaryDir work;
    std::unique_ptr<RemoteLoginUser> remote;
    std::unique_ptr<HostedTab> tab;
};

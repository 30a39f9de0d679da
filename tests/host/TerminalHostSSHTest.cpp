// An ssh tab through its host, against a loopback sshd.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "RemoteLoginUser.h"
#include "ssh/SSHConnectionIssueKind.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

QString loginShellName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QFileInfo(QString::fromLocal8Bit(entry->pw_shell)).fileName() : QString();
}

// A loopback sshd whose login shell (the user's own) is one the integration files are written for.
class HostedSSHTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        if (loginShellName() != QLatin1String("bash") && loginShellName() != QLatin1String("zsh"))
            GTEST_SKIP() << "the integration files are written for bash, zsh and fish";
        port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
    }

    LoopbackSSHServers servers;
    quint16 port = 0;
};

TEST_F(HostedSSHTab, TypesItsStartupTextOnceUpAndTracksTheRemoteShell)
{
    SSHConnectionProfile profile = servers.profile(port);
    profile.startupCommands = {QStringLiteral("cd /tmp")};

    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    // The shell reported itself; after the startup command it reported where it is.
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == QStringLiteral("/tmp"); }))
        << tab.controller()->visibleScreenText().toStdString();
    EXPECT_EQ(tab.session->shellName(), loginShellName());

    const int before = tab.completed;
    tab.type(QStringLiteral("false"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.completed > before; }));
    // The setup makes no command; the profile's startup command is one where the shell reports
    // it as one.
    QStringList commands;
    for (const TerminalCommandBlock &block : tab.session->commandBlocks())
        commands << block.command;
    commands.removeAll(QStringLiteral("cd /tmp"));
    EXPECT_EQ(commands, QStringList{QStringLiteral("false")});
    EXPECT_EQ(tab.session->commandBlocks().last().exitCode, 1);

    tab.type(QStringLiteral("exit 0"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; }));
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(0));
}

// What the user answers to ssh's own host-key question goes to ssh, not to a shell: the
// "yes" is no command, and the first command typed in the remote shell is the only block.
TEST_F(HostedSSHTab, RecordsNoCommandForTheAnswerToTheHostKeyQuestion)
{
    QTemporaryDir known;
    SSHConnectionProfile profile = servers.profile(port);
    profile.extraOptions = {"UserKnownHostsFile " + known.filePath(QStringLiteral("known_hosts")),
                            "GlobalKnownHostsFile /dev/null", "StrictHostKeyChecking ask"};
    profile.startupCommands = {QStringLiteral("cd /tmp")};

    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    ASSERT_TRUE(waitFor([&] { return tab.view()->bufferText().contains(QStringLiteral("continue connecting")); }))
        << tab.view()->bufferText().toStdString();
    tab.type(QStringLiteral("yes"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == QStringLiteral("/tmp"); }))
        << tab.view()->bufferText().toStdString();
    EXPECT_TRUE(QFileInfo(known.filePath(QStringLiteral("known_hosts"))).size() > 0) << "ssh took the answer";

    const int before = tab.completed;
    tab.type(QStringLiteral("false"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.completed > before; }));
    QStringList commands;
    for (const TerminalCommandBlock &block : tab.session->commandBlocks())
        commands << block.command;
    commands.removeAll(QStringLiteral("cd /tmp"));
    EXPECT_EQ(commands.join(QLatin1Char('|')).toStdString(), "false");
}

// A server whose host key the profile's known-hosts file does not hold yet: what the tab
// advises fits the profile's options (with strict checking ssh never asks, so the key is to be
// recorded by hand; otherwise the user answered no at ssh's question), and its command that
// lists the recorded keys reads the profile's own known-hosts file.
TEST_F(HostedSSHTab, AnUnknownHostKeyGetsAdviceThatFitsTheProfilesOptions)
{
    struct Row {
        const char *checking;
        bool asks;
    };
    for (const Row &row : {Row{"yes", false}, Row{"ask", true}}) {
        SCOPED_TRACE(row.checking);
        QTemporaryDir known;
        const QString file = known.filePath(QStringLiteral("known_hosts"));
        SSHConnectionProfile profile = servers.profile(port);
        profile.extraOptions = {"UserKnownHostsFile " + file, "GlobalKnownHostsFile /dev/null",
                                QStringLiteral("StrictHostKeyChecking ") + row.checking};
        // Wide enough that no line wraps.
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(2400, 480));
        if (row.asks) {
            ASSERT_TRUE(waitFor([&] { return tab.view()->bufferText().contains(QStringLiteral("continue connecting")); }))
                << tab.view()->bufferText().toStdString();
            tab.type(QStringLiteral("no"));
            tab.press(Qt::Key_Return);
        }
        ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << tab.view()->bufferText().toStdString();
        const QString title = localizedTitle(SSHConnectionIssueKind::hostKeyUnknown);
        ASSERT_TRUE(waitFor([&] { return tab.view()->bufferText().contains(title); })) << tab.view()->bufferText().toStdString();
        const QString screen = tab.view()->bufferText();
        const QString listed = QStringLiteral("ssh-keygen -l -F '[127.0.0.1]:%1' -f '%2'; ssh-keyscan -p %1 '127.0.0.1' | ssh-keygen -l -f -")
                                   .arg(port)
                                   .arg(file);
        EXPECT_TRUE(screen.contains(listed)) << screen.toStdString();
        EXPECT_EQ(screen.contains(QStringLiteral("when ssh asks")), row.asks) << screen.toStdString();
        EXPECT_EQ(screen.contains(QStringLiteral("StrictHostKeyChecking yes, so ssh never asks")), !row.asks)
            << screen.toStdString();
        if (!row.asks) {
            EXPECT_TRUE(screen.contains(QStringLiteral("ssh-keyscan -p %1 '127.0.0.1' >> '%2'").arg(port).arg(file)))
                << screen.toStdString();
        }
    }
}

// The remote shell behind an ssh tab: the login shell of the user running the tests, or of a
// user made with startup files of their own.
struct RemoteShell {
    const char *name;
    const char *shell;  // empty for the login shell of the user running the tests
    const char *startupFile;
    const char *startupText;
};

void PrintTo(const RemoteShell &shell, std::ostream *out) { *out << shell.name; }

class HostedSSHStartupText : public ::testing::TestWithParam<RemoteShell>
{
};

// Nothing of the session's setup shows, at any login: not the launcher's text, not the nonce.
// The profile's startup command is typed once per login for the user to see, at the prompt
// the shell reports: a login that stays silent for a while before its shell starts, a startup
// file that writes part of a line, a slow prompt hook of the user's do not get it early (the
// terminal would echo it there, and the shell's line editor once more after its prompt).
TEST_P(HostedSSHStartupText, ShowsNothingOfTheSetupAndTheStartupCommandOncePerLogin)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    const RemoteShell &shell = GetParam();
    std::unique_ptr<RemoteLoginUser> remote;
    LoopbackSSHServers servers;
    SSHConnectionProfile profile;
    if (*shell.shell) {
        remote = std::make_unique<RemoteLoginUser>(QString::fromLatin1(shell.shell));
        if (!remote->problem().isEmpty())
            GTEST_SKIP() << remote->problem().toStdString();
        if (*shell.startupFile)
            remote->write(QString::fromLatin1(shell.startupFile), QByteArray(shell.startupText));
        profile = remote->profile();
    } else {
        if (loginShellName() != QLatin1String("bash") && loginShellName() != QLatin1String("zsh"))
            GTEST_SKIP() << "the integration files are written for bash, zsh and fish";
        const quint16 port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
        profile = servers.profile(port);
    }
    profile.startupCommands = {QStringLiteral("cd /tmp")};

    // Wide enough that no line wraps.
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
    const auto loggedIn = [&](int login) {
        const QString marker = QStringLiteral("typed-%1").arg(login * 42);
        // The startup command of this login has run.
        EXPECT_TRUE(waitFor([&] {
            return tab.view()->bufferText().count(QStringLiteral("cd /tmp")) == login
                   && !tab.controller()->isTypingStartupText()
                   && tab.session->currentDirectory() == QStringLiteral("/tmp");
        })) << tab.view()->bufferText().toStdString();
        // The user can type, and sees what they type.
        tab.type(QStringLiteral("echo typed-$((%1*42))").arg(login));
        tab.press(Qt::Key_Return);
        return waitFor([&] { return tab.view()->bufferText().contains('\n' + marker); });
    };
    ASSERT_TRUE(loggedIn(1)) << tab.view()->bufferText().toStdString();

    // The connection ends and the user reconnects.
    tab.type(QStringLiteral("exit 0"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.session->canReconnectSSH(); })) << tab.view()->bufferText().toStdString();
    tab.session->reconnectSSH();
    ASSERT_TRUE(loggedIn(2)) << tab.view()->bufferText().toStdString();

    const QString text = tab.view()->bufferText();
    const QString nonce = QString::fromLatin1(tab.session->shellIntegrationNonce());
    ASSERT_FALSE(nonce.isEmpty());
    for (const QString &hidden : {nonce, QStringLiteral("tw:"), QStringLiteral("_tidewell"), QStringLiteral("stty"),
                                  QStringLiteral("eval"), QStringLiteral("SHELL")})
        EXPECT_FALSE(text.contains(hidden)) << hidden.toStdString() << "\n" << text.toStdString();
    // Typed once per login, after the prompt: its echo stands on the prompt's line.
    EXPECT_EQ(text.count(QStringLiteral("cd /tmp")), 2) << text.toStdString();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("cd /tmp"))) {
            EXPECT_FALSE(line.trimmed().startsWith(QStringLiteral("cd /tmp"))) << line.toStdString() << "\n"
                                                                               << text.toStdString();
        }
    }
    EXPECT_TRUE(text.contains(QStringLiteral("echo typed-$((2*42))"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shells, HostedSSHStartupText,
                         ::testing::Values(RemoteShell{"login", "", "", ""}, RemoteShell{"zsh", "zsh", "", ""},
                                           // Quiet for a second before its prompt, as a login
                                           // whose startup files take their time.
                                           RemoteShell{"slow_bash", "bash", ".bash_profile", "sleep 1\n"},
                                           // Its startup file writes part of a line, then takes
                                           // its time: that line is no prompt.
                                           RemoteShell{"partial_line_bash", "bash", ".bash_profile",
                                                       "printf 'Loading profile... '; sleep 2\n"},
                                           // A prompt hook of the user's that takes its time (a
                                           // version-control status, an environment manager):
                                           // the shell reports its prompt before the hook has
                                           // run and its line editor has the terminal.
                                           RemoteShell{"slow_prompt_hook_bash", "bash", ".bashrc",
                                                       "PROMPT_COMMAND='sleep 1'\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

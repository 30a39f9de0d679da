// An ssh tab through its host, against a loopback sshd.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "ssh/RemoteShellIntegration.h"
#include "ssh/SSHConnectionIssueKind.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace {

QString loginShellName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QFileInfo(QString::fromLocal8Bit(entry->pw_shell)).fileName() : QString();
}

// A loopback sshd whose login shell (the user's own) speaks the remote integration.
class HostedSSHTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        if (loginShellName() != QLatin1String("bash") && loginShellName() != QLatin1String("zsh"))
            GTEST_SKIP() << "the remote integration speaks to bash and zsh";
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
    // The announcement named the remote shell; after the startup command the shell reported
    // where it is.
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == QStringLiteral("/tmp"); }))
        << tab.controller()->visibleScreenText().toStdString();
    EXPECT_EQ(tab.session->shellName(), loginShellName());
    EXPECT_TRUE(tab.session->commandBlocks().isEmpty()) << "the startup text is ours, not the user's";

    const int before = tab.completed;
    tab.type(QStringLiteral("false"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.completed > before; }));
    ASSERT_EQ(tab.session->commandBlocks().size(), 1);
    EXPECT_EQ(tab.session->commandBlocks().first().command, QStringLiteral("false"));
    EXPECT_EQ(tab.session->commandBlocks().first().exitCode, 1);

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

// The remote shell behind an ssh tab: the login shell, or one that sshd runs in its place.
struct RemoteShell {
    const char *name;
    const char *program;        // the shell program that must be installed
    const char *forcedCommand;  // empty for the login shell
};

void PrintTo(const RemoteShell &shell, std::ostream *out) { *out << shell.name; }

class HostedSSHStartupText : public ::testing::TestWithParam<RemoteShell>
{
};

// Of the startup text the screen shows only the line that reads the rest; the number of
// times it shows in `text` (each line of it must be that line and nothing else).
int readerLinesShown(const QString &text)
{
    const QString reader = RemoteShellIntegration::silentInputCommand();
    int shown = 0;
    for (const QString &line : text.split('\n')) {
        if (!line.contains(QStringLiteral("stty")) && !line.contains(QStringLiteral("eval")))
            continue;
        ++shown;
        EXPECT_TRUE(line.endsWith(reader)) << line.toStdString();
    }
    return shown;
}

// The tab types the announcement and the bootstrap (the report nonce among them) at every
// login, but the screen and the scrollback show the one short line that reads them once per
// login, and never the nonce; the profile's startup command is typed as before, for the user
// to see. A login that stays silent for a while before its shell starts must not get the line
// ahead of the prompt: the terminal would echo it there, and the shell's line editor would
// show it once more after its prompt.
TEST_P(HostedSSHStartupText, ShowsOnlyTheLineThatReadsItOncePerLoginAndNeverTheNonce)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    const RemoteShell &shell = GetParam();
    if (*shell.forcedCommand == 0 && loginShellName() != QLatin1String("bash") && loginShellName() != QLatin1String("zsh"))
        GTEST_SKIP() << "the remote integration speaks to bash and zsh";
    if (QStandardPaths::findExecutable(QString::fromLatin1(shell.program)).isEmpty())
        GTEST_SKIP() << shell.program << " is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start(QString::fromLatin1(shell.forcedCommand));
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    SSHConnectionProfile profile = servers.profile(port);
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
    EXPECT_EQ(readerLinesShown(tab.view()->bufferText()), 1) << tab.view()->bufferText().toStdString();

    // The connection ends and the user reconnects: the new login shows the line once more.
    tab.type(QStringLiteral("exit 0"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.session->canReconnectSSH(); })) << tab.view()->bufferText().toStdString();
    tab.session->reconnectSSH();
    ASSERT_TRUE(loggedIn(2)) << tab.view()->bufferText().toStdString();

    const QString text = tab.view()->bufferText();
    EXPECT_EQ(readerLinesShown(text), 2) << text.toStdString();
    const QString nonce = QString::fromLatin1(tab.session->shellIntegrationNonce());
    ASSERT_FALSE(nonce.isEmpty());
    EXPECT_FALSE(text.contains(nonce)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("_tidewell_remote"))) << text.toStdString();
    // $SHELL shows only in the probe before the reader, once per login.
    const QString probe = RemoteShellIntegration::shellProbeCommand().trimmed();
    EXPECT_EQ(text.count(QStringLiteral("SHELL")), 2) << text.toStdString();
    EXPECT_EQ(text.count(probe), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("cd /tmp")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("echo typed-$((2*42))"))) << text.toStdString();
    EXPECT_LE(RemoteShellIntegration::silentInputCommand().trimmed().size(), 90);
}

INSTANTIATE_TEST_SUITE_P(Shells, HostedSSHStartupText,
                         ::testing::Values(RemoteShell{"login", "ssh", ""},
                                           RemoteShell{"zsh", "zsh", "exec env SHELL=/usr/bin/zsh /usr/bin/zsh -f -i"},
                                           // Quiet for a second before its prompt, as a login
                                           // whose startup files take their time.
                                           RemoteShell{"slow_bash", "bash",
                                                       "sleep 1; HISTFILE=/dev/null exec env SHELL=/bin/bash "
                                                       "/bin/bash --norc -i"},
                                           // Its startup file writes part of a line, then takes
                                           // its time: that line is no prompt.
                                           RemoteShell{"partial_line_bash", "bash",
                                                       "printf 'Loading profile... '; sleep 2; HISTFILE=/dev/null "
                                                       "exec env SHELL=/bin/bash /bin/bash --norc -i"},
                                           // A prompt hook of the user's that takes its time (a
                                           // version-control status, an environment manager):
                                           // the shell reports its prompt before the hook has
                                           // run and its line editor has the terminal.
                                           RemoteShell{"slow_prompt_hook_bash", "bash",
                                                       "HISTFILE=/dev/null PROMPT_COMMAND='sleep 1' exec env "
                                                       "SHELL=/bin/bash /bin/bash --norc -i"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

// An ssh tab through its host, against a loopback sshd.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "ssh/RemoteShellIntegration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace {

QString loginShellName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QFileInfo(QString::fromLocal8Bit(entry->pw_shell)).fileName() : QString();
}

TEST(HostedSSHTab, TypesItsStartupTextOnceUpAndTracksTheRemoteShell)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    if (loginShellName() != QLatin1String("bash") && loginShellName() != QLatin1String("zsh"))
        GTEST_SKIP() << "the remote integration speaks to bash and zsh";
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();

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

// The remote shell behind an ssh tab: the login shell, or one that sshd runs in its place.
struct RemoteShell {
    const char *name;
    const char *forcedCommand;  // empty for the login shell
};

void PrintTo(const RemoteShell &shell, std::ostream *out) { *out << shell.name; }

class HostedSSHStartupText : public ::testing::TestWithParam<RemoteShell>
{
};

// The tab types the announcement and the bootstrap (the report nonce among them) at every
// login, but the screen and the scrollback show at most the one short line that reads them,
// and never the nonce; the profile's startup command is typed as before, for the user to see.
TEST_P(HostedSSHStartupText, ShowsOnlyTheLineThatReadsItAndNeverTheNonce)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    const RemoteShell &shell = GetParam();
    if (*shell.forcedCommand == 0 && loginShellName() != QLatin1String("bash") && loginShellName() != QLatin1String("zsh"))
        GTEST_SKIP() << "the remote integration speaks to bash and zsh";
    if (*shell.forcedCommand && QStandardPaths::findExecutable(QString::fromLatin1(shell.name)).isEmpty())
        GTEST_SKIP() << shell.name << " is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start(QString::fromLatin1(shell.forcedCommand));
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    SSHConnectionProfile profile = servers.profile(port);
    profile.startupCommands = {QStringLiteral("cd /tmp")};

    // Wide enough that no line wraps.
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == QStringLiteral("/tmp"); }))
        << tab.view()->bufferText().toStdString();
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isTypingStartupText(); }));
    // The user can type, and sees what they type.
    tab.type(QStringLiteral("echo typed-$((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->bufferText().contains(QStringLiteral("\ntyped-42")); }))
        << tab.view()->bufferText().toStdString();

    const QString text = tab.view()->bufferText();
    const QString nonce = QString::fromLatin1(tab.session->shellIntegrationNonce());
    ASSERT_FALSE(nonce.isEmpty());
    EXPECT_FALSE(text.contains(nonce)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("_tidewell_remote"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SHELL"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cd /tmp"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("echo typed-$((6*7))"))) << text.toStdString();
    // Of the startup text only the reader line shows. A login slower than the quiet the text
    // waits for shows it twice, as it showed every typed line before: the terminal echoes it
    // ahead of the shell's prompt, then the shell's line editor shows it again.
    const QString reader = RemoteShellIntegration::silentInputCommand();
    int shown = 0;
    for (const QString &line : text.split('\n')) {
        if (!line.contains(QStringLiteral("stty")) && !line.contains(QStringLiteral("eval")))
            continue;
        ++shown;
        EXPECT_TRUE(line.endsWith(reader)) << line.toStdString();
    }
    EXPECT_GE(shown, 1) << text.toStdString();
    EXPECT_LE(shown, 2) << text.toStdString();
    EXPECT_LE(reader.trimmed().size(), 90);
}

INSTANTIATE_TEST_SUITE_P(Shells, HostedSSHStartupText,
                         ::testing::Values(RemoteShell{"login", ""},
                                           RemoteShell{"zsh", "exec env SHELL=/usr/bin/zsh /usr/bin/zsh -f -i"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

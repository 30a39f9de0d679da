// An ssh tab through its host, against a loopback sshd.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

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

}  // namespace

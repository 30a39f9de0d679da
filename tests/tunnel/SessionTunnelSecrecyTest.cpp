// What a tunnel leaves where others can see it, end to end in real shell tabs: its token on no
// process list and in no temporary file's name, frames forged by another program not taken, and
// nothing it typed kept in the shell's history.
#include "TunnelEndToEnd.h"
#include "TestPorts.h"

#include "HostedTab.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

struct SecrecyCase {
    const char *name;
    Shell shell;
    bool withBuilds;
    friend void PrintTo(const SecrecyCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelSecrecyTest : public ::testing::TestWithParam<SecrecyCase> {};

TEST_P(SessionTunnelSecrecyTest, NoOtherProgramCanReadTheTokenOrActForTheTunnel)
{
    const SecrecyCase &secrecy = GetParam();
    if (secrecy.shell != Shell::bash && QStandardPaths::findExecutable(shellName(secrecy.shell)).isEmpty())
        GTEST_SKIP() << shellName(secrecy.shell).toStdString() << " is not installed";
    TargetServer target;
    TunnelFactory bridges{secrecy.withBuilds};
    ShellTab shellTab(secrecy.shell, bridges.make());
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(*shellTab.tab).toStdString();
    QTemporaryDir work;
    const QString terminalName = work.filePath(QStringLiteral("terminal"));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("tty > %1; echo named-$((2+5))").arg(terminalName), QStringLiteral("named-7")));
    QFile named(terminalName);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    expectOtherProgramsCannotActForTheTunnel(*shellTab.tab, bridges, target, QString::fromUtf8(named.readAll().trimmed()));
}

INSTANTIATE_TEST_SUITE_P(Shells, SessionTunnelSecrecyTest,
                         ::testing::Values(SecrecyCase{"BashWithTheBuild", Shell::bash, true},
                                           SecrecyCase{"BusyboxWithTheScript", Shell::busybox, false}),
                         [](const ::testing::TestParamInfo<SecrecyCase> &info) { return std::string(info.param.name); });

struct HistoryCase {
    const char *name;
    const char *shell;
    const char *startupFile;
    // Keeps every line, blank-led ones too, in the history file named after it.
    const char *settings;
    const char *historyFile;
    friend void PrintTo(const HistoryCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelHistoryTest : public ::testing::TestWithParam<HistoryCase> {};

// The shell is set to keep every line it reads, blank-led ones too: the probe and the loader the
// tunnel typed are still not in its history file after it has ended, while the user's lines
// before and after them are.
TEST_P(SessionTunnelHistoryTest, NothingTheTunnelTypedIsKeptInTheShellsHistory)
{
    const HistoryCase &history = GetParam();
    if (QStandardPaths::findExecutable(QString::fromLatin1(history.shell)).isEmpty())
        GTEST_SKIP() << history.shell << " is not installed";
    const QString historyPath = QDir::home().filePath(QString::fromLatin1(history.historyFile));
    QFile::remove(historyPath);
    HomeFile startup(QString::fromLatin1(history.startupFile), history.settings);
    TargetServer target;
    TunnelFactory bridges;
    HostedTab tab(localShell(QString::fromLatin1(history.shell)), QSize(900, 600), bridges.make());
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("echo before-$((1+1))")));
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), TestPorts::forServer()}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(tab, SessionTunnelPhase::running)) << describe(tab).toStdString();
    tab.session->stopSessionTunnel();
    ASSERT_TRUE(waitFor([&] { return !tab.session->sessionTunnelStatus(); })) << describe(tab).toStdString();
    ASSERT_TRUE(tab.run(QStringLiteral("echo after-$((2+2))")));
    tab.type(QStringLiteral("exit"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !tab.session->isProcessRunning(); }));

    QFile file(historyPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << historyPath.toStdString();
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept.contains("echo before-$((1+1))")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("echo after-$((2+2))")) << kept.toStdString();
    EXPECT_FALSE(kept.contains("/bin/sh")) << kept.toStdString();
    EXPECT_FALSE(kept.contains("_tdw")) << kept.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Shells, SessionTunnelHistoryTest,
    ::testing::Values(HistoryCase{"Bash", "bash", ".bashrc",
                                  "unset HISTCONTROL HISTIGNORE\nHISTFILE=~/.bash_history\nHISTSIZE=1000\nHISTFILESIZE=1000\n",
                                  ".bash_history"},
                      HistoryCase{"Zsh", "zsh", ".zshrc",
                                  "HISTFILE=~/.zsh_history\nHISTSIZE=1000\nSAVEHIST=1000\nunsetopt hist_ignore_space\n",
                                  ".zsh_history"}),
    [](const ::testing::TestParamInfo<HistoryCase> &info) { return std::string(info.param.name); });

}  // namespace

// What a tunnel leaves where others can see it, end to end in real shell tabs: its token and its
// tag on no process list and in no temporary file's name, frames forged by another program not
// taken (while the tunnel starts or runs), and nothing it typed kept in the shell's history.
#include "TunnelEndToEnd.h"
#include "TestPorts.h"

#include "HostedTab.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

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

// A program of the host that reads the process lists while the loader starts (held at its first
// step by an stty that waits for the test) writes frames to the tab's terminal with every word
// it could take for the tunnel's tag, saying that the loader failed: none is taken, and once the
// loader goes on the tunnel starts and carries a file.
TEST(SessionTunnelSecrecyTest, FramesForgedWhileTheLoaderStartsAreNotTaken)
{
    const QString stty = QStandardPaths::findExecutable(QStringLiteral("stty"));
    ASSERT_FALSE(stty.isEmpty());
    QTemporaryDir bin;
    const QString gate = bin.filePath(QStringLiteral("gate"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    QFile wrapper(bin.filePath(QStringLiteral("stty")));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(QStringLiteral("#!/bin/sh\nif [ -p '%1' ]; then read -r _ < '%1'; rm -f '%1'; fi\nexec '%2' \"$@\"\n")
                      .arg(gate, stty)
                      .toUtf8());
    wrapper.close();
    wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    TargetServer target;
    const QString file = target.addFile(QStringLiteral("f.bin"), 300000, 5);
    TunnelFactory bridges;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    QTemporaryDir work;
    const QString terminalName = work.filePath(QStringLiteral("terminal"));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("PATH='%1':$PATH; tty > %2; echo named-$((2+5))").arg(bin.path(), terminalName),
                                   QStringLiteral("named-7")));
    QFile named(terminalName);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const QString terminalPath = QString::fromUtf8(named.readAll().trimmed());

    PublicTraces traces;
    const quint16 localPort = TestPorts::forServer();
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), localPort}),
              std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !traces.holding(wrapper.fileName()).isEmpty(); })) << describe(tab).toStdString();
    traces.sampleWithPs();
    QFile terminal(terminalPath);
    ASSERT_TRUE(terminal.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) << terminalPath.toStdString();
    for (const QString &word : traces.hexWords()) {
        for (const QString &frame : {QStringLiteral("{\"v\":1,\"token\":\"%1\",\"type\":\"shell_ready\",\"data\":\"72\"}"),
                                     QStringLiteral("{\"v\":1,\"token\":\"%1\",\"type\":\"loader_ready\"}")})
            terminal.write("\r\n" + frame.arg(word).toLatin1() + "\r\n");
    }
    terminal.close();
    QFile release(gate);
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.write("\n");
    release.close();

    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::optional<SessionTunnelStatus> status = tab.session->sessionTunnelStatus();
        return !status || status->phase != SessionTunnelPhase::starting;
    }, 120000)) << describe(tab).toStdString();
    ASSERT_TRUE(tab.session->sessionTunnelStatus()) << describe(tab).toStdString();
    ASSERT_EQ(tab.session->sessionTunnelStatus()->phase, SessionTunnelPhase::running) << describe(tab).toStdString();
    EXPECT_EQ(downloadThrough(localPort, QStringLiteral("f.bin"), work.filePath(QStringLiteral("f"))), file);
    tab.session->stopSessionTunnel();
    ASSERT_TRUE(waitFor([&] { return !tab.session->sessionTunnelStatus(); })) << describe(tab).toStdString();
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("echo back-$((3+4))"), QStringLiteral("back-7"))) << describe(tab).toStdString();
}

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

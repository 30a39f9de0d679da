// An ssh tab to each login shell users have (bash, zsh, fish, dash, tcsh) behind a loopback
// sshd: the startup text goes only to a shell that reads it, nothing the app types for the
// user lands in a program running there, and nothing of it follows keys the user typed first.
#include "HostedTab.h"
#include "LoopbackSSHServer.h"

#include "host/TerminalZModemSupport.h"
#include "platform/L10n.h"
#include "session/TerminalTypingRefusal.h"
#include "ssh/RemoteShellIntegration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace SSHLoginShellsTestCases {

// A login shell: sshd runs it as the user's login shell would be run, with $SHELL naming it,
// in a home of its own (no startup files of the machine's user).
struct LoginShell {
    const char *name;
    const char *arguments;
    bool integrated;     // the remote integration is written for it
    bool reportsPrompts;  // and it reports each prompt (with the folder)
};

void PrintTo(const LoginShell &shell, std::ostream *out) { *out << shell.name; }

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string describe(const HostedTab &tab)
{
    const auto status = tab.session->fileTransferStatus();
    return (status ? status->displayText() : QStringLiteral("no transfer")).toStdString() + "\n--- screen ---\n"
           + tab.view()->bufferText().right(3000).toStdString();
}

class SSHLoginShells : public ::testing::TestWithParam<LoginShell>
{
protected:
    void SetUp() override
    {
        const LoginShell &shell = GetParam();
        m_path = QStandardPaths::findExecutable(QString::fromLatin1(shell.name));
        if (m_path.isEmpty())
            GTEST_SKIP() << shell.name << " is not installed";
        if (!m_servers.problem().isEmpty())
            GTEST_SKIP() << m_servers.problem().toStdString();
        const QString command = QStringLiteral("exec env HOME=%1 SHELL=%2 %2 %3")
                                    .arg(m_home.path(), m_path, QString::fromLatin1(shell.arguments));
        const quint16 port = m_servers.start(command);
        ASSERT_NE(port, 0) << m_servers.problem().toStdString();
        m_profile = m_servers.profile(port);
        m_profile.startupCommands = {QStringLiteral("cd ") + m_remote.path()};
    }

    // Once the startup text is typed and the startup command has run.
    bool loggedIn(HostedTab &tab)
    {
        return waitFor([&] {
            return !tab.controller()->isTypingStartupText()
                   && tab.view()->bufferText().contains(QStringLiteral("cd ") + m_remote.path());
        });
    }

    // The shell shows its prompt, as the user waits for it before typing.
    static bool promptShown(const HostedTab &tab)
    {
        return waitFor([&] {
            const QString line = tab.view()->visibleText().trimmed().section(QLatin1Char('\n'), -1);
            return line.endsWith(QLatin1Char('#')) || line.endsWith(QLatin1Char('$')) || line.endsWith(QLatin1Char('>'))
                   || line.endsWith(QLatin1Char('%'));
        });
    }

    // The prompt is back: nothing stops the app from typing for the user.
    static bool backAtPrompt(const HostedTab &tab)
    {
        return waitFor([&] { return !tab.session->typingRefusal(QStringLiteral("true")).has_value(); });
    }

    QString remoteFile(const QString &name) const { return QDir(m_remote.path()).filePath(name); }

    LoopbackSSHServers m_servers;
    QTemporaryDir m_home;
    QTemporaryDir m_remote;
    QString m_path;
    SSHConnectionProfile m_profile;
};

// The probe typed before anything else tells the shell; only bash, zsh and dash get the
// reader and the bootstrap. fish and tcsh get none of it (their error texts, the nonce, the
// bootstrap's names never show), and the tab says why it has no integration.
TEST_P(SSHLoginShells, TheStartupTextGoesOnlyToAShellThatReadsIt)
{
    const LoginShell &shell = GetParam();
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_profile), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab)) << describe(tab);
    tab.type(QStringLiteral("echo typed-'42'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->bufferText().contains(QStringLiteral("\ntyped-42")); })) << describe(tab);

    const QString text = tab.view()->bufferText();
    const QString nonce = QString::fromLatin1(tab.session->shellIntegrationNonce());
    ASSERT_FALSE(nonce.isEmpty());
    for (const QString &hidden : {nonce, QStringLiteral("_tidewell_remote"), QStringLiteral("Tidewell;"),
                                  QStringLiteral("fish:"), QStringLiteral("Illegal variable"),
                                  QStringLiteral("not found")})
        EXPECT_FALSE(text.contains(hidden)) << hidden.toStdString() << "\n" << describe(tab);
    EXPECT_EQ(text.count(RemoteShellIntegration::shellProbeCommand().trimmed()), 1) << describe(tab);
    const QString offMessage = L10n::format(QStringLiteral("ssh.integration.off_shell"), QString::fromLatin1(shell.name));
    if (shell.integrated) {
        EXPECT_EQ(text.count(RemoteShellIntegration::silentInputCommand().trimmed()), 1) << describe(tab);
        EXPECT_EQ(tab.session->shellName(), QString::fromLatin1(shell.name));
        if (shell.reportsPrompts) {
            EXPECT_TRUE(waitFor([&] { return tab.session->currentDirectory() == m_remote.path(); }))
                << tab.session->currentDirectory().value_or(QStringLiteral("(none)")).toStdString() << "\n"
                << describe(tab);
        }
        EXPECT_FALSE(text.contains(offMessage)) << describe(tab);
    } else {
        EXPECT_FALSE(text.contains(QStringLiteral("eval"))) << describe(tab);
        EXPECT_FALSE(text.contains(QStringLiteral("stty"))) << describe(tab);
        EXPECT_TRUE(text.contains(offMessage)) << describe(tab);
        EXPECT_FALSE(tab.session->shellName().has_value());
    }
}

// With `cat > sink` running the download probe and a staged command are refused with the message local tabs give, whether or not the shell reports its
// prompts; once the prompt is back (also after a `cd` that changed it) they are taken again.
TEST_P(SSHLoginShells, ARunningProgramGetsNothingTypedIntoIt)
{
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_profile), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab)) << describe(tab);
    ASSERT_TRUE(promptShown(tab)) << describe(tab);
    ASSERT_TRUE(backAtPrompt(tab)) << describe(tab);
    QTemporaryDir local;
    const QString refused = localizedDescription(TerminalTypingRefusal::commandRunning);
    const auto expectRefused = [&] {
        EXPECT_EQ(tab.session->typingRefusal(QStringLiteral("uptime")), TerminalTypingRefusal::commandRunning)
            << describe(tab);
        tab.controller()->beginZModemDownload(QStringLiteral("data.bin"), QDir(local.path()).filePath(QStringLiteral("x")));
        const auto status = tab.session->fileTransferStatus();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->displayText().contains(refused)) << describe(tab);
        EXPECT_FALSE(tab.controller()->zmodem()->isProbePending());
    };

    tab.type(QStringLiteral("cat > sink.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(remoteFile(QStringLiteral("sink.txt"))); })) << describe(tab);
    expectRefused();
    tab.type(QStringLiteral("by hand"));
    tab.press(Qt::Key_Return);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(backAtPrompt(tab)) << describe(tab);
    EXPECT_EQ(read(remoteFile(QStringLiteral("sink.txt"))), "by hand\n");

    // The prompt shows another folder now.
    ASSERT_TRUE(QDir(m_remote.path()).mkdir(QStringLiteral("inner")));
    tab.type(QStringLiteral("cd inner"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(backAtPrompt(tab)) << describe(tab);
}

// Each block of a shell that reports its commands keeps what the command printed, whole: what
// the shell draws around its prompt is no part of it, and the count says nothing is missing.
TEST_P(SSHLoginShells, ABlockKeepsWhatItsCommandPrinted)
{
    if (!GetParam().reportsPrompts)
        GTEST_SKIP() << "the shell does not report its commands";
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-r")});
    ASSERT_TRUE(uname.waitForFinished(60000));
    const QList<std::pair<QString, QString>> commands{
        {"echo a; echo two", "a\ntwo\n"},
        {"pwd", m_remote.path() + "\n"},
        {"uname -r", QString::fromUtf8(uname.readAllStandardOutput())},
        {"printf abc", "abc"},
    };
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_profile), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab)) << describe(tab);
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == m_remote.path() && tab.atPrompt(); }))
        << describe(tab);
    for (const auto &[command, output] : commands) {
        ASSERT_TRUE(tab.run(command)) << command.toStdString() << "\n" << describe(tab);
        const TerminalCommandBlock &block = tab.session->commandBlocks().last();
        EXPECT_EQ(block.command, command);
        EXPECT_EQ(block.outputTail.toStdString(), output.toStdString()) << describe(tab);
        EXPECT_EQ(block.outputCharacterCount, output.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHLoginShells,
                         ::testing::Values(LoginShell{"bash", "-l", true, true}, LoginShell{"zsh", "-f -l", true, true},
                                           LoginShell{"fish", "-l", false, false},
                                           LoginShell{"dash", "-l", true, false},
                                           LoginShell{"tcsh", "-l", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every login shell above, and rc and elvish, which read a quote inside single quotes as a
// quote.
class SSHLoginShellPaths : public SSHLoginShells
{
};

// A remote file someone else named, downloaded from the sidebar: its name is typed quoted
// where the tab knows the shell (its integration reported), and elsewhere only as a plain
// name; any other is refused there with a message. No name runs anything.
TEST_P(SSHLoginShellPaths, ADownloadTypesTheNameOnlyInAFormTheShellReads)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sz")) || !QFile::exists(QStringLiteral("/usr/bin/rz")))
        GTEST_SKIP() << "lrzsz is not installed";
    const LoginShell &shell = GetParam();
    // The names are whole paths: no startup command is needed. A shell that never answers the
    // shell probe (rc; elvish, whose prompt is not taken for one) is given it only after quiet
    // spells of 30 seconds.
    m_profile.startupCommands.clear();
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_profile), QSize(1600, 480));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tab.view()->bufferText().contains(RemoteShellIntegration::shellProbeCommand().trimmed())
                   && !tab.controller()->isTypingStartupText() && (!shell.integrated || tab.prompts() > 0);
        },
        100000))
        << describe(tab);
    ASSERT_TRUE(backAtPrompt(tab)) << describe(tab);
    QTemporaryDir local;
    const QString refused = L10n::string(QStringLiteral("file_transfer.error.shell_unknown"));
    const struct {
        const char *name;
        bool plain;  // every shell reads it alike, unquoted
    } rows[] = {
        {"plain-1.0_x+y,z:w@h%p=q.txt", true},
        {"';touch PWN1;'.txt", false},
        {"(touch PWN11).txt", false},
        {"x!#:p.txt", false},
    };
    int index = 0;
    for (const auto &row : rows) {
        const QString name = QString::fromUtf8(row.name);
        QFile remote(remoteFile(name));
        ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
        remote.write(row.name);
        remote.close();
        const QString destination = QDir(local.path()).filePath(QString::number(++index));
        tab.controller()->beginZModemDownload(remoteFile(name), destination);
        ASSERT_TRUE(waitFor([&] {
            const auto status = tab.session->fileTransferStatus();
            return status && !status->isInProgress() && !tab.controller()->zmodem()->isTransferActive()
                   && !tab.controller()->zmodem()->isProbePending();
        })) << describe(tab);
        if (shell.integrated || row.plain) {
            EXPECT_EQ(*tab.session->fileTransferStatus(), TerminalFileTransferStatus::completed(TerminalFileTransferKind::download))
                << row.name << "\n" << describe(tab);
            EXPECT_EQ(read(destination), QByteArray(row.name));
        } else {
            EXPECT_TRUE(tab.session->fileTransferStatus()->displayText().contains(refused)) << row.name << "\n" << describe(tab);
            EXPECT_FALSE(QFile::exists(destination));
        }
        ASSERT_TRUE(backAtPrompt(tab)) << describe(tab);
    }
    for (const QString &folder : {m_remote.path(), m_home.path()}) {
        QDirIterator found(folder, {QStringLiteral("PWN*")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(found.hasNext()) << found.next().toStdString() << "\n" << describe(tab);
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHLoginShellPaths,
                         ::testing::Values(LoginShell{"bash", "-l", true, true}, LoginShell{"zsh", "-f -l", true, true},
                                           LoginShell{"fish", "-l", false, false},
                                           LoginShell{"dash", "-l", true, false},
                                           LoginShell{"tcsh", "-l", false, false}, LoginShell{"rc", "-l", false, false},
                                           LoginShell{"elvish", "", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Keys the user types before the remote shell was set up (here a bash whose prompt is empty,
// so only the long quiet would tell it waits) end the startup typing: `cat` started by them
// gets only what the user types, and the tab says the login has no integration.
TEST(SSHLoginKeysFirst, NothingIsTypedAfterTheUsersKeys)
{
    LoopbackSSHServers servers;
    if (!servers.problem().isEmpty())
        GTEST_SKIP() << servers.problem().toStdString();
    QTemporaryDir remote;
    const quint16 port = servers.start(QStringLiteral("cd %1 && HISTFILE=/dev/null exec env PS1= SHELL=/bin/bash "
                                                      "/bin/bash --norc -i")
                                           .arg(remote.path()));
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    HostedTab tab(TerminalLaunchConfiguration::ssh(servers.profile(port)), QSize(1600, 480));
    // ssh has logged in: the terminal is raw.
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return modes && !modes->canonical;
    }));
    tab.type(QStringLiteral("cat > sink.txt"));
    tab.press(Qt::Key_Return);
    const QString sink = QDir(remote.path()).filePath(QStringLiteral("sink.txt"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(sink); })) << describe(tab);
    ASSERT_TRUE(waitFor([&] {
        return tab.view()->bufferText().contains(L10n::string(QStringLiteral("ssh.integration.off_input_first")));
    })) << describe(tab);
    EXPECT_FALSE(tab.controller()->isTypingStartupText());
    tab.type(QStringLiteral("by hand"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return read(sink) == "by hand\n"; })) << read(sink).toStdString() << describe(tab);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    tab.type(QStringLiteral("echo 'after''-cat'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->bufferText().contains(QStringLiteral("\nafter-cat")); })) << describe(tab);
    EXPECT_EQ(read(sink), "by hand\n");
    EXPECT_FALSE(tab.view()->bufferText().contains(QStringLiteral("printf"))) << describe(tab);
    EXPECT_FALSE(tab.view()->bufferText().contains(QStringLiteral("stty"))) << describe(tab);
}

}  // namespace SSHLoginShellsTestCases

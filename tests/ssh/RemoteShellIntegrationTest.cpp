#include "platform/UserDefaults.h"
#include "ssh/RemoteShellIntegration.h"
#include "ssh/RemoteShellIntegrationRefusals.h"

#include "PtyProcess.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

namespace R = RemoteShellIntegration;

// The launcher is one word in single quotes after "sh -c ", holding nothing that a login
// shell reads differently inside single quotes: no quote, backslash, "!" or line break.
TEST(RemoteShellLauncher, IsOneQuotedWordEveryShellReadsAlike)
{
    const QString command = R::launcherCommand();
    ASSERT_TRUE(command.startsWith(QStringLiteral("sh -c '")));
    ASSERT_TRUE(command.endsWith(QLatin1Char('\'')));
    const QString word = command.sliced(7).chopped(1);
    for (const QChar character : {QLatin1Char('\''), QLatin1Char('\\'), QLatin1Char('!'), QLatin1Char('\n')})
        EXPECT_FALSE(word.contains(character)) << command.toStdString();
}

// Run as ssh's remote command is run, by each login shell with -c: each hands the word to sh,
// which turns the echo off and prints the launcher's marker.
TEST(RemoteShellLauncher, EveryLoginShellHandsTheWordToSh)
{
    for (const char *shell : {"bash", "zsh", "fish", "dash", "tcsh", "rc", "elvish", "busybox"}) {
        SCOPED_TRACE(shell);
        if (QStandardPaths::findExecutable(QString::fromLatin1(shell)).isEmpty())
            continue;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), TestEnvironment::home());
        const QStringList command = QByteArray(shell) == "busybox"
                                        ? QStringList{QStringLiteral("busybox"), QStringLiteral("ash"), QStringLiteral("-c"),
                                                      R::launcherCommand()}
                                        : QStringList{QString::fromLatin1(shell), QStringLiteral("-c"), R::launcherCommand()};
        PtyProcess launcher(command, environment, TestEnvironment::home());
        ASSERT_TRUE(launcher.isStarted());
        const QByteArray marker = QByteArray("\x1b") + R::launcherMarker + '\a';
        ASSERT_TRUE(launcher.waitForOutput(marker)) << launcher.output().toStdString();
        const auto modes = launcher.terminal().terminalModes();
        ASSERT_TRUE(modes.has_value());
        EXPECT_FALSE(modes->echo);
        // It runs what comes tagged and skips anything else (keys that reached it first).
        launcher.type(QStringLiteral("echo skipped-line\ntw:echo ran-$((6*7)); exit\n"));
        ASSERT_TRUE(launcher.waitForOutput("ran-42")) << launcher.output().toStdString();
        EXPECT_FALSE(launcher.output().contains("skipped")) << launcher.output().toStdString();
    }
}

// printf formats that give back every byte, each line short, printable and not starting with
// "-", read back line by line by the sh of the remote side.
TEST(RemoteShellLauncher, PrintfLinesGiveBackEveryByte)
{
    QByteArray bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += char(byte);
    bytes += "\n-v x %s %% \\\\ \\n 100% done\n" + QByteArray(2000, 'a') + "\n\n-\n";
    const QByteArray lines = R::printfLines(bytes);
    for (const QByteArray &line : lines.split('\n').mid(0, lines.count('\n'))) {
        EXPECT_FALSE(line.isEmpty());
        EXPECT_LE(line.size(), 512);
        EXPECT_FALSE(line.startsWith('-')) << line.toStdString();
        for (const char byte : line)
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << int(byte);
    }
    for (const QStringList &sh : {QStringList{QStringLiteral("dash")}, QStringList{QStringLiteral("bash"), QStringLiteral("--posix")},
                                   QStringList{QStringLiteral("busybox"), QStringLiteral("sh")}}) {
        SCOPED_TRACE(sh.join(QLatin1Char(' ')).toStdString());
        if (QStandardPaths::findExecutable(sh.first()).isEmpty())
            continue;
        QProcess reader;
        reader.start(sh.first(), sh.mid(1) + QStringList{QStringLiteral("-c"),
                                                         QStringLiteral("while IFS= read -r l; do printf \"$l\"; done")});
        reader.write(lines);
        reader.closeWriteChannel();
        ASSERT_TRUE(reader.waitForFinished(60000));
        EXPECT_EQ(reader.readAllStandardOutput(), bytes);
    }
}

// The setup text: the script reader, the script without its comments, the nonce, the files'
// folders, then the files in one piece after its size; nothing for a nonce that could not stand on a line of its
// own.
TEST(RemoteShellLauncher, TheSetupTextHoldsTheScriptTheNonceAndTheFiles)
{
    const QByteArray nonce = "9f2c41d07ab35e6c88d1204fa3b7c6e5";
    const QByteArray text = R::setupText("# what it does\necho script\n", {{QStringLiteral("a/b"), "\x1b]x\n"}}, nonce);
    EXPECT_TRUE(text.startsWith("\ntw:")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\necho script\ntw:end\n" + nonce + "\na\n14\na/b\n\\033]x\\n\n\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("what it does"));
    for (const QByteArray &unusable : {QByteArray(), QByteArray("12 34"), QByteArray("ab\ncd"), QByteArray("a'b")})
        EXPECT_TRUE(R::setupText("echo script\n", {}, unusable).isEmpty()) << unusable.toStdString();
}

// A profile whose own options run a remote command is started without the launcher.
TEST(RemoteShellLauncher, AProfilesOwnRemoteCommandIsKept)
{
    const struct {
        QStringList options;
        bool own;
    } rows[] = {
        {{}, false},
        {{QStringLiteral("RemoteCommand tmux new -A -s main")}, true},
        {{QStringLiteral("  remotecommand=htop")}, true},
        {{QStringLiteral("RemoteCommand none")}, false},
        {{QStringLiteral("# RemoteCommand htop")}, false},
        {{QStringLiteral("RequestTTY yes")}, false},
    };
    for (const auto &row : rows) {
        SSHConnectionProfile profile;
        profile.host = QStringLiteral("db1");
        profile.extraOptions = row.options;
        EXPECT_EQ(R::hasOwnRemoteCommand(profile), row.own) << row.options.join(QLatin1Char('|')).toStdString();
    }
}

// A host that ran its own program in the launcher's place is remembered for the profile as it
// was: any edit makes the note void, the bookkeeping of connections does not.
TEST(RemoteShellLauncher, ARefusalIsRememberedUntilTheProfileIsEdited)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("bastion");
    profile.host = QStringLiteral("bastion.example");
    EXPECT_FALSE(RemoteShellIntegrationRefusals::isRefused(profile, defaults));
    RemoteShellIntegrationRefusals::remember(profile, defaults);
    EXPECT_TRUE(RemoteShellIntegrationRefusals::isRefused(profile, defaults));
    SSHConnectionProfile other = profile;
    other.id = QUuid::createUuid();
    EXPECT_FALSE(RemoteShellIntegrationRefusals::isRefused(other, defaults));

    const std::function<void(SSHConnectionProfile &)> bookkeeping[] = {
        [](SSHConnectionProfile &p) { p.lastConnectedAt = QDateTime::currentDateTimeUtc(); },
        [](SSHConnectionProfile &p) { p.connectionOpenCount += 3; },
        [](SSHConnectionProfile &p) { p.isFavorite = true; },
    };
    for (const auto &change : bookkeeping) {
        SSHConnectionProfile kept = profile;
        change(kept);
        EXPECT_TRUE(RemoteShellIntegrationRefusals::isRefused(kept, defaults));
    }
    const std::function<void(SSHConnectionProfile &)> edits[] = {
        [](SSHConnectionProfile &p) { p.name = QStringLiteral("bastion 2"); },
        [](SSHConnectionProfile &p) { p.port = 2222; },
        [](SSHConnectionProfile &p) { p.extraOptions = {QStringLiteral("ForwardAgent yes")}; },
        [](SSHConnectionProfile &p) { p.startupCommands = {QStringLiteral("uptime")}; },
        [](SSHConnectionProfile &p) { p.remoteShellIntegrationEnabled = false; },
    };
    for (const auto &edit : edits) {
        SSHConnectionProfile edited = profile;
        edit(edited);
        EXPECT_FALSE(RemoteShellIntegrationRefusals::isRefused(edited, defaults));
    }
    // Kept across restarts.
    UserDefaults::waitUntilWritten();
    UserDefaults reread(folder.filePath(QStringLiteral("defaults.json")));
    EXPECT_TRUE(RemoteShellIntegrationRefusals::isRefused(profile, reread));
}

}  // namespace

// ZMODEM transfers and the shell that reads their probe, with the real lrzsz: a fish tab takes
// both transfers, a tab whose program the probe is not written for says so, and a remote
// program holding an ssh tab's terminal (which only the remote shell's reports tell) gets no
// probe typed into it.
#include "HostedTab.h"
#include "LoopbackSSHServer.h"

#include "host/TerminalZModemSupport.h"
#include "platform/L10n.h"
#include "session/TerminalTypingRefusal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ZModemShellsTestCases {

using Kind = TerminalFileTransferKind;

bool hasTools()
{
    return QFile::exists(QStringLiteral("/usr/bin/sz")) && QFile::exists(QStringLiteral("/usr/bin/rz"));
}

std::optional<TerminalFileTransferStatus> status(const HostedTab &tab) { return tab.session->fileTransferStatus(); }

bool waitForEnd(const HostedTab &tab)
{
    return waitFor([&] {
        return status(tab) && !status(tab)->isInProgress() && !tab.controller()->zmodem()->isTransferActive();
    });
}

TerminalFileTransferStatus notDone(Kind kind, const QString &subject, const QString &reason)
{
    return TerminalFileTransferStatus::failed(
        kind, L10n::format(kind == Kind::upload ? QStringLiteral("file_transfer.error.upload_not_done")
                                                : QStringLiteral("file_transfer.error.download_not_done"),
                           subject, reason));
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

std::string describe(const HostedTab &tab)
{
    const auto current = status(tab);
    return (current ? current->displayText() : QStringLiteral("no status")).toStdString() + "\n--- screen ---\n"
           + tab.view()->bufferText().right(2000).toStdString();
}

// fish reads no `if … then … fi`: the probe reaches it through sh, and both transfers run.
TEST(ZModemFishTab, DownloadsAndUploads)
{
    if (!hasTools())
        GTEST_SKIP() << "lrzsz is not installed";
    QTemporaryDir remote;
    QTemporaryDir local;
    HostedTab tab(localShell(QStringLiteral("fish")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("cd ") + remote.path()));

    const QByteArray contents(300'000, 'f');
    write(QDir(remote.path()).filePath(QStringLiteral("from fish.bin")), contents);
    const QString destination = QDir(local.path()).filePath(QStringLiteral("received.bin"));
    tab.controller()->beginZModemDownload(QStringLiteral("from fish.bin"), destination);
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab);
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(tab);
    EXPECT_EQ(read(destination), contents);
    ASSERT_TRUE(tab.waitForPrompt());

    const QString upload = QDir(local.path()).filePath(QStringLiteral("to fish.txt"));
    write(upload, "uploaded into fish\n");
    tab.controller()->beginZModemUpload({upload});
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab);
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::completed(Kind::upload)) << describe(tab);
    EXPECT_EQ(read(QDir(remote.path()).filePath(QStringLiteral("to fish.txt"))), "uploaded into fish\n");
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("echo after")));
}

// A tab whose program is no shell the probe is written for (here a python prompt) refuses the
// transfer, naming the program, and types nothing into it.
TEST(ZModemOtherProgramTab, RefusesAndSaysWhy)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    TerminalProfile profile;
    profile.shell = ProfileShellKind::custom;
    profile.customShellPath = python;
    HostedTab tab(TerminalLaunchConfiguration::localShell(std::nullopt, profile));
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral(">>>")); })) << describe(tab);

    QTemporaryDir local;
    tab.controller()->beginZModemDownload(QStringLiteral("data.bin"), QDir(local.path()).filePath(QStringLiteral("x")));
    const QString reason = L10n::format(QStringLiteral("file_transfer.error.shell_unsupported"), QStringLiteral("python3"));
    EXPECT_EQ(*status(tab), notDone(Kind::download, QStringLiteral("data.bin"), reason));
    tab.controller()->beginZModemUpload({QDir(local.path()).filePath(QStringLiteral("a.txt"))});
    EXPECT_EQ(*status(tab), notDone(Kind::upload, QStringLiteral("a.txt"), reason));
    EXPECT_FALSE(tab.controller()->zmodem()->isProbePending());
    // Nothing reached the prompt: the next line python reads is the one typed now.
    tab.type(QStringLiteral("print(6*7)"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("\n42\n>>>")); })) << describe(tab);
    EXPECT_FALSE(tab.view()->bufferText().contains(QStringLiteral("command -v")));
}

// Through ssh the local terminal never shows the remote program; the remote shell's reports
// (a submitted line and no prompt since) tell that one holds the terminal. The probe is not
// typed into a `cat > sink` nor into a hidden `read`, with the message local tabs give.
TEST(ZModemSSHTab, ARemoteProgramHoldingTheTerminalGetsNoProbe)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    QTemporaryDir remote;
    QTemporaryDir local;
    SSHConnectionProfile profile = servers.profile(port);
    profile.startupCommands = {QStringLiteral("cd ") + remote.path()};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == remote.path(); })) << describe(tab);
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isTypingStartupText(); }));

    const QString refused = localizedDescription(TerminalTypingRefusal::commandRunning);
    const auto expectRefused = [&] {
        tab.controller()->beginZModemDownload(QStringLiteral("data.bin"), QDir(local.path()).filePath(QStringLiteral("x")));
        EXPECT_EQ(*status(tab), notDone(Kind::download, QStringLiteral("data.bin"), refused)) << describe(tab);
        tab.controller()->beginZModemUpload({QDir(local.path()).filePath(QStringLiteral("a.txt"))});
        EXPECT_EQ(*status(tab), notDone(Kind::upload, QStringLiteral("a.txt"), refused)) << describe(tab);
        EXPECT_FALSE(tab.controller()->zmodem()->isProbePending());
    };

    const QString sink = QDir(remote.path()).filePath(QStringLiteral("sink.txt"));
    tab.type(QStringLiteral("cat > sink.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(sink); })) << describe(tab);
    expectRefused();
    int prompts = tab.prompts();
    tab.type(QStringLiteral("by hand"));
    tab.press(Qt::Key_Return);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > prompts; })) << describe(tab);
    EXPECT_EQ(read(sink), "by hand\n");

    const QString token = QDir(remote.path()).filePath(QStringLiteral("token.txt"));
    tab.type(QStringLiteral("read -r -s -p 'Token? ' t; printf '%s' \"$t\" > token.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("Token? ")); })) << describe(tab);
    expectRefused();
    prompts = tab.prompts();
    tab.type(QStringLiteral("s3cret"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > prompts; })) << describe(tab);
    EXPECT_EQ(read(token), "s3cret");

    // Back at the prompt the transfers are taken again.
    write(QDir(remote.path()).filePath(QStringLiteral("data.bin")), "remote data");
    const QString destination = QDir(local.path()).filePath(QStringLiteral("data.bin"));
    tab.controller()->beginZModemDownload(QStringLiteral("data.bin"), destination);
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab);
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(tab);
    EXPECT_EQ(read(destination), "remote data");
}

}  // namespace ZModemShellsTestCases

// ZMODEM transfers through a tab's terminal, with the real lrzsz on both ends: the "remote"
// side is a local bash tab (and an ssh tab to a loopback sshd).
#include "HostedTab.h"
#include "LoopbackSSHServer.h"
#include "SafetyQuestionAnswerer.h"
#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"

#include "host/TerminalStatusText.h"
#include "host/TerminalZModemSupport.h"
#include "host/ZModemBridgeProcess.h"
#include "host/ZModemDownloadPlan.h"
#include "platform/L10n.h"
#include "session/TerminalTypingRefusal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

using Kind = TerminalFileTransferKind;
using Phase = TerminalFileTransferPhase;

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A file of random bytes; returns its SHA-256.
QByteArray writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QRandomGenerator generator{quint32(size)};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    file.close();
    return fileHash(path);
}

bool hasTools()
{
    return QFile::exists(QStringLiteral("/usr/bin/sz")) && QFile::exists(QStringLiteral("/usr/bin/rz"));
}

std::optional<TerminalFileTransferStatus> status(const HostedTab &tab) { return tab.session->fileTransferStatus(); }

// The failure of a named transfer as the user reads it.
TerminalFileTransferStatus notDone(TerminalFileTransferKind kind, const QString &subject, const QString &reason)
{
    return TerminalFileTransferStatus::failed(
        kind, L10n::format(kind == TerminalFileTransferKind::upload ? QStringLiteral("file_transfer.error.upload_not_done")
                                                                    : QStringLiteral("file_transfer.error.download_not_done"),
                           subject, reason));
}

bool hasPhase(const HostedTab &tab, Phase phase)
{
    return status(tab) && status(tab)->phase == phase;
}

// Waits until the transfer runs and has moved more than the fraction of its data.
bool waitForProgress(const HostedTab &tab, double fraction)
{
    return waitFor([&] {
        return hasPhase(tab, Phase::transferring) && status(tab)->progress && status(tab)->progress->percent
               && *status(tab)->progress->percent > fraction;
    });
}

// Waits until the transfer has ended one way or the other.
bool waitForEnd(const HostedTab &tab, int timeoutMs = 120000)
{
    return QTest::qWaitFor(
        [&] { return status(tab) && !status(tab)->isInProgress() && !tab.controller()->zmodem()->isTransferActive(); },
        timeoutMs);
}

QString describe(const HostedTab &tab)
{
    const auto current = status(tab);
    QString text = current ? rawValue(current->phase) + QStringLiteral(" ") + current->displayText() : QStringLiteral("none");
    return text + QStringLiteral(" (pending input %1)").arg(tab.pty().pendingWriteBytes())
           + QStringLiteral("\n--- screen ---\n") + tab.controller()->visibleScreenText();
}

// A bash tab whose shell works in a folder of the test's own, at its prompt.
class ZModemTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasTools())
            GTEST_SKIP() << "lrzsz is not installed";
        ASSERT_TRUE(remote.isValid() && local.isValid());
        tab = std::make_unique<HostedTab>(localShell(QStringLiteral("bash")));
        ASSERT_TRUE(tab->waitForPrompt());
        ASSERT_TRUE(tab->run(QStringLiteral("cd ") + remote.path()));
    }

    QString remotePath(const QString &name) const { return QDir(remote.path()).filePath(name); }
    QString localPath(const QString &name) const { return QDir(local.path()).filePath(name); }

    QTemporaryDir remote;
    QTemporaryDir local;
    std::unique_ptr<HostedTab> tab;
};

TEST_F(ZModemTab, DownloadsARemoteFileOntoTheChosenDestination)
{
    const QByteArray hash = writeRandomFile(remotePath(QStringLiteral("data.bin")), 5'000'000);
    // The destination exists already: it is replaced.
    TestFiles::write(localPath(QStringLiteral("saved.bin")), "old contents");

    tab->controller()->beginZModemDownload(QStringLiteral("  data.bin \n"), localPath(QStringLiteral("saved.bin")));
    ASSERT_TRUE(hasPhase(*tab, Phase::checkingRemote));
    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(*tab).toStdString();
    EXPECT_EQ(fileHash(localPath(QStringLiteral("saved.bin"))), hash);
    // The staging folder is gone, and nothing else was left in the destination's folder.
    EXPECT_TRUE(QDir(ZModemDownloadPlan::stagingRoot())
                    .entryList({QStringLiteral("TidewellZModem-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("saved.bin")});
    // The shell is back at its prompt, and the outcome was written into the terminal.
    ASSERT_TRUE(tab->waitForPrompt());
    EXPECT_TRUE(waitFor([&] {
        return tab->controller()->visibleScreenText().contains(L10n::string(QStringLiteral("file_transfer.download.completed")));
    }));
}

// The download is staged on another file system than its destination (a tmpfs, as the runtime
// folder is) and arrives from a remote file of mode 6777: links planted at the destination are
// replaced, never written through, and the file has the user's modes only.
TEST_F(ZModemTab, ADownloadNeverFollowsALinkAtTheDestinationOrKeepsTheSendersModes)
{
    QTemporaryDir staging(QStringLiteral("/dev/shm/tidewell-staging-XXXXXX"));
    struct statfs stagingSystem {};
    struct statfs localSystem {};
    if (!staging.isValid() || ::statfs(QFile::encodeName(staging.path()).constData(), &stagingSystem) != 0
        || ::statfs(QFile::encodeName(local.path()).constData(), &localSystem) != 0
        || stagingSystem.f_type == localSystem.f_type)
        GTEST_SKIP() << "no tmpfs beside the temporary folder's file system";
    const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(staging.path()));

    const QByteArray hash = writeRandomFile(remotePath(QStringLiteral("data.bin")), 300'000);
    ASSERT_EQ(::chmod(QFile::encodeName(remotePath(QStringLiteral("data.bin"))).constData(), 06777), 0);
    const QString victim = localPath(QStringLiteral("victim.rc"));
    TestFiles::write(victim, "the user's own settings\n");
    const QString absent = localPath(QStringLiteral("authorized_keys"));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const QString &target : {victim, absent}) {
        SCOPED_TRACE(target.toStdString());
        const QString destination = localPath(QStringLiteral("report.txt"));
        ASSERT_TRUE(QFile::link(target, destination));
        tab->controller()->beginZModemDownload(QStringLiteral("data.bin"), destination);
        ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
        EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(*tab).toStdString();
        EXPECT_EQ(TestFiles::read(victim), "the user's own settings\n");
        EXPECT_FALSE(QFileInfo::exists(absent));
        struct stat saved {};
        ASSERT_EQ(::lstat(QFile::encodeName(destination).constData(), &saved), 0);
        EXPECT_TRUE(S_ISREG(saved.st_mode));
        EXPECT_EQ(saved.st_mode & 07777, 0777 & ~mask);
        EXPECT_EQ(fileHash(destination), hash);
        ASSERT_TRUE(QFile::remove(destination));
        ASSERT_TRUE(tab->waitForPrompt());
    }
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("victim.rc")});
}

// Every regular file in the folder and below it, with its size.
QMap<QString, qint64> filesUnder(const QString &folder)
{
    QMap<QString, qint64> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        files.insert(entries.fileName(), entries.fileInfo().size());
    }
    return files;
}

// A remote sz that sends a large file nobody asked for before the requested one and another
// after it: both are refused as they are offered, and the staging folder never holds more
// than the requested file.
TEST_F(ZModemTab, OnlyTheRequestedFileIsTakenFromASenderThatSendsMore)
{
    QTemporaryDir runtime;
    const ScopedEnvironmentVariable staging("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QByteArray hash = writeRandomFile(remotePath(QStringLiteral("data.bin")), 300'000);
    writeRandomFile(remotePath(QStringLiteral("before.bin")), 30'000'000);
    writeRandomFile(remotePath(QStringLiteral("after.bin")), 30'000'000);
    ASSERT_TRUE(tab->run(QStringLiteral("sz() { command sz -e -- before.bin \"${@: -1}\" after.bin; }")));

    // What the staging folder held while the transfer ran.
    QMap<QString, qint64> staged;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QMap<QString, qint64> now = filesUnder(runtime.path());
        for (auto file = now.cbegin(); file != now.cend(); ++file)
            staged[file.key()] = std::max(staged.value(file.key()), file.value());
    });
    watch.start(1);
    tab->controller()->beginZModemDownload(QStringLiteral("data.bin"), localPath(QStringLiteral("saved.bin")));
    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    watch.stop();
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(*tab).toStdString();
    EXPECT_EQ(fileHash(localPath(QStringLiteral("saved.bin"))), hash);
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saved.bin")});
    for (auto file = staged.cbegin(); file != staged.cend(); ++file) {
        EXPECT_EQ(file.key(), QStringLiteral("data.bin"));
        EXPECT_LE(file.value(), 300'000);
    }
    ASSERT_TRUE(tab->waitForPrompt()) << describe(*tab).toStdString();
    ASSERT_TRUE(tab->run(QStringLiteral("echo after")));
}

// A sender that sends more than it announced (a file of the kernel's, announced as empty):
// nothing past the announced size is staged, the download fails saying why, and the tab is
// back at its prompt with nothing of the stream on the screen.
TEST_F(ZModemTab, ASenderThatSendsMoreThanItAnnouncedIsStopped)
{
    QTemporaryDir runtime;
    const ScopedEnvironmentVariable staging("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ASSERT_GT(TestFiles::read(QStringLiteral("/proc/version")).size(), 0);
    tab->controller()->beginZModemDownload(QStringLiteral("/proc/version"), localPath(QStringLiteral("version")));
    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    EXPECT_EQ(*status(*tab), notDone(Kind::download, QStringLiteral("/proc/version"),
                                     L10n::string(QStringLiteral("file_transfer.error.oversized"))))
        << describe(*tab).toStdString();
    EXPECT_FALSE(QFileInfo::exists(localPath(QStringLiteral("version"))));
    EXPECT_TRUE(filesUnder(runtime.path()).isEmpty());
    ASSERT_TRUE(tab->waitForPrompt()) << describe(*tab).toStdString();
    ASSERT_TRUE(tab->run(QStringLiteral("echo after")));
    EXPECT_FALSE(tab->controller()->historyText().contains(QChar(0xfffd)));
}

TEST_F(ZModemTab, UploadsFilesWithBlanksAndNonAsciiNames)
{
    const QString name = QStringLiteral("résumé final ✓.bin");
    const QByteArray hash = writeRandomFile(localPath(name), 5'000'000);
    const QByteArray smallHash = writeRandomFile(localPath(QStringLiteral("small.txt")), 1000);

    tab->controller()->beginZModemUpload({localPath(name), localPath(QStringLiteral("small.txt"))});
    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::completed(Kind::upload)) << describe(*tab).toStdString();
    EXPECT_EQ(fileHash(remotePath(name)), hash);
    EXPECT_EQ(fileHash(remotePath(QStringLiteral("small.txt"))), smallHash);
    ASSERT_TRUE(tab->waitForPrompt());
}

}  // namespace

namespace {

QFileDialog *waitForPanel(const HostedTab &tab)
{
    QFileDialog *panel = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            panel = tab.controller()->zmodem()->automaticPanel();
            return panel && panel->isVisible();
        },
        60000);
    return shown ? panel : nullptr;
}

// A remote `rz` the user started asks for files: the panel's choice is sent, and what the
// remote side said while the panel was open reaches the local `sz` too.
TEST_F(ZModemTab, ARemoteRzAsksForFilesAndReceivesTheChosenOnes)
{
    const QString name = QStringLiteral("chosen file.bin");
    const QByteArray hash = writeRandomFile(localPath(name), 300'000);
    tab->type(QStringLiteral("rz"));
    tab->press(Qt::Key_Return);
    QFileDialog *panel = waitForPanel(*tab);
    ASSERT_NE(panel, nullptr) << describe(*tab).toStdString();
    EXPECT_EQ(panel->windowTitle(), L10n::string(QStringLiteral("file_transfer.upload.panel_title")));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(hasPhase(*tab, Phase::checkingRemote));
    EXPECT_TRUE(tab->controller()->zmodem()->isAwaitingAutomaticSelection());
    // Typed into the panel's name field as a user would, then confirmed.
    auto *nameField = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    QTest::keyClicks(nameField, localPath(name));
    QTest::keyClick(nameField, Qt::Key_Return);

    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::completed(Kind::upload)) << describe(*tab).toStdString();
    EXPECT_EQ(fileHash(remotePath(name)), hash);
    ASSERT_TRUE(tab->waitForPrompt());
    // The header that asked for files was never shown.
    EXPECT_FALSE(tab->controller()->visibleScreenText().contains(QLatin1String("B0100")));
}

// Dismissing the panel tells the waiting `rz` to give up; typing `rz` again asks again.
TEST_F(ZModemTab, ADismissedPanelCancelsTheRemoteRzAndTheNextRzAsksAgain)
{
    for (int round = 0; round < 2; ++round) {
        tab->type(QStringLiteral("rz"));
        tab->press(Qt::Key_Return);
        QFileDialog *panel = waitForPanel(*tab);
        ASSERT_NE(panel, nullptr) << "round " << round << "\n" << describe(*tab).toStdString();
        panel->reject();
        ASSERT_TRUE(waitFor([&] { return hasPhase(*tab, Phase::failed); })) << describe(*tab).toStdString();
        EXPECT_EQ(status(*tab)->reason, L10n::string(QStringLiteral("file_transfer.error.cancelled")));
        // The remote rz gave up and the shell is back.
        ASSERT_TRUE(tab->waitForPrompt()) << describe(*tab).toStdString();
        EXPECT_FALSE(tab->controller()->zmodem()->isAwaitingAutomaticSelection());
    }
    EXPECT_TRUE(tab->controller()->visibleScreenText().contains(L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
}

// A file that only shows the start of a receiver's header, without its escape byte, is text:
// `cat` shows it whole with what follows, no panel opens and the shell takes the next command.
TEST_F(ZModemTab, APrintableLookAlikeOfTheUploadRequestIsShownAsText)
{
    TestFiles::write(remotePath(QStringLiteral("log.txt")), "before\n**B0100000000\nafter the header\n");
    ASSERT_TRUE(tab->run(QStringLiteral("cat log.txt")));
    const QString screen = tab->controller()->visibleScreenText();
    EXPECT_TRUE(screen.contains(QLatin1String("\n**B0100000000\nafter the header\n"))) << screen.toStdString();
    EXPECT_FALSE(tab->controller()->zmodem()->isAwaitingAutomaticSelection());
    EXPECT_EQ(tab->controller()->zmodem()->automaticPanel(), nullptr);
    EXPECT_FALSE(status(*tab));
    ASSERT_TRUE(tab->run(QStringLiteral("echo after")));
    EXPECT_EQ(tab->session->commandBlocks().last().command, QStringLiteral("echo after"));
}

TEST_F(ZModemTab, AMissingRemoteToolFailsWithTheInstallHint)
{
    // A PATH without rz and sz; printf is the shell's own.
    ASSERT_TRUE(tab->run(QStringLiteral("PATH=/nonexistent")));
    TestFiles::write(localPath(QStringLiteral("a.txt")), "a");
    tab->controller()->beginZModemUpload({localPath(QStringLiteral("a.txt"))});
    ASSERT_TRUE(waitForEnd(*tab));
    EXPECT_EQ(*status(*tab), notDone(Kind::upload, QStringLiteral("a.txt"),
                                     L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"), "rz")));
    tab->controller()->beginZModemDownload(QStringLiteral("a.txt"), localPath(QStringLiteral("b.txt")));
    ASSERT_TRUE(waitForEnd(*tab));
    EXPECT_EQ(*status(*tab), notDone(Kind::download, QStringLiteral("a.txt"),
                                     L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"), "sz")));
    // Both reasons were written into the terminal, each with the install hint after it.
    EXPECT_TRUE(waitFor([&] {
        const QString screen = tab->controller()->visibleScreenText();
        // Reasons and hints may wrap: their beginnings stand on one line.
        return screen.contains(notDone(Kind::upload, QStringLiteral("a.txt"),
                                       L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"), "rz"))
                                   .reason->left(40))
               && screen.contains(notDone(Kind::download, QStringLiteral("a.txt"),
                                          L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"), "sz"))
                                      .reason->left(40))
               && screen.count(L10n::string(QStringLiteral("file_transfer.remote_install")).left(20)) == 2;
    })) << describe(*tab).toStdString();
    // The probe's echo and marker lines stayed hidden.
    EXPECT_FALSE(tab->controller()->visibleScreenText().contains(QLatin1String("__TIDEWELL_ZMODEM")));
    EXPECT_FALSE(QFile::exists(localPath(QStringLiteral("b.txt"))));
}

// The shell echoes the probe as typed (the markers follow "\n" there, never a line break) and
// then hangs in it (its `command` only sleeps here): only a printed marker decides, so the
// probe waits and then times out.
TEST_F(ZModemTab, AnEchoedProbeIsNoVerdictAndTheProbeTimesOut)
{
    ASSERT_TRUE(tab->run(QStringLiteral("command() { sleep 60; }")));
    tab->controller()->beginZModemDownload(QStringLiteral("x"), localPath(QStringLiteral("x")));
    ASSERT_TRUE(hasPhase(*tab, Phase::checkingRemote));
    ASSERT_TRUE(waitForEnd(*tab, TerminalZModemSupport::probeTimeoutMilliseconds + 30000));
    EXPECT_EQ(*status(*tab), notDone(Kind::download, QStringLiteral("x"),
                                     L10n::string(QStringLiteral("file_transfer.error.remote_probe_timeout"))));
    EXPECT_FALSE(tab->controller()->zmodem()->isProbePending());
    tab->press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(tab->waitForPrompt());
}

TEST_F(ZModemTab, CtrlCWhileProbingCancelsAndReachesTheShell)
{
    ASSERT_TRUE(tab->run(QStringLiteral("command() { sleep 60; }")));
    tab->controller()->beginZModemDownload(QStringLiteral("x"), localPath(QStringLiteral("x")));
    ASSERT_TRUE(waitFor([&] { return tab->pty().foregroundProcessName() == QLatin1String("sleep"); }));
    tab->press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::failed(
                                 Kind::download, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
    // The Ctrl-C ended the probe's command.
    ASSERT_TRUE(tab->waitForPrompt());
}

// A program that holds the terminal would read the probe as its own input: the transfer is
// refused, naming the file and why, and the program gets only what the user types.
TEST_F(ZModemTab, AProgramHoldingTheTerminalGetsNoProbe)
{
    tab->type(QStringLiteral("cat > sink.txt"));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab->pty().foregroundProcessName() == QLatin1String("cat"); }));
    tab->controller()->beginZModemDownload(QStringLiteral("data.bin"), localPath(QStringLiteral("x")));
    EXPECT_EQ(*status(*tab), notDone(Kind::download, QStringLiteral("data.bin"),
                                     localizedDescription(TerminalTypingRefusal::commandRunning)));
    tab->controller()->beginZModemUpload({localPath(QStringLiteral("one.txt")), localPath(QStringLiteral("two.txt"))});
    EXPECT_EQ(*status(*tab), notDone(Kind::upload, QStringLiteral("one.txt, two.txt"),
                                     localizedDescription(TerminalTypingRefusal::commandRunning)));
    EXPECT_FALSE(tab->controller()->zmodem()->isProbePending());
    tab->type(QStringLiteral("by hand"));
    tab->press(Qt::Key_Return);
    tab->press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(tab->waitForPrompt());
    EXPECT_EQ(TestFiles::read(remotePath(QStringLiteral("sink.txt"))), "by hand\n");
}

// A large download, cancelled by the user while it runs, and one typed Ctrl-C: nothing typed
// reaches the remote side, and the remote `sz` gives up.
TEST_F(ZModemTab, CancellingARunningTransferStopsBothSides)
{
    writeRandomFile(remotePath(QStringLiteral("big.bin")), 400'000'000);
    for (const bool typed : {false, true}) {
        tab->controller()->beginZModemDownload(QStringLiteral("big.bin"), localPath(QStringLiteral("big.bin")));
        ASSERT_TRUE(waitForProgress(*tab, 0.01)) << describe(*tab).toStdString();
        if (typed) {
            tab->type(QStringLiteral("x"));
            tab->press(Qt::Key_C, Qt::ControlModifier);
        } else {
            tab->controller()->cancelFileTransfer();
        }
        ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
        EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::failed(
                                     Kind::download, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
        EXPECT_FALSE(QFile::exists(localPath(QStringLiteral("big.bin"))));
        ASSERT_TRUE(tab->waitForPrompt()) << describe(*tab).toStdString();
        // The typed "x" never reached the shell.
        ASSERT_TRUE(tab->run(QStringLiteral("echo done")));
        EXPECT_FALSE(tab->session->commandBlocks().last().command.contains(QLatin1Char('x')));
    }
}

// What the tab shows after a transfer was cancelled: the outcome line, then the shell's prompt
// and nothing else. The rest of the remote stream (data already on its way, shown it would be
// thousands of binary characters and could switch the terminal's modes) is consumed.
::testing::AssertionResult showsOnlyThePromptAfterTheCancel(HostedTab &tab, const QString &prompt)
{
    const QString cancelled = L10n::string(QStringLiteral("file_transfer.error.cancelled"));
    QString history;
    const bool shown = waitFor([&] {
        history = tab.controller()->historyText();
        const qsizetype at = history.lastIndexOf(cancelled);
        return at >= 0 && history.mid(at + cancelled.size()).trimmed() == prompt.trimmed();
    });
    if (shown && !history.contains(QChar(0xfffd)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "--- history ---\n" << history.right(3000).toStdString();
}

// The process of the given name in the tab's foreground process group (the remote side's
// transfer tool); 0 when there is none.
pid_t foregroundProcess(const HostedTab &tab, const QString &name)
{
    const qint64 group = tab.pty().foregroundProcessGroup();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        // "pid (comm) state ppid pgrp ...": the name may hold blanks, so read after its ")".
        const QByteArray stat = TestFiles::read(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (stat.mid(open + 1, close - open - 1) == name.toUtf8() && fields.size() > 2 && fields.at(2).toLongLong() == group)
            return pid;
    }
    return 0;
}

// 20 MB transfers cancelled part way, by the Cancel button's call and by Ctrl-C typed in the tab.
// The remote tool is held still while the local side ends, as a slow link holds the data still
// on its way: it goes on sending only after the tab has written the outcome.
TEST_F(ZModemTab, ACancelledTransferLeavesNoTransferBytesOnTheScreen)
{
    const QString prompt = QStringLiteral("tw> ");
    // The remote tools run under a shell of their own, so holding one still is no stopped job.
    ASSERT_TRUE(tab->run(QStringLiteral("PS1='%1'; sz() { (command sz \"$@\"; true); }; rz() { (command rz \"$@\"; true); }")
                             .arg(prompt)));
    writeRandomFile(remotePath(QStringLiteral("big.bin")), 20'000'000);
    writeRandomFile(localPath(QStringLiteral("upload.bin")), 20'000'000);
    const struct {
        const char *name;
        Kind kind;
        bool typed;
    } cases[] = {
        {"download, Cancel", Kind::download, false},
        {"download, Ctrl-C", Kind::download, true},
        {"upload, Ctrl-C", Kind::upload, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.kind == Kind::download)
            tab->controller()->beginZModemDownload(QStringLiteral("big.bin"), localPath(QStringLiteral("big.bin")));
        else
            tab->controller()->beginZModemUpload({localPath(QStringLiteral("upload.bin"))});
        ASSERT_TRUE(waitForProgress(*tab, 0.02)) << describe(*tab).toStdString();
        const pid_t remoteTool = foregroundProcess(*tab, row.kind == Kind::download ? QStringLiteral("sz") : QStringLiteral("rz"));
        ASSERT_GT(remoteTool, 0);
        ASSERT_EQ(::kill(remoteTool, SIGSTOP), 0);
        if (row.typed)
            tab->press(Qt::Key_C, Qt::ControlModifier);
        else
            tab->controller()->cancelFileTransfer();
        ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
        ASSERT_EQ(::kill(remoteTool, SIGCONT), 0);
        EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::failed(
                                     row.kind, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
        EXPECT_TRUE(showsOnlyThePromptAfterTheCancel(*tab, prompt));
        ASSERT_TRUE(tab->waitForPrompt()) << describe(*tab).toStdString();
        ASSERT_TRUE(tab->run(QStringLiteral("echo back")));
    }
}

// The remote tool is killed in the middle. The local rz cannot tell a dead peer from a slow
// one (it keeps retrying, and the shell echoes its retries), so the transfer runs until the
// user cancels it: Ctrl-C ends it, and the shell is back.
TEST_F(ZModemTab, ATransferWhoseRemoteToolDiedEndsWithCtrlC)
{
    writeRandomFile(remotePath(QStringLiteral("big.bin")), 400'000'000);
    tab->controller()->beginZModemDownload(QStringLiteral("big.bin"), localPath(QStringLiteral("big.bin")));
    ASSERT_TRUE(waitForProgress(*tab, 0.01)) << describe(*tab).toStdString();
    ASSERT_EQ(tab->pty().foregroundProcessName(), QStringLiteral("sz"));
    ::kill(pid_t(tab->pty().foregroundProcessGroup()), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return tab->pty().foregroundProcessGroup() == tab->pty().processId(); }));
    tab->press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::failed(
                                 Kind::download, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
    EXPECT_FALSE(QFile::exists(localPath(QStringLiteral("big.bin"))));
    ASSERT_TRUE(tab->run(QStringLiteral("echo back")));
}

// An upload cancelled while it runs: the remote rz gives up and the shell is back.
TEST_F(ZModemTab, CancellingARunningUploadStopsTheRemoteRz)
{
    writeRandomFile(localPath(QStringLiteral("big.bin")), 400'000'000);
    tab->controller()->beginZModemUpload({localPath(QStringLiteral("big.bin"))});
    ASSERT_TRUE(waitForProgress(*tab, 0.01)) << describe(*tab).toStdString();
    tab->press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitForEnd(*tab)) << describe(*tab).toStdString();
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::failed(
                                 Kind::upload, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
    ASSERT_TRUE(tab->waitForPrompt()) << describe(*tab).toStdString();
    ASSERT_TRUE(tab->run(QStringLiteral("echo back")));
}

TEST_F(ZModemTab, TheShellsEndFailsAProbeAndClosesAnOpenPanel)
{
    tab->type(QStringLiteral("rz"));
    tab->press(Qt::Key_Return);
    QPointer<QFileDialog> panel = waitForPanel(*tab);
    ASSERT_TRUE(panel);
    const qint64 shell = tab->pty().processId();
    ::kill(pid_t(shell), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return tab->session->state().exited; }));
    EXPECT_TRUE(waitFor([&] { return !panel || !panel->isVisible(); }));
    EXPECT_EQ(*status(*tab), TerminalFileTransferStatus::failed(
                                 Kind::upload, L10n::string(QStringLiteral("file_transfer.error.process_unavailable"))));
    EXPECT_FALSE(tab->controller()->zmodem()->isAwaitingAutomaticSelection());
    // With the process gone, new transfers are refused.
    tab->controller()->beginZModemUpload({localPath(QStringLiteral("any"))});
    EXPECT_EQ(*status(*tab), notDone(Kind::upload, QStringLiteral("any"),
                                     L10n::string(QStringLiteral("file_transfer.error.process_unavailable"))));
}

TEST_F(ZModemTab, RefusalsTypeNothing)
{
    const qsizetype blocksBefore = tab->session->commandBlocks().size();
    const struct {
        std::function<void()> begin;
        TerminalFileTransferStatus status;
    } cases[] = {
        {[&] { tab->controller()->beginZModemUpload({}); },
         TerminalFileTransferStatus::failed(Kind::upload, L10n::string(QStringLiteral("file_transfer.error.no_file")))},
        {[&] { tab->controller()->beginZModemDownload(QStringLiteral(" \n\t"), localPath(QStringLiteral("x"))); },
         TerminalFileTransferStatus::failed(Kind::download, L10n::string(QStringLiteral("file_transfer.error.no_remote_path")))},
        {[&] { tab->controller()->beginZModemDownload(QStringLiteral("/"), localPath(QStringLiteral("x"))); },
         notDone(Kind::download, QStringLiteral("/"), L10n::string(QStringLiteral("file_transfer.error.remote_basename")))},
        {[&] { tab->controller()->beginZModemDownload(QStringLiteral("/home/user/.."), localPath(QStringLiteral("x"))); },
         notDone(Kind::download, QStringLiteral("/home/user/.."),
                 L10n::string(QStringLiteral("file_transfer.error.remote_basename")))},
        {[&] { tab->controller()->beginZModemDownload(QStringLiteral("a\x1b[2Jb"), localPath(QStringLiteral("x"))); },
         notDone(Kind::download, TerminalStatusText::printable(QStringLiteral("a\x1b[2Jb")),
                 L10n::string(QStringLiteral("file_transfer.error.remote_path_control")))},
    };
    for (const auto &refusal : cases) {
        refusal.begin();
        EXPECT_EQ(*status(*tab), refusal.status);
        EXPECT_FALSE(tab->controller()->zmodem()->isProbePending());
    }
    // Nothing was typed: the next command the shell reads is the next one typed.
    ASSERT_TRUE(tab->run(QStringLiteral("echo after")));
    EXPECT_EQ(tab->session->commandBlocks().last().command, QStringLiteral("echo after"));
    EXPECT_EQ(tab->session->commandBlocks().size(), blocksBefore + 1);
}

// The same through ssh to a loopback sshd: the remote tools run in the remote login shell.
TEST(ZModemSSHTab, DownloadsAndUploadsThroughSSH)
{
    if (!hasTools())
        GTEST_SKIP() << "lrzsz is not installed";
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
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == remote.path(); }))
        << tab.controller()->visibleScreenText().toStdString();

    // A remote rz the user types asks for files through ssh too; dismissing it ends it and
    // the remote shell is back at its prompt.
    const int promptsBeforeRz = tab.prompts();
    tab.type(QStringLiteral("rz"));
    tab.press(Qt::Key_Return);
    QFileDialog *panel = waitForPanel(tab);
    ASSERT_NE(panel, nullptr) << describe(tab).toStdString();
    panel->reject();
    ASSERT_TRUE(waitFor([&] { return hasPhase(tab, Phase::failed); }));
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > promptsBeforeRz; })) << describe(tab).toStdString();

    const QString name = QStringLiteral("données ssh.bin");
    const QByteArray hash = writeRandomFile(QDir(remote.path()).filePath(name), 5'000'000);
    const QString destination = QDir(local.path()).filePath(QStringLiteral("from ssh.bin"));
    tab.controller()->beginZModemDownload(name, destination);
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(tab).toStdString();
    EXPECT_EQ(fileHash(destination), hash);

    const QString upload = QDir(local.path()).filePath(QStringLiteral("to ssh ✓.bin"));
    const QByteArray uploadHash = writeRandomFile(upload, 5'000'000);
    const int promptsBefore = tab.prompts();
    tab.controller()->beginZModemUpload({upload});
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::completed(Kind::upload)) << describe(tab).toStdString();
    EXPECT_EQ(fileHash(QDir(remote.path()).filePath(QStringLiteral("to ssh ✓.bin"))), uploadHash);

    // The shell takes commands after both, once it is back at its prompt (the remote tool
    // may flush what is typed while it restores the terminal).
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > promptsBefore; }));
    tab.type(QStringLiteral("echo $((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().contains(QStringLiteral("\n42")); }))
        << describe(tab).toStdString();
}

// A 20 MB download through ssh cancelled part way: the data ssh still carries is consumed too.
TEST(ZModemSSHTab, ACancelledDownloadLeavesNoTransferBytesOnTheScreen)
{
    if (!hasTools())
        GTEST_SKIP() << "lrzsz is not installed";
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    QTemporaryDir remote;
    QTemporaryDir local;
    const QString prompt = QStringLiteral("tw> ");
    SSHConnectionProfile profile = servers.profile(port);
    profile.startupCommands = {QStringLiteral("PS1='%1'; cd %2").arg(prompt, remote.path())};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == remote.path(); }))
        << tab.controller()->visibleScreenText().toStdString();
    writeRandomFile(QDir(remote.path()).filePath(QStringLiteral("big.bin")), 20'000'000);

    const int promptsBefore = tab.prompts();
    tab.controller()->beginZModemDownload(QStringLiteral("big.bin"), QDir(local.path()).filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(waitForProgress(tab, 0.02)) << describe(tab).toStdString();
    tab.press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::failed(
                                Kind::download, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > promptsBefore; })) << describe(tab).toStdString();
    EXPECT_TRUE(showsOnlyThePromptAfterTheCancel(tab, prompt));
    tab.type(QStringLiteral("echo $((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().contains(QStringLiteral("\n42")); }))
        << describe(tab).toStdString();
}

// A plain dash at the far end of ssh, without the shell's reports: its prompt has no escape
// sequence that would tell it from what the remote tool still sends after a cancel, and it need
// not be the prompt shown before the transfer (here it shows the last status). After a chosen
// transfer cancelled part way, and after a remote `rz` whose panel was dismissed, the prompt the
// shell draws then is back below the outcome, and nothing else.
TEST(ZModemSSHTab, ACancelGivesBackThePromptTheShellDraws)
{
    if (!hasTools())
        GTEST_SKIP() << "lrzsz is not installed";
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    QTemporaryDir remote;
    QTemporaryDir local;
    writeRandomFile(QDir(remote.path()).filePath(QStringLiteral("big.bin")), 20'000'000);
    writeRandomFile(QDir(local.path()).filePath(QStringLiteral("upload.bin")), 20'000'000);
    // No shell reports its prompt here: the user says yes to each probe.
    SafetyQuestionAnswerer answers;
    answers.accept = true;
    const QString cancelled = L10n::string(QStringLiteral("file_transfer.error.cancelled"));
    const struct {
        const char *name;
        const char *prompt;
        // The prompt as the shell draws it after the transfer.
        QRegularExpression drawn;
    } prompts[] = {
        {"a fixed prompt", "$ ", QRegularExpression(QStringLiteral("^\\$$"))},
        {"a prompt with the last status", "[$?] $ ", QRegularExpression(QStringLiteral("^\\[\\d+\\] \\$$"))},
    };
    enum class Ending { downloadCancelled, uploadCancelled, rzDismissed };
    for (const auto &row : prompts) {
        SCOPED_TRACE(row.name);
        const quint16 port = servers.start(QStringLiteral("exec env PS1='%1' /usr/bin/dash -i").arg(row.prompt));
        ASSERT_NE(port, 0) << servers.problem().toStdString();
        SSHConnectionProfile profile = servers.profile(port);
        profile.remoteShellIntegrationEnabled = false;
        profile.startupCommands = {QStringLiteral("cd %1; echo ready-$((6*7))").arg(remote.path())};
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
        ASSERT_TRUE(waitFor([&] {
            return tab.view()->visibleText().contains(QStringLiteral("ready-42")) && !tab.controller()->isTypingStartupText();
        })) << describe(tab).toStdString();

        for (const Ending ending : {Ending::downloadCancelled, Ending::uploadCancelled, Ending::rzDismissed}) {
            const QString name = ending == Ending::downloadCancelled ? QStringLiteral("download")
                                 : ending == Ending::uploadCancelled ? QStringLiteral("upload")
                                                                     : QStringLiteral("rz");
            SCOPED_TRACE(name.toStdString());
            if (ending == Ending::rzDismissed) {
                tab.type(QStringLiteral("rz"));
                tab.press(Qt::Key_Return);
                QFileDialog *panel = waitForPanel(tab);
                ASSERT_NE(panel, nullptr) << describe(tab).toStdString();
                panel->reject();
            } else {
                if (ending == Ending::downloadCancelled)
                    tab.controller()->beginZModemDownload(QStringLiteral("big.bin"),
                                                          QDir(local.path()).filePath(QStringLiteral("big.bin")));
                else
                    tab.controller()->beginZModemUpload({QDir(local.path()).filePath(QStringLiteral("upload.bin"))});
                ASSERT_TRUE(waitForProgress(tab, 0.02)) << describe(tab).toStdString();
                tab.press(Qt::Key_C, Qt::ControlModifier);
            }
            ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
            const Kind kind = ending == Ending::downloadCancelled ? Kind::download : Kind::upload;
            EXPECT_EQ(*status(tab), TerminalFileTransferStatus::failed(kind, cancelled));
            // The prompt is back below the outcome (after what the remote tool says as it ends).
            QString after;
            EXPECT_TRUE(waitFor([&] {
                const QString screen = tab.controller()->visibleScreenText();
                after = screen.mid(screen.lastIndexOf(cancelled) + cancelled.size()).trimmed();
                return screen.contains(cancelled) && row.drawn.match(after).hasMatch();
            })) << "after the outcome: " << after.toStdString() << "\n" << describe(tab).toStdString();
            EXPECT_FALSE(tab.controller()->visibleScreenText().contains(QChar(0xfffd))) << describe(tab).toStdString();
            tab.type(QStringLiteral("echo back-$((6*7))-") + name);
            tab.press(Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] {
                const QString screen = tab.controller()->visibleScreenText().trimmed();
                const qsizetype at = screen.lastIndexOf(QStringLiteral("\nback-42-") + name + QLatin1Char('\n'));
                return at >= 0 && row.drawn.match(screen.mid(at).section(QLatin1Char('\n'), 2)).hasMatch();
            })) << describe(tab).toStdString();
        }
    }
}

// An ssh tab to a loopback sshd whose login shell (integrated) works in a folder of the test's
// own, once it has said so.
class ZModemSSHTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasTools())
            GTEST_SKIP() << "lrzsz is not installed";
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        const quint16 port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
        SSHConnectionProfile profile = servers.profile(port);
        profile.startupCommands = {QStringLiteral("cd ") + remote.path()};
        tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(profile));
        // The shell reported the folder before it draws its prompt: the user types once the
        // prompt shows.
        ASSERT_TRUE(waitFor([&] {
            const QString line = tab->controller()->visibleScreenText().trimmed().section(QLatin1Char('\n'), -1);
            return tab->session->currentDirectory() == remote.path()
                   && (line.endsWith(QLatin1Char('#')) || line.endsWith(QLatin1Char('$')));
        })) << tab->controller()->visibleScreenText().toStdString();
    }

    QString remotePath(const QString &name) const { return QDir(remote.path()).filePath(name); }
    QString localPath(const QString &name) const { return QDir(local.path()).filePath(name); }

    LoopbackSSHServers servers;
    QTemporaryDir remote;
    QTemporaryDir local;
    std::unique_ptr<HostedTab> tab;
};

// A download that fails at the far end (no file of that name there, a folder) types nothing
// into the shell there: no ZMODEM header of the local receiver reaches it as a command line,
// the tab says why, and the shell's next command is the one the user types.
TEST_F(ZModemSSHTransfer, AFailedDownloadTypesNothingIntoTheShell)
{
    HostedTab &tab = *this->tab;
    ASSERT_TRUE(QDir(remote.path()).mkdir(QStringLiteral("a folder")));

    for (const QString &name : {QStringLiteral("no such file.txt"), QStringLiteral("a folder")}) {
        SCOPED_TRACE(name.toStdString());
        const int promptsBefore = tab.prompts();
        tab.controller()->beginZModemDownload(name, localPath(QStringLiteral("saved")));
        ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
        EXPECT_EQ(*status(tab), notDone(Kind::download, name, L10n::string(QStringLiteral("file_transfer.error.remote_unreadable"))))
            << describe(tab).toStdString();
        ASSERT_TRUE(waitFor([&] { return tab.prompts() > promptsBefore; })) << describe(tab).toStdString();
    }
    const qsizetype blocksBefore = tab.session->commandBlocks().size();
    tab.type(QStringLiteral("echo after-$((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().contains(QStringLiteral("\nafter-42")); }))
        << describe(tab).toStdString();
    const QString screen = tab.view()->bufferText();
    EXPECT_FALSE(screen.contains(QStringLiteral("command not found"))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(QStringLiteral("B0100000023be50"))) << screen.toStdString();
    ASSERT_TRUE(waitFor([&] { return tab.session->commandBlocks().size() > blocksBefore; }));
    EXPECT_EQ(tab.session->commandBlocks().size(), blocksBefore + 1);
    EXPECT_EQ(tab.session->commandBlocks().last().command, QStringLiteral("echo after-$((6*7))"));
    EXPECT_FALSE(QFileInfo::exists(localPath(QStringLiteral("saved"))));
}

// A remote `sz` the user types asks where to save what it sends, as a typed `rz` asks for files:
// the files land in the chosen folder (a name taken there gets a number; the file standing
// there keeps its text), and the shell's record of the command ends when the remote tool has
// ended, never before. Ctrl-C ends a running one at both ends; a dismissed panel ends the
// remote tool too.
TEST_F(ZModemSSHTransfer, ATypedSzAsksWhereToSaveWhatItSends)
{
    HostedTab &tab = *this->tab;
    TestFiles::write(remotePath(QStringLiteral("a.txt")), "sent a\n");
    const QByteArray hash = writeRandomFile(remotePath(QStringLiteral("b c.bin")), 1'000'000);
    writeRandomFile(remotePath(QStringLiteral("big.bin")), 200'000'000);
    TestFiles::write(localPath(QStringLiteral("a.txt")), "the user's own\n");

    // Typed as the user types it; the panel asks for a folder.
    const auto typeSz = [&tab](const QString &arguments) {
        const int promptsBefore = tab.prompts();
        tab.type(QStringLiteral("sz ") + arguments);
        tab.press(Qt::Key_Return);
        QFileDialog *panel = waitForPanel(tab);
        EXPECT_TRUE(panel) << describe(tab).toStdString();
        if (panel) {
            EXPECT_EQ(panel->windowTitle(), L10n::string(QStringLiteral("file_transfer.download.folder_panel_title")));
            EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
        }
        // Asked, the command runs on.
        EXPECT_EQ(tab.prompts(), promptsBefore);
        return panel;
    };
    const auto choose = [](QFileDialog *panel, const QString &folder) {
        auto *nameField = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        QTest::keyClicks(nameField, folder);
        QTest::keyClick(nameField, Qt::Key_Return);
    };

    QFileDialog *panel = typeSz(QStringLiteral("a.txt 'b c.bin'"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(hasPhase(tab, Phase::checkingRemote));
    choose(panel, local.path());
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::completed(Kind::download)) << describe(tab).toStdString();
    EXPECT_EQ(TestFiles::read(localPath(QStringLiteral("a.txt"))), "the user's own\n");
    EXPECT_EQ(TestFiles::read(localPath(QStringLiteral("a.txt.1"))), "sent a\n");
    EXPECT_EQ(fileHash(localPath(QStringLiteral("b c.bin"))), hash);
    EXPECT_TRUE(tab.controller()->visibleScreenText().contains(L10n::format(
        QStringLiteral("file_transfer.download.saved_in"), QStringLiteral("a.txt.1, b c.bin"), local.path())))
        << describe(tab).toStdString();
    ASSERT_TRUE(waitFor([&] { return tab.session->commandBlocks().last().endedAt.has_value(); }));
    EXPECT_EQ(tab.session->commandBlocks().last().exitCode, 0);

    // A large one, cancelled with Ctrl-C while it runs: until the remote tool has ended, its
    // record says it runs.
    panel = typeSz(QStringLiteral("big.bin"));
    ASSERT_TRUE(panel);
    choose(panel, local.path());
    ASSERT_TRUE(waitForProgress(tab, 0.01)) << describe(tab).toStdString();
    const TerminalCommandBlock running = tab.session->commandBlocks().last();
    EXPECT_EQ(running.command, QStringLiteral("sz big.bin"));
    tab.press(Qt::Key_C, Qt::ControlModifier);
    const auto block = [&tab, id = running.id]() -> std::optional<TerminalCommandBlock> {
        for (const TerminalCommandBlock &candidate : tab.session->commandBlocks()) {
            if (candidate.id == id)
                return candidate;
        }
        return std::nullopt;
    };
    EXPECT_FALSE(block()->endedAt) << "the record ended at the key, before the remote tool";
    ASSERT_TRUE(waitForEnd(tab)) << describe(tab).toStdString();
    EXPECT_EQ(*status(tab), TerminalFileTransferStatus::failed(
                                Kind::download, L10n::string(QStringLiteral("file_transfer.error.cancelled"))));
    // The remote sz ended: its shell says so.
    ASSERT_TRUE(waitFor([&] { return block()->endedAt.has_value(); })) << describe(tab).toStdString();
    EXPECT_EQ(block()->completionSource, TerminalCommandCompletionSource::shellIntegration);
    EXPECT_FALSE(QFileInfo::exists(localPath(QStringLiteral("big.bin"))));

    // The panel dismissed: the remote sz is told to give up.
    panel = typeSz(QStringLiteral("a.txt"));
    ASSERT_TRUE(panel);
    const qsizetype blocks = tab.session->commandBlocks().size();
    panel->reject();
    ASSERT_TRUE(waitFor([&] { return hasPhase(tab, Phase::failed); })) << describe(tab).toStdString();
    EXPECT_EQ(status(tab)->reason, L10n::string(QStringLiteral("file_transfer.error.cancelled")));
    ASSERT_TRUE(waitFor([&] { return tab.session->commandBlocks().at(blocks - 1).endedAt.has_value(); }))
        << describe(tab).toStdString();
    tab.type(QStringLiteral("echo $((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().contains(QStringLiteral("\n42")); }))
        << describe(tab).toStdString();
    EXPECT_FALSE(QFileInfo::exists(localPath(QStringLiteral("a.txt.2"))));
}

// While a probe waits (the program at the prompt echoes it), the tab refuses a session tunnel.
TEST(ZModemTunnel, ATunnelIsRefusedWhileATransferIsUnderWay)
{
    if (!hasTools())
        GTEST_SKIP() << "lrzsz is not installed";
    HostedTab tab(localShell(QStringLiteral("bash")), QSize(720, 480),
                  [](const SessionTunnelConfiguration &, const QString &, SessionTunnelBridging::Callbacks) {
                      return std::unique_ptr<SessionTunnelBridging>();
                  });
    ASSERT_TRUE(tab.waitForPrompt());
    // The probe's command hangs: its `command` only sleeps.
    ASSERT_TRUE(tab.run(QStringLiteral("command() { sleep 60; }")));
    tab.controller()->beginZModemDownload(QStringLiteral("x"), QDir::temp().filePath(QStringLiteral("never")));
    ASSERT_TRUE(hasPhase(tab, Phase::checkingRemote));
    const SessionTunnelConfiguration configuration{QStringLiteral("db"), QStringLiteral("db.internal"), 5432, 15432};
    EXPECT_EQ(tab.controller()->startSessionTunnel(configuration), SessionTunnelStartError::fileTransferActive);
    // Ctrl-C once the probe's command holds the terminal: bash takes an interrupt that comes
    // while it is still starting the command as its own, and the command then runs its course.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String("sleep"); }, 60000));
    tab.press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(status(tab)->phase, Phase::failed);
    ASSERT_TRUE(tab.waitForPrompt());
}

}  // namespace

// ZMODEM transfers as a person makes them in the whole application: the sidebar's File Transfer
// section with its panels answered by keys, the real lrzsz at both ends (the "remote" side is
// the tab's own bash, or a bash behind ssh to a loopback sshd), and a command typed after each
// transfer whose output is read back from the screen.
#include "LiveTab.h"
#include "LoopbackSSHServer.h"
#include "WholeAppTeardown.h"

#include "app/views/ContentView.h"
#include "app/views/SidebarView.h"
#include "app/views/TidewellApp.h"
#include "host/TerminalZModemSupport.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "session/TerminalTypingRefusal.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/FileTransferRemotePathAlert.h"
#include "sidebar/views/FileTransferSection.h"
#include "sidebar/views/SidebarSectionHeader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

namespace FileTransferLiveTestCases {

constexpr int patience = 120000;

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patience); }

using L10n::text;

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A file of random bytes (every byte value, ZMODEM's control bytes among them); its SHA-256.
QByteArray writeRandomFile(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QRandomGenerator generator{seed};
    QByteArray block((size + 3) / 4 * 4, Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    file.write(block.constData(), size);
    file.close();
    return fileHash(path);
}

bool hasTools() { return QFile::exists(QStringLiteral("/usr/bin/sz")) && QFile::exists(QStringLiteral("/usr/bin/rz")); }

// The application in the test's temporary home with its File Transfer section open.
class FileTransferLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasTools())
            GTEST_SKIP() << "lrzsz is not installed";
        ASSERT_TRUE(remote.isValid() && local.isValid());
        defaults.setString("app.updateFeedBaseURL", "");
        app = std::make_unique<TidewellApp>(defaults, QString());
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        section = app->contentView()->sidebar()->fileTransferSection();
        QTest::mouseClick(section->header(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return section->isExpanded() && !section->isAnimating(); }));
    }

    void TearDown() override { endWholeApp(app); }

    TerminalWorkspace &workspace() const { return app->contentView()->workspace(); }
    FileTransferControls *controls() const { return section->controls(); }

    // Clicks into the tab's terminal and types a line and Return there.
    static void typeInTab(TerminalSession *tab, const QString &line)
    {
        FocusableTerminalView *view = terminalOf(tab);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        for (const QChar c : line)
            QTest::keyClicks(view, QString(c));
        QTest::keyClick(view, Qt::Key_Return);
    }

    // The screen has a line that reads exactly `text`.
    static bool showsLine(TerminalSession *tab, const QString &text)
    {
        const QStringList lines = screenOf(tab).split(QLatin1Char('\n'));
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.trimmed() == text; });
    }

    // Types the command and waits for its output line and the shell back at its prompt.
    static ::testing::AssertionResult echoes(TerminalSession *tab, const QString &word)
    {
        typeInTab(tab, QStringLiteral("echo ") + word);
        if (waitFor([&] { return showsLine(tab, word) && hasEnded(tab, QStringLiteral("echo ") + word); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no " << word.toStdString() << " on the screen:\n"
                                             << screenOf(tab).toStdString();
    }

    static bool hasEnded(TerminalSession *tab, const QString &command)
    {
        for (const TerminalCommandBlock &block : tab->commandBlocks())
            if (block.command == command && block.endedAt && block.exitCode == 0)
                return true;
        return false;
    }

    template <typename Prompt>
    Prompt *waitForPrompt()
    {
        Prompt *prompt = nullptr;
        const bool shown = waitFor([&] {
            prompt = controls() ? qobject_cast<Prompt *>(controls()->openPrompt()) : nullptr;
            return prompt && prompt->isVisible();
        });
        return shown ? prompt : nullptr;
    }

    // File Transfer > Download: the save panel gets the destination, the alert the remote path.
    ::testing::AssertionResult chooseDownload(const QString &remotePath, const QString &destination)
    {
        QTest::mouseClick(controls()->downloadButton(), Qt::LeftButton);
        QFileDialog *panel = waitForPrompt<QFileDialog>();
        if (!panel)
            return ::testing::AssertionFailure() << "no save panel";
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Set whole: the panel completes names while they are typed a key at a time.
        name->setText(destination);
        QTest::keyClick(name, Qt::Key_Return);
        auto *alert = waitForPrompt<FileTransferRemotePathAlert>();
        if (!alert)
            return ::testing::AssertionFailure() << "no remote path alert";
        alert->pathField()->setFocus();
        QTest::keyClicks(alert->pathField(), remotePath);
        QTest::keyClick(alert->pathField(), Qt::Key_Return);
        return waitFor([&] { return !controls()->openPrompt(); }) ? ::testing::AssertionSuccess()
                                                                  : ::testing::AssertionFailure() << "the alert stayed";
    }

    // File Transfer > Upload with the panel's name field.
    ::testing::AssertionResult chooseUpload(const QString &file)
    {
        QTest::mouseClick(controls()->uploadButton(), Qt::LeftButton);
        QFileDialog *panel = waitForPrompt<QFileDialog>();
        if (!panel)
            return ::testing::AssertionFailure() << "no open panel";
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
        return waitFor([&] { return !controls()->openPrompt(); }) ? ::testing::AssertionSuccess()
                                                                  : ::testing::AssertionFailure() << "the panel stayed";
    }

    static std::optional<TerminalFileTransferStatus> statusOf(TerminalSession *tab) { return tab->fileTransferStatus(); }

    static ::testing::AssertionResult endsWith(TerminalSession *tab, const TerminalFileTransferStatus &expected)
    {
        const bool ended = waitFor([&] {
            return statusOf(tab) && !statusOf(tab)->isInProgress() && !hostOf(tab)->zmodem()->isTransferActive();
        });
        if (ended && statusOf(tab) == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (statusOf(tab) ? statusOf(tab)->displayText().toStdString() : "no status")
                                             << "\n--- screen ---\n" << screenOf(tab).toStdString();
    }

    // The prompt stands after the last outcome line the transfer wrote.
    static bool promptFollows(TerminalSession *tab, const QString &outcome)
    {
        const QString screen = screenOf(tab);
        const qsizetype at = screen.lastIndexOf(outcome);
        return at >= 0 && screen.indexOf(prompt.trimmed(), at) > at;
    }

    // Rounds of a download and an upload, each followed by a typed command.
    void transferInRounds(TerminalSession *tab, int rounds)
    {
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(round);
            // Sizes from a few bytes to some hundred kilobytes, so the end of a session meets
            // many kinds of chunk boundary.
            const qint64 size = round == 1 ? 3 : 40'000 * round + 997 * round;
            const QString name = QStringLiteral("down-%1.bin").arg(round);
            const QByteArray hash = writeRandomFile(QDir(remote.path()).filePath(name), size, quint32(round));
            const QString saved = QDir(local.path()).filePath(QStringLiteral("saved-%1.bin").arg(round));
            ASSERT_TRUE(chooseDownload(name, saved));
            ASSERT_TRUE(endsWith(tab, TerminalFileTransferStatus::completed(TerminalFileTransferKind::download)));
            EXPECT_EQ(fileHash(saved), hash);
            ASSERT_TRUE(waitFor([&] { return promptFollows(tab, text("file_transfer.download.completed")); }))
                << screenOf(tab).toStdString();
            ASSERT_TRUE(echoes(tab, QStringLiteral("ok-down-%1").arg(round)));

            const QString upload = QDir(local.path()).filePath(QStringLiteral("up-%1.bin").arg(round));
            const QByteArray uploadHash = writeRandomFile(upload, size + 7, quint32(100 + round));
            ASSERT_TRUE(chooseUpload(upload));
            ASSERT_TRUE(endsWith(tab, TerminalFileTransferStatus::completed(TerminalFileTransferKind::upload)));
            EXPECT_EQ(fileHash(QDir(remote.path()).filePath(QStringLiteral("up-%1.bin").arg(round))), uploadHash);
            ASSERT_TRUE(waitFor([&] { return promptFollows(tab, text("file_transfer.upload.completed")); }))
                << screenOf(tab).toStdString();
            ASSERT_TRUE(echoes(tab, QStringLiteral("ok-up-%1").arg(round)));
        }
        // Nothing of the transfers reached the shell as a command of its own.
        for (const TerminalCommandBlock &block : tab->commandBlocks())
            EXPECT_FALSE(block.command.contains(QLatin1String("**")) || block.command.contains(QChar(0x18)))
                << block.command.toStdString();
        EXPECT_FALSE(hostOf(tab)->historyText().contains(QLatin1String("command not found")))
            << hostOf(tab)->historyText().toStdString();
    }

    // The shell's prompt, set so the test can find it on the screen.
    static inline const QString prompt = QStringLiteral("tw> ");

    // Readies a bash at its prompt: its own prompt text, the remote folder as working folder.
    ::testing::AssertionResult prepareShell(TerminalSession *tab)
    {
        typeInTab(tab, QStringLiteral("PS1='%1'; cd %2").arg(prompt, remote.path()));
        if (waitFor([&] { return tab->currentDirectory() == remote.path() && atPrompt(tab); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << screenOf(tab).toStdString();
    }

    QTemporaryDir remote;
    QTemporaryDir local;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    std::unique_ptr<TidewellApp> app;
    FileTransferSection *section = nullptr;
};

TEST_F(FileTransferLiveTest, TenDownloadsAndUploadsInALocalTabLeaveTheShellClean)
{
    TerminalSession *tab = workspace().tabs().value(0);
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
    ASSERT_TRUE(prepareShell(tab));
    transferInRounds(tab, 10);
}

// Each transfer through ssh takes some seconds to start: fewer rounds keep the test in its time.
TEST_F(FileTransferLiveTest, DownloadsAndUploadsThroughSSHLeaveTheRemoteShellClean)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    // The tab itself is what the transfers need; how it is opened is the SSH section's test.
    TerminalSession *tab = workspace().openTab(servers.profile(port));
    // The remote shell is up once its integration has reported where it is.
    ASSERT_TRUE(waitFor([&] { return tab->currentDirectory().has_value() && hostOf(tab) && !hostOf(tab)->isTypingStartupText(); }))
        << screenOf(tab).toStdString();
    ASSERT_TRUE(prepareShell(tab));
    transferInRounds(tab, 4);
}

// The shell may still be writing when a transfer is chosen: here its prompt hook has sent the
// first half of a title and waits before the rest. The rest reaches the screen whole, not the
// transfer's probe: the title is the one the shell set, and the screen goes on showing text.
TEST_F(FileTransferLiveTest, OutputTheShellIsStillWritingReachesTheScreenWhole)
{
    TerminalSession *tab = workspace().tabs().value(0);
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
    ASSERT_TRUE(prepareShell(tab));
    const QDir folder(remote.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("gate"))).constData(), 0600), 0);
    // Armed by a file, for one prompt: "held" shows the first half has been written.
    const QString hook = QStringLiteral("PROMPT_COMMAND=\"$PROMPT_COMMAND;[ -e arm ] && { rm arm; printf 'he\\154d\\e]2;half'; "
                                        "read -r _ < gate; printf -- '-title\\a'; }\"");
    typeInTab(tab, hook);
    ASSERT_TRUE(waitFor([&] { return hasEnded(tab, hook) && atPrompt(tab); })) << screenOf(tab).toStdString();
    const QByteArray hash = writeRandomFile(folder.filePath(QStringLiteral("data.bin")), 5000, 7);
    TestFiles::write(folder.filePath(QStringLiteral("arm")), "");
    typeInTab(tab, QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&] { return screenOf(tab).contains(QLatin1String("held")); })) << screenOf(tab).toStdString();

    const QString saved = QDir(local.path()).filePath(QStringLiteral("saved.bin"));
    ASSERT_TRUE(chooseDownload(QStringLiteral("data.bin"), saved));
    QFile gate(folder.filePath(QStringLiteral("gate")));
    ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    gate.write("go\n");
    gate.close();
    ASSERT_TRUE(endsWith(tab, TerminalFileTransferStatus::completed(TerminalFileTransferKind::download)));
    EXPECT_EQ(fileHash(saved), hash);
    ASSERT_TRUE(waitFor([&] { return promptFollows(tab, text("file_transfer.download.completed")); }))
        << screenOf(tab).toStdString();
    EXPECT_EQ(tab->title(), QStringLiteral("half-title"));
    ASSERT_TRUE(echoes(tab, QStringLiteral("ok-after-title")));
}

// A program reading the terminal gets nothing typed into it: the download is refused, naming
// the file and saying why, and what the user types next is all the program receives.
TEST_F(FileTransferLiveTest, NothingIsTypedIntoAProgramThatHoldsTheTerminal)
{
    TerminalSession *tab = workspace().tabs().value(0);
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
    ASSERT_TRUE(prepareShell(tab));
    TestFiles::write(QDir(remote.path()).filePath(QStringLiteral("data.bin")), "data");
    typeInTab(tab, QStringLiteral("cat > sink.txt"));
    ASSERT_TRUE(waitFor([&] { return terminalOf(tab)->pseudoTerminal().foregroundProcessName() == QLatin1String("cat"); }));

    for (const QString &kind : {QStringLiteral("download"), QStringLiteral("upload")}) {
        if (kind == QLatin1String("download")) {
            ASSERT_TRUE(chooseDownload(QStringLiteral("data.bin"), QDir(local.path()).filePath(QStringLiteral("x"))));
            EXPECT_EQ(statusOf(tab), TerminalFileTransferStatus::failed(
                                         TerminalFileTransferKind::download,
                                         L10n::format(QStringLiteral("file_transfer.error.download_not_done"), "data.bin",
                                                      localizedDescription(TerminalTypingRefusal::commandRunning))));
        } else {
            const QString file = QDir(local.path()).filePath(QStringLiteral("mine.txt"));
            TestFiles::write(file, "mine");
            ASSERT_TRUE(chooseUpload(file));
            EXPECT_EQ(statusOf(tab), TerminalFileTransferStatus::failed(
                                         TerminalFileTransferKind::upload,
                                         L10n::format(QStringLiteral("file_transfer.error.upload_not_done"), "mine.txt",
                                                      localizedDescription(TerminalTypingRefusal::commandRunning))));
        }
        // Shown in the section, as the user reads it.
        EXPECT_EQ(controls()->statusLine()->text(), statusOf(tab)->displayText());
    }
    typeInTab(tab, QStringLiteral("typed by hand"));
    QTest::keyClick(terminalOf(tab), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
    EXPECT_EQ(TestFiles::read(QDir(remote.path()).filePath(QStringLiteral("sink.txt"))), "typed by hand\n");
    ASSERT_TRUE(echoes(tab, QStringLiteral("ok-after-cat")));
}

// A sender that names its file with a path: the local rz keeps to its folder and refuses the
// name, and the status names the file and says so in words. Nothing is written outside.
TEST_F(FileTransferLiveTest, ARefusedRemoteNameIsNamedAndExplained)
{
    TerminalSession *tab = workspace().tabs().value(0);
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
    ASSERT_TRUE(prepareShell(tab));
    QDir(remote.path()).mkpath(QStringLiteral("data"));
    QDir(remote.path()).mkpath(QStringLiteral("inner"));
    TestFiles::write(QDir(remote.path()).filePath(QStringLiteral("data/x")), "remote data");
    // This remote's sz sends whole paths.
    typeInTab(tab, QStringLiteral("sz() { command sz -f \"$@\"; }; cd inner"));
    ASSERT_TRUE(waitFor([&] { return tab->currentDirectory() == QDir(remote.path()).filePath(QStringLiteral("inner")); }));
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));

    const QString absolute = QDir(remote.path()).filePath(QStringLiteral("data/x"));
    for (const QString &remotePath : {QStringLiteral("../data/x"), absolute}) {
        SCOPED_TRACE(remotePath.toStdString());
        const QString destination = QDir(local.path()).filePath(QStringLiteral("x"));
        ASSERT_TRUE(chooseDownload(remotePath, destination));
        ASSERT_TRUE(endsWith(
            tab, TerminalFileTransferStatus::failed(
                     TerminalFileTransferKind::download,
                     L10n::format(QStringLiteral("file_transfer.error.download_not_done"), remotePath,
                                  text("file_transfer.error.unsafe_remote_name")))));
        EXPECT_FALSE(QFile::exists(destination));
        ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
        ASSERT_TRUE(echoes(tab, QStringLiteral("ok-refused")));
    }
    EXPECT_EQ(TestFiles::read(absolute), "remote data");
    EXPECT_EQ(QDir(remote.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("data"), QStringLiteral("inner")}));
}

}  // namespace FileTransferLiveTestCases

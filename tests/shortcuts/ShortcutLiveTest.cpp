// Recording and playback with the real host: bash on a pseudo-terminal in an offscreen
// window, typed into with real key events.

#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutStore.h"

#include "HostedTab.h"
#include "ShortcutTestSupport.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <csignal>

namespace {

const QString readPassword = QStringLiteral("read-s-secret-42");
const QString sudoPassword = QStringLiteral("sudo-style-secret-7");

::testing::AssertionResult screenShows(HostedTab &tab, const QString &text)
{
    if (waitFor([&] { return tab.controller()->visibleScreenText().contains(text); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen reads:\n" << tab.controller()->visibleScreenText().toStdString();
}

// The state letter of a process as /proc shows it ('T' when stopped).
char processState(pid_t process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ...": the name may hold blanks, so read after its ")".
    const QByteArray text = stat.readAll();
    const qsizetype at = text.lastIndexOf(')') + 2;
    return at > 1 && at < text.size() ? text.at(at) : char(0);
}

class ShortcutLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TidewellKeychain::installInMemoryStore();
        TestFiles::write(expectedFile, sudoPassword.toUtf8());
    }
    void TearDown() override { TidewellKeychain::uninstallInMemoryStore(); }

    // Records: a `read -s` prompt, then a sudo-style prompt of the fixture script.
    TerminalShortcut record(HostedTab &tab)
    {
        EXPECT_TRUE(tab.waitForPrompt());
        tab.session->startShortcutRecording();
        tab.type(QStringLiteral("read -rs -p 'Password: ' pw; echo \"len=${#pw}\""));
        tab.press(Qt::Key_Return);
        EXPECT_TRUE(screenShows(tab, "Password:"));
        // As a person does, once the prompt has turned echo off (keys typed before that are
        // shown by the terminal itself).
        EXPECT_TRUE(waitFor([&] { return tab.controller()->isAwaitingSecretInput(); }));
        tab.type(readPassword);
        tab.press(Qt::Key_Return);
        EXPECT_TRUE(screenShows(tab, QStringLiteral("len=%1").arg(readPassword.size())));
        EXPECT_TRUE(tab.waitForPrompt());
        tab.type(TestEnvironment::sourcePath("tests/shortcuts/fixtures/fake-sudo") + " " + expectedFile);
        tab.press(Qt::Key_Return);
        EXPECT_TRUE(screenShows(tab, "[sudo] password for"));
        EXPECT_TRUE(waitFor([&] { return tab.controller()->isAwaitingSecretInput(); }));
        tab.type(sudoPassword);
        tab.press(Qt::Key_Return);
        EXPECT_TRUE(screenShows(tab, "AUTH-OK"));
        EXPECT_TRUE(tab.waitForPrompt());
        const std::optional<TerminalShortcut> shortcut = tab.session->finishShortcutRecording(QStringLiteral("live"));
        EXPECT_TRUE(shortcut);
        return shortcut.value_or(TerminalShortcut());
    }

    QString expectedFile = TestEnvironment::home() + "/expected-sudo-password";
    ShortcutFolder folder;
    LogCapture log;
};

TEST_F(ShortcutLiveTest, PasswordsTypedAtPromptsAreRecordedApartAndPlayedOnlyWhereTheyBelong)
{
    const TerminalLaunchConfiguration bash = localShell(QStringLiteral("bash"));
    TerminalShortcut recorded;
    {
        HostedTab recording(bash);
        recorded = record(recording);
    }
    QList<QByteArray> secrets;
    for (const TerminalShortcutEvent &event : recorded.events) {
        if (event.requiresEchoOff)
            secrets.append(event.transientProtectedBytes);
        else
            EXPECT_FALSE(event.bytes.contains("secret")) << event.bytes.constData();
    }
    EXPECT_EQ(secrets, (QList<QByteArray>{readPassword.toUtf8() + "\r", sudoPassword.toUtf8() + "\r"}));
    EXPECT_TRUE(recorded.hasProtectedInput);

    ASSERT_TRUE(TerminalShortcutStore::save({recorded}));
    for (const QString &secret : {readPassword, sudoPassword}) {
        EXPECT_FALSE(folder.allBytes().contains(secret.toUtf8())) << "in the data folder: " << secret.toStdString();
        EXPECT_FALSE(log.contains(secret)) << "in the log: " << secret.toStdString();
    }
    const TerminalShortcut stored = TerminalShortcutStore::load().shortcuts.value(0);
    ASSERT_EQ(stored.id, recorded.id);

    // A tab of the same profile and user: both passwords reach their prompts.
    {
        HostedTab matching(bash);
        ASSERT_TRUE(matching.waitForPrompt());
        ASSERT_TRUE(matching.session->playShortcut(stored));
        EXPECT_TRUE(screenShows(matching, QStringLiteral("len=%1").arg(readPassword.size())));
        EXPECT_TRUE(screenShows(matching, "AUTH-OK"));
        ASSERT_TRUE(waitFor([&] { return !matching.session->isPlayingShortcut(); }));
    }

    // A tab of another profile: the playback stops before the first password and says so.
    HostedTab other(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(other.waitForPrompt());
    QSignalSpy failed(other.session.get(), &TerminalSession::shortcutPlaybackFailed);
    ASSERT_TRUE(other.session->playShortcut(stored));
    ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }));
    EXPECT_FALSE(other.session->isPlayingShortcut());
    const QString message = failed.first().first().toString();
    EXPECT_TRUE(screenShows(other, message.left(30)));
    EXPECT_FALSE(other.controller()->visibleScreenText().contains(QStringLiteral("len=%1").arg(readPassword.size())));
    EXPECT_FALSE(log.contains(readPassword));
}

// A local shell's line editor holds the terminal raw and silent while a command line is typed,
// and the line may end like a password prompt: a password played then would be typed onto the
// command line in the clear, or read later by a prompt whose line ending it never ends.
TEST_F(ShortcutLiveTest, APasswordIsNotPlayedOntoACommandLineThatEndsLikeAPrompt)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    tab.type(QStringLiteral("echo 'Password: "));
    ASSERT_TRUE(screenShows(tab, QStringLiteral("echo 'Password:")));
    TerminalShortcut shortcut = recordedWithPassword(readPassword.toUtf8());
    shortcut.events.removeFirst();
    shortcut.executionContext = tab.session->executionContext();
    QSignalSpy failed(tab.session.get(), &TerminalSession::shortcutPlaybackFailed);
    ASSERT_TRUE(tab.session->playShortcut(shortcut));
    ASSERT_TRUE(waitFor([&] { return !tab.session->isPlayingShortcut(); }));
    EXPECT_EQ(failed.size(), 1);
    tab.type(QStringLiteral("done'"));
    tab.press(Qt::Key_Return);
    EXPECT_TRUE(screenShows(tab, QStringLiteral("Password: done")));
    EXPECT_TRUE(tab.waitForPrompt());
    EXPECT_FALSE(tab.controller()->visibleScreenText().contains(readPassword));
}

// A password typed ahead, before the shell has taken the command line that asks for it: the
// keys reach the terminal while zsh's line editor holds it without echo, so mostly nothing
// shows them, and the prompt reads them later. They are recorded as protected all the same.
// (The line editors of bash and fish read such keys themselves, as their next command line,
// and show it.)
TEST_F(ShortcutLiveTest, APasswordTypedAheadOfItsPromptIsRecordedProtected)
{
    HostedTab tab(localShell(QStringLiteral("zsh")));
    ASSERT_TRUE(tab.waitForPrompt());
    tab.session->startShortcutRecording();
    // The shell stands still while the keys arrive, as on a machine too busy to run it.
    const auto shell = static_cast<pid_t>(tab.pty().processId());
    ASSERT_EQ(::kill(shell, SIGSTOP), 0);
    ASSERT_TRUE(waitFor([&] { return processState(shell) == 'T'; }));
    tab.type(TestEnvironment::sourcePath("tests/shortcuts/fixtures/fake-sudo") + " " + expectedFile);
    tab.press(Qt::Key_Return);
    tab.type(sudoPassword);
    tab.press(Qt::Key_Return);
    ASSERT_EQ(::kill(shell, SIGCONT), 0);
    EXPECT_TRUE(screenShows(tab, "AUTH-OK"));
    EXPECT_TRUE(tab.waitForPrompt());
    const std::optional<TerminalShortcut> recorded = tab.session->finishShortcutRecording(QStringLiteral("typed ahead"));
    ASSERT_TRUE(recorded);
    QList<QByteArray> secrets;
    for (const TerminalShortcutEvent &event : recorded->events) {
        if (event.requiresEchoOff)
            secrets.append(event.transientProtectedBytes);
        else
            EXPECT_FALSE(event.bytes.contains("secret")) << event.bytes.constData();
    }
    EXPECT_EQ(secrets, QList<QByteArray>{sudoPassword.toUtf8() + "\r"});
}

}  // namespace

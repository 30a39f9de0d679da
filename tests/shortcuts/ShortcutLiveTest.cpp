// Recording and playback with the real host: bash on a pseudo-terminal in an offscreen
// window, typed into with real key events.

#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutStore.h"

#include "HostedTab.h"
#include "LoopbackSSHServer.h"
#include "SafetyQuestionAnswerer.h"
#include "ShortcutTestSupport.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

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

// An ssh tab: the local terminal stays raw, so a password prompt is read from the screen.
// The remote integration reads bash and zsh.
class ShortcutSSHTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const passwd *entry = getpwuid(getuid());
        const QString shell = entry ? QFileInfo(QString::fromLocal8Bit(entry->pw_shell)).fileName() : QString();
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        if (shell != QLatin1String("bash") && shell != QLatin1String("zsh"))
            GTEST_SKIP() << "the remote integration speaks to bash and zsh";
        TidewellKeychain::installInMemoryStore();
        answers.accept = true;
        port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
        tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(servers.profile(port)), QSize(1000, 480));
        // Once the remote shell has said where it is, the tab's context is the recorded one;
        // the steps are played once its prompt shows (the shell reports where it is once
        // loaded, and again at its prompt), as a user starts a shortcut.
        ASSERT_TRUE(waitFor([&] {
            return tab->prompts() > 1
                   && !tab->controller()->visibleScreenText().trimmed().section(QLatin1Char('\n'), -1).isEmpty();
        })) << tab->controller()->visibleScreenText().toStdString();
    }
    void TearDown() override { TidewellKeychain::uninstallInMemoryStore(); }

    // Types `command`, then the password at the prompt it brings, then Ctrl-C, as recorded in
    // this tab.
    TerminalShortcut recordedHere(const QString &command) const
    {
        TerminalShortcut shortcut = recordedWithPassword(password);
        shortcut.events.first().bytes = command.toUtf8() + "\r";
        shortcut.events.append(TerminalShortcutEvent(QUuid::createUuid(), 300, "\x03", false, std::nullopt, {}));
        shortcut.executionContext = tab->session->executionContext();
        return shortcut.normalized();
    }

    // Nothing of the password is anywhere the tab's text goes: the screen, the history, the
    // published state of the tab (its blocks, their diagnostics).
    void expectPasswordNowhere() const
    {
        EXPECT_FALSE(tab->controller()->visibleScreenText().contains(QString::fromUtf8(password)))
            << tab->controller()->visibleScreenText().toStdString();
        const QByteArray state = QJsonDocument(tab->controller()->toolTabSnapshot(1, true, 100000).toJson()).toJson();
        EXPECT_FALSE(state.contains(password)) << state.constData();
        for (const TerminalCommandBlock &block : tab->session->commandBlocks())
            EXPECT_FALSE(block.command.contains(QString::fromUtf8(password))) << block.command.toStdString();
    }

    // The playback stopped at the password, saying it saw no password prompt, and nothing of
    // the password went anywhere. Then back to the shell, margins gone, for the next case.
    void expectStoppedWithoutAPrompt(const QSignalSpy &failed) const
    {
        ASSERT_TRUE(waitFor([&] { return !tab->session->isPlayingShortcut(); }));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("password prompt")))
            << failed.first().first().toString().toStdString();
        expectPasswordNowhere();
        tab->controller()->sendInput("\x03");
        tab->controller()->sendInput("printf '\\033[?69l\\033c'; clear\r");
        ASSERT_TRUE(waitFor([&] { return !tab->controller()->visibleScreenText().contains(QStringLiteral("GET")); }));
    }

    static void append(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }

    const QByteArray password = "h10-sudo-Secret-91";
    ShortcutFolder folder;
    // A shortcut started while the shell runs a command asks first whether to type it; the
    // user here says yes (what is checked is where its password goes).
    SafetyQuestionAnswerer answers;
    LoopbackSSHServers servers;
    quint16 port = 0;
    std::unique_ptr<HostedTab> tab;
    QTemporaryDir logs;
};

// The recorded password goes to a real prompt over ssh ...
TEST_F(ShortcutSSHTest, APasswordReachesThePromptThatAnswersTheStepBefore)
{
    const QString expected = logs.filePath(QStringLiteral("expected"));
    TestFiles::write(expected, password);
    QSignalSpy failed(tab->session.get(), &TerminalSession::shortcutPlaybackFailed);
    ASSERT_TRUE(tab->session->playShortcut(
        recordedHere(TestEnvironment::sourcePath("tests/shortcuts/fixtures/fake-sudo") + " " + expected)));
    EXPECT_TRUE(screenShows(*tab, "AUTH-OK"));
    ASSERT_TRUE(waitFor([&] { return !tab->session->isPlayingShortcut(); }));
    EXPECT_TRUE(failed.isEmpty()) << failed.value(0).value(0).toString().toStdString();
    expectPasswordNowhere();
}

// ... also where the step was typed before the shell drew its prompt: the terminal echoes the
// line while the command before still runs, and the shell shows it again after its prompt. A
// step recorded key by key, so that only its last key ends the line, the same.
TEST_F(ShortcutSSHTest, APasswordReachesThePromptOfAStepTypedBeforeTheShellsPrompt)
{
    const QString expected = logs.filePath(QStringLiteral("expected"));
    TestFiles::write(expected, password);
    const QString command = TestEnvironment::sourcePath("tests/shortcuts/fixtures/fake-sudo") + " " + expected;
    const auto keyByKey = [](TerminalShortcut shortcut) {
        const QByteArray line = shortcut.events.takeFirst().bytes;
        for (qsizetype at = line.size() - 1; at >= 0; --at)
            shortcut.events.prepend(TerminalShortcutEvent(QUuid::createUuid(), 15, line.mid(at, 1), false, std::nullopt, {}));
        return shortcut;
    };
    struct Case {
        const char *name;
        bool keyByKey;
    };
    for (const Case &row : {Case{"typed at once", false}, Case{"typed key by key", true}}) {
        SCOPED_TRACE(row.name);
        // Busy until a whole line waits to be read (the step's, with its line end): only then
        // does the shell draw its prompt.
        const QString busy = QStringLiteral("busy-%1").arg(row.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        tab->controller()->sendInput(
            QStringLiteral("echo '%1'; bash -c 'until read -t 0; do sleep 0.05; done'\r").arg(busy).toUtf8());
        ASSERT_TRUE(screenShows(*tab, "\n" + busy));
        QSignalSpy failed(tab->session.get(), &TerminalSession::shortcutPlaybackFailed);
        // The program ends by itself: no Ctrl-C after the password.
        TerminalShortcut shortcut = recordedHere(command);
        shortcut.events.removeLast();
        ASSERT_TRUE(tab->session->playShortcut(row.keyByKey ? keyByKey(shortcut) : shortcut));
        EXPECT_TRUE(screenShows(*tab, "AUTH-OK"));
        ASSERT_TRUE(waitFor([&] { return !tab->session->isPlayingShortcut(); }));
        EXPECT_TRUE(failed.isEmpty()) << failed.value(0).value(0).toString().toStdString();
        expectPasswordNowhere();
        tab->controller()->sendInput("clear\r");
        ASSERT_TRUE(waitFor([&] { return !tab->controller()->visibleScreenText().contains(busy); }))
            << tab->controller()->visibleScreenText().toStdString();
    }
}

// ... and never to a program that only shows text like one: a followed log that gets a line
// ending in "Password: " after the log was shown (the program answered the step before with
// other text), or a log that set left and right margins beside text like a prompt, so every
// line the program writes starts after it.
TEST_F(ShortcutSSHTest, APasswordIsNotTypedWhereOutputOnlyLooksLikeAPrompt)
{
    const QString log = logs.filePath(QStringLiteral("app.log"));
    struct Case {
        const char *name;
        QByteArray logText;
        QByteArray appended;
    };
    QByteArray margins = "GET / from 10.0.0.7\n\x1b[?69h";
    for (int row = 1; row <= 20; ++row)
        margins += "\x1b[" + QByteArray::number(row) + ";1HPassword: ";
    margins += "\x1b[11;200s\x1b[20;11HGET /health from 10.0.0.8\n";
    for (const Case &row : {Case{"appended line", "GET / from 10.0.0.7\nGET /health from 10.0.0.8\n",
                                 "GET /login from 10.0.0.9 Password: "},
                            Case{"margins", margins, "GET /status from 10.0.0.9\n"}}) {
        SCOPED_TRACE(row.name);
        TestFiles::write(log, row.logText);
        QSignalSpy failed(tab->session.get(), &TerminalSession::shortcutPlaybackFailed);
        ASSERT_TRUE(tab->session->playShortcut(recordedHere(QStringLiteral("tail -f ") + log)));
        ASSERT_TRUE(screenShows(*tab, QStringLiteral("GET /health from 10.0.0.8")));
        // It gives up once the answer stands, well before its wait for a prompt would end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tab->session->isPlayingShortcut(); },
                                    TerminalSession::passwordPromptWaitMilliseconds / 2));
        ASSERT_NO_FATAL_FAILURE(append(log, row.appended));
        ASSERT_TRUE(screenShows(*tab, QString::fromUtf8(row.appended).trimmed()));
        ASSERT_NO_FATAL_FAILURE(expectStoppedWithoutAPrompt(failed));
    }
}

// ... nor into a followed log whose newest line reads like a prompt, whether it is the last line
// of the log, shown at once without a line break, or a line appended while the shortcut pauses
// before the password: the program wrote the log's other lines first, so it asked for nothing.
TEST_F(ShortcutSSHTest, APasswordIsNotTypedIntoAFollowedLog)
{
    const QString log = logs.filePath(QStringLiteral("app.log"));
    const QByteArray lines = "GET / from 10.0.0.7\nGET /health from 10.0.0.8\n";
    const QByteArray lookalike = "GET /login from 10.0.0.9 Password: ";
    struct Case {
        const char *name;
        QByteArray logText;
        QByteArray appended;
        // The pause before the password, as recorded.
        qint64 pause;
    };
    for (const Case &row : {Case{"last line without a line break", lines + lookalike, {}, 900},
                            Case{"line appended during the pause", lines, lookalike, 5000}}) {
        SCOPED_TRACE(row.name);
        TestFiles::write(log, row.logText);
        QSignalSpy failed(tab->session.get(), &TerminalSession::shortcutPlaybackFailed);
        TerminalShortcut shortcut = recordedHere(QStringLiteral("tail -f ") + log);
        shortcut.events[1].delayMilliseconds = row.pause;
        ASSERT_TRUE(tab->session->playShortcut(shortcut));
        ASSERT_TRUE(screenShows(*tab, QStringLiteral("GET /health from 10.0.0.8")));
        ASSERT_NO_FATAL_FAILURE(append(log, row.appended));
        ASSERT_TRUE(screenShows(*tab, QString::fromUtf8(lookalike).trimmed()));
        ASSERT_NO_FATAL_FAILURE(expectStoppedWithoutAPrompt(failed));
    }
}

// A prompt written in pieces gets the password only once it is whole, its blank included, and
// the output has been quiet for a moment (a program turns its echo off around its prompt, and
// through ssh that cannot be seen). The program here reads early keys while it still echoes
// them, and says so.
TEST_F(ShortcutSSHTest, APasswordWaitsForThePromptsTrailingBlank)
{
    const QString program = logs.filePath(QStringLiteral("slow-prompt"));
    TestFiles::write(program, "printf 'Password:'\n"
                              "if read -r -t 2 early; then echo \"EARLY ${#early}\"; fi\n"
                              "stty -echo\n"
                              "printf ' '\n"
                              "read -r answer\n"
                              "stty echo\n"
                              "echo\n"
                              "echo \"GOT ${#answer}\"\n");
    QSignalSpy failed(tab->session.get(), &TerminalSession::shortcutPlaybackFailed);
    ASSERT_TRUE(tab->session->playShortcut(recordedHere(QStringLiteral("bash ") + program)));
    EXPECT_TRUE(screenShows(*tab, QStringLiteral("GOT %1").arg(password.size())));
    ASSERT_TRUE(waitFor([&] { return !tab->session->isPlayingShortcut(); }));
    EXPECT_TRUE(failed.isEmpty()) << failed.value(0).value(0).toString().toStdString();
    EXPECT_FALSE(tab->controller()->visibleScreenText().contains(QStringLiteral("EARLY")));
    expectPasswordNowhere();
}

// A program may ask like a password prompt and show what is typed all the same: the password
// typed there is no command of the tab's, and the text the tab hands out masks it.
TEST_F(ShortcutSSHTest, APasswordAProgramShowsIsNeitherACommandNorHandedOut)
{
    ASSERT_TRUE(tab->session->playShortcut(recordedHere(QStringLiteral("read -r -p 'Password: ' answer; echo \"got ${#answer}\""))));
    EXPECT_TRUE(screenShows(*tab, QStringLiteral("got %1").arg(password.size())));
    ASSERT_TRUE(waitFor([&] { return !tab->session->isPlayingShortcut(); }));
    ASSERT_TRUE(waitFor([&] {
        const QList<TerminalCommandBlock> &blocks = tab->session->commandBlocks();
        return !blocks.isEmpty() && blocks.first().endedAt && blocks.last().endedAt;
    }));
    for (const TerminalCommandBlock &block : tab->session->commandBlocks())
        EXPECT_FALSE(block.command.contains(QString::fromUtf8(password))) << block.command.toStdString();
    const QByteArray state = QJsonDocument(tab->controller()->toolTabSnapshot(1, true, 100000).toJson()).toJson();
    EXPECT_FALSE(state.contains(password)) << state.constData();
}

}  // namespace

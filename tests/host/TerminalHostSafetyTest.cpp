// The input confirmations with real shells: a `git` shell function records whether it ran,
// so a cancelled question must leave it unrun and an accepted one must run it.
#include "DangerousCommandForms.h"
#include "HostedTab.h"
#include "SafetyQuestionAnswerer.h"
#include "TestFiles.h"

#include "LoopbackSSHServer.h"
#include "host/views/SafetyConfirmationDialog.h"
#include "platform/L10n.h"
#include "platform/ProcessInfo.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString calls(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A `git` that only writes down its arguments.
QString gitFunction(const QString &record)
{
    return QStringLiteral("git() { printf '%s\\n' \"$*\" >> '%1'; }").arg(record);
}

class SafetyShellTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SafetyShellTest, DangerousCommandsAndMultiLinePastesRunOnlyWhenConfirmed)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(gitFunction(record)));
    SafetyQuestionAnswerer answers;

    // Cancelled: the Return does not reach the shell; the line stays typed.
    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.first().contains(L10n::string(QStringLiteral("safety.rule.git_reset"))));
    // The place reads right for a local tab too.
    EXPECT_EQ(answers.messages.first(),
              QStringLiteral("This command matches the rule “%1” (environment: This Computer). Check it before it runs.")
                  .arg(L10n::string(QStringLiteral("safety.rule.git_reset"))));
    EXPECT_EQ(answers.styles.first(), SafetyConfirmationDialog::Style::warning);
    EXPECT_TRUE(tab.atPrompt());
    EXPECT_TRUE(calls(record).isEmpty());
    // Asked again at the next Return; confirmed, it runs once.
    answers.accept = true;
    const int before = tab.completed;
    tab.press(Qt::Key_Return);
    EXPECT_EQ(answers.messages.size(), 2);
    ASSERT_TRUE(waitFor([&] { return tab.completed > before && tab.atPrompt(); }));
    EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));

    // A line recalled from history is read from the screen: the typed bytes are only an
    // Up arrow.
    tab.press(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().count(QStringLiteral("git reset --hard")) >= 2; }));
    tab.press(Qt::Key_Return);
    EXPECT_EQ(answers.messages.size(), 3);
    ASSERT_TRUE(waitFor([&] { return calls(record) == QStringLiteral("reset --hard\nreset --hard\n"); }));
    ASSERT_TRUE(tab.waitForPrompt());
    answers.accept = false;

    // Typed at a password prompt: never a question, and the function does not run.
    tab.type(QStringLiteral("read -s -r secret; echo got-${#secret}"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return modes && modes->canonical && !modes->echo;
    })) << tab.view()->visibleText().toStdString() << answers.messages.join(QLatin1Char('|')).toStdString();
    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("got-16")); }));
    EXPECT_EQ(answers.messages.size(), 3);
    ASSERT_TRUE(tab.waitForPrompt());

    // A paste of two lines asks first; cancelled, nothing reaches the shell.
    tab.view()->pasteText(QStringLiteral("git status\ngit log\n"));
    ASSERT_EQ(answers.messages.size(), 4);
    EXPECT_TRUE(answers.messages.last().contains(L10n::format(QStringLiteral("safety.multiline.message"), 2)));
    // The Return finds an empty line. The shell is back at its prompt before the next paste:
    // text pasted while it handles a Return is typed ahead, where nothing asks.
    const int promptsBefore = tab.prompts();
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > promptsBefore && tab.atPrompt(); }));
    // Pastes, runs what was pasted and waits for the next prompt. Sent bracketed (the shell
    // asked for that), the lines wait for Return; otherwise their own line breaks submit them.
    // A second Return would reach the shell after the lines and keep it busy at the next paste.
    const auto pasteAndRun = [&](const QString &text, const QString &recorded) {
        // The line editor asks for marked pastes as it starts reading the line.
        if (!waitFor([&] { return tab.view()->emulator().modes().bracketedPaste; }))
            return ::testing::AssertionFailure() << "the shell never asked for marked pastes";
        const int prompted = tab.prompts();
        const bool held = tab.view()->emulator().modes().bracketedPaste;
        tab.view()->pasteText(text);
        if (held)
            tab.press(Qt::Key_Return);
        if (waitFor([&] { return calls(record).contains(recorded) && tab.prompts() > prompted && tab.atPrompt(); }))
            return ::testing::AssertionSuccess();
        const auto modes = tab.pty().terminalModes();
        return ::testing::AssertionFailure()
            << "calls: " << calls(record).toStdString() << "prompts " << prompted << " -> " << tab.prompts()
            << ", held " << held << ", canonical " << (modes && modes->canonical) << ", foreground "
            << tab.pty().foregroundProcessGroup() << " shell " << tab.pty().processId() << "\nscreen:\n"
            << tab.view()->visibleText().toStdString();
    };
    // A single line with its line break is no multi-line paste.
    answers.accept = true;
    ASSERT_TRUE(pasteAndRun(QStringLiteral("git one\n"), QStringLiteral("one\n")));
    EXPECT_EQ(answers.messages.size(), 4);
    EXPECT_FALSE(calls(record).contains(QStringLiteral("status")));
    ASSERT_TRUE(pasteAndRun(QStringLiteral("git status\ngit log\n"), QStringLiteral("status\nlog\n")));
    EXPECT_EQ(answers.messages.size(), 5);

    // With the settings off nothing asks.
    tab.settings.preferences.setConfirmDangerousCommands(false);
    tab.settings.preferences.setConfirmMultilinePaste(false);
    tab.type(QStringLiteral("git reset --hard HEAD~1"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return calls(record).contains(QStringLiteral("reset --hard HEAD~1\n")); }));
    EXPECT_EQ(answers.messages.size(), 5) << answers.messages.join(QLatin1Char('|')).toStdString();
}

// Wrappers and a tool's global options in front of a dangerous command hide nothing: each
// form asks, and cancelled, none reaches the shell.
TEST_P(SafetyShellTest, DangerousCommandsBehindWrappersAndGlobalOptionsAsk)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(gitFunction(record)));
    SafetyQuestionAnswerer answers;

    const QStringList forms{QStringLiteral("git -C . reset --hard"),
                            QStringLiteral("git -c core.pager=cat reset --hard"),
                            QStringLiteral("env GIT_DIR=.git git reset --hard"),
                            QStringLiteral("command git reset --hard"),
                            QStringLiteral("nice -n 5 git reset --hard"),
                            QStringLiteral("nohup git reset --hard"),
                            QStringLiteral("time git reset --hard"),
                            QStringLiteral("sudo -u root git -C . reset --hard")};
    for (const QString &form : forms) {
        const qsizetype asked = answers.messages.size();
        tab.type(form);
        // Once the line shows, as a person sees it before pressing Return.
        ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(form); }));
        tab.press(Qt::Key_Return);
        ASSERT_EQ(answers.messages.size(), asked + 1) << form.toStdString();
        EXPECT_TRUE(answers.messages.last().contains(L10n::string(QStringLiteral("safety.rule.git_reset"))));
        EXPECT_EQ(answers.previews.last().toStdString(), form.toStdString());
        // The cancelled line is still typed: take it back for the next one.
        tab.press(Qt::Key_U, Qt::ControlModifier);
    }
    tab.type(QStringLiteral("echo checked-$((6*7))"));
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("echo checked-")); }));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("checked-42")); }))
        << tab.view()->visibleText().toStdString() << answers.previews.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(calls(record).isEmpty()) << calls(record).toStdString();
}

// The line editor deletes é whole on one Backspace; so does the line the check reads, which
// stays UTF-8 and is still checked.
TEST_P(SafetyShellTest, BackspaceRemovesAWholeCharacterAndTheLineIsStillChecked)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(gitFunction(record)));
    SafetyQuestionAnswerer answers;

    // A key that types é, as a keyboard with it sends it.
    for (const QTest::KeyAction action : {QTest::Press, QTest::Release})
        QTest::sendKeyEvent(action, tab.view(), Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    tab.press(Qt::Key_Backspace);
    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.previews.first(), QStringLiteral("git reset --hard"));
    EXPECT_TRUE(calls(record).isEmpty());
}

// A paste is checked and shown as the text that was pasted, without the markers that frame it
// for the shell: a rule anchored at the start of the line sees the line's start.
TEST_P(SafetyShellTest, APasteIsCheckedAndShownWithoutItsMarkers)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("deploy-calls"));
    HostedTab tab(localShell(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("deploy() { printf '%s\\n' \"$*\" >> '%1'; }").arg(record)));
    // The line editor asks for marked pastes as it starts reading the line, just after the
    // terminal turned raw for it.
    ASSERT_TRUE(waitFor([&] { return tab.view()->emulator().modes().bracketedPaste; }))
        << "the shell asks for marked pastes";
    tab.settings.preferences.setCustomDangerousCommandRules(QStringLiteral("regex:^deploy\\b"));
    SafetyQuestionAnswerer answers;

    QApplication::clipboard()->setText(QStringLiteral("deploy prod\n"));
    tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.first().contains(QStringLiteral("regex:^deploy\\b")));
    EXPECT_EQ(answers.previews.first(), QStringLiteral("deploy prod"));

    QApplication::clipboard()->setText(QStringLiteral("echo one\necho two\n"));
    tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.previews.last(), QStringLiteral("echo one\necho two\n"));
    // Both were cancelled: the shell got neither.
    ASSERT_TRUE(tab.run(QStringLiteral("echo after")));
    EXPECT_TRUE(calls(record).isEmpty());
    EXPECT_FALSE(tab.view()->visibleText().contains(QStringLiteral("deploy prod")));
}

INSTANTIATE_TEST_SUITE_P(Shells, SafetyShellTest, ::testing::Values("bash", "zsh"));

// A paste of one line with its line break, where the program did not ask for marked pastes,
// runs the moment it arrives (the clipboard may hold what a program wrote there): it asks
// first, in a shell without a line editor and in a program that reads lines. Where the line
// editor marks pastes, the line waits for Return and nothing asks.
TEST(SafetyPaste, ALineThatRunsOnArrivalAsksFirst)
{
    QTemporaryDir folder;
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("cd ") + folder.path()));
    SafetyQuestionAnswerer answers;
    const QString ran = folder.filePath(QStringLiteral("pasted-ran"));
    const QString reason = L10n::string(QStringLiteral("safety.runs_on_arrival.reason"));
    const auto pasteWithKeys = [&](const QString &text) {
        QApplication::clipboard()->setText(text);
        tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    };

    // bash marks pastes: the line waits for Return.
    ASSERT_TRUE(waitFor([&] { return tab.view()->emulator().modes().bracketedPaste; }));
    pasteWithKeys(QStringLiteral("echo held; touch pasted-ran\n"));
    EXPECT_TRUE(answers.messages.isEmpty());
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("touch pasted-ran")); }));
    tab.press(Qt::Key_U, Qt::ControlModifier);

    // dash does not: cancelled, nothing runs; sent, it runs at once.
    tab.type(QStringLiteral("dash"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return tab.pty().foregroundProcessName() == QLatin1String("dash") && modes && modes->canonical && modes->echo;
    }));
    pasteWithKeys(QStringLiteral("echo x; touch pasted-ran\n"));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.first().contains(reason)) << answers.messages.first().toStdString();
    EXPECT_EQ(answers.previews.first(), QStringLiteral("echo x; touch pasted-ran\n"));
    tab.type(QStringLiteral("echo typed-$((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("typed-42")); }));
    EXPECT_FALSE(QFile::exists(ran));
    answers.accept = true;
    pasteWithKeys(QStringLiteral("echo x; touch pasted-ran\n"));
    ASSERT_EQ(answers.messages.size(), 2);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(ran); }));
    answers.accept = false;
    tab.type(QStringLiteral("exit"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(tab.waitForPrompt());

    // A program reading lines takes them as they come, too.
    tab.type(QStringLiteral("cat > sink.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String("cat"); }));
    pasteWithKeys(QStringLiteral("echo x; id\n"));
    ASSERT_EQ(answers.messages.size(), 3);
    EXPECT_TRUE(answers.messages.last().contains(reason));
    tab.type(QStringLiteral("typed"));
    tab.press(Qt::Key_Return);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(tab.waitForPrompt());
    EXPECT_EQ(TestFiles::read(folder.filePath(QStringLiteral("sink.txt"))), "typed\n");
}

// In a shell that reads lines as they come (dash), a paste never passes for one the program
// asked to hold: not by start markers of its own (put on the clipboard by a program's output,
// OSC 52), not by a Ctrl-D that ends the read, not because earlier output switched the screen.
// A full-screen program really in front still takes pastes unasked.
TEST(SafetyPaste, NothingInThePasteOrOnTheScreenWalksAroundTheQuestion)
{
    QTemporaryDir folder;
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("cd ") + folder.path()));
    const QString ran = folder.filePath(QStringLiteral("PWN"));
    const QByteArray payload = "\x1b[200~;touch PWN\n";
    TestFiles::write(folder.filePath(QStringLiteral("clip.txt")), "\x1b]52;c;" + payload.toBase64() + "\x07");
    ASSERT_TRUE(tab.run(QStringLiteral("cat clip.txt")));
    ASSERT_TRUE(waitFor([&] { return QApplication::clipboard()->text() == QString::fromUtf8(payload); }));
    SafetyQuestionAnswerer answers;
    const auto paste = [&] { tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); };

    // less, in front on the alternate screen, reads keys: nothing asks.
    tab.type(QStringLiteral("less clip.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->isShowingAlternateScreen(); }));
    QApplication::clipboard()->setText(QStringLiteral("G\n"));
    paste();
    EXPECT_TRUE(answers.messages.isEmpty());
    tab.type(QStringLiteral("q"));
    ASSERT_TRUE(tab.waitForPrompt());

    tab.type(QStringLiteral("dash"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return tab.pty().foregroundProcessName() == QLatin1String("dash") && modes && modes->canonical && modes->echo;
    }));
    QApplication::clipboard()->setText(QString::fromUtf8(payload));
    paste();
    ASSERT_EQ(answers.messages.size(), 1);
    QApplication::clipboard()->setText(QStringLiteral("touch PWN\x04\x04"));
    paste();
    ASSERT_EQ(answers.messages.size(), 2);
    tab.type(QStringLiteral("printf '\\033[?1049h'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->isShowingAlternateScreen(); }));
    QApplication::clipboard()->setText(QStringLiteral("touch PWN\n"));
    paste();
    ASSERT_EQ(answers.messages.size(), 3);
    // All three were cancelled: dash ran none of them.
    tab.type(QStringLiteral("echo checked-$((6*7))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("checked-42")); }));
    EXPECT_FALSE(QFile::exists(ran));
}

bool runsAsRootWithoutPassword()
{
    QProcess su;
    su.start(QStringLiteral("su"), {QStringLiteral("-s"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("true"),
                                    QStringLiteral("root")});
    su.closeWriteChannel();
    return su.waitForFinished(10000) && su.exitStatus() == QProcess::NormalExit && su.exitCode() == 0;
}

// A shell started from the tab's shell, or a login into one: the questions ask there too,
// while it edits its command line, and not inside a program it runs.
struct NestedCase {
    const char *label;
    const char *start;
    // The program in front while the nested shell reads its command line.
    const char *foreground;
    // Defines `git` there to write its arguments to %1, then prints "nested-ready".
    const char *prepare;
    bool needsSu = false;
};

void PrintTo(const NestedCase &row, std::ostream *out) { *out << row.label; }

class SafetyNestedShellTest : public ::testing::TestWithParam<NestedCase>
{
};

// The program that reads what is typed: the one in front of the tab's terminal, or for a
// relay with a terminal of its own (su --pty) the one in front there.
QString programInFront(const HostedTab &tab)
{
    const qint64 front = tab.pty().foregroundProcessGroup();
    if (ProcessInfo::name(front) != QLatin1String("su"))
        return ProcessInfo::name(front);
    for (const qint64 process : ProcessInfo::descendants(front, 3))
        if (ProcessInfo::name(process) == QLatin1String("bash"))
            return ProcessInfo::name(ProcessInfo::terminalForegroundGroup(process));
    return {};
}

// The nested shell in front reads its command line, as when a person sees its prompt: a shell
// with a line editor takes the terminal out of line mode for it, and is back in line mode
// between its commands (where nothing typed is asked about yet).
bool readsItsCommandLine(const HostedTab &tab, const QString &foreground)
{
    const auto modes = tab.pty().terminalModes();
    return tab.pty().foregroundProcessName() == foreground && modes
           && (foreground == QLatin1String("dash") || !modes->canonical);
}

constexpr const char *posixGit = "git() { printf '%s\\n' \"$*\" >> '%1'; }; echo nested-ready";

// Starts the program from the tab's shell, readies `git` there, and checks that a dangerous
// command and a paste of two lines ask (a cancelled command does not run, a confirmed one does).
void asksInNestedShell(HostedTab &tab, SafetyQuestionAnswerer &answers, const QString &start, const QString &foreground,
                       const QString &prepare, const QString &record)
{
    tab.type(start);
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == foreground; }))
        << tab.pty().foregroundProcessName().toStdString();
    tab.type(prepare.arg(record));
    tab.press(Qt::Key_Return);
    // The output line, not the echo of the command; a shell without a line editor may have
    // printed its prompt before it.
    const auto shows = [&](const QString &text) {
        const QStringList lines = tab.view()->visibleText().split(QLatin1Char('\n'));
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
            return line.trimmed().endsWith(text) && !line.contains(QLatin1String("echo"));
        });
    };
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("nested-ready")) && readsItsCommandLine(tab, foreground); }))
        << tab.view()->visibleText().toStdString();
    ASSERT_TRUE(answers.messages.isEmpty());

    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1) << tab.view()->visibleText().toStdString();
    EXPECT_TRUE(answers.messages.first().contains(L10n::string(QStringLiteral("safety.rule.git_reset"))));
    answers.accept = true;
    tab.press(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 2);
    ASSERT_TRUE(waitFor([&] { return calls(record) == QStringLiteral("reset --hard\n"); })) << calls(record).toStdString();
    answers.accept = false;

    ASSERT_TRUE(waitFor([&] { return readsItsCommandLine(tab, foreground); }));
    QApplication::clipboard()->setText(QStringLiteral("git status\ngit log\n"));
    tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(answers.messages.size(), 3);
    EXPECT_TRUE(answers.messages.last().contains(L10n::format(QStringLiteral("safety.multiline.message"), 2)));
}

TEST_P(SafetyNestedShellTest, AsksInTheNestedShellButNotInsideItsPrograms)
{
    const NestedCase &row = GetParam();
    if (row.needsSu && !runsAsRootWithoutPassword())
        GTEST_SKIP() << "su asks for a password here";
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("cd ") + folder.path()));
    SafetyQuestionAnswerer answers;
    ASSERT_NO_FATAL_FAILURE(asksInNestedShell(tab, answers, QString::fromLatin1(row.start),
                                              QString::fromLatin1(row.foreground), QString::fromLatin1(row.prepare),
                                              record));

    // A program the nested shell runs reads data, not commands.
    tab.type(QStringLiteral("cat > typed.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return programInFront(tab) == QLatin1String("cat"); }));
    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return TestFiles::read(folder.filePath(QStringLiteral("typed.txt"))) == "git reset --hard\n"; }));
    EXPECT_EQ(answers.messages.size(), 3);
    EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));

    ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String(row.foreground); }));
    tab.type(QStringLiteral("exit"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(tab.waitForPrompt());
}

// A loopback sshd for the test, and a folder of its own.
class LoopbackSSHTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
    }

    LoopbackSSHServers servers;
    quint16 port = 0;
    QTemporaryDir folder;
};

using SafetySSHTypedInALocalTab = LoopbackSSHTest;
using SafetySSHTab = LoopbackSSHTest;

// An ssh typed at the local prompt relays to a remote shell that cannot be seen: its lines
// count as an ssh tab's do.
TEST_F(SafetySSHTypedInALocalTab, AsksInTheRemoteShell)
{
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    SafetyQuestionAnswerer answers;
    const QString ssh = QStringLiteral("ssh -F /dev/null -tt -p %1 -i %2 -o UserKnownHostsFile=%3 -o GlobalKnownHostsFile=/dev/null"
                                       " -o StrictHostKeyChecking=yes -o BatchMode=yes %4@127.0.0.1 'exec bash --norc'")
                            .arg(port)
                            .arg(servers.clientKey(), servers.knownHosts(), LoopbackSSHServers::userName());
    ASSERT_NO_FATAL_FAILURE(
        asksInNestedShell(tab, answers, ssh, QStringLiteral("ssh"), QString::fromLatin1(posixGit), record));
    tab.press(Qt::Key_U, Qt::ControlModifier);
    tab.type(QStringLiteral("exit"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(tab.waitForPrompt());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SafetyNestedShellTest,
    ::testing::Values(NestedCase{"bash", "bash --norc", "bash", posixGit},
                      NestedCase{"zsh", "zsh -f", "zsh", posixGit},
                      NestedCase{"fish", "fish --no-config", "fish",
                                 "function git; printf '%s\\n' \"$argv\" >> '%1'; end; echo nested-ready"},
                      NestedCase{"dash", "dash", "dash", posixGit},
                      // The machine's own startup files are left out: they may take their time.
                      NestedCase{"su", "su -s /bin/bash -c 'exec bash --norc'", "bash", posixGit, true},
                      // su relays through a terminal of its own: it stays in front, its shell behind it.
                      NestedCase{"su with its own terminal", "su --pty -s /bin/bash -c 'exec bash --norc'", "su",
                                 posixGit, true}));

// The rules read a line as the shell will run it. Every form of a dangerous command asks and,
// cancelled, runs nothing; text that is only an argument runs without a question. The programs
// the rules name are stand-ins on PATH that write down their arguments: nothing is deleted
// whatever happens.
class SafetyRuleShellTest : public ::testing::TestWithParam<NestedCase>
{
};

TEST_P(SafetyRuleShellTest, DangerousFormsAskAndTextThatIsOnlyAnArgumentRuns)
{
    const NestedCase &row = GetParam();
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("calls"));
    for (const char *program : {"rm", "find", "dd", "git", "dropdb", "mysqladmin"}) {
        const QString path = folder.filePath(QStringLiteral("bin/") + QLatin1String(program));
        TestFiles::write(path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"%1 $*\" >> '%2'\n")
                                   .arg(QLatin1String(program), record)
                                   .toUtf8());
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    TestFiles::write(folder.filePath(QStringLiteral("notes.txt")), "never type rm -rf / at a prompt\n");
    // Wide enough that no line wraps.
    HostedTab tab(localShell(QStringLiteral("bash")), QSize(1600, 600));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("cd %1 && export PATH=%1/bin:$PATH").arg(folder.path())));
    SafetyQuestionAnswerer answers;
    if (QString::fromLatin1(row.start) != QLatin1String("bash")) {
        tab.type(QString::fromLatin1(row.start));
        tab.press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return readsItsCommandLine(tab, QString::fromLatin1(row.foreground)); }));
    }
    const auto lines = [&] {
        QStringList shown = tab.view()->visibleText().split(QLatin1Char('\n'));
        for (QString &line : shown)
            line = line.trimmed();
        shown.removeAll(QString());
        return shown;
    };
    // The shell reads a new command line: its prompt ends the text on screen. (Keys typed
    // before it would reach a shell without a line editor amid its output.)
    const auto ready = [&] {
        const QString last = lines().value(lines().size() - 1);
        return !last.isEmpty() && QStringView(u"#$%>").contains(last.back());
    };
    // The stand-ins are the programs the shell finds.
    ASSERT_TRUE(waitFor(ready));
    tab.type(QStringLiteral("rm --probe; echo probed"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return lines().contains(QStringLiteral("probed")) && ready(); }))
        << tab.view()->visibleText().toStdString();
    ASSERT_EQ(calls(record), QStringLiteral("rm --probe\n"));

    for (const DangerousCommandForm &rule : dangerousCommandForms) {
        const QString line = QString::fromUtf8(rule.line);
        SCOPED_TRACE(rule.line);
        const qsizetype asked = answers.messages.size();
        tab.type(line);
        ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(line); })) << tab.view()->visibleText().toStdString();
        tab.press(Qt::Key_Return);
        if (rule.rule) {
            ASSERT_EQ(answers.messages.size(), asked + 1);
            EXPECT_TRUE(answers.messages.last().contains(L10n::string(QString::fromLatin1(rule.rule))))
                << answers.messages.last().toStdString();
            EXPECT_EQ(answers.previews.last(), line);
            // The cancelled line is still typed: take it back for the next one.
            tab.press(Qt::Key_U, Qt::ControlModifier);
        }
        // Cancelled, or run: the shell reads its next line.
        ASSERT_TRUE(waitFor(ready)) << tab.view()->visibleText().toStdString();
        EXPECT_EQ(answers.messages.size(), asked + (rule.rule ? 1 : 0)) << answers.messages.value(asked).toStdString();
    }
    EXPECT_TRUE(lines().contains(QStringLiteral("rm -rf /"))) << tab.view()->visibleText().toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral("never type rm -rf / at a prompt")));
    // Of the stand-ins only the dd writing to the terminal ran.
    EXPECT_EQ(calls(record), QStringLiteral("rm --probe\ndd if=/dev/zero of=/dev/stdout count=1\n"));
}

INSTANTIATE_TEST_SUITE_P(Shells, SafetyRuleShellTest,
                         ::testing::Values(NestedCase{"bash", "bash", "bash", ""}, NestedCase{"zsh", "zsh -f", "zsh", ""},
                                           NestedCase{"dash", "dash", "dash", ""},
                                           NestedCase{"tcsh", "tcsh -f", "tcsh", ""}),
                         [](const auto &info) { return std::string(info.param.label); });

// Input from automation passes the same questions as typing, and says when it was declined.
TEST(SafetyCheckedInput, AutomationInputIsAskedAboutAndADeclineIsReported)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(gitFunction(record)));
    SafetyQuestionAnswerer answers;

    TerminalToolError error;
    EXPECT_FALSE(tab.controller()->sendInputChecked("git reset --hard\r", &error));
    EXPECT_EQ(error.kind, TerminalToolError::Kind::inputDeclined);
    EXPECT_EQ(error.localizedDescription(), L10n::string(QStringLiteral("tools.error.input_declined")));
    ASSERT_EQ(answers.messages.size(), 1);
    tab.press(Qt::Key_U, Qt::ControlModifier);

    answers.accept = true;
    const int before = tab.completed;
    EXPECT_TRUE(tab.controller()->sendInputChecked("git reset --hard\r", &error));
    ASSERT_TRUE(waitFor([&] { return tab.completed > before && tab.atPrompt(); }));
    EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));
    EXPECT_EQ(answers.messages.size(), 2);
}

TEST_F(SafetySSHTab, ProductionAlwaysAsksInCriticalStyleAndAProfileMaySwitchQuestionsOff)
{
    const QString record = folder.filePath(QStringLiteral("git-calls"));

    for (const TerminalEnvironmentKind environment : {TerminalEnvironmentKind::development, TerminalEnvironmentKind::production}) {
        SSHConnectionProfile profile = servers.profile(port);
        profile.environment = environment;
        profile.safetyPolicy = SSHSafetyConfirmationPolicy::disableConfirmations;
        profile.startupCommands = {QStringLiteral("cd /tmp")};
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
        // Typed once the startup text is through: the shell reports the startup command's folder.
        ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == QStringLiteral("/tmp") && tab.atPrompt(); }));
        SafetyQuestionAnswerer answers;
        answers.accept = true;
        QFile::remove(record);
        ASSERT_TRUE(tab.run(gitFunction(record)));
        ASSERT_TRUE(tab.run(QStringLiteral("git reset --hard")));
        EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));
        if (environment == TerminalEnvironmentKind::development) {
            EXPECT_TRUE(answers.messages.isEmpty());
            continue;
        }
        ASSERT_EQ(answers.styles.size(), 1);
        EXPECT_EQ(answers.styles.first(), SafetyConfirmationDialog::Style::critical);
        EXPECT_TRUE(answers.messages.first().contains(localizedName(TerminalEnvironmentKind::production)));

        // A paste of several lines names the lines the rules flag, and the one answer covers
        // every line that then runs.
        const QString deletion = QStringLiteral("rm -rf ") + folder.filePath(QStringLiteral("gone"));
        QApplication::clipboard()->setText(QStringLiteral("echo first\n") + deletion + QStringLiteral("\necho third-$((40+2))\n"));
        tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(answers.messages.size(), 2);
        EXPECT_EQ(answers.styles.last(), SafetyConfirmationDialog::Style::critical);
        EXPECT_TRUE(answers.messages.last().contains(deletion)) << answers.messages.last().toStdString();
        EXPECT_TRUE(answers.messages.last().contains(L10n::string(QStringLiteral("safety.rule.recursive_delete"))));
        EXPECT_TRUE(answers.messages.last().contains(localizedName(TerminalEnvironmentKind::production)));
        tab.press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("third-42")) && tab.atPrompt(); }));
        EXPECT_EQ(answers.messages.size(), 2);
    }
}

// A pasted command that goes on over a second line, or stands in a here-document a shell reads,
// is named in the question as the shell joins it, with the environment, in production's
// critical style; cancelled, none of it runs, sent, all of it does.
TEST_F(SafetySSHTab, APasteNamesTheCommandItsLinesMakeTogether)
{
    const QString kept = folder.filePath(QStringLiteral("kept"));
    SSHConnectionProfile profile = servers.profile(port);
    profile.environment = TerminalEnvironmentKind::production;
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1400, 480));
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > 0 && tab.atPrompt(); }));
    SafetyQuestionAnswerer answers;

    const QString deletion = QStringLiteral("rm -rf ") + kept;
    // Each ends with a line that prints "<name>-42" once the rest ran.
    const struct {
        const char *name;
        QString text;
    } pastes[] = {
        {"continued", QStringLiteral("echo first\nrm -rf \\\n%1\necho continued-$((40+2))\n").arg(kept)},
        {"here-document", QStringLiteral("bash <<'EOF'\necho first\nrm -rf \\\n%1\nEOF\necho here-document-$((40+2))\n").arg(kept)},
    };
    for (const auto &paste : pastes) {
        SCOPED_TRACE(paste.name);
        TestFiles::write(kept, "still here");
        const qsizetype asked = answers.messages.size();
        QApplication::clipboard()->setText(paste.text);
        tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(answers.messages.size(), asked + 1);
        EXPECT_EQ(answers.styles.last(), SafetyConfirmationDialog::Style::critical);
        const QString &message = answers.messages.last();
        EXPECT_TRUE(message.contains(L10n::format(QStringLiteral("safety.paste.dangerous_line"),
                                                  L10n::string(QStringLiteral("safety.rule.recursive_delete")), deletion)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(localizedName(TerminalEnvironmentKind::production))) << message.toStdString();
        ASSERT_TRUE(tab.run(QStringLiteral("echo checked")));
        EXPECT_TRUE(QFile::exists(kept));

        answers.accept = true;
        QApplication::clipboard()->setText(paste.text);
        tab.press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // Held for Return where the line editor takes the paste whole.
        tab.press(Qt::Key_Return);
        const QString ran = QLatin1String(paste.name) + QStringLiteral("-42");
        ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(ran) && tab.atPrompt(); }))
            << tab.view()->visibleText().toStdString();
        EXPECT_FALSE(QFile::exists(kept));
        EXPECT_EQ(answers.messages.size(), asked + 2);
        answers.accept = false;
    }
}

}  // namespace

/*
 * Checks how a session types a command or shortcut for the user: at a wanted place (directory,
 * user, target) once the shell reports itself there, or after a question to the host where no
 * shell reported its prompt. The tests feed shell reports through `receiveOutput` and key presses
 * through `trackInput`, then read what reached the fake host's `sent` list. Order matters: a
 * waiting command goes out only when the startup commands are marked finished and a place has been
 * reported, whichever comes first. A request ends when it is typed, replaced or dropped, and the
 * failure signals tell the user about a drop.
 */
#include "session/TerminalSession.h"

#include "SessionTestDoubles.h"
#include "SessionTestPrinters.h"
#include "SessionTestStreams.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

namespace {

using namespace SessionTestStreams;

// Starts from the session's own context, so the target matches this tab and only directory and
// user can differ. `std::nullopt` overwrites the session's value too: the place then has no
// directory or user, rather than the current one.
TerminalExecutionContext placeOf(const TerminalSession &session, std::optional<QString> directory,
                                 std::optional<QString> user)
{
    TerminalExecutionContext context = session.executionContext();
    context.workingDirectory = directory;
    context.user = user;
    return context;
}

// A fresh local tab with a fake host: what the session types shows up in `sent()`.
class ContextAction : public ::testing::Test
{
protected:
    ContextAction() { session.prepareLaunch(); }

    // Returns a copy, so a test has to call it again after each step to see newly typed lines.
    QList<QByteArray> sent() { return hosted.fakeHost().sent; }
    // The shell finishes a command the session typed, then reports where it is.
    void shellRuns(const QString &command, const QString &directory, const QString &user = "dev")
    {
        // The place report comes last because the session judges a directory change by the first
        // place reported after the `cd` has run.
        session.receiveOutput(started(session, command) + finished(session, 0) + context(session, directory, user));
    }

    HostedSession hosted;
    // Bound to a member of `hosted`, which therefore has to be declared, and so constructed,
    // before it.
    TerminalSession &session = hosted.session;
};

TEST_F(ContextAction, WaitsForTheStartupCommandsAndTheFirstReport)
{
    // True means the request was accepted, not that anything was typed yet.
    ASSERT_TRUE(session.runCommandInContext("make deploy", placeOf(session, "/srv/app", "dev")));
    EXPECT_EQ(hosted.host->startRequests, 1);
    session.receiveOutput(context(session, "/srv/app"));
    EXPECT_TRUE(sent().isEmpty());  // the startup commands are not done
    // The report received earlier still counts: finishing the startup commands types the command
    // at once, without waiting for another prompt.
    session.markStartupCommandsFinished();
    EXPECT_EQ(sent(), QList<QByteArray>{"make deploy\r"});
    session.receiveOutput(context(session, "/srv/app"));
    EXPECT_EQ(sent().size(), 1);  // typed once
    EXPECT_FALSE(session.hasPendingContextAction());
}

TEST_F(ContextAction, ChangesDirectoryFirstThenTypesTheCommand)
{
    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/home/dev"));
    session.runCommandInContext("git pull", placeOf(session, "/srv/it's here", "dev"));
    // The path is single-quoted, and a quote inside it closes the string, adds an escaped quote
    // and opens it again: `it's` becomes `'it'\''s'`. The `--` keeps a directory that begins with
    // a dash from being read as an option.
    EXPECT_EQ(sent(), QList<QByteArray>{"cd -- '/srv/it'\\''s here'\r"});
    session.receiveOutput(context(session, "/home/dev"));  // the prompt before the change ran
    EXPECT_EQ(sent().size(), 1);
    // The reported directory ends in a slash and the wanted one does not; they still count as the
    // same place.
    shellRuns("cd -- '/srv/it'\\''s here'", "/srv/it's here/");
    EXPECT_EQ(sent().last(), "git pull\r");
}

// Once the directory change has run and the shell reports another place, the command is
// dropped: typing it at some later, unrelated prompt would run it where nobody meant.
TEST_F(ContextAction, ExpiresWhenTheDirectoryChangeDoesNotGetThere)
{
    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/home/dev"));
    session.runCommandInContext("rm -rf build", placeOf(session, "/srv/gone", "dev"));
    ASSERT_EQ(sent().size(), 1);
    session.receiveOutput(started(session, "cd -- '/srv/gone'") + "cd: no such file or directory\r\n"
                          + finished(session, 1) + context(session, "/home/dev"));
    EXPECT_FALSE(session.hasPendingContextAction());
    // Even reaching the wanted directory later types nothing: the one line sent remains the `cd`.
    session.receiveOutput(context(session, "/srv/gone"));
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(ContextAction, AKeystrokeInTheTabCancelsIt)
{
    session.runCommandInContext("make", placeOf(session, "/srv/app", "dev"));
    // Focus reports arrive through the same call as real keys, so the session has to tell them
    // apart, or merely switching to the tab would cancel the command.
    session.trackInput("\x1b[I", true);  // the terminal's focus report is no keystroke
    EXPECT_TRUE(session.hasPendingContextAction());
    session.trackInput("l", true);
    EXPECT_FALSE(session.hasPendingContextAction());
    // Both conditions for typing are met from here on, so an empty `sent()` proves the command is
    // gone and not just still waiting.
    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/srv/app"));
    EXPECT_TRUE(sent().isEmpty());

    session.runCommandInContext("make", placeOf(session, "/srv/app", "dev"));
    session.trackInput("secret", false);  // typing at a hidden prompt counts too
    EXPECT_FALSE(session.hasPendingContextAction());
}

TEST_F(ContextAction, AnotherUserGetsOneSwitchLine)
{
    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/home/alice", "alice"));
    session.runCommandInContext("git pull", placeOf(session, "/srv/app", "deploy"));
    // No separate `cd` is typed, since it would run as the wrong user. Everything goes into one
    // `sudo` line, so no later report is awaited and nothing stays pending. The `&&` keeps `git
    // pull` from running if the directory change fails.
    EXPECT_EQ(sent(), QList<QByteArray>{"sudo -iu 'deploy' sh -lc 'cd -- '\\''/srv/app'\\'' && git pull'\r"});
    EXPECT_FALSE(session.hasPendingContextAction());
}

TEST_F(ContextAction, AReportWithoutAUserNeverSwitches)
{
    session.markStartupCommandsFinished();
    // Neither this report nor the next names a user, so the session cannot know whether a switch
    // to `deploy` is needed; the command keeps waiting instead of guessing.
    session.receiveOutput(report(session, "context=" + hex("/srv/app") + ",,,,"));
    session.runCommandInContext("ls", placeOf(session, std::nullopt, "deploy"));
    EXPECT_TRUE(sent().isEmpty());
    session.receiveOutput(report(session, "context=" + hex("/srv/app") + "," + hex("") + ",,,"));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(session.hasPendingContextAction());
}

TEST_F(ContextAction, AnotherTargetStaysPending)
{
    // Directory and user match the report below and only the target differs, so the target alone
    // must hold the command back.
    TerminalExecutionContext elsewhere = placeOf(session, "/srv/app", "dev");
    elsewhere.targetKind = TerminalExecutionTargetKind::ssh;
    elsewhere.targetFingerprint = QStringLiteral("X|deploy|build.example|22");
    session.markStartupCommandsFinished();
    session.runCommandInContext("ls", elsewhere);
    session.receiveOutput(context(session, "/srv/app"));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(session.hasPendingContextAction());
}

TEST_F(ContextAction, ALaterCommandReplacesTheWaitingOne)
{
    session.runCommandInContext("first", placeOf(session, "/srv/app", "dev"));
    // There is one waiting slot. Both commands would fit the coming report, so a queue would show
    // up here as two sent lines.
    session.runCommandInContext("second", placeOf(session, "/srv/app", "dev"));
    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/srv/app"));
    EXPECT_EQ(sent(), QList<QByteArray>{"second\r"});
}

TEST_F(ContextAction, RefusesTextTheLineEditorWouldActOn)
{
    // The carriage return would submit `ls` and run the rest as a second line. The next two cases
    // are an arrow key's escape sequence inside the directory and an invisible direction mark, so
    // the directory is checked as well as the command.
    EXPECT_FALSE(session.runCommandInContext("ls\rrm -rf ~", placeOf(session, std::nullopt, std::nullopt)));
    EXPECT_FALSE(session.runCommandInContext("ls", placeOf(session, "/srv/\x1b[A", std::nullopt)));
    EXPECT_FALSE(session.runCommandInContext(QStringLiteral("ls\u200e"), placeOf(session, std::nullopt, std::nullopt)));
    EXPECT_FALSE(session.hasPendingContextAction());
}

// A command that waited for its tab and was dropped untyped says why, once: nothing is
// dropped silently.
TEST_F(ContextAction, ADroppedCommandSaysWhy)
{
    QStringList failures;
    QObject::connect(&session, &TerminalSession::contextCommandFailed,
                     [&](const QString &message) { failures.append(message); });

    session.runCommandInContext("make", placeOf(session, "/srv/app", "dev"));
    session.trackInput("l", true);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.last(), "“make” was not run: the tab got a key press before its shell was ready.");
    session.trackInput("s", true);
    EXPECT_EQ(failures.size(), 1) << "only the dropping key press reports";

    session.runCommandInContext("make", placeOf(session, "/srv/app", "dev"));
    session.trackInput("secret", false);
    EXPECT_EQ(failures.size(), 2) << "typing at a hidden prompt drops it too";

    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/home/dev"));
    // The session is at a reported place now, so this request gets as far as typing its `cd` and
    // fails on the report that follows, not on a key press.
    session.runCommandInContext("rm -rf build", placeOf(session, "/srv/gone", "dev"));
    session.receiveOutput(started(session, "cd -- '/srv/gone'") + "cd: no such file or directory\r\n"
                          + finished(session, 1) + context(session, "/home/dev"));
    ASSERT_EQ(failures.size(), 3);
    EXPECT_EQ(failures.last(), "“rm -rf build” was not run: the shell could not change into /srv/gone.");

    session.runCommandInContext("make", placeOf(session, "/srv/app", "dev"));
    session.setState(TerminalSession::State::exitedWith(0));
    ASSERT_EQ(failures.size(), 4);
    EXPECT_EQ(failures.last(), "“make” was not run: its tab closed before its shell was ready.");
    // The exit above already dropped the command, so terminating afterwards must not report it a
    // second time.
    session.terminate();
    EXPECT_EQ(failures.size(), 4) << "nothing waits any more";
    for (const QByteArray &line : sent())
        EXPECT_TRUE(line.startsWith("cd -- ")) << "only directory changes were typed, never a dropped command";
}

TEST_F(ContextAction, ClosingTheTabDropsAWaitingShortcutAndSaysSo)
{
    QStringList failures;
    QObject::connect(&session, &TerminalSession::shortcutPlaybackFailed,
                     [&](const QString &message) { failures.append(message); });
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = QStringLiteral("Deploy");
    shortcut.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "make deploy\r", false, std::nullopt, {}));
    // Accepted but held back, as the startup commands are not finished. Shortcuts report their
    // failure through their own signal, not the one for commands.
    ASSERT_TRUE(session.playShortcutInContext(shortcut, placeOf(session, "/srv/app", "dev")));
    session.terminate();
    EXPECT_EQ(failures, QStringList{"“Deploy” was not played: its tab closed before its shell was ready."});
}

// Where no shell reported that it waits at its prompt since the last line, what is typed for
// the user may reach a program reading the input (`cat > sink` after a prompt look-alike, a
// hidden `read`): the user is asked first, and a "no" types nothing. A shell that reports
// each prompt is trusted at its reported prompt and refuses while the last line still runs.
struct TypingCase {
    const char *label;
    // What the tab saw, in order: "context" and "end" reports, "start" of a command, a typed
    // "line" (its echo came back).
    QStringList history;
    // Whether the host must be asked before typing. When false, `refusal` is expected whatever the
    // host would answer.
    bool asked;
    std::optional<TerminalTypingRefusal> refusal;  // when the question is answered yes
};

// googletest finds this overload through the argument's namespace and prints the label for a
// failing row instead of its raw bytes.
void PrintTo(const TypingCase &row, std::ostream *out) { *out << row.label; }

class TypingForTheUser : public ::testing::TestWithParam<TypingCase>
{
protected:
    TypingForTheUser()
    {
        session.prepareLaunch();
        // Replays the row before the test body runs. Any step other than the three report names is
        // typed as a line, so the names have to match exactly.
        for (const QString &step : GetParam().history) {
            if (step == QLatin1String("context"))
                session.receiveOutput(context(session, "/home/dev"));
            else if (step == QLatin1String("end"))
                session.receiveOutput(finished(session, 0));
            else if (step == QLatin1String("start"))
                session.receiveOutput(started(session, "cat"));
            else
                typeLine(session, "printf '$ '; cat > sink");
        }
    }

    HostedSession hosted;
    TerminalSession &session = hosted.session;
};

TEST_P(TypingForTheUser, AsksWhereNoShellReportedItsPrompt)
{
    const TypingCase &row = GetParam();
    FakeHost &host = hosted.fakeHost();
    // Counted as a difference, so whatever the history left in `sent` does not matter.
    const qsizetype before = host.sent.size();
    for (const bool answer : {false, true}) {
        host.typeAtUnreportedPrompt = answer;
        host.typingQuestions.clear();
        const std::optional<TerminalTypingRefusal> refusal = session.typeForUser("uptime");
        EXPECT_EQ(host.typingQuestions, row.asked ? QStringList{"uptime"} : QStringList());
        if (row.asked && !answer)
            EXPECT_EQ(refusal, TerminalTypingRefusal::declined);
        else
            EXPECT_EQ(refusal, row.refusal);
    }
    // A refusal types nothing in either round. A question lets only the "yes" round type, giving
    // 1. With neither, both rounds type, giving 2: for the history `context`, the second `uptime`
    // goes out unasked as well, so the first one does not count as a line since the report.
    const qsizetype typed = row.refusal ? 0 : row.asked ? 1 : 2;
    EXPECT_EQ(host.sent.size() - before, typed);

    // A shortcut's keys start only where the same holds.
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = QStringLiteral("Deploy");
    shortcut.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "make deploy\r", false, std::nullopt, {}));
    host.typeAtUnreportedPrompt = false;
    host.typingQuestions.clear();
    const bool played = session.playShortcut(shortcut);
    const bool atPrompt = !row.asked && !row.refusal;
    EXPECT_EQ(played, atPrompt);
    // Unlike `typeForUser`, a shortcut also asks where a command is still running: such rows
    // expect a question naming its title, and the "no" keeps it from playing.
    EXPECT_EQ(host.typingQuestions, atPrompt ? QStringList() : QStringList{"Deploy"});
}

// An `end` report marks a shell that reports each prompt. That is why a line after `context` alone
// leads to a question, while the same line after `end` and `context` is refused as a running
// command until the next pair arrives.
INSTANTIATE_TEST_SUITE_P(
    Histories, TypingForTheUser,
    ::testing::Values(TypingCase{"nothing reported", {}, true, std::nullopt},
                      TypingCase{"a shell that reports only where it starts", {"context"}, false, std::nullopt},
                      TypingCase{"a line since its only report", {"context", "line"}, true, std::nullopt},
                      TypingCase{"at a reported prompt", {"end", "context"}, false, std::nullopt},
                      TypingCase{"a line since a reported prompt", {"end", "context", "line"}, false,
                                 TerminalTypingRefusal::commandRunning},
                      TypingCase{"a reported command", {"end", "context", "start"}, false,
                                 TerminalTypingRefusal::commandRunning},
                      TypingCase{"the next prompt reported", {"end", "context", "line", "end", "context"}, false,
                                 std::nullopt}),
    [](const auto &info) {
        // googletest allows only letters, digits and underscores in these names, so "at a reported
        // prompt" becomes "atareportedprompt". Labels must still differ once everything but
        // letters is removed.
        QString name = QString::fromLatin1(info.param.label);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z]")), QString());
        return name.toStdString();
    });

// A learned command in a tab whose shell stopped reporting (its integration is off) is typed
// only once the user said so, asked from the event loop; a "no" drops it and says why.
TEST_F(ContextAction, WhereTheShellNoLongerReportsTheUserIsAskedFirst)
{
    QStringList failures;
    QObject::connect(&session, &TerminalSession::contextCommandFailed,
                     [&](const QString &message) { failures.append(message); });
    FakeHost &host = hosted.fakeHost();
    session.markStartupCommandsFinished();
    session.receiveOutput(context(session, "/srv/app"));
    // A line after the only place report, with no `end` ever seen: the session can no longer tell
    // whether the shell is at its prompt, although the directory still matches.
    typeLine(session, "ls");
    const qsizetype before = host.sent.size();

    ASSERT_TRUE(session.runCommandInContext("make", placeOf(session, "/srv/app", "dev")));
    EXPECT_TRUE(host.typingQuestions.isEmpty()) << "asked from the event loop, not from the caller";
    // `qWaitFor` runs the event loop, which lets the postponed question appear, and returns as
    // soon as the condition holds; the minute is only an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.typingQuestions.isEmpty(); }, 60000));
    EXPECT_EQ(host.typingQuestions, QStringList{"make"});
    EXPECT_EQ(host.sent.size(), before);
    EXPECT_EQ(failures, QStringList{"“make” was not run: you chose not to type it where no shell reported its prompt."});
    EXPECT_FALSE(session.hasPendingContextAction());

    host.typeAtUnreportedPrompt = true;
    ASSERT_TRUE(session.runCommandInContext("make", placeOf(session, "/srv/app", "dev")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.sent.size() > before; }, 60000));
    EXPECT_EQ(host.sent.last(), "make\r");
    // The questions were not cleared in between: each request asks anew, and an earlier answer is
    // not remembered.
    EXPECT_EQ(host.typingQuestions.size(), 2);
}

TEST(ContextCommandLine, QuotesTheInnerTextOnceMore)
{
    TerminalExecutionContext context;
    context.workingDirectory = QStringLiteral("/srv/app");
    context.user = QStringLiteral("deploy");
    // The inner text is `cd -- '/srv/app' && git pull`. Quoting it again for `sh -lc` turns each
    // of its two quotes into `'\''`, so the outer shell hands the inner one exactly that text.
    EXPECT_EQ(TerminalSession::contextCommandLine("git pull", context),
              QStringLiteral("sudo -iu 'deploy' sh -lc 'cd -- '\\''/srv/app'\\'' && git pull'\r"));
    TerminalExecutionContext nowhere;
    // Without a user the line switches to root, and without a directory the `cd` and its `&&` are
    // left out.
    EXPECT_EQ(TerminalSession::contextCommandLine("id", nowhere), QStringLiteral("sudo -iu 'root' sh -lc 'id'\r"));
}

}  // namespace

#include "session/TerminalSession.h"
#include "text/RunbookSensitiveRedactor.h"

#include "SessionTestDoubles.h"
#include "SessionTestPrinters.h"
#include "SessionTestStreams.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

using namespace SessionTestStreams;
using Completion = TerminalCommandCompletionSource;
using Start = TerminalCommandStartSource;
using State = TerminalCommandLifecycleState;

// A tab whose shell has started, with a reporter and a completion handler watching it.
class Tracking : public ::testing::Test
{
protected:
    Tracking()
    {
        session.prepareLaunch();
        session.setAttentionReporter(&reporter);
        session.setCommandCompletionHandler([this](TerminalSession &, const TerminalCommandBlock &block) {
            completed.append(block);
        });
    }

    const QList<TerminalCommandBlock> &blocks() const { return session.commandBlocks(); }

    TerminalSession session{1};
    RecordingReporter reporter;
    QList<TerminalCommandBlock> completed;
};

TEST_F(Tracking, ATypedCommandAndItsReportAreOneBlock)
{
    typeLine(session, "ls -la");
    ASSERT_EQ(blocks().size(), 1);
    const TerminalCommandBlock typed = blocks().first();
    EXPECT_EQ(typed.commandStartSource, Start::userInput);

    session.receiveOutput(started(session, "ls  -la") + "total 0\r\n" + finished(session, 0));
    ASSERT_EQ(blocks().size(), 1);
    const TerminalCommandBlock &block = blocks().first();
    EXPECT_EQ(block.id, typed.id);
    EXPECT_EQ(block.startedAt, typed.startedAt);
    EXPECT_EQ(block.command, QStringLiteral("ls  -la"));
    EXPECT_EQ(block.commandStartSource, Start::shellIntegration);
    EXPECT_EQ(block.completionSource, Completion::shellIntegration);
    EXPECT_EQ(block.lifecycleState(), State::succeeded);
    EXPECT_EQ(block.outputTail, QStringLiteral("total 0\n"));
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(Tracking, AnotherReportedStartSupersedesTheTypedCommand)
{
    typeLine(session, "ls");
    session.receiveOutput(started(session, "date"));
    ASSERT_EQ(blocks().size(), 2);
    EXPECT_EQ(blocks().at(0).lifecycleState(), State::superseded);
    EXPECT_EQ(blocks().at(0).exitCode, std::nullopt);
    EXPECT_EQ(blocks().at(1).command, QStringLiteral("date"));
    EXPECT_EQ(blocks().at(1).lifecycleState(), State::running);
    ASSERT_EQ(reporter.events.size(), 1);
    EXPECT_EQ(reporter.events.first().kind, TerminalAttentionEventKind::Kind::commandFinished);
    EXPECT_EQ(reporter.events.first().block.command, QStringLiteral("ls"));
}

TEST_F(Tracking, MergingComparesTextsExactlyAfterCollapsingBlanks)
{
    session.receiveOutput(started(session, "make  test"));
    session.receiveOutput(started(session, "make test"));
    EXPECT_EQ(blocks().size(), 1);  // the same command reported twice

    session.receiveOutput(finished(session, 0));
    typeLine(session, "ls");
    session.receiveOutput(started(session, "LS"));
    ASSERT_EQ(blocks().size(), 3);
    EXPECT_EQ(blocks().at(1).lifecycleState(), State::superseded);
}

TEST_F(Tracking, InterruptEndsTheRunningCommandWithStatus130)
{
    typeLine(session, "sleep 30");
    session.trackInput("\x03", true);
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().exitCode, 130);
    EXPECT_EQ(blocks().first().completionSource, Completion::userInterrupt);
    EXPECT_EQ(blocks().first().lifecycleState(), State::interrupted);

    // Without a running command it only empties the line being typed.
    session.trackInput("half typed", true);
    session.trackInput("\x03", true);
    EXPECT_TRUE(session.commandBlocks().size() == 1);
    typeLine(session, "pwd");
    EXPECT_EQ(blocks().last().command, QStringLiteral("pwd"));
}

// The shell reported the command's start before Ctrl-C was typed, but the tab reads the report
// after the key: it belongs to the interrupted command, which stays one interrupted block.
TEST_F(Tracking, AStartReportReadAfterTheInterruptBelongsToTheInterruptedCommand)
{
    typeLine(session, "sleep 30");
    session.trackInput("\x03", true);
    session.receiveOutput(started(session, "sleep  30") + "^C\r\n" + finished(session, 130) + context(session, "/tmp"));
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().command, QStringLiteral("sleep  30"));
    EXPECT_EQ(blocks().first().commandStartSource, Start::shellIntegration);
    EXPECT_EQ(blocks().first().lifecycleState(), State::interrupted);
    EXPECT_EQ(completed.size(), 1);

    // Even the echo came after the key: the report names the command the key ended.
    session.trackInput("sleep 40\r", true);
    session.trackInput("\x03", true);
    session.receiveOutput("sleep 40\r\n" + started(session, "sleep 40") + "^C\r\n" + finished(session, 130));
    ASSERT_EQ(blocks().size(), 2);
    EXPECT_EQ(blocks().last().command, QStringLiteral("sleep 40"));
    EXPECT_EQ(blocks().last().lifecycleState(), State::interrupted);
    EXPECT_EQ(blocks().last().exitCode, 130);

    // Once the shell reported the end, a start report is a new command again.
    session.receiveOutput(started(session, "date") + finished(session, 0));
    ASSERT_EQ(blocks().size(), 3);
    EXPECT_EQ(blocks().last().lifecycleState(), State::succeeded);
    // So it is after a Ctrl-C at an idle prompt followed by a typed command.
    session.trackInput("\x03", true);
    typeLine(session, "ls");
    session.receiveOutput(started(session, "ls") + finished(session, 0));
    ASSERT_EQ(blocks().size(), 4);
    EXPECT_EQ(blocks().last().lifecycleState(), State::succeeded);
}

TEST_F(Tracking, InputAtAHiddenPromptNeverBecomesACommand)
{
    session.trackInput("hunter2", false);
    session.trackInput("\r", false);
    EXPECT_TRUE(blocks().isEmpty());
    // Nothing of it stays pending either.
    session.trackInput("ls", true);
    session.receiveOutput("ls");
    session.trackInput("\r", true);
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().command, QStringLiteral("ls"));
}

TEST_F(Tracking, ALineWhoseEchoNeverCameIsASecret)
{
    // A remote password prompt: the local terminal echoes, the remote side shows nothing.
    session.trackInput("s3cret\r", true);
    session.receiveOutput("\r\nLast login: today\r\n");
    EXPECT_TRUE(blocks().isEmpty());
}

TEST_F(Tracking, LinesTypedWhileAReportedCommandRunsAreItsInput)
{
    session.receiveOutput(started(session, "python3"));
    typeLine(session, "print(1)");
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().lifecycleState(), State::running);
    session.receiveOutput(finished(session, 0));
    EXPECT_EQ(blocks().first().lifecycleState(), State::succeeded);
}

TEST_F(Tracking, ARecalledLineEndsTheTypedCommandAndWaitsForTheShellsText)
{
    typeLine(session, "make");
    session.trackInput("\x1b[A", true);
    session.trackInput("\r", true);
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().lifecycleState(), State::superseded);
    session.receiveOutput(started(session, "make"));
    ASSERT_EQ(blocks().size(), 2);
    EXPECT_EQ(blocks().last().command, QStringLiteral("make"));
}

TEST_F(Tracking, EditingKeysShapeTheTypedLine)
{
    session.trackInput("lx", true);
    session.receiveOutput("lx");
    session.trackInput("\x7fs", true);
    session.receiveOutput("\b \bs");
    session.trackInput("\r", true);
    typeLine(session, "    ");
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().command, QStringLiteral("ls"));
}

TEST_F(Tracking, KeepsTheNewest200BlocksAnd4000CharactersOfACommand)
{
    for (int i = 0; i < 201; ++i)
        session.receiveOutput(started(session, QStringLiteral("echo %1").arg(i)) + finished(session, 0));
    ASSERT_EQ(blocks().size(), TerminalSession::maxCommandBlocks);
    EXPECT_EQ(blocks().first().command, QStringLiteral("echo 1"));
    EXPECT_EQ(blocks().last().command, QStringLiteral("echo 200"));

    session.receiveOutput(started(session, QString(5000, QLatin1Char('x'))));
    EXPECT_EQ(blocks().last().command.size(), TerminalSession::maxCommandCharacters);
}

TEST_F(Tracking, ABlankReportedStartChangesNothing)
{
    typeLine(session, "ls");
    session.receiveOutput(started(session, "   "));
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().lifecycleState(), State::running);
}

// Output belongs to the command that was running when it was written, however the stream
// is cut and however quickly the command ended.
TEST_F(Tracking, OutputIsTakenFromTheStreamBetweenStartAndEnd)
{
    const QByteArray stream = "prompt$ " + started(session, "ls /nope") + "\x1b[31mls: cannot access\x1b[0m\r\n"
                              + finished(session, 2) + context(session, "/tmp") + "prompt$ ";
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        TerminalSession tab(1);
        const QByteArray nonce = tab.prepareLaunch();
        QByteArray bytes = stream;
        bytes.replace(session.shellIntegrationNonce(), nonce);
        tab.receiveOutput(bytes.first(cut));
        tab.receiveOutput(bytes.sliced(cut));
        ASSERT_EQ(tab.commandBlocks().size(), 1);
        EXPECT_EQ(tab.commandBlocks().first().outputTail, QStringLiteral("ls: cannot access\n")) << "cut at " << cut;
        EXPECT_EQ(tab.commandBlocks().first().outputCharacterCount, 18);
    }
}

TEST_F(Tracking, OutputIsKeptAsTheTerminalShowsIt)
{
    session.receiveOutput(started(session, "curl -O file"));
    session.receiveOutput("  0%\r 50%\r100%\r\ndone\x08\x08\x08\x08" "DONE\r\n");
    session.receiveOutput(finished(session, 0));
    EXPECT_EQ(blocks().first().outputTail, QStringLiteral("100%\nDONE\n"));
}

TEST_F(Tracking, OutputTailAndCountFollowLineEditsWithinAndAcrossChunks)
{
    struct Case {
        QList<QByteArray> chunks;
        QString tail;
        qint64 characters;
    };
    const QList<Case> cases{
        {{"\xf0\x9f\x98\x80 ok\r\n"}, QStringLiteral("\U0001F600 ok\n"), 5},
        // The count is of the characters shown: what a line edit takes back is not counted.
        {{"a\xf0\x9f\x98\x80\b\r\n"}, QStringLiteral("a\n"), 2},
        {{"50%\r", "100%\r\n"}, QStringLiteral("100%\n"), 5},
        {{"one\r\ntwo\b\b", "ee\r\n"}, QStringLiteral("one\ntee\n"), 8},
        // A line longer than the tail keeps, written over: none of it counts any more, and the
        // line before it, trimmed away with its start, still does.
        {{"a\r\n", QByteArray(300000, 'x'), "\r", "done\r\n"}, QStringLiteral("done\n"), 7},
    };
    for (const Case &row : cases) {
        session.receiveOutput(started(session, "run"));
        for (const QByteArray &chunk : row.chunks)
            session.receiveOutput(chunk);
        session.receiveOutput(finished(session, 0));
        EXPECT_EQ(blocks().last().outputTail, row.tail) << row.tail.toStdString();
        EXPECT_EQ(blocks().last().outputCharacterCount, row.characters) << row.tail.toStdString();
    }
}

// What zsh draws before it reports a command's end: its mark for output that did not end its
// line (PROMPT_EOL_MARK, here in bold standout as by default), blanks to the edge of a screen
// of `columns`, a carriage return, blanks over the mark and a carriage return.
QByteArray lineEndMark(const QByteArray &mark = "%", int columns = 80)
{
    const QByteArray drawn = mark.isEmpty() ? QByteArray() : "\x1b[1m\x1b[7m" + mark + "\x1b[27m\x1b[1m\x1b[0m";
    const int width = int(QString::fromUtf8(mark).size());
    return drawn + QByteArray(columns - width, ' ') + "\r" + QByteArray(width, ' ') + "\r";
}

struct MarkCase {
    const char *name;
    QByteArray output;  // the command's, then the shell's drawing before its end report
    QString tail;
};

void PrintTo(const MarkCase &row, std::ostream *out) { *out << row.name; }

class ShellLineEndMark : public ::testing::TestWithParam<MarkCase>
{
};

// The block keeps what the command printed, however the stream is cut: the shell's mark and
// the blanks that wipe it are no part of it, and they count for nothing.
TEST_P(ShellLineEndMark, IsNoPartOfTheCommandsOutput)
{
    const MarkCase &row = GetParam();
    // Read in two at every cut, then byte by byte.
    for (qsizetype cut = 0;; ++cut) {
        TerminalSession tab(1);
        tab.prepareLaunch();
        const QByteArray stream = started(tab, "run") + row.output + finished(tab, 0) + context(tab, "/tmp") + "% ";
        if (cut > stream.size())
            break;
        const bool bytewise = cut == stream.size();
        if (bytewise) {
            for (const char byte : stream)
                tab.receiveOutput(QByteArray(1, byte));
        } else {
            tab.receiveOutput(stream.first(cut));
            tab.receiveOutput(stream.sliced(cut));
        }
        const std::string how = bytewise ? "byte by byte" : "cut at " + std::to_string(cut);
        ASSERT_EQ(tab.commandBlocks().size(), 1) << how;
        EXPECT_EQ(tab.commandBlocks().first().outputTail.toStdString(), row.tail.toStdString()) << how;
        EXPECT_EQ(tab.commandBlocks().first().outputCharacterCount, row.tail.size()) << how;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zsh, ShellLineEndMark,
    ::testing::Values(MarkCase{"AfterWholeLines", "a\r\ntwo\r\n" + lineEndMark(), QStringLiteral("a\ntwo\n")},
                      MarkCase{"AfterALineLeftOpen", "abc" + lineEndMark(), QStringLiteral("abc")},
                      MarkCase{"WithoutOutput", lineEndMark(), QString()},
                      MarkCase{"OverAProgressLine", "50%\r" + lineEndMark(), QString()},
                      MarkCase{"OnANarrowScreen", "x y\r\n" + lineEndMark("%", 12), QStringLiteral("x y\n")},
                      MarkCase{"OfTheUsersOwnMark", "done" + lineEndMark("\xe2\x8f\x8e"), QStringLiteral("done")},
                      MarkCase{"WithoutAMark", "abc" + lineEndMark(""), QStringLiteral("abc")},
                      MarkCase{"AfterBlanksOfTheOutput", "a  " + lineEndMark(), QStringLiteral("a  ")},
                      // A command's own line wiped with blanks before it ends is kept as shown.
                      MarkCase{"ACommandsWipedLine", "Working |\r    \r", QStringLiteral("    ")},
                      MarkCase{"ACommandsBlanksAfterAReturn", "abc\r   ", QStringLiteral("   ")}),
    [](const auto &info) { return std::string(info.param.name); });

// A line of output longer than the tail a block keeps, with a credential where the tail is
// cut: wherever the cut falls along it (the end of the line moves it), the kept tail, masked,
// holds no part of the secret.
TEST(OutputTailCut, NeverLeavesAPartOfACredential)
{
    for (const QByteArray &form : {QByteArray("mysql -u root -pcutSECRET"), QByteArray("curl -s -u admin:cutSECRET"),
                                  QByteArray("sshpass -p cutSECRET"), QByteArray("lftp -u user,cutSECRET"),
                                  QByteArray("mysql -u root -ppwCUTSECRET ; mysql -u root -ppwCUTSECRET ;")}) {
        for (qsizetype into = -2; into <= form.size() + 1; ++into) {
            TerminalSession tab(1);
            tab.prepareLaunch();
            // The tail starts `into` characters into the form.
            const qsizetype after = TerminalSession::maxCommandOutputTailCharacters - form.size() - 2 + into;
            tab.receiveOutput(started(tab, "python3 -c 'print(...)'") + QByteArray(20000, 'y') + ' ' + form + ' '
                              + QByteArray(after, 'z') + "\r\n" + finished(tab, 0));
            ASSERT_EQ(tab.commandBlocks().size(), 1);
            const QString tail = RunbookSensitiveRedactor::redact(tab.commandBlocks().first().outputTail);
            EXPECT_FALSE(tail.contains(QLatin1String("SECRET"))) << form.constData() << " cut " << into << " into it: "
                                                                 << tail.left(60).toStdString();
        }
    }
}

TEST_F(Tracking, LongOutputKeepsItsTailAndCountsEverything)
{
    session.receiveOutput(started(session, "yes"));
    const QByteArray line = "y\r\n";
    for (int i = 0; i < 20000; ++i)
        session.receiveOutput(line);
    // The host's snapshot publishes the running command's output.
    QSignalSpy changed(&session, &TerminalSession::commandBlocksChanged);
    session.updateOutput(QStringLiteral("history"));
    EXPECT_EQ(changed.count(), 1);
    const TerminalCommandBlock &running = blocks().first();
    EXPECT_EQ(running.outputCharacterCount, 40000);
    EXPECT_EQ(running.outputTail.size(), TerminalSession::maxCommandOutputTailCharacters);
    EXPECT_TRUE(running.outputTail.endsWith(QLatin1String("y\ny\n")));
    // Nothing new: no second announcement.
    session.updateOutput(QStringLiteral("history"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Tracking, TheOutputSummaryReadsFurtherBackThanTheTail)
{
    session.receiveOutput(started(session, "make"));
    session.receiveOutput("src/app.c:3:1: error: expected ';'\r\n");
    session.updateOutput(QStringLiteral("history"));
    // While the command runs, the summary is worked out away from the GUI thread.
    ASSERT_TRUE(QTest::qWaitFor([this] { return blocks().first().outputSummary.has_value(); }, 60000));
    EXPECT_EQ(blocks().first().outputSummary->filePath, QStringLiteral("src/app.c:3:1"));
    // 30000 more characters push the error out of the tail, not out of the summary's reach.
    for (int i = 0; i < 3000; ++i)
        session.receiveOutput("compiling\r\n");
    session.receiveOutput(finished(session, 2));
    const TerminalCommandBlock &block = blocks().first();
    EXPECT_FALSE(block.outputTail.contains(QLatin1String("error")));
    ASSERT_TRUE(block.outputSummary);
    EXPECT_EQ(block.outputSummary->errorLine, QStringLiteral("src/app.c:3:1: error: expected ';'"));
    // The finished block handed on carries it too, so a short failure can notify.
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().outputSummary, block.outputSummary);
    // Past the scan limit it is gone, and output without findings leaves no summary.
    session.receiveOutput(started(session, "make"));
    session.receiveOutput("src/app.c:3:1: error: expected ';'\r\n");
    for (int i = 0; i < 7000; ++i)
        session.receiveOutput("compiling\r\n");
    session.receiveOutput(finished(session, 2));
    EXPECT_FALSE(blocks().last().outputSummary);
}

// A summary still being worked out when its block ends comes too late: the block keeps the
// summary of all its output that it got as it ended.
TEST_F(Tracking, ALateRunningSummaryNeverChangesAnEndedBlock)
{
    session.receiveOutput(started(session, "make"));
    session.receiveOutput("src/old.c:1:1: error: gone\r\n");
    session.updateOutput(QStringLiteral("history"));
    session.receiveOutput("src/new.c:2:2: warning: late\r\n");
    session.receiveOutput(finished(session, 2));
    const std::optional<TerminalOutputSummary> final = blocks().first().outputSummary;
    ASSERT_TRUE(final && final->warningLine) << "the whole output, at the end";
    // The running summary's job has finished and its answer has been delivered.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(blocks().first().outputSummary, final);

    // Ended right after a snapshot, before that summary came back: the block has it all the same.
    session.receiveOutput(started(session, "make"));
    session.receiveOutput("src/b.c:3:3: error: only\r\n");
    session.updateOutput(QStringLiteral("history"));
    session.receiveOutput(finished(session, 2));
    ASSERT_TRUE(blocks().last().outputSummary);
    EXPECT_EQ(blocks().last().outputSummary->errorLine, QStringLiteral("src/b.c:3:3: error: only"));
}

TEST_F(Tracking, TheOutputSummaryHoldsNoSecret)
{
    session.receiveOutput(started(session, "cat id_deploy"));
    session.receiveOutput("-----BEGIN OPENSSH PRIVATE KEY-----\r\n/SxMbTyXIJL92i0EH/NvAAAAB3Jvb3RAdm0B\r\n"
                          "-----END OPENSSH PRIVATE KEY-----\r\nerror: token=abc123 refused\r\n");
    session.receiveOutput(finished(session, 1));
    const std::optional<TerminalOutputSummary> summary = blocks().first().outputSummary;
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->filePath) << summary->filePath->toStdString();
    EXPECT_EQ(summary->errorLine, QStringLiteral("error: token=[REDACTED] refused"));
    EXPECT_TRUE(blocks().first().outputTail.contains(QLatin1String("token=abc123")));
}

TEST_F(Tracking, TheHistorySnapshotKeepsTheLastCharacters)
{
    QSignalSpy changed(&session, &TerminalSession::historySearchSnapshotChanged);
    const QString history = QString(TerminalSession::maxHistorySearchCharacters, QLatin1Char('a')) + QStringLiteral("end");
    session.updateOutput(history);
    session.updateOutput(history);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.historySearchSnapshot().size(), TerminalSession::maxHistorySearchCharacters);
    EXPECT_TRUE(session.historySearchSnapshot().endsWith(QLatin1String("aend")));
}

TEST_F(Tracking, EveryCompletionIsAnnouncedAndHandedOn)
{
    session.receiveOutput(started(session, "a"));
    session.receiveOutput(started(session, "b"));     // a: superseded
    session.trackInput("\x03", true);                  // b: interrupted
    session.receiveOutput(started(session, "c") + finished(session, 1));
    session.receiveOutput(finished(session, 0));       // nothing runs: no event
    session.receiveOutput(started(session, "d"));
    session.finishActiveCommandBlock(143, Completion::processExit);
    QStringList states;
    for (const TerminalCommandBlock &block : completed)
        states << block.command + ":" + rawValue(block.lifecycleState());
    EXPECT_EQ(states, (QStringList{"a:superseded", "b:interrupted", "c:failed", "d:failed"}));
    EXPECT_EQ(reporter.events.size(), 4);
    EXPECT_EQ(completed.last().completionSource, Completion::processExit);
}

TEST_F(Tracking, ReportsMoveTheTabAndItsContext)
{
    QSignalSpy directory(&session, &TerminalSession::currentDirectoryChanged);
    session.receiveOutput(context(session, " /srv/app "));
    EXPECT_EQ(session.currentDirectory(), QStringLiteral("/srv/app"));
    EXPECT_EQ(session.shellName(), QStringLiteral("zsh"));
    EXPECT_EQ(session.executionContext().confidence, TerminalExecutionContextConfidence::observed);
    EXPECT_EQ(session.executionContext().user, QStringLiteral("dev"));
    EXPECT_EQ(directory.count(), 1);

    // A command that switches user or host forgets the report until the shell reports again.
    typeLine(session, "sudo -i");
    EXPECT_EQ(session.executionContext().confidence, TerminalExecutionContextConfidence::inferred);
    EXPECT_EQ(blocks().first().executionContext->confidence, TerminalExecutionContextConfidence::observed);
    EXPECT_EQ(session.currentDirectory(), QStringLiteral("/srv/app"));

    // An empty report changes nothing.
    session.receiveOutput(report(session, "context=,,,,"));
    EXPECT_EQ(session.executionContext().confidence, TerminalExecutionContextConfidence::inferred);
}

TEST_F(Tracking, AShellReportNamesTheShell)
{
    session.receiveOutput(report(session, "shell=-zsh"));
    EXPECT_EQ(session.shellName(), QStringLiteral("zsh"));
    EXPECT_EQ(session.executionContext().shell, QStringLiteral("zsh"));
}

TEST_F(Tracking, ReportsOfAnotherLaunchDoNotCount)
{
    const QByteArray before = started(session, "ls");
    session.prepareLaunch();
    session.receiveOutput(before);
    EXPECT_TRUE(blocks().isEmpty());
}

struct SwitchCase {
    const char *command;
    bool switches;
};

void PrintTo(const SwitchCase &row, std::ostream *out) { *out << row.command; }

class ContextSwitchCommand : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(ContextSwitchCommand, IsToldByItsFirstWord)
{
    EXPECT_EQ(TerminalSession::isContextSwitchCommand(QString::fromLatin1(GetParam().command)), GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(Commands, ContextSwitchCommand,
                         ::testing::Values(SwitchCase{"sudo -i", true}, SwitchCase{"SSH host", true},
                                           SwitchCase{"/usr/bin/ssh host", true}, SwitchCase{"su -", true},
                                           SwitchCase{"mosh host", true}, SwitchCase{"sudo --login", true},
                                           SwitchCase{"sudo -u deploy -s", true}, SwitchCase{"sudo su", false},
                                           SwitchCase{"sudo ls", false}, SwitchCase{"ssh-keygen", false},
                                           SwitchCase{"  ", false}));

struct ShellNameCase {
    std::optional<QString> reported;
    std::optional<QString> name;
};

void PrintTo(const ShellNameCase &row, std::ostream *out) { *out << row.reported.value_or("<none>").toStdString(); }

class ShellName : public ::testing::TestWithParam<ShellNameCase>
{
};

TEST_P(ShellName, IsTheLowerCasedProgramName)
{
    EXPECT_EQ(TerminalSession::normalizedShellName(GetParam().reported), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Reports, ShellName,
                         ::testing::Values(ShellNameCase{"-zsh", "zsh"}, ShellNameCase{"/usr/local/bin/Bash", "bash"},
                                           ShellNameCase{" \"/opt/fish\" ", "fish"}, ShellNameCase{"'\"'", std::nullopt},
                                           ShellNameCase{"  ", std::nullopt}, ShellNameCase{std::nullopt, std::nullopt}));

TEST(CommandText, NormalisingCollapsesBlankRuns)
{
    EXPECT_EQ(TerminalSession::normalizedCommandText(" git\tcommit \n -m  x "), QStringLiteral("git commit -m x"));
}

}  // namespace

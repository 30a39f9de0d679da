#include "session/TerminalSession.h"

#include "SessionTestPrinters.h"
#include "ShellTranscript.h"

#include <gtest/gtest.h>

namespace {

// Plays a recorded shell session into a fresh tab, the output cut into runs of `chunk`
// bytes (the input stays as typed: one key at a time).
void replay(TerminalSession &session, const ShellTranscript &transcript, qsizetype chunk)
{
    QByteArray pending;
    auto flush = [&] {
        for (qsizetype from = 0; from < pending.size(); from += chunk)
            session.receiveOutput(QByteArrayView(pending).sliced(from, std::min(chunk, pending.size() - from)));
        pending.clear();
    };
    for (const ShellTranscript::Record &record : transcript.records) {
        if (record.kind == ShellTranscript::Record::Kind::output) {
            pending += record.bytes;
            continue;
        }
        flush();
        session.trackInput(record.bytes, record.echoEnabled);
    }
    flush();
    session.finishActiveCommandBlock(transcript.exitStatus, TerminalCommandCompletionSource::processExit);
}

struct ExpectedBlock {
    QString command;
    TerminalCommandLifecycleState state;
    std::optional<qint32> exitCode;
    TerminalCommandStartSource start;
};

void PrintTo(const ExpectedBlock &block, std::ostream *out)
{
    *out << block.command.toStdString() << " | " << rawValue(block.state).toStdString() << " | "
         << (block.exitCode ? std::to_string(*block.exitCode) : "-") << " | " << rawValue(block.start).toStdString();
}

bool operator==(const ExpectedBlock &a, const ExpectedBlock &b)
{
    return a.command == b.command && a.state == b.state && a.exitCode == b.exitCode && a.start == b.start;
}

struct ShellCase {
    const char *name;
    const char *shell;
    QList<ExpectedBlock> blocks;
};

void PrintTo(const ShellCase &row, std::ostream *out) { *out << row.name; }

using State = TerminalCommandLifecycleState;
const auto reported = TerminalCommandStartSource::shellIntegration;
const auto typed = TerminalCommandStartSource::userInput;
const QString forgingPrintf = QStringLiteral(
    "printf '\\033]777;Tidewell;start=6c73\\007\\033]777;Tidewell;00000000000000000000000000000000;end=9\\007'");

// The session the recorder typed, as each shell reports it. With start reports, the recalled
// and the completed lines come from the shell's own text; bash without start reports leaves
// them out rather than guess.
QList<ExpectedBlock> withStartReports(const QString &exit, std::optional<qint32> exitStatus)
{
    return {
        {"ls /nonexistent", State::failed, 2, reported},
        {"true", State::succeeded, 0, reported},
        {"(exit 3)", State::failed, 3, reported},
        {"sleep 30", State::interrupted, 130, reported},
        {"(exit 3)", State::failed, 3, reported},
        {"cat uniquely-named-file.txt", State::succeeded, 0, reported},
        {"echo pasted text", State::succeeded, 0, reported},
        {"read -s answer", State::succeeded, 0, reported},
        {forgingPrintf, State::succeeded, 0, reported},
        {"cd /usr", State::succeeded, 0, reported},
        {exit, State::succeeded, exitStatus, reported},
    };
}

class ShellReplay : public ::testing::TestWithParam<ShellCase>
{
};

// Every chunk size from one byte to the longest run of output gives the same blocks.
TEST_P(ShellReplay, GivesTheSameBlocksForEveryChunkSize)
{
    const ShellCase &row = GetParam();
    const ShellTranscript recorded = ShellTranscript::load(QString::fromLatin1(row.shell));
    ASSERT_FALSE(recorded.records.isEmpty());
    const qsizetype longest = recorded.longestOutputRun();
    for (qsizetype chunk = 1; chunk <= longest; ++chunk) {
        TerminalSession session(1);
        replay(session, recorded.withNonce(session.prepareLaunch()), chunk);
        QList<ExpectedBlock> blocks;
        for (const TerminalCommandBlock &block : session.commandBlocks())
            blocks.append({block.command, block.lifecycleState(), block.exitCode, *block.commandStartSource});
        ASSERT_EQ(blocks, row.blocks) << "chunks of " << chunk;

        // Output is what ran between the block's start and end, never the prompt after it.
        const TerminalCommandBlock &failed = session.commandBlocks().first();
        EXPECT_TRUE(failed.outputTail.trimmed().endsWith("ls: cannot access '/nonexistent': No such file or directory"))
            << failed.outputTail.toStdString();
        for (const TerminalCommandBlock &block : session.commandBlocks()) {
            const QString lastLine = block.outputTail.trimmed().section(QLatin1Char('\n'), -1);
            if (block.command == QLatin1String("echo pasted text")) {
                EXPECT_EQ(lastLine, QStringLiteral("pasted text"));
            } else if (block.command.startsWith(QLatin1String("cat "))) {
                EXPECT_EQ(block.outputTail.trimmed(), QStringLiteral("fixture"));
            }
        }

        // The shell's reports moved the tab to /usr and named the shell.
        EXPECT_EQ(session.currentDirectory(), QStringLiteral("/usr"));
        EXPECT_EQ(session.executionContext().workingDirectory, QStringLiteral("/usr"));
        EXPECT_EQ(session.executionContext().confidence, TerminalExecutionContextConfidence::observed);
        EXPECT_EQ(session.shellName(), QString::fromLatin1(row.shell).section('-', 0, 0));
    }
}

// Keys that edit the line never leak into a command, nor does the answer to a hidden prompt.
TEST_P(ShellReplay, NoBlockHoldsKeySequencesOrSecrets)
{
    const ShellCase &row = GetParam();
    TerminalSession session(1);
    const ShellTranscript recorded = ShellTranscript::load(QString::fromLatin1(row.shell));
    replay(session, recorded.withNonce(session.prepareLaunch()), 1);
    for (const TerminalCommandBlock &block : session.commandBlocks()) {
        for (const char *leak : {"[A", "OA", "[200~", "[201~", "\t", "hunter2"})
            EXPECT_FALSE(block.command.contains(QLatin1String(leak))) << block.command.toStdString();
        EXPECT_FALSE(block.outputTail.contains(QLatin1String("hunter2")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shells, ShellReplay,
    ::testing::Values(
        ShellCase{"Zsh", "zsh", withStartReports("exit", 0)},
        ShellCase{"Bash", "bash", withStartReports("exit", 0)},
        ShellCase{"BashWithoutStartReports",
                  "bash-typed",
                  {
                      {"ls /nonexistent", State::failed, 2, typed},
                      {"true", State::succeeded, 0, typed},
                      {"(exit 3)", State::failed, 3, typed},
                      {"sleep 30", State::interrupted, 130, typed},
                      {"echo pasted text", State::succeeded, 0, typed},
                      {"read -s answer", State::succeeded, 0, typed},
                      {forgingPrintf, State::succeeded, 0, typed},
                      {"cd /usr", State::succeeded, 0, typed},
                      {"exit", State::succeeded, 0, typed},
                  }},
        // fish refuses "(exit 3)" without running it or reporting anything: the typed line
        // stays a block until the next command supersedes it.
        ShellCase{"Fish",
                  "fish",
                  {
                      {"ls /nonexistent", State::failed, 2, reported},
                      {"true", State::succeeded, 0, reported},
                      {"(exit 3)", State::superseded, std::nullopt, typed},
                      {"sh -c 'exit 3'", State::failed, 3, reported},
                      {"sleep 30", State::interrupted, 130, reported},
                      {"sh -c 'exit 3'", State::failed, 3, reported},
                      {"cat uniquely-named-file.txt", State::succeeded, 0, reported},
                      {"echo pasted text", State::succeeded, 0, reported},
                      {"read -s answer", State::succeeded, 0, reported},
                      {forgingPrintf, State::succeeded, 0, reported},
                      {"cd /usr", State::succeeded, 0, reported},
                      {"exit", State::succeeded, 0, reported},
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

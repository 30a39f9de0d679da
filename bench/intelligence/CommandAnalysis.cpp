// How long the command analysis takes on the largest inputs the app hands it: the output
// summary of one block with 240 000 characters of output (the session scans at most the last
// 65 536 of them, a few times a second while output arrives, on a pool thread), and the failure
// diagnostics of a tab holding the most blocks it keeps (200, each with a full 12 000-character
// tail). Both have to stay far below a frame (16 ms) on one core; an output snapshot of a
// running command costs the GUI thread far less.

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/TerminalCommandQuery.h"
#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "session/TerminalSession.h"
#include "text/RunbookSensitiveRedactor.h"

#include <benchmark/benchmark.h>

namespace {

const QDateTime epoch = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

// A build log: compiler lines, warnings, downloads, a stack trace and plenty of plain lines.
QString buildLog(qsizetype characters)
{
    QString text;
    for (int i = 0; text.size() < characters; ++i) {
        switch (i % 8) {
        case 0: text += QStringLiteral("gcc -O2 -c src/module_%1.c -o build/module_%1.o\n").arg(i); break;
        case 1: text += QStringLiteral("src/module_%1.c:%2:5: warning: unused variable 'tmp'\n").arg(i).arg(i % 300); break;
        case 2: text += QStringLiteral("Downloading https://registry.example.com/pkg-%1.tgz (%2 kB)\n").arg(i).arg(i % 900); break;
        case 3: text += QStringLiteral("    at com.example.Service.handle(Service.java:%1)\n").arg(i % 500); break;
        default: text += QStringLiteral("[%1/40000] Linking shared library libpart%1.so with 12 objects\n").arg(i); break;
        }
    }
    return text.right(characters);
}

// Lines that look like paths to a quick test but never are one: every pattern runs on every line.
QString progressLog(qsizetype characters)
{
    QString text;
    for (int i = 0; text.size() < characters; ++i)
        text += QStringLiteral("progress %1/400000 items. ok; rate %2 per second\n").arg(i).arg(i % 97);
    return text.right(characters);
}

void summarizeBuildLog(benchmark::State &state)
{
    const QString text = buildLog(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TerminalOutputInsightAnalyzer::summarize(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(summarizeBuildLog)->Arg(65536)->Arg(240000)->Unit(benchmark::kMillisecond);

void summarizeProgressLog(benchmark::State &state)
{
    const QString text = progressLog(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TerminalOutputInsightAnalyzer::summarize(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(summarizeProgressLog)->Arg(65536)->Arg(240000)->Unit(benchmark::kMillisecond);

// What the session does each time it publishes a running command's output: mask the last
// 65 536 characters and summarise them.
void sessionSummaryUpdate(benchmark::State &state)
{
    const QString text = buildLog(65536);
    for (auto _ : state)
        benchmark::DoNotOptimize(TerminalOutputInsightAnalyzer::summarize(RunbookSensitiveRedactor::redact(text)));
}
BENCHMARK(sessionSummaryUpdate)->Unit(benchmark::kMillisecond);

void insightTextOfTail(benchmark::State &state)
{
    const QString text = buildLog(12000);
    for (auto _ : state)
        benchmark::DoNotOptimize(TerminalOutputInsightAnalyzer::insightText(text));
}
BENCHMARK(insightTextOfTail)->Unit(benchmark::kMillisecond);

// 200 blocks as the session keeps them: tails of 12 000 characters with their stored summaries.
// `streak` makes every block the same failure (the longest repeated-failure walk); otherwise
// one block in three fails, each differently.
QList<TerminalCommandBlock> tab(bool streak)
{
    QList<TerminalCommandBlock> blocks;
    for (int i = 0; i < 200; ++i) {
        TerminalCommandBlock block;
        block.command = QStringLiteral("make -j8 target-%1 TOKEN=secret%1").arg(streak ? 0 : i);
        block.workingDirectory = QStringLiteral("/home/ana/src/project-%1").arg(i % 7);
        block.startedAt = epoch.addSecs(10 * i);
        block.endedAt = block.startedAt.addMSecs(900);
        const bool fails = streak || i % 3 == 0;
        block.exitCode = fails ? 2 : 0;
        const QString failure = streak ? QStringLiteral("make: *** [all] Error 2")
                                       : QStringLiteral("src/part%1.c:%1:3: error: expected ';' before '}'").arg(i);
        block.outputTail = buildLog(12000 - failure.size() - 1) + (fails ? failure + '\n' : QString());
        block.outputCharacterCount = 50000;
        block.outputSummary = TerminalOutputInsightAnalyzer::summarize(block.outputTail);
        block.commandStartSource = TerminalCommandStartSource::shellIntegration;
        block.completionSource = TerminalCommandCompletionSource::shellIntegration;
        blocks.append(block);
    }
    return blocks;
}

void diagnosticsOfATab(benchmark::State &state)
{
    const QList<TerminalCommandBlock> blocks = tab(state.range(0));
    const bool redact = state.range(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CommandBlockDiagnostics::fromCommandBlocks(blocks, redact).reportText());
}
BENCHMARK(diagnosticsOfATab)
    ->ArgNames({"streak", "redact"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void searchATab(benchmark::State &state)
{
    const QList<TerminalCommandBlock> blocks = tab(false);
    const TerminalCommandQuery query = TerminalCommandQuery::parse(QStringLiteral("state:failed part1"));
    for (auto _ : state) {
        int matching = 0;
        for (const TerminalCommandBlock &block : blocks)
            matching += query.matches(block);
        benchmark::DoNotOptimize(matching);
    }
}
BENCHMARK(searchATab)->Unit(benchmark::kMillisecond);

// Mixed terminal output with a secret now and then: keys, tokens, passwords in URLs and
// assignments, and a private key, over a build log.
QString mixedOutput(qsizetype characters)
{
    const QString key = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
                                       "-----END OPENSSH PRIVATE KEY-----\n");
    QString text;
    for (int i = 0; text.size() < characters; ++i) {
        text += buildLog(2000);
        switch (i % 5) {
        case 0: text += QStringLiteral("export GITHUB_TOKEN=ghp_%1abcdefghijklmnopqrst\n").arg(i); break;
        case 1: text += QStringLiteral("git clone https://ana:pa55w0rd%1@git.example.com/app.git\n").arg(i); break;
        case 2: text += QStringLiteral("curl -H 'Authorization: Bearer eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.%1abcdefghijk'\n").arg(i); break;
        case 3: text += key; break;
        default: text += QStringLiteral("password: hunter%1 AKIAABCDEFGHIJKLMNOP\n").arg(i); break;
        }
    }
    return text.left(characters);
}

// Masking the output of a long session: 1, 4 and 16 MB of text (the time should grow with it).
void redactMixedOutput(benchmark::State &state)
{
    const QString text = mixedOutput(state.range(0) * 1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunbookSensitiveRedactor::redact(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(redactMixedOutput)->ArgName("MB")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Many opening armour lines and no closing one: the case that used to take quadratic time.
void redactOpeningsWithoutClosing(benchmark::State &state)
{
    QString text;
    while (text.size() < state.range(0) * 1024 * 1024)
        text += QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nnot a key line\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(RunbookSensitiveRedactor::redact(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(redactOpeningsWithoutClosing)->ArgName("MB")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Output shaped against one rule each, at 64 KiB and 512 KiB: every rule's work grows with the
// text (token starts without the token's dot, names whose values hold more names, scheme-like
// words before a lone "://", tags that never close, secret elements cut by the next tag, names
// that hold a key word's letters yet name no secret, quoted values whose quotes are escaped,
// hyphenated runs after "sk-" without a key's long run, client options whose quotes never
// close, options waiting for a value, command lines quoted inside quoted command lines whose
// quotes never close).
QString hostileOutput(int shape, qsizetype characters)
{
    const QString unit = shape == 0   ? QStringLiteral("-eyJ")
                         : shape == 1 ? QStringLiteral("a_b=")
                         : shape == 2 ? QStringLiteral("a.")
                         : shape == 3 ? QStringLiteral("-eyJaaaaaaaaaaaa.-eyJ")
                         : shape == 4 ? QStringLiteral("<a b=")
                         : shape == 5 ? QStringLiteral("<secret>x<")
                         : shape == 6 ? QStringLiteral("keyTab: ")
                         : shape == 7 ? QStringLiteral("pwd=\"\\\"")
                         : shape == 8 ? QStringLiteral("sk-aaaaaaaaaaaaaaaaaaa-")
                         : shape == 9 ? QStringLiteral("mysql -p'x ")
                         : shape == 10 ? QStringLiteral("curl -u -u ")
                                       : QStringLiteral("ssh h \"bash -c 'mysql -u ");
    QString text = shape == 2 ? QStringLiteral("x://y ") : QString();
    while (text.size() < characters)
        text += unit;
    return text;
}

void redactHostileOutput(benchmark::State &state)
{
    const QString text = hostileOutput(int(state.range(0)), state.range(1) * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunbookSensitiveRedactor::redact(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(redactHostileOutput)
    ->ArgNames({"shape", "KiB"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {64, 512}})
    ->Unit(benchmark::kMillisecond);

// What an output snapshot of a running command costs the GUI thread: a line more of a build
// log, then the session publishes the command's output (its tail, count and summary).
void snapshotOfARunningCommand(benchmark::State &state)
{
    TerminalSession session(1);
    const QByteArray nonce = session.prepareLaunch();
    const auto hex = [](const QByteArray &text) { return text.toHex(); };
    session.receiveOutput("\x1b]777;Tidewell;" + nonce + ";start=" + hex("make -j8") + "\a");
    session.receiveOutput(buildLog(65536).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8());
    int line = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.receiveOutput(QStringLiteral("[%1/40000] Linking libpart%1.so\r\n").arg(++line).toUtf8());
        state.ResumeTiming();
        session.updateOutput(QString());
    }
}
BENCHMARK(snapshotOfARunningCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

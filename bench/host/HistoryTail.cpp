// What a tab's output snapshot costs with a full scrollback: the end of the text it reads
// (TerminalHistoryTail) against exporting the whole buffer.
#include "emulator/TerminalEmulator.h"
#include "host/views/TerminalHistoryTail.h"
#include "session/TerminalSession.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A terminal of 160 by 48 cells whose 20000-line scrollback is full of lines `width` long.
terminal::TerminalEmulator &fullTerminal(int width)
{
    static std::map<int, std::unique_ptr<terminal::TerminalEmulator>> made;
    auto &emulator = made[width];
    if (!emulator) {
        emulator = std::make_unique<terminal::TerminalEmulator>(terminal::Size{160, 48}, 20000);
        std::string text;
        for (int line = 0; line < 25000; ++line) {
            std::string row = std::to_string(line) + ' ';
            while (int(row.size()) < width)
                row += char('a' + (row.size() + line) % 26);
            text += row.substr(0, std::size_t(width)) + "\r\n";
        }
        emulator->feed(text);
    }
    return *emulator;
}

void tail(benchmark::State &state)
{
    const terminal::TerminalEmulator &emulator = fullTerminal(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TerminalHistoryTail::capture(emulator.screen(), TerminalSession::maxHistorySearchCharacters));
}

void wholeBuffer(benchmark::State &state)
{
    const terminal::TerminalEmulator &emulator = fullTerminal(int(state.range(0)));
    for (auto _ : state) {
        const QString text = QString::fromStdString(emulator.screen().exportText());
        benchmark::DoNotOptimize(text.right(TerminalSession::maxHistorySearchCharacters));
    }
}

BENCHMARK(tail)->Arg(120)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeBuffer)->Arg(120)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

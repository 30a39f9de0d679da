// Memory of a full scrollback: 20000 lines of 200 columns, as one tab may hold. Measured as
// the growth of the heap (mallinfo2) while the lines are written, and as the engine's own
// count of the bytes its history holds.
//
//   cmake --build build --target bench_terminal_memory && build/bin/bench_terminal_memory
#include "EngineCorpora.h"
#include "emulator/TerminalEmulator.h"

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int lines = 20000;
constexpr int width = 200;

void measure(const char *label, const std::string &output)
{
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto emulator = std::make_unique<terminal::TerminalEmulator>(terminal::Size {width, 50}, lines);
    emulator->feed(output);
    const std::size_t after = mallinfo2().uordblks;
    const terminal::TerminalScreen &screen = emulator->screen();
    const double heap = double(after - before) / (1024.0 * 1024.0);
    std::printf("%-34s %6d lines  heap %7.1f MB  history %7.1f MB  %6.0f bytes/line\n", label,
                screen.scrollbackSize(), heap, double(screen.scrollback().memoryUsage()) / (1024.0 * 1024.0),
                double(screen.scrollback().memoryUsage()) / screen.scrollbackSize());
}

}  // namespace

int main()
{
    std::printf("Scrollback of %d x %d (goal: under 40 MB)\n", lines, width);
    measure("plain text, full width", EngineCorpora::plainLines(lines + 50, width));
    measure("a colour change on every word", EngineCorpora::colouredLines(lines + 50, width));
    measure("256-colour runs of 1-8 characters", EngineCorpora::paletteRuns(lines + 50, width));
    return 0;
}

// Throughput of the engine against libvterm on the same corpora, both fed in 4096-byte
// pieces (libvterm crashes on some single huge writes). libvterm runs twice: with a
// scrollback callback that keeps the lines, as a terminal built on it must (the same work
// our engine does), and bare, keeping nothing that scrolls off. Prints MB/s and the ratios.
// Every run is repeated, the repetitions of all engines interleaved in random order, and the
// summary takes each one's fastest repetition: the machine's load then weighs on the engines
// alike instead of on whichever ran while it peaked.
//
//   cmake --build build --target bench_terminal_throughput && build/bin/bench_terminal_throughput
#include "EngineCorpora.h"
#include "emulator/TerminalEmulator.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t pieceSize = 4096;
constexpr int scrollbackLines = 10000;
constexpr int repetitions = 5;
constexpr double minSecondsPerRepetition = 0.3;

const std::vector<EngineCorpora::Corpus> &corpora()
{
    static const std::vector<EngineCorpora::Corpus> all = EngineCorpora::all(8.0);
    return all;
}

void runTidewell(const EngineCorpora::Corpus &corpus)
{
    terminal::TerminalEmulator emulator({EngineCorpora::columns, EngineCorpora::rows}, scrollbackLines);
    const std::string_view bytes = corpus.bytes;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        emulator.feed(bytes.substr(at, pieceSize));
    for (int width : corpus.resizeColumns)
        emulator.resize({width, EngineCorpora::rows});
    benchmark::DoNotOptimize(emulator.screen().cursor());
}

struct VtermHistory {
    std::vector<std::vector<VTermScreenCell>> lines = std::vector<std::vector<VTermScreenCell>>(scrollbackLines);
    std::size_t next = 0;
};

int pushLine(int cols, const VTermScreenCell *cells, void *user)
{
    auto *history = static_cast<VtermHistory *>(user);
    history->lines[history->next].assign(cells, cells + cols);
    history->next = (history->next + 1) % history->lines.size();
    return 1;
}

void runVterm(const EngineCorpora::Corpus &corpus, bool keepScrollback)
{
    VTerm *vt = vterm_new(EngineCorpora::rows, EngineCorpora::columns);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    VtermHistory history;
    VTermScreenCallbacks callbacks {};
    if (keepScrollback)
        callbacks.sb_pushline = pushLine;
    vterm_screen_set_callbacks(screen, &callbacks, &history);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    const std::string &bytes = corpus.bytes;
    char discard[4096];
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        vterm_input_write(vt, bytes.data() + at, std::min(pieceSize, bytes.size() - at));
        vterm_output_read(vt, discard, sizeof discard);
    }
    for (int width : corpus.resizeColumns)
        vterm_set_size(vt, EngineCorpora::rows, width);
    vterm_free(vt);
}

void registerAll()
{
    for (std::size_t i = 0; i < corpora().size(); ++i) {
        const std::string name = corpora()[i].name;
        benchmark::RegisterBenchmark(("tidewell/" + name).c_str(), [i](benchmark::State &state) {
            for (auto _ : state)
                runTidewell(corpora()[i]);
            state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(corpora()[i].bytes.size()));
        })->Unit(benchmark::kMillisecond)->MinTime(minSecondsPerRepetition)->Repetitions(repetitions);
        for (const bool keep : {true, false}) {
            const std::string engine = keep ? "libvterm/" : "libvterm-bare/";
            benchmark::RegisterBenchmark((engine + name).c_str(), [i, keep](benchmark::State &state) {
                for (auto _ : state)
                    runVterm(corpora()[i], keep);
                state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(corpora()[i].bytes.size()));
            })->Unit(benchmark::kMillisecond)->MinTime(minSecondsPerRepetition)->Repetitions(repetitions);
        }
    }
}

// Keeps every repetition's figure so the summary can set the engines' best side by side.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end())
                m_megabytesPerSecond[run.run_name.function_name].push_back(double(found->second) / (1024.0 * 1024.0));
        }
    }

    // The fastest repetition's MB/s of the benchmark registered as `name`, or 0 when it did not
    // run. Other work on the machine only ever slows a run down, so the fastest is the figure
    // least bent by it.
    double best(const std::string &name) const
    {
        const auto found = m_megabytesPerSecond.find(name);
        if (found == m_megabytesPerSecond.end() || found->second.empty())
            return 0.0;
        return *std::max_element(found->second.begin(), found->second.end());
    }

private:
    std::map<std::string, std::vector<double>> m_megabytesPerSecond;
};

}  // namespace

int main(int argc, char **argv)
{
    // Interleaved unless the caller says otherwise.
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const char *argument) { return std::strstr(argument, "random_interleaving") != nullptr; }))
        arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    registerAll();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %10s %16s %7s %16s %7s\n", "corpus (8 MiB each)", "Tidewell", "libvterm+history",
                "ratio", "libvterm bare", "ratio");
    for (const auto &corpus : corpora()) {
        const double ours = reporter.best("tidewell/" + corpus.name);
        const double kept = reporter.best("libvterm/" + corpus.name);
        const double bare = reporter.best("libvterm-bare/" + corpus.name);
        if (ours > 0 && kept > 0 && bare > 0)
            std::printf("%-22s %10.1f %16.1f %6.1fx %16.1f %6.1fx\n", corpus.name.c_str(), ours, kept, ours / kept,
                        bare, ours / bare);
    }
    std::printf("(MB/s, the fastest of %d repetitions; 1 MB = 1048576 bytes)\n", repetitions);
    return 0;
}

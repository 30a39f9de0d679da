#pragma once

#include <string>
#include <vector>

// Synthetic terminal output of the kinds a terminal meets, generated from a fixed seed so
// every run measures the same bytes.
namespace EngineCorpora {

struct Corpus {
    std::string name;
    std::string bytes;
    // Widths to switch to after the bytes are in (each switch rewraps the screen and history).
    std::vector<int> resizeColumns;
};

inline constexpr int columns = 120;
inline constexpr int rows = 40;

// Each corpus holds about `megabytes` of output.
std::vector<Corpus> all(double megabytes);

// Lines of plain words exactly `width` columns wide.
std::string plainLines(int count, int width);
// The same, with a colour change on every word.
std::string colouredLines(int count, int width);
// Lines of `width` random characters in runs of one to eight, each run a new 256-colour
// foreground and one run in five also a 256-colour background (as the whole-app memory
// benchmark prints them).
std::string paletteRuns(int count, int width);

}  // namespace EngineCorpora

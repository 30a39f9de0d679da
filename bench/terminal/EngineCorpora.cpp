/*
 * Builds the byte streams that the engines are fed. Each corpus generator appends random pieces
 * from a shared vocabulary until its string reaches the wanted size, and the size is tested only
 * between whole pieces, so a result can run slightly over but is not cut inside an escape sequence
 * or a character. The corpora draw in turn from one random generator, so each depends on what was
 * drawn before it. The line builders seed their own, so their text depends only on the arguments.
 */
#include "EngineCorpora.h"

#include <algorithm>
#include <random>
#include <string>

namespace EngineCorpora {

namespace {

// Plain ASCII only: the line builders below take a word's byte count as its width in columns.
const char *const words[] = {"the", "terminal", "engine", "parses", "bytes", "into", "cells", "while",
                             "scrollback", "keeps", "history", "of", "every", "line", "that", "left",
                             "screen", "build", "passed", "warning", "src/main.cpp", "0x7ffd", "42", "--verbose"};
constexpr std::size_t wordCount = sizeof(words) / sizeof(words[0]);

// The target is 20 to 169 bytes, and the last word may cross it, so some lines fit in 120 columns
// and others wrap.
std::string denseAscii(std::mt19937 &random, std::size_t size)
{
    std::string out;
    while (out.size() < size) {
        const std::size_t length = 20 + random() % 150;
        std::string line;
        while (line.size() < length) {
            line += words[random() % wordCount];
            line += ' ';
        }
        out += line;
        out += "\r\n";
    }
    return out;
}

// `ls --color` listings and compiler diagnostics, with 256-colour and truecolour runs.
std::string sgrHeavy(std::mt19937 &random, std::size_t size)
{
    std::string out;
    while (out.size() < size) {
        switch (random() % 3) {
        case 0:
            out += "\x1B[0m\x1B[01;34mdirectory\x1B[0m  \x1B[01;32mbuild.sh\x1B[0m  notes.txt  "
                   "\x1B[01;31marchive.tar.gz\x1B[0m  \x1B[01;36mlink\x1B[0m  \x1B[38;5;208mimage.png\x1B[0m\r\n";
            break;
        case 1:
            out += "\x1B[1msrc/terminal/screen/TerminalScreen.cpp:" + std::to_string(random() % 900)
                + ":5: \x1B[0m\x1B[1;31merror: \x1B[0m\x1B[1muse of undeclared identifier '\x1B[0mrowAt\x1B[1m'\x1B[0m\r\n"
                  "  412 |     \x1B[1;31mrowAt\x1B[0m(m_cursor.row).wrapped = true;\r\n"
                  "      |     \x1B[1;31m^~~~~\x1B[0m\r\n";
            break;
        default:
            // Twelve words, each with its own foreground and no reset between them; only the
            // sequence after the loop returns to the default colour.
            for (int i = 0; i < 12; ++i) {
                out += "\x1B[38;2;" + std::to_string(random() % 256) + ';' + std::to_string(random() % 256) + ';'
                    + std::to_string(random() % 256) + 'm' + words[random() % wordCount] + ' ';
            }
            out += "\x1B[m\r\n";
            break;
        }
    }
    return out;
}

std::string cjkAndEmoji(std::mt19937 &random, std::size_t size)
{
    // Mixes double-width characters with narrow ones and with clusters of several code points: a
    // skin-tone modifier, a variation selector and a family held together by zero-width joiners.
    const char *const pieces[] = {"\u4E2D\u6587\u5B57\u7B26\u6D4B\u8BD5", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8",
                                  "\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8", "\U0001F600\U0001F389",
                                  "\U0001F44D\U0001F3FD", "\u2764\uFE0F", "ok ", "\u00E9\u00E8\u00FC ",
                                  "\U0001F468\u200D\U0001F469\u200D\U0001F467"};
    std::string out;
    while (out.size() < size) {
        const int count = 5 + int(random() % 20);
        for (int i = 0; i < count; ++i)
            out += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        out += "\r\n";
    }
    return out;
}

// Full-screen programs: every frame addresses each row, paints coloured fields and clears
// the rest of the line, like a process monitor or an editor redrawing.
std::string redraws(std::mt19937 &random, std::size_t size)
{
    // On the alternate screen with the cursor hidden; the matching sequences after the loop undo
    // both.
    std::string out = "\x1B[?1049h\x1B[?25l";
    while (out.size() < size) {
        out += "\x1B[H\x1B[30;46m  PID USER      PRI  NI  VIRT   RES   SHR S CPU% MEM%   TIME+  Command";
        // Erasing before the reset leaves the header's background active, so terminals that erase
        // with the current background extend the bar to the right edge.
        out += "\x1B[K\x1B[m";
        // Starts at 2 because the header holds row 1. A row takes at most 66 columns, so nothing
        // wraps, and without line feeds the frame does not scroll.
        for (int row = 2; row <= rows; ++row) {
            out += "\x1B[" + std::to_string(row) + ";1H";
            out += "\x1B[38;5;" + std::to_string(random() % 256) + 'm' + std::to_string(1000 + random() % 9000);
            out += " \x1B[m\x1B[32mtidewell\x1B[m  20   0 \x1B[1m" + std::to_string(random() % 99999) + "\x1B[m  ";
            out += std::to_string(random() % 999) + "M S \x1B[31m" + std::to_string(random() % 100) + ".0\x1B[m ";
            out += words[random() % wordCount];
            out += ' ';
            out += words[random() % wordCount];
            // Clears what a longer row of the previous frame left behind.
            out += "\x1B[K";
        }
    }
    out += "\x1B[?25h\x1B[?1049l";
    return out;
}

// Cursor-addressed updates as curses programs send them: a jump to a random cell, a word,
// and now and then the rest of the line erased.
std::string cursorAddressed(std::mt19937 &random, std::size_t size)
{
    std::string out = "\x1B[?1049h";
    while (out.size() < size) {
        // Cursor positions count from 1, hence the added 1: rows 1 to 40, columns 1 to 120.
        out += "\x1B[" + std::to_string(1 + random() % rows) + ';' + std::to_string(1 + random() % columns) + 'H';
        out += words[random() % wordCount];
        if (random() % 4 == 0)
            out += "\x1B[K";
    }
    out += "\x1B[?1049l";
    return out;
}

// Lines thousands of columns long: they wrap over many rows, and the window is then made
// narrower and wide again, which rewraps the screen and the whole history twice.
std::string longLines(std::mt19937 &random, std::size_t size)
{
    std::string out;
    while (out.size() < size) {
        std::string line;
        // Counts bytes, not columns: a bold star takes 8 bytes but fills one cell.
        while (line.size() < 6000) {
            line += words[random() % wordCount];
            line += random() % 7 == 0 ? "\x1B[1m*\x1B[m" : " ";
        }
        out += line + "\r\n";
    }
    return out;
}

}  // namespace

std::vector<Corpus> all(double megabytes)
{
    const auto size = std::size_t(megabytes * 1024 * 1024);
    std::mt19937 random(20240601);
    // A braced list is evaluated left to right, which fixes the order of the draws. Reordering the
    // entries, or changing how much one draws, alters the bytes of those after it.
    return {
        {"dense ASCII", denseAscii(random, size), {}},
        {"SGR-heavy colour", sgrHeavy(random, size), {}},
        {"CJK and emoji", cjkAndEmoji(random, size), {}},
        {"full-screen redraws", redraws(random, size), {}},
        {"long lines, reflowed", longLines(random, size), {97, columns}},
        {"cursor-addressed", cursorAddressed(random, size), {}},
    };
}

std::string plainLines(int count, int width)
{
    std::mt19937 random(7);
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string line;
        while (int(line.size()) < width) {
            line += words[random() % wordCount];
            line += ' ';
        }
        // Cuts the overshoot: at width 10, "terminal engine " becomes "terminal e".
        line.resize(std::size_t(width));
        out += line + "\r\n";
    }
    return out;
}

std::string colouredLines(int count, int width)
{
    std::mt19937 random(7);
    std::string out;
    for (int i = 0; i < count; ++i) {
        // Counts visible columns apart from the bytes, since the colour sequences take no width.
        int used = 0;
        while (used < width) {
            std::string word = words[random() % wordCount];
            // Clips the last word to the room left: at width 10, "terminal" and a space use 9, so
            // "engine" becomes "e".
            word.resize(std::min<std::size_t>(word.size(), std::size_t(width - used)));
            out += "\x1B[38;5;" + std::to_string(random() % 256) + 'm' + word;
            used += int(word.size());
            if (used < width) {
                out += ' ';
                ++used;
            }
        }
        out += "\x1B[m\r\n";
    }
    return out;
}

std::string paletteRuns(int count, int width)
{
    static constexpr char characters[] = "abcdefghijklmnopqrstuvwxyz0123456789 ";
    std::mt19937 random(5);
    std::string out;
    for (int i = 0; i < count; ++i) {
        for (int used = 0; used < width;) {
            // One to eight characters, shortened at the line's end: at width 10, a run of 8 leaves
            // at most 2 for the next.
            const int run = std::min(1 + int(random() % 8), width - used);
            out += "\x1B[38;5;" + std::to_string(random() % 256);
            // A background stays in force over the following runs until another replaces it or the
            // line's closing reset clears it.
            if (random() % 5 == 0)
                out += ";48;5;" + std::to_string(random() % 256);
            out += 'm';
            // The 1 taken off the array size keeps the terminating null out of the draw.
            for (int c = 0; c < run; ++c)
                out += characters[random() % (sizeof characters - 1)];
            used += run;
        }
        out += "\x1B[0m\r\n";
    }
    return out;
}

}  // namespace EngineCorpora

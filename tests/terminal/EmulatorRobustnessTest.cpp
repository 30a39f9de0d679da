// Hostile and random input: the emulator must never crash, and the screen must stay
// consistent (cursor inside, rows of the right width, wide characters whole) whatever it
// is fed and however often it is resized.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace terminal;

namespace {

// Checks what every later step relies on; returns a description of the first fault.
std::string checkInvariants(const TerminalScreen &screen)
{
    const Size size = screen.size();
    const Point cursor = screen.cursor();
    if (cursor.row < 0 || cursor.row >= size.rows || cursor.column < 0 || cursor.column >= size.columns)
        return "cursor outside the screen";
    for (int r = 0; r < size.rows; ++r) {
        const Row &row = screen.row(r);
        if (row.columns() != size.columns)
            return "row " + std::to_string(r) + " has " + std::to_string(row.columns()) + " cells";
        for (int c = 0; c < size.columns; ++c) {
            const Cell &cell = row.cells[std::size_t(c)];
            if (cell.isWide() && (c + 1 >= size.columns || !row.cells[std::size_t(c + 1)].isWideSpacer()))
                return "wide character without its spacer at " + std::to_string(r) + "," + std::to_string(c);
            if (cell.isWideSpacer() && (c == 0 || !row.cells[std::size_t(c - 1)].isWide()))
                return "spacer without its wide character at " + std::to_string(r) + "," + std::to_string(c);
            if (cell.extra && cell.extra > row.extras.size())
                return "side record index out of range";
        }
    }
    if (screen.scrollbackSize() > screen.scrollbackLimit())
        return "history longer than its limit";
    return {};
}

// Pieces that reach the interesting corners: wide and combining characters at edges,
// margins, origin mode, insert mode, both screens, charsets, cut sequences and bad bytes.
const std::vector<std::string> pieces = {
    "a", "hello world ", "\r\n", "\n", "\r", "\b", "\t", "\x1B[H", "\x1B[2J", "\x1B[K", "\x1B[1K", "\x1B[J",
    "\u4E2D", "\u6587\u5B57", "e\u0301", "\u200D", "\U0001F468\u200D\U0001F469", "\u2764\uFE0F", "\U0001F1E9\U0001F1EA",
    "\x1B[5;20r", "\x1B[r", "\x1B[?6h", "\x1B[?6l", "\x1B[?69h\x1B[3;10s", "\x1B[?69l", "\x1B[4h", "\x1B[4l",
    "\x1B[?7l", "\x1B[?7h", "\x1B[?1049h", "\x1B[?1049l", "\x1B[?47h", "\x1B[?1047l", "\x1B" "7", "\x1B" "8",
    "\x1B[3@", "\x1B[2P", "\x1B[3L", "\x1B[2M", "\x1B[4X", "\x1B[2S", "\x1B[3T", "\x1B[5b", "\x1B[999;999H",
    "\x1B[3;7H", "\x1B[10C", "\x1B[10D", "\x1B[5A", "\x1B[5B", "\x1BM", "\x1B" "D", "\x1B" "E", "\x1B#8",
    "\x1B(0lqk\x1B(B", "\x1B)0\x0Eq\x0F", "\x1B[2'}", "\x1B[2'~", "\x1B[3g", "\x1BH", "\x1B[Z", "\x1B[I",
    "\x1B[1;31;4:3;58:2::1:2:3m", "\x1B[m", "\x1B]8;;https://x.test\x1B\\", "\x1B]8;;\x1B\\", "\x1B]2;t\x07",
    "\x1B" "c", "\x1B[!p", "\xFF", "\xE4\xB8", "\x1B[", "\x1B]", "\x1BP", "\x1B_", "\x9C", "\x1B[?2026h",
    "\x1B[99999999999;-1;;;::m", "\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33;34m",
};

TEST(EmulatorRobustness, RandomInputAndResizesKeepTheScreenConsistent)
{
    std::mt19937 random(4242);
    for (int round = 0; round < 60; ++round) {
        TerminalEmulator emulator({int(2 + random() % 30), int(1 + random() % 12)}, 500);
        for (int step = 0; step < 400; ++step) {
            if (random() % 40 == 0) {
                emulator.resize({int(2 + random() % 30), int(1 + random() % 12)});
            } else {
                std::string input;
                for (int k = 0; k < 4; ++k)
                    input += pieces[random() % pieces.size()];
                // Feed it cut somewhere, as reads from a program arrive.
                const std::size_t cut = random() % (input.size() + 1);
                emulator.feed(std::string_view(input).substr(0, cut));
                emulator.feed(std::string_view(input).substr(cut));
            }
            const std::string fault = checkInvariants(emulator.screen());
            ASSERT_TRUE(fault.empty()) << fault << " (round " << round << ", step " << step << ")";
        }
        // Reading everything back must work too.
        (void)emulator.screen().exportText();
        (void)emulator.screen().snapshot(3);
    }
}

TEST(EmulatorRobustness, RandomBytesNeverCrash)
{
    std::mt19937 random(99);
    TerminalEmulator emulator({40, 10}, 500);
    std::string bytes(1 << 16, '\0');
    for (int round = 0; round < 20; ++round) {
        for (char &b : bytes)
            b = char(random() % 4 == 0 ? 0x1B : random());
        emulator.feed(bytes);
        ASSERT_EQ(checkInvariants(emulator.screen()), "");
    }
}

}  // namespace

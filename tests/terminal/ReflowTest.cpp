// Resize chains: a start screen, then the expected rows (with their wrap flags) and cursor
// after each new size, for both the pure reflow and the screen with its scrollback.
#include "TerminalTestSupport.h"
#include "screen/CompactLine.h"
#include "screen/Reflow.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace ReflowTestCases {

struct Step {
    Size size;
    std::vector<std::string> history;  // scrollback rows after the step, oldest first
    std::vector<std::string> rows;     // screen rows; a trailing "\\" marks a soft-wrapped row
    Point cursor;
};

struct ResizeChain {
    const char *name;
    Size start;
    std::string input;
    std::vector<Step> steps;
};

void PrintTo(const ResizeChain &c, std::ostream *out)
{
    *out << c.name;
}

std::string describe(const Row &row)
{
    return row.text(!row.wrapped) + (row.wrapped ? "\\" : "");
}

std::vector<ResizeChain> chains()
{
    return {
        {"a wrapped line rewraps both ways", {10, 3}, "abcdefghijkl",
         {{{5, 3}, {}, {"abcde\\", "fghij\\", "kl"}, {2, 2}},
          {{20, 3}, {}, {"abcdefghijkl", "", ""}, {0, 12}},
          {{10, 3}, {}, {"abcdefghij\\", "kl", ""}, {1, 2}}}},
        {"the cursor stays on its character", {10, 3}, "abcdefghijkl\x1B[2;1H",
         {{{4, 4}, {}, {"abcd\\", "efgh\\", "ijkl", ""}, {2, 2}},
          {{12, 4}, {}, {"abcdefghijkl", "", "", ""}, {0, 10}}}},
        {"hard line ends stay", {10, 3}, "ab\r\ncd",
         {{{4, 3}, {}, {"ab", "cd", ""}, {1, 2}}}},
        {"narrowing pushes lines into the history", {6, 3}, "123456789\r\nab",
         {{{3, 3}, {"123\\"}, {"456\\", "789", "ab"}, {2, 2}},
          {{6, 3}, {}, {"123456\\", "789", "ab"}, {2, 2}}}},
        {"a shorter screen keeps the cursor in view", {10, 3}, "1\r\n2\r\n3",
         {{{10, 2}, {"1"}, {"2", "3"}, {1, 1}},
          {{10, 4}, {}, {"1", "2", "3", ""}, {2, 1}}}},
        {"blank rows below the cursor go first", {10, 4}, "1\r\n2\x1B[H",
         {{{10, 2}, {}, {"1", "2"}, {0, 0}}}},
        {"a wide character moves down whole", {6, 2}, "abc\u4E2D" "de",
         {{{4, 3}, {}, {"abc \\", "\u4E2D" "de", ""}, {1, 3}},
          {{6, 3}, {}, {"abc\u4E2D" "d\\", "e", ""}, {1, 1}}}},
        {"an emoji sequence rewraps emoji by emoji, its joiners with them", {8, 3},
         "ab\U0001F468\u200D\U0001F469\u200D\U0001F467X",
         {{{5, 3}, {}, {"ab\U0001F468\u200D \\", "\U0001F469\u200D\U0001F467X", ""}, {1, 4}},
          {{12, 3}, {}, {"ab\U0001F468\u200D\U0001F469\u200D\U0001F467X", "", ""}, {0, 9}}}},
        {"a pending wrap survives", {5, 2}, "abcde",
         {{{10, 2}, {}, {"abcde", ""}, {0, 5}},
          {{5, 2}, {}, {"abcde", ""}, {0, 4}}}},
        {"the cursor past the prompt keeps its column", {10, 2}, "$ ",
         {{{4, 2}, {}, {"$", ""}, {0, 2}}}},
        {"a cleared screen keeps its prompt at the top", {10, 3}, "1\r\n2\r\n3\r\n4\r\n5\x1B[H\x1B[2J$ ",
         {{{8, 3}, {"1", "2"}, {"$", "", ""}, {0, 2}},
          {{8, 2}, {"1", "2"}, {"$", ""}, {0, 2}},
          {{8, 4}, {"1", "2"}, {"$", "", "", ""}, {0, 2}}}},
        {"a line continued from the history keeps its place", {6, 3}, "123456789\r\nab\r\n\x1B[A",
         {{{3, 3}, {"123\\", "456\\"}, {"789", "ab", ""}, {1, 0}},
          {{10, 3}, {}, {"123456789", "ab", ""}, {1, 0}}}},
    };
}

class ResizeChains : public ::testing::TestWithParam<ResizeChain> {};

TEST_P(ResizeChains, RewrapScreenAndHistory)
{
    TerminalScreen *screen = nullptr;
    TerminalEmulator emulator(GetParam().start, 1000);
    emulator.feed(GetParam().input);
    screen = &emulator.screen();
    for (const Step &step : GetParam().steps) {
        emulator.resize(step.size);
        std::vector<std::string> history, rows;
        for (int i = 0; i < screen->scrollbackSize(); ++i)
            history.push_back(describe(screen->scrollback().line(i)));
        for (int r = 0; r < screen->size().rows; ++r)
            rows.push_back(describe(screen->row(r)));
        const std::string at = std::to_string(step.size.columns) + "x" + std::to_string(step.size.rows);
        EXPECT_EQ(history, step.history) << at;
        EXPECT_EQ(rows, step.rows) << at;
        EXPECT_EQ(screen->cursor(), step.cursor)
            << at << " cursor " << screen->cursor().row << "," << screen->cursor().column;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeChains, ::testing::ValuesIn(chains()), terminaltest::CaseName());

// Reflow is a pure function: the input buffer is untouched and a round trip restores it.
TEST(Reflow, LeavesItsInputAloneAndRoundTrips)
{
    TerminalEmulator emulator({8, 4});
    emulator.feed("\x1B[31mred text that wraps\x1B[m\r\nplain\x1B]8;;https://x.test\x1B\\L\x1B]8;;\x1B\\");
    ReflowBuffer before;
    for (int r = 0; r < 4; ++r)
        before.rows.push_back(emulator.screen().row(r));
    before.cursor = emulator.screen().cursor();
    const ReflowBuffer copy = before;

    const ReflowBuffer narrow = reflow(before, 3);
    const ReflowBuffer back = reflow(narrow, 8);
    ASSERT_EQ(before.rows.size(), copy.rows.size());
    for (std::size_t r = 0; r < before.rows.size(); ++r)
        EXPECT_EQ(describe(before.rows[r]), describe(copy.rows[r]));
    ASSERT_GE(back.rows.size(), 4u);
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(describe(back.rows[r]), describe(before.rows[r])) << r;
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(back.rows[r].cells[std::size_t(c)].foreground, before.rows[r].cells[std::size_t(c)].foreground);
            const CellExtra *a = back.rows[r].extra(c), *b = before.rows[r].extra(c);
            EXPECT_EQ(a ? a->hyperlink : 0u, b ? b->hyperlink : 0u) << r << "," << c;
        }
    }
    EXPECT_EQ(back.cursor, before.cursor);
}

// A long history is rewrapped in pieces (older logical lines one at a time, lines that fit
// kept as they are); history and screen together must still come out as one reflow of the
// whole buffer would give them, cell for cell.
TEST(Reflow, LongHistoryRewrapsAsOneBuffer)
{
    const std::vector<std::string> words = {"alpha ", "\x1B[1;31mbold red\x1B[m ", "\u4E2D\u6587", "e\u0301 ",
                                            "\U0001F44D\U0001F3FD", "\x1B[44mblue\x1B[m", "x", "\u4E2D",
                                            "\U0001F468\u200D\U0001F469\u200D\U0001F467"};
    auto cells = [](const Row &row) {
        std::string out = describe(row) + "|";
        for (int c = 0; c < row.usedColumns(); ++c) {
            const Cell &cell = row.cells[std::size_t(c)];
            out += std::to_string(cell.foreground.bits()) + "/" + std::to_string(cell.background.bits()) + "/"
                + std::to_string(cell.flags) + (row.extra(c) ? "+" : "") + " ";
        }
        return out;
    };
    TerminalEmulator emulator({17, 6}, 4000);
    std::uint32_t seed = 7;
    for (int line = 0; line < 160; ++line) {
        std::string text;
        const int count = int(seed % 13);  // some empty lines, some that wrap several times
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % words.size()];
        }
        emulator.feed(text + (line % 9 == 8 ? "" : "\r\n"));
        seed = seed * 1103515245u + 12345u;
    }
    TerminalScreen &screen = emulator.screen();
    for (const int width : {9, 40, 2, 23, 17}) {
        ReflowBuffer whole;
        for (int i = 0; i < screen.scrollbackSize(); ++i)
            whole.rows.push_back(screen.scrollback().line(i));
        for (int r = 0; r < screen.size().rows; ++r)
            whole.rows.push_back(screen.row(r));
        whole.cursor = {screen.scrollbackSize() + screen.cursor().row, screen.cursor().column};
        whole.pendingWrap = screen.pendingWrap();
        const ReflowBuffer expected = reflow(whole, width);

        emulator.resize({width, 6});
        std::vector<Row> rows;
        for (int i = 0; i < screen.scrollbackSize(); ++i) {
            rows.push_back(screen.scrollback().line(i));
            rows.back().resize(width);  // the history keeps rows without their trailing blanks
        }
        for (int r = 0; r < screen.size().rows; ++r)
            rows.push_back(screen.row(r));
        ASSERT_GE(rows.size(), expected.rows.size()) << width;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string want = r < expected.rows.size() ? cells(expected.rows[r]) : cells(Row(width));
            ASSERT_EQ(cells(rows[r]), want) << "width " << width << ", row " << r;
        }
        // The screen shows the newest rows, as long as the cursor stays in view.
        EXPECT_EQ(screen.scrollbackSize(), std::min(std::max(0, int(expected.rows.size()) - 6), expected.cursor.row))
            << width;
        EXPECT_EQ(screen.scrollbackSize() + screen.cursor().row, expected.cursor.row) << width;
        EXPECT_EQ(screen.cursor().column, expected.cursor.column) << width;
    }
}

// ---- Scrollback ----

TEST(Scrollback, PackedLinesKeepEverythingACellHolds)
{
    TerminalEmulator emulator({12, 1});
    emulator.feed("\x1B[1;4:3;38:2::1:2:3;48;5;200;58:5:9ma\u0301\x1B[m \u4E2D\x1B]8;id=q;https://l.test\x1B\\k"
                  "\x1B]8;;\x1B\\\x1B[44m \x1B[m");
    const Row &original = emulator.screen().row(0);
    std::vector<std::uint8_t> packed;
    CompactLine::encode(original, packed);
    Row restored = CompactLine::decode(packed);
    restored.resize(original.columns());
    for (int c = 0; c < original.columns(); ++c) {
        const Cell &a = original.cells[std::size_t(c)], &b = restored.cells[std::size_t(c)];
        EXPECT_EQ(a.ch, b.ch) << c;
        EXPECT_EQ(a.foreground, b.foreground) << c;
        EXPECT_EQ(a.background, b.background) << c;
        EXPECT_EQ(a.flags, b.flags) << c;
        const CellExtra *x = original.extra(c), *y = restored.extra(c);
        ASSERT_EQ(x == nullptr, y == nullptr) << c;
        if (x) {
            EXPECT_EQ(x->combining, y->combining);
            EXPECT_EQ(x->hyperlink, y->hyperlink);
            EXPECT_EQ(x->underlineColor, y->underlineColor);
        }
    }
    // Wide characters of every UTF-8 length a wide cell can hold, side by side.
    TerminalEmulator wide({12, 1});
    wide.feed("\u1100\u4E2D\uFF01\U0001F600\U00020000x");
    CompactLine::encode(wide.screen().row(0), packed);
    Row unpacked = CompactLine::decode(packed);
    unpacked.resize(12);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(unpacked.cells[std::size_t(c)].ch, wide.screen().row(0).cells[std::size_t(c)].ch) << c;
        EXPECT_EQ(unpacked.cells[std::size_t(c)].flags, wide.screen().row(0).cells[std::size_t(c)].flags) << c;
    }
    EXPECT_EQ(unpacked.cells[10].ch, U'x');
    // Plain text packs to about a byte per character.
    Row plain(200);
    for (int c = 0; c < 200; ++c)
        plain.cells[std::size_t(c)].ch = U'a' + char32_t(c % 26);
    CompactLine::encode(plain, packed);
    EXPECT_LE(packed.size(), 210u);
}

// Side records sit inside runs of one rendition (marks, emoji sequences, links, underline
// colours, pictures), and wide characters of every UTF-8 length up to the row's last cell:
// a row that scrolls into the history comes back cell for cell.
struct PackedRowCase {
    const char *name;
    int columns;
    std::string input;
};

void PrintTo(const PackedRowCase &c, std::ostream *out)
{
    *out << c.name;
}

class PackedRows : public ::testing::TestWithParam<PackedRowCase> {};

TEST_P(PackedRows, ComeBackFromTheHistoryCellForCell)
{
    const PackedRowCase &c = GetParam();
    TerminalEmulator emulator({c.columns, 4}, 500);
    emulator.feed(c.input);
    const int before = emulator.screen().scrollbackSize();
    const Row original = emulator.screen().row(0);
    emulator.feed("\x1B[4;1H\n\n\n\n");
    ASSERT_GT(emulator.screen().scrollbackSize(), before);
    Row restored = emulator.screen().scrollback().line(before);
    EXPECT_LE(restored.columns(), original.columns());
    restored.resize(original.columns());
    for (int column = 0; column < original.columns(); ++column) {
        SCOPED_TRACE(column);
        const Cell &a = original.cells[std::size_t(column)], &b = restored.cells[std::size_t(column)];
        EXPECT_EQ(a.ch, b.ch);
        EXPECT_EQ(a.foreground, b.foreground);
        EXPECT_EQ(a.background, b.background);
        EXPECT_EQ(a.flags, b.flags);
        const CellExtra *x = original.extra(column), *y = restored.extra(column);
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (x) {
            EXPECT_EQ(x->combining, y->combining);
            EXPECT_EQ(x->hyperlink, y->hyperlink);
            EXPECT_EQ(x->underlineColor, y->underlineColor);
            EXPECT_EQ(x->image, y->image);
        }
    }
    EXPECT_EQ(restored.text(), original.text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackedRows,
    ::testing::Values(
        PackedRowCase {"marks inside a run", 12, "ab\u0301c\u0302\u0303de"},
        PackedRowCase {"marks on every cell", 6, "a\u0301b\u0301c\u0301d\u0301e\u0301f\u0301"},
        PackedRowCase {"emoji sequences among wide text", 20,
                       "\u4E2D\U0001F44D\U0001F3FD\u6587\U0001F468\u200D\U0001F469\u200D\U0001F467x\u2764\uFE0Fy"},
        PackedRowCase {"a link inside a run", 12, "ab\x1B]8;;https://l.test\x1B\\cd\x1B]8;;\x1B\\ef"},
        PackedRowCase {"an underline colour on a marked cell inside a run", 12,
                       "\x1B[4mab\x1B[58:5:9mc\u0301\x1B[59md\x1B[m"},
        PackedRowCase {"a new rendition right after a marked cell", 12, "a\u0301\x1B[1mb\u0302\x1B[mc\x1B[7m \x1B[m"},
        PackedRowCase {"marks after blanks", 12, "a\x1B[1;5Hb\u0301\x1B[1;9H\u4E2D\u0301"},
        PackedRowCase {"four-byte wide characters to the last cell", 6, "ab\u4E2D\U0001F600"},
        PackedRowCase {"a supplementary ideograph in the last cells", 5, "abc\U00020000"},
        PackedRowCase {"a marked emoji in the last cells", 5, "abc\U0001F44D\U0001F3FD"},
        PackedRowCase {"a pictograph with its selector in a run", 8, "a\u00A9\uFE0Fb\u2764\uFE0Fc"},
        PackedRowCase {"a picture beside text", 12, "ab\x1BPq#0;2;100;0;0#0!40~\x1B\\cd"},
        PackedRowCase {"palette colours set, kept and reset among other renditions", 14,
                       "\x1B[38;5;1ma\x1B[48;5;200mb\x1B[38;5;17;49mc\x1B[39md\x1B[38;5;3;48;5;4me\x1B[0mf"
                       "\x1B[31;1mg\x1B[22;38;2;1;2;3mh\x1B[38;5;0mi\x1B[48;5;0m \x1B[49;38;5;255m\u4E2Dj\x1B[m k"}),
    terminaltest::CaseName());

// A cell keeps a few marks in place and more on the heap; every count, up to the cluster
// limit, survives the screen, copies and moves of its row, packing, and a reflow.
TEST(Scrollback, MarksOfEveryCountStayWithTheirCell)
{
    for (const int count : {1, 6, 7, 8, 9, 30, 31, 32, 40}) {
        SCOPED_TRACE(count);
        const std::u32string expected(std::size_t(std::min(count, limits::maxClusterExtra)), U'\u0301');
        TerminalEmulator emulator({6, 2}, 100);
        std::string input = "xa";
        for (int i = 0; i < count; ++i)
            input += "\u0301";
        emulator.feed(input + "b");
        const Row &row = emulator.screen().row(0);
        ASSERT_NE(row.extra(1), nullptr);
        EXPECT_EQ(row.extra(1)->combining, expected);

        Row copy = row;
        Row assigned(3);
        assigned = copy;
        const Row moved = std::move(copy);
        EXPECT_EQ(moved.extra(1)->combining, expected);
        EXPECT_EQ(assigned.extra(1)->combining, expected);
        EXPECT_EQ(assigned.text(), row.text());

        std::vector<std::uint8_t> packed;
        CompactLine::encode(row, packed);
        EXPECT_EQ(CompactLine::decode(packed).extra(1)->combining, expected);

        // Narrower than the text and back: the marked cell wraps to the next row and returns.
        emulator.resize({1, 2});
        emulator.resize({6, 2});
        const Row &back = emulator.screen().row(emulator.screen().cursor().row);
        ASSERT_NE(back.extra(1), nullptr);
        EXPECT_EQ(back.extra(1)->combining, expected);
        EXPECT_EQ(back.cells[1].ch, U'a');
    }
}

// Output coloured from the 256-colour palette (listings, compilers, prompts, logs) changes
// colour every few characters: each change must cost little in the history, and every cell
// must come back with its colours.
TEST(Scrollback, PaletteColouredLinesStayCompact)
{
    constexpr int width = 200, lines = 2000, run = 4;
    auto foreground = [](int line, int column) { return (line * 7 + column / run * 13) % 256; };
    auto background = [](int line, int column) { return column / run % 5 == 0 ? (line + column / run) % 256 : -1; };
    TerminalEmulator emulator({width, 4}, lines);
    for (int line = 0; line < lines + 3; ++line) {
        std::string text;
        for (int column = 0; column < width; column += run) {
            text += "\x1B[38;5;" + std::to_string(foreground(line, column));
            text += background(line, column) < 0 ? ";49" : ";48;5;" + std::to_string(background(line, column));
            text += "m" + std::string(run, char('a' + (line + column) % 26));
        }
        emulator.feed(text + "\x1B[m\r\n");
    }
    const TerminalScreen &screen = emulator.screen();
    ASSERT_EQ(screen.scrollbackSize(), lines);
    for (const int index : {0, 1, lines / 2, lines - 1}) {
        const Row row = screen.scrollback().line(index);
        const int line = index;
        ASSERT_EQ(row.columns(), width);
        for (int column = 0; column < width; ++column) {
            SCOPED_TRACE(testing::Message() << "line " << line << ", column " << column);
            const Cell &cell = row.cells[std::size_t(column)];
            EXPECT_EQ(cell.ch, char32_t('a' + (line + column / run * run) % 26));
            EXPECT_EQ(cell.foreground, Color::indexed(std::uint8_t(foreground(line, column))));
            const int back = background(line, column);
            EXPECT_EQ(cell.background, back < 0 ? Color {} : Color::indexed(std::uint8_t(back)));
        }
    }
    // 200 characters and 50 colour changes a line, a fifth of them with a background and a
    // fifth putting the background back: within about 2.5 bytes a change, beside the ring of
    // references to the lines and the room left in the blocks.
    EXPECT_LT(screen.scrollback().memoryUsage(), std::size_t(lines) * (width + 3 + 50 * 5 / 2 + 16) + 3u * 64u * 1024u);
}

TEST(Scrollback, KeepsTheNewestLinesUpToItsLimit)
{
    TerminalEmulator emulator({10, 2}, 500);
    for (int i = 0; i < 700; ++i)
        emulator.feed(std::to_string(i) + "\r\n");
    const TerminalScreen &screen = emulator.screen();
    EXPECT_EQ(screen.scrollbackSize(), 500);
    EXPECT_EQ(screen.scrollback().line(0).text(), "199");
    EXPECT_EQ(screen.scrollback().line(499).text(), "698");
    EXPECT_EQ(screen.linesScrolledOff(), 699u);

    // Changed live: shrinking keeps the newest lines, and the count never goes back.
    emulator.screen().setScrollbackLimit(600);
    emulator.feed("x\r\n");
    EXPECT_EQ(screen.scrollbackSize(), 501);
    emulator.screen().setScrollbackLimit(50);  // below the minimum: clamped to 500
    EXPECT_EQ(screen.scrollbackLimit(), 500);
    EXPECT_EQ(screen.scrollbackSize(), 500);
    EXPECT_EQ(screen.scrollback().line(499).text(), "699");
    const auto before = screen.linesScrolledOff();
    emulator.resize({20, 2});
    emulator.resize({10, 5});
    EXPECT_GE(screen.linesScrolledOff(), before);
}

// Lines are packed back to back into large blocks that are given up as the oldest lines
// leave: enough output to fill many blocks, with the limit and the height changed on the
// way, must keep exactly the newest lines, and no more memory than they need.
TEST(Scrollback, KeepsItsLinesAcrossManyBlocks)
{
    auto lineText = [](int n) {
        std::string text = std::to_string(n) + ":";
        while (text.size() < 150)
            text += n % 3 ? " line of history" : " \u4E2D\u6587 e\u0301";
        return text;
    };
    auto expectNewest = [&](const TerminalScreen &screen, int last, const char *where) {
        const int count = screen.scrollbackSize();
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(screen.scrollback().line(i).text(), lineText(last - count + 1 + i)) << where << ", line " << i;
    };
    TerminalEmulator emulator({200, 4}, 500);
    const TerminalScreen &screen = emulator.screen();
    int next = 0;
    auto feed = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            emulator.feed(lineText(next++) + "\r\n");
    };
    feed(3000);
    // The screen holds the last line fed and the empty row under it; the rest went up.
    expectNewest(screen, next - 4, "after 3000 lines");
    EXPECT_EQ(screen.scrollbackSize(), 500);
    EXPECT_LT(screen.scrollback().memoryUsage(), 500u * 300u + 3u * 64u * 1024u);

    emulator.screen().setScrollbackLimit(800);
    feed(200);
    EXPECT_EQ(screen.scrollbackSize(), 700);
    expectNewest(screen, next - 4, "grown limit");
    emulator.screen().setScrollbackLimit(600);
    EXPECT_EQ(screen.scrollbackSize(), 600);
    expectNewest(screen, next - 4, "shrunk limit");

    emulator.resize({200, 20});  // taller: lines come back from the history
    EXPECT_EQ(screen.scrollbackSize(), 584);
    feed(900);
    expectNewest(screen, next - 20, "after a taller screen");

    emulator.feed("\x1B[3J");
    EXPECT_EQ(screen.scrollbackSize(), 0);
    feed(40);
    expectNewest(screen, next - 20, "after clearing");
    EXPECT_EQ(screen.scrollbackSize(), 40);

    // Lines taken back by a taller screen leave their blocks too.
    for (int round = 0; round < 20; ++round) {
        emulator.resize({200, 4});
        emulator.resize({200, 20});
        feed(700);
    }
    expectNewest(screen, next - 20, "after many height changes");
    EXPECT_LT(screen.scrollback().memoryUsage(), 600u * 300u + 3u * 64u * 1024u);
}

TEST(Scrollback, AlternateScreenAndDeletedLinesStayOut)
{
    TerminalEmulator emulator({10, 2});
    emulator.feed("\x1B[?1049h" "a\r\nb\r\nc\x1B[?1049l");
    emulator.feed("1\r\n2\x1B[H\x1B[M");
    EXPECT_EQ(emulator.screen().scrollbackSize(), 0);
}

// The alternate screen takes the size the terminal has when a program first switches to it,
// and follows later resizes while the main screen shows.
TEST(AlternateScreen, TakesTheTerminalsSizeWhenFirstUsed)
{
    TerminalEmulator emulator({8, 2}, 500);
    emulator.feed("main");
    emulator.resize({12, 3});
    emulator.feed("\x1B[?1049h\x1B[3;12HZ");
    const TerminalScreen &screen = emulator.screen();
    EXPECT_EQ(screen.visibleText(), "\n\n           Z");
    emulator.feed("\x1B[?1049l");
    emulator.resize({6, 2});
    EXPECT_EQ(screen.rowText(0), "main");
    emulator.feed("\x1B[?47h");
    EXPECT_EQ(screen.visibleText(), "\n");  // the row that held Z was cut away
    emulator.feed("\x1B[2;6HY");
    EXPECT_EQ(screen.rowText(1), "     Y");
    emulator.feed("\x1B[?47l");
    EXPECT_EQ(screen.rowText(0), "main");
}

TEST(TextExport, JoinsSoftWrappedRowsAndTrimsBlanks)
{
    TerminalEmulator emulator({5, 3}, 500);
    emulator.feed("one two three\r\nx  \r\n");
    const TerminalScreen &screen = emulator.screen();
    EXPECT_EQ(screen.exportText(), "one two three\nx");
    EXPECT_EQ(screen.visibleText(), "ree\nx\n");
    const std::vector<std::string> rows = screen.textRows(true);
    EXPECT_EQ(rows, (std::vector<std::string> {"one t", "wo th", "ree", "x", ""}));
}

TEST(Snapshot, ScrolledBackShowsTheHistory)
{
    TerminalEmulator emulator({4, 2}, 500);
    emulator.feed("a\r\nb\r\nc\r\nd");
    const ScreenSnapshot now = emulator.screen().snapshot();
    EXPECT_EQ(now.rows[0].text(), "c");
    const ScreenSnapshot back = emulator.screen().snapshot(2);
    EXPECT_EQ(back.rows[0].text(), "a");
    EXPECT_EQ(back.rows[1].text(), "b");
    EXPECT_EQ(emulator.screen().snapshot(99).scrollOffset, 2);
}

TEST(Damage, ReportsChangedRowsOnce)
{
    TerminalEmulator emulator({4, 3});
    emulator.screen().takeDamage();
    emulator.feed("\x1B[2;1Hx");
    ScreenDamage damage = emulator.screen().takeDamage();
    EXPECT_FALSE(damage.all);
    EXPECT_EQ(damage.rows, (std::vector<bool> {false, true, false}));
    EXPECT_FALSE(emulator.screen().takeDamage().any());
    emulator.feed("\r\n\n\n");
    EXPECT_TRUE(emulator.screen().takeDamage().all);
}

}  // namespace ReflowTestCases

namespace ReflowTestCases {

// Rows rebuilt by a resize (from the history and from rewrapping) still keep wide
// characters whole when half of one is overwritten.
TEST(Reflow, RebuiltRowsKeepWideCharactersWhole)
{
    TerminalEmulator emulator({6, 2}, 500);
    emulator.feed("\u4E2D\u6587\r\n\r\n\u4E2D\u6587");  // the first line goes to the history
    emulator.resize({6, 3});                            // and comes back from it
    emulator.resize({4, 3});                            // then everything is rewrapped
    const TerminalScreen &screen = emulator.screen();
    ASSERT_EQ(screen.rowText(0), "\u4E2D\u6587");
    emulator.feed("\x1B[1;2Hx\x1B[3;3Hy");
    EXPECT_EQ(screen.rowText(0), " x\u6587");
    EXPECT_EQ(screen.rowText(2), "\u4E2Dy");
    EXPECT_FALSE(screen.cell(2, 3).isWideSpacer());
}

}  // namespace ReflowTestCases

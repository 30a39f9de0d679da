// Text that is not plain ASCII is printed straight from its UTF-8 bytes when it arrives in
// one piece, and through decoded code points when it arrives byte by byte: both must leave
// the same cells, cursor and printing state however the text is cut. Printable ASCII takes
// a path of its own unless something the screen keeps says otherwise.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace terminal;

namespace TextPrintingTestCases {

// Everything printing decides: each screen cell whole (character, colours, flags, joined
// marks, link, underline colour), soft wraps, the cursor and its pending wrap, and the
// text that scrolled into the history.
std::string describe(const TerminalEmulator &emulator)
{
    const TerminalScreen &screen = emulator.screen();
    std::string out;
    char buffer[96];
    for (const std::string &line : screen.textRows(true))
        out += "text " + line + '\n';
    for (int r = 0; r < screen.size().rows; ++r) {
        const Row &row = screen.row(r);
        out += row.wrapped ? "row (wrapped)\n" : "row\n";
        for (int c = 0; c < row.columns(); ++c) {
            const Cell &cell = row.cells[std::size_t(c)];
            std::snprintf(buffer, sizeof buffer, " %x/%x/%x/%x", unsigned(cell.ch), cell.foreground.bits(),
                          cell.background.bits(), unsigned(cell.flags));
            out += buffer;
            if (const CellExtra *extra = row.extra(c)) {
                out += " marks";
                for (char32_t mark : std::u32string_view(extra->combining))
                    out += ' ' + std::to_string(unsigned(mark));
                std::snprintf(buffer, sizeof buffer, " link %u underline %x", unsigned(extra->hyperlink),
                              extra->underlineColor.bits());
                out += buffer;
            }
            out += '\n';
        }
    }
    out += "cursor " + std::to_string(screen.cursor().row) + ',' + std::to_string(screen.cursor().column)
        + (screen.pendingWrap() ? " pending wrap" : "");
    return out;
}

struct TextCase {
    const char *name;
    Size size;
    std::string input;
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string japanese = "\u65E5\u672C\u8A9E";  // three wide characters
const std::string chinese = "\u4E2D\u6587";
const std::string korean = "\uD55C\uAD6D\uC5B4";
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string thumbsUp = "\U0001F44D\U0001F3FD";  // with a skin tone
const std::string heart = "\u2764\uFE0F";             // narrow, also with its selector
const std::string flag = "\U0001F1EF\U0001F1F5";

std::vector<TextCase> textCases()
{
    std::string stretches;
    for (int length : {1, 14, 15, 16, 17, 40})
        stretches += chinese + std::string(std::size_t(length), char('a' + length % 26));
    return {
        {"wide text wraps on an odd width", {7, 4}, japanese + " ab " + chinese + korean + japanese + "x" + japanese},
        {"wide characters meet the right edge without autowrap", {7, 2},
         "\x1B[?7l" + japanese + korean + "x" + chinese},
        {"clusters at the end of a row", {6, 5},
         "abcd" + family + "ab" + thumbsUp + "abcde" + heart + "abcd" + flag + flag + "abcd" + "\u2764x"},
        {"marks and joiners after a wrap", {5, 3},
         "abcde\u0301fghi\u00E9\u0301\u0302abc\U0001F468\u200D\U0001F469xyz"},
        {"Hangul jamo and prepended letters", {8, 2},
         "\u1100\u1161\u11A8\u1100\u1161\u0D4E\u4E2D\u0D4Ea\u1100\u1100\u1161"},
        {"a selector after a pictograph at the row end", {5, 2}, "abcd" + heart + "abc\u2764d\uFE0F"},
        {"malformed and cut sequences among wide text", {12, 4},
         japanese + "\xFF" + chinese + "\xE4\xB8" + korean + "\xC0\xAF" + japanese + "\xED\xA0\x80\xF4\x90\x80\x80"
             + chinese + "\xC2\x9B" "2J" + japanese + "\x80\xE4\x38\xAD" + chinese + "\xF0\x9F\x98" + korean},
        {"ASCII stretches of every length between wide text", {30, 6}, stretches + chinese},
        {"character sets and shifts around UTF-8 text", {12, 3},
         "\x1B(0" + japanese + "lqk" + chinese + "\x1B(Bq\x1B)0\x0E" + chinese + "q\x0F\x1B*0\x1BNq" + chinese
             + "\x1BN" + chinese + "q"},
        {"insert mode and margins", {10, 3},
         "0123456789\x1B[1;3H\x1B[4h" + chinese + "x" + japanese + "\x1B[4l\x1B[?69h\x1B[3;7s\x1B[2;3H" + japanese
             + korean + chinese},
        {"a link and an underline colour over wide text", {10, 2},
         "\x1B]8;;https://x.test\x1B\\" + japanese + "\x1B]8;;\x1B\\" + chinese + "\x1B[4:3m\x1B[58;5;3m" + korean
             + "\x1B[m" + japanese},
        {"renditions over ASCII words of four to fifteen letters", {12, 4},
         "\x1B[1;31;48;5;17mabcd \x1B[0;3;38;2;1;2;3;44mefghijk\x1B[7;92mlmnopqrst\x1B[mu\x1B[2;5H\x1B[4:3;35m"
         "vwxyzABCDEFGHIJ\x1B[2;1H\x1B[9;100mKLMNO"},
        {"renditions change between wide words", {10, 3},
         "\x1B[1;31m" + japanese + "\x1B[0;44m" + chinese + " \x1B[7m" + korean + "\x1B[m\u00E9"},
        {"overwriting halves of wide characters", {8, 2},
         japanese + chinese + "\x1B[1;2H" + korean + "\x1B[1;1Hx" + chinese + "\x1B[1;4H\u00E9"},
        {"wide text and clusters scroll into the history", {6, 2},
         japanese + chinese + korean + family + japanese + chinese + "a" + japanese + thumbsUp},
    };
}

// What follows the text reads the printing state it left: REP repeats the last character,
// a mark, a joiner or a selector joins the last cluster, a vowel the last syllable.
const std::vector<std::string> followers = {"", "\x1B[3b", "\u0301", "\u200D\U0001F467", "\uFE0F", "\u1161"};

class TextPrinting : public ::testing::TestWithParam<TextCase> {};

// Byte by byte every character goes through the careful decoder and the code-point path.
std::string byteByByte(const TextCase &c, const std::string &input)
{
    TerminalEmulator emulator(c.size);
    for (char byte : input)
        emulator.feed(std::string_view(&byte, 1));
    return describe(emulator);
}

TEST_P(TextPrinting, ReadsAlikeWholeAndCutAnywhere)
{
    const TextCase &c = GetParam();
    for (const std::string &follower : followers) {
        const std::string input = c.input + follower;
        const std::string expected = byteByByte(c, input);
        {
            TerminalEmulator emulator(c.size);
            emulator.feed(input);
            ASSERT_EQ(describe(emulator), expected) << "whole, followed by " << follower;
        }
        for (std::size_t cut = 1; cut < input.size(); ++cut) {
            TerminalEmulator emulator(c.size);
            emulator.feed(std::string_view(input).substr(0, cut));
            emulator.feed(std::string_view(input).substr(cut));
            ASSERT_EQ(describe(emulator), expected) << "cut at " << cut << ", followed by " << follower;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPrinting, ::testing::ValuesIn(textCases()), terminaltest::CaseName());

// Printable ASCII goes the plain way only while no character set translates it, no single
// shift waits, insert mode is off and the pen has no side record. Each case changes that
// through one writer, then prints ASCII that the plain way would get wrong.
struct AsciiCase {
    const char *name;
    std::string input;
    std::string row;       // the first row's text
    int cellsWithExtra;    // cells of the first row with a side record (link, underline colour)
};

void PrintTo(const AsciiCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string link = "\x1B]8;;https://x.test\x1B\\";
const std::string noLink = "\x1B]8;;\x1B\\";

std::vector<AsciiCase> asciiCases()
{
    return {
        {"a set designated into GL", "\x1B(0qq", "\u2500\u2500", 0},
        {"G1 shifted into GL", "\x1B)0\x0Eqq", "\u2500\u2500", 0},
        {"G2 shifted into GL", "\x1B*0\x1Bnqq", "\u2500\u2500", 0},
        {"a single shift", "\x1B*0\x1BNqq", "\u2500q", 0},
        {"insert mode", "abc\x1B[1;1H\x1B[4hXY", "XYabc", 0},
        {"an underline colour", "\x1B[58;5;1mab", "ab", 2},
        {"a link", link + "ab", "ab", 2},
        {"a rendition reset keeps the link", link + "\x1B[58;5;1m\x1B[0mab", "ab", 2},
        {"the saved cursor brings back a set", "\x1B(0\x1B" "7\x1B(B\x1B" "8qq", "\u2500\u2500", 0},
        {"the saved cursor brings back a link", link + "\x1B" "7" + noLink + "\x1B" "8ab", "ab", 2},
        {"leaving the alternate screen brings back a set", "\x1B(0\x1B[?1049h\x1B(B\x1B[?1049lqq",
         "\u2500\u2500", 0},
        {"plain again after each of them", "\x1B(0\x1B(B\x1B)0\x0E\x0F\x1B[4h\x1B[4l\x1B[58;5;1m\x1B[59m" + link
             + noLink + "qq",
         "qq", 0},
    };
}

class AsciiPrinting : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiPrinting, FollowsWhatTheScreenKeeps)
{
    const AsciiCase &c = GetParam();
    TerminalEmulator emulator({10, 2});
    emulator.feed(c.input);
    EXPECT_EQ(emulator.screen().rowText(0), c.row);
    const Row &row = emulator.screen().row(0);
    int withExtra = 0;
    for (int column = 0; column < row.columns(); ++column)
        withExtra += row.extra(column) ? 1 : 0;
    EXPECT_EQ(withExtra, c.cellsWithExtra);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsciiPrinting, ::testing::ValuesIn(asciiCases()), terminaltest::CaseName());

}  // namespace TextPrintingTestCases

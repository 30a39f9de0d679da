// Sequences against expected screens, each also fed cut at every byte offset.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace terminal;
using terminaltest::screenRows;

namespace {

// Drives TerminalEmulator with short byte strings and checks the text, cursor, cell attributes,
// wrap flags and links they leave on the screen. The table in screenCases() feeds one fixture
// whose tests replay each case whole, in two pieces and byte by byte; the last of these inspects
// the blank tail of the rows instead of their text. A second table covers renditions by looking at
// a single cell. The remaining tests handle erasing and hyperlinks, whose results do not show in
// the text. Tests share no emulator, so their order does not matter.
struct ScreenCase {
    const char *name;
    // Columns come first, then rows: {10, 3} goes with three expected rows.
    Size size;
    std::string input;
    // One entry for each screen row from the top, with "" for an empty one, since the whole vector
    // is compared. Trailing blanks are left out: "ab" stands for a row of ten columns.
    std::vector<std::string> rows;
    // Row and column count from 0, while the sequences count from 1, so CSI 1;3H gives {0, 2}.
    // With a wrap pending the cursor still stands on the last column: "abcde" on five columns ends
    // at {0, 4}, not {0, 5}.
    Point cursor;
};

// GoogleTest finds this overload through the parameter's namespace, so it has to stay beside the
// struct. Failures then print the case name instead of a dump of the object's bytes.
void PrintTo(const ScreenCase &c, std::ostream *out)
{
    *out << c.name;
}

// A hex escape in C++ takes in every hex digit after it, so literals are split where text such as
// "b" or "7" follows one, as in "a\x0B" "b". The strings are built from plain literals and end at
// the first NUL; an input containing one would need an explicit length.
std::vector<ScreenCase> screenCases()
{
    // To work out an entry, follow the bytes. In "scroll region confines LF", A to D fill four
    // rows, CSI 2;3r limits scrolling to rows 1 and 2 counted from 0, and the cursor goes to row
    // 2. Two line feeds there scroll the region twice, which drops B and C while A and D stay put.
    // X then lands on row 2, giving "A", "", "X", "D" and the cursor at {2, 1}.
    return {
        {"text and CR LF", {10, 3}, "ab\r\ncd", {"ab", "cd", ""}, {1, 2}},
        {"pending wrap waits for the next character", {5, 3}, "abcde", {"abcde", "", ""}, {0, 4}},
        {"autowrap continues on the next row", {5, 3}, "abcdef", {"abcde", "f", ""}, {1, 1}},
        {"words of every length overwrite only their own cells", {20, 3},
         std::string(20, 'x') + "\r\n" + std::string(20, 'x') + "\r\n" + std::string(20, 'x')
             + "\x1B[1;2Ha\x1B[1;4Hbc\x1B[1;7Hdef\x1B[1;11Hghij\x1B[1;16Hk\x1B[2;1Hjklmn\x1B[2;7Hopqrstu"
               "\x1B[2;15Hvwxyz1\x1B[3;3H23456789\x1B[3;11HABCDEFGHI",
         {"xaxbcxdefxghijxkxxxx", "jklmnxopqrstuxvwxyz1", "xx23456789ABCDEFGHIx"}, {2, 19}},
        {"long words overwrite only their own cells", {40, 2},
         std::string(40, 'x') + "\r\n" + std::string(40, 'x')
             + "\x1B[1;2HABCDEFGHIJ\x1B[1;13Habcdefghijkl\x1B[1;26H0123456789abc\x1B[2;2HABCDEFGHIJKLMNOP"
               "\x1B[2;19Habcdefghijklmnopq",
         {"xABCDEFGHIJxabcdefghijklx0123456789abcxx", "xABCDEFGHIJKLMNOPxabcdefghijklmnopqxxxxx"}, {1, 35}},
        {"CR cancels the pending wrap", {5, 3}, "abcde\rX", {"Xbcde", "", ""}, {0, 1}},
        {"without autowrap the last column is overwritten", {5, 2}, "\x1B[?7labcdefg", {"abcdg", ""}, {0, 4}},
        {"LF at the bottom scrolls", {5, 2}, "1\r\n2\r\n3", {"2", "3"}, {1, 1}},
        {"VT and FF act as LF", {5, 3}, "a\x0B" "b\x0C" "c", {"a", " b", "  c"}, {2, 3}},
        {"LNM makes LF return", {5, 3}, "\x1B[20ha\nb", {"a", "b", ""}, {1, 1}},
        {"cursor positions of every form", {10, 6},
         "\x1B[3;5Ha\x1B[;7Hb\x1B[4;Hc\x1B[0;0Hd\x1B[99;99He\x1B[5;2;9Hf\x1B[6;3 Hg\x1B[?6;7Hh",
         {"d     b", "", "    a", "c", " fgh", "         e"}, {4, 4}},
        {"a cursor position ends what REP repeats", {10, 3}, "abc\x1B[2;2H\x1B[3b\x1B[3;1Hafter it",
         {"abc", "", "after it"}, {2, 8}},
        {"erases to the end of the line of every form", {10, 5},
         "0123456789\r\nab\u4E2Dcdefg\r\nabcdefghij\r\nabcdefghij\r\nabcdefghij\x1B[5;1Hw\x1B[K\x1B[3b"
         "\x1B[3;8H\x1B[44m\x1B[K\x1B[m\x1B[1;4H\x1B[Kx\x1B[2;4H\x1B[Ky\x1B[4;3H\x1B[1Kz\x1B[5;10H",
         {"012x", "ab y", "abcdefg", "  zdefghij", "w"}, {4, 9}},
        {"a cursor position in origin mode", {10, 5}, "\x1B[2;4r\x1B[?6h\x1B[2;3Hx\x1B[9;9Hy\x1B[?6l\x1B[1;1Hz",
         {"z", "", "  x", "        y", ""}, {0, 1}},
        {"CUP then erase below", {10, 2}, "hello\r\nworld\x1B[1;3H\x1B[J", {"he", ""}, {0, 2}},
        {"erase above", {10, 2}, "hello\r\nworld\x1B[2;3H\x1B[1J", {"", "   ld"}, {1, 2}},
        {"erase line to start includes the cursor", {10, 1}, "abcdef\x1B[1;3H\x1B[1K", {"   def"}, {0, 2}},
        {"erase whole line", {10, 1}, "abcdef\x1B[2K", {""}, {0, 6}},
        {"selective erase in line spares protected characters", {10, 1},
         "ab\x1B[1\"qcd\x1B[0\"qef\x1B[1;1H\x1B[?2K", {"  cd"}, {0, 0}},
        {"selective erase to the end of the line", {10, 1}, "\x1B[1\"qab\x1B[2\"qcd\x1B[1;2H\x1B[?K", {"ab"}, {0, 1}},
        {"selective erase to the start of the line", {10, 1}, "ab\x1B[1\"qc\x1B[\"qde\x1B[1;4H\x1B[?1K",
         {"  c e"}, {0, 3}},
        {"selective erase in display spares protected characters", {6, 2},
         "\x1B[1\"qP\x1B[0\"qxx\r\nyy\x1B[1\"qQ\x1B[1;2H\x1B[?J", {"P", "  Q"}, {0, 1}},
        {"selective erase of the whole display", {6, 2}, "a\x1B[1\"qb\x1B[0\"qc\r\nd\x1B[?2J", {" b", ""}, {1, 1}},
        {"protection outlives SGR 0", {10, 1}, "\x1B[1\"q\x1B[0mab\x1B[?2K", {"ab"}, {0, 2}},
        {"a protected wide character is kept whole", {10, 1}, "\x1B[1\"q\u4E2D\x1B[0\"qx\x1B[1;2H\x1B[?K",
         {"\u4E2D"}, {0, 1}},
        {"plain erase removes protected characters too", {10, 1}, "\x1B[1\"qab\x1B[2K", {""}, {0, 2}},
        {"erase characters", {10, 1}, "abcdef\x1B[1;2H\x1B[2X", {"a  def"}, {0, 1}},
        {"insert characters", {10, 1}, "abcdef\x1B[1;2H\x1B[2@", {"a  bcdef"}, {0, 1}},
        {"insert pushes text off the edge", {5, 1}, "abcde\x1B[1;1H\x1B[2@", {"  abc"}, {0, 0}},
        {"delete characters", {10, 1}, "abcdef\x1B[1;2H\x1B[2P", {"adef"}, {0, 1}},
        {"insert lines", {5, 4}, "1\r\n2\r\n3\r\n4\x1B[2;3H\x1B[L", {"1", "", "2", "3"}, {1, 0}},
        {"delete lines", {5, 4}, "1\r\n2\r\n3\r\n4\x1B[2;1H\x1B[M", {"1", "3", "4", ""}, {1, 0}},
        {"scroll region confines LF", {5, 4}, "A\r\nB\r\nC\r\nD\x1B[2;3r\x1B[3;1H\n\nX", {"A", "", "X", "D"}, {2, 1}},
        {"origin mode addresses the region", {5, 4}, "\x1B[2;3r\x1B[?6h\x1B[1;1HX\x1B[9;1HY", {"", "X", "Y", ""}, {2, 1}},
        {"scroll up and down", {5, 3}, "1\r\n2\r\n3\x1B[S", {"2", "3", ""}, {2, 1}},
        {"scroll down", {5, 3}, "1\r\n2\r\n3\x1B[T", {"", "1", "2"}, {2, 1}},
        {"SD with an explicit 0 scrolls nothing", {5, 3}, "1\r\n2\x1B[0T", {"1", "2", ""}, {1, 1}},
        {"reverse index at the top scrolls down", {5, 3}, "a\r\nb\x1B[1;1H\x1BM", {"", "a", "b"}, {0, 0}},
        {"left and right margins wrap inside", {10, 2}, "\x1B[?69h\x1B[3;6s\x1B[1;3Habcdefg", {"  abcd", "  efg"}, {1, 5}},
        {"without DECLRMM CSI s saves the cursor", {10, 1}, "ab\x1B[sX\x1B[uY", {"abY"}, {0, 3}},
        {"default tab stops", {20, 1}, "a\tb\tc", {"a       b       c"}, {0, 17}},
        {"tab stops the last column", {10, 1}, "\t\t\tX", {"         X"}, {0, 9}},
        {"set and clear tab stops", {10, 1}, "\x1B[3g\x1B[1;5H\x1BH\x1B[1;1H\tX", {"    X"}, {0, 5}},
        {"back tab", {20, 1}, "\x1B[1;15H\x1B[ZX", {"        X"}, {0, 9}},
        {"DEC line drawing", {10, 1}, "\x1B(0lqk\x1B(Bq", {"\u250C\u2500\u2510q"}, {0, 4}},
        {"the DEC line drawing blank is a plain space", {10, 1}, "\x1B(0x_x\x1B(B", {"\u2502 \u2502"}, {0, 3}},
        {"shift out to G1", {10, 1}, "\x1B)0\x0Eq\x0Fq", {"\u2500q"}, {0, 2}},
        {"single shift uses G2 once", {10, 1}, "\x1B*0\x1BNqq", {"\u2500q"}, {0, 2}},
        {"British set", {10, 1}, "\x1B(A#\x1B(B#", {"\u00A3#"}, {0, 2}},
        {"German national set", {10, 1}, "\x1B[?42h\x1B(K[\\]{|}~", {"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF"}, {0, 7}},
        {"outside national mode a national set designates ASCII", {10, 1}, "\x1B(0\x1B(K[q\x1B)K\x0E[", {"[q["}, {0, 3}},
        {"a national set stays after national mode ends", {10, 1}, "\x1B[?42h\x1B(K\x1B[?42l[", {"\u00C4"}, {0, 1}},
        {"Latin-1 as a 96-character set", {10, 1}, "\x1B-A\x0E" "A\x0F", {"\u00C1"}, {0, 1}},
        {"wide characters", {10, 1}, "\u4E2D\u6587", {"\u4E2D\u6587"}, {0, 4}},
        {"a wide character that does not fit wraps", {5, 2}, "abcd\u4E2D", {"abcd", "\u4E2D"}, {1, 2}},
        {"a wide character that does not fit leaves the last column alone", {5, 2}, "\x1B[1;5HZ\x1B[1;5H\u4E2D",
         {"    Z", "\u4E2D"}, {1, 2}},
        {"insert mode outside the margins replaces", {8, 1}, "abcdefgh\x1B[?69h\x1B[3;5s\x1B[4hX\x1B[1;7HZ",
         {"XbcdefZh"}, {0, 7}},
        {"overwriting half a wide character blanks it", {5, 1}, "\u4E2D\x1B[1;2Hx", {" x"}, {0, 2}},
        {"combining mark joins the cell", {5, 1}, "e\u0301x", {"e\u0301x"}, {0, 2}},
        {"a combining mark after a blank belongs to the blank", {12, 1},
         "( \u0361\u00B0 \u035C\u0296 \u0361\u00B0)", {"( \u0361\u00B0 \u035C\u0296 \u0361\u00B0)"}, {0, 8}},
        {"a combining mark after a trailing blank is kept", {5, 1}, "a \u0301", {"a \u0301"}, {0, 2}},
        {"each emoji of a joined sequence takes its own cells", {8, 1}, "\U0001F468\u200D\U0001F469\u200D\U0001F467x",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467x"}, {0, 7}},
        {"an emoji presentation selector does not widen", {8, 1}, "\u2764\uFE0Fx", {"\u2764\uFE0Fx"}, {0, 2}},
        {"mixed scripts and ASCII in one line", {12, 2}, "ab \u4E2D\u6587 x\u00E9 \u4E2Dy",
         {"ab \u4E2D\u6587 x\u00E9", "\u4E2Dy"}, {1, 3}},
        {"ASCII after a prepended letter starts its own cell", {6, 1}, "\u0D4Ea", {"\u0D4Ea"}, {0, 2}},
        {"ASCII starts its own cell under a link too", {6, 1}, "\x1B]8;;https://x.test\x1B\\\u0D4Ea",
         {"\u0D4Ea"}, {0, 2}},
        {"ASCII starts its own cell in insert mode too", {6, 1}, "\x1B[4h\u0D4Ea", {"\u0D4Ea"}, {0, 2}},
        {"C1 controls in UTF-8 text neither act nor swallow output", {10, 1}, "a\xC2\x90" "b\xC2\x9B" "2Jc\xC2\x9D" "d",
         {"ab2Jcd"}, {0, 6}},
        {"malformed UTF-8 shows the replacement character", {8, 1}, "a\xFF" "b\xE2\x82", {"a\uFFFDb"}, {0, 3}},
        {"REP repeats the last character", {10, 1}, "a\x1B[3b", {"aaaa"}, {0, 4}},
        // REP needs the character right before it, as xterm does.
        {"REP after a control repeats nothing", {6, 2}, "a\r\n\x1B[3b", {"a", ""}, {1, 0}},
        {"REP after a rendition change repeats nothing", {6, 1}, "a\x1B[1m\x1B[3b", {"a"}, {0, 1}},
        {"REP after a cursor move repeats nothing", {6, 1}, "a\x1B[1;4H\x1B[2b", {"a"}, {0, 3}},
        {"REP after REP repeats nothing", {6, 1}, "a\x1B[b\x1B[3b", {"aa"}, {0, 2}},
        {"REP after a wide character", {6, 1}, "\u4E2D\x1B[b", {"\u4E2D\u4E2D"}, {0, 4}},
        {"DECALN fills the screen", {3, 2}, "x\x1B#8", {"EEE", "EEE"}, {0, 0}},
        {"DECSC and DECRC", {5, 2}, "ab\x1B" "7\x1B[2;1Hc\x1B" "8d", {"abd", "c"}, {0, 3}},
        {"1049 keeps the main screen", {8, 2}, "main\x1B[?1049h" "alt\x1B[?1049l", {"main", ""}, {0, 4}},
        {"1049 starts with a clear screen", {8, 2}, "\x1B[?1049hone\x1B[?1049lmain\x1B[?1049h", {"", ""}, {0, 4}},
        {"1047 clears on leaving", {8, 2}, "\x1B[?1047h" "alt\x1B[?1047l\x1B[?47h", {"", ""}, {0, 3}},
        {"47 shows a blank screen the first time", {8, 2}, "main\x1B[?47hx", {"    x", ""}, {0, 5}},
        {"47 keeps the alternate screen between switches", {8, 2}, "\x1B[?47hab\x1B[?47l\x1B[Hmain\x1B[?47h\x1B[1;3Hc",
         {"abc", ""}, {0, 3}},
        {"insert mode", {10, 1}, "abc\x1B[1;1H\x1B[4hX", {"Xabc"}, {0, 1}},
        {"cursor movement clamps", {5, 3}, "\x1B[10B\x1B[10CX\x1B[10A\x1B[10DY", {"Y", "", "    X"}, {0, 1}},
        {"CNL, CPL, CHA, VPA", {6, 3}, "\x1B[2E" "a\x1B[F" "b\x1B[4Gc\x1B[3d" "d", {"", "b  c", "a   d"}, {2, 5}},
        {"unknown sequences leave no trace", {10, 1}, "a\x1B[?999hb\x1B[5;5zc\x1B]999;x\x07" "d", {"abcd"}, {0, 4}},
        {"APC, PM and SOS never print", {10, 1}, "x\x1B_Gabc\x1B\\y\x1B^pm\x1B\\z", {"xyz"}, {0, 3}},
        {"RIS clears the screen", {5, 2}, "abc\x1B[1mx\x1B" "c", {"", ""}, {0, 0}},
        {"background colour erase keeps the text empty", {5, 1}, "ab\x1B[44m\x1B[K", {"ab"}, {0, 2}},
        // The pending wrap, autowrap and the saved cursor where they meet, as in xterm.
        {"a tab at the right edge keeps the pending wrap", {5, 2}, "abcde\tX", {"abcde", "X"}, {1, 1}},
        {"CHT at the right edge keeps the pending wrap", {5, 2}, "abcde\x1B[IX", {"abcde", "X"}, {1, 1}},
        {"autowrap turned off voids a pending wrap", {5, 2}, "abcde\x1B[?7lXY", {"abcdY", ""}, {0, 4}},
        {"autowrap turned back on keeps the pending wrap", {5, 2}, "abcde\x1B[?7l\x1B[?7hXY", {"abcde", "XY"}, {1, 2}},
        {"without autowrap a wide character at the edge is dropped", {5, 1}, "\x1B[?7labcd\u4E2Dx", {"abcdx"}, {0, 4}},
        {"DECRC leaves autowrap on", {5, 2}, "\x1B[?7l\x1B" "7\x1B[?7h\x1B" "8abcdefg", {"abcde", "fg"}, {1, 2}},
        {"DECRC leaves autowrap off", {5, 2}, "\x1B" "7\x1B[?7l\x1B" "8abcdefg", {"abcdg", ""}, {0, 4}},
        {"DECBI moves left inside the margins", {6, 1}, "abcdef\x1B[1;3H\x1B" "6X", {"aXcdef"}, {0, 2}},
        {"DECBI at the left margin shifts the region right", {6, 3},
         "abcdef\r\nghijkl\r\nmnopqr\x1B[1;2r\x1B[?69h\x1B[2;5s\x1B[1;2H\x1B" "6",
         {"a bcdf", "g hijl", "mnopqr"}, {0, 1}},
        {"DECFI at the right margin shifts the region left", {6, 3},
         "abcdef\r\nghijkl\r\nmnopqr\x1B[2;3r\x1B[?69h\x1B[2;5s\x1B[2;5H\x1B" "9",
         {"abcdef", "gijk l", "mopq r"}, {1, 4}},
        {"SL shifts the region left", {6, 3}, "abcdef\r\nghijkl\r\nmnopqr\x1B[1;2r\x1B[?69h\x1B[2;5s\x1B[2 @",
         {"ade  f", "gjk  l", "mnopqr"}, {0, 0}},
        {"SR shifts the whole width right", {6, 2}, "abcdef\r\nghijkl\x1B[2 A", {"  abcd", "  ghij"}, {1, 5}},
        {"DECFI moves right elsewhere", {6, 1}, "\x1B" "9\x1B" "9X", {"  X"}, {0, 3}},
        {"1049 set on the alternate screen saves the cursor there", {8, 3}, "\x1B[?1049h\x1B[2;3H\x1B[?1049h\x1B[H\x1B" "8X",
         {"", "  X", ""}, {1, 3}},
        // Erasing to the end of a row skips the cells past the last one ever written: every
        // way of writing a cell must count.
        {"erase after characters were inserted before text", {10, 1}, "abc\x1B[1;1H\x1B[3@\x1B[1;5H\x1B[K",
         {"   a"}, {0, 4}},
        {"erase after text was repeated", {10, 1}, "a\x1B[6b\x1B[1;4H\x1B[K", {"aaa"}, {0, 3}},
        {"erase after the test pattern", {5, 2}, "\x1B#8\x1B[1;3H\x1B[K", {"EE", "EEEEE"}, {0, 2}},
        {"erase of a coloured erase", {8, 1}, "\x1B[44m\x1B[K\x1B[mab\x1B[1;2H\x1B[K", {"a"}, {0, 1}},
        {"erase after a wide character at the right margin", {6, 2}, "abcd\u4E2D\u4E2D\x1B[1;6H\x1B[K",
         {"abcd", "\u4E2D"}, {0, 5}},
        {"erase after a pictograph with its emoji selector", {6, 1}, "ab\u2764\uFE0Fcd\x1B[1;5H\x1B[K",
         {"ab\u2764\uFE0Fc"}, {0, 4}},
        {"erase after a region scrolled sideways", {6, 2}, "abcdef\r\nghijkl\x1B[?69h\x1B[1;6s\x1B[2 A\x1B[1;4H\x1B[K",
         {"  a", "  ghij"}, {0, 3}},
        {"1049 reset restores the cursor off the alternate screen too", {8, 3}, "\x1B[2;3H\x1B" "7\x1B[H\x1B[?1049lX",
         {"", "  X", ""}, {1, 3}},
    };
}

// The tests of this fixture all take their parameters from the one instantiation below, so a new
// entry in screenCases() is run in every way of feeding without further code.
class ScreenSequences : public ::testing::TestWithParam<ScreenCase> {};

// Uses EXPECT rather than ASSERT so that a wrong row does not hide a wrong cursor, and so that the
// cutting test goes on to report the other offsets that fail. The text in how tells those reports
// apart.
void expectScreen(const TerminalEmulator &emulator, const ScreenCase &c, const std::string &how)
{
    EXPECT_EQ(screenRows(emulator.screen()), c.rows) << how;
    EXPECT_EQ(emulator.screen().cursor(), c.cursor) << how << " cursor at " << emulator.screen().cursor().row << ","
                                                    << emulator.screen().cursor().column;
}

TEST_P(ScreenSequences, Whole)
{
    TerminalEmulator emulator(GetParam().size);
    emulator.feed(GetParam().input);
    expectScreen(emulator, GetParam(), "whole");
}

TEST_P(ScreenSequences, CutAtEveryOffset)
{
    const std::string &input = GetParam().input;
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
        // A new emulator for each cut keeps modes, margins and the cursor left by one pass out of
        // the next.
        TerminalEmulator emulator(GetParam().size);
        // Each half is a temporary string that is gone once its call returns, so whatever the
        // second call needs of an unfinished sequence must be held by the emulator itself.
        emulator.feed(input.substr(0, cut));
        emulator.feed(input.substr(cut));
        expectScreen(emulator, GetParam(), "cut at " + std::to_string(cut));
    }
}

// Whatever a row holds past the column where it says its blank tail starts, erasing and
// packing would miss.
void expectBlankTails(const TerminalScreen &screen, const std::string &how)
{
    for (int r = 0; r < screen.size().rows; ++r) {
        const Row &row = screen.row(r);
        // The check works in one direction only. With "ab" on ten columns a blankFrom of 2 passes,
        // and so does 5, which merely claims a shorter tail; 1 fails because column 1 holds the b.
        // A value equal to the row's width claims no tail and leaves nothing to check.
        for (int c = row.blankFrom; c < row.columns(); ++c) {
            const Cell &cell = row.cells[std::size_t(c)];
            // Blank is stricter than looking empty. A cell erased under a coloured background
            // shows no text but still has that background, so it may not lie in the tail; the same
            // goes for a cell with only a flag or an extra set.
            const bool blank = cell.ch == 0 && cell.foreground.isDefault() && cell.background.isDefault()
                && cell.flags == 0 && cell.extra == 0;
            // ASSERT returns from this helper alone, so each call reports at most its first bad
            // cell and the calling test carries on.
            ASSERT_TRUE(blank) << how << ": row " << r << " column " << c << " is past the blank tail at "
                               << row.blankFrom;
        }
    }
}

TEST_P(ScreenSequences, RowsKnowWhereTheirBlankTailStarts)
{
    const std::string &input = GetParam().input;
    TerminalEmulator emulator(GetParam().size);
    // One emulator takes the whole input, and its rows are checked after every byte. A tail that
    // is wrong for a moment is caught even if a later write or erase would cover it up. The offset
    // in the message counts from 0.
    for (std::size_t at = 0; at < input.size(); ++at) {
        emulator.feed(input.substr(at, 1));
        expectBlankTails(emulator.screen(), "after byte " + std::to_string(at));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenSequences, ::testing::ValuesIn(screenCases()), terminaltest::CaseName());

// Rows rewrapped by a resize and rows pulled back from the history are erased like any other.
TEST(ScreenErase, ErasesRowsThatReflowAndTheHistoryBroughtBack)
{
    // The text takes five rows at width 10: two for the first line, which wraps, and one for each
    // of the others. On three rows, both halves of the wrapped line have therefore gone to the
    // history before the first resize.
    TerminalEmulator emulator({10, 3}, 100);
    emulator.feed("0123456789abcdefghij\r\nKLMNOPQRST\r\nuvwxyz\r\n1234567890");
    // The sizes make rows both leave the screen and return. The same text needs 8 rows at width 7,
    // 5 at width 12, 13 at width 4 and 5 again at width 10, so it fits the screen completely only
    // at 12x5. Each resize starts from the rows the previous one rebuilt.
    for (const Size size : {Size {7, 3}, Size {12, 5}, Size {4, 6}, Size {10, 4}}) {
        emulator.resize(size);
        const std::string how = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        expectBlankTails(emulator.screen(), "after resizing to " + how);
    }
    // The sequence counts from 1, so column 2 is index 1 and the erase leaves just the first cell
    // of each of the four rows.
    for (int r = 1; r <= 4; ++r)
        emulator.feed("\x1B[" + std::to_string(r) + ";2H\x1B[K");
    expectBlankTails(emulator.screen(), "after erasing");
    // A tail that starts too early would make the erase stop short and leave old text behind. The
    // text is ASCII, so one remaining cell is at most one byte.
    for (int r = 0; r < 4; ++r)
        EXPECT_LE(emulator.screen().rowText(r).size(), 1u) << "row " << r << ": " << emulator.screen().rowText(r);
}

// ---- Attributes ----

struct RenditionCase {
    const char *name;
    std::string input;  // prints "X" at the home position last
    // An empty Color {} in this field and the next means the terminal's default colour, not black.
    Color foreground;
    Color background;
    // Compared as a whole, with the underline style packed in beside the CellFlag bits, so a flag
    // that is set without being listed fails the case.
    std::uint16_t flags;
    // Kept in the cell's CellExtra and not in the cell itself, which is why it is checked
    // separately.
    Color underlineColor;
};

void PrintTo(const RenditionCase &c, std::ostream *out)
{
    *out << c.name;
}

class Renditions : public ::testing::TestWithParam<RenditionCase> {};

TEST_P(Renditions, CellTakesThePen)
{
    TerminalEmulator emulator({10, 2});
    // The X has to be the last thing printed and has to land at the home position, because only
    // cell (0, 0) is examined.
    emulator.feed(GetParam().input);
    const Cell &cell = emulator.screen().cell(0, 0);
    EXPECT_EQ(cell.ch, U'X');
    EXPECT_EQ(cell.foreground, GetParam().foreground);
    EXPECT_EQ(cell.background, GetParam().background);
    EXPECT_EQ(cell.flags, GetParam().flags);
    const CellExtra *extra = emulator.screen().row(0).extra(0);
    // A cell without an extra counts as having the default underline colour, so cases that set
    // none pass whether or not a record exists.
    EXPECT_EQ(extra ? extra->underlineColor : Color {}, GetParam().underlineColor);
}

// Built from 0, so it holds nothing but the underline style and can be combined with CellFlag bits
// by an or.
const std::uint16_t single = withUnderline(0, UnderlineStyle::Single);

// Several inputs set a value and then replace it, to show that the later code wins: 31 and 42 give
// way to the bright codes 91 and 102, which select palette entries 9 and 10. In 48;2;4;5;6;1 the
// colour takes exactly three components, which leaves the final 1 to mean bold. With colons, the
// colour space field may be empty or absent, and both spellings give rgb(1, 2, 3).
INSTANTIATE_TEST_SUITE_P(Cases, Renditions,
    ::testing::Values(
        RenditionCase {"bold italic underline", "\x1B[1;3;4mX", {}, {}, std::uint16_t(CellFlag::Bold | CellFlag::Italic | single), {}},
        RenditionCase {"curly underline", "\x1B[4:3mX", {}, {}, withUnderline(0, UnderlineStyle::Curly), {}},
        RenditionCase {"underline off by 4:0", "\x1B[4m\x1B[4:0mX", {}, {}, 0, {}},
        RenditionCase {"double underline", "\x1B[21mX", {}, {}, withUnderline(0, UnderlineStyle::Double), {}},
        RenditionCase {"256 colours", "\x1B[38;5;196;48;5;17mX", Color::indexed(196), Color::indexed(17), 0, {}},
        RenditionCase {"truecolour with colon and colour space", "\x1B[38:2::1:2:3mX", Color::rgb(1, 2, 3), {}, 0, {}},
        RenditionCase {"truecolour with colon, no colour space", "\x1B[38:2:1:2:3mX", Color::rgb(1, 2, 3), {}, 0, {}},
        RenditionCase {"truecolour with semicolons then bold", "\x1B[48;2;4;5;6;1mX", {}, Color::rgb(4, 5, 6), CellFlag::Bold, {}},
        RenditionCase {"basic and bright colours", "\x1B[31;42m\x1B[91;102mX", Color::indexed(9), Color::indexed(10), 0, {}},
        RenditionCase {"normal intensity clears bold and faint", "\x1B[1;2;22mX", {}, {}, 0, {}},
        RenditionCase {"inverse invisible strike blink", "\x1B[7;8;9;5mX", {}, {},
                       std::uint16_t(CellFlag::Inverse | CellFlag::Invisible | CellFlag::Strike | CellFlag::Blink), {}},
        RenditionCase {"underline colour", "\x1B[4;58:5:4mX", {}, {}, single, Color::indexed(4)},
        RenditionCase {"SGR 0 and empty SGR reset", "\x1B[1;31m\x1B[mX", {}, {}, 0, {}},
        RenditionCase {"truncated extended colour is ignored", "\x1B[38;5mX", {}, {}, 0, {}},
        RenditionCase {"default colours", "\x1B[31;41m\x1B[39;49mX", {}, {}, 0, {}}),
    terminaltest::CaseName());

// Nothing is printed here, so the row text would be empty with or without the colour; only the
// cells show it. SGR 44 selects palette entry 4, and clearing the display must put it into all
// eight cells.
TEST(ScreenErase, UsesTheCurrentBackground)
{
    TerminalEmulator emulator({4, 2});
    emulator.feed("\x1B[44m\x1B[2J");
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(emulator.screen().cell(r, c).background, Color::indexed(4));
}

// A row that an erase reaches the end of no longer continues on the next (copying and
// rewrapping would join them); erasing only its start keeps the wrap.
TEST(ScreenErase, ErasingToTheEndOfAWrappedRowEndsItsWrap)
{
    // Each entry pairs an erase with whether row 0 should still be marked as wrapped afterwards.
    // On five columns "abcdefg" fills row 0 and continues with "fg" on row 1, and the cursor then
    // returns to index 2. CSI 1K clears only indexes 0 to 2, so "de" still runs on into "fg" and
    // the mark stays.
    const std::vector<std::pair<std::string, bool>> erases = {
        {"\x1B[K", false}, {"\x1B[0K", false}, {"\x1B[44m\x1B[K", false}, {"\x1B[2K", false}, {"\x1B[1K", true}};
    for (const auto &[erase, wrapped] : erases) {
        TerminalEmulator emulator({5, 3});
        // Followed by enough bytes for the parser's short path for EL.
        emulator.feed("abcdefg\x1B[1;3H" + erase + "\x1B[3;1H\x1B[m\x1B[m\x1B[m");
        // Dropping the first byte keeps the leading ESC out of the failure message, which then
        // reads "[K" instead of acting on the terminal that shows it.
        EXPECT_EQ(emulator.screen().row(0).wrapped, wrapped) << erase.substr(1);
    }
}

// The opening OSC 8 takes effect from the next character printed and the one with an empty target
// ends it, so of "alinkb" just the columns 1 to 4 carry the link.
TEST(ScreenHyperlinks, CellsCarryTheLinkUntilItEnds)
{
    TerminalEmulator emulator({20, 1});
    emulator.feed("a\x1B]8;id=x;https://example.test/a\x1B\\link\x1B]8;;\x1B\\b");
    const TerminalScreen &screen = emulator.screen();
    EXPECT_EQ(screen.rowText(0), "alinkb");
    // Plain cells must have no extra at all, not one with an empty link; the b after the link is
    // held to the same rule.
    EXPECT_EQ(screen.row(0).extra(0), nullptr);
    for (int c = 1; c <= 4; ++c) {
        // Stops the test here, as the next line dereferences the pointer.
        ASSERT_NE(screen.row(0).extra(c), nullptr);
        // The cell stores only a reference to the link; the screen's hyperlink table turns it back
        // into the address.
        EXPECT_EQ(screen.hyperlinks().target(screen.row(0).extra(c)->hyperlink), "https://example.test/a");
    }
    EXPECT_EQ(screen.row(0).extra(5), nullptr);
}

}  // namespace

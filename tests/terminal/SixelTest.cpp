// Sixel pictures: the decoder on hand-made strings and hostile ones, and the emulator placing
// real img2sixel and chafa output in the grid, scrolling it into the history and erasing it.
#include "ImageTestSupport.h"

#include "graphics/SixelDecoder.h"

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminaltest;

namespace SixelTestCases {

constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, black = 0xFF000000;

TerminalImage decode(std::string_view data, int background = 0, std::size_t maxBytes = 1 << 24)
{
    SixelDecoder decoder(background, maxBytes);
    // Fed in two pieces cut in the middle: the decoder keeps its state across them.
    decoder.feed(data.substr(0, data.size() / 2));
    decoder.feed(data.substr(data.size() / 2));
    return decoder.finish();
}

std::uint32_t at(const TerminalImage &image, int x, int y)
{
    return image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
}

struct DecodeCase {
    const char *name;
    const char *data;
    int background;
    int width, height;
    std::vector<std::tuple<int, int, std::uint32_t>> pixels;  // x, y, colour
};

class SixelDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(SixelDecoding, PaintsThePixels)
{
    const DecodeCase &c = GetParam();
    const TerminalImage image = decode(c.data, c.background);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    for (const auto &[x, y, colour] : c.pixels)
        EXPECT_EQ(at(image, x, y), colour) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SixelDecoding,
    testing::Values(
        DecodeCase {"one full sixel in RGB", "#1;2;100;0;0~", 0, 1, 6, {{0, 0, red}, {0, 5, red}}},
        DecodeCase {"bits paint from the top", "#1;2;0;0;100@", 0, 1, 1, {{0, 0, blue}}},
        DecodeCase {"unpainted pixels take register 0", "#0;2;0;100;0#1;2;100;0;0_", 0, 1, 6,
                    {{0, 0, green}, {0, 5, red}}},
        DecodeCase {"transparent background", "#1;2;100;0;0_", 1, 1, 6, {{0, 0, 0u}, {0, 5, red}}},
        DecodeCase {"repeat", "#1;2;100;0;0!5~", 0, 5, 6, {{4, 3, red}}},
        DecodeCase {"carriage return overlays", "#1;2;100;0;0!3~$#2;2;0;0;100~", 0, 3, 6,
                    {{0, 0, blue}, {1, 0, red}}},
        DecodeCase {"next band", "#1;2;100;0;0~-~", 0, 1, 12, {{0, 11, red}}},
        DecodeCase {"HLS hue 120 is red", "#1;1;120;50;100~", 0, 1, 6, {{0, 0, red}}},
        DecodeCase {"HLS hue 240 is green", "#1;1;240;50;100~", 0, 1, 6, {{0, 0, green}}},
        DecodeCase {"a declared size is not painted", "\"1;1;4;8#1;2;100;0;0~", 0, 1, 6, {{0, 0, red}}},
        DecodeCase {"pixel aspect 2:1 doubles rows", "\"2;1#1;2;100;0;0~", 0, 1, 12, {{0, 11, red}}},
        DecodeCase {"colour selected without definition", "#3!2~", 0, 2, 6, {{1, 0, 0xFF33CC33}}},
        DecodeCase {"nothing painted", "#1;2;100;0;0??$-", 0, 0, 0, {}}),
    CaseName());

TEST(SixelDecoderBounds, HostileSizesNeverAllocatePastTheBound)
{
    // A declared size beyond the bound is not allocated; painting stays inside the bound.
    const TerminalImage declared = decode("\"1;1;99999;99999#1;2;100;0;0~", 0, 1 << 20);
    EXPECT_LE(declared.byteSize(), std::size_t(1 << 20));
    const TerminalImage repeated = decode("#1;2;100;0;0!999999999~", 0, 1 << 20);
    EXPECT_LE(repeated.byteSize(), std::size_t(1 << 20));
    EXPECT_EQ(repeated.width, SixelDecoder::maxSide);
    std::string bands;
    for (int i = 0; i < 5000; ++i)
        bands += "~-";
    const TerminalImage tall = decode("#1;2;100;0;0" + bands, 0, 1 << 20);
    EXPECT_LE(tall.byteSize(), std::size_t(1 << 20));
    EXPECT_GT(tall.height, 0);
    // A wide first band, then a narrow one below it, where the bound leaves no room for both:
    // the canvas keeps its width (it once shrank to the narrow band's and the old rows were
    // copied past its end); what does not fit is not painted.
    const TerminalImage wideThenNarrow = decode("#1;2;100;0;0!1000~-~", 0, 11000 * sizeof(std::uint32_t));
    ASSERT_EQ(wideThenNarrow.width, 1000);
    EXPECT_EQ(wideThenNarrow.height, 6);
    EXPECT_EQ(at(wideThenNarrow, 999, 5), red);
    // Registers past the last wrap round; numbers past any sense are clamped.
    const TerminalImage odd = decode("#99999999;2;999;999;999~", 0);
    EXPECT_EQ(odd.width, 1);
}

// ---- In the emulator ----

using SixelScreen = PictureScreen;

TEST_F(SixelScreen, RealOutputIsPlacedAtTheCursorWithTheCursorOnItsLastRow)
{
    for (const char *name : {"quadrants.img2sixel.six", "quadrants.chafa.six"}) {
        SCOPED_TRACE(name);
        emulator.feed("\x1B[2J\x1B[H\x1B[2;3H");
        emulator.feed(fixture(name));
        const CellExtra *first = fragmentAt(1, 2);
        ASSERT_NE(first, nullptr);
        const ImagePlacement *placement = emulator.images().placement(first->image.placement);
        ASSERT_NE(placement, nullptr);
        const auto image = emulator.images().image(placement->image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 40);
        // 40 pixels wide at 10 pixels a cell: four columns, from column 2.
        EXPECT_EQ(placement->columns, 4);
        EXPECT_NE(fragmentAt(1, 5), nullptr);
        EXPECT_EQ(fragmentAt(1, 6), nullptr);
        EXPECT_EQ(fragmentAt(1, 5)->image.column, 3);
        // The cursor: the picture's last row, at its left column (where xterm leaves it).
        EXPECT_EQ(emulator.screen().cursor(), (Point {placement->rows, 2}));
    }
    // The img2sixel picture's corners keep its colours (97% red and blue as img2sixel wrote them).
    emulator.feed("\x1B[2J\x1B[H");
    emulator.feed(fixture("quadrants.img2sixel.six"));
    const auto image = emulator.images().image(emulator.images().placement(fragmentAt(0, 0)->image.placement)->image);
    EXPECT_EQ(at(*image, 0, 0), 0xFFF70000u);
    EXPECT_EQ(at(*image, 0, 29), 0xFF0000F7u);
    EXPECT_EQ(at(*image, 39, 0), 0xFF00F700u);
}

TEST_F(SixelScreen, PicturesScrollIntoTheHistoryAndComeBackWhole)
{
    emulator.feed("top\r\n");
    emulator.feed(fixture("quadrants.img2sixel.six"));  // 4 x 3 cells
    emulator.feed("\r\n");  // off the picture's last row
    for (int i = 0; i < 10; ++i)
        emulator.feed("line\r\n");
    EXPECT_EQ(pictureCells(), 0);
    // The rows went into the packed history and read back with their fragments.
    const ScreenSnapshot shot = emulator.screen().snapshot(emulator.screen().scrollbackSize());
    int found = 0;
    for (const Row &row : shot.rows)
        for (int c = 0; c < row.columns(); ++c)
            if (row.cells[std::size_t(c)].flags & CellFlag::Image) {
                const CellExtra *extra = row.extra(c);
                ASSERT_NE(extra, nullptr);
                EXPECT_EQ(extra->image.column, c);
                ++found;
            }
    EXPECT_EQ(found, 12);
}

TEST_F(SixelScreen, EraseAndTextTakeThePictureAway)
{
    const std::string picture = fixture("quadrants.img2sixel.six");
    emulator.feed(picture);
    EXPECT_EQ(pictureCells(), 12);
    emulator.feed("\x1B[1;1HAB");  // text replaces the cells it is written over
    EXPECT_EQ(pictureCells(), 10);
    emulator.feed("\x1B[2;1H\x1B[K");  // erase in line
    EXPECT_EQ(pictureCells(), 6);
    emulator.feed("\x1B[2J");
    EXPECT_EQ(pictureCells(), 0);
    // Cut off by CAN, a picture shows nothing.
    emulator.feed("\x1BPq#1;2;100;0;0~~~\x18");
    EXPECT_EQ(pictureCells(), 0);
}

TEST_F(SixelScreen, DisplayModeAndCursorRightPlaceAsAsked)
{
    const std::string picture = fixture("quadrants.img2sixel.six");
    emulator.feed("\x1B[?8452h\x1B[3;5H");
    emulator.feed(picture);
    EXPECT_EQ(emulator.screen().cursor(), (Point {4, 8}));  // last row of the picture, right of it
    emulator.feed("\x1B[?8452l\x1B[2J\x1B[?80h\x1B[5;5H");
    emulator.feed(picture);
    EXPECT_NE(fragmentAt(0, 0), nullptr);  // at the top left
    EXPECT_EQ(emulator.screen().cursor(), (Point {4, 4}));  // unmoved
}

TEST_F(SixelScreen, AtTheBottomThePictureScrollsTheScreen)
{
    emulator.feed("\x1B[6;1H");
    emulator.feed(fixture("quadrants.img2sixel.six"));  // three rows, five bands of sixels
    // The bands scroll one row more than the rows need (as in xterm): the cursor is on the
    // picture's last row, with an empty row below it.
    EXPECT_EQ(emulator.screen().cursor(), (Point {4, 0}));
    EXPECT_NE(fragmentAt(2, 0), nullptr);
    EXPECT_EQ(fragmentAt(2, 0)->image.row, 0);
    EXPECT_EQ(fragmentAt(4, 0)->image.row, 2);
}

// A solid picture `width` x `height` pixels in bands of sixels, with its size declared (or
// another declared size), as the probe run in xterm sent it.
std::string solidSixel(int width, int height, int background = 1, int declaredWidth = 0, int declaredHeight = 0)
{
    std::string sixel = "\x1BP0;" + std::to_string(background) + ";0q\"1;1;" + std::to_string(declaredWidth ? declaredWidth : width)
        + ';' + std::to_string(declaredHeight ? declaredHeight : height) + "#1;2;100;0;0";
    for (int top = 0; top < height; top += 6) {
        const int bits = (1 << std::min(6, height - top)) - 1;
        sixel += (top ? "-!" : "!") + std::to_string(width) + char('?' + bits);
    }
    return sixel + "\x1B\\";
}

struct XtermCursorCase {
    const char *name;
    const char *before;  // modes and margins, then the cursor is moved to `row`, `column`
    int row, column;     // one-based
    int height;          // of the picture, in pixels
    int declaredHeight;  // 0: the height
    int cursorRow, cursorColumn;  // one-based, as xterm reported them (CSI 6n)
};

class SixelCursor : public testing::TestWithParam<XtermCursorCase> {};

// Where the cursor is after a picture 20 pixels wide, on an 80 x 24 screen of 8 x 17 pixel
// cells: the positions xterm 379 (-ti 340, the same cell size) reported for the same output.
TEST_P(SixelCursor, EndsWhereXtermPutsIt)
{
    const XtermCursorCase &c = GetParam();
    TerminalEmulator emulator({80, 24});
    emulator.setCellPixelSize(8, 17);
    emulator.feed(std::string(c.before) + "\x1B[" + std::to_string(c.row) + ';' + std::to_string(c.column) + 'H');
    emulator.feed(solidSixel(20, c.height, 1, 20, c.declaredHeight));
    EXPECT_EQ(emulator.screen().cursor(), (Point {c.cursorRow - 1, c.cursorColumn - 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SixelCursor,
    testing::Values(XtermCursorCase {"one band", "", 3, 5, 6, 0, 3, 5},
                    XtermCursorCase {"nearly a row", "", 3, 5, 14, 0, 3, 5},
                    XtermCursorCase {"two rows", "", 3, 5, 26, 0, 4, 5},
                    XtermCursorCase {"one row exactly", "", 10, 1, 17, 0, 10, 1},
                    XtermCursorCase {"one pixel into the next row", "", 10, 1, 18, 0, 11, 1},
                    XtermCursorCase {"three rows", "", 10, 1, 35, 0, 12, 1},
                    XtermCursorCase {"declared taller than painted", "", 3, 5, 6, 100, 8, 5},
                    XtermCursorCase {"reaching the last row", "", 22, 1, 36, 0, 24, 1},
                    XtermCursorCase {"a band starting in the last row scrolls", "", 22, 1, 37, 0, 23, 1},
                    XtermCursorCase {"at the bottom, one band", "", 24, 1, 6, 0, 24, 1},
                    XtermCursorCase {"at the bottom, two bands", "", 24, 1, 7, 0, 23, 1},
                    XtermCursorCase {"at the bottom, past it", "", 24, 1, 18, 0, 24, 1},
                    XtermCursorCase {"at the bottom, four bands", "", 24, 1, 24, 0, 23, 1},
                    XtermCursorCase {"at the bottom, three rows", "", 24, 1, 51, 0, 23, 1},
                    XtermCursorCase {"taller than the screen", "", 1, 1, 500, 0, 23, 1},
                    XtermCursorCase {"tall, ending above the last row", "", 5, 1, 300, 0, 22, 1},
                    XtermCursorCase {"in a scrolling region", "\x1B[1;20r", 20, 1, 7, 0, 19, 1},
                    XtermCursorCase {"display mode leaves the cursor", "\x1B[?80h", 3, 5, 13, 0, 3, 5},
                    XtermCursorCase {"right of the picture", "\x1B[?8452h", 3, 5, 26, 0, 4, 8},
                    XtermCursorCase {"right of the picture at the bottom", "\x1B[?8452h", 24, 1, 40, 0, 23, 4}),
    CaseName());

TEST(SixelBounds, ADeclaredSizeCostsNoPixels)
{
    // The decoder: nothing is allocated for a declared size, and the picture is what was
    // painted; the declared size and the background come beside it.
    SixelDecoder decoder(0, 64u * 1024 * 1024);
    decoder.feed("\"1;1;4000;4000#1;2;100;0;0");
    EXPECT_EQ(decoder.canvasBytes(), 0u);
    decoder.feed("~");
    EXPECT_EQ(decoder.canvasBytes(), 6u * sizeof(std::uint32_t));
    const TerminalImage painted = decoder.finish();
    EXPECT_EQ(painted.width, 1);
    EXPECT_EQ(painted.height, 6);
    EXPECT_EQ(decoder.declaredWidth(), 4000);
    EXPECT_EQ(decoder.declaredHeight(), 4000);
    EXPECT_EQ(decoder.backgroundColor(), black);

    // 22 bytes declaring 4000 x 4000 pixels: the cache holds the one sixel painted, while the
    // box takes the declared size (cut to the screen's width) in cells, its background under
    // the picture, and the cursor goes to its last row.
    TerminalEmulator emulator({20, 6}, 100);
    emulator.setCellPixelSize(10, 10);
    emulator.feed("\x1BPq\"1;1;4000;4000#1;2;100;0;0~\x1B\\");
    EXPECT_EQ(emulator.images().usedBytes(), 6 * sizeof(std::uint32_t) + ImageStore::imageOverheadBytes);
    const CellExtra *corner = emulator.screen().row(5).extra(19);
    ASSERT_NE(corner, nullptr);
    const ImagePlacement *placement = emulator.images().placement(corner->image.placement);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->columns, 20);
    EXPECT_EQ(placement->rows, 400);
    EXPECT_EQ(placement->target, (PixelRect {0, 0, 1, 6}));
    EXPECT_EQ(placement->backdrop, (PixelRect {0, 0, 200, 4000}));
    EXPECT_EQ(placement->backdropColor, black);
    EXPECT_EQ(emulator.screen().cursor(), (Point {5, 0}));
}

struct ReportCase {
    const char *name;
    const char *query;
    const char *reply;
};

class GraphicsReports : public testing::TestWithParam<ReportCase> {};

TEST_P(GraphicsReports, Answer)
{
    TerminalEmulator emulator({80, 24});
    Recorder recorder;
    recorder.attach(emulator);
    emulator.setCellPixelSize(9, 18);
    emulator.setSixelReporting(std::string_view(GetParam().name).find("reporting") != std::string_view::npos);
    emulator.feed(GetParam().query);
    EXPECT_EQ(recorder.replies, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsReports,
    testing::Values(ReportCase {"DA1 without Sixel", "\x1B[c", "\x1B[?62;22c"},
                    ReportCase {"DA1 with Sixel reporting", "\x1B[c", "\x1B[?62;4;22c"},
                    ReportCase {"colour registers", "\x1B[?1;1S", "\x1B[?1;0;1024S"},
                    ReportCase {"Sixel size", "\x1B[?2;1S", "\x1B[?2;0;720;432S"},
                    ReportCase {"Sixel largest size", "\x1B[?2;4S", "\x1B[?2;0;10000;10000S"},
                    ReportCase {"ReGIS is not drawn", "\x1B[?3;1S", "\x1B[?3;1;0S"},
                    ReportCase {"unknown action", "\x1B[?1;9S", "\x1B[?1;2;0S"},
                    ReportCase {"text area in pixels", "\x1B[14t", "\x1B[4;432;720t"},
                    ReportCase {"cell in pixels", "\x1B[16t", "\x1B[6;18;9t"},
                    ReportCase {"sixel modes", "\x1B[?80$p\x1B[?8452h\x1B[?8452$p", "\x1B[?80;2$y\x1B[?8452;1$y"}),
    CaseName());

}  // namespace SixelTestCases

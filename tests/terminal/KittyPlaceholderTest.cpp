// Virtual placements and the placeholder cells that show them: how a cell's colours and
// marks name a picture, its row and column (taken from the cell before it when left out),
// and the box a virtual placement gives its picture.
#include "KittyGraphicsTestSupport.h"

#include "graphics/ImagePlaceholder.h"

#include <QString>

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminaltest;

namespace {

namespace placeholder = terminal::ImagePlaceholder;

// Checks picture placeholders at three levels. Table rows call placeholder::read directly with
// colours, marks and the cell to the left, and compare the picture, placement, row and column it
// finds. The VirtualScreen tests send graphics commands to an emulator that already holds picture
// 5, then look in its image store for the virtual placements they made, replaced or deleted. The
// last test feeds placeholder characters as ordinary text and looks at the screen cells they end
// up in.
struct ReadCase {
    const char *name;
    Color foreground;
    Color underline;
    // In order: the row, the column, and the high byte of the picture's id. Later ones may be left
    // out.
    std::u32string marks;
    // Empty when there is no cell before this one; the test then passes a null pointer.
    std::optional<placeholder::Cell> left;
    placeholder::Cell expected;
};

// Spells numbers as the combining characters that stand for them, so marks({4, 3}) reads as row 4,
// column 3.
std::u32string marks(std::initializer_list<int> values)
{
    std::u32string out;
    for (int value : values)
        out += placeholder::markFor(value);
    return out;
}

class PlaceholderCells : public testing::TestWithParam<ReadCase> {};

TEST_P(PlaceholderCells, NameTheirPictureRowAndColumn)
{
    const ReadCase &c = GetParam();
    // The pointer refers into the test parameter, which outlives the call.
    const placeholder::Cell read = placeholder::read(c.foreground, c.underline, c.marks, c.left ? &*c.left : nullptr);
    EXPECT_EQ(read.image, c.expected.image);
    EXPECT_EQ(read.placement, c.expected.placement);
    EXPECT_EQ(read.row, c.expected.row);
    EXPECT_EQ(read.column, c.expected.column);
}

// Read as the low 24 bits of an id, 0x123456. A third mark supplies the top byte, so a mark of 5
// makes it 0x05123456.
const Color idColour = Color::rgb(0x12, 0x34, 0x56);

// What a cell leaves out comes from the left cell only if their colours name the same picture and
// placement. After row 4, column 9, a bare cell is row 4, column 10, and takes the high byte 7
// along. With both marks given, the high byte carries over only to the very next column: after
// column 2, column 3 keeps 9 but column 8 falls back to 0. The underline colour 0, 1, 2 names
// placement 0x102. An unknown mark ends the reading, so the valid mark after U+0301 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderCells,
    testing::Values(
        ReadCase {"row and column marks", idColour, {}, marks({3, 7}), {}, {0x123456, 0, 3, 7}},
        ReadCase {"the last mark of the table", idColour, {}, marks({296, 0}), {}, {0x123456, 0, 296, 0}},
        ReadCase {"third mark is the id's high byte", idColour, {}, marks({0, 1, 5}), {}, {0x05123456, 0, 0, 1}},
        ReadCase {"palette colour names a small id", Color::indexed(42), {}, marks({0, 0}), {}, {42, 0, 0, 0}},
        ReadCase {"underline colour names the placement", idColour, Color::rgb(0, 1, 2), marks({1, 1}), {},
                  {0x123456, 0x102, 1, 1}},
        ReadCase {"no colour names no picture", Color(), {}, marks({1, 1}), {}, {0, 0, 1, 1}},
        ReadCase {"no marks and nothing before", idColour, {}, U"", {}, {0x123456, 0, 0, 0}},
        ReadCase {"no marks continues the cell before", idColour, {}, U"", placeholder::Cell {0x07123456, 0, 4, 9},
                  {0x07123456, 0, 4, 10}},
        ReadCase {"a row mark alone continues its row", idColour, {}, marks({4}),
                  placeholder::Cell {0x123456, 0, 4, 2}, {0x123456, 0, 4, 3}},
        ReadCase {"a row mark alone starts another row at 0", idColour, {}, marks({5}),
                  placeholder::Cell {0x123456, 0, 4, 2}, {0x123456, 0, 5, 0}},
        ReadCase {"another picture before is no neighbour", idColour, {}, U"", placeholder::Cell {0x999999, 0, 4, 2},
                  {0x123456, 0, 0, 0}},
        ReadCase {"another placement before is no neighbour", idColour, Color::indexed(3), U"",
                  placeholder::Cell {0x123456, 0, 4, 2}, {0x123456, 3, 0, 0}},
        ReadCase {"a mark after the next column takes the high byte on", idColour, {}, marks({4, 3}),
                  placeholder::Cell {0x09123456, 0, 4, 2}, {0x09123456, 0, 4, 3}},
        ReadCase {"a jump in columns keeps the high byte 0", idColour, {}, marks({4, 8}),
                  placeholder::Cell {0x09123456, 0, 4, 2}, {0x123456, 0, 4, 8}},
        ReadCase {"a character that is no mark ends them", idColour, {}, U"\u0301" + marks({2}), {},
                  {0x123456, 0, 0, 0}}),
    terminaltest::CaseName());

// Converts each number to its mark and back, which would fail if two numbers shared one mark.
TEST(PlaceholderMarks, EveryMarkStandsForItsOwnNumber)
{
    ASSERT_EQ(placeholder::markCount(), 297);
    for (int value = 0; value < placeholder::markCount(); ++value)
        EXPECT_EQ(placeholder::markValue(placeholder::markFor(value)), value);
    EXPECT_EQ(placeholder::markValue(U'a'), -1);
    // 297 is one past the last number, 296; there is no mark for it and the result is 0.
    EXPECT_EQ(placeholder::markFor(297), 0u);
}

// Starts every test with one picture of 600 bytes, 20 x 10 pixels of three bytes each. It is sent
// with q=2, which silences replies, so take() later returns only what the test's own commands
// answered.
struct VirtualScreen : PictureScreen {
    void SetUp() override
    {
        PictureScreen::SetUp();
        // A 20 x 10 pixel picture, id 5.
        emulator.feed(apc("a=t,f=24,s=20,v=10,i=5,q=2", base64(std::string(20 * 10 * 3, '\x40'))));
    }
    // Looks the placement up in two steps, first by picture and placement number, then in the
    // store; the result is null when there is none. Call it again after each command, since
    // commands replace and delete placements.
    const ImagePlacement *shown(std::uint32_t image, std::uint32_t placement = 0) const
    {
        return emulator.images().placement(emulator.images().virtualPlacement(image, placement));
    }
};

struct BoxCase {
    const char *name;
    // Appended to a command that ends in a comma, so it must hold at least one key. The row
    // without a size uses q=0, which asks for the normal replies.
    const char *keys;
    int columns;
    int rows;
    // In pixels from the box's top left corner: x, y, width, height.
    PixelRect target;
};

// VirtualScreen is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class VirtualBoxes : public VirtualScreen, public testing::WithParamInterface<BoxCase> {};

// The picture keeps its shape and sits in the middle of its box; cells are 10 x 10 pixels.
TEST_P(VirtualBoxes, FitThePictureInTheirMiddle)
{
    // Moves the cursor off the home position first. Row 3, column 4 counts from one and is the
    // Point {2, 3} checked at the end.
    emulator.feed("\x1B[3;4H" + apc(std::string("a=p,U=1,i=5,") + GetParam().keys));
    EXPECT_EQ(take(), ok("i=5"));
    const ImagePlacement *placement = shown(5);
    ASSERT_NE(placement, nullptr);
    EXPECT_TRUE(placement->isVirtual);
    EXPECT_EQ(placement->columns, GetParam().columns);
    EXPECT_EQ(placement->rows, GetParam().rows);
    EXPECT_EQ(placement->target, GetParam().target);
    // No cells of its own, and the cursor stays.
    EXPECT_EQ(pictureCells(), 0);
    EXPECT_EQ(emulator.screen().cursor(), (Point {2, 3}));
}

// A side left out follows from the picture's 2:1 shape: six columns are 60 pixels, so 30 high, or
// three rows. Spare room is split evenly: a 40 x 40 box leaves 20 pixels over, 10 of them above.
// The huge box is cut to 1000 cells a side, 10000 pixels, where the picture is 5000 high and
// starts at 2500.
INSTANTIATE_TEST_SUITE_P(Cases, VirtualBoxes,
                         testing::Values(BoxCase {"both sides", "c=4,r=2", 4, 2, {0, 0, 40, 20}},
                                         BoxCase {"a taller box centres vertically", "c=4,r=4", 4, 4, {0, 10, 40, 20}},
                                         BoxCase {"a wider box centres across", "c=8,r=2", 8, 2, {20, 0, 40, 20}},
                                         BoxCase {"columns give the rows", "c=6", 6, 3, {0, 0, 60, 30}},
                                         BoxCase {"rows give the columns", "r=1", 2, 1, {0, 0, 20, 10}},
                                         BoxCase {"no size: the picture's own", "q=0", 2, 1, {0, 0, 20, 10}},
                                         BoxCase {"a huge box is bounded", "c=99999999,r=99999999", 1000, 1000,
                                                  {0, 2500, 10000, 5000}}),
                         terminaltest::CaseName());

TEST_F(VirtualScreen, PlacementNumbersKeepApartAndReplaceTheirOwn)
{
    emulator.feed(apc("a=p,U=1,i=5,p=1,c=2,q=2") + apc("a=p,U=1,i=5,p=2,c=4,q=2"));
    ASSERT_NE(shown(5, 1), nullptr);
    ASSERT_NE(shown(5, 2), nullptr);
    EXPECT_EQ(shown(5, 1)->columns, 2);
    EXPECT_EQ(shown(5, 2)->columns, 4);
    EXPECT_EQ(shown(5, 0), shown(5, 1));  // placement 0 in a cell: the lowest one
    // The same picture and placement number again, so it replaces the first one and the count
    // stays at two.
    emulator.feed(apc("a=p,U=1,i=5,p=1,c=6,q=2"));
    EXPECT_EQ(shown(5, 1)->columns, 6);
    EXPECT_EQ(emulator.images().placementCount(), 2u);
    // Deleting by id takes them away; transmit and show in one command makes one too.
    emulator.feed(apc("a=d,d=i,i=5"));
    EXPECT_EQ(shown(5), nullptr);
    EXPECT_EQ(emulator.images().placementCount(), 0u);
    // Three bytes are one RGB pixel. Without q=2 the command answers, and the cursor must stay at
    // the origin although the box is three cells square.
    emulator.feed(apc("a=T,U=1,f=24,s=1,v=1,i=6,c=3,r=3", base64("\x01\x02\x03")));
    EXPECT_EQ(take(), ok("i=6"));
    ASSERT_NE(shown(6), nullptr);
    EXPECT_EQ(emulator.screen().cursor(), (Point {0, 0}));
    // A new picture under the id takes its virtual placements with the old one.
    emulator.feed(apc("a=t,f=24,s=1,v=1,i=6,q=2", base64("\x01\x02\x03")));
    EXPECT_EQ(shown(6), nullptr);
}

TEST_F(VirtualScreen, VirtualPlacementsNeedAnIdAndAreBounded)
{
    // A picture without an id cannot be named by placeholder cells.
    emulator.feed(apc("a=T,U=1,f=24,s=1,v=1", base64("\x01\x02\x03")));
    EXPECT_EQ(emulator.images().placementCount(), 0u);
    std::string flood;
    // Numbers start at 1, because 0 would not name a placement of its own. All differ, so none
    // replaces another and the count can only be held down by dropping some.
    for (int i = 0; i < 100000; ++i)
        flood += apc("a=p,U=1,i=5,q=2,p=" + std::to_string(i + 1));
    emulator.feed(flood);
    EXPECT_LE(emulator.images().placementCount(), ImageStore::maxPlacements);
    EXPECT_NE(shown(5, 100000), nullptr);
    EXPECT_EQ(shown(5, 1), nullptr);  // the oldest went first
}

}  // namespace

namespace {

// Placeholder characters are text of one cell each, and keep their marks, however they arrive.
TEST(PlaceholderText, TakesOneCellEachAndKeepsItsMarks)
{
    for (const std::string prefix : {"", "\xC3\xA9"}) {  // the general path, and the ASCII fast path
        TerminalEmulator emulator({20, 4});
        std::u32string text(1, placeholder::character);
        text += placeholder::markFor(3);
        text += placeholder::markFor(4);
        text += placeholder::character;
        const QByteArray utf8 = QString::fromUcs4(text.data(), qsizetype(text.size())).toUtf8();
        // The colour reads as picture 0x010203, which was never sent; the cells must keep their
        // text and marks all the same.
        emulator.feed(prefix + "\x1B[38;2;1;2;3m" + utf8.toStdString());
        const Row &row = emulator.screen().row(0);
        // The accented letter is two bytes but one cell, so the placeholders start one column
        // further on.
        const int first = prefix.empty() ? 0 : 1;
        EXPECT_EQ(row.cells[std::size_t(first)].ch, placeholder::character);
        EXPECT_EQ(row.cells[std::size_t(first + 1)].ch, placeholder::character);
        ASSERT_NE(row.extra(first), nullptr);
        // The two marks after the first placeholder, in the order they were sent, since the first
        // is the row and the second the column.
        EXPECT_EQ(row.extra(first)->combining, text.substr(1, 2));
        // Four characters were written but the cursor moves by two, because marks take no cell.
        EXPECT_EQ(emulator.screen().cursor(), (Point {0, first + 2}));
    }
}

}  // namespace

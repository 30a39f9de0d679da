// Inline picture files (OSC 1337 File=): their arguments, the size they are drawn at, and the
// emulator showing PNG and JPEG files whole or in parts, refusing downloads and damaged data.
#include "ImageTestSupport.h"

#include "graphics/ImageDecoding.h"
#include "graphics/InlineImageArguments.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminaltest;

namespace {

// Checks inline pictures at two levels. Tables and direct calls check how an argument string is
// parsed and which pixel size it yields, without an emulator. The other tests feed whole OSC 1337
// sequences to an emulator and then look at its cells, its placements, its image store and its
// cursor. Data that cannot be shown is checked through the notice text left on the screen, and a
// generated picture checks that very long sequences arrive whole.
struct SizeCase {
    const char *name;
    const char *arguments;
    int width, height;  // drawn, for a 40x30 picture on an 800x600 screen of 10x20 cells
};

class InlineImageSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(InlineImageSizes, FollowTheArguments)
{
    // The call passes the picture's size, the screen's size and the cell's size, in that order,
    // all in pixels. Cells are twice as high as wide here, so mixing up the two axes changes the
    // results given in cells.
    const auto size = InlineImageArguments::parse(GetParam().arguments).drawnSize(40, 30, 800, 600, 10, 20);
    EXPECT_EQ(size.width, GetParam().width);
    EXPECT_EQ(size.height, GetParam().height);
}

// A bare number counts cells: width=8 is 8 x 10 = 80 pixels, and the height follows as 80 x 30 /
// 40 = 60. With width=20 and height=3 the box is 200 x 60; the picture could grow 5 times across
// but only 2 times down, so the smaller factor gives 80 x 60. An explicit width may exceed the
// screen, up to 100000 pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineImageSizes,
    testing::Values(SizeCase {"own size", "inline=1", 40, 30},
                    SizeCase {"auto is the own size", "inline=1;width=auto;height=auto", 40, 30},
                    SizeCase {"width in cells keeps the shape", "width=8", 80, 60},
                    SizeCase {"height in pixels keeps the shape", "height=60px", 80, 60},
                    SizeCase {"percent of the screen", "width=50%", 400, 300},
                    SizeCase {"both fit inside keeping the shape", "width=20;height=3", 80, 60},
                    SizeCase {"both stretched", "width=20;height=3;preserveAspectRatio=0", 200, 60},
                    SizeCase {"one stretched keeps the other", "width=10px;preserveAspectRatio=0", 10, 30},
                    SizeCase {"bad values are automatic", "width=-5;height=x", 40, 30},
                    SizeCase {"huge values are bounded", "width=999999999999", 100000, 75000}),
    CaseName());

TEST(InlineImageSizesWide, AWidePictureShrinksToTheScreen)
{
    // Without a width or height the picture keeps its own size only while it fits: 1600 is halved
    // to 800, and 400 to 200 with it.
    const auto size = InlineImageArguments::parse("inline=1").drawnSize(1600, 400, 800, 600, 10, 20);
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 200);
}

TEST(InlineImageArguments, ReadsEveryKey)
{
    // The unknown key, the empty field and the lone "=" must not disturb the keys around them.
    // Showing has to be asked for, since an empty argument string leaves showInline false.
    const auto arguments = InlineImageArguments::parse("name=" + base64("cat.png") + ";size=324;inline=1;x=y;;=");
    EXPECT_TRUE(arguments.showInline);
    EXPECT_EQ(arguments.size, 324);
    EXPECT_FALSE(InlineImageArguments::parse("inline=0").showInline);
    EXPECT_FALSE(InlineImageArguments::parse("").showInline);
}

// Eight rows: the parts test draws its picture ten columns wide, which is eight rows high.
struct InlineScreen : PictureScreen {
    InlineScreen() : PictureScreen(8) {}
};

TEST_F(InlineScreen, PngAndJpegFilesShowAtTheCursor)
{
    for (const char *name : {"quadrants.png", "quadrants.jpg"}) {
        SCOPED_TRACE(name);
        // The escape sequence counts rows and columns from 1, the accessors from 0, so 2;3 is cell
        // (1, 2). The cursor ends on the picture's last row, 1 + 3 - 1 = 3, just right of it at
        // column 2 + 4 = 6.
        emulator.feed("\x1B[2J\x1B[2;3H\x1B]1337;File=inline=1;size=324:" + base64(fixture(name)) + "\x07");
        const ImagePlacement *shown = placementAt(1, 2);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->columns, 4);
        EXPECT_EQ(shown->rows, 3);
        EXPECT_EQ(emulator.screen().cursor(), (Point {3, 6}));
        const auto image = emulator.images().image(shown->image);
        ASSERT_NE(image, nullptr);
        // Red at the top left (JPEG only nearly).
        EXPECT_GT((image->pixels.front() >> 16) & 0xFF, 0xE0u);
        EXPECT_LT((image->pixels.front() >> 8) & 0xFF, 0x20u);
    }
    EXPECT_TRUE(recorder.replies.empty());
}

TEST_F(InlineScreen, SizesInCellsAndPartsAndST)
{
    const std::string png = base64(fixture("quadrants.png"));
    emulator.feed("\x1B]1337;File=inline=1;width=2;height=2;preserveAspectRatio=0:" + png + "\x1B\\");
    ASSERT_NE(placementAt(0, 0), nullptr);
    EXPECT_EQ(placementAt(0, 0)->target, (PixelRect {0, 0, 20, 20}));

    // The erase matters to the count below, which would otherwise include the cells of the first
    // picture.
    emulator.feed("\x1B[2J\x1B[H\x1B]1337;MultipartFile=inline=1;width=10\x07");
    // 100 is a multiple of four, so no base64 group is split between two parts.
    for (std::size_t at = 0; at < png.size(); at += 100)
        emulator.feed("\x1B]1337;FilePart=" + png.substr(at, 100) + "\x07");
    EXPECT_EQ(pictureCells(), 0);
    emulator.feed("\x1B]1337;FileEnd\x07");
    ASSERT_NE(placementAt(0, 0), nullptr);
    EXPECT_EQ(placementAt(0, 0)->columns, 10);
    EXPECT_EQ(placementAt(0, 0)->rows, 8);  // 100 x 75 pixels
}

TEST_F(InlineScreen, DownloadsAndStrayPartsShowNothing)
{
    const std::string png = fixture("quadrants.png");
    // The sequences go to one emulator in turn and are checked together, so a picture left by any
    // of them fails the test.
    for (const std::string &sequence : std::vector<std::string> {
             "\x1B]1337;File=name=" + base64("x.png") + ";inline=0:" + base64(png) + "\x07",  // a download
             std::string("\x1B]1337;File=inline=1\x07"),                                         // no data
             "\x1B]1337;FilePart=" + base64(png) + "\x07\x1B]1337;FileEnd\x07",               // parts unasked
         })
        emulator.feed(sequence);
    EXPECT_EQ(pictureCells(), 0);
    EXPECT_EQ(emulator.images().imageCount(), 0u);
    // A cursor still at the origin shows that no notice was printed either.
    EXPECT_EQ(emulator.screen().cursor(), (Point {0, 0}));
    // A PNG header claiming 60000 x 60000 pixels is refused before anything is decoded.
    std::string huge = png;
    // Width and height are big-endian 32-bit numbers at bytes 16 to 23 of a PNG; 0xEA60 is 60000.
    // The explicit length 8 is needed because the literal begins with a zero byte.
    huge.replace(16, 8, std::string("\x00\x00\xEA\x60\x00\x00\xEA\x60", 8));
    EXPECT_TRUE(ImageDecoding::fromEncoded(huge, 1u << 30, ImageDecoding::EncodedFormats::Raster).image.isNull());
}

struct NoticeCase {
    const char *name;
    std::string file;  // what follows "File=inline=1:"
    const char *notice;
};

class InlineNotices : public testing::TestWithParam<NoticeCase> {};

// A picture file that is not shown leaves a line saying so where the picture would be.
TEST_P(InlineNotices, TakeThePlaceOfAPictureNotShown)
{
    // 100 columns hold either notice on one row; the 20 columns of the fixture would not.
    TerminalEmulator emulator({100, 4});
    emulator.feed("\x1B]1337;File=inline=1:" + GetParam().file + "\x07");
    EXPECT_EQ(emulator.images().imageCount(), 0u);
    EXPECT_EQ(emulator.screen().rowText(0), GetParam().notice);
}

const char *const unreadable = "[Picture not shown: the picture is damaged or too large]";
const char *const unsupported = "[Picture not shown: the terminal does not draw this file format]";

// The list is built when gtest registers the tests, so the fixture file is read before any test
// body runs. Sixty bytes keep the PNG signature and header, so the data still counts as a PNG, but
// a damaged one.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineNotices,
    testing::Values(NoticeCase {"truncated", base64(fixture("quadrants.png").substr(0, 60)), unreadable},
                    NoticeCase {"not base64", "%%%%", unreadable},
                    NoticeCase {"svg", base64("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"), unsupported},
                    NoticeCase {"text", base64("just some text"), unsupported}),
    CaseName());

TEST_F(InlineScreen, AFileLargerThanTheUsualStringCapStillArrives)
{
    // A picture whose base64 is past the usual OSC cap (1.4 MB): noise PNG from Qt itself.
    QImage noise(800, 600, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run. The shift drops the generator's low bits,
    // which repeat after short periods, and leaves 24 bits for the three colour channels. Such
    // noise hardly compresses: 800 x 600 x 3 is 1.44 MB, and base64 adds a third.
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    ASSERT_GT(file.toBase64().size(), 1500 * 1024);
    emulator.feed("\x1B]1337;File=inline=1;width=4:" + file.toBase64().toStdString() + "\x07");
    ASSERT_NE(placementAt(0, 0), nullptr);
    // The stored picture keeps its 800 pixels; width=4 affects only how it is drawn.
    EXPECT_EQ(emulator.images().image(placementAt(0, 0)->image)->width, 800);
}

}  // namespace

// The kitty graphics protocol: transmissions in every format and in chunks, placement,
// deletion, queries, the replies and quiet modes, and refused or hostile input.
#include "KittyGraphicsTestSupport.h"

#include "graphics/ImageDecoding.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <fstream>

using namespace terminal;
using namespace terminaltest;

namespace KittyGraphicsTestCases {

using KittyScreen = PictureScreen;

// The exact reply checks rely on take() handing over only what has arrived since the last call. An
// earlier OK still in its result would make the comparison with ok("i=2") fail.
TEST_F(KittyScreen, TransmitsInEveryFormatAndShowsAtTheCursor)
{
    // The length is given because the pixels hold zero bytes. Built from the bare literal, the
    // string would stop at the first zero and keep one byte of six.
    const std::string rgb("\xFF\x00\x00\x00\xFF\x00", 6);
    emulator.feed(apc("a=t,f=24,s=2,v=1,i=1", base64(rgb)));
    EXPECT_EQ(take(), ok("i=1"));
    EXPECT_EQ(pictureCells(), 0);  // transmit alone shows nothing

    // One half-transparent blue pixel. The bytes are compressed first and then put in base64, so
    // the receiver has to undo base64 before it inflates.
    const std::string rgba("\x00\x00\xFF\x80", 4);
    emulator.feed(apc("a=t,f=32,s=1,v=1,o=z,i=2", base64(compressed(rgba))));
    EXPECT_EQ(take(), ok("i=2"));

    // The escape sequence counts rows and columns from 1, while placementAt() and cursor() count
    // from 0. Row 2, column 3 here is therefore looked up as (1, 2). With 4 columns and 3 rows,
    // the cursor's end is row 1 + 3 - 1 = 3 and column 2 + 4 = 6.
    emulator.feed("\x1B[2;3H" + apc("a=T,f=100,i=3", base64(png())));
    EXPECT_EQ(take(), ok("i=3"));
    const ImagePlacement *shown = placementAt(1, 2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->columns, 4);
    EXPECT_EQ(shown->rows, 3);
    const auto image = emulator.images().image(shown->image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels.front(), 0xFFFF0000u);  // the PNG's red corner
    // The cursor ends right of the picture on its last row.
    EXPECT_EQ(emulator.screen().cursor(), (Point {3, 6}));

    // Put the RGB picture scaled to 5 x 2 cells, without moving the cursor.
    emulator.feed("\x1B[5;1H" + apc("a=p,i=1,c=5,r=2,C=1"));
    EXPECT_EQ(take(), ok("i=1"));
    // Looks at the fifth and last column of the picture's top row, so the check fails if the
    // picture is not stretched over all the columns asked for.
    const ImagePlacement *scaled = placementAt(4, 4);
    ASSERT_NE(scaled, nullptr);
    // Cells are 10 x 10 pixels here, so 5 columns by 2 rows give a target of 50 x 20, whatever the
    // picture's own 2 x 1 pixels.
    EXPECT_EQ(scaled->target, (PixelRect {0, 0, 50, 20}));
    EXPECT_EQ(emulator.screen().cursor(), (Point {4, 0}));
}

TEST_F(KittyScreen, ChunksJoinAndTheFirstChunksKeysHold)
{
    const std::string data = base64(png());
    std::string chunks;
    // A step of 64 is a multiple of four base64 characters, so each chunk can be decoded by
    // itself.
    for (std::size_t at = 0; at < data.size(); at += 64) {
        // Uses >= so that data whose length is an exact multiple of 64 still ends with m=0. For
        // 128 characters the chunk at 64 is the last, and no empty one follows.
        const bool last = at + 64 >= data.size();
        // The test for the first chunk comes before the one for the last, so the picture must need
        // more than 64 characters. A shorter one would be sent with m=1 and never be finished.
        // Later chunks carry nothing but m, so format, id and quiet mode have to be remembered
        // from the first.
        const std::string keys = at == 0 ? "a=T,f=100,i=9,q=1,m=1" : (last ? "m=0" : "m=1");
        chunks += apc(keys, data.substr(at, 64));
    }
    emulator.feed(chunks);
    EXPECT_EQ(take(), "");  // q=1 from the first chunk: no OK
    EXPECT_NE(placementAt(0, 0), nullptr);
}

TEST_F(KittyScreen, ChafaOutputShowsInTheCellsItAsksFor)
{
    emulator.feed("\x1B[2;2H");
    emulator.feed(fixture("quadrants.chafa.kitty"));  // RGBA in chunks, c=4, r=1, no id
    // The command names no id, so there is nothing to address a reply to, and even success is
    // silent.
    EXPECT_EQ(take(), "");
    const ImagePlacement *shown = placementAt(1, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->columns, 4);
    EXPECT_EQ(shown->rows, 1);
    EXPECT_EQ(pictureCells(), 4);
}

struct ErrorCase {
    // Also steers the test: a name that contains "query" leaves out the check on the number of
    // stored images, so renaming a case can change what is checked.
    const char *name;
    std::string sequence;
    // The whole expected output, compared exactly. Empty means the terminal must stay silent.
    std::string reply;
};

class KittyErrors : public testing::TestWithParam<ErrorCase> {};

// Each case gets a fresh emulator, so the cursor at the origin and an empty store mean that the
// refused command left no trace. A picture that was shown would have moved the cursor.
TEST_P(KittyErrors, AreRepliedAndChangeNothing)
{
    TerminalEmulator emulator({20, 6});
    terminaltest::Recorder recorder;
    recorder.attach(emulator);
    emulator.feed(GetParam().sequence);
    EXPECT_EQ(recorder.replies, GetParam().reply);
    EXPECT_EQ(emulator.screen().cursor(), (Point {0, 0}));
    if (std::string_view(GetParam().name).find("query") == std::string_view::npos) {
        EXPECT_EQ(emulator.images().imageCount(), 0u);
    }
}

// The sizes decide which error is due. A 2 x 2 picture needs 12 bytes as RGB and 16 as RGBA, but
// gets 3 and 8, hence ENODATA. In the case damaged past the pixels, a 1 x 1 picture needs 3 bytes,
// yet the stream is cut after 8 compressed bytes, so its missing end has to be noticed although
// the pixels could be filled. "AAAA" decodes to three zero bytes, exactly one RGB pixel, so the
// query succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, KittyErrors,
    testing::Values(
        ErrorCase {"file transmission refused", apc("a=T,t=f,i=4", base64("/etc/passwd")),
                   "\x1B_Gi=4;EINVAL:only direct transmission is allowed\x1B\\"},
        ErrorCase {"shared memory refused", apc("a=t,t=s,i=4,f=24,s=1,v=1", base64("/shm")),
                   "\x1B_Gi=4;EINVAL:only direct transmission is allowed\x1B\\"},
        ErrorCase {"temporary file refused", apc("a=q,t=t,i=4", base64("/tmp/x")),
                   "\x1B_Gi=4;EINVAL:only direct transmission is allowed\x1B\\"},
        ErrorCase {"bad base64", apc("a=t,i=5,f=24,s=1,v=1", "!!!!"), "\x1B_Gi=5;EINVAL:payload is not base64\x1B\\"},
        ErrorCase {"bad zlib", apc("a=t,i=5,f=24,s=1,v=1,o=z", base64("not zlib")),
                   "\x1B_Gi=5;EINVAL:zlib data is damaged or too large\x1B\\"},
        ErrorCase {"too little data", apc("a=t,i=5,f=24,s=2,v=2", base64("abc")),
                   "\x1B_Gi=5;ENODATA:insufficient image data\x1B\\"},
        ErrorCase {"too little compressed data", apc("a=t,i=5,f=32,s=2,v=2,o=z", base64(compressed("abcdefgh"))),
                   "\x1B_Gi=5;ENODATA:insufficient image data\x1B\\"},
        ErrorCase {"zlib damaged past the pixels",
                   apc("a=t,i=5,f=24,s=1,v=1,o=z", base64(compressed(std::string(300, 'x')).substr(0, 8))),
                   "\x1B_Gi=5;EINVAL:zlib data is damaged or too large\x1B\\"},
        ErrorCase {"huge declared size", apc("a=t,i=5,f=32,s=99999,v=99999", base64("abcd")),
                   "\x1B_Gi=5;EINVAL:bad image size\x1B\\"},
        ErrorCase {"not a PNG", apc("a=t,i=5,f=100", base64("\x89PNG garbage")),
                   "\x1B_Gi=5;EBADPNG:not a PNG image or too large\x1B\\"},
        ErrorCase {"unknown image", apc("a=p,i=77"), "\x1B_Gi=77;ENOENT:no such image\x1B\\"},
        ErrorCase {"quiet 2 says nothing", apc("a=p,i=77,q=2"), ""},
        ErrorCase {"quiet 1 still reports errors", apc("a=p,i=77,q=1"), "\x1B_Gi=77;ENOENT:no such image\x1B\\"},
        ErrorCase {"no id, no reply", apc("a=p"), ""},
        ErrorCase {"query checks without keeping", apc("a=q,i=31,s=1,v=1,f=24", "AAAA"), ok("i=31")}),
    terminaltest::CaseName());

struct RefusedCase {
    const char *name;
    std::string sequence;
    std::string reply;
    const char *notice;  // the screen's first row
};

class KittyRefusedPictures : public testing::TestWithParam<RefusedCase> {};

// A picture the program asked to show (a=T) and that cannot be: the program hears why, and
// the user sees a notice where the picture would have been.
TEST_P(KittyRefusedPictures, LeaveANoticeWhereTheyWereToShow)
{
    // The width of 100 lets a notice fit on one row. The longest has 64 characters and would wrap
    // on a 20-column screen, where row 0 would hold only its beginning.
    TerminalEmulator emulator({100, 4});
    terminaltest::Recorder recorder;
    recorder.attach(emulator);
    emulator.feed(GetParam().sequence);
    EXPECT_EQ(recorder.replies, GetParam().reply);
    EXPECT_EQ(emulator.images().imageCount(), 0u);
    EXPECT_EQ(emulator.screen().rowText(0), GetParam().notice);
}

// An unsupported format and a damaged PNG give the program the same EBADPNG reply, and only the
// notice tells them apart. The cases with q=2 show that quiet mode silences the reply but not the
// notice. The last case uses a=t, which asks for nothing to be shown, so its row stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, KittyRefusedPictures,
    testing::Values(
        RefusedCase {"an SVG is no PNG",
                     apc("a=T,i=5,f=100", base64("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>")),
                     "\x1B_Gi=5;EBADPNG:not a PNG image or too large\x1B\\",
                     "[Picture not shown: the terminal does not draw this file format]"},
        RefusedCase {"a JPEG is no PNG", apc("a=T,i=5,f=100,q=2", base64(fixture("quadrants.jpg"))), "",
                     "[Picture not shown: the terminal does not draw this file format]"},
        RefusedCase {"a damaged PNG", apc("a=T,i=5,f=100", base64(fixture("quadrants.png").substr(0, 80))),
                     "\x1B_Gi=5;EBADPNG:not a PNG image or too large\x1B\\",
                     "[Picture not shown: the picture is damaged or too large]"},
        RefusedCase {"too little data", apc("a=T,f=24,s=2,v=2,q=2", base64("abc")), "",
                     "[Picture not shown: the picture is damaged or too large]"},
        RefusedCase {"only transmitted: no notice", apc("a=t,i=5,f=100,q=2", base64("<svg/>")), "", ""}),
    terminaltest::CaseName());

TEST_F(KittyScreen, NumbersGetIdsAndPlacementIdsMove)
{
    const std::string pixel = base64(std::string("\x10\x20\x30", 3));
    emulator.feed(apc("a=t,f=24,s=1,v=1,I=5", pixel));
    const std::string reply = take();
    // Only the start is compared, because the terminal picks the id for a picture sent with a
    // number. The number must come back beside it, so that the program can match the two.
    EXPECT_TRUE(reply.starts_with("\x1B_Gi=")) << reply;
    EXPECT_NE(reply.find(",I=5;OK"), std::string::npos) << reply;
    emulator.feed(apc("a=p,I=5,p=7"));
    EXPECT_EQ(pictureCells(), 1);
    // The same picture and the same placement id 7 at another cell. The count of one cell and the
    // empty origin together show that the first placement went away.
    emulator.feed("\x1B[4;4H" + apc("a=p,I=5,p=7"));
    EXPECT_EQ(pictureCells(), 1);  // moved, not copied
    EXPECT_NE(placementAt(3, 3), nullptr);
    EXPECT_EQ(placementAt(0, 0), nullptr);
}

struct DeleteCase {
    const char *name;
    const char *keys;
    int cellsLeft;
    // True if both images are still stored, since the test compares the image count with 2. False
    // says that the count changed, not which image went.
    bool firstImageKept;
};

class KittyDeletes : public testing::TestWithParam<DeleteCase> {};

// Two 2x2-cell pictures: image 1 at the top left, image 2 at row 3, column 5 (z=3). The
// cursor ends at row 5, column 0.
TEST_P(KittyDeletes, TakeAwayWhatTheyName)
{
    TerminalEmulator emulator({20, 6});
    // With cells of 10 x 10 pixels, each 20 x 20 picture covers 2 x 2 cells. The expected counts
    // below depend on this.
    emulator.setCellPixelSize(10, 10);
    const std::string square = base64(std::string(20 * 20 * 3, '\x7F'));
    emulator.feed(apc("a=T,f=24,s=20,v=20,i=1,q=2", square));
    // Counted from 0, the second picture covers rows 2 and 3 and columns 5 and 6. The cursor is
    // then moved to row 5, column 0, away from both pictures, so that deleting at the cursor finds
    // nothing.
    emulator.feed("\x1B[3;6H" + apc("a=T,f=24,s=20,v=20,i=2,z=3,q=2", square) + "\x1B[6;1H");
    int before = 0;
    emulator.screen().forEachImageCell([&](const ImageFragment &, int, int) { ++before; });
    // Two pictures of four cells each. Without this check, a picture that was never shown could
    // pass for a deleted one.
    ASSERT_EQ(before, 8);
    emulator.feed(apc(GetParam().keys));
    int after = 0;
    emulator.screen().forEachImageCell([&](const ImageFragment &, int, int) { ++after; });
    EXPECT_EQ(after, GetParam().cellsLeft);
    const bool kept = emulator.images().imageCount() == 2;
    EXPECT_EQ(kept, GetParam().firstImageKept);
}

// A small letter takes away placements and keeps the images, while a capital frees the images too.
// Touching one cell of a picture removes all of it, hence 4 cells left and not 7 or 6. Cells are
// named from 1: x=7,y=4 is column 6, row 3 counted from 0, the bottom right cell of image 2. With
// d=R, x and y are not a cell but the first and last id.
INSTANTIATE_TEST_SUITE_P(Cases, KittyDeletes,
                         testing::Values(DeleteCase {"all visible", "a=d", 0, true},
                                         DeleteCase {"all visible and free", "a=d,d=A", 0, false},
                                         DeleteCase {"by id", "a=d,d=i,i=1", 4, true},
                                         DeleteCase {"by id and free", "a=d,d=I,i=1", 4, false},
                                         DeleteCase {"at a cell", "a=d,d=p,x=7,y=4", 4, true},
                                         DeleteCase {"in a column", "a=d,d=x,x=1", 4, true},
                                         DeleteCase {"in a row", "a=d,d=y,y=3", 4, true},
                                         DeleteCase {"by z-index", "a=d,d=z,z=3", 4, true},
                                         DeleteCase {"id range and free", "a=d,d=R,x=1,y=2", 0, false},
                                         DeleteCase {"at the cursor, nothing there", "a=d,d=c", 8, true}),
                         terminaltest::CaseName());

TEST_F(KittyScreen, AResetForgetsKittyPictures)
{
    emulator.feed(apc("a=T,f=24,s=1,v=1,i=1,q=2", base64(std::string("\x10\x20\x30", 3))));
    // The literal is split because c is a hexadecimal digit: written as one, the escape would
    // swallow it and no longer be ESC followed by c.
    emulator.feed("\x1B" "c");
    EXPECT_EQ(pictureCells(), 0);
    EXPECT_EQ(emulator.images().imageCount(), 0u);
    emulator.feed(apc("a=p,i=1"));
    EXPECT_NE(take().find("ENOENT"), std::string::npos);
}

TEST_F(KittyScreen, AFloodOfPicturesStaysWithinTheCacheLimit)
{
    // Each picture takes 64 x 64 x 4 bytes = 16 KiB, so 256 of them fill the limit. The 3000 sent
    // would need about 47 MiB, and older ones have to give way.
    emulator.setImageCacheLimit(4u * 1024 * 1024);
    const std::string square = base64(std::string(64 * 64 * 4, '\x40'));
    std::string flood;
    for (int i = 1; i <= 3000; ++i)
        flood += apc("a=T,f=32,s=64,v=64,q=2,i=" + std::to_string(i), square);
    emulator.feed(flood);
    EXPECT_LE(emulator.images().usedBytes(), 4u * 1024 * 1024);
    // A picture larger than the whole cache is refused, and a chunked one is cut off early.
    emulator.feed(apc("a=t,f=32,s=2000,v=2000,i=1", "AAAA"));
    // The declared size alone, 2000 x 2000 x 4 = 16,000,000 bytes, is over the limit of 4,194,304,
    // so the refusal does not wait for the data.
    EXPECT_NE(take().find("EINVAL:bad image size"), std::string::npos);
    // The declared 4,000,000 bytes fit the limit, so this transfer is accepted at first. Each 4096
    // characters decode to 3072 bytes, and the 2001 full chunks carry over 6 million, more than
    // was declared and more than the cache holds.
    std::string chunks = apc("a=t,f=32,s=1000,v=1000,i=2,m=1", std::string(4096, 'A'));
    for (int i = 0; i < 2000; ++i)
        chunks += apc("m=1", std::string(4096, 'A'));
    emulator.feed(chunks + apc("m=0", "AAAA"));
    // Comparing the whole output shows that the transfer gets a single error, and that the chunks
    // after the cut are not each answered or taken for new commands.
    EXPECT_EQ(take(), "\x1B_Gi=2;EFBIG:image too large\x1B\\");
    // One pixel stretched over 99999 rows covers at most the rows a placement may.
    const std::uint64_t before = emulator.screen().linesScrolledOff();
    emulator.feed(apc("a=T,f=24,s=1,v=1,i=3,q=2,c=20,r=99999", base64(std::string("\x10\x20\x30", 3))));
    EXPECT_LE(emulator.screen().linesScrolledOff() - before, std::uint64_t(TerminalScreen::maxImageRows));
    // The lower bound shows that the picture was cut to a tall placement and not simply refused,
    // which would satisfy the upper bound as well.
    EXPECT_GT(emulator.screen().linesScrolledOff() - before, 100u);
}

// The process's peak resident memory so far.
long peakResidentKiB()
{
    // The peak never falls during the process's life, so the difference between two calls counts
    // only memory beyond the earlier peak. Linux gives the value in KiB.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak resident memory of the process since the last resetPeakResident(), or -1 where the
// system does not tell.
long peakResidentSinceResetKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

// Writing 5 to this file makes Linux set the peak back to the memory resident now. The result is
// false where the file cannot be opened, as on systems without it.
bool resetPeakResident() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }

struct LargePictureCase {
    const char *name;
    int format;
    std::string pixel;      // as sent
    // Kept as alpha, red, green, blue from the top byte down, while the data is sent red first.
    // The bytes 10 20 30 40 become 0x40102030, and RGB data gets an alpha of FF.
    std::uint32_t shown;  // as kept
};

class KittyLargePictures : public testing::TestWithParam<LargePictureCase> {};

// A large compressed picture costs its pixels once: it is inflated straight into them, not
// into a growing buffer that is then converted into a second one.
TEST_P(KittyLargePictures, AreDecodedWithinTheirOwnSize)
{
    // Must agree with s=2000 and v=2000 in the command below, which are written out as text.
    constexpr int side = 2000;
    constexpr long pixelKiB = long(side) * side * 4 / 1024;
    TerminalEmulator emulator({20, 6});
    terminaltest::Recorder recorder;
    recorder.attach(emulator);
    std::string pixels;
    for (int i = 0; i < side * side; ++i)
        pixels += GetParam().pixel;
    // The extra bytes follow the end of the zlib stream. They must be ignored, since the reply
    // expected is OK.
    const std::string command = apc("a=t,i=7,o=z,s=2000,v=2000,f=" + std::to_string(GetParam().format),
                                    base64(compressed(pixels) + "trailing bytes"));
    pixels = {};
    // The reset has to come after the command is built. Building it takes several large buffers,
    // and their peak would otherwise hide what decoding adds.
    if (!resetPeakResident() || peakResidentSinceResetKiB() < 0)
        GTEST_SKIP() << "the system does not reset the peak resident memory";
    const long before = peakResidentSinceResetKiB();
    emulator.feed(command);
    const long grown = peakResidentSinceResetKiB() - before;
    EXPECT_EQ(recorder.replies, ok("i=7"));
    // The store numbers its pictures itself, from 1, so the first one is found under 1 although
    // the program called it 7.
    const auto image = emulator.images().image(1);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixels.size(), std::size_t(side) * side);
    EXPECT_EQ(image->pixels.front(), GetParam().shown);
    EXPECT_EQ(image->pixels.back(), GetParam().shown);
    EXPECT_EQ(std::count(image->pixels.begin(), image->pixels.end(), GetParam().shown), side * side);
    // The pixels take 15,625 KiB, so the bound is 23,437 KiB. A second full buffer would exceed it
    // in both formats: 31,250 KiB in total for RGBA, and about 27,343 KiB for RGB, whose raw data
    // is three quarters as large.
    EXPECT_LT(grown, pixelKiB * 3 / 2) << "the pixels take " << pixelKiB << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KittyLargePictures,
    testing::Values(LargePictureCase {"rgba", 32, std::string("\x10\x20\x30\x40", 4), 0x40102030u},
                    LargePictureCase {"rgb", 24, std::string("\x10\x20\x30", 3), 0xFF102030u}),
    terminaltest::CaseName());

// A PNG whose chunk declares more bytes than the data holds is refused before it is read: the
// image reader allocates and fills the declared length first (1.5 GiB here, from 80 bytes).
TEST(ImageDecodingBounds, APngChunkLongerThanItsDataIsRefusedBeforeItIsRead)
{
    constexpr auto png = ImageDecoding::EncodedFormats::Png;
    // Two by two red pixels.
    const std::string whole(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08"
        "\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x84"
        "\x19\x60\x0c\x00\x47\xca\x07\xf9\x67\x59\x6e\xb7\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        74);
    // Shows that the intact bytes decode under the same limit, so the null image further down is
    // due to the added chunk and not to the data before it.
    ASSERT_EQ(ImageDecoding::fromEncoded(whole, 1 << 20, png).image.width, 2);
    // Everything before IEND, then a text chunk that says it is 1.5 GiB long and ends at once.
    const std::string lying = whole.substr(0, whole.size() - 12) + std::string("\x60\x00\x00\x00tEXt", 8) + "date:";
    // Taken after the intact picture was decoded, so memory the decoder needs on first use is
    // already part of the baseline.
    const long before = peakResidentKiB();
    EXPECT_TRUE(ImageDecoding::fromEncoded(lying, 1 << 20, png).image.isNull());
    // The bound is 256 MiB in KiB, roomy for ordinary allocations but far below the 1.5 GiB that
    // filling the declared length would take.
    EXPECT_LT(peakResidentKiB() - before, 256 * 1024);
    // Bytes after the end of the picture are not read.
    EXPECT_EQ(ImageDecoding::fromEncoded(whole + std::string("\xff\xff\xff\xff", 4), 1 << 20, png).image.width, 2);
}

}  // namespace KittyGraphicsTestCases

namespace KittyGraphicsTestCases {

struct LayerCase {
    const char *name;
    int z;
    const char *after;  // what the program does once the picture is shown
    // Counts cells over all placements, so it can exceed the picture's own four when the commands
    // place it again.
    int cellsLeft;      // of the 2 x 2 picture at the top left
};

class KittyLayers : public testing::TestWithParam<LayerCase> {};

// Pictures below z 0 lie under the text: text printed or erased over them leaves them; a
// screen or line clear takes them with the rows. Pictures at 0 and above are cells that text
// replaces.
TEST_P(KittyLayers, TextOverPicturesLeavesThoseUnderIt)
{
    TerminalEmulator emulator({20, 6}, 100);
    emulator.setCellPixelSize(10, 10);
    const std::string square = base64(std::string(20 * 20 * 3, '\x7F'));
    // C=1 leaves the cursor at the top left, so the text and erasures that follow land on the
    // picture itself and not beside it.
    emulator.feed(apc("a=T,f=24,s=20,v=20,i=1,q=2,C=1,z=" + std::to_string(GetParam().z), square));
    emulator.feed(GetParam().after);
    int cells = 0;
    emulator.screen().forEachImageCell([&](const ImageFragment &fragment, int, int) {
        // The fragment's row and column are places within the picture, not on the screen. They
        // stay below 2 even for the placement that ends up on screen row 2.
        EXPECT_LT(fragment.row, 2);
        EXPECT_LT(fragment.column, 2);
        ++cells;
    });
    EXPECT_EQ(cells, GetParam().cellsLeft);
}

// At z 0, "ab" and "c" replace three of the four cells and leave 1, and erasing the first line
// takes its two cells and leaves 2. The moved placement gives 8: four cells of the original, which
// has no placement id, and four of placement 3 at its new place. Had it been copied there would be
// 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, KittyLayers,
    testing::Values(LayerCase {"under text, text printed over", -1, "ab\r\nc\xC3\xA9", 4},
                    LayerCase {"under text, erased to the end of line", -1, "\x1B[K\x1B[X", 4},
                    LayerCase {"under text and backgrounds, text over", ImagePlacement::underBackgrounds - 1,
                               "\x1B[41mab", 4},
                    LayerCase {"under text, screen cleared", -1, "\x1B[2J", 0},
                    LayerCase {"under text, deleted by its z", -1, "\x1B_Ga=d,d=z,z=-1\x1B\\", 0},
                    LayerCase {"under text, deleted at a cell", -1, "\x1B_Ga=d,d=p,x=2,y=2\x1B\\", 0},
                    LayerCase {"under text, a numbered placement moved", -1,
                               "\x1B_Ga=p,i=1,p=3,z=-1,C=1\x1B\\\x1B[3;1H\x1B_Ga=p,i=1,p=3,z=-1,C=1\x1B\\", 8},
                    LayerCase {"cells, text printed over", 0, "ab\r\nc", 1},
                    LayerCase {"cells, erased", 0, "\x1B[K", 2}),
    terminaltest::CaseName());

TEST(KittyLayerBounds, PicturesPiledUnderOneRowStayBounded)
{
    TerminalEmulator emulator({20, 6}, 100);
    emulator.setCellPixelSize(10, 10);
    emulator.feed(apc("a=t,f=24,s=1,v=1,i=1,q=2", base64("\x01\x02\x03")));
    std::string flood;
    // Without a placement id each command adds a placement, and C=1 keeps them all on the same
    // cell, so everything piles up in row 0. The picture is sent only once, so the limit on image
    // bytes does not hold this back.
    for (int i = 0; i < 100000; ++i)
        flood += apc("a=p,i=1,q=2,C=1,z=-2");
    emulator.feed(flood);
    // Two limits are needed: one for what a single row carries under its text, the other for the
    // placements the store keeps over all rows.
    EXPECT_LE(emulator.screen().row(0).underlay.size(), Row::maxUnderlay);
    EXPECT_LE(emulator.images().placementCount(), ImageStore::maxPlacements);
}

}  // namespace KittyGraphicsTestCases

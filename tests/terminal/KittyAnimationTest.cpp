// Animation frames of kitty pictures: frames drawn from data (new, from a base frame or a
// background colour, edited in place, blended or replaced), frames composed from others, the
// replies, the bounds on frames and their pixels, and the animation clock the view drives.
#include "KittyGraphicsTestSupport.h"

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminaltest;

namespace KittyAnimationTestCases {

std::string pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return base64(std::string {char(r), char(g), char(b), char(a)});
}

struct FrameCase {
    const char *name;
    std::string commands;
    std::string reply;
    int frames;
    int frame;  // the frame whose two pixels are checked
    std::uint32_t left;
    std::uint32_t right;
};

class KittyFrames : public testing::TestWithParam<FrameCase> {};

// Picture 1 is two opaque red pixels side by side.
TEST_P(KittyFrames, DrawTheirDataIntoTheFrameTheyName)
{
    TerminalEmulator emulator({20, 6});
    Recorder recorder;
    recorder.attach(emulator);
    emulator.feed(apc("a=t,f=32,s=2,v=1,i=1,q=2", base64(std::string("\xFF\x00\x00\xFF\xFF\x00\x00\xFF", 8))));
    emulator.feed(GetParam().commands);
    EXPECT_EQ(recorder.replies, GetParam().reply);
    const std::uint32_t stored = 1;  // the store's first picture
    ASSERT_EQ(emulator.images().frameCount(stored), GetParam().frames);
    const auto frame = emulator.images().frame(stored, GetParam().frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pixels[0], GetParam().left);
    EXPECT_EQ(frame->pixels[1], GetParam().right);
}

const std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;

INSTANTIATE_TEST_SUITE_P(
    Cases, KittyFrames,
    testing::Values(
        FrameCase {"a new frame on a background colour", apc("a=f,i=1,f=32,s=1,v=1,x=1,Y=65535", pixel(0, 255, 0, 255)),
                   ok("i=1"), 2, 2, blue, green},
        FrameCase {"a new frame on a copy of a base frame", apc("a=f,i=1,c=1,f=24,s=1,v=1", base64(std::string("\x00\xFF\x00", 3))),
                   ok("i=1"), 2, 2, green, red},
        FrameCase {"a new frame with no background is clear", apc("a=f,i=1,f=32,s=1,v=1,q=1", pixel(0, 0, 255, 255)),
                   "", 2, 2, blue, 0},
        FrameCase {"frame 1 edited, replacing", apc("a=f,i=1,r=1,X=1,f=32,s=1,v=1", pixel(0, 0, 0, 0)), ok("i=1"), 1,
                   1, 0, red},
        FrameCase {"frame 1 edited, blending", apc("a=f,i=1,r=1,x=1,f=32,s=1,v=1", pixel(0, 0, 255, 128)), ok("i=1"),
                   1, 1, red, 0xFF7F0080},
        FrameCase {"sent in chunks", apc("a=f,i=1,c=1,f=24,s=1,v=1,m=1", base64(std::string("\x00\xFF", 2)))
                                      + apc("m=0", base64(std::string(1, '\x00'))),
                   ok("i=1"), 2, 2, green, red},
        FrameCase {"data past the frame's edge is cut",
                   apc("a=f,i=1,r=1,x=1,f=24,s=2,v=2", base64(std::string(12, '\x00'))), ok("i=1"), 1, 1, red,
                   0xFF000000},
        FrameCase {"composed: a rectangle of frame 1 onto frame 2",
                   apc("a=f,i=1,f=24,s=2,v=1,q=2", base64(std::string("\x00\xFF\x00\x00\x00\xFF", 6)))
                       + apc("a=c,i=1,r=2,c=1,w=1,h=1,X=0,Y=0,x=1,y=0,C=1"),
                   ok("i=1"), 2, 2, green, red},
        FrameCase {"composed out of bounds", apc("a=c,i=1,r=1,c=1,w=2,h=1,x=1"),
                   "\x1B_Gi=1;EINVAL:the rectangle is out of bounds\x1B\\", 1, 1, red, red},
        FrameCase {"a frame that is not there", apc("a=f,i=1,r=2,f=24,s=1,v=1", base64(std::string("\x00\xFF\x00", 3))),
                   "\x1B_Gi=1;ENOENT:no such frame\x1B\\", 1, 1, red, red},
        FrameCase {"a huge frame number", apc("a=f,i=1,c=4000000000,f=24,s=1,v=1", base64(std::string("\x00\xFF\x00", 3))),
                   "\x1B_Gi=1;ENOENT:no such frame\x1B\\", 1, 1, red, red},
        FrameCase {"composing from a frame that is not there", apc("a=c,i=1,r=1,c=7"),
                   "\x1B_Gi=1;ENOENT:no such frame\x1B\\", 1, 1, red, red},
        FrameCase {"another picture's id", apc("a=f,i=2,f=24,s=1,v=1", base64(std::string("\x00\xFF\x00", 3))) + apc("a=a,i=2,s=3"),
                   "\x1B_Gi=2;ENOENT:no such image\x1B\\\x1B_Gi=2;ENOENT:no such image\x1B\\", 1, 1, red, red},
        FrameCase {"animation control", apc("a=a,i=1,s=3,v=2"), ok("i=1"), 1, 1, red, red},
        FrameCase {"a gap for a frame that is not there", apc("a=a,i=1,r=3,z=100"),
                   "\x1B_Gi=1;ENOENT:no such frame\x1B\\", 1, 1, red, red}),
    terminaltest::CaseName());

TEST(KittyFrameBounds, FramesCountAgainstTheCacheAndAreBoundedInNumber)
{
    TerminalEmulator emulator({20, 6});
    Recorder recorder;
    recorder.attach(emulator);
    emulator.setImageCacheLimit(1024 * 1024);
    // Another picture (300 x 300, 352 KiB), then a 256 x 256 one (256 KiB a frame) given frames
    // until the cache is full: the third frame needs the other picture's room, the fourth
    // cannot fit at all.
    emulator.feed(apc("a=t,f=32,s=300,v=300,i=7,q=2,o=z", base64(compressed(std::string(300 * 300 * 4, '\x10')))));
    emulator.feed(apc("a=t,f=32,s=256,v=256,i=1,q=2,o=z", base64(compressed(std::string(256 * 256 * 4, '\x20')))));
    for (int i = 0; i < 10; ++i)
        emulator.feed(apc("a=f,i=1,c=1,q=1"));
    EXPECT_LE(emulator.images().usedBytes(), 1024u * 1024);
    EXPECT_NE(recorder.replies.find("EFBIG"), std::string::npos);
    // The animated picture made room by evicting the other one, never itself.
    const auto kept = emulator.images().frame(2, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(emulator.images().frameCount(2), 3);
    EXPECT_EQ(emulator.images().image(1), nullptr);

    // A one-pixel picture asked for thousands of frames keeps at most maxFrames.
    recorder.replies.clear();
    emulator.feed(apc("a=t,f=24,s=1,v=1,i=3,q=2", base64("\x01\x02\x03")));
    std::string flood;
    for (int i = 0; i < 3000; ++i)
        flood += apc("a=f,i=3,c=1,q=1");
    emulator.feed(flood);
    EXPECT_EQ(emulator.images().frameCount(3), ImageStore::maxFrames);
    EXPECT_NE(recorder.replies.find("EFBIG"), std::string::npos);
}

// Frames edited in place: a frame is not copied for a rectangle drawn onto it (a holder of
// the frame as it was, such as a paint in progress, keeps it as it was), only the rectangle
// changes, and a composition larger than a feed may do at once is drawn in steps behind the
// stream, in the order they came.
TEST(KittyFrameEdits, TouchOnlyTheRectangleTheyName)
{
    TerminalEmulator emulator({20, 6});
    Recorder recorder;
    recorder.attach(emulator);
    constexpr int side = 1500;
    const std::string white(std::size_t(side) * side * 4, '\xFF');
    emulator.feed(apc("a=t,f=32,s=1500,v=1500,i=1,q=2,o=z", base64(compressed(white))));
    emulator.feed(apc("a=f,i=1,c=1,q=2"));  // frame 2: a copy of frame 1
    ASSERT_EQ(emulator.images().frameCount(1), 2);
    const TerminalImage *frame2 = emulator.images().frame(1, 2).get();
    std::shared_ptr<const TerminalImage> held = emulator.images().frame(1, 1);

    // A red pixel drawn into frame 2, then composed from frame 2 onto frame 1 at (10, 20).
    emulator.feed(apc("a=f,i=1,r=2,x=3,y=4,f=32,s=1,v=1,X=1,q=2", pixel(255, 0, 0, 255)));
    emulator.feed(apc("a=c,i=1,r=1,c=2,X=3,Y=4,x=10,y=20,w=1,h=1,C=1"));
    EXPECT_EQ(recorder.replies, ok("i=1"));
    EXPECT_EQ(emulator.images().frame(1, 2).get(), frame2);  // edited where it is
    const auto at = [](const TerminalImage &image, int x, int y) { return image.pixels[std::size_t(y) * side + x]; };
    EXPECT_EQ(at(*frame2, 3, 4), red);
    EXPECT_EQ(at(*frame2, 4, 4), 0xFFFFFFFFu);
    const auto frame1 = emulator.images().frame(1, 1);
    EXPECT_EQ(at(*frame1, 10, 20), red);
    EXPECT_EQ(at(*frame1, 11, 20), 0xFFFFFFFFu);
    EXPECT_EQ(at(*held, 10, 20), 0xFFFFFFFFu);  // the holder's frame stayed as it was

    // All of the frame but its last row composed from another frame: more than a feed does at
    // once, so it is drawn in several bounded steps behind the stream, whose text after it is
    // taken and shown first.
    const auto drawSteps = [&] {
        int steps = 0;
        while (emulator.hasPictureWork() && steps < 100000) {
            emulator.continuePictureWork();
            ++steps;
        }
        return steps;
    };
    const std::string whole = apc("a=c,i=1,r=2,c=1,h=1499,C=1,q=2") + "after";
    EXPECT_EQ(emulator.feedUntilPictureWork(whole), whole.size());
    EXPECT_EQ(emulator.screen().rowText(0), "after");
    ASSERT_TRUE(emulator.hasPictureWork());
    EXPECT_FALSE(emulator.pictureWorkHoldsOutput());
    EXPECT_FALSE(emulator.takePictureDecoding());

    // A frame composed onto itself is drawn behind the stream too, reading the frame as the
    // compositions queued before it leave it.
    const std::string itself = apc("a=c,i=1,r=2,c=2,h=700,y=750,C=1,q=2") + "again";
    EXPECT_EQ(emulator.feedUntilPictureWork(itself), itself.size());
    EXPECT_EQ(emulator.screen().rowText(0), "afteragain");
    EXPECT_FALSE(emulator.pictureWorkHoldsOutput());
    EXPECT_GT(drawSteps(), 2);
    EXPECT_EQ(at(*emulator.images().frame(1, 2), 10, 20), red);
    EXPECT_EQ(at(*emulator.images().frame(1, 2), 10, 770), red);
}

// A whole frame composed onto another, replacing it, is the same picture: the two frames then
// change apart, each only by its own edits, and a holder of the frame as it was keeps it.
TEST(KittyFrameEdits, AWholeFrameReplacedChangesApartFromItsSource)
{
    TerminalEmulator emulator({20, 6});
    Recorder recorder;
    recorder.attach(emulator);
    constexpr int side = 1000;
    emulator.feed(apc("a=t,f=32,s=1000,v=1000,i=1,q=2,o=z", base64(compressed(std::string(side * side * 4, '\xFF')))));
    emulator.feed(apc("a=f,i=1,c=1,q=2") + apc("a=f,i=1,r=2,x=5,y=6,f=32,s=1,v=1,X=1,q=2", pixel(255, 0, 0, 255)));
    const auto at = [&](int frame, int x, int y) {
        return emulator.images().frame(1, frame)->pixels[std::size_t(y) * side + std::size_t(x)];
    };
    ASSERT_EQ(at(2, 5, 6), red);
    std::shared_ptr<const TerminalImage> held = emulator.images().frame(1, 1);

    emulator.feed(apc("a=c,i=1,r=1,c=2,C=1"));
    EXPECT_EQ(recorder.replies, ok("i=1"));
    EXPECT_EQ(at(1, 5, 6), red);
    EXPECT_EQ(held->pixels[6 * side + 5], 0xFFFFFFFFu);

    // Drawn into frame 1, then into frame 2: neither edit shows in the other frame.
    emulator.feed(apc("a=f,i=1,r=1,x=7,y=8,f=32,s=1,v=1,X=1,q=2", pixel(0, 0, 255, 255)));
    emulator.feed(apc("a=f,i=1,r=2,x=5,y=6,f=32,s=1,v=1,X=1,q=2", pixel(0, 255, 0, 255)));
    EXPECT_EQ(at(1, 7, 8), blue);
    EXPECT_EQ(at(2, 7, 8), 0xFFFFFFFFu);
    EXPECT_EQ(at(1, 5, 6), red);
    EXPECT_EQ(at(2, 5, 6), green);
    // Blended whole frames are drawn pixel by pixel as before.
    emulator.feed(apc("a=c,i=1,r=2,c=1,q=2"));
    EXPECT_EQ(at(2, 7, 8), blue);
    EXPECT_EQ(at(2, 5, 6), red);
    EXPECT_EQ(at(1, 5, 6), red);
}

struct DeleteCase {
    const char *name;
    std::string commands;
    int frames;                        // frames left (0: the picture is gone)
    std::vector<std::uint32_t> firsts;  // the left pixel of each frame left
    int shown;                          // the frame on show
};

class KittyFrameDeletion : public testing::TestWithParam<DeleteCase> {};

// Picture 1 with three frames, red, green and blue, the second on show.
TEST_P(KittyFrameDeletion, DeletesTheFramesNamed)
{
    TerminalEmulator emulator({20, 6});
    emulator.feed(apc("a=T,f=32,s=2,v=1,i=1,q=2", base64(std::string("\xFF\x00\x00\xFF\xFF\x00\x00\xFF", 8))));
    emulator.feed(apc("a=f,i=1,f=32,s=2,v=1,q=2", base64(std::string("\x00\xFF\x00\xFF\x00\xFF\x00\xFF", 8))));
    emulator.feed(apc("a=f,i=1,f=32,s=2,v=1,q=2", base64(std::string("\x00\x00\xFF\xFF\x00\x00\xFF\xFF", 8))));
    emulator.feed(apc("a=a,i=1,c=2,q=2"));
    emulator.feed(GetParam().commands);
    const std::uint32_t stored = 1;
    ASSERT_EQ(emulator.images().frameCount(stored), GetParam().frames);
    if (GetParam().frames == 0) {
        EXPECT_EQ(emulator.images().placementCount(), 0u);
        return;
    }
    for (int n = 1; n <= GetParam().frames; ++n)
        EXPECT_EQ(emulator.images().frame(stored, n)->pixels[0], GetParam().firsts[std::size_t(n - 1)]) << n;
    EXPECT_EQ(emulator.images().image(stored), emulator.images().frame(stored, GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KittyFrameDeletion,
    testing::Values(DeleteCase {"the last frame", apc("a=d,d=f,i=1,r=3"), 2, {red, green}, 2},
                    DeleteCase {"the frame on show: the next shows", apc("a=d,d=f,i=1,r=2"), 2, {red, blue}, 2},
                    DeleteCase {"the first: the next is the first", apc("a=d,d=F,i=1,r=1"), 2, {green, blue}, 1},
                    DeleteCase {"every frame after the first", apc("a=d,d=f,i=1"), 1, {red}, 1},
                    DeleteCase {"by number", apc("a=t,f=24,s=1,v=1,I=9,q=2", base64("\x01\x02\x03")) + apc("a=d,d=f,I=9"), 3,
                                {red, green, blue}, 2},
                    DeleteCase {"a frame that is not there", apc("a=d,d=f,i=1,r=4"), 3, {red, green, blue}, 2},
                    DeleteCase {"the only frame stays with f", apc("a=d,d=f,i=1") + apc("a=d,d=f,i=1,r=1"), 1, {red}, 1},
                    DeleteCase {"the only frame goes with F, and the picture", apc("a=d,d=f,i=1") + apc("a=d,d=F,i=1,r=1"),
                                0, {}, 0}),
    terminaltest::CaseName());

struct ClockStep {
    std::int64_t at;
    int frame;  // the frame on show after the clock's look at `at`
};

struct ClockCase {
    const char *name;
    std::string control;
    std::vector<ClockStep> steps;
};

class KittyAnimationClock : public testing::TestWithParam<ClockCase> {};

// Frames 1, 2 (gapless), 3 and 4 with gaps of 100, -1, 50 and 100 milliseconds. The clock is
// the caller's: the view passes its own time.
TEST_P(KittyAnimationClock, ShowsTheFramesDueAtEachLook)
{
    TerminalEmulator emulator({20, 6});
    emulator.feed(apc("a=t,f=24,s=1,v=1,i=1,q=2", base64("\x01\x02\x03")));
    emulator.feed(apc("a=a,i=1,r=1,z=100,q=2") + apc("a=f,i=1,c=1,z=-1,q=2") + apc("a=f,i=1,c=1,z=50,q=2")
                  + apc("a=f,i=1,c=1,z=100,q=2"));
    emulator.feed(GetParam().control);
    ImageStore &images = emulator.images();
    ASSERT_EQ(images.frameCount(1), 4);
    for (const ClockStep &step : GetParam().steps) {
        images.advanceAnimations(step.at);
        int shown = 0;
        for (int n = 1; n <= 4; ++n)
            if (images.image(1) == images.frame(1, n))
                shown = n;
        EXPECT_EQ(shown, step.frame) << "at " << step.at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KittyAnimationClock,
    testing::Values(
        ClockCase {"stopped stays", "", {{0, 1}, {1000, 1}}},
        ClockCase {"running loops and passes gapless frames",
                   apc("a=a,i=1,s=3"),
                   {{0, 1}, {99, 1}, {100, 3}, {149, 3}, {150, 4}, {250, 1}, {350, 3}}},
        ClockCase {"a late look moves one frame only", apc("a=a,i=1,s=3"), {{0, 1}, {5000, 3}, {5010, 3}, {5050, 4}}},
        ClockCase {"loading waits at the last frame", apc("a=a,i=1,s=2"), {{0, 1}, {100, 3}, {150, 4}, {250, 4}, {900, 4}}},
        ClockCase {"two loops go round once more and stop", apc("a=a,i=1,s=3,v=2"),
                   {{0, 1}, {100, 3}, {150, 4}, {250, 1}, {350, 3}, {400, 4}, {500, 4}, {900, 4}}},
        ClockCase {"a frame chosen to show", apc("a=a,i=1,c=4"), {{0, 4}, {1000, 4}}},
        ClockCase {"stopped again", apc("a=a,i=1,s=3") + apc("a=a,i=1,s=1"), {{0, 1}, {1000, 1}}}),
    terminaltest::CaseName());

struct FloodCase {
    const char *name;
    std::vector<std::string> commands;
    bool flows;    // the text after the commands is taken while their drawing still waits
    int maxSteps;  // steps of drawing they may take once taken (0: any)
    // Where the frames come out as each drawn in turn (empty: all of them). Compositions shed
    // in a flood leave the rest as it was; the last one is always drawn.
    PixelRect compared {};
};

class KittyCompositionFloods : public testing::TestWithParam<FloodCase> {};

std::string repeated(const std::vector<std::string> &commands, int times)
{
    std::string joined;
    for (const std::string &command : commands)
        joined += command;
    std::string stream;
    for (int i = 0; i < times; ++i)
        stream += joined;
    return stream;
}

// Picture 1, 300 x 300, with three frames: opaque dark grey, translucent red and opaque blue.
// Compositions drawn behind the stream come out as each drawn in turn does (blends gathered
// into one within rounding), the stream goes on while they wait unless a command reads what
// they draw, the same composition again costs no more drawing however often it comes, and
// one drawn over a composition not drawn yet takes its place.
TEST_P(KittyCompositionFloods, EndAsEachDrawnInTurnWithoutDrawingEach)
{
    constexpr int side = 300;
    const auto frames = [&](TerminalEmulator &emulator) {
        const auto frame = [](std::uint32_t rgba) {
            std::string pixels;
            for (int i = 0; i < side * side; ++i)
                pixels += std::string {char(rgba >> 24), char(rgba >> 16), char(rgba >> 8), char(rgba)};
            return base64(compressed(pixels));
        };
        emulator.feed(apc("a=t,f=32,s=300,v=300,i=1,q=2,o=z", frame(0x202020FF)));
        emulator.feed(apc("a=f,i=1,f=32,s=300,v=300,q=2,o=z", frame(0xFF000040)));
        emulator.feed(apc("a=f,i=1,f=32,s=300,v=300,q=2,o=z", frame(0x0000FFFF)));
    };
    TerminalEmulator emulator({40, 6});
    TerminalEmulator eachInTurn({40, 6});
    frames(emulator);
    frames(eachInTurn);
    std::string stream;
    for (const std::string &command : GetParam().commands) {
        stream += command;
        eachInTurn.feed(command);
    }
    stream += "done";

    std::string_view left = stream;
    left.remove_prefix(emulator.feedUntilPictureWork(left));
    EXPECT_EQ(left.empty(), GetParam().flows);
    if (GetParam().flows) {
        EXPECT_EQ(emulator.screen().rowText(0), "done");
    }
    int steps = 0;
    for (;;) {
        while (emulator.hasPictureWork() && steps < 1000000) {
            emulator.continuePictureWork();
            ++steps;
        }
        if (left.empty())
            break;
        left.remove_prefix(emulator.feedUntilPictureWork(left));
    }
    EXPECT_EQ(emulator.screen().rowText(0), "done");
    if (GetParam().maxSteps > 0) {
        EXPECT_LE(steps, GetParam().maxSteps);
    }

    const ImageStore &images = emulator.images();
    ASSERT_EQ(images.frameCount(1), eachInTurn.images().frameCount(1));
    const PixelRect compared = GetParam().compared.width > 0 ? GetParam().compared : PixelRect {0, 0, side, side};
    for (int n = 1; n <= images.frameCount(1); ++n) {
        const auto &pixels = images.frame(1, n)->pixels;
        const auto &expected = eachInTurn.images().frame(1, n)->pixels;
        ASSERT_EQ(pixels.size(), expected.size());
        int worst = 0;
        for (int y = compared.y; y < compared.y + compared.height; ++y)
            for (int x = compared.x; x < compared.x + compared.width; ++x) {
                const std::size_t i = std::size_t(y) * side + x;
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((pixels[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 2) << "frame " << n;
    }
}

const std::string blendRed = apc("a=c,i=1,r=1,c=2,q=2");
const std::string blendBlue = apc("a=c,i=1,r=1,c=3,q=2");

// Half of frame 3 drawn onto frame 1 a hundred times, at x 0 to 99.
std::vector<std::string> shiftingRectangles()
{
    std::vector<std::string> commands;
    for (int x = 0; x < 100; ++x)
        commands.push_back(apc("a=c,i=1,r=1,c=3,w=150,C=1,q=2,x=" + std::to_string(x)));
    return commands;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KittyCompositionFloods,
    testing::Values(
        FloodCase {"the same whole frame blended a hundred times", {repeated({blendRed}, 100)}, true, 8},
        FloodCase {"all but the last row replaced a hundred times", {repeated({apc("a=c,i=1,r=1,c=3,h=299,C=1,q=2")}, 100)},
                   true, 4},
        FloodCase {"two rectangles replaced in turn",
                   {repeated({apc("a=c,i=1,r=1,c=3,h=299,C=1,q=2"), apc("a=c,i=1,r=1,c=2,h=299,Y=1,y=1,C=1,q=2")}, 100)},
                   true, 8},
        FloodCase {"blends replaced by a whole frame", {repeated({blendRed}, 10), apc("a=c,i=1,r=1,c=3,C=1,q=2")}, true, 0},
        FloodCase {"blends from two frames in turn take each other's place", {repeated({blendRed, blendBlue}, 50)}, true, 4},
        FloodCase {"half a frame blended onto its other half a hundred times",
                   {repeated({apc("a=c,i=1,r=2,c=2,w=150,x=150,q=2")}, 100)}, true, 4},
        FloodCase {"a rectangle at a shifting place", shiftingRectangles(), true, 16, {99, 0, 150, 300}},
        FloodCase {"a frame onto itself reads what was queued before it, also once drawn over",
                   {apc("a=c,i=1,r=1,c=3,w=150,q=2"), apc("a=c,i=1,r=1,c=1,w=150,x=150,q=2"),
                    apc("a=c,i=1,r=1,c=2,w=150,q=2")},
                   true, 0},
        FloodCase {"a blend, then a new frame made from its frame", {blendRed, apc("a=f,i=1,c=1,q=2")}, false, 0},
        FloodCase {"a blend, then the frame it drew from replaced",
                   {blendRed, apc("a=c,i=1,r=2,c=3,h=299,C=1,q=2")}, true, 0},
        FloodCase {"a blend, then a frame before it deleted", {apc("a=c,i=1,r=3,c=2,q=2"), apc("a=d,d=f,i=1,r=1")}, false, 0}),
    terminaltest::CaseName());

}  // namespace KittyAnimationTestCases

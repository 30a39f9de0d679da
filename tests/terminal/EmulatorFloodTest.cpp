// Floods a hostile program can send: what they cost the terminal must stay bounded by what
// was received, while ordinary use of the same sequences keeps working exactly.
#include "TerminalTestSupport.h"

#include "core/Limits.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace EmulatorFloodTestCases {

std::string link(const std::string &id, const std::string &target, const std::string &text)
{
    return "\x1B]8;id=" + id + ";" + target + "\x1B\\" + text + "\x1B]8;;\x1B\\";
}

std::string_view targetAt(const TerminalScreen &screen, int row, int column)
{
    const CellExtra *extra = screen.row(row).extra(column);
    return extra ? screen.hyperlinks().target(extra->hyperlink) : std::string_view();
}

TEST(EmulatorFlood, RepeatsWriteNoMoreCellsThanTheBytesReceivedPayFor)
{
    constexpr Size size {200, 100};
    TerminalEmulator emulator(size, 1000);
    const std::string repeat = "a\x1B[65535b";
    constexpr int repeats = 500;
    for (int i = 0; i < repeats; ++i)
        emulator.feed(repeat);  // one read each, as from a program writing them one by one
    // Every cell written goes on the screen; what does not fit scrolls into the history. A
    // screenful per repeat would be 50000 lines; a few dozen cells per byte is what text
    // that scrolls costs.
    const std::uint64_t bytes = std::uint64_t(repeats) * repeat.size();
    constexpr std::uint64_t cellsPerByte = 64;
    const std::uint64_t cellBound = bytes * cellsPerByte + std::uint64_t(size.columns) * size.rows;
    EXPECT_LE(emulator.screen().linesScrolledOff(), cellBound / size.columns + size.rows);
    EXPECT_EQ(emulator.screen().rowText(size.rows - 1).find_first_not_of('a'), std::string::npos);
}

TEST(EmulatorFlood, RepeatsOfOrdinaryOutputAreExact)
{
    // A full-screen program drawing a box with REP, all in one read and then byte by byte.
    std::string frame = "\x1B[H\xE2\x94\x8C\xE2\x94\x80\x1B[197b\xE2\x94\x90";
    for (int row = 2; row < 50; ++row)
        frame += "\r\n\xE2\x94\x82 \x1B[197b\xE2\x94\x82";
    frame += "\r\nx\x1B[199b";
    std::string expectedMiddle = "\xE2\x94\x82" + std::string(198, ' ') + "\xE2\x94\x82";
    for (const bool byteByByte : {false, true}) {
        TerminalEmulator emulator({200, 50});
        for (int round = 0; round < 20; ++round) {
            if (byteByByte) {
                for (char c : frame)
                    emulator.feed(std::string_view(&c, 1));
            } else {
                emulator.feed(frame);
            }
        }
        const TerminalScreen &screen = emulator.screen();
        std::string top = "\xE2\x94\x8C";
        for (int i = 0; i < 198; ++i)
            top += "\xE2\x94\x80";
        top += "\xE2\x94\x90";
        EXPECT_EQ(screen.rowText(0), top);
        EXPECT_EQ(screen.row(25).text(false), expectedMiddle);
        EXPECT_EQ(screen.rowText(49), std::string(200, 'x'));
    }
}

TEST(EmulatorFlood, LinksWithHugeIdsKeepTheTableSmall)
{
    TerminalEmulator emulator({80, 24}, 500);
    const std::string bigId(64 * 1024, 'i');
    for (int i = 0; i < 2000; ++i)
        emulator.feed(link(bigId + std::to_string(i), "https://example.test/" + std::to_string(i), "x"));
    const HyperlinkTable &links = emulator.screen().hyperlinks();
    EXPECT_LE(links.memoryUsage(), limits::maxHyperlinkBytes);
    EXPECT_GT(links.size(), 0);
    // The last link is still there, kept without its oversized id.
    EXPECT_EQ(targetAt(emulator.screen(), 23, 79), "https://example.test/1999");
}

TEST(EmulatorFlood, LinksNoCellShowsAreForgottenAndNewOnesStillWork)
{
    TerminalEmulator emulator({80, 24}, 500);
    const std::string longTarget = "https://example.test/" + std::string(2000, 'p') + "/";
    // Far more distinct links than the table holds, each on its own line, scrolling away.
    for (int i = 0; i < 20000; ++i)
        emulator.feed(link(std::to_string(i), longTarget + std::to_string(i), "link") + "\r\n");
    const TerminalScreen &screen = emulator.screen();
    EXPECT_LE(screen.hyperlinks().memoryUsage(), limits::maxHyperlinkBytes);
    // The newest links work, on screen and in the history.
    EXPECT_EQ(targetAt(screen, 22, 0), longTarget + "19999");
    EXPECT_EQ(targetAt(screen, 0, 0), longTarget + "19977");
    const Row oldest = screen.scrollback().line(0);
    ASSERT_TRUE(oldest.extra(0));
    EXPECT_EQ(screen.hyperlinks().target(oldest.extra(0)->hyperlink),
              longTarget + std::to_string(20000 - 23 - screen.scrollbackSize()));
}

TEST(EmulatorFlood, AFullResetKeepsTheLinksOfTheHistory)
{
    TerminalEmulator emulator({80, 4}, 500);
    emulator.feed(link("a", "https://old.test/", "old") + "\r\n\n\n\n\n");
    ASSERT_EQ(emulator.screen().scrollbackSize(), 2);
    emulator.feed("\x1B" "c" + link("b", "https://new.test/", "new"));
    const Row history = emulator.screen().scrollback().line(0);
    ASSERT_TRUE(history.extra(0));
    EXPECT_EQ(emulator.screen().hyperlinks().target(history.extra(0)->hyperlink), "https://old.test/")
        << "a link in the history must not open another link's target after a reset";
    EXPECT_EQ(targetAt(emulator.screen(), 0, 0), "https://new.test/");
}

// A few bytes of picture command may cost more than megabytes of text, so whoever reads output
// ahead of the engine stops at them: every piece a picture command starts in, however the
// output is split, is told apart, and output without one is not.
TEST(EmulatorFlood, OutputThatMayAskForPictureWorkIsToldApartHoweverItIsSplit)
{
    const struct {
        const char *name;
        std::string output;
        bool pictures;
    } cases[] = {
        {"kitty composition", "text\x1B_Ga=c,i=1,r=1,c=2,q=2\x1B\\more", true},
        {"Sixel", "text\x1BPq#1~~\x1B\\more", true},
        {"inline file", "text\x1B]1337;File=inline=1:AAAA\x07more", true},
        {"title, colours and prompt reports", "\x1B]0;title\x07\x1B[31mred\x1B[0m\x1B]133;A\x07\x1B]7;file://h/\x07", false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TerminalEmulator::mayAskForPictureWork(row.output), row.pictures);
        const std::size_t introducer = row.output.find('\x1B');
        for (std::size_t split = 1; row.pictures && split < row.output.size(); ++split) {
            const std::string_view whole(row.output);
            // The piece the command's ESC is in says so.
            EXPECT_TRUE(TerminalEmulator::mayAskForPictureWork(introducer < split ? whole.substr(0, split) : whole.substr(split)))
                << "split at " << split;
        }
    }
}

}  // namespace EmulatorFloodTestCases

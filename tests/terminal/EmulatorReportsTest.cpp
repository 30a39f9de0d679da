// Answers to queries (through the reply handler) and events to the host.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct ReplyCase {
    const char *name;
    std::string input;
    // The exact bytes expected back, with several replies run together in order; an empty string
    // means the query must go unanswered.
    std::string reply;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping the bytes of the struct.
void PrintTo(const ReplyCase &c, std::ostream *out)
{
    *out << c.name;
}

class Replies : public ::testing::TestWithParam<ReplyCase> {};

// Each case gets its own emulator, so modes, margins or colours set by one cannot change another's
// reply. The recorder is attached before the input is fed, because replies are produced while it
// is being processed.
TEST_P(Replies, AnswerThroughTheReplyHandler)
{
    TerminalEmulator emulator({80, 24});
    terminaltest::Recorder recorder;
    recorder.attach(emulator);
    emulator.feed(GetParam().input);
    EXPECT_EQ(recorder.replies, GetParam().reply);
}

// Mode reports answer 1 for set, 2 for reset and 0 for a mode the emulator does not know. Several
// cases chain a change and a query so that the reply proves the change: with margins 5 to 10 and
// origin mode on, a move to 2;3 lands on screen row 6, yet the report says 2;3, counted from the
// top margin. Colour replies give four hex digits per channel, so ff/80/0 returns as
// ffff/8080/0000, and end as the query did, with BEL or ST. Rendition replies start with 0 and
// join an indexed colour with colons.
INSTANTIATE_TEST_SUITE_P(Cases, Replies,
    ::testing::Values(
        ReplyCase {"primary device attributes", "\x1B[c", "\x1B[?62;22c"},
        ReplyCase {"secondary device attributes", "\x1B[>c", "\x1B[>1;10;0c"},
        ReplyCase {"tertiary device attributes", "\x1B[=c", "\x1BP!|00000000\x1B\\"},
        ReplyCase {"status report", "\x1B[5n", "\x1B[0n"},
        ReplyCase {"cursor position", "\x1B[3;4H\x1B[6n", "\x1B[3;4R"},
        ReplyCase {"cursor position in origin mode", "\x1B[5;10r\x1B[?6h\x1B[2;3H\x1B[6n", "\x1B[2;3R"},
        ReplyCase {"extended cursor position", "\x1B[?6n", "\x1B[?1;1;1R"},
        ReplyCase {"set private mode", "\x1B[?2004h\x1B[?2004$p", "\x1B[?2004;1$y"},
        ReplyCase {"reset private mode", "\x1B[?7l\x1B[?7$p", "\x1B[?7;2$y"},
        ReplyCase {"national replacement mode", "\x1B[?42h\x1B[?42$p", "\x1B[?42;1$y"},
        ReplyCase {"XTRESTORE gives back what XTSAVE kept", "\x1B[?2004h\x1B[?7;2004s\x1B[?7;2004l\x1B[?7;2004r\x1B[?7$p\x1B[?2004$p",
                   "\x1B[?7;1$y\x1B[?2004;1$y"},
        ReplyCase {"XTRESTORE leaves modes it did not keep", "\x1B[?1s\x1B[?1h\x1B[?25l\x1B[?1;25r\x1B[?1$p\x1B[?25$p",
                   "\x1B[?1;2$y\x1B[?25;2$y"},
        ReplyCase {"DECALN ends origin mode", "\x1B[?6h\x1B#8\x1B[?6$p", "\x1B[?6;2$y"},
        ReplyCase {"synchronized output is known", "\x1B[?2026$p", "\x1B[?2026;2$y"},
        ReplyCase {"unknown private mode", "\x1B[?9999$p", "\x1B[?9999;0$y"},
        ReplyCase {"ANSI insert mode", "\x1B[4h\x1B[4$p", "\x1B[4;1$y"},
        ReplyCase {"rendition status", "\x1B[1;31;48;5;200m\x1BP$qm\x1B\\", "\x1BP1$r0;1;31;48:5:200m\x1B\\"},
        ReplyCase {"margin status", "\x1B[3;20r\x1BP$qr\x1B\\", "\x1BP1$r3;20r\x1B\\"},
        ReplyCase {"cursor style status", "\x1B[5 q\x1BP$q q\x1B\\", "\x1BP1$r5 q\x1B\\"},
        ReplyCase {"soft reset gives the cursor style back", "\x1B[4 q\x1B[!p\x1BP$q q\x1B\\", "\x1BP1$r1 q\x1B\\"},
        ReplyCase {"soft reset stops the cursor blink mode", "\x1B[?12h\x1B[!p\x1B[?12$p", "\x1B[?12;2$y"},
        ReplyCase {"protection status", "\x1BP$q\"q\x1B\\\x1B[1\"q\x1BP$q\"q\x1B\\",
                   "\x1BP1$r0\"q\x1B\\\x1BP1$r1\"q\x1B\\"},
        ReplyCase {"unknown status request", "\x1BP$qx\x1B\\", "\x1BP0$r\x1B\\"},
        ReplyCase {"version", "\x1B[>q", "\x1BP>|Tidewell\x1B\\"},
        ReplyCase {"foreground query ended by BEL", "\x1B]10;?\x07", "\x1B]10;rgb:e5e5/e5e5/e5e5\x07"},
        ReplyCase {"background set then queried with ST", "\x1B]11;#102030\x1B\\\x1B]11;?\x1B\\",
                   "\x1B]11;rgb:1010/2020/3030\x1B\\"},
        ReplyCase {"palette query", "\x1B]4;1;?\x07", "\x1B]4;1;rgb:cdcd/0000/0000\x07"},
        ReplyCase {"palette set, query, reset", "\x1B]4;1;rgb:ff/80/0\x07\x1B]4;1;?\x07\x1B]104;1\x07\x1B]4;1;?\x07",
                   "\x1B]4;1;rgb:ffff/8080/0000\x07\x1B]4;1;rgb:cdcd/0000/0000\x07"},
        ReplyCase {"text area size", "\x1B[18t", "\x1B[8;24;80t"},
        ReplyCase {"title report is refused", "\x1B]2;rm -rf ~\x07\x1B[21t", ""},
        ReplyCase {"clipboard read is refused", "\x1B]52;c;?\x07", ""}),
    terminaltest::CaseName());

struct EventCase {
    const char *name;
    std::string input;
    // Compared as a whole list, so order and number matter; an empty list means the input must
    // cause no event.
    std::vector<std::string> events;
};

void PrintTo(const EventCase &c, std::ostream *out)
{
    *out << c.name;
}

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, ReachTheSink)
{
    TerminalEmulator emulator({80, 24});
    terminaltest::Recorder recorder;
    recorder.attach(emulator);
    emulator.feed(GetParam().input);
    EXPECT_EQ(recorder.events, GetParam().events);
}

// Rejected input, such as bad base64, an encoded control character in a path or an unknown colour,
// must leave no event. Neither may a repeated switch to the alternate screen, so three switches
// give two events. Popping the title stack reports the icon title before the window title, and the
// icon is empty as none was set. Some literals are split, as in "\x9B" "b", because a hex escape
// takes every hex digit after it and would swallow the b.
INSTANTIATE_TEST_SUITE_P(Cases, Events,
    ::testing::Values(
        EventCase {"window and icon title", "\x1B]0;both\x07\x1B]2;win\x1B\\\x1B]1;ico\x07",
                   {"title:both", "icon:both", "title:win", "icon:ico"}},
        EventCase {"title drops control characters", "\x1B]2;a\xC2\x9B" "b\x1B\\", {"title:ab"}},
        EventCase {"title with bad UTF-8", "\x1B]2;a\xFF" "b\x07", {"title:a\uFFFDb"}},
        EventCase {"title stack", "\x1B]2;one\x07\x1B[22t\x1B]2;two\x07\x1B[23t",
                   {"title:one", "title:two", "icon:", "title:one"}},
        EventCase {"working directory is percent-decoded", "\x1B]7;file://host/home/me/My%20Dir\x07",
                   {"cwd:host:/home/me/My Dir"}},
        EventCase {"working directory without a file URL is ignored", "\x1B]7;/tmp\x07\x1B]7;http://x/y\x07", {}},
        EventCase {"working directory with an encoded control is ignored", "\x1B]7;file://h/a%0Ab\x07", {}},
        EventCase {"working directory naming a host that is not UTF-8 is ignored", "\x1B]7;file://h\xFFost/tmp\x07", {}},
        EventCase {"clipboard write", "\x1B]52;c;aGVsbG8=\x07", {"clipboard:c:hello"}},
        EventCase {"clipboard write without targets", "\x1B]52;;aGk=\x07", {"clipboard:c:hi"}},
        EventCase {"clipboard with bad base64 is ignored", "\x1B]52;c;a$b\x07", {}},
        EventCase {"bell", "\x07", {"bell"}},
        EventCase {"cursor style", "\x1B[6 q\x1B[0 q", {"cursor:6", "cursor:1"}},
        EventCase {"alternate screen", "\x1B[?1049h\x1B[?1049h\x1B[?1049l", {"alternate:on", "alternate:off"}},
        EventCase {"palette change", "\x1B]4;3;#fff\x07\x1B]4;3;bogus\x07", {"palette"}}),
    terminaltest::CaseName());

// A clipboard write just over 1 MiB is refused; one of exactly 1 MiB arrives whole.
TEST(EmulatorClipboard, AcceptsUpToOneMebibyte)
{
    // Builds the encoding directly: whole groups of three bytes, then a padded group for the one
    // or two bytes left over.
    auto base64Of = [](std::size_t bytes) {
        // 3 bytes of 'a' (0x61 0x61 0x61) encode as "YWFh".
        std::string out;
        for (std::size_t i = 0; i < bytes / 3; ++i)
            out += "YWFh";
        if (bytes % 3 == 1)
            out += "YQ==";
        else if (bytes % 3 == 2)
            out += "YWE=";
        return out;
    };
    // 1048576 is 3 * 349525 + 1 and ends in "YQ=="; one byte more ends in "YWE=". Both encode to
    // 1398104 characters, so the encoded length cannot tell them apart and the limit has to hold
    // for the decoded bytes.
    for (const std::size_t size : {std::size_t(1024 * 1024), std::size_t(1024 * 1024 + 1)}) {
        TerminalEmulator emulator({80, 24});
        terminaltest::Recorder recorder;
        recorder.attach(emulator);
        emulator.feed("\x1B]52;c;" + base64Of(size) + "\x07");
        if (size <= 1024 * 1024) {
            // The assertion leaves the test when the count is wrong, so the next line never
            // indexes an empty list.
            ASSERT_EQ(recorder.events.size(), 1u);
            EXPECT_EQ(recorder.events[0].size(), std::string("clipboard:c:").size() + size);
        } else {
            // A write over the limit is dropped whole, not cut down to the limit.
            EXPECT_TRUE(recorder.events.empty());
        }
    }
}

TEST(EmulatorModes, TrackWhatProgramsSet)
{
    TerminalEmulator emulator({80, 24});
    // Mouse tracking (1002) and mouse encoding (1006) are separate settings, so both are sent and
    // checked. Cursor visibility is read from the screen, not from the modes.
    emulator.feed("\x1B[?1h\x1B=\x1B[?1002h\x1B[?1006h\x1B[?2004h\x1B[?1004h\x1B[?25l");
    const TerminalModes &modes = emulator.modes();
    EXPECT_TRUE(modes.applicationCursorKeys);
    EXPECT_TRUE(modes.applicationKeypad);
    EXPECT_EQ(modes.mouseTracking, MouseTracking::ButtonEvent);
    EXPECT_EQ(modes.mouseEncoding, MouseEncoding::Sgr);
    EXPECT_TRUE(modes.bracketedPaste);
    EXPECT_TRUE(modes.focusEvents);
    EXPECT_FALSE(emulator.screen().cursorVisible());

    // DECSTR puts the cursor and keypad modes back; RIS everything.
    emulator.feed("\x1B[!p");
    EXPECT_FALSE(emulator.modes().applicationCursorKeys);
    EXPECT_TRUE(emulator.screen().cursorVisible());
    // The literal is split because "\x1Bc" would be read as one hex escape, c being a hex digit.
    emulator.feed("\x1B" "c");
    // Mouse tracking and bracketed paste were switched on by the first feed; whether the soft
    // reset touches them is not checked here.
    EXPECT_EQ(emulator.modes().mouseTracking, MouseTracking::None);
    EXPECT_FALSE(emulator.modes().bracketedPaste);
}

TEST(EmulatorModes, CursorShapeFromAProgramUntilItAsksForTheDefault)
{
    TerminalEmulator emulator({80, 24});
    EXPECT_TRUE(emulator.modes().cursorStyleIsDefault);
    emulator.feed("\x1B[1 q");  // an explicit blinking block is the program's own choice
    // Style 0 is reported to the host as style 1, so the number alone cannot tell a request for a
    // blinking block from a request for the default; this flag does.
    EXPECT_FALSE(emulator.modes().cursorStyleIsDefault);
    emulator.feed("\x1B[6 q");
    EXPECT_EQ(emulator.modes().cursorStyle, CursorStyle::SteadyBar);
    emulator.feed("\x1B[0 q");
    EXPECT_TRUE(emulator.modes().cursorStyleIsDefault);
    // Asking for style 4 first clears the flag, so the check passes only if the reset sets it
    // again.
    emulator.feed("\x1B[4 q\x1B" "c");
    EXPECT_TRUE(emulator.modes().cursorStyleIsDefault);
    emulator.feed("\x1B[4 q\x1B[!p");  // a soft reset too
    EXPECT_TRUE(emulator.modes().cursorStyleIsDefault);
}

}  // namespace

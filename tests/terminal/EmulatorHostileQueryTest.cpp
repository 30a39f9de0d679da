// Queries written by a hostile program (a file shown with cat, a remote host's output): the
// answers reach the shell as if typed, so no answer may carry bytes the program chose.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct HostileQuery {
    const char *name;
    std::string input;
    std::string reply;  // exactly what the terminal answers ("" for nothing)
};

void PrintTo(const HostileQuery &c, std::ostream *out)
{
    *out << c.name;
}

// The text every hostile query tries to smuggle into the shell: a line break to run it.
constexpr char payload[] = "\rtouch pwned\r";

std::string with(std::string_view before, std::string_view after)
{
    return std::string(before) + payload + std::string(after);
}

class HostileQueries : public ::testing::TestWithParam<HostileQuery> {};

TEST_P(HostileQueries, AnswerOnlyWithTheTerminalsOwnBytes)
{
    for (const bool byteByByte : {false, true}) {
        TerminalEmulator emulator({80, 24});
        terminaltest::Recorder recorder;
        recorder.attach(emulator);
        if (byteByByte) {
            for (char c : GetParam().input)
                emulator.feed(std::string_view(&c, 1));
        } else {
            emulator.feed(GetParam().input);
        }
        EXPECT_EQ(recorder.replies, GetParam().reply) << (byteByByte ? "fed byte by byte" : "fed whole");
        EXPECT_EQ(recorder.replies.find("pwned"), std::string::npos);
        EXPECT_EQ(recorder.replies.find_first_of("\r\n\t"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileQueries,
    ::testing::Values(
        // XTGETTCAP: only a name in hexadecimal is echoed; raw text gets no answer.
        HostileQuery {"termcap request of raw text", with("\x1BP+q", "\x1B\\"), ""},
        HostileQuery {"termcap request driving a vi line editor",
                      "\x1BP+qXk0rtlrolrulrclrhlr lr/lrtlrmlrplr/lrplrzlr;lr#vZZ\x1B\\", ""},
        HostileQuery {"termcap name followed by a line break", with("\x1BP+q544E", "\x1B\\"), ""},
        HostileQuery {"termcap name of an odd length", "\x1BP+q544\x1B\\", ""},
        HostileQuery {"termcap name that is not hexadecimal", "\x1BP+q54XY\x1B\\", ""},
        HostileQuery {"termcap name far too long", "\x1BP+q" + std::string(200, 'a') + "\x1B\\", ""},
        HostileQuery {"empty termcap request", "\x1BP+q\x1B\\", ""},
        HostileQuery {"well-formed termcap name", "\x1BP+q544E\x1B\\", "\x1BP0+r544E\x1B\\"},
        HostileQuery {"well-formed name before raw text", with("\x1BP+q436f;", "\x1B\\"), "\x1BP0+r436f\x1B\\"},
        // DECRQSS answers from the terminal's settings, never from the request.
        HostileQuery {"status request of raw text", with("\x1BP$q", "\x1B\\"), "\x1BP0$r\x1B\\"},
        HostileQuery {"rendition status with text after it", with("\x1BP$qm", "\x1B\\"), "\x1BP0$r\x1B\\"},
        HostileQuery {"cursor style status with text before it", with("\x1BP$q", " q\x1B\\"), "\x1BP0$r\x1B\\"},
        // OSC colour queries: the index and colour come from the terminal.
        HostileQuery {"palette query with text in the index", with("\x1B]4;1", ";?\x07"), ""},
        HostileQuery {"palette query with text after the question mark", with("\x1B]4;1;?", "\x07"), ""},
        HostileQuery {"palette query of an index out of range", "\x1B]4;256;?\x07", ""},
        HostileQuery {"palette query with leading zeros", "\x1B]4;0001;?\x07", "\x1B]4;1;rgb:cdcd/0000/0000\x07"},
        HostileQuery {"foreground query with text after it", with("\x1B]10;?", "\x07"), ""},
        HostileQuery {"background query with text as its next colour",
                      with("\x1B]11;?;", "\x07"), "\x1B]11;rgb:0000/0000/0000\x07"},
        HostileQuery {"cursor colour query with text before it", with("\x1B]12;", "?\x07"), ""},
        // Reports of numbers: the numbers are the terminal's, formatted by it.
        HostileQuery {"device attributes with a parameter", "\x1B[1c\x1B[>1c\x1B[=1c", ""},
        HostileQuery {"device attributes split by text", with("\x1B[", "c"), ""},
        HostileQuery {"cursor position with extra parameters", "\x1B[6;99n", "\x1B[1;1R"},
        HostileQuery {"status report then text", with("\x1B[5n", ""), "\x1B[0n"},
        HostileQuery {"mode report of a huge mode number", "\x1B[?99999999$p", "\x1B[?65535;0$y"},
        HostileQuery {"version query with a parameter", "\x1B[>1q", ""},
        HostileQuery {"window title report", with("\x1B]2;", "\x07\x1B[21t"), ""},
        HostileQuery {"icon title report", with("\x1B]1;", "\x07\x1B[20t"), ""},
        HostileQuery {"title pushed and reported", with("\x1B]0;", "\x07\x1B[22t\x1B[23t\x1B[21t\x1B[20t"), ""},
        HostileQuery {"size report with extra parameters", "\x1B[18;1;2;3t", "\x1B[8;24;80t"},
        HostileQuery {"clipboard read", with("\x1B]52;c;", "\x07\x1B]52;c;?\x07"), ""}),
    terminaltest::CaseName());

}  // namespace

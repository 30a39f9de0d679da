// Which program in front of a terminal reads a command line, by its name, its arguments and
// the terminal's modes.
#include "host/ForegroundCommandLine.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a program in front of the terminal, the terminal's modes and the answer
// expected for them.
struct Case {
    const char *label;
    ForegroundCommandLine::Program program;
    // Line mode, in which the terminal itself collects a line. A shell with its own line editor
    // turns it off while it waits at its prompt.
    bool canonical;
    bool echo;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would show the row's raw bytes instead of its label.
void PrintTo(const Case &row, std::ostream *out) { *out << row.label; }

class ForegroundCommandLineTest : public ::testing::TestWithParam<Case>
{
};

// Runs once for each row. The decision rests on the three arguments alone, so no terminal or
// process is needed.
TEST_P(ForegroundCommandLineTest, Decides)
{
    const Case &row = GetParam();
    EXPECT_EQ(ForegroundCommandLine::readsCommandLine(row.program, row.canonical, row.echo), row.expected);
}

using Program = ForegroundCommandLine::Program;

// The rows come in contrasting pairs. "my.rc" belongs to --rcfile and leaves bash interactive,
// while "build.sh" is a script. Raw mode means a prompt for bash but not for dash, and sh accepts
// both modes. For su the program in front decides: bash yes, vim no. Rows are numbered by
// position, so a new one in the middle shifts the test names after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForegroundCommandLineTest,
    ::testing::Values(
        Case{"bash at its prompt", Program{"bash", {"--norc"}, {}}, false, false, true},
        Case{"a login bash", Program{"bash", {"-l"}, {}}, false, false, true},
        Case{"bash in line mode (a read)", Program{"bash", {}, {}}, true, true, false},
        Case{"bash running a script", Program{"bash", {"build.sh", "-x"}, {}}, false, false, false},
        Case{"bash running a command", Program{"bash", {"-lc", "make"}, {}}, false, false, false},
        Case{"bash with an rc file", Program{"bash", {"--rcfile", "my.rc"}, {}}, false, false, true},
        Case{"bash made interactive", Program{"bash", {"-i", "script"}, {}}, false, false, true},
        Case{"zsh", Program{"zsh", {"-f"}, {}}, false, false, true},
        Case{"fish with an init command", Program{"fish", {"-C", "set x 1"}, {}}, false, false, true},
        Case{"fish running a command", Program{"fish", {"--command=ls"}, {}}, false, false, false},
        Case{"dash reading in line mode", Program{"dash", {}, {}}, true, true, true},
        Case{"dash with the terminal raw (a program of its own)", Program{"dash", {}, {}}, false, false, false},
        Case{"sh either way", Program{"sh", {}, {}}, true, true, true},
        Case{"sh with an editor", Program{"sh", {}, {}}, false, false, true},
        Case{"sh running a script", Program{"sh", {"./configure"}, {}}, true, true, false},
        Case{"ssh relaying", Program{"ssh", {"host"}, {}}, false, false, true},
        Case{"ssh running a command in line mode", Program{"ssh", {"host", "cat"}, {}}, true, true, false},
        Case{"su with its shell in front", Program{"su", {"--pty"}, "bash"}, false, false, true},
        Case{"su with a program in front", Program{"su", {"--pty"}, "vim"}, false, false, false},
        Case{"sudo relaying to a shell", Program{"sudo", {"-i"}, "bash"}, false, false, true},
        Case{"sudo asking its password", Program{"sudo", {"-i"}, {}}, true, false, false},
        Case{"cat", Program{"cat", {}, {}}, true, true, false},
        Case{"python", Program{"python3", {}, {}}, false, false, false}));

}  // namespace

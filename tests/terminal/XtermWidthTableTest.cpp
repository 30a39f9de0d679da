// Cells as programs count them: every line of widths/cases.txt printed on a cleared screen
// leaves the cursor where xterm reports it (xterm-check.sh asks a real xterm the same).
#include "TerminalTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <sstream>

using namespace terminal;

namespace {

// One line of the table: a name for failure messages, the text to print with its escapes already
// resolved, and the cursor report expected after it.
struct WidthCase {
    std::string name;
    std::string input;
    std::string cursor;  // row;column as CSI 6n reports it
};

void PrintTo(const WidthCase &c, std::ostream *out)
{
    *out << c.name;
}

// The escapes of printf's %b that the table uses: \e, \uXXXX and \UXXXXXXXX.
std::string unescaped(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'e') {
            out += '\x1B';
        } else if (kind == 'u' || kind == 'U') {
            const std::size_t digits = kind == 'u' ? 4 : 8;
            const char32_t c = char32_t(std::stoul(text.substr(i + 1, digits), nullptr, 16));
            out += QString::fromUcs4(&c, 1).toStdString();
            i += digits;
        } else {
            // Any other letter stands for itself without its backslash, so a doubled backslash
            // gives a single one.
            out += kind;
        }
    }
    return out;
}

std::vector<WidthCase> widthCases()
{
    std::ifstream file(TestEnvironment::sourcePath(QStringLiteral("tests/terminal/widths/cases.txt")).toStdString());
    std::vector<WidthCase> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        WidthCase c;
        std::string input;
        // Tabs separate the fields, so neither the name nor the input can hold a literal one.
        std::getline(fields, c.name, '\t');
        std::getline(fields, input, '\t');
        std::getline(fields, c.cursor, '\t');
        c.input = unescaped(input);
        cases.push_back(c);
    }
    return cases;
}

class XtermWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(XtermWidths, LeaveTheCursorWhereXtermReportsIt)
{
    const WidthCase &c = GetParam();
    // Homing and clearing come first so that counting starts at row 1, column 1. The closing query
    // makes the emulator answer with its cursor: a table entry of 1;3 expects ESC [ 1;3 R.
    const std::string input = "\x1B[H\x1B[2J" + c.input + "\x1B[6n";
    const std::string expected = "\x1B[" + c.cursor + "R";
    {
        TerminalEmulator emulator({20, 4});
        terminaltest::Recorder recorder;
        recorder.attach(emulator);
        emulator.feed(input);
        EXPECT_EQ(recorder.replies, expected) << "whole";
    }
    TerminalEmulator emulator({20, 4});
    terminaltest::Recorder recorder;
    recorder.attach(emulator);
    // Fed singly, escape sequences and multibyte characters are split between calls, so the
    // emulator must carry its parsing state over from one feed to the next.
    for (char byte : input)
        emulator.feed(std::string_view(&byte, 1));
    EXPECT_EQ(recorder.replies, expected) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Cases, XtermWidths, ::testing::ValuesIn(widthCases()), terminaltest::CaseName());

}  // namespace

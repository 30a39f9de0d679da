// Real programs recorded in a tmux pane (bash, vim, less, htop, top; see recordings/record.sh)
// replay to the text tmux showed for the same bytes, fed whole and cut at every offset.
#include "TerminalTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace terminal;

namespace {

// Replays captured program output through TerminalEmulator and compares the resulting screen text
// with a stored reference. A recording is three files with one stem: .size holds the columns and
// then the rows, .raw the bytes, .expected.txt one line per screen row. The .raw files found on
// disk supply the test parameters, and load() turns each stem back into a Recording for both
// tests.
const std::filesystem::path recordings = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/recordings")).toStdString();

std::string readFile(const std::filesystem::path &path)
{
    // Binary mode keeps CR, LF and escape bytes as recorded. A file that cannot be opened reads as
    // an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names()
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(recordings))
        if (entry.path().extension() == ".raw")
            found.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the test order stable between runs.
    std::sort(found.begin(), found.end());
    return found;
}

struct Recording {
    Size size;
    std::string bytes;
    std::vector<std::string> expected;
};

Recording load(const std::string &name)
{
    Recording recording;
    std::istringstream size(readFile(recordings / (name + ".size")));
    size >> recording.size.columns >> recording.size.rows;
    recording.bytes = readFile(recordings / (name + ".raw"));
    std::istringstream expected(readFile(recordings / (name + ".expected.txt")));
    // A final newline adds no extra row, but blank rows at the bottom need their own empty lines,
    // because the count is compared with the screen height.
    for (std::string line; std::getline(expected, line);)
        recording.expected.push_back(line);
    return recording;
}

class RecordedSessions : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedSessions, ReplayToWhatTmuxShowed)
{
    const Recording recording = load(GetParam());
    ASSERT_GT(recording.size.columns, 0);
    ASSERT_EQ(int(recording.expected.size()), recording.size.rows);
    TerminalEmulator emulator(recording.size);
    emulator.feed(recording.bytes);
    EXPECT_EQ(terminaltest::screenRows(emulator.screen()), recording.expected);
}

TEST_P(RecordedSessions, CutAtEveryOffsetGivesTheSameScreen)
{
    const Recording recording = load(GetParam());
    // Both parts are never empty: 5 bytes give cuts 1 to 4.
    for (std::size_t cut = 1; cut < recording.bytes.size(); ++cut) {
        TerminalEmulator emulator(recording.size);
        emulator.feed(std::string_view(recording.bytes).substr(0, cut));
        emulator.feed(std::string_view(recording.bytes).substr(cut));
        ASSERT_EQ(terminaltest::screenRows(emulator.screen()), recording.expected) << "cut at " << cut;
    }
}

// Test names may hold only letters, digits and underscores, so stems differing just in punctuation
// would clash.
INSTANTIATE_TEST_SUITE_P(Programs, RecordedSessions, ::testing::ValuesIn(names()), [](const auto &info) {
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

}  // namespace

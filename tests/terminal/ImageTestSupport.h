#pragma once
// Shared by the picture tests: the files under tests/terminal/images, base64, and a small
// screen of 10 x 10 pixel cells that records replies and finds the pictures in its cells.
#include "TerminalTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace terminaltest {

inline std::string base64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(std::uint8_t(bytes[i])) << 16 | unsigned(std::uint8_t(bytes[i + 1])) << 8
            | std::uint8_t(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = unsigned(std::uint8_t(bytes[i])) << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = unsigned(std::uint8_t(bytes[i])) << 16 | unsigned(std::uint8_t(bytes[i + 1])) << 8;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// The bytes of a file under tests/terminal/images.
inline std::string fixture(const char *name)
{
    std::ifstream in(TestEnvironment::sourcePath(QStringLiteral("tests/terminal/images/") + QString::fromUtf8(name)).toStdString(),
                     std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A 20-column screen (6 rows unless a test asks for more) of 10 x 10 pixel cells.
struct PictureScreen : testing::Test {
    explicit PictureScreen(int rows = 6) : emulator({20, rows}, 500) {}

    terminal::TerminalEmulator emulator;
    Recorder recorder;

    void SetUp() override
    {
        recorder.attach(emulator);
        emulator.setCellPixelSize(10, 10);
    }
    // The replies so far, emptying the record.
    std::string take()
    {
        std::string replies;
        replies.swap(recorder.replies);
        return replies;
    }
    // The picture piece drawn in a cell of the screen, or nullptr.
    const terminal::CellExtra *fragmentAt(int row, int column) const
    {
        const terminal::Row &line = emulator.screen().row(row);
        if (!(line.cells[std::size_t(column)].flags & terminal::CellFlag::Image))
            return nullptr;
        return line.extra(column);
    }
    const terminal::ImagePlacement *placementAt(int row, int column) const
    {
        const terminal::CellExtra *extra = fragmentAt(row, column);
        return extra ? emulator.images().placement(extra->image.placement) : nullptr;
    }
    // Cells of the screen showing a picture, over or under the text.
    int pictureCells() const
    {
        int count = 0;
        emulator.screen().forEachImageCell([&](const terminal::ImageFragment &, int, int) { ++count; });
        return count;
    }
};

}  // namespace terminaltest

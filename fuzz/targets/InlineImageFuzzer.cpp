// Inline picture files as a program sends them: each input line (split at NUL) is the body
// of one OSC 1337 string (File=…, MultipartFile=…, FilePart=…, FileEnd), fed to a small
// terminal with a small image cache. The cache must never hold more than its limit, the
// cursor must stay on the screen, and every picture cell must lie inside its placement.
#include "emulator/TerminalEmulator.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace terminal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t limit = 2u * 1024 * 1024;
    TerminalEmulator emulator({40, 12}, 500);
    emulator.setCellPixelSize(10, 20);
    emulator.setImageCacheLimit(limit);
    std::string_view input(reinterpret_cast<const char *>(data), size);
    while (!input.empty()) {
        const auto end = input.find('\0');
        const std::string_view body = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        emulator.feed("\x1B]1337;" + std::string(body) + "\x07");
        if (emulator.images().usedBytes() > limit)
            std::abort();
        const Point cursor = emulator.screen().cursor();
        if (cursor.row < 0 || cursor.row >= 12 || cursor.column < 0 || cursor.column >= 40)
            std::abort();
        emulator.screen().forEachImageCell([&](const ImageFragment &fragment, int, int) {
            if (const ImagePlacement *placement = emulator.images().placement(fragment.placement))
                if (fragment.column >= placement->columns || fragment.row >= placement->rows)
                    std::abort();
        });
    }
    return 0;
}

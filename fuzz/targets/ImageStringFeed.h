#pragma once

// The loop the picture-protocol targets share: each input line (split at NUL) becomes the body
// of one escape string, fed to a small terminal with a small image cache. After each string the
// cache must hold no more than its limit, the cursor must stay on the screen, and every picture
// cell must lie inside its placement; anything else aborts.
#include "emulator/TerminalEmulator.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace imagefuzz {

constexpr terminal::Size screenSize{40, 12};
constexpr std::size_t cacheLimit = 2u * 1024 * 1024;

inline void feedStrings(terminal::TerminalEmulator &emulator, std::string_view input, std::string_view introducer,
                        std::string_view terminator)
{
    using namespace terminal;
    while (!input.empty()) {
        const auto end = input.find('\0');
        const std::string_view body = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        emulator.feed(std::string(introducer) + std::string(body) + std::string(terminator));
        if (emulator.images().usedBytes() > cacheLimit)
            std::abort();
        const Point cursor = emulator.screen().cursor();
        if (cursor.row < 0 || cursor.row >= screenSize.rows || cursor.column < 0 || cursor.column >= screenSize.columns)
            std::abort();
        emulator.screen().forEachImageCell([&](const ImageFragment &fragment, int, int) {
            if (const ImagePlacement *placement = emulator.images().placement(fragment.placement))
                if (fragment.column >= placement->columns || fragment.row >= placement->rows)
                    std::abort();
        });
    }
}

}  // namespace imagefuzz

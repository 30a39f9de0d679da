#pragma once

#include "graphics/KittyGraphicsCommand.h"
#include "graphics/TerminalImage.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace terminal {

// A transmission's pixels once decoded, or the protocol's error when they could not be.
struct KittyPixels {
    TerminalImage image;
    std::string error;
    bool unsupportedFormat = false;  // the data is in a format the protocol does not take
};

// What the kitty graphics protocol remembers between commands: the program's image ids and
// numbers for the store's pictures, its placements, and a transmission arriving in chunks.
struct KittyGraphicsState {
    struct Upload {
        KittyGraphicsCommand command;  // the first chunk's keys (its payload is in `data`)
        std::string data;              // the bytes received so far, base64 decoded
        bool tooLarge = false;
        bool badBase64 = false;
    };
    struct Placement {
        std::uint32_t image = 0;      // the program's image id (0 for an anonymous picture)
        std::uint32_t placement = 0;  // the program's placement id
        int z = 0;
    };

    std::optional<Upload> upload;
    std::map<std::uint32_t, std::uint32_t> images;      // image id -> store image id
    std::map<std::uint32_t, std::uint32_t> numbers;     // image number -> image id
    std::map<std::uint32_t, Placement> placements;      // store placement id -> placement
    // Placements the program numbered: (image id, placement id) -> store placement id.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> numbered;
    std::uint32_t nextAssignedId = 0x7F000000;          // ids given to pictures sent by number
};

}  // namespace terminal

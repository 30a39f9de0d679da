#pragma once

#include "graphics/KittyGraphicsCommand.h"
#include "graphics/TerminalImage.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace terminal {

// A transmission's pixels once decoded, or the protocol's error when they could not be.
struct KittyPixels {
    TerminalImage image;
    std::string error;
    bool unsupportedFormat = false;  // the data is in a format the protocol does not take
};

// A rectangle drawn onto a frame in place: from `source`, or (without one) from frame
// `sourceFrame` of the same picture; replacing the pixels under it, or blended over them
// `repeats` times.
struct KittyFrameEdit {
    std::uint32_t stored = 0;
    int frame = 0;
    int x = 0, y = 0;
    std::shared_ptr<const TerminalImage> source;
    int sourceFrame = 0;
    int fromX = 0, fromY = 0;
    int width = 0, height = 0;
    bool replace = false;
    int repeats = 1;
    int rowsDone = 0;  // of an edit drawn in steps
};

// What the kitty graphics protocol remembers between commands: the program's image ids and
// numbers for the store's pictures, its placements, and a transmission arriving in chunks.
struct KittyGraphicsState {
    struct Upload {
        KittyGraphicsCommand command;  // the first chunk's keys (its payload is in `data`)
        // The bytes received so far, base64 decoded, a piece per chunk: joined only when the
        // picture is decoded, away from the engine (a growing copy of tens of megabytes would
        // hold the engine at every doubling).
        std::vector<std::string> data;
        std::size_t size = 0;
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
    // Compositions drawn behind the stream, oldest first, while the output after them is
    // parsed. Each holds the frame it draws from as that was when it came, with everything
    // before it drawn: none draws from a frame one queued before it draws onto.
    std::deque<KittyFrameEdit> edits;
};

}  // namespace terminal

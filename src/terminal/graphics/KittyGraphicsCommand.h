#pragma once

#include <cstdint>
#include <string_view>

namespace terminal {

// One graphics command as programs send it in an APC string: "G" then comma-separated
// key=value control data, then optionally ";" and a base64 payload. Keys not listed are
// ignored; a value that is not a number where one is expected leaves the key's default.
struct KittyGraphicsCommand {
    // a: t transmit, T transmit and show, p put, d delete, q query; f an animation frame,
    // a animation control, c composing frames. Frames and animation read some keys their own
    // way: r the frame, c the base (or source) frame, z the frame's gap in milliseconds, X the
    // composition mode (C for composing), Y the background colour, s the state, v the loops.
    char action = 't';
    char medium = 'd';        // t: d direct; f, t, s (files, shared memory) are refused
    int format = 32;          // f: 24 RGB, 32 RGBA, 100 PNG
    char compression = 0;     // o: 'z' for zlib
    bool more = false;        // m=1: more chunks follow
    bool moreGiven = false;
    std::uint32_t id = 0;         // i
    std::uint32_t number = 0;     // I
    std::uint32_t placement = 0;  // p
    int width = 0;            // s: pixels of raw data
    int height = 0;           // v
    int quiet = 0;            // q: 1 no OK replies, 2 no replies at all
    bool quietGiven = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;  // x y w h
    int offsetX = 0, offsetY = 0;  // X Y: pixels into the first cell
    int columns = 0, rows = 0;     // c r
    int cursorMovement = 0;        // C=1: the cursor stays
    int z = 0;
    bool virtualPlacement = false;  // U=1
    std::uint32_t background = 0;   // Y as a 32-bit RGBA colour (animation frames)
    bool gapGiven = false;          // z was given
    char deleteWhat = 'a';          // d
    std::string_view payload;

    // Parses the string after ESC _ (it starts with 'G'); false when it is no graphics command.
    static bool parse(std::string_view apc, KittyGraphicsCommand &command);
};

}  // namespace terminal

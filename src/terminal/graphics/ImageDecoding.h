#pragma once

#include "graphics/TerminalImage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turning bytes programs send into pictures: base64, zlib, raw RGB/RGBA and encoded files.
// Every function is bounded: no picture larger than `maxBytes` of pixels or `maxSide` pixels
// a side is ever decoded. An encoded file is read only as the format its own first bytes
// name, from among those its protocol allows, and never opens a path: formats that can
// refer to other files (SVG, among the formats image plugins add) are never read.
namespace terminal::ImageDecoding {

inline constexpr int maxSide = 10000;

// The encoded formats a protocol accepts: PNG alone (kitty), or the raster formats
// (iTerm2 inline files): PNG, JPEG, GIF, BMP, and TIFF and WebP where their image plugins
// are installed.
enum class EncodedFormats { Png, Raster };
// Why an encoded file gave no picture.
enum class DecodeProblem {
    None,
    UnsupportedFormat,  // not a format the protocol accepts (or no plugin reads it here)
    Unreadable,         // damaged, or larger than the bounds
};
struct Decoded {
    TerminalImage image;
    DecodeProblem problem = DecodeProblem::None;
};

// The pieces a picture came in, one after the other. Each piece is freed once copied, so the
// whole is held about once; done where decoding is, away from the engine.
std::string joined(std::vector<std::string> pieces);
// Base64 (with or without padding); nothing when a character is not base64.
std::optional<std::string> fromBase64(std::string_view text);
// zlib data inflated; nothing when it is damaged or inflates past `maxBytes`.
std::optional<std::string> inflate(std::string_view data, std::size_t maxBytes);
// `width` x `height` pixels of 3 (RGB) or 4 (RGBA) bytes each, exactly as many as needed
// (extra bytes are ignored); a null image when there are too few.
TerminalImage fromRaw(std::string_view data, int width, int height, int bytesPerPixel);
// zlib `data` that inflates to such pixels, inflated straight into the picture: nothing when the
// data is damaged or inflates past `maxBytes`, a null image when it holds too few pixels.
std::optional<TerminalImage> fromRawInflated(std::string_view data, int width, int height, int bytesPerPixel,
                                             std::size_t maxBytes);
// An encoded picture file; a null image and the reason when it cannot be read.
Decoded fromEncoded(std::string_view data, std::size_t maxBytes, EncodedFormats accepted);

}  // namespace terminal::ImageDecoding

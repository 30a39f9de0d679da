#pragma once

#include "graphics/TerminalImage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Turning bytes programs send into pictures: base64, zlib, raw RGB/RGBA and encoded files
// (PNG, JPEG, GIF and whatever else Qt's image readers know). Every function is bounded: no
// picture larger than `maxBytes` of pixels or `maxSide` pixels a side is ever decoded.
namespace terminal::ImageDecoding {

inline constexpr int maxSide = 10000;

// Base64 (with or without padding); nothing when a character is not base64.
std::optional<std::string> fromBase64(std::string_view text);
// zlib data inflated; nothing when it is damaged or inflates past `maxBytes`.
std::optional<std::string> inflate(std::string_view data, std::size_t maxBytes);
// `width` x `height` pixels of 3 (RGB) or 4 (RGBA) bytes each, exactly as many as needed
// (extra bytes are ignored); a null image when there are too few.
TerminalImage fromRaw(std::string_view data, int width, int height, int bytesPerPixel);
// An encoded picture file; a null image when it cannot be read or is too large.
TerminalImage fromEncoded(std::string_view data, std::size_t maxBytes);

}  // namespace terminal::ImageDecoding

// The Sixel decoder on a picture's payload, fed in pieces the input chooses. The picture it
// returns must be as large as it says and never larger than the byte bound it was given.
//
// Input: one header byte (bit 0: transparent background; the rest: how the payload is cut),
// then the payload (what follows "ESC P ... q").
#include "graphics/SixelDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace terminal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    constexpr std::size_t bound = 4u * 1024 * 1024;
    const int background = (data[0] & 1) ? 1 : 0;
    const std::size_t piece = 1 + (data[0] >> 1) * 37;
    const std::string_view payload(reinterpret_cast<const char *>(data + 1), size - 1);
    SixelDecoder decoder(background, bound);
    for (std::size_t at = 0; at < payload.size(); at += piece)
        decoder.feed(payload.substr(at, piece));
    const TerminalImage image = decoder.finish();
    if (image.byteSize() > bound)
        std::abort();
    if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        std::abort();
    if (!image.isNull() && (image.width > SixelDecoder::maxSide || image.height > SixelDecoder::maxSide))
        std::abort();
    return 0;
}

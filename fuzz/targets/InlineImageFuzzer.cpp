// Inline picture files as a program sends them: each input line (split at NUL) is the body
// of one OSC 1337 string (File=…, MultipartFile=…, FilePart=…, FileEnd), fed to a small
// terminal with a small image cache. The cache must never hold more than its limit, the
// cursor must stay on the screen, and every picture cell must lie inside its placement.
#include "ImageStringFeed.h"

#include <cstdint>

using namespace terminal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TerminalEmulator emulator(imagefuzz::screenSize, 500);
    emulator.setCellPixelSize(10, 20);
    emulator.setImageCacheLimit(imagefuzz::cacheLimit);
    imagefuzz::feedStrings(emulator, std::string_view(reinterpret_cast<const char *>(data), size), "\x1B]1337;", "\x07");
    return 0;
}

#pragma once

#include <cstdint>
#include <optional>

namespace terminal {

// Character sets that can be designated into G0-G3 (SCS), as xterm offers them.
enum class Charset : std::uint8_t {
    Ascii,
    DecSpecialGraphics,
    DecSupplemental,
    Latin1Supplement,  // the 96-character set "A"
    British,
    Dutch,
    Finnish,
    French,
    FrenchCanadian,
    German,
    Italian,
    NorwegianDanish,
    Portuguese,
    Spanish,
    Swedish,
    Swiss,
};

// The national replacement sets (Dutch to Swiss, kept together above) that take effect only
// in national replacement mode (DECNRCM); British is a VT100 set and always does.
constexpr bool needsNationalMode(Charset set)
{
    return set >= Charset::Dutch && set <= Charset::Swiss;
}

// The set an SCS sequence names: its final byte, the optional "%" or "\"" intermediate before
// it, and whether it was designated as a 96-character set (ESC - . /).
std::optional<Charset> charsetFromDesignation(char finalByte, char secondIntermediate, bool set96);

// Maps a GL byte (0x20-0x7F) through a set; code points outside GL pass unchanged.
char32_t translateCharset(Charset set, char32_t c);

}  // namespace terminal

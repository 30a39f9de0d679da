/*
 * Turns the bytes of a character set designation into a Charset value, and then maps printed code
 * points through that set. The two steps share no state: charsetFromDesignation() only names the
 * set, and the caller passes that value to translateCharset() for each character. Line drawing and
 * the national sets are answered from constant tables, the two supplemental sets mostly by adding
 * 0x80. National replacement mode is not looked at here, so a caller that honours it has to ask
 * needsNationalMode() itself.
 */
#include "screen/Charset.h"

#include <array>
#include <string_view>

namespace terminal {

namespace {

// The DEC line-drawing set from 0x5F to 0x7E. Its first position is a blank, shown (and
// copied) as a plain space, as xterm does.
constexpr std::array<char32_t, 32> decSpecialGraphics = {
    0x0020, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// National replacement sets change at most these twelve positions of ASCII.
constexpr std::string_view nationalPositions = "#@[\\]^_`{|}~";

// One row per national set, in the order of nationalPositions; 0 keeps the ASCII character.
struct NationalSet {
    Charset set;
    std::array<char32_t, 12> glyphs;
};

// Rows are found by their `set` member, so their order is free, but each glyph must stand at the
// index its ASCII character has in nationalPositions.
constexpr std::array<NationalSet, 12> nationalSets = {{
    {Charset::British, {0x00A3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {Charset::Dutch, {0x00A3, 0x00BE, 0x0133, 0x00BD, 0x007C, 0, 0, 0, 0x00A8, 0x0192, 0x00BC, 0x00B4}},
    {Charset::Finnish, {0, 0, 0x00C4, 0x00D6, 0x00C5, 0x00DC, 0, 0x00E9, 0x00E4, 0x00F6, 0x00E5, 0x00FC}},
    {Charset::French, {0x00A3, 0x00E0, 0x00B0, 0x00E7, 0x00A7, 0, 0, 0, 0x00E9, 0x00F9, 0x00E8, 0x00A8}},
    {Charset::FrenchCanadian, {0, 0x00E0, 0x00E2, 0x00E7, 0x00EA, 0x00EE, 0, 0x00F4, 0x00E9, 0x00F9, 0x00E8, 0x00FB}},
    {Charset::German, {0, 0x00A7, 0x00C4, 0x00D6, 0x00DC, 0, 0, 0, 0x00E4, 0x00F6, 0x00FC, 0x00DF}},
    {Charset::Italian, {0x00A3, 0x00A7, 0x00B0, 0x00E7, 0x00E9, 0, 0, 0x00F9, 0x00E0, 0x00F2, 0x00E8, 0x00EC}},
    {Charset::NorwegianDanish, {0, 0x00C4, 0x00C6, 0x00D8, 0x00C5, 0x00DC, 0, 0x00E4, 0x00E6, 0x00F8, 0x00E5, 0x00FC}},
    {Charset::Portuguese, {0, 0, 0x00C3, 0x00C7, 0x00D5, 0, 0, 0, 0x00E3, 0x00E7, 0x00F5, 0}},
    {Charset::Spanish, {0x00A3, 0x00A7, 0x00A1, 0x00D1, 0x00BF, 0, 0, 0, 0x00B0, 0x00F1, 0x00E7, 0}},
    {Charset::Swedish, {0, 0x00C9, 0x00C4, 0x00D6, 0x00C5, 0x00DC, 0, 0x00E9, 0x00E4, 0x00F6, 0x00E5, 0x00FC}},
    {Charset::Swiss, {0x00F9, 0x00E0, 0x00E9, 0x00E7, 0x00EA, 0x00EE, 0x00E8, 0x00F4, 0x00E4, 0x00F6, 0x00FC, 0x00FB}},
}};

// Expects 0x21 to 0x7E. 0x41 gives 0xC1 as in Latin-1, while 0x57 gives 0x0152 instead of 0xD7.
char32_t decSupplemental(char32_t c)
{
    // The DEC multinational set follows Latin-1 except for a few positions.
    switch (c) {
    case 0x28:
        return 0x00A4;
    case 0x57:
        return 0x0152;
    case 0x5D:
        return 0x0178;
    case 0x77:
        return 0x0153;
    case 0x7D:
        return 0x00FF;
    default:
        return c + 0x80;
    }
}

}  // namespace

std::optional<Charset> charsetFromDesignation(char finalByte, char secondIntermediate, bool set96)
{
    // Tested first because final bytes are reused between the two sizes: 'A' is Latin-1 here but
    // British among the 94-character sets.
    if (set96)
        return finalByte == 'A' ? std::optional(Charset::Latin1Supplement) : std::nullopt;
    // The intermediate changes what a final byte means: '6' is Portuguese after "%" but
    // Norwegian/Danish alone, and '5' is Finnish alone.
    if (secondIntermediate == '%')
        return finalByte == '6' ? std::optional(Charset::Portuguese)
            : finalByte == '5'  ? std::optional(Charset::DecSupplemental)
                                : std::nullopt;
    // Another intermediate must not fall through, or its final byte would be taken for an
    // unrelated set below.
    if (secondIntermediate != 0)
        return std::nullopt;
    switch (finalByte) {
    case 'B':
        return Charset::Ascii;
    case '0':
        return Charset::DecSpecialGraphics;
    case '<':
        return Charset::DecSupplemental;
    case 'A':
        return Charset::British;
    case '4':
        return Charset::Dutch;
    case 'C':
    case '5':
        return Charset::Finnish;
    case 'R':
    case 'f':
        return Charset::French;
    case 'Q':
    case '9':
        return Charset::FrenchCanadian;
    case 'K':
        return Charset::German;
    case 'Y':
        return Charset::Italian;
    case 'E':
    case '6':
    case '`':
        return Charset::NorwegianDanish;
    case 'Z':
        return Charset::Spanish;
    case 'H':
    case '7':
        return Charset::Swedish;
    case '=':
        return Charset::Swiss;
    default:
        return std::nullopt;
    }
}

char32_t translateCharset(Charset set, char32_t c)
{
    // Also protects the narrowing to char further down: 0x123 would otherwise be cut to 0x23 and
    // match '#'.
    if (c < 0x20 || c > 0x7F)
        return c;
    switch (set) {
    case Charset::Ascii:
        return c;
    case Charset::DecSpecialGraphics:
        return c >= 0x5F && c <= 0x7E ? decSpecialGraphics[c - 0x5F] : c;
    case Charset::DecSupplemental:
        // A 94-character set leaves 0x20 and 0x7F alone, whereas the 96-character one below maps
        // them too, to 0xA0 and 0xFF.
        return c > 0x20 && c < 0x7F ? decSupplemental(c) : c;
    case Charset::Latin1Supplement:
        return c + 0x80;
    default:
        break;
    }
    // For German, '[' is at position 2 and becomes 0x00C4; '#' is at 0, where the row holds 0, and
    // stays itself.
    const std::size_t position = nationalPositions.find(char(c));
    if (position == std::string_view::npos)
        return c;
    for (const NationalSet &national : nationalSets) {
        if (national.set == set)
            return national.glyphs[position] ? national.glyphs[position] : c;
    }
    return c;
}

}  // namespace terminal

#pragma once

#include <cstdint>

namespace terminal {

// Unicode's grapheme cluster break classes, which decide where one cluster ends.
enum class GraphemeClass : std::uint8_t {
    Other = 1,
    CR,
    LF,
    Control,
    Extend,
    L,  // Hangul leading jamo
    V,  // Hangul vowel jamo
    T,  // Hangul trailing jamo
    LV,
    LVT,
    RegionalIndicator,
    SpacingMark,
    Prepend,
    ZeroWidthJoiner,
    ExtendedPictographic,
};

// What printing and drawing need to know of a code point: its width in cells and how it may
// join a grapheme cluster. Looked up in tables for the first two planes.
namespace CharacterProperties {

// Code points below this are answered from tables built when the program starts.
inline constexpr char32_t tableSize = 0x20000;
extern const std::uint8_t *const widths;
extern const GraphemeClass *const graphemeClasses;
int computeWidth(char32_t c);
GraphemeClass computeGraphemeClass(char32_t c);

// The cells a code point takes as the programs in a tab count them: the C library's wcwidth
// in a UTF-8 locale, each code point on its own (a joiner or a variation selector takes none,
// each emoji of a sequence its own). Zero-width code points join the cell before them; one
// the C library does not know takes one cell, as xterm and tmux give it.
inline int width(char32_t c)
{
    return c < tableSize && widths ? widths[c] : computeWidth(c);  // no table yet during static start-up
}

inline GraphemeClass graphemeClass(char32_t c)
{
    return c < tableSize && graphemeClasses ? graphemeClasses[c] : computeGraphemeClass(c);
}

}  // namespace CharacterProperties

}  // namespace terminal

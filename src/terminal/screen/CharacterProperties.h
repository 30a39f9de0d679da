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

// What printing and packing need to know of a code point: its width in cells and how it
// may join a grapheme cluster. Looked up in a table for the first two planes.
namespace CharacterProperties {

inline constexpr std::uint8_t WidthMask = 3;
inline constexpr std::uint8_t Extends = 1u << 2;       // may continue the cluster before it
inline constexpr std::uint8_t Pictographic = 1u << 3;  // joins only after a zero-width joiner
inline constexpr std::uint8_t JoinsNext = 1u << 4;     // Prepend or Hangul L: may take what follows
// Zero width, Extends or JoinsNext: printing has to look at the cluster around it.
inline constexpr std::uint8_t Clusters = 1u << 5;

// Code points below this are answered from tables built when the program starts.
inline constexpr char32_t tableSize = 0x20000;
extern const std::uint8_t *const table;
extern const GraphemeClass *const graphemeClasses;
std::uint8_t compute(char32_t c);
GraphemeClass computeGraphemeClass(char32_t c);

inline std::uint8_t of(char32_t c)
{
    return c < tableSize && table ? table[c] : compute(c);  // no table yet during static start-up
}

inline int width(char32_t c)
{
    return of(c) & WidthMask;
}

inline GraphemeClass graphemeClass(char32_t c)
{
    return c < tableSize && graphemeClasses ? graphemeClasses[c] : computeGraphemeClass(c);
}

}  // namespace CharacterProperties

}  // namespace terminal

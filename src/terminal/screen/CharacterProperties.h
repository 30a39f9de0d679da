#pragma once

#include <cstdint>

namespace terminal {

// What printing and packing need to know of a code point: its width in cells and how it
// may join a grapheme cluster. Looked up in a table for the first two planes.
namespace CharacterProperties {

inline constexpr std::uint8_t WidthMask = 3;
inline constexpr std::uint8_t Extends = 1u << 2;       // may continue the cluster before it
inline constexpr std::uint8_t Pictographic = 1u << 3;  // joins only after a zero-width joiner
inline constexpr std::uint8_t JoinsNext = 1u << 4;     // Prepend or Hangul L: may take what follows
// Zero width, Extends or JoinsNext: printing has to look at the cluster around it.
inline constexpr std::uint8_t Clusters = 1u << 5;

// Code points below this are answered from a table built when the program starts.
inline constexpr char32_t tableSize = 0x20000;
extern const std::uint8_t *const table;
std::uint8_t compute(char32_t c);

inline std::uint8_t of(char32_t c)
{
    return c < tableSize && table ? table[c] : compute(c);  // no table yet during static start-up
}

inline int width(char32_t c)
{
    return of(c) & WidthMask;
}

}  // namespace CharacterProperties

}  // namespace terminal

#pragma once

#include <cstdint>

namespace terminal {

// Underline styles as SGR 4:n selects them.
enum class UnderlineStyle : std::uint8_t { None = 0, Single = 1, Double = 2, Curly = 3, Dotted = 4, Dashed = 5 };

// Per-cell rendition flags, packed into 16 bits. Wide and WideSpacer mark the two halves of a
// double-width character; they are layout, not rendition, and SGR never touches them.
namespace CellFlag {
inline constexpr std::uint16_t Bold = 1u << 0;
inline constexpr std::uint16_t Faint = 1u << 1;
inline constexpr std::uint16_t Italic = 1u << 2;
inline constexpr std::uint16_t Blink = 1u << 3;
inline constexpr std::uint16_t Inverse = 1u << 4;
inline constexpr std::uint16_t Invisible = 1u << 5;
inline constexpr std::uint16_t Strike = 1u << 6;
inline constexpr std::uint16_t Overline = 1u << 7;
inline constexpr int UnderlineShift = 8;
inline constexpr std::uint16_t UnderlineMask = 7u << UnderlineShift;
inline constexpr std::uint16_t Wide = 1u << 11;
inline constexpr std::uint16_t WideSpacer = 1u << 12;
// Set by DECSCA, not by SGR: selective erase (DECSED, DECSEL) leaves such characters alone.
inline constexpr std::uint16_t Protected = 1u << 13;
// The cell shows part of a picture (its side record says which); printing or erasing it
// takes the picture away. Never part of the pen.
inline constexpr std::uint16_t Image = 1u << 14;
inline constexpr std::uint16_t LayoutMask = Wide | WideSpacer;
}  // namespace CellFlag

constexpr UnderlineStyle underlineOf(std::uint16_t flags)
{
    return UnderlineStyle((flags & CellFlag::UnderlineMask) >> CellFlag::UnderlineShift);
}

constexpr std::uint16_t withUnderline(std::uint16_t flags, UnderlineStyle style)
{
    return std::uint16_t((flags & ~CellFlag::UnderlineMask) | (std::uint16_t(style) << CellFlag::UnderlineShift));
}

}  // namespace terminal

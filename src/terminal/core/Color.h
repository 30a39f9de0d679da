#pragma once

#include <cstdint>

namespace terminal {

// A cell colour packed into 32 bits: the terminal's default colour, an index into the
// 256-colour palette, or a direct 24-bit colour. Packing keeps the hot cell small.
class Color {
public:
    enum class Kind : std::uint8_t { Default = 0, Indexed = 1, Rgb = 2 };

    constexpr Color() = default;
    static constexpr Color indexed(std::uint8_t index) { return Color((1u << 24) | index); }
    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return Color((2u << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b);
    }
    static constexpr Color fromBits(std::uint32_t bits) { return Color(bits); }

    constexpr Kind kind() const { return Kind(m_bits >> 24); }
    constexpr bool isDefault() const { return m_bits == 0; }
    constexpr std::uint8_t index() const { return std::uint8_t(m_bits); }
    constexpr std::uint8_t red() const { return std::uint8_t(m_bits >> 16); }
    constexpr std::uint8_t green() const { return std::uint8_t(m_bits >> 8); }
    constexpr std::uint8_t blue() const { return std::uint8_t(m_bits); }
    constexpr std::uint32_t bits() const { return m_bits; }

    friend constexpr bool operator==(Color, Color) = default;

private:
    constexpr explicit Color(std::uint32_t bits) : m_bits(bits) {}
    std::uint32_t m_bits = 0;
};

// A plain 24-bit colour value, as palettes and colour queries use it.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

}  // namespace terminal

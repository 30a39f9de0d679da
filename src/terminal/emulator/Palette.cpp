/*
 * Holds a terminal's colour table and converts colours to and from X11-style text. The constructor
 * fills the table from standardColor, and resolve turns a cell's colour into RGB by reading that
 * table, the colour's own components or one of the two defaults. parseColor and formatColor are
 * static and touch no palette state, so a caller has to store a parsed colour through the setters
 * itself.
 */
#include "emulator/Palette.h"

#include "emulator/TextCodec.h"

#include <cstdio>

namespace terminal {

namespace {

constexpr std::array<Rgb, 16> systemColors = {{
    {0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0},
    {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
    {127, 127, 127}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// Scales a hex field of 1-4 digits to 8 bits, as X11 colour specs do.
std::optional<std::uint8_t> hexComponent(std::string_view digits)
{
    // An empty field would make max 0 and the division below divide by zero; four digits at most
    // keep value * 255 within 32 bits.
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        const int v = TextCodec::hexDigit(c);
        if (v < 0)
            return std::nullopt;
        value = value * 16 + unsigned(v);
    }
    // The largest value the digits can hold: 15 for one, 65535 for four. Adding half of it rounds
    // to nearest, so "8" gives (2040 + 7) / 15 = 136 and "f" gives 255.
    const unsigned max = (1u << (4 * digits.size())) - 1;
    return std::uint8_t((value * 255 + max / 2) / max);
}

}  // namespace

Palette::Palette()
{
    for (int i = 0; i < 256; ++i)
        m_colors[std::size_t(i)] = standardColor(i);
}

Rgb Palette::standardColor(int index)
{
    // Wraps any int into the table: 256 becomes 0 and -1 becomes 255.
    index &= 0xFF;
    if (index < 16)
        return systemColors[std::size_t(index)];
    if (index < 232) {
        static constexpr std::uint8_t levels[6] = {0, 95, 135, 175, 215, 255};
        // Base-6 digits, red highest: index 208 gives 192, digits 5, 2, 0, hence {255, 135, 0}.
        const int i = index - 16;
        return {levels[i / 36], levels[(i / 6) % 6], levels[i % 6]};
    }
    // Runs from 8 at index 232 to 238 at 255, so it never overflows a byte.
    const auto grey = std::uint8_t(8 + 10 * (index - 232));
    return {grey, grey, grey};
}

Rgb Palette::resolve(Color color, bool foreground) const
{
    switch (color.kind()) {
    case Color::Kind::Indexed:
        return m_colors[color.index()];
    case Color::Kind::Rgb:
        return {color.red(), color.green(), color.blue()};
    case Color::Kind::Default:
        break;
    }
    return foreground ? m_foreground : m_background;
}

std::optional<Rgb> Palette::parseColor(std::string_view spec)
{
    if (spec.substr(0, 4) == "rgb:") {
        spec.remove_prefix(4);
        const auto first = spec.find('/');
        // A missing first slash carries npos over, so one test covers both slashes.
        const auto second = first == std::string_view::npos ? first : spec.find('/', first + 1);
        if (second == std::string_view::npos)
            return std::nullopt;
        const auto r = hexComponent(spec.substr(0, first));
        const auto g = hexComponent(spec.substr(first + 1, second - first - 1));
        const auto b = hexComponent(spec.substr(second + 1));
        if (!r || !g || !b)
            return std::nullopt;
        return Rgb {*r, *g, *b};
    }
    if (!spec.empty() && spec[0] == '#') {
        spec.remove_prefix(1);
        if (spec.empty() || spec.size() % 3 != 0 || spec.size() > 12)
            return std::nullopt;
        const std::size_t n = spec.size() / 3;
        // "#" forms keep the high-order digits (#fff is f0f0f0, not ffffff).
        auto field = [&](std::size_t i) -> std::optional<std::uint8_t> {
            int value = 0;
            for (std::size_t k = 0; k < std::min<std::size_t>(n, 2); ++k) {
                const int v = TextCodec::hexDigit(spec[i * n + k]);
                if (v < 0)
                    return std::nullopt;
                value = value * 16 + v;
            }
            // Digits past the second do not change the result but must still be hex, or the whole
            // spec is refused.
            for (std::size_t k = 2; k < n; ++k)
                if (TextCodec::hexDigit(spec[i * n + k]) < 0)
                    return std::nullopt;
            return std::uint8_t(n == 1 ? value << 4 : value);
        };
        const auto r = field(0), g = field(1), b = field(2);
        if (!r || !g || !b)
            return std::nullopt;
        return Rgb {*r, *g, *b};
    }
    return std::nullopt;
}

std::string Palette::formatColor(Rgb rgb)
{
    char buffer[32];
    // Multiplying by 257 repeats the byte, ff becoming ffff, and parseColor turns the result back
    // into the same byte.
    std::snprintf(buffer, sizeof buffer, "rgb:%04x/%04x/%04x", rgb.red * 257, rgb.green * 257, rgb.blue * 257);
    return buffer;
}

}  // namespace terminal

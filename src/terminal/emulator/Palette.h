#pragma once

#include "core/Color.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// The 256 indexed colours and the three dynamic colours (text, background, cursor) that
// programs can query and change.
class Palette {
public:
    Palette();

    Rgb color(int index) const { return m_colors[std::size_t(index & 0xFF)]; }
    Rgb foreground() const { return m_foreground; }
    Rgb background() const { return m_background; }
    Rgb cursor() const { return m_cursor; }
    void setColor(int index, Rgb rgb) { m_colors[std::size_t(index & 0xFF)] = rgb; }
    void setForeground(Rgb rgb) { m_foreground = rgb; }
    void setBackground(Rgb rgb) { m_background = rgb; }
    void setCursor(Rgb rgb) { m_cursor = rgb; }

    // Resolves a cell colour; `foreground` picks which default applies.
    Rgb resolve(Color color, bool foreground) const;

    // The familiar xterm colours: 16 system colours, the 6x6x6 cube and the grey ramp.
    static Rgb standardColor(int index);

    // Parses "rgb:r/g/b" (1-4 hex digits each) and "#rgb" forms of 3, 6, 9 or 12 digits.
    static std::optional<Rgb> parseColor(std::string_view spec);
    // Formats as "rgb:rrrr/gggg/bbbb", the form xterm answers queries with.
    static std::string formatColor(Rgb rgb);

private:
    std::array<Rgb, 256> m_colors;
    Rgb m_foreground {229, 229, 229};
    Rgb m_background {0, 0, 0};
    Rgb m_cursor {229, 229, 229};
};

}  // namespace terminal

/*
 * Turns the semicolon-separated arguments of an inline picture into fields, then works out how
 * many pixels the picture covers. parse() starts from the defaults and hands widths and heights to
 * dimension(), which keeps the unit beside the number because screen and cell sizes are only known
 * later. drawnSize() resolves both sides through pixels(), where 0 stands for automatic, and fills
 * in or fits them by the picture's aspect ratio.
 */
#include "graphics/InlineImageArguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace terminal {

namespace {

constexpr int maxDimension = 100000;

bool readInt(std::string_view text, std::int64_t &out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

InlineImageArguments::Dimension dimension(std::string_view text)
{
    using Unit = InlineImageArguments::Dimension::Unit;
    InlineImageArguments::Dimension result;
    Unit unit = Unit::Cells;
    if (text.ends_with("px")) {
        unit = Unit::Pixels;
        text.remove_suffix(2);
    } else if (text.ends_with('%')) {
        unit = Unit::Percent;
        text.remove_suffix(1);
    }
    std::int64_t value = 0;
    // Zero, negative and unreadable values all come out as Auto, just like "auto". "50%" has lost
    // its percent sign by now and gives 50 in percent; a bare "50" counts as cells.
    if (text == "auto" || !readInt(text, value) || value <= 0)
        return result;
    result.unit = unit;
    result.value = int(std::min<std::int64_t>(value, maxDimension));
    return result;
}

// The same in pixels, or 0 for automatic.
int pixels(const InlineImageArguments::Dimension &d, int screen, int cell)
{
    using Unit = InlineImageArguments::Dimension::Unit;
    switch (d.unit) {
    case Unit::Cells:
        // Multiplied in 64 bits and capped before narrowing to int: 100000 cells of 20 pixels make
        // 2000000, cut to 100000.
        return int(std::min<std::int64_t>(std::int64_t(d.value) * cell, maxDimension));
    case Unit::Pixels:
        return d.value;
    case Unit::Percent:
        // Anything above 100 percent counts as the full screen. The result is at least 1, because
        // 0 would read as automatic: 1 percent of 50 pixels gives 1.
        return std::max(1, int(std::int64_t(screen) * std::min(d.value, 100) / 100));
    case Unit::Auto:
        break;
    }
    return 0;
}

}  // namespace

InlineImageArguments InlineImageArguments::parse(std::string_view text)
{
    InlineImageArguments arguments;
    while (!text.empty()) {
        const auto semicolon = text.find(';');
        const std::string_view pair = text.substr(0, semicolon);
        text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        // Only the first '=' splits the pair, so a value may itself contain more of them.
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = pair.substr(0, equals), value = pair.substr(equals + 1);
        if (key == "inline")
            arguments.showInline = value == "1";
        else if (key == "name")
            arguments.name = std::string(value);
        else if (key == "size")
            readInt(value, arguments.size);
        else if (key == "width")
            arguments.width = dimension(value);
        else if (key == "height")
            arguments.height = dimension(value);
        else if (key == "preserveAspectRatio")
            arguments.preserveAspectRatio = value != "0";
    }
    return arguments;
}

InlineImageArguments::PixelSize InlineImageArguments::drawnSize(int pictureWidth, int pictureHeight, int screenWidth,
                                                                int screenHeight, int cellWidth, int cellHeight) const
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const int askedWidth = pixels(width, screenWidth, cellWidth);
    const int askedHeight = pixels(height, screenHeight, cellHeight);
    const double aspect = double(pictureWidth) / pictureHeight;
    auto rounded = [](double value) { return std::clamp(int(std::lround(value)), 1, maxDimension); };
    // Neither side asked for: a 2000x1000 picture on a screen 800 wide becomes 800x400, and a
    // narrower one keeps its own size.
    if (askedWidth == 0 && askedHeight == 0) {
        if (pictureWidth <= screenWidth || screenWidth <= 0)
            return {pictureWidth, pictureHeight};
        return {screenWidth, rounded(screenWidth / aspect)};
    }
    if (askedWidth == 0)
        return {preserveAspectRatio ? rounded(askedHeight * aspect) : pictureWidth, askedHeight};
    if (askedHeight == 0)
        return {askedWidth, preserveAspectRatio ? rounded(askedWidth / aspect) : pictureHeight};
    if (!preserveAspectRatio)
        return {askedWidth, askedHeight};
    // Both given: the largest size of the picture's shape inside the box.
    if (double(askedWidth) / askedHeight > aspect)
        return {rounded(askedHeight * aspect), askedHeight};
    // The box is no wider than the picture's shape, so the width decides: a 200x100 picture in a
    // 400x300 box becomes 400x200, while a 400x100 box takes the branch above and gives 200x100.
    return {askedWidth, rounded(askedWidth / aspect)};
}

}  // namespace terminal

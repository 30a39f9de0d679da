/*
 * Decodes a sixel stream, fed in pieces of any length, into a picture of 32-bit pixels. feed()
 * collects a command's numbers until a character that is neither digit nor semicolon arrives, then
 * endCommand() applies them; data characters go to paint(), which draws at the current column and
 * band. ensureSize() grows the canvas on demand, and its capacity may exceed the painted extent
 * kept in m_width and m_height. finish() comes last and cuts the canvas down to that extent.
 */
#include "graphics/SixelDecoder.h"

#include <algorithm>
#include <cmath>

namespace terminal {

namespace {

// The alpha byte is full, so a painted pixel is never 0, not even black (0xFF000000). finish()
// relies on this to tell painted pixels from untouched ones.
constexpr std::uint32_t opaque(int r, int g, int b)
{
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// Percent (0-100) to a byte.
int percent(int value) { return (std::clamp(value, 0, 100) * 255 + 50) / 100; }

// The sixteen colours a graphics terminal starts with (percent RGB, as the VT340 set them).
constexpr std::array<std::array<int, 3>, 16> startColors {{
    {0, 0, 0}, {20, 20, 80}, {80, 13, 13}, {20, 80, 20}, {80, 20, 80}, {20, 80, 80}, {80, 80, 20}, {53, 53, 53},
    {26, 26, 26}, {33, 33, 60}, {60, 26, 26}, {33, 60, 33}, {60, 33, 60}, {33, 60, 60}, {60, 60, 33}, {80, 80, 80},
}};

// Hue, lightness, saturation with hue 0 at blue, as graphics terminals number it.
std::uint32_t fromHls(int hue, int lightness, int saturation)
{
    // The 240 degree shift turns the blue-based hue into the usual red-based one: hue 120 becomes
    // 0, so lightness 50 with saturation 100 gives pure red.
    const double h = std::fmod(double(std::clamp(hue, 0, 360)) + 240.0, 360.0) / 360.0;
    const double l = std::clamp(lightness, 0, 100) / 100.0;
    const double s = std::clamp(saturation, 0, 100) / 100.0;
    if (s == 0.0) {
        const int grey = int(std::lround(l * 255));
        return opaque(grey, grey, grey);
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    auto channel = [&](double t) {
        t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
        const double v = t < 1.0 / 6 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6 : p;
        return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return opaque(channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3));
}

}  // namespace

// The byte limit becomes a pixel limit at four bytes each. Both sides are clamped to at least 1,
// so a zero or negative maximum still leaves a valid bound.
SixelDecoder::SixelDecoder(int backgroundSelect, std::size_t maxBytes, int maxWidth, int maxHeight)
    : m_transparent(backgroundSelect == 1)
    , m_maxPixels(maxBytes / sizeof(std::uint32_t))
    , m_maxWidth(std::clamp(maxWidth, 1, maxSide))
    , m_maxHeight(std::clamp(maxHeight, 1, maxSide))
{
    for (std::size_t i = 0; i < startColors.size(); ++i)
        m_palette[i] = opaque(percent(startColors[i][0]), percent(startColors[i][1]), percent(startColors[i][2]));
    for (std::size_t i = startColors.size(); i < m_palette.size(); ++i)
        m_palette[i] = opaque(0, 0, 0);
    m_color = m_palette[0];
}

// On false the canvas is left as it was, so the caller has to clip to the current capacity.
bool SixelDecoder::ensureSize(int width, int height)
{
    if (width <= m_capacityWidth && height <= m_capacityHeight)
        return true;
    // The canvas never shrinks: what is painted already stays where it is.
    const int neededWidth = std::max(width, m_capacityWidth);
    const int neededHeight = std::max(height, m_capacityHeight);
    if (neededWidth > m_maxWidth || neededHeight > m_maxHeight
        || std::size_t(neededWidth) * std::size_t(neededHeight) > m_maxPixels)
        return false;
    // Grow by half again, so a picture painted band by band is copied a few times in all, not
    // at each band; near the bound, with as much of that slack as still fits.
    int newWidth = width > m_capacityWidth ? std::min(m_maxWidth, std::max(width, m_capacityWidth + m_capacityWidth / 2))
                                           : m_capacityWidth;
    int newHeight = height > m_capacityHeight
        ? std::min(m_maxHeight, std::max(height, m_capacityHeight + m_capacityHeight / 2))
        : m_capacityHeight;
    // Gives up slack in the height first, then in the width, but never below what is needed. With
    // a limit of 10000 pixels, a 100x80 canvas asked for 86 rows would grow to 120, and gets 100
    // instead.
    if (std::size_t(newWidth) * std::size_t(newHeight) > m_maxPixels)
        newHeight = std::max(neededHeight, int(std::min<std::size_t>(newHeight, m_maxPixels / std::size_t(newWidth))));
    if (std::size_t(newWidth) * std::size_t(newHeight) > m_maxPixels)
        newWidth = std::max(neededWidth, int(std::min<std::size_t>(newWidth, m_maxPixels / std::size_t(newHeight))));
    if (newWidth == m_capacityWidth) {
        // Rows added below: the rows above stay where they are.
        m_pixels.resize(std::size_t(newWidth) * std::size_t(newHeight), 0);
    } else {
        // A new width changes where each row starts, so the rows are copied one by one into a
        // zeroed canvas.
        std::vector<std::uint32_t> grown(std::size_t(newWidth) * std::size_t(newHeight), 0);
        for (int y = 0; y < m_capacityHeight; ++y)
            std::copy_n(m_pixels.data() + std::size_t(y) * std::size_t(m_capacityWidth), m_capacityWidth,
                        grown.data() + std::size_t(y) * std::size_t(newWidth));
        m_pixels = std::move(grown);
    }
    m_capacityWidth = newWidth;
    m_capacityHeight = newHeight;
    return true;
}

void SixelDecoder::paint(int bits)
{
    // The repeat count holds for one sixel only, blank ones included, so it is reset before the
    // early return.
    const int count = m_repeat;
    m_repeat = 1;
    const int from = m_x;
    // The column stops one past the right bound, so repeated large counts cannot overflow it. With
    // a maximum of 1000, 50 sixels from column 990 leave it at 1001 and paint columns 990 to 999.
    m_x = int(std::min<long>(long(m_x) + count, m_maxWidth + 1L));
    if (bits == 0)
        return;  // blank sixels only move on
    const int to = std::min(m_x, m_maxWidth);
    // Past the bounds only what the canvas already holds is painted.
    ensureSize(to, std::min(m_band + 6 * m_aspect, m_maxHeight));
    const int right = std::min(to, m_capacityWidth);
    if (from >= right || m_band >= m_capacityHeight)
        return;
    for (int bit = 0; bit < 6; ++bit) {
        if (!(bits & (1 << bit)))
            continue;
        for (int dy = 0; dy < m_aspect; ++dy) {
            // Bit 0 is the top dot, and each dot is m_aspect rows high: in band 12 with aspect 2,
            // bit 3 covers rows 18 and 19.
            const int y = m_band + bit * m_aspect + dy;
            if (y >= m_capacityHeight)
                break;
            std::uint32_t *row = m_pixels.data() + std::size_t(y) * std::size_t(m_capacityWidth);
            std::fill(row + from, row + right, m_color);
        }
    }
    {
        m_width = std::max(m_width, right);
        // Finds the lowest dot set, so that empty rows at the bottom of a band do not add to the
        // height. Bits 000101 in band 6 with aspect 1 give a height of 9.
        int lowest = 5;
        while (lowest > 0 && !(bits & (1 << lowest)))
            --lowest;
        m_height = std::max(m_height, std::min(m_band + (lowest + 1) * m_aspect, m_capacityHeight));
    }
}

void SixelDecoder::defineColor()
{
    // Five numbers define a register and select it; fewer only select it. The canvas stores
    // colours rather than register numbers, so redefining a register leaves earlier pixels
    // unchanged.
    const int index = m_params[0];
    if (m_paramCount >= 5) {
        std::uint32_t color = 0;
        if (m_params[1] == 1)
            color = fromHls(m_params[2], m_params[3], m_params[4]);
        else if (m_params[1] == 2)
            color = opaque(percent(m_params[2]), percent(m_params[3]), percent(m_params[4]));
        else
            return;
        m_palette[std::size_t(index % colorRegisters)] = color;
    }
    m_color = m_palette[std::size_t(index % colorRegisters)];
}

void SixelDecoder::endCommand()
{
    // The last number has no semicolon after it, so it is counted here: "#2" arrives with a count
    // of 0 and leaves with 1.
    if (m_paramStarted && m_paramCount < int(m_params.size()))
        ++m_paramCount;
    switch (m_command) {
    case Command::Repeat:
        m_repeat = std::max(1, m_params[0]);
        break;
    case Command::Color:
        if (m_paramCount > 0)
            defineColor();
        break;
    case Command::Raster: {
        // Pan;Pad is the pixel's height to width; Ph;Pv the picture's size, which only ever
        // grows what is painted (an unpainted declared area takes the background). Nothing is
        // allocated for it: a few bytes may declare the largest picture there is.
        const int pan = m_params[0], pad = m_params[1];
        // The ratio is rounded to whole rows per dot: 2;1 gives 2 and 7;3 gives 2. It is taken
        // only at the top left, since it also sets the band height.
        if (m_paramCount >= 2 && pan > 0 && pad > 0 && m_x == 0 && m_band == 0)
            m_aspect = std::clamp((pan + pad / 2) / pad, 1, 10);
        if (m_paramCount >= 4 && m_params[2] > 0 && m_params[3] > 0) {
            m_declaredWidth = std::max(m_declaredWidth, std::min(m_params[2], m_maxWidth));
            m_declaredHeight = std::max(m_declaredHeight, std::min(m_params[3], m_maxHeight));
        }
        break;
    }
    case Command::None:
        break;
    }
    // The numbers must return to zero, because feed() builds the next command's digits on top of
    // them.
    m_command = Command::None;
    m_params = {};
    m_paramCount = 0;
    m_paramStarted = false;
}

void SixelDecoder::feed(std::string_view data)
{
    for (const char c : data) {
        if (m_command != Command::None) {
            if (c >= '0' && c <= '9') {
                if (m_paramCount < int(m_params.size())) {
                    int &value = m_params[std::size_t(m_paramCount)];
                    // The cap keeps the next multiplication by ten well inside an int, however
                    // many digits follow.
                    value = std::min(value * 10 + (c - '0'), 0xFFFFF);
                }
                m_paramStarted = true;
                continue;
            }
            if (c == ';') {
                if (m_paramCount < int(m_params.size()))
                    ++m_paramCount;
                m_paramStarted = false;
                continue;
            }
            // The character that ends a command is not used up: in "!10~" the '~' sets the repeat
            // to 10 and is then painted ten times below.
            endCommand();
        }
        if (c >= '?' && c <= '~') {
            // '?' becomes 0, a blank column, and '~' becomes 63, all six dots.
            paint(c - '?');
        } else if (c == '!') {
            m_command = Command::Repeat;
        } else if (c == '#') {
            m_command = Command::Color;
        } else if (c == '"') {
            m_command = Command::Raster;
        } else if (c == '$') {
            m_x = 0;
        } else if (c == '-') {
            m_x = 0;
            // Held at the maximum height, where paint() draws nothing more, so endless line feeds
            // cannot overflow the band.
            m_band = std::min(m_band + 6 * m_aspect, m_maxHeight);
        }
    }
}

TerminalImage SixelDecoder::finish()
{
    if (m_command != Command::None)
        endCommand();
    TerminalImage image;
    if (m_width <= 0 || m_height <= 0)
        return image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.resize(std::size_t(m_width) * std::size_t(m_height));
    const std::uint32_t background = backgroundColor();
    for (int y = 0; y < m_height; ++y) {
        // The two buffers have different row lengths, as the canvas may carry spare columns on the
        // right.
        const std::uint32_t *from = m_pixels.data() + std::size_t(y) * std::size_t(m_capacityWidth);
        std::uint32_t *to = image.pixels.data() + std::size_t(y) * std::size_t(m_width);
        for (int x = 0; x < m_width; ++x)
            to[x] = from[x] ? from[x] : background;
    }
    m_pixels = {};
    // Zeroing the extent makes a second call return an empty picture. The position, palette and
    // aspect keep their values.
    m_capacityWidth = m_capacityHeight = m_width = m_height = 0;
    return image;
}

}  // namespace terminal

// Pictures: Sixel strings, and what programs ask about the graphics the terminal draws.
#include "emulator/TerminalEmulator.h"

#include <algorithm>

namespace terminal {

namespace {

// A Sixel picture is decoded within this many bytes of pixels (and the cache limit).
constexpr std::size_t maxSixelBytes = 64u * 1024 * 1024;

int ceilDiv(int value, int by) { return (value + by - 1) / by; }

}  // namespace

void TerminalEmulator::setPictureNotices(std::u32string unsupportedFormat, std::u32string unreadable)
{
    m_pictureNotices = {std::move(unsupportedFormat), std::move(unreadable)};
}

void TerminalEmulator::printNotice(std::u32string_view text)
{
    m_screen.print(text);
    m_repeatable = false;
}

void TerminalEmulator::setCellPixelSize(int width, int height)
{
    m_cellWidth = std::clamp(width, 1, 1000);
    m_cellHeight = std::clamp(height, 1, 1000);
}

bool TerminalEmulator::dcsStart(const VtSequence &s)
{
    if (s.finalByte != 'q' || s.intermediateCount != 0 || s.privateMarker != 0)
        return false;
    m_repeatable = false;
    // Nothing past what the screen can show of a picture is painted: wider than the screen,
    // or taller than a placement's rows, it is cut when placed anyway.
    const int maxWidth = m_screen.size().columns * m_cellWidth;
    const int maxHeight = int(std::min<long long>(SixelDecoder::maxSide, (long long)(TerminalScreen::maxImageRows) * m_cellHeight));
    m_sixel = std::make_shared<SixelDecoder>(s.param(1, 0), std::min(maxSixelBytes, m_images.limitBytes()), maxWidth,
                                             maxHeight);
    return true;
}

// Painting sixels is work in proportion to what the data asks for: it is done away from the
// engine lock, piece by piece as the data comes.
void TerminalEmulator::dcsData(std::string_view data)
{
    if (m_sixel)
        deferPictureWork([decoder = m_sixel, data = std::string(data)] { decoder->feed(data); }, {});
}

void TerminalEmulator::dcsEnd(bool complete)
{
    if (complete && m_sixel) {
        struct Finished {
            std::shared_ptr<const TerminalImage> image;
            int lastBandTop = 0;
            int bandHeight = 6;
        };
        auto finished = std::make_shared<Finished>();
        deferPictureWork(
            [decoder = m_sixel, finished] {
                finished->image = std::make_shared<const TerminalImage>(decoder->finish());
                finished->lastBandTop = decoder->lastBandTop();
                finished->bandHeight = decoder->bandHeight();
            },
            [this, finished] {
                showSixel(std::move(finished->image), finished->lastBandTop, finished->bandHeight);
                return true;
            });
    }
    m_sixel.reset();
}

void TerminalEmulator::showSixel(std::shared_ptr<const TerminalImage> image, int lastBandTop, int bandHeight)
{
    if (image->isNull())
        return;
    if (m_modes.sixelDisplayMode) {
        // Display mode: the picture sits at the top left and nothing moves.
        const Point cursor = m_screen.cursor();
        const bool origin = m_screen.originMode();
        m_screen.setOriginMode(false);
        m_screen.moveTo(1, 1);
        showImage(std::move(image), TerminalScreen::ImageCursor::Unmoved);
        m_screen.setOriginMode(origin);
        m_screen.moveTo(cursor.row + 1, cursor.column + 1);
        return;
    }
    // Sixel scrolling, as xterm does it: the text cursor follows the bands down, and a band
    // that starts in the last row of the scrolling region scrolls the region up one row first,
    // however much room the band itself still has there. Placing the picture scrolls only as
    // far as its rows need; the bands may ask for more.
    const Point cursor = m_screen.cursor();
    const bool inRegion = cursor.row >= m_screen.topMargin() && cursor.row <= m_screen.bottomMargin();
    const int bottom = inRegion ? m_screen.bottomMargin() : m_screen.size().rows - 1;
    const int rows = std::min(ceilDiv(image->height, m_cellHeight), TerminalScreen::maxImageRows);
    int bandScrolls = 0;
    if (inRegion) {
        const long long lastRowTop = (long long)(bottom) * m_cellHeight;
        long long top = (long long)(cursor.row) * m_cellHeight;
        for (int band = bandHeight; band <= lastBandTop; band += bandHeight) {
            long long bandTop = top + band;
            while (bandTop >= lastRowTop) {
                ++bandScrolls;
                bandTop -= m_cellHeight;
                top -= m_cellHeight;
            }
        }
    }
    const int rowsScrolled = std::max(0, cursor.row + rows - 1 - bottom);
    showImage(std::move(image),
              m_modes.sixelCursorRight ? TerminalScreen::ImageCursor::Right : TerminalScreen::ImageCursor::LastRow);
    if (bandScrolls > rowsScrolled)
        m_screen.scrollUpWithCursor(bandScrolls - rowsScrolled);
}

void TerminalEmulator::showImage(std::shared_ptr<const TerminalImage> image, TerminalScreen::ImageCursor after,
                                 std::optional<PixelRect> drawn)
{
    const int width = image->width, height = image->height;
    const PixelRect target = drawn.value_or(PixelRect{0, 0, width, height});
    const std::uint32_t id = m_images.addImage(std::move(image));
    if (!id)
        return;
    ImagePlacement placement;
    placement.image = id;
    placement.cellWidth = m_cellWidth;
    placement.cellHeight = m_cellHeight;
    placement.columns = std::min(ceilDiv(target.width, m_cellWidth), m_screen.size().columns);
    placement.rows = std::min(ceilDiv(target.height, m_cellHeight), TerminalScreen::maxImageRows);
    placement.source = {0, 0, width, height};
    placement.target = target;
    if (const std::uint32_t placed = m_images.addPlacement(placement))
        m_screen.placeImage(placed, placement.columns, placement.rows, after);
}

// XTSMGRAPHICS: CSI ? item ; action ; value S. Items: 1 colour registers, 2 the Sixel
// picture's largest size, 3 ReGIS (not drawn). Actions: 1 read, 2 reset, 3 set, 4 read the
// most allowed. The reply is CSI ? item ; status ; values S with status 0 for success, 1
// for an unknown item, 2 for an unknown action.
void TerminalEmulator::graphicsAttribute(const VtSequence &s)
{
    const int item = s.param(0, 0);
    const int action = s.param(1, 0);
    const std::string head = "\x1B[?" + std::to_string(item) + ';';
    if (item != 1 && item != 2) {
        reply(head + "1;0S");
        return;
    }
    if (action < 1 || action > 4) {
        reply(head + "2;0S");
        return;
    }
    if (item == 1) {
        reply(head + "0;" + std::to_string(SixelDecoder::colorRegisters) + 'S');
        return;
    }
    // Pictures may be as large as the decoder allows; the screen shows what fits in it.
    const Size size = m_screen.size();
    int width = std::min(SixelDecoder::maxSide, size.columns * m_cellWidth);
    int height = std::min(SixelDecoder::maxSide, size.rows * m_cellHeight);
    if (action == 4)
        width = height = SixelDecoder::maxSide;
    reply(head + "0;" + std::to_string(width) + ';' + std::to_string(height) + 'S');
}

}  // namespace terminal

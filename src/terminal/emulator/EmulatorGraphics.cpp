// Pictures: Sixel strings, and what programs ask about the graphics the terminal draws.
#include "emulator/TerminalEmulator.h"

#include "core/Geometry.h"

#include <algorithm>

namespace terminal {

namespace {

// A Sixel picture is decoded within this many bytes of pixels (and the cache limit).
constexpr std::size_t maxSixelBytes = 64u * 1024 * 1024;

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
        auto picture = std::make_shared<SixelPicture>();
        deferPictureWork(
            [decoder = m_sixel, picture] {
                picture->image = std::make_shared<const TerminalImage>(decoder->finish());
                picture->declaredWidth = decoder->declaredWidth();
                picture->declaredHeight = decoder->declaredHeight();
                picture->background = decoder->backgroundColor();
                picture->lastBandTop = decoder->lastBandTop();
                picture->bandHeight = decoder->bandHeight();
            },
            [this, picture] {
                showSixel(std::move(*picture));
                return true;
            });
    }
    m_sixel.reset();
}

void TerminalEmulator::showSixel(SixelPicture picture)
{
    std::shared_ptr<const TerminalImage> image = std::move(picture.image);
    // The declared size beyond what was painted shows the background without pixels of its
    // own (or nothing, transparent); a picture of nothing but a declared size is such a box.
    const PixelRect extent {0, 0, std::max(image->width, picture.declaredWidth), std::max(image->height, picture.declaredHeight)};
    if (extent.width <= 0 || extent.height <= 0)
        return;
    if (image->isNull()) {
        auto clear = std::make_shared<TerminalImage>();
        clear->width = clear->height = 1;
        clear->pixels = {0};
        image = std::move(clear);
    }
    const bool backdrop = extent.width > image->width || extent.height > image->height;
    const PixelRect drawn {0, 0, image->width, image->height};
    const std::uint32_t backdropColor = backdrop ? picture.background : 0;
    if (m_modes.sixelDisplayMode) {
        // Display mode: the picture sits at the top left and nothing moves.
        const Point cursor = m_screen.cursor();
        const bool origin = m_screen.originMode();
        m_screen.setOriginMode(false);
        m_screen.moveTo(1, 1);
        showImage(std::move(image), TerminalScreen::ImageCursor::Unmoved, drawn, extent, backdropColor);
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
    const int rows = std::min(ceilDiv(extent.height, m_cellHeight), TerminalScreen::maxImageRows);
    int bandScrolls = 0;
    if (inRegion) {
        const long long lastRowTop = (long long)(bottom) * m_cellHeight;
        long long top = (long long)(cursor.row) * m_cellHeight;
        for (int band = picture.bandHeight; band <= picture.lastBandTop; band += picture.bandHeight) {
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
              m_modes.sixelCursorRight ? TerminalScreen::ImageCursor::Right : TerminalScreen::ImageCursor::LastRow, drawn,
              extent, backdropColor, [this, extra = bandScrolls - rowsScrolled] {
                  if (extra > 0)
                      m_screen.scrollUpWithCursor(extra);
              });
}

void TerminalEmulator::showImage(std::shared_ptr<const TerminalImage> image, TerminalScreen::ImageCursor after,
                                 std::optional<PixelRect> drawn, PixelRect backdrop, std::uint32_t backdropColor,
                                 std::function<void()> then)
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
    const int boxWidth = std::max(target.width, backdrop.width), boxHeight = std::max(target.height, backdrop.height);
    placement.columns = std::min(ceilDiv(boxWidth, m_cellWidth), m_screen.size().columns);
    placement.rows = std::min(ceilDiv(boxHeight, m_cellHeight), TerminalScreen::maxImageRows);
    placement.source = {0, 0, width, height};
    placement.target = target;
    placement.backdrop = backdrop;
    placement.backdropColor = backdropColor;
    if (const std::uint32_t placed = m_images.addPlacement(placement))
        placeImageCells(placed, placement.columns, placement.rows, after, false, std::move(then));
}

void TerminalEmulator::placeImageCells(std::uint32_t placed, int columns, int rows, TerminalScreen::ImageCursor after,
                                       bool underText, std::function<void()> then)
{
    // A row costs its cells, and the row of the screen it may scroll into the history. A box
    // that stays on the screen (the cursor does not move) has no more cells than it.
    const std::size_t rowCost = std::size_t(std::max(columns, 1)) + std::size_t(m_screen.size().columns);
    if (after == TerminalScreen::ImageCursor::Unmoved || takePictureCells(rowCost * std::size_t(std::max(rows, 0)))) {
        m_screen.placeImage(placed, columns, rows, after, underText);
        if (then)
            then();
        return;
    }
    const int rowsPerStep = std::max(1, int(cellsPerStep / rowCost));
    deferPictureWork({}, [this, placed, columns, rows, after, underText, then = std::move(then), rowsPerStep, next = 0]() mutable {
        const int to = std::min(rows, next + rowsPerStep);
        m_screen.placeImage(placed, columns, rows, after, underText, next, to);
        next = to;
        if (next < rows)
            return false;
        if (then)
            then();
        return true;
    });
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

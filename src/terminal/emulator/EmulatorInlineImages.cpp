// Inline picture files (OSC 1337 ; File=…:<base64>, and the same in parts with MultipartFile,
// FilePart and FileEnd): shown at the cursor at the size the arguments ask for.
#include "emulator/TerminalEmulator.h"

#include "core/Limits.h"
#include "graphics/ImageDecoding.h"
#include "graphics/InlineImageArguments.h"

#include <algorithm>

namespace terminal {

namespace {

// A picture file may hold this many bytes, and decode to no more pixels than the cache holds.
constexpr std::size_t maxInlineFileBytes = limits::maxInlineImageOscBytes / 4 * 3;
// At four bytes a pixel this is 16,777,216 pixels, such as 4096 x 4096; a lower cache limit takes
// its place when a decode is queued.
constexpr std::size_t maxInlinePixelBytes = 64u * 1024 * 1024;

}  // namespace

// The head still carries the "1337;" that inlineImageCommand no longer sees. Only the two forms
// that bring picture data get the large bound; MultipartFile and FileEnd get 0 like any other
// string.
std::size_t TerminalEmulator::oscCapacity(std::string_view head) const
{
    return head.starts_with("1337;File=") || head.starts_with("1337;FilePart=") ? limits::maxInlineImageOscBytes : 0;
}

// m_inlineUpload lives from MultipartFile to FileEnd: parts or an end without it are ignored, and
// a new MultipartFile discards an unfinished one.
void TerminalEmulator::inlineImageCommand(std::string_view arguments)
{
    if (arguments.starts_with("File=")) {
        // Even a File with no colon ends an upload in progress.
        m_inlineUpload.reset();
        const std::string_view rest = arguments.substr(5);
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos)
            return;
        showInlineImage(rest.substr(0, colon), {std::string(rest.substr(colon + 1))}, true);
    } else if (arguments.starts_with("MultipartFile=")) {
        m_inlineUpload = InlineUpload {std::string(arguments.substr(14)), {}};
    } else if (arguments.starts_with("FilePart=") && m_inlineUpload) {
        // Each part is base64 of its own; a file that grows past the bound is dropped.
        std::optional<std::string> part = ImageDecoding::fromBase64(arguments.substr(9));
        // One bad or oversized part drops the whole upload, so the parts after it and FileEnd do
        // nothing.
        if (!part || m_inlineUpload->size + part->size() > maxInlineFileBytes) {
            m_inlineUpload.reset();
        } else {
            m_inlineUpload->size += part->size();
            m_inlineUpload->parts.push_back(std::move(*part));
        }
    } else if (arguments == "FileEnd" && m_inlineUpload) {
        InlineUpload upload = std::move(*m_inlineUpload);
        m_inlineUpload.reset();
        showInlineImage(upload.arguments, std::move(upload.parts), false);
    }
}

// The argument text is parsed before this returns, so the view need not outlive the call. With
// base64 true the joined pieces are still encoded; FilePart data was decoded as it arrived.
void TerminalEmulator::showInlineImage(std::string_view argumentText, std::vector<std::string> pieces, bool base64)
{
    const InlineImageArguments arguments = InlineImageArguments::parse(argumentText);
    if (!arguments.showInline)
        return;  // a download: the terminal saves no files a program sends
    // Shared by both closures: the first fills it in, the second moves it out once the decoding is
    // done.
    auto decoded = std::make_shared<ImageDecoding::Decoded>();
    deferPictureWork(
        [decoded, pieces = std::move(pieces), base64,
         maxBytes = std::min(maxInlinePixelBytes, m_images.limitBytes())]() mutable {
            const std::string file = ImageDecoding::joined(std::move(pieces));
            if (!base64) {
                *decoded = ImageDecoding::fromEncoded(file, maxBytes, ImageDecoding::EncodedFormats::Raster);
            } else if (const std::optional<std::string> data = ImageDecoding::fromBase64(file)) {
                *decoded = ImageDecoding::fromEncoded(*data, maxBytes, ImageDecoding::EncodedFormats::Raster);
            } else {
                decoded->problem = ImageDecoding::DecodeProblem::Unreadable;
            }
        },
        [this, decoded, arguments] {
            placeInlineImage(arguments, std::move(*decoded));
            return true;
        });
}

void TerminalEmulator::placeInlineImage(const InlineImageArguments &arguments, ImageDecoding::Decoded decoded)
{
    if (decoded.problem != ImageDecoding::DecodeProblem::None) {
        printNotice(decoded.problem == ImageDecoding::DecodeProblem::UnsupportedFormat ? m_pictureNotices.unsupportedFormat
                                                                                       : m_pictureNotices.unreadable);
        return;
    }
    auto image = std::make_shared<TerminalImage>(std::move(decoded.image));
    const Size screen = m_screen.size();
    // The screen and cell sizes are read at placement, not when the command arrived. With 80 x 24
    // cells of 10 x 20 pixels, the area passed is 800 x 480.
    const auto drawn = arguments.drawnSize(image->width, image->height, screen.columns * m_cellWidth,
                                           screen.rows * m_cellHeight, m_cellWidth, m_cellHeight);
    // The whole image is the source and this rectangle its target, so a differing size scales it;
    // 95 pixels across 10-pixel cells take 10 columns.
    showImage(std::move(image), TerminalScreen::ImageCursor::Right, PixelRect{0, 0, drawn.width, drawn.height});
}

}  // namespace terminal

// Picture work: the decoding and frame editing the stream stops for, and the compositions drawn
// behind it, so that a host can do it away from the engine lock (feed() does it in line).
#include "emulator/TerminalEmulator.h"

#include "core/Limits.h"

#include <algorithm>

namespace terminal {

void TerminalEmulator::feed(std::string_view bytes)
{
    for (;;) {
        bytes.remove_prefix(feedUntilPictureWork(bytes));
        if (!hasPictureWork())
            return;
        while (hasPictureWork()) {
            if (const std::function<void()> decode = takePictureDecoding())
                decode();
            continuePictureWork();
        }
    }
}

std::size_t TerminalEmulator::feedUntilPictureWork(std::string_view bytes)
{
    if (m_pictureWork)
        return 0;
    const std::int64_t grant = std::int64_t(bytes.size()) * limits::repeatCellsPerByte;
    const std::int64_t screenful = std::int64_t(m_screen.size().columns) * m_screen.size().rows;
    m_repeatBudget = std::min(m_repeatBudget + grant, std::max(screenful, grant));
    // Frame editing a feed does at once, as much as a step after it: about a millisecond.
    m_pictureBudget = frameEditStepPixels;
    m_cellBudget = cellsPerStep;
    const std::size_t taken = m_parser.feed(bytes);
    // Bytes left for later are granted again when they come.
    const std::int64_t untaken = std::int64_t(bytes.size() - taken) * limits::repeatCellsPerByte;
    m_repeatBudget = std::max<std::int64_t>(0, m_repeatBudget - untaken);
    return taken;
}

void TerminalEmulator::deferPictureWork(std::function<void()> decode, std::function<bool()> apply)
{
    m_pictureWork = std::make_unique<PictureWork>();
    m_pictureWork->decode = std::move(decode);
    m_pictureWork->apply = std::move(apply);
    if (!m_pictureWork->decode)
        *m_pictureWork->decoded = true;
    m_parser.pause();
}

std::function<void()> TerminalEmulator::takePictureDecoding()
{
    if (!m_pictureWork || !m_pictureWork->decode)
        return {};
    return [decode = std::exchange(m_pictureWork->decode, {}), decoded = m_pictureWork->decoded] {
        decode();
        *decoded = true;
    };
}

bool TerminalEmulator::continuePictureWork()
{
    if (!m_pictureWork)
        return drawQueuedFrameEdits(frameEditStepPixels);
    if (const std::function<void()> decode = takePictureDecoding())
        decode();
    if (!*m_pictureWork->decoded)
        return false;  // decoding elsewhere, not done yet
    // The work may leave more work behind it: it is taken out first.
    std::unique_ptr<PictureWork> work = std::move(m_pictureWork);
    if (work->apply && !work->apply()) {
        if (!m_pictureWork)
            m_pictureWork = std::move(work);
        return false;
    }
    return !hasPictureWork();
}

bool TerminalEmulator::mayAskForPictureWork(std::string_view bytes)
{
    constexpr std::string_view inlineFile = "1337;";
    for (std::size_t at = bytes.find('\x1B'); at != std::string_view::npos; at = bytes.find('\x1B', at + 1)) {
        const std::string_view after = bytes.substr(at + 1);
        // What an introducer cut off at the end goes on with is in the next piece.
        if (after.empty() || after.front() == '_' || after.front() == 'P')
            return true;
        if (after.front() == ']' && inlineFile.starts_with(after.substr(1, inlineFile.size())))
            return true;
    }
    return false;
}

bool TerminalEmulator::takePictureBudget(std::size_t pixels)
{
    if (pixels > m_pictureBudget)
        return false;
    m_pictureBudget -= pixels;
    return true;
}

bool TerminalEmulator::takePictureCells(std::size_t cells)
{
    if (cells > m_cellBudget)
        return false;
    m_cellBudget -= cells;
    return true;
}

}  // namespace terminal

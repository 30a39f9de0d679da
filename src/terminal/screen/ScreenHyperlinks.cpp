// The screen's OSC 8 links: interning, and forgetting the ones nothing shows any more.
#include "screen/TerminalScreen.h"

#include "screen/CompactLine.h"

#include <algorithm>

namespace terminal {

namespace {

// A look through screen and history for the links still in use may run once the link text
// received since the last one reaches this share of what the look reads.
constexpr std::size_t sweepBytesPerLinkByte = 32;
constexpr std::size_t minLinkBytesBetweenSweeps = 4096;

}  // namespace

std::uint32_t TerminalScreen::internHyperlink(std::string_view target, std::string_view linkId)
{
    m_hyperlinkBytesSinceSweep += target.size() + linkId.size() + 16;
    if (const std::uint32_t id = m_hyperlinks.intern(target, linkId); id != 0 || !m_hyperlinks.isFullFor(target, linkId))
        return id;
    const std::size_t cells = std::size_t(m_size.columns) * std::size_t(m_size.rows);
    const std::size_t sweepCost = m_scrollback.memoryUsage() + 2 * cells * sizeof(Cell);
    if (m_hyperlinkBytesSinceSweep < std::max(minLinkBytesBetweenSweeps, sweepCost / sweepBytesPerLinkByte))
        return 0;
    forgetUnusedHyperlinks();
    return m_hyperlinks.intern(target, linkId);
}

void TerminalScreen::forgetUnusedHyperlinks()
{
    m_hyperlinkBytesSinceSweep = 0;
    std::vector<bool> used(m_hyperlinks.idBound());
    const auto mark = [&](std::uint32_t id) {
        if (id < used.size())
            used[id] = true;
    };
    const auto markRow = [&](const Row &row) {
        if (row.extras.empty())
            return;
        for (const Cell &cell : row.cells) {
            if (cell.extra)
                mark(row.extras[cell.extra - 1u].hyperlink);
        }
    };
    for (const Buffer *buffer : {&m_primary, &m_alternate}) {
        for (const Row &row : buffer->rows)
            markRow(row);
        mark(buffer->saved.pen.hyperlink);
    }
    mark(m_cursor.pen.hyperlink);
    for (int i = 0; i < m_scrollback.size(); ++i) {
        const std::span<const std::uint8_t> line = m_scrollback.packedLine(i);
        if (CompactLine::mayHaveSideRecords(line))
            markRow(CompactLine::decode(line));
    }
    m_hyperlinks.keepOnly(used);
}

}  // namespace terminal

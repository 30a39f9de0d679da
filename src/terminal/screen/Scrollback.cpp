/*
 * Stores history lines as packed bytes in a queue of blocks and finds them through a ring of
 * references. Adding takes two steps: room() makes space and returns where to write, then add()
 * records what was written, with nothing in between. Each block counts its live lines, and
 * dropping or taking lines lowers that count so that empty blocks can leave from the front.
 * References name blocks by serial number, so they stay good as the queue moves on.
 */
#include "screen/Scrollback.h"

#include "core/Limits.h"
#include "screen/CompactLine.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace {

// A block holds many lines, so that the room left unused at the end of each (a line never
// straddles two) stays small next to what it holds.
constexpr std::size_t blockSize = 64 * 1024;
constexpr std::size_t linesPerBlockAtLeast = 8;

}  // namespace

Scrollback::Scrollback(int limit)
    : m_limit(std::clamp(limit, limits::minScrollback, limits::maxScrollback))
{
}

void Scrollback::setLimit(int limit)
{
    limit = std::clamp(limit, limits::minScrollback, limits::maxScrollback);
    if (limit == m_limit)
        return;
    while (m_count > limit)
        dropOldest();
    // Unrolls the ring with the oldest line in slot 0 and no spare slots, since slot() wraps at
    // the vector's size. The packed bytes stay where they are.
    std::vector<LineRef> kept;
    kept.reserve(std::size_t(m_count));
    for (int i = 0; i < m_count; ++i)
        kept.push_back(m_lines[slot(i)]);
    m_lines = std::move(kept);
    m_head = 0;
    m_limit = limit;
}

void Scrollback::dropOldest()
{
    const LineRef &oldest = m_lines[m_head];
    --blockOf(oldest).lines;
    m_head = (m_head + 1) % m_lines.size();
    --m_count;
    retireEmptyBlocks();
}

void Scrollback::retireEmptyBlocks()
{
    // Blocks go in the order they were filled; the newest stays to be written on.
    while (m_blocks.size() > 1 && m_blocks.front().lines == 0) {
        if (m_blocks.front().capacity > m_spare.capacity)
            m_spare = std::move(m_blocks.front());
        m_blocks.pop_front();
        // Keeps blockOf() right: serial 7 is index 2 while the front is 5, and index 1 once it is
        // 6.
        ++m_firstBlock;
    }
}

std::uint8_t *Scrollback::room(std::size_t bytes)
{
    if (m_count == m_limit)
        dropOldest();
    if (!m_blocks.empty() && m_blocks.back().lines == 0)
        m_blocks.back().used = 0;  // nothing in it is alive: start it over
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes) {
        // A 100-byte line gets a 65536-byte block; a 10000-byte one gets 80000, enough for eight
        // such lines.
        const std::size_t wanted = std::max(blockSize, bytes * linesPerBlockAtLeast);
        Block block;
        if (m_spare.capacity >= wanted) {
            block = std::move(m_spare);
            // Moving a block copies its capacity but empties its pointer, so without this the
            // spare would still look usable.
            m_spare = Block {};
        } else {
            block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
            block.capacity = wanted;
        }
        block.used = 0;
        block.lines = 0;
        m_blocks.push_back(std::move(block));
    }
    Block &newest = m_blocks.back();
    return newest.bytes.get() + newest.used;
}

void Scrollback::add(std::size_t size)
{
    Block &newest = m_blocks.back();
    const LineRef line {m_firstBlock + m_blocks.size() - 1, std::uint32_t(newest.used), std::uint32_t(size)};
    newest.used += size;
    ++newest.lines;
    if (std::size_t(m_count) == m_lines.size()) {
        // Growing: the ring is exactly full of live lines, so append in order.
        if (m_head != 0) {
            // Appending keeps age order only when the oldest line is in slot 0.
            std::rotate(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(m_head), m_lines.end());
            m_head = 0;
        }
        m_lines.push_back(line);
    } else {
        // With 5 slots, head 3 and 4 live lines, the new one goes to slot (3 + 4) % 5 = 2.
        m_lines[slot(m_count)] = line;
    }
    ++m_count;
}

void Scrollback::push(const Row &row)
{
    // Space is asked for the upper bound, but only the encoded size is recorded, so the next line
    // starts right after it.
    add(CompactLine::encodeInto(row, room(CompactLine::sizeBound(row))));
}

void Scrollback::pushPacked(std::span<const std::uint8_t> line)
{
    // The source must not lie in this history: room() may drop the block holding it.
    std::memcpy(room(line.size()), line.data(), line.size());
    add(line.size());
}

std::span<const std::uint8_t> Scrollback::packedLine(int index) const
{
    const LineRef &line = m_lines[slot(index)];
    return {blockOf(line).bytes.get() + line.offset, line.size};
}

Row Scrollback::line(int index) const
{
    return CompactLine::decode(packedLine(index));
}

int Scrollback::lineColumns(int index) const
{
    return CompactLine::columns(packedLine(index));
}

bool Scrollback::lineWrapped(int index) const
{
    return CompactLine::isWrapped(packedLine(index));
}

std::vector<Row> Scrollback::takeNewest(int count)
{
    count = std::clamp(count, 0, m_count);
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (int i = m_count - count; i < m_count; ++i) {
        rows.push_back(line(i));
        // The references stay in the ring past the live end, for add() to overwrite. Blocks
        // emptied behind a live one wait until they reach the front.
        --blockOf(m_lines[slot(i)]).lines;
    }
    m_count -= count;
    retireEmptyBlocks();
    return rows;
}

void Scrollback::clear()
{
    m_blocks.clear();
    m_firstBlock = 0;
    m_spare = Block {};
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_head = 0;
    m_count = 0;
}

std::size_t Scrollback::memoryUsage() const
{
    std::size_t bytes = m_lines.capacity() * sizeof(LineRef) + m_spare.capacity;
    for (const Block &block : m_blocks)
        bytes += block.capacity;
    return bytes;
}

}  // namespace terminal

#pragma once

#include "screen/Row.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace terminal {

// The lines that scrolled off the top of the primary screen, oldest first, packed
// (CompactLine) back to back in large blocks, with a ring of references to them. When full,
// the oldest line gives way; a block goes (or is kept for reuse) once none of its lines is
// left. Packing straight into a block spares a heap allocation and a copy per line.
class Scrollback {
public:
    explicit Scrollback(int limit);

    int size() const { return m_count; }
    int limit() const { return m_limit; }
    // Changes the length live; the newest lines are kept.
    void setLimit(int limit);

    void push(const Row &row);
    // Adds a line already packed (see CompactLine).
    void pushPacked(std::span<const std::uint8_t> line);
    // Line `index`, 0 being the oldest, at its stored length.
    Row line(int index) const;
    std::span<const std::uint8_t> packedLine(int index) const;
    int lineColumns(int index) const;
    bool lineWrapped(int index) const;
    // Removes and returns the newest `count` lines, oldest first.
    std::vector<Row> takeNewest(int count);
    void clear();

    // Bytes held by the blocks and the ring.
    std::size_t memoryUsage() const;

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        int lines = 0;  // lines in the ring that live here
    };
    struct LineRef {
        std::uint64_t block = 0;  // serial number of its block
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Room for `bytes` at the end of the newest block, making way for a line first when full.
    std::uint8_t *room(std::size_t bytes);
    // Records the `size` bytes just written into room() as the newest line.
    void add(std::size_t size);
    void dropOldest();
    void retireEmptyBlocks();
    Block &blockOf(const LineRef &line) { return m_blocks[std::size_t(line.block - m_firstBlock)]; }
    const Block &blockOf(const LineRef &line) const { return m_blocks[std::size_t(line.block - m_firstBlock)]; }
    std::size_t slot(int index) const { return (m_head + std::size_t(index)) % m_lines.size(); }

    std::deque<Block> m_blocks;
    std::uint64_t m_firstBlock = 0;  // serial number of m_blocks.front()
    Block m_spare;                   // the last block given up, kept for the next one
    std::vector<LineRef> m_lines;    // the ring, grown up to the limit
    std::size_t m_head = 0;          // slot of the oldest line
    int m_count = 0;
    int m_limit;
};

}  // namespace terminal

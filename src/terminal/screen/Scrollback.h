#pragma once

#include "screen/Row.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace terminal {

// The lines that scrolled off the top of the primary screen, oldest first, in a ring of
// packed lines (CompactLine). When full, the oldest line gives way; its storage is reused.
class Scrollback {
public:
    explicit Scrollback(int limit);

    int size() const { return m_count; }
    int limit() const { return m_limit; }
    // Changes the length live; the newest lines are kept.
    void setLimit(int limit);

    void push(const Row &row);
    // Adds a line already packed (see CompactLine).
    void pushPacked(std::vector<std::uint8_t> &&line);
    // Line `index`, 0 being the oldest, at its stored length.
    Row line(int index) const;
    int lineColumns(int index) const;
    bool lineWrapped(int index) const;
    // Removes and returns the newest `count` lines, oldest first.
    std::vector<Row> takeNewest(int count);
    // Removes all lines and returns them packed, oldest first.
    std::vector<std::vector<std::uint8_t>> takeAll();
    void clear();

    // Bytes held by the lines and the ring itself.
    std::size_t memoryUsage() const;

private:
    // The slot the next line goes into (the oldest one's when full), ready to be overwritten.
    std::vector<std::uint8_t> &nextSlot();
    std::size_t slot(int index) const { return (m_head + std::size_t(index)) % m_lines.size(); }

    std::vector<std::vector<std::uint8_t>> m_lines;
    std::size_t m_head = 0;  // slot of the oldest line
    int m_count = 0;
    int m_limit;
};

}  // namespace terminal

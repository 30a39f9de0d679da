#include "screen/Scrollback.h"

#include "core/Limits.h"
#include "screen/CompactLine.h"

#include <algorithm>

namespace terminal {

Scrollback::Scrollback(int limit)
    : m_limit(std::clamp(limit, limits::minScrollback, limits::maxScrollback))
{
}

void Scrollback::setLimit(int limit)
{
    limit = std::clamp(limit, limits::minScrollback, limits::maxScrollback);
    if (limit == m_limit)
        return;
    std::vector<std::vector<std::uint8_t>> kept;
    const int keep = std::min(m_count, limit);
    kept.reserve(std::size_t(keep));
    for (int i = m_count - keep; i < m_count; ++i)
        kept.push_back(std::move(m_lines[slot(i)]));
    m_lines = std::move(kept);
    m_head = 0;
    m_count = keep;
    m_limit = limit;
}

std::vector<std::uint8_t> &Scrollback::nextSlot()
{
    if (m_lines.size() < std::size_t(m_limit) && std::size_t(m_count) == m_lines.size()) {
        // Still growing: the ring is exactly full of live lines, so append in order.
        if (m_head != 0) {
            std::rotate(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(m_head), m_lines.end());
            m_head = 0;
        }
        ++m_count;
        return m_lines.emplace_back();
    }
    if (m_count < int(m_lines.size()))
        return m_lines[slot(m_count++)];
    // Full: the oldest slot takes the new line.
    std::vector<std::uint8_t> &target = m_lines[m_head];
    m_head = (m_head + 1) % m_lines.size();
    return target;
}

void Scrollback::push(const Row &row)
{
    std::vector<std::uint8_t> &target = nextSlot();
    CompactLine::encode(row, target);
    if (target.capacity() > 4 * target.size() + 64)
        target.shrink_to_fit();
}

void Scrollback::pushPacked(std::vector<std::uint8_t> &&line)
{
    nextSlot() = std::move(line);
}

Row Scrollback::line(int index) const
{
    return CompactLine::decode(m_lines[slot(index)]);
}

int Scrollback::lineColumns(int index) const
{
    return CompactLine::columns(m_lines[slot(index)]);
}

bool Scrollback::lineWrapped(int index) const
{
    return CompactLine::isWrapped(m_lines[slot(index)]);
}

std::vector<Row> Scrollback::takeNewest(int count)
{
    count = std::clamp(count, 0, m_count);
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (int i = m_count - count; i < m_count; ++i)
        rows.push_back(line(i));
    m_count -= count;
    return rows;
}

std::vector<std::vector<std::uint8_t>> Scrollback::takeAll()
{
    std::vector<std::vector<std::uint8_t>> lines;
    lines.reserve(std::size_t(m_count));
    for (int i = 0; i < m_count; ++i)
        lines.push_back(std::move(m_lines[slot(i)]));
    clear();
    return lines;
}

void Scrollback::clear()
{
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_head = 0;
    m_count = 0;
}

std::size_t Scrollback::memoryUsage() const
{
    std::size_t bytes = m_lines.capacity() * sizeof(std::vector<std::uint8_t>);
    for (const auto &line : m_lines)
        bytes += line.capacity();
    return bytes;
}

}  // namespace terminal

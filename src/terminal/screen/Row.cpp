#include "screen/Row.h"

#include "screen/Utf8.h"

#include <algorithm>
#include <cstring>

namespace terminal {

CellExtra &Row::addExtra(int column)
{
    Cell &cell = cells[std::size_t(column)];
    // Side records of overwritten cells linger until the row is reset; pack them when they
    // outnumber the cells so a program redrawing in place cannot grow them without bound.
    if (extras.size() >= cells.size() + 16 || extras.size() >= 0xFFFF) {
        std::vector<CellExtra> kept;
        for (Cell &c : cells) {
            if (c.extra) {
                kept.push_back(std::move(extras[c.extra - 1u]));
                c.extra = std::uint16_t(kept.size());
            }
        }
        extras = std::move(kept);
    }
    extras.emplace_back();
    cell.extra = std::uint16_t(extras.size());
    noteWritten(column + 1);
    return extras.back();
}

void Row::setExtra(int column, const CellExtra &extra)
{
    ensureExtra(column) = extra;
}

namespace {

bool isAllZero(const Cell &cell)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &cell, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

}  // namespace

void Row::fill(int from, int to, const Cell &blank)
{
    from = std::max(from, 0);
    to = std::min(to, columns());
    if (from >= to)
        return;
    if (!isAllZero(blank)) {
        std::fill(cells.data() + from, cells.data() + to, blank);
        noteWritten(to);
        return;
    }
    // Blanking is most of what scrolling and erasing cost. A default blank is all zero
    // bytes, which memset writes many cells at a time, and only the cells before blankFrom
    // can hold anything else.
    const int end = std::min(to, blankFrom);
    if (from < end)
        std::memset(static_cast<void *>(cells.data() + from), 0, std::size_t(end - from) * sizeof(Cell));
    if (to >= blankFrom)
        blankFrom = std::min(blankFrom, from);
}

void Row::reset(int columns, const Cell &blank)
{
    blankFrom = std::min(blankFrom, columns);
    cells.resize(std::size_t(columns));  // cells added are default blanks
    fill(0, columns, blank);
    extras.clear();
    underlay.clear();
    wrapped = false;
    hasWide = false;
}

void Row::resize(int columns)
{
    cells.resize(std::size_t(columns));
    blankFrom = std::min(blankFrom, columns);
    if (columns > 0 && cells.back().isWide())
        cells.back() = Cell {};  // half a wide character cannot stay
}

int Row::usedColumns() const
{
    int used = blankFrom;
    // Most trailing cells were never written: all zero bytes, four cells told apart in one test.
    while (used >= 4) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&cells[std::size_t(used - 4)]);
        auto word = [bytes](int i) {
            std::uint64_t value;
            std::memcpy(&value, bytes + 8 * i, sizeof value);
            return value;
        };
        if ((word(0) | word(1) | word(2) | word(3) | word(4) | word(5) | word(6) | word(7)) != 0)
            break;
        used -= 4;
    }
    while (used > 0 && isAllZero(cells[std::size_t(used - 1)]))
        --used;
    while (used > 0 && cells[std::size_t(used - 1)].isEmpty())
        --used;
    return used;
}

std::string Row::text(bool trimTrailing) const
{
    std::string out;
    std::size_t keep = 0;
    for (int c = 0; c < columns(); ++c) {
        const Cell &cell = cells[std::size_t(c)];
        if (cell.isWideSpacer())
            continue;
        const CellExtra *e = extra(c);
        const bool marked = e && !e->combining.empty();
        if ((cell.ch == 0 || cell.ch == ' ') && !marked) {
            out += ' ';
            continue;
        }
        appendUtf8(out, cell.ch ? cell.ch : U' ');
        if (marked)
            for (char32_t mark : e->combining)
                appendUtf8(out, mark);
        keep = out.size();
    }
    if (trimTrailing)
        out.resize(keep);
    return out;
}

void Row::appendFrom(const Row &source, int from, int to)
{
    hasWide = hasWide || source.hasWide;
    if (source.extras.empty()) {
        cells.insert(cells.end(), source.cells.begin() + from, source.cells.begin() + to);
        noteWritten(columns());
        return;
    }
    for (int c = from; c < to; ++c) {
        Cell cell = source.cells[std::size_t(c)];
        const std::uint16_t extraIndex = cell.extra;
        cell.extra = 0;
        cells.push_back(cell);
        if (extraIndex)
            setExtra(columns() - 1, source.extras[extraIndex - 1u]);
    }
    noteWritten(columns());
}

}  // namespace terminal

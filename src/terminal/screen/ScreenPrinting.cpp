// Printing: the ASCII fast path, the general path with widths, zero-width code points joining
// the cell before them, character sets, and the wrap at the right edge.
#include "screen/TerminalScreen.h"

#include "core/Limits.h"
#include "core/Utf8Run.h"

#include "screen/CharacterProperties.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

namespace terminal {

namespace {

// Code points handed to the printing loop in the shape of the UTF-8 reader.
class CodePoints {
public:
    explicit CodePoints(std::u32string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}
    bool next(char32_t &c)
    {
        if (m_p == m_end)
            return false;
        c = *m_p;
        return true;
    }
    void take() { ++m_p; }
    const char32_t *position() const { return m_p; }
    bool done() const { return m_p == m_end; }
    char32_t front() const { return *m_p; }

private:
    const char32_t *m_p;
    const char32_t *m_end;
};

// A cell of the pen as two 64-bit words, the character with the foreground and then the
// rest: printing stores a cell in two moves instead of one per field.
class CellStamp {
public:
    explicit CellStamp(const Cell &blank)
    {
        static_assert(sizeof(Cell) == 16 && offsetof(Cell, ch) == 0);
        std::memcpy(m_words, &blank, sizeof m_words);
    }
    void put(Cell *target, char32_t c) const
    {
        constexpr int shift = std::endian::native == std::endian::little ? 0 : 32;
        const std::uint64_t first = m_words[0] | std::uint64_t(c) << shift;
        auto *out = reinterpret_cast<unsigned char *>(target);
        std::memcpy(out, &first, sizeof first);
        std::memcpy(out + sizeof first, &m_words[1], sizeof first);
    }

    // A wide character and its spacer, the stamp being that of a narrow one: the halves differ
    // from it only in their layout flag, so no further stamps need registers.
    void putWide(Cell *target, char32_t c) const
    {
        static_assert(offsetof(Cell, flags) == 12);
        constexpr int flagsShift = std::endian::native == std::endian::little ? 32 : 16;
        constexpr int shift = std::endian::native == std::endian::little ? 0 : 32;
        const std::uint64_t first = m_words[0] | std::uint64_t(c) << shift;
        const std::uint64_t wide = m_words[1] | std::uint64_t(CellFlag::Wide) << flagsShift;
        const std::uint64_t spacer = m_words[1] | std::uint64_t(CellFlag::WideSpacer) << flagsShift;
        auto *out = reinterpret_cast<unsigned char *>(target);
        std::memcpy(out, &first, sizeof first);
        std::memcpy(out + 8, &wide, sizeof wide);
        std::memcpy(out + 16, &m_words[0], sizeof first);
        std::memcpy(out + 24, &spacer, sizeof spacer);
    }

    // Stamps `count` (at least one) cells with the bytes of `text`. A short word, the bulk of
    // cursor-addressed output, costs no loop that the processor mispredicts at its end: one of
    // one to three characters takes three overlapping stores, one of four to eight two
    // overlapping groups of four cells; only longer text loops.
    void putAscii(Cell *target, const char *text, int count) const
    {
        auto at = [&](int i) { put(target + i, static_cast<unsigned char>(text[i])); };
        if (count < 4) {
            at(0);
            at(count >> 1);
            at(count - 1);
            return;
        }
        // Four cells at a time in vector registers: the bytes widened to characters, each put
        // beside the rest of the stamp, and every cell stored whole, in five memory accesses
        // where cell by cell takes twelve.
        using Bytes = unsigned char __attribute__((vector_size(16)));
        using Pairs = std::uint16_t __attribute__((vector_size(16)));
        using Quads = std::uint32_t __attribute__((vector_size(16)));
        using Halves = std::uint64_t __attribute__((vector_size(16)));
        constexpr bool little = std::endian::native == std::endian::little;
        Halves stamp;
        std::memcpy(&stamp, m_words, sizeof stamp);
        auto four = [&](int from) {
            Quads loaded {};
            std::memcpy(&loaded, text + from, 4);
            // Each byte joined to a zero byte, then each pair to a zero pair, the zeros on
            // the side that makes them the high half.
            const Bytes zero {};
            const Bytes bytes = little
                ? __builtin_shufflevector(Bytes(loaded), zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23)
                : __builtin_shufflevector(Bytes(loaded), zero, 16, 0, 17, 1, 18, 2, 19, 3, 20, 4, 21, 5, 22, 6, 23, 7);
            const Quads characters = little
                ? Quads(__builtin_shufflevector(Pairs(bytes), Pairs(zero), 0, 8, 1, 9, 2, 10, 3, 11))
                : Quads(__builtin_shufflevector(Pairs(bytes), Pairs(zero), 8, 0, 9, 1, 10, 2, 11, 3));
            const Quads pen = Quads(stamp);  // its character lane is zero
            // Each character beside the foreground: the first halves of two cells at a time.
            const Halves low = Halves(__builtin_shufflevector(characters, pen, 0, 5, 1, 5));
            const Halves high = Halves(__builtin_shufflevector(characters, pen, 2, 5, 3, 5));
            auto store = [&](int i, Halves cell) {
                std::memcpy(static_cast<void *>(target + from + i), &cell, sizeof cell);
            };
            store(0, __builtin_shufflevector(low, stamp, 0, 3));
            store(1, __builtin_shufflevector(low, stamp, 1, 3));
            store(2, __builtin_shufflevector(high, stamp, 0, 3));
            store(3, __builtin_shufflevector(high, stamp, 1, 3));
        };
        four(0);
        if (count > 8) {
            for (int i = 4; i + 4 < count; i += 4)
                four(i);
        }
        four(count - 4);
    }

private:
    std::uint64_t m_words[2];
};

}  // namespace

bool TerminalScreen::cursorInsideHorizontalMargins() const
{
    return m_cursor.column >= m_left && m_cursor.column <= m_right;
}

bool TerminalScreen::cursorInsideVerticalMargins() const
{
    return m_cursor.row >= m_top && m_cursor.row <= m_bottom;
}

void TerminalScreen::wrapLine()
{
    const int left = leftEdge();
    rowAt(m_cursor.row).wrapped = true;
    index();
    m_cursor.column = left;
}

void TerminalScreen::printAscii(std::string_view text)
{
    if (text.empty())
        return;
    if (m_cursor.charsets[std::size_t(m_cursor.gl)] != Charset::Ascii || m_singleShift >= 0 || m_insertMode
        || m_cursor.pen.needsExtra()) {
        printAsciiSlow(text);
        return;
    }
    const int column = m_cursor.column;
    const int right = rightEdge();
    const int count = int(text.size());
    if (m_cursor.pendingWrap || count > right - column + 1) {
        printAsciiWrapping(text);
        return;
    }
    // The common case: the text fits on the cursor's row.
    const int row = m_cursor.row;
    Row &target = rowAt(row);
    clearWideCharacterAt(target, column, column + count);
    const Pen &pen = m_cursor.pen;
    const CellStamp stamp(Cell {0, pen.foreground, pen.background, pen.flags, 0});
    stamp.putAscii(target.cells.data() + column, text.data(), count);
    target.noteWritten(column + count);
    markDirty(row);
    const bool pendingWrap = column + count > right && m_cursor.autoWrap;
    const int cursorColumn = std::min(column + count, right);
    m_cursor.column = cursorColumn;
    m_cursor.pendingWrap = pendingWrap;
    noteAsciiPrinted(row, column + count - 1, cursorColumn, pendingWrap, text.back());
}

// Kept apart so that the common path needs few registers.
[[gnu::noinline]] void TerminalScreen::printAsciiSlow(std::string_view text)
{
    const std::u32string wide(text.begin(), text.end());
    printSlow(wide);
}

// Printable ASCII that reaches the right edge: it wraps (or, without auto-wrap, overwrites
// the last column), a row at a time.
void TerminalScreen::printAsciiWrapping(std::string_view text)
{
    const Pen &pen = m_cursor.pen;
    const CellStamp stamp(Cell {0, pen.foreground, pen.background, pen.flags, 0});
    const char *p = text.data();
    std::size_t remaining = text.size();
    // The cursor is kept in locals and stored once per row: reading back a cursor just
    // written field by field stalls the processor.
    int row = m_cursor.row;
    int column = m_cursor.column;
    // A wrap left pending while autowrap was turned off is void: the last column is overwritten.
    bool pendingWrap = m_cursor.pendingWrap && m_cursor.autoWrap;
    int lastColumn = column;
    while (remaining > 0) {
        if (pendingWrap) {
            m_cursor.column = column;
            wrapLine();
            row = m_cursor.row;
            column = m_cursor.column;
            pendingWrap = false;
        }
        const int right = column <= m_right ? m_right : m_size.columns - 1;
        const int count = int(std::min<std::size_t>(remaining, std::size_t(right - column + 1)));
        Row &target = rowAt(row);
        clearWideCharacterAt(target, column, column + count);
        stamp.putAscii(target.cells.data() + column, p, count);
        target.noteWritten(column + count);
        markDirty(row);
        lastColumn = column + count - 1;
        p += count;
        remaining -= std::size_t(count);
        if (column + count > right) {
            column = right;
            pendingWrap = m_cursor.autoWrap;
        } else {
            column += count;
        }
    }
    m_cursor.column = column;
    m_cursor.pendingWrap = pendingWrap;
    noteAsciiPrinted(row, lastColumn, column, pendingWrap, text.back());
}

void TerminalScreen::print(std::u32string_view text)
{
    printSlow(text);
}

std::size_t TerminalScreen::printUtf8(std::string_view text)
{
    if (m_cursor.charsets[std::size_t(m_cursor.gl)] != Charset::Ascii || m_singleShift >= 0)
        return 0;  // ASCII among the text is translated: the general path reads it
    const auto *begin = reinterpret_cast<const std::uint8_t *>(text.data());
    Utf8Run characters(begin, begin + text.size());
    for (;;) {
        printRun(characters);
        // The run stopped at the edge of the row, or at a character that needs the general
        // path, or where the reader stops.
        char32_t c;
        if (!characters.next(c))
            break;
        characters.take();
        printOne(c);
    }
    return std::size_t(characters.position() - begin);
}

void TerminalScreen::printSlow(std::u32string_view text)
{
    const bool translate = m_cursor.charsets[std::size_t(m_cursor.gl)] != Charset::Ascii || m_singleShift >= 0;
    CodePoints characters(text);
    while (!characters.done()) {
        if (!translate && printRun(characters))
            continue;
        char32_t c = characters.front();
        characters.take();
        if (translate && c < 0x80) {
            const int slot = m_singleShift >= 0 ? m_singleShift : m_cursor.gl;
            m_singleShift = -1;
            c = translateCharset(m_cursor.charsets[std::size_t(slot)], c);
            // What a set makes of printable ASCII takes its own cell, whatever it becomes.
            printCharacter(c, std::max(1, CharacterProperties::width(c)));
            continue;
        }
        printOne(c);
    }
}

void TerminalScreen::printOne(char32_t c)
{
    const int width = CharacterProperties::width(c);
    if (width == 0)
        joinToPreviousCell(c);  // a mark with nothing to attach to is dropped
    else
        printCharacter(c, width);
}

// Prints the leading characters of `text` in one tight loop, adding zero-width code points to
// the cells the run itself wrote, and returns whether it took any. It stops where something
// needs the general path: insert mode, a pen with a side record, the right edge, or a
// zero-width code point that may join the cell written before the run.
template <class Characters>
bool TerminalScreen::printRun(Characters &text)
{
    const std::uint8_t *const widths = CharacterProperties::widths;
    if (m_cursor.pendingWrap || m_insertMode || m_cursor.pen.needsExtra() || !widths)
        return false;
    Row &row = rowAt(m_cursor.row);
    Cell *const cells = row.cells.data();
    const int right = rightEdge();
    const Pen &pen = m_cursor.pen;
    const CellStamp narrow(Cell {0, pen.foreground, pen.background, pen.flags, 0});
    auto widthOf = [widths](char32_t c) {
        return c < CharacterProperties::tableSize ? widths[c] : CharacterProperties::computeWidth(c);
    };

    const int first = m_cursor.column;
    // Each character covers its cells whole, so only the two ends of the run can cut a wide
    // character the row held before (see clearWideCharacterAt).
    const bool hadWide = row.hasWide;
    const bool cutsWideBefore = hadWide && first > 0 && cells[first].isWideSpacer();
    const auto start = text.position();
    Cell *at = cells + first;
    Cell *const edge = cells + right;
    int base = -1;  // the cell the run wrote last
    char32_t c;
    while (text.next(c)) {
        const int width = widthOf(c);
        if (width == 0) {
            if (base < 0)
                break;  // whether the cell before the run takes it is for the general path to tell
            addMark(row, base, c);
        } else if (at > edge) {
            break;
        } else if (width == 1) {
            narrow.put(at, c);
            base = int(at - cells);
            ++at;
        } else {
            if (at == edge)
                break;  // no room for both halves
            narrow.putWide(at, c);
            row.hasWide = true;
            base = int(at - cells);
            at += 2;
        }
        text.take();
    }
    if (text.position() == start)
        return false;
    int column = int(at - cells);
    row.noteWritten(column);
    if (cutsWideBefore) {
        cells[first - 1].ch = 0;
        cells[first - 1].flags &= ~CellFlag::LayoutMask;
    }
    if (hadWide && column < row.columns() && cells[column].isWideSpacer()) {
        cells[column].ch = 0;
        cells[column].flags &= ~CellFlag::LayoutMask;
    }
    const bool pendingWrap = column > right && m_cursor.autoWrap;
    column = std::min(column, right);
    m_cursor.column = column;
    m_cursor.pendingWrap = pendingWrap;
    const int rowIndex = m_cursor.row;
    markDirty(rowIndex);
    m_lastCell = {rowIndex, base};
    m_lastValid = true;
    m_lastCursor = {rowIndex, column};
    m_lastPendingWrap = pendingWrap;
    m_lastCharacter = cells[base].ch;
    return true;
}

void TerminalScreen::addMark(Row &row, int column, char32_t c)
{
    CellExtra &extra = row.ensureExtra(column);
    if (int(extra.combining.size()) < limits::maxClusterExtra)
        extra.combining.push_back(c);
}

void TerminalScreen::joinToPreviousCell(char32_t c)
{
    const bool following = m_lastValid && m_lastCursor == cursor() && m_lastPendingWrap == m_cursor.pendingWrap
        && m_lastCell.row < m_size.rows && m_lastCell.column < m_size.columns;
    if (!following)
        return;
    Row &row = rowAt(m_lastCell.row);
    if (row.cells[std::size_t(m_lastCell.column)].ch == 0)
        return;
    addMark(row, m_lastCell.column, c);
    markDirty(m_lastCell.row);
}

void TerminalScreen::printCharacter(char32_t c, int width)
{
    if (m_cursor.pendingWrap) {
        if (m_cursor.autoWrap)
            wrapLine();
        m_cursor.pendingWrap = false;
    }
    int right = rightEdge();
    if (width == 2 && right == leftEdge())
        width = 1;  // a one-column region cannot hold a wide character
    if (width == 2 && m_cursor.column == right) {
        // Without autowrap a wide character that does not fit is dropped, as xterm does.
        if (!m_cursor.autoWrap)
            return;
        // It does not fit: continue on the next row, leaving the last column as it is.
        wrapLine();
        right = rightEdge();
    }
    Row &row = rowAt(m_cursor.row);
    const int column = m_cursor.column;
    if (m_insertMode && cursorInsideHorizontalMargins())  // outside the margins it replaces
        shiftCellsRight(row, column, right, width);
    clearWideCharacterAt(row, column, column + width);
    const Pen &pen = m_cursor.pen;
    row.cells[std::size_t(column)] =
        Cell {c, pen.foreground, pen.background, std::uint16_t(pen.flags | (width == 2 ? CellFlag::Wide : 0)), 0};
    if (pen.needsExtra()) {
        CellExtra &extra = row.ensureExtra(column);
        extra.hyperlink = pen.hyperlink;
        extra.underlineColor = pen.underlineColor;
    }
    row.noteWritten(column + width);
    if (width == 2) {
        row.hasWide = true;
        row.cells[std::size_t(column + 1)] =
            Cell {0, pen.foreground, pen.background, std::uint16_t(pen.flags | CellFlag::WideSpacer), 0};
    }
    markDirty(m_cursor.row);
    m_lastCell = {m_cursor.row, column};
    if (column + width > right) {
        m_cursor.column = right;
        m_cursor.pendingWrap = m_cursor.autoWrap;
    } else {
        m_cursor.column = column + width;
    }
    m_lastValid = true;
    m_lastCursor = cursor();
    m_lastPendingWrap = m_cursor.pendingWrap;
    m_lastCharacter = c;
}

void TerminalScreen::repeatLastCharacter(int count)
{
    if (!m_lastValid || m_lastCharacter == 0)
        return;
    count = std::min(count, m_size.columns * m_size.rows);
    const char32_t c = m_lastCharacter;
    if (c >= 0x20 && c < 0x7F && m_cursor.charsets[std::size_t(m_cursor.gl)] == Charset::Ascii && m_singleShift < 0) {
        // Plain ASCII takes the row-at-a-time path of printed text.
        const std::string run(std::size_t(std::min(count, 4096)), char(c));
        for (int left = count; left > 0; left -= int(run.size()))
            printAscii(std::string_view(run).substr(0, std::size_t(std::min(left, int(run.size())))));
        return;
    }
    const int width = CharacterProperties::width(c);
    if (width == 0)
        return;
    for (int i = 0; i < count; ++i)
        printCharacter(c, width);
}

}  // namespace terminal

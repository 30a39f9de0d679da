// Printing: the ASCII fast path, the general path with widths, grapheme joining and
// character sets, and the wrap at the right edge.
#include "screen/TerminalScreen.h"

#include "core/Limits.h"

#include <utf8proc.h>

#include <algorithm>

namespace terminal {

namespace {

constexpr char32_t variationSelectorEmoji = 0xFE0F;

int characterWidth(char32_t c)
{
    if (c < 0x7F)
        return 1;
    return std::clamp(utf8proc_charwidth(utf8proc_int32_t(c)), 0, 2);
}

bool isPictographic(char32_t c)
{
    return utf8proc_get_property(utf8proc_int32_t(c))->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

// Whether `c` can possibly continue the cluster that `previous` ends. False means a
// grapheme break for certain, which spares the full rule check for ordinary text.
bool mayJoin(char32_t previous, char32_t c)
{
    if (c < 0x300)
        return false;  // nothing below the combining marks extends a cluster
    switch (utf8proc_get_property(utf8proc_int32_t(c))->boundclass) {
    case UTF8PROC_BOUNDCLASS_OTHER:
    case UTF8PROC_BOUNDCLASS_CONTROL:
    case UTF8PROC_BOUNDCLASS_CR:
    case UTF8PROC_BOUNDCLASS_LF:
        break;
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
        return previous == 0x200D;  // only after a zero-width joiner
    case UTF8PROC_BOUNDCLASS_L:
    case UTF8PROC_BOUNDCLASS_LV:
    case UTF8PROC_BOUNDCLASS_LVT:
        break;  // these start a syllable; only a preceding L joins them
    default:
        return true;
    }
    const int before = utf8proc_get_property(utf8proc_int32_t(previous))->boundclass;
    return before == UTF8PROC_BOUNDCLASS_PREPEND || before == UTF8PROC_BOUNDCLASS_L;
}

}  // namespace

int TerminalScreen::rightEdge() const
{
    return m_cursor.column <= m_right ? m_right : m_size.columns - 1;
}

int TerminalScreen::leftEdge() const
{
    return m_cursor.column >= m_left ? m_left : 0;
}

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
        std::u32string wide(text.begin(), text.end());
        printSlow(wide);
        return;
    }
    const Pen &pen = m_cursor.pen;
    const Cell style {0, pen.foreground, pen.background, pen.flags, 0};
    const char *p = text.data();
    std::size_t remaining = text.size();
    while (remaining > 0) {
        if (m_cursor.pendingWrap)
            wrapLine();
        const int right = rightEdge();
        const int column = m_cursor.column;
        const int count = int(std::min<std::size_t>(remaining, std::size_t(right - column + 1)));
        Row &row = rowAt(m_cursor.row);
        clearWideCharacterAt(row, column, column + count);
        Cell *cell = row.cells.data() + column;
        for (int i = 0; i < count; ++i) {
            cell[i] = style;
            cell[i].ch = char32_t(static_cast<unsigned char>(p[i]));
        }
        markDirty(m_cursor.row);
        m_lastCell = {m_cursor.row, column + count - 1};
        p += count;
        remaining -= std::size_t(count);
        if (column + count > right) {
            m_cursor.column = right;
            m_cursor.pendingWrap = m_cursor.autoWrap;
        } else {
            m_cursor.column = column + count;
        }
    }
    m_lastCharacter = m_lastCodePoint = char32_t(static_cast<unsigned char>(text.back()));
    m_graphemeState = 0;
    m_lastValid = true;
    m_lastCursor = cursor();
    m_lastPendingWrap = m_cursor.pendingWrap;
}

void TerminalScreen::print(std::u32string_view text)
{
    printSlow(text);
}

void TerminalScreen::printSlow(std::u32string_view text)
{
    for (char32_t c : text) {
        if (c < 0x80) {
            const int slot = m_singleShift >= 0 ? m_singleShift : m_cursor.gl;
            m_singleShift = -1;
            c = translateCharset(m_cursor.charsets[std::size_t(slot)], c);
        }
        const int width = characterWidth(c);
        if (joinToPreviousCell(c, width))
            continue;
        if (width == 0)
            continue;  // a mark with nothing to attach to
        printCharacter(c, width);
    }
}

bool TerminalScreen::joinToPreviousCell(char32_t c, int width)
{
    const bool following = m_lastValid && m_lastCursor == cursor() && m_lastPendingWrap == m_cursor.pendingWrap
        && m_lastCell.row < m_size.rows && m_lastCell.column < m_size.columns;
    if (!following) {
        m_graphemeState = 0;
        return false;
    }
    if (width != 0 && !mayJoin(m_lastCodePoint, c)) {
        m_graphemeState = 0;
        return false;
    }
    const bool breaks = utf8proc_grapheme_break_stateful(utf8proc_int32_t(m_lastCodePoint), utf8proc_int32_t(c),
                                                         &m_graphemeState);
    if (!breaks || width == 0) {
        Row &row = rowAt(m_lastCell.row);
        const int column = m_lastCell.column;
        if (row.cells[std::size_t(column)].ch == 0)
            return false;
        CellExtra &extra = row.ensureExtra(column);
        if (int(extra.combining.size()) < limits::maxClusterExtra)
            extra.combining.push_back(c);
        // An emoji-presentation selector widens a narrow pictograph when there is room.
        Cell &base = row.cells[std::size_t(column)];
        if (c == variationSelectorEmoji && !base.isWide() && isPictographic(base.ch) && !m_cursor.pendingWrap
            && m_cursor.column == column + 1 && m_cursor.column <= rightEdge()) {
            clearWideCharacterAt(row, column + 1, column + 2);
            base.flags |= CellFlag::Wide;
            Cell &spacer = row.cells[std::size_t(column + 1)];
            spacer = base;
            spacer.ch = 0;
            spacer.extra = 0;
            spacer.flags = (base.flags & ~CellFlag::Wide) | CellFlag::WideSpacer;
            if (m_cursor.column + 1 > rightEdge()) {
                m_cursor.pendingWrap = m_cursor.autoWrap;
            } else {
                ++m_cursor.column;
            }
            m_lastCursor = cursor();
            m_lastPendingWrap = m_cursor.pendingWrap;
        }
        m_lastCodePoint = c;
        markDirty(m_lastCell.row);
        return true;
    }
    return false;
}

void TerminalScreen::printCharacter(char32_t c, int width)
{
    if (m_cursor.pendingWrap)
        wrapLine();
    int right = rightEdge();
    if (width == 2 && right == leftEdge())
        width = 1;  // a one-column region cannot hold a wide character
    if (width == 2 && m_cursor.column == right) {
        if (m_cursor.autoWrap) {
            // It does not fit: leave the last column blank and continue on the next row.
            Row &row = rowAt(m_cursor.row);
            clearWideCharacterAt(row, right, right + 1);
            row.cells[std::size_t(right)] = blankCell();
            wrapLine();
            right = rightEdge();
        } else {
            --m_cursor.column;
        }
    }
    Row &row = rowAt(m_cursor.row);
    const int column = m_cursor.column;
    if (m_insertMode)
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
    if (width == 2)
        row.cells[std::size_t(column + 1)] =
            Cell {0, pen.foreground, pen.background, std::uint16_t(pen.flags | CellFlag::WideSpacer), 0};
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
    m_lastCodePoint = c;
}

void TerminalScreen::repeatLastCharacter(int count)
{
    if (!m_lastValid || m_lastCharacter == 0)
        return;
    count = std::min(count, m_size.columns * m_size.rows);
    const int width = characterWidth(m_lastCharacter);
    if (width == 0)
        return;
    for (int i = 0; i < count; ++i)
        printCharacter(m_lastCharacter, width);
}

}  // namespace terminal

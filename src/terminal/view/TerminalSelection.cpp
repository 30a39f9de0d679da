/*
 * Turns an anchor and a moving head into an inclusive range of selected cells. Each change of
 * either end recomputes the range by the selection mode, then records the text of the selected
 * screen rows. Later output is compared with that record to decide whether the selection still
 * holds. Lines are absolute, so scrolling alone does not move the range, but lines that leave the
 * history have to be trimmed from it.
 */
#include "view/TerminalSelection.h"

#include <QChar>

#include <algorithm>

namespace terminal {

namespace {

char32_t characterAt(const ScreenLines &lines, TextPosition cell)
{
    const Row row = lines.row(cell.line);
    if (cell.column < 0 || cell.column >= row.columns())
        return 0;
    int column = cell.column;
    // The right half of a wide character holds a spacer, so the character is read from the cell to
    // its left and both halves count as the same word.
    if (row.cells[std::size_t(column)].isWideSpacer() && column > 0)
        --column;
    return row.cells[std::size_t(column)].ch;
}

// The cell after / before `cell` in reading order, following soft wraps only.
bool stepRight(const ScreenLines &lines, TextPosition &cell)
{
    if (cell.column + 1 < lines.columns()) {
        ++cell.column;
        return true;
    }
    // A line that ends without a soft wrap stops the step, so a word does not run on into the next
    // line.
    if (!lines.wrapped(cell.line) || cell.line + 1 >= lines.end())
        return false;
    cell = {cell.line + 1, 0};
    return true;
}

bool stepLeft(const ScreenLines &lines, TextPosition &cell)
{
    if (cell.column > 0) {
        --cell.column;
        return true;
    }
    if (cell.line <= lines.first() || !lines.wrapped(cell.line - 1))
        return false;
    cell = {cell.line - 1, lines.columns() - 1};
    return true;
}

std::pair<TextPosition, TextPosition> logicalLineAt(const ScreenLines &lines, std::int64_t line)
{
    std::int64_t first = line, last = line;
    while (first > lines.first() && lines.wrapped(first - 1))
        --first;
    while (last + 1 < lines.end() && lines.wrapped(last))
        ++last;
    return {{first, 0}, {last, lines.columns() - 1}};
}

}  // namespace

bool TerminalSelection::isWordCharacter(char32_t c)
{
    if (c == 0 || c == ' ')
        return false;
    // The punctuation listed here keeps paths, addresses and options such as `--name=value` in one
    // word.
    if (c < 0x80)
        return QChar::isLetterOrNumber(c) || std::u32string_view(U"_-./~:@+%#=?&").find(c) != std::u32string_view::npos;
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

std::pair<TextPosition, TextPosition> TerminalSelection::wordAt(const ScreenLines &lines, TextPosition cell)
{
    if (!isWordCharacter(characterAt(lines, cell)))
        return {cell, cell};
    TextPosition first = cell, last = cell;
    // The probe moves ahead and `first` follows only once the probe's cell proved to be a word
    // character, so the cell that ends the loop stays outside.
    for (TextPosition probe = first; stepLeft(lines, probe) && isWordCharacter(characterAt(lines, probe));)
        first = probe;
    for (TextPosition probe = last; stepRight(lines, probe) && isWordCharacter(characterAt(lines, probe));)
        last = probe;
    return {first, last};
}

void TerminalSelection::begin(const ScreenLines &lines, TextPosition at, SelectionMode mode)
{
    m_active = true;
    m_mode = mode;
    m_anchor = at;
    m_head = at;
    update(lines);
}

void TerminalSelection::extend(const ScreenLines &lines, TextPosition to)
{
    if (!m_active)
        return;
    m_head = to;
    update(lines);
}

void TerminalSelection::selectAll(const ScreenLines &lines)
{
    m_active = true;
    m_mode = SelectionMode::Line;
    // Line mode looks only at the line numbers, so column 0 serves for both ends.
    m_anchor = {lines.first(), 0};
    m_head = {lines.end() - 1, 0};
    update(lines);
}

void TerminalSelection::update(const ScreenLines &lines)
{
    const int columns = lines.columns();
    auto clampCell = [&](TextPosition p) {
        return TextPosition{p.line, std::clamp(p.column, 0, columns - 1)};
    };
    switch (m_mode) {
    case SelectionMode::Character: {
        // Boundaries: the cells between them are selected.
        TextPosition from = std::min(m_anchor, m_head), to = std::max(m_anchor, m_head);
        // Columns are boundaries here. Dragging from 3 to 7 on a line selects cells 3 to 6; a
        // click at 5 gives start 5 and end 4, which `isEmpty()` reads as nothing selected. A start
        // at the right edge moves to the next line's first cell, and an end at boundary 0 to the
        // last cell of the line before.
        from.column = std::clamp(from.column, 0, columns);
        to.column = std::clamp(to.column, 0, columns);
        if (from.column == columns)
            from = {from.line + 1, 0};
        to.column -= 1;
        if (to.column < 0)
            to = {to.line - 1, columns - 1};
        m_start = from;
        m_end = to;
        break;
    }
    case SelectionMode::Word: {
        const auto a = wordAt(lines, clampCell(m_anchor));
        const auto h = wordAt(lines, clampCell(m_head));
        // Taking the outer ends of both words keeps the anchor's word whole when the head moves to
        // its left.
        m_start = std::min(a.first, h.first);
        m_end = std::max(a.second, h.second);
        break;
    }
    case SelectionMode::Line: {
        const auto a = logicalLineAt(lines, m_anchor.line);
        const auto h = logicalLineAt(lines, m_head.line);
        m_start = std::min(a.first, h.first);
        m_end = std::max(a.second, h.second);
        break;
    }
    }
    // The record starts at the top of the screen, so selected history rows are not copied, however
    // long the selection is.
    m_screenRows.clear();
    for (std::int64_t line = std::max(m_start.line, lines.screenTop()); line <= m_end.line && line < lines.end(); ++line)
        m_screenRows.emplace_back(line, selectedCells(lines, line));
}

QString TerminalSelection::selectedCells(const ScreenLines &lines, std::int64_t line) const
{
    const int from = line == m_start.line ? m_start.column : 0;
    const int to = line == m_end.line ? m_end.column + 1 : lines.columns();
    return ScreenLines::cellText(lines.row(line), std::clamp(from, 0, lines.columns()), std::clamp(to, 0, lines.columns()));
}

bool TerminalSelection::isEmpty() const
{
    return !m_active || m_end < m_start;
}

void TerminalSelection::forgetLinesBefore(std::int64_t firstLine)
{
    // A selection that has wholly left is dropped; one that has partly left keeps its remaining
    // lines, starting at column 0 of the oldest.
    if (m_active && m_end.line < firstLine)
        m_active = false;
    else if (m_active && m_start.line < firstLine)
        m_start = {firstLine, 0};
}

bool TerminalSelection::forgetIfChanged(const ScreenLines &lines)
{
    if (isEmpty())
        return false;
    for (const auto &[line, cells] : m_screenRows) {
        // A recorded row that has since scrolled into the history is skipped; only rows still on
        // the screen are compared.
        if (line >= lines.screenTop() && selectedCells(lines, line) != cells) {
            m_active = false;
            return true;
        }
    }
    return false;
}

QString TerminalSelection::text(const ScreenLines &lines) const
{
    if (isEmpty())
        return {};
    return lines.text(m_start, m_end);
}

}  // namespace terminal

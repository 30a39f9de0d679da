/*
 * Maps absolute line numbers onto the history and the screen and builds text from the rows found
 * there. The constructor fixes where the history ends and the screen begins, and lookups measure
 * against that, so an object serves only until more output scrolls off. Both logicalLine() and
 * text() fetch rows through row() and turn them into characters through cellText(), following the
 * wrapped flag to decide which rows belong together.
 */
#include "view/ScreenLines.h"

#include <algorithm>

namespace terminal {

ScreenLines::ScreenLines(const TerminalScreen &screen)
    : m_screen(screen)
    , m_screenTop(std::int64_t(screen.linesScrolledOff()))
    , m_history(screen.isAlternateScreen() ? 0 : screen.scrollbackSize())
{
    m_first = m_screenTop - m_history;
}

Row ScreenLines::row(std::int64_t line) const
{
    if (line >= m_screenTop && line < end())
        return m_screen.row(int(line - m_screenTop));
    if (line >= m_first && line < m_screenTop)
        return m_screen.scrollback().line(int(line - m_first));
    return Row(columns());
}

bool ScreenLines::wrapped(std::int64_t line) const
{
    if (line >= m_screenTop && line < end())
        return m_screen.row(int(line - m_screenTop)).wrapped;
    if (line >= m_first && line < m_screenTop)
        return m_screen.scrollback().lineWrapped(int(line - m_first));
    return false;
}

QString ScreenLines::cellText(const Row &row, int fromColumn, int toColumn, std::vector<TextPosition> *positions,
                              std::int64_t line)
{
    QString out;
    toColumn = std::min(toColumn, row.columns());
    for (int c = std::max(0, fromColumn); c < toColumn; ++c) {
        const Cell &cell = row.cells[std::size_t(c)];
        if (cell.isWideSpacer())
            continue;
        const qsizetype before = out.size();
        if (cell.ch == 0) {
            out += QLatin1Char(' ');
        } else {
            const char32_t ch = cell.ch;
            out += QString::fromUcs4(&ch, 1);
            if (const CellExtra *extra = row.extra(c))
                out += QString::fromUcs4(extra->combining.data(), qsizetype(extra->combining.size()));
        }
        // A character outside the basic plane takes two UTF-16 units and combining marks add more;
        // each unit gets the same cell, which keeps the positions in step with the text.
        if (positions)
            positions->insert(positions->end(), std::size_t(out.size() - before), TextPosition{line, c});
    }
    return out;
}

LogicalLine ScreenLines::logicalLine(std::int64_t line) const
{
    LogicalLine logical;
    std::int64_t startLine = line;
    // Stops at the oldest kept line, so a logical line whose beginning has left the history starts
    // there.
    while (startLine > m_first && wrapped(startLine - 1))
        --startLine;
    std::int64_t current = startLine;
    logical.firstLine = startLine;
    for (;;) {
        const Row r = row(current);
        logical.text += cellText(r, 0, r.columns(), &logical.positions, current);
        if (!r.wrapped || current + 1 >= end())
            break;
        ++current;
    }
    logical.lastLine = current;
    return logical;
}

QString ScreenLines::text(TextPosition from, TextPosition to) const
{
    if (to < from)
        std::swap(from, to);
    from.line = std::max(from.line, m_first);
    to.line = std::min(to.line, end() - 1);
    QString out;
    for (std::int64_t line = from.line; line <= to.line; ++line) {
        const Row r = row(line);
        const int begin = line == from.line ? from.column : 0;
        const int finish = line == to.line ? to.column + 1 : r.columns();
        QString piece = cellText(r, begin, finish);
        // Blanks before a wrap lie inside the logical line and stay; the last row is trimmed even
        // if it wraps, since nothing follows it here.
        const bool joinsNext = r.wrapped && line != to.line;
        if (!joinsNext) {
            qsizetype keep = piece.size();
            while (keep > 0 && piece.at(keep - 1) == QLatin1Char(' '))
                --keep;
            piece.truncate(keep);
        }
        out += piece;
        if (line != to.line && !joinsNext)
            out += QLatin1Char('\n');
    }
    // Empty rows below the text (an unused screen bottom) are not part of it.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

}  // namespace terminal

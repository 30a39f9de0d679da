#pragma once

#include "screen/Row.h"
#include "screen/TerminalScreen.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace terminal {

// A place in the terminal's text that stays put while output scrolls: `line` counts rows
// from the first line that ever scrolled off the top, so a selection or a search match keeps
// pointing at the same text as new lines push it into the history.
struct TextPosition {
    std::int64_t line = 0;
    int column = 0;
    friend bool operator==(const TextPosition &, const TextPosition &) = default;
    friend auto operator<=>(const TextPosition &, const TextPosition &) = default;
};

// A line of text as the user reads it: screen rows joined where the text wrapped, with the
// cell each UTF-16 unit came from.
struct LogicalLine {
    std::int64_t firstLine = 0;
    std::int64_t lastLine = 0;
    QString text;
    std::vector<TextPosition> positions;  // one per UTF-16 unit of `text`
};

// Read access to the history and the screen of the buffer on show, by absolute line.
class ScreenLines {
public:
    explicit ScreenLines(const TerminalScreen &screen);

    // The oldest line still kept and one past the last screen row.
    std::int64_t first() const { return m_first; }
    std::int64_t end() const { return m_screenTop + m_screen.size().rows; }
    // The absolute line of screen row 0.
    std::int64_t screenTop() const { return m_screenTop; }
    int columns() const { return m_screen.size().columns; }
    bool contains(std::int64_t line) const { return line >= m_first && line < end(); }

    // The row at `line` (a blank row outside the kept range).
    Row row(std::int64_t line) const;
    bool wrapped(std::int64_t line) const;

    // The logical line that holds `line`.
    LogicalLine logicalLine(std::int64_t line) const;
    // Cells [fromColumn, toColumn) of a row as text: blanks as spaces, the right half of a
    // wide character skipped, combining marks kept.
    static QString cellText(const Row &row, int fromColumn, int toColumn, std::vector<TextPosition> *positions = nullptr,
                            std::int64_t line = 0);
    // The text between two positions (inclusive), rows joined with "\n" except where the
    // text wrapped; trailing blanks of each line and empty lines at the end dropped.
    QString text(TextPosition from, TextPosition to) const;

private:
    const TerminalScreen &m_screen;
    std::int64_t m_first = 0;
    std::int64_t m_screenTop = 0;
    int m_history = 0;
};

}  // namespace terminal

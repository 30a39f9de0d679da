#pragma once

#include "view/ScreenLines.h"

#include <QString>

#include <utility>
#include <vector>

namespace terminal {

// How a selection grows: by characters (a drag), words (double click) or lines (triple click).
enum class SelectionMode { Character, Word, Line };

// The user's selection in absolute lines, so it stays on its text while output scrolls. A
// character selection runs between cell boundaries (a click without a drag selects
// nothing); word and line selections always cover whole words or logical lines.
class TerminalSelection {
public:
    // Starts at `at`; in character mode `at.column` is a boundary (0 ... columns).
    void begin(const ScreenLines &lines, TextPosition at, SelectionMode mode);
    // Moves the free end to `to`, growing by the mode's unit; the start stays.
    void extend(const ScreenLines &lines, TextPosition to);
    void selectAll(const ScreenLines &lines);
    void clear() { m_active = false; }

    bool isEmpty() const;
    // Whether there is an anchor to extend from: a plain click leaves one without selecting.
    bool hasAnchor() const { return m_active; }
    SelectionMode mode() const { return m_mode; }
    // The first and last selected cells, inclusive; meaningful when not empty.
    TextPosition start() const { return m_start; }
    TextPosition end() const { return m_end; }
    bool contains(TextPosition cell) const { return !isEmpty() && m_start <= cell && cell <= m_end; }
    // Drops the selection when its text has left the history.
    void forgetLinesBefore(std::int64_t firstLine);
    // Drops the selection when output has changed its text on the screen, so the highlight
    // and a copy never show text the user did not pick. Returns whether it did.
    bool forgetIfChanged(const ScreenLines &lines);

    QString text(const ScreenLines &lines) const;

    // The word around a cell, crossing soft wraps; the cell alone when it holds no word.
    static std::pair<TextPosition, TextPosition> wordAt(const ScreenLines &lines, TextPosition cell);
    static bool isWordCharacter(char32_t c);

private:
    void update(const ScreenLines &lines);
    QString selectedCells(const ScreenLines &lines, std::int64_t line) const;

    bool m_active = false;
    SelectionMode m_mode = SelectionMode::Character;
    TextPosition m_anchor;
    TextPosition m_head;
    TextPosition m_start;
    TextPosition m_end;
    // The selected cells of each selected screen row as the selection was made; rows in the
    // history never change.
    std::vector<std::pair<std::int64_t, QString>> m_screenRows;
};

}  // namespace terminal

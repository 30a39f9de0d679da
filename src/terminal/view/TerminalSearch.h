#pragma once

#include "view/ScreenLines.h"

#include <QString>

#include <optional>
#include <vector>

namespace terminal {

// One place where the search text occurs: its first and last cell.
struct SearchMatch {
    TextPosition start;
    TextPosition end;
    friend bool operator==(const SearchMatch &, const SearchMatch &) = default;
};

// Case-insensitive search through the history and the screen, by logical line, so a match
// may run across a soft wrap. It remembers the current match and steps from it.
class TerminalSearch {
public:
    // A new text forgets the current match.
    void setText(const QString &text);
    QString text() const { return m_text; }
    void clear();

    // The next match towards older lines (`backwards`) or newer ones, from the current match
    // (or from the bottom, or the top, when there is none), wrapping around once.
    std::optional<SearchMatch> find(const ScreenLines &lines, bool backwards);
    const std::optional<SearchMatch> &current() const { return m_current; }
    // Every match that starts on lines [firstLine, lastLine], for highlighting.
    std::vector<SearchMatch> matchesBetween(const ScreenLines &lines, std::int64_t firstLine, std::int64_t lastLine) const;

private:
    std::vector<SearchMatch> matchesIn(const LogicalLine &line) const;

    QString m_text;
    std::optional<SearchMatch> m_current;
};

}  // namespace terminal

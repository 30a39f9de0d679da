/*
 * Searches logical lines for a text and turns each hit into the cells where it starts and ends.
 * Stepping to the next match and collecting matches for highlighting share one per-line search, so
 * both agree on what a match is. Stepping keeps the current match as state and goes on from it,
 * while highlighting leaves it alone.
 */
#include "view/TerminalSearch.h"

namespace terminal {

void TerminalSearch::setText(const QString &text)
{
    if (text != m_text)
        m_current.reset();
    m_text = text;
}

void TerminalSearch::clear()
{
    m_text.clear();
    m_current.reset();
}

std::vector<SearchMatch> TerminalSearch::matchesIn(const LogicalLine &line) const
{
    std::vector<SearchMatch> found;
    if (m_text.isEmpty())
        return found;
    // The search resumes one character after the last hit, not after its end, so overlapping
    // matches count: "aa" in "aaa" is found at 0 and at 1.
    for (qsizetype at = line.text.indexOf(m_text, 0, Qt::CaseInsensitive); at >= 0;
         at = line.text.indexOf(m_text, at + 1, Qt::CaseInsensitive)) {
        found.push_back({line.positions[std::size_t(at)], line.positions[std::size_t(at + m_text.size() - 1)]});
    }
    return found;
}

std::optional<SearchMatch> TerminalSearch::find(const ScreenLines &lines, bool backwards)
{
    if (m_text.isEmpty() || lines.end() <= lines.first())
        return std::nullopt;
    // The current match may have left the history since the last step; the search then starts from
    // the edge as if there were none.
    if (m_current && !lines.contains(m_current->start.line))
        m_current.reset();

    // Start in the current match's logical line (or at the bottom / top) and walk line by line.
    const bool fromCurrent = m_current.has_value();
    const TextPosition origin = fromCurrent ? m_current->start : TextPosition{};
    std::int64_t line = fromCurrent ? origin.line : (backwards ? lines.end() - 1 : lines.first());
    const std::int64_t total = lines.end() - lines.first();
    std::int64_t visited = 0;
    bool wrapped = false;
    while (visited <= total + 1) {
        const LogicalLine logical = lines.logicalLine(line);
        const std::vector<SearchMatch> matches = matchesIn(logical);
        const SearchMatch *pick = nullptr;
        if (backwards) {
            for (auto it = matches.rbegin(); it != matches.rend() && !pick; ++it)
                if (!fromCurrent || wrapped || it->start < origin)
                    pick = &*it;
        } else {
            for (const SearchMatch &match : matches)
                if (!pick && (!fromCurrent || wrapped || match.start > origin))
                    pick = &match;
        }
        if (pick) {
            m_current = *pick;
            return m_current;
        }
        visited += logical.lastLine - logical.firstLine + 1;
        if (backwards) {
            line = logical.firstLine - 1;
            if (line < lines.first()) {
                line = lines.end() - 1;
                wrapped = true;
            }
        } else {
            line = logical.lastLine + 1;
            if (line >= lines.end()) {
                line = lines.first();
                wrapped = true;
            }
        }
    }
    m_current.reset();
    return std::nullopt;
}

std::vector<SearchMatch> TerminalSearch::matchesBetween(const ScreenLines &lines, std::int64_t firstLine,
                                                        std::int64_t lastLine) const
{
    std::vector<SearchMatch> result;
    if (m_text.isEmpty())
        return result;
    std::int64_t line = std::max(firstLine, lines.first());
    while (line <= lastLine && line < lines.end()) {
        const LogicalLine logical = lines.logicalLine(line);
        // A logical line can reach beyond the range at both ends, so each match is tested by its
        // own rows. One that begins above `firstLine` but ends inside the range is kept.
        for (const SearchMatch &match : matchesIn(logical))
            if (match.end.line >= firstLine && match.start.line <= lastLine)
                result.push_back(match);
        line = logical.lastLine + 1;
    }
    return result;
}

}  // namespace terminal

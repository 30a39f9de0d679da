/*
 * Finds a phrase in the folded history, counts its occurrences and cuts an excerpt around the
 * first one from the unfolded text. The search works on folded positions and maps the first match
 * back to source positions. historyExcerpt then widens that range by whole graphemes and tracks
 * where the match lands after trimming and adding the markers.
 */
#include "app/TerminalHistorySearchResult.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TerminalHistorySearch {

QString historySnippet(const QString &text, qsizetype start, qsizetype end) { return historyExcerpt(text, start, end).text; }

Excerpt historyExcerpt(const QString &text, qsizetype start, qsizetype end)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(start);
    qsizetype from = start;
    for (qsizetype taken = 0; taken < charactersBefore && from > 0; ++taken) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        from = previous;
    }
    finder.setPosition(end);
    qsizetype to = end;
    for (qsizetype taken = 0; taken < charactersAfter && to < text.size(); ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        to = next;
    }
    const QString window = text.mid(from, to - from);
    QString snippet = window.trimmed();
    // Trimming takes the blanks before the first printed character; the match is printed.
    qsizetype leading = 0;
    while (leading < window.size() && window.at(leading).isSpace())
        ++leading;
    // With start 1000, from 100 and 2 leading blanks the match begins at 898, then at 902 once the
    // four units of the front marker are added.
    qsizetype matchStart = start - from - leading;
    if (from > 0) {
        snippet.prepend(QStringLiteral("...\n"));
        matchStart += 4;
    }
    if (to < text.size())
        snippet.append(QStringLiteral("\n..."));
    // A range that lies in trimmed blanks could otherwise point outside the snippet.
    matchStart = std::clamp<qsizetype>(matchStart, 0, snippet.size());
    return {snippet, matchStart, std::clamp<qsizetype>(end - start, 0, snippet.size() - matchStart)};
}

std::optional<TerminalHistorySearchResult> search(const QString &text, const TextFolding::Folded &folded,
                                                  const QString &phrase)
{
    const QString wanted = TextFolding::folded(phrase);
    // An empty text is found at every position without moving on, so the counting loop below would
    // never end.
    if (wanted.isEmpty())
        return std::nullopt;
    const qsizetype first = folded.text.indexOf(wanted);
    if (first < 0)
        return std::nullopt;
    qsizetype count = 0;
    // Resuming after the whole match counts "aa" twice in "aaaa", not three times.
    for (qsizetype at = first; at >= 0; at = folded.text.indexOf(wanted, at + wanted.size()))
        ++count;
    // Positions in the folded text need not equal those in the source, which the excerpt is cut
    // from.
    const auto [start, end] = folded.sourceRange(first, first + wanted.size());
    const Excerpt excerpt = historyExcerpt(text, start, end);
    return TerminalHistorySearchResult{phrase, excerpt.text, count, excerpt.matchStart, excerpt.matchLength};
}

std::optional<TerminalHistorySearchResult> search(const QString &text, const QString &phrase)
{
    return search(text, TextFolding::fold(text), phrase);
}

}  // namespace TerminalHistorySearch

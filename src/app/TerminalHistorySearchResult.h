#pragma once

#include "intelligence/TextFolding.h"

#include <QString>

#include <optional>

// A search text found in a tab's output history: the phrase, an excerpt of the history
// around its first occurrence (and where in the excerpt that occurrence lies), and how many
// times (without overlaps) it occurs.
struct TerminalHistorySearchResult {
    QString query;
    QString snippet;
    qsizetype matchCount = 0;
    qsizetype matchStart = 0;
    qsizetype matchLength = 0;

    bool operator==(const TerminalHistorySearchResult &) const = default;
};

// The search of a tab's output history, comparing without regard to letter case and accents;
// the excerpt is cut from the history as it was printed.
namespace TerminalHistorySearch {

// User-perceived characters kept before and after the first occurrence.
constexpr qsizetype charactersBefore = 900;
constexpr qsizetype charactersAfter = 1200;

// The excerpt of `text` around [start, end): up to 900 characters before and 1200 after,
// trimmed, with "...\n" in front when it starts after the text's start and "\n..." behind
// when it ends before the text's end.
QString historySnippet(const QString &text, qsizetype start, qsizetype end);
// The same excerpt, with where [start, end) lies in it.
struct Excerpt {
    QString text;
    qsizetype matchStart = 0;
    qsizetype matchLength = 0;
};
Excerpt historyExcerpt(const QString &text, qsizetype start, qsizetype end);

// The phrase's first occurrence in `text` (whose folded form is `folded`), with its excerpt
// and count; nothing for a blank phrase or no occurrence.
std::optional<TerminalHistorySearchResult> search(const QString &text, const TextFolding::Folded &folded,
                                                  const QString &phrase);
std::optional<TerminalHistorySearchResult> search(const QString &text, const QString &phrase);

}  // namespace TerminalHistorySearch

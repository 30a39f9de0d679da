#include "app/TerminalHistorySearchResult.h"

#include <QTextBoundaryFinder>

namespace TerminalHistorySearch {

QString historySnippet(const QString &text, qsizetype start, qsizetype end)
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
    QString snippet = text.mid(from, to - from).trimmed();
    if (from > 0)
        snippet.prepend(QStringLiteral("...\n"));
    if (to < text.size())
        snippet.append(QStringLiteral("\n..."));
    return snippet;
}

std::optional<TerminalHistorySearchResult> search(const QString &text, const TextFolding::Folded &folded,
                                                  const QString &phrase)
{
    const QString wanted = TextFolding::folded(phrase);
    if (wanted.isEmpty())
        return std::nullopt;
    const qsizetype first = folded.text.indexOf(wanted);
    if (first < 0)
        return std::nullopt;
    qsizetype count = 0;
    for (qsizetype at = first; at >= 0; at = folded.text.indexOf(wanted, at + wanted.size()))
        ++count;
    const auto [start, end] = folded.sourceRange(first, first + wanted.size());
    return TerminalHistorySearchResult{phrase, historySnippet(text, start, end), count};
}

std::optional<TerminalHistorySearchResult> search(const QString &text, const QString &phrase)
{
    return search(text, TextFolding::fold(text), phrase);
}

}  // namespace TerminalHistorySearch

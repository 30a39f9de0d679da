/*
 * Cuts and counts text by stepping a grapheme boundary finder, from the start for leading and from
 * the end for trailing. Positions are in UTF-16 code units: for "e", U+0301, "x", leading with
 * count 1 stops at 2 and keeps the accent.
 */
#include "intelligence/PerceivedCharacters.h"

#include <QTextBoundaryFinder>

namespace PerceivedCharacters {

QString leading(const QString &text, qsizetype count)
{
    // A cluster holds at least one code unit, so a text this short has no more clusters.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype boundary = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        boundary = finder.toNextBoundary();
        // No further boundary means the text has fewer clusters than asked for.
        if (boundary < 0)
            return text;
    }
    return text.left(boundary);
}

QString trailing(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // Without this, a count of zero would still build a finder for nothing.
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype boundary = text.size();
    for (qsizetype taken = 0; taken < count; ++taken) {
        boundary = finder.toPreviousBoundary();
        // Reaching the start means the whole text was needed.
        if (boundary <= 0)
            return text;
    }
    return text.mid(boundary);
}

qsizetype count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() >= 0)
        ++clusters;
    return clusters;
}

}  // namespace PerceivedCharacters

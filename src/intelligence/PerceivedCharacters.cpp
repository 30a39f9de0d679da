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
        if (boundary < 0)
            return text;
    }
    return text.left(boundary);
}

}  // namespace PerceivedCharacters

#pragma once

#include <QString>

// Cuts of text by user-perceived characters (grapheme clusters), so a cut never splits an
// accented letter, an emoji or a surrogate pair.
namespace PerceivedCharacters {

// The first `count` user-perceived characters of the text (all of it when it is shorter).
QString leading(const QString &text, qsizetype count);
// The last `count` user-perceived characters of the text (all of it when it is shorter).
QString trailing(const QString &text, qsizetype count);
// How many user-perceived characters the text holds.
qsizetype count(const QString &text);

}  // namespace PerceivedCharacters

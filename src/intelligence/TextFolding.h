#pragma once

#include <QList>
#include <QString>

// Case- and diacritic-blind forms of text for searching: each character is decomposed, its
// combining marks dropped and its case folded ("Café" and "CAFE" both read "cafe", "Straße"
// and "STRASSE" both read "strasse"). A folded
// text remembers where each of its characters came from, so a match found in it can be cut
// from the original text.
namespace TextFolding {

// A folded text with, for each of its UTF-16 units, the index of the first unit of the
// original character it came from.
struct Folded {
    QString text;
    QList<qsizetype> origins;
    // The original's length.
    qsizetype sourceLength = 0;

    // The range of the original that the folded range [start, end) came from: from the start
    // of the first contributing character to the end of the last one.
    std::pair<qsizetype, qsizetype> sourceRange(qsizetype start, qsizetype end) const;
};

QString folded(const QString &text);
Folded fold(const QString &text);

}  // namespace TextFolding

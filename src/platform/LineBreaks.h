#pragma once

#include <QString>
#include <QStringList>

// What ends a line in texts from users, shells and tools: LF, VT, FF, CR, NEL and the Unicode
// line and paragraph separators. A CR LF pair counts as two breaks.
namespace LineBreaks {

bool contains(const QString &text);
// The pieces between the breaks (an empty piece between the two halves of a CR LF pair).
QStringList split(const QString &text, Qt::SplitBehavior behavior = Qt::KeepEmptyParts);

}  // namespace LineBreaks

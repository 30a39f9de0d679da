#pragma once

#include <QString>
#include <QStringList>

// The ways a line the user submits may read once keys the bytes cannot follow (completion, a
// cleared screen, history recall) moved it about the screen: the text after the prompt it was
// typed at, where that prompt is found again before it; otherwise each reading that leaves out
// some leading words, as the prompt cannot be told from the line. And the lines a shell joins
// into one command: a line ending in a backslash, an open quote or a pipe goes on on the next.
namespace TypedLineReadings {

// The readings of `shownLine` (a logical line of the screen, from its first cell) typed after
// `prompt` (the text that stood before the first typed cell): the rest after the prompt when
// the line starts with it; else each rest after a run of blanks, the shortest first (so the
// first that a rule flags leaves out the most of what may be prompt), down to the whole line.
// Blank readings are left out.
QStringList fromScreen(const QString &shownLine, const QString &prompt);

// Whether a shell reads on past the end of `line` for the same command: it ends in a
// backslash outside single quotes, leaves a quote open, or ends in a pipe or "&&", "||".
bool isUnfinished(const QString &line);

// The command a shell reads from `unfinished` and the next line: a trailing backslash and the
// line break are dropped; any other line break stays (inside quotes it is text, after a pipe
// it is blank space).
QString joined(const QString &unfinished, const QString &line);

}  // namespace TypedLineReadings

#pragma once

#include <QString>

namespace terminal {
class TerminalScreen;
}

// The end of a terminal's text (history and screen of the buffer on show, wrapped rows
// joined), at most `maxCharacters` long and starting with a whole line where one starts in
// that end (else where the cut parts no secret). It reads only the
// rows it needs from the bottom up, so its cost follows the length asked for, not the size
// of the scrollback.
namespace TerminalHistoryTail {

QString capture(const terminal::TerminalScreen &screen, qsizetype maxCharacters);

}  // namespace TerminalHistoryTail

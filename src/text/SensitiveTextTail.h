#pragma once

#include <QString>

// The end of a text that leaves the application masked (a tab's history, a command's output
// tail), cut so that the cut parts no secret from what names it: a cut through
// "DB_PASSWORD=x" would leave "WORD=x", which no longer looks like a secret to mask. The cut
// goes to the first line start within the end asked for; where the last line alone is longer,
// or the cut falls inside a secret that spans lines, it moves past that secret (found by
// masking the text around the cut, so the cost follows the secret's length, not the text's).
// It never parts a character as the user sees it. Safe to use on any thread.
namespace SensitiveTextTail {

// Where the end begins: 0 when the text has at most `maxCharacters` characters, else a
// position at or after `text.size() - maxCharacters`.
qsizetype start(const QString &text, qsizetype maxCharacters);
// The text from `start` on.
QString of(const QString &text, qsizetype maxCharacters);

}  // namespace SensitiveTextTail

#pragma once

#include <QString>

// Shell words shared by every command line the application shows or types: which words a
// POSIX shell would read back unchanged, and the single-quoted form of any other word.

// True when `text` holds a character outside the shell-safe set: ASCII letters and digits
// and % + , - . / : = @ _ ~. Every other character (blanks, quotes, $, *, non-ASCII) needs
// quoting. The empty text gives false; callers that must quote an empty word check for it.
bool requiresShellQuoting(const QString &text);

// `text` as one single-quoted word; each quote inside becomes '\'' (close, escaped quote,
// reopen). The empty text gives ''.
QString singleQuotedShellWord(const QString &text);

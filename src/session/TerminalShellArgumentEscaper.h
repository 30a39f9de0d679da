#pragma once

#include <QString>

#include <optional>

// Turns texts into words a POSIX shell reads back unchanged, for commands and paths the
// application types into terminals on the user's behalf.
namespace TerminalShellArgumentEscaper {

// The text as one single-quoted word ("it's" gives 'it'\''s'; the empty text gives '').
QString quote(const QString &text);

// The path as one shell word, or nothing for no path, a blank one or one holding a line
// break. A path already written in shell syntax (quoted segments, backslash escapes) is kept
// as written; any other is quoted. A leading "~" or "~user" stays outside the quotes so the
// shell still expands it, and a path starting with "-" gets "./" in front so that no command
// takes it for an option.
std::optional<QString> escapedPath(const std::optional<QString> &path);

// A blank followed by `escapedPath`, for appending to a command line being typed.
std::optional<QString> spacePrefixedPath(const std::optional<QString> &path);

}  // namespace TerminalShellArgumentEscaper

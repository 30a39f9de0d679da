#pragma once

#include "ssh/ShellQuoting.h"

#include <QString>

#include <optional>

// Turns texts into words a shell reads back unchanged, for commands and paths the
// application types into terminals on the user's behalf.
namespace TerminalShellArgumentEscaper {

// The text as one single-quoted word that every shell reads alike ("it's" gives 'it'\''s';
// the empty text gives ''; see singleQuotedShellWord).
QString quote(const QString &text);

// The path as one word for a shell of `syntax`, or nothing for no path, a blank one or one
// holding a line break. A path already written in that shell's syntax (quoted segments,
// backslash escapes) is kept as written; one written in POSIX syntax for a shell that reads
// it otherwise (fish, tcsh) is quoted for the text it stands for; any other is quoted. A
// leading "~" or "~user" stays outside the quotes so the shell still expands it, and a path
// starting with "-" gets "./" in front so that no command takes it for an option. A shell not
// identified gets only a plain name (see isPlainShellName), unquoted: nothing for any other.
std::optional<QString> escapedPath(const std::optional<QString> &path, ShellSyntax syntax);

// The path as one word, none of it read as shell syntax: quoted as it stands, with the same
// rules for a leading "~" and "-" and the same refusals as `escapedPath`.
std::optional<QString> quotedPath(const std::optional<QString> &path, ShellSyntax syntax);

}  // namespace TerminalShellArgumentEscaper

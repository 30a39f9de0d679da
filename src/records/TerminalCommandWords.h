#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The commands of a command line with their words as a POSIX shell hands them to the program:
// quotes and backslashes removed ("g\it" "'reset'" is `git reset`), a variable read as if
// unset ("$DIR/" is `/`, "${DIR:-/tmp}" is `/tmp`), and the commands inside a substitution or
// a subshell taken as commands of their own. No file system, no aliases, nothing is run.
namespace TerminalCommandWords {

// The commands between pipes, ";", "&", parentheses and backquotes (an ampersand of a
// redirection, "2>&1" or "&>", does not separate), each its non-empty words, in line order.
QList<QStringList> commands(const QString &line);

}  // namespace TerminalCommandWords

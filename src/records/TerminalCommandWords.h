#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The commands of a command line with their words as a POSIX shell hands them to the program:
// quotes and backslashes removed ("g\it" "'reset'" is `git reset`), a variable read as the line
// set it before (x=/; rm $x is `rm /`) or else as if unset ("$DIR/" is `/`, "${DIR:-/tmp}" is
// `/tmp`), and the commands inside a substitution (also one inside double quotes) or a subshell
// taken as commands of their own. No file system, no aliases, nothing is run.
namespace TerminalCommandWords {

struct Command {
    QStringList words;
    // Its output is the input of the next command (a pipe).
    bool pipesOnward = false;
    // How many command substitutions it runs inside: its output becomes words of another
    // command (0 for a command of the line itself).
    int substitution = 0;
};

// The commands between pipes, ";", "&", parentheses and substitutions (an ampersand of a
// redirection, "2>&1" or "&>", does not separate), each with its non-empty words, in line order.
QList<Command> commands(const QString &line);

}  // namespace TerminalCommandWords

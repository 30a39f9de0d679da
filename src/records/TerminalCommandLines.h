#pragma once

#include <QString>
#include <QStringList>

// The command lines a shell runs from a text of several lines (a paste), joined as the shell
// joins them: a line ending in a backslash goes on in the next without the two (rm -rf \ and
// /x are rm -rf /x); a quote left open, or a line ending in "|", "&&" or "||", goes on in the
// next line. A here-document's lines go to the command that reads them: they are command
// lines of their own where it may run them (sh, ssh, psql, …), and none where it reads them
// as data (cat > file <<EOF), unless the document substitutes commands ($(…) or `…` in a
// document whose end word is not quoted). A "#" at the start of a word starts a comment in
// most shells and not in others (zsh and tcsh at their prompts): both readings are given.
namespace TerminalCommandLines {

// The non-blank command lines, in the order they come.
QStringList split(const QString &text);

}  // namespace TerminalCommandLines

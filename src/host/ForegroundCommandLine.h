#pragma once

#include <QString>
#include <QStringList>

// Whether the program in front of a tab's terminal reads a command line now, so that a Return
// may run a command and a paste may run several: the input questions apply only then. The rule
// (the caller rules out full-screen programs and secret input first):
// - An interactive shell (bash, zsh, fish, ksh, sh, dash, ...) in its line-editing state: a
//   shell with a line editor of its own has the terminal out of line mode; one without (dash)
//   lets the terminal's line mode edit the line, with echo on; "sh" may be either. A shell
//   started for a command ("-c") or a script reads no command lines from the user.
// - A login program relaying to a shell, with the terminal out of line mode (the far end
//   edits the line): ssh (to a remote shell, which cannot be seen), su and sudo when the
//   program in front on their own terminal is a shell (not a program it runs).
// - Nothing else: an editor, a REPL, `cat` or a script reading a line take data, not commands.
namespace ForegroundCommandLine {

struct Program {
    // The command name of the foreground process group's leader.
    QString name;
    // Its arguments, without the program itself.
    QStringList arguments;
    // For su and sudo relaying through a terminal of their own: the command name of the program
    // in front there (the shell they started, or what it runs); empty when none was found.
    QString relayedForeground;
};

// How deep the processes of su and sudo are looked at for their shell: sudo runs a monitor of
// its own between itself and the shell.
inline constexpr int relayDepth = 3;

bool isShellName(const QString &name);
// Whether su or sudo, whose shell is looked for among their descendants.
bool switchesUser(const QString &name);
// A shell started without a command or script to run.
bool isInteractiveShell(const QStringList &arguments);
bool readsCommandLine(const Program &program, bool canonical, bool echo);

}  // namespace ForegroundCommandLine

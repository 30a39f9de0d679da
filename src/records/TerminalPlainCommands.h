#pragma once

#include <QString>
#include <QStringList>

// The commands a normalized command line runs, each as the dangerous-command and risk rules
// read it: its words as the shell hands them over (TerminalCommandWords), without the wrappers
// in front of it (env, nice, ionice, stdbuf, setsid, nohup, time, timeout, command, exec, xargs;
// sudo and doas keep their name) and their options, and without a tool's global options
// ("sudo -u ops git -C repo reset --hard" reads "sudo git reset --hard"). Commands inside others
// are read too: a quoted argument with blanks in it (sh -c '…', ssh host '…', su -c '…'), the
// words of eval and watch, the words from a program the rules know on in an unknown program's
// arguments (chroot /mnt rm -rf /), find's -exec command and its -delete. Text that a program
// only prints or searches (echo, printf, grep, an alias definition, a word starting with "#")
// is no command, unless it is piped into a program that may run it or substituted into
// another command. Each command is read as what it does: rm once for each operand with its
// options first ("rm -rf build /" reads "rm -rf build" and "rm -rf /"), git reset with --hard
// first, find from a start point with -delete or -exec rm as "rm -rf <start point>", dropdb and
// mysqladmin drop as "drop database <name>". Pure text; safe to call from any thread.
namespace TerminalPlainCommands {

// The commands of a line normalized by TerminalCommandRiskAnalyzer::normalizedCommand, each
// its words joined by single blanks.
QStringList read(const QString &normalized);
// A plain command copies with dd onto a device: /dev/null, /dev/stdout and the other devices
// that take text and keep nothing are none.
bool copiesOntoDevice(const QString &plainCommand);
// Every command of the normalized line reads what it is sent as data (cat, tee, grep, …):
// text sent into the line does not run as commands.
bool readsInputAsData(const QString &normalized);

}  // namespace TerminalPlainCommands

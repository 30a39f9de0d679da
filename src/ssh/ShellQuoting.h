#pragma once

#include <QString>

#include <optional>

// Shell words shared by every command line the application shows or types.
//
// note: one-quoting. A word is single-quoted in the one form that sh, bash, zsh, dash, ksh,
// fish and tcsh all read back unchanged. Fish, unlike the POSIX shells, takes \' and
// \\ inside single quotes as escapes, and tcsh recalls history at a "!" even there, so neither a
// quote, a backslash nor a "!" of the text ever stands inside the quotes: each is written
// between quoted runs, as \', \\ and \!, which every one of these shells reads as the
// character itself. A shell the application mistakes for another of them therefore still
// reads the word the application meant. Shells beyond them (rc, elvish, …) read quotes their
// own way: they get only plain names, typed as they are.

// The quoting rules of the shell that reads a typed line.
enum class ShellSyntax {
    posix,       // sh, dash, ash, ksh: single quotes and backslash escapes
    posixAnsiC,  // bash, zsh: the same, and $'…' with C escapes
    fish,        // single quotes with \' and \\ as escapes inside them; no $'…'
    csh,         // tcsh, csh: single quotes in which "!" still recalls history; no POSIX syntax
    unknown,     // a shell not identified: only plain names, which every shell reads alike
};

// The syntax of a shell named by its program ("bash", "/usr/bin/fish", "-zsh"); unknown for
// any shell not named above.
ShellSyntax shellSyntaxOf(const QString &shell);

// True when `text` holds a character outside the shell-safe set: ASCII letters and digits
// and % + , - . / : = @ _ ~. Every other character (blanks, quotes, $, *, non-ASCII) needs
// quoting. The empty text gives false; callers that must quote an empty word check for it.
bool requiresShellQuoting(const QString &text);

// `text` as one word in the form every shell above reads alike: in single quotes, each
// quote inside becoming '\'' (close, escaped quote, reopen), each backslash '\\' and each
// "!" '\!'. The empty text gives ''.
QString singleQuotedShellWord(const QString &text);

// `text` as a plain name: ASCII letters and digits and / . _ - + , : @ % =, which no shell
// takes for syntax (not even a leading "~"). The empty text is none.
bool isPlainShellName(const QString &text);

// `text` as one word typed into a shell of `syntax`: the single-quoted word for a shell
// named above; for a shell not identified the text itself when it is a plain name, else none.
std::optional<QString> typedShellWord(const QString &text, ShellSyntax syntax);

// The text a word written in POSIX shell syntax stands for: its plain characters, the
// insides of its single-quoted segments and the characters after its backslashes. Nothing
// for a word whose quoting this does not read: an unclosed quote, a trailing backslash, or
// a $'…' segment.
std::optional<QString> shellWordValue(const QString &word);

// `text` as one single-quoted word for sh alone (inside the script of `sh -c`): each quote
// inside becoming '\'', backslashes as they are. Never for text typed at a prompt.
QString posixQuotedShellWord(const QString &text);

// A line of POSIX shell syntax as typed into a shell of `syntax`: as it is where that shell
// reads POSIX syntax, else as the script of `sh -c`, which every shell above runs alike. For
// a shell not identified the script must hold no quote, backslash or "!", which some shell
// reads inside single quotes: none when it does.
std::optional<QString> posixScriptLine(const QString &script, ShellSyntax syntax);

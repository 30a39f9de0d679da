/*
 * Judges from a process's name and arguments, and the terminal's line mode and echo, whether typed
 * text is read as a command line. Names fall into groups that readsCommandLine tests in turn:
 * shells first, whose arguments must also pass isInteractiveShell, then the relays. Nothing is
 * stored between calls, so an answer holds only for the values passed in.
 */
#include "host/ForegroundCommandLine.h"

namespace ForegroundCommandLine {

namespace {

bool hasLineEditor(const QString &name)
{
    static const QStringList editing{QStringLiteral("bash"),  QStringLiteral("rbash"), QStringLiteral("zsh"),
                                     QStringLiteral("fish"),  QStringLiteral("ksh"),   QStringLiteral("ksh93"),
                                     QStringLiteral("mksh"),  QStringLiteral("lksh"),  QStringLiteral("tcsh")};
    return editing.contains(name);
}

bool lacksLineEditor(const QString &name)
{
    return name == QLatin1String("dash") || name == QLatin1String("posh");
}

// Options whose value is the next word (bash, zsh, fish).
bool takesValue(const QString &option)
{
    static const QStringList options{QStringLiteral("-o"),        QStringLiteral("+o"),
                                     QStringLiteral("-O"),        QStringLiteral("+O"),
                                     QStringLiteral("--rcfile"),  QStringLiteral("--init-file"),
                                     QStringLiteral("-C"),        QStringLiteral("--init-command")};
    return options.contains(option);
}

}  // namespace

bool isShellName(const QString &name)
{
    return hasLineEditor(name) || lacksLineEditor(name) || name == QLatin1String("sh");
}

bool switchesUser(const QString &name) { return name == QLatin1String("su") || name == QLatin1String("sudo"); }

bool isInteractiveShell(const QStringList &arguments)
{
    // An -i before the first operand outweighs a command: "-ic ls" sets both flags and still
    // counts as interactive.
    bool forced = false;
    bool runsSomething = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("--")) {
            // A closing "--" with nothing after it names no script, so it leaves the result as it
            // was.
            runsSomething = runsSomething || i + 1 < arguments.size();
            break;
        }
        // Tested before the general "--" case, because --rcfile would match that too and its file
        // would then be taken for a script. With "--rcfile f -i" the skip passes over f and the
        // loop goes on to -i.
        if (takesValue(word)) {
            ++i;
        } else if (word == QLatin1String("--command") || word.startsWith(QLatin1String("--command="))) {
            runsSomething = true;
        } else if (word.startsWith(QLatin1String("--"))) {
            continue;
        } else if (word.size() > 1 && (word.startsWith(QLatin1Char('-')) || word.startsWith(QLatin1Char('+')))) {
            const QString letters = word.mid(1);
            forced = forced || (word.startsWith(QLatin1Char('-')) && letters.contains(QLatin1Char('i')));
            runsSomething = runsSomething || (word.startsWith(QLatin1Char('-')) && letters.contains(QLatin1Char('c')));
        } else {
            // A script to run, and its arguments.
            runsSomething = true;
            break;
        }
    }
    return forced || !runsSomething;
}

bool readsCommandLine(const Program &program, bool canonical, bool echo)
{
    if (isShellName(program.name)) {
        if (!isInteractiveShell(program.arguments))
            return false;
        if (hasLineEditor(program.name))
            return !canonical;
        // Without an editor of its own, dash out of line mode or with the echo off is not at its
        // prompt.
        if (lacksLineEditor(program.name))
            return canonical && echo;
        // Either kind of shell may be behind "sh", so only line mode with the echo off is ruled
        // out.
        return !canonical || echo;
    }
    // A relay that still reads in line mode is asking its own questions (or runs no shell).
    if (canonical)
        return false;
    if (program.name == QLatin1String("ssh"))
        return true;
    // An empty relayedForeground is no shell name, so an unknown program gives false.
    if (switchesUser(program.name))
        return isShellName(program.relayedForeground);
    return false;
}

}  // namespace ForegroundCommandLine

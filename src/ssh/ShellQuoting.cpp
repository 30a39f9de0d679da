/*
 * Turns text into words and lines that a shell reads back as the text meant, and reads such words
 * back. shellSyntaxOf picks a ShellSyntax from a program name, and typedShellWord and
 * posixScriptLine use it to choose between quoting, passing the text through and giving nothing.
 * One character table, isShellSafe, decides both when quoting is needed and what may stand in a
 * plain name. The functions keep no state, so they can be called in any order.
 */
#include "ssh/ShellQuoting.h"

#include <algorithm>

namespace {

bool isShellSafe(QChar character)
{
    // Works on one UTF-16 unit, so each half of a surrogate pair falls to the default and counts
    // as unsafe.
    const char16_t unit = character.unicode();
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9'))
        return true;
    switch (unit) {
    case u'%': case u'+': case u',': case u'-': case u'.': case u'/':
    case u':': case u'=': case u'@': case u'_': case u'~':
        return true;
    default:
        return false;
    }
}

}  // namespace

ShellSyntax shellSyntaxOf(const QString &shell)
{
    // Keeps what follows the last slash: "/usr/bin/fish" gives "fish". The comparisons below are
    // exact, so "bash -l" or "Bash" ends as unknown.
    QString name = shell.trimmed().section(QLatin1Char('/'), -1);
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    if (name == QLatin1String("bash") || name == QLatin1String("zsh"))
        return ShellSyntax::posixAnsiC;
    if (name == QLatin1String("sh") || name == QLatin1String("dash") || name == QLatin1String("ash")
        || name == QLatin1String("ksh") || name == QLatin1String("mksh"))
        return ShellSyntax::posix;
    if (name == QLatin1String("fish"))
        return ShellSyntax::fish;
    if (name == QLatin1String("tcsh") || name == QLatin1String("csh"))
        return ShellSyntax::csh;
    return ShellSyntax::unknown;
}

bool requiresShellQuoting(const QString &text)
{
    for (const QChar character : text) {
        if (!isShellSafe(character))
            return true;
    }
    return false;
}

QString singleQuotedShellWord(const QString &text)
{
    QString word;
    // Room for the text and its outer quotes; each escaped character adds three more, so "it's"
    // (4) becomes 'it'\''s' (9).
    word.reserve(text.size() + 2);
    word += QLatin1Char('\'');
    for (const QChar character : text) {
        if (character == QLatin1Char('\''))
            word += QLatin1String("'\\''");
        else if (character == QLatin1Char('\\'))
            word += QLatin1String("'\\\\'");
        else if (character == QLatin1Char('!'))
            word += QLatin1String("'\\!'");
        else
            word += character;
    }
    word += QLatin1Char('\'');
    return word;
}

bool isPlainShellName(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar character) {
        // The safe set holds "~", but shells expand it at the start of a word, so it rules out a
        // plain name wherever it stands.
        return character != QLatin1Char('~') && isShellSafe(character);
    });
}

std::optional<QString> typedShellWord(const QString &text, ShellSyntax syntax)
{
    if (syntax != ShellSyntax::unknown)
        return singleQuotedShellWord(text);
    return isPlainShellName(text) ? std::optional<QString>(text) : std::nullopt;
}

QString posixQuotedShellWord(const QString &text)
{
    QString inner = text;
    // Only quotes change: a\b becomes 'a\b' here, where singleQuotedShellWord gives 'a'\\'b'.
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

std::optional<QString> shellWordValue(const QString &word)
{
    QString value;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype close = word.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                return std::nullopt;
            value += QStringView(word).sliced(i + 1, close - i - 1);
            // Lands on the closing quote, and the loop's own step moves past it: 'it'\''s' is read
            // as it, then ', then s.
            i = close;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= word.size())
                return std::nullopt;
            value += word.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < word.size() && word.at(i + 1) == QLatin1Char('\'')) {
            return std::nullopt;
        } else {
            value += c;
        }
    }
    // An empty word, or just '', gives an empty string, which callers must tell apart from
    // nullopt.
    return value;
}

std::optional<QString> posixScriptLine(const QString &script, ShellSyntax syntax)
{
    if (syntax == ShellSyntax::posix || syntax == ShellSyntax::posixAnsiC)
        return script;
    // rc and elvish read '' inside single quotes as a quote, fish reads \' and \\ there, tcsh
    // a "!": a script free of them is one word to every shell.
    if (syntax == ShellSyntax::unknown
        && std::any_of(script.cbegin(), script.cend(), [](QChar character) {
               return character == QLatin1Char('\'') || character == QLatin1Char('\\') || character == QLatin1Char('!');
           }))
        return std::nullopt;
    // For an unknown shell the check above leaves nothing to escape, so only the outer quotes are
    // added: sh -c 'ls /tmp'.
    return QStringLiteral("sh -c ") + singleQuotedShellWord(script);
}

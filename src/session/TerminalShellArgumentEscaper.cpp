#include "session/TerminalShellArgumentEscaper.h"

#include "platform/LineBreaks.h"

namespace {

bool needsNoQuoting(QChar c) { return !requiresShellQuoting(QString(c)); }

// Whether the text reads as one shell word made of plain characters, quoted segments and
// backslash escapes, with at least one segment or escape. $'…' segments count only where
// `ansiC` says the shell reads them: dash and fish take the quote after "$" for an
// ordinary one, so a backslash inside would end the quoting there.
bool isWrittenInShellSyntax(const QString &text, bool ansiC)
{
    bool sawQuoting = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype close = text.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                return false;
            i = close + 1;
            sawQuoting = true;
        } else if (ansiC && c == QLatin1Char('$') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
            qsizetype j = i + 2;
            while (j < text.size() && text.at(j) != QLatin1Char('\''))
                j += text.at(j) == QLatin1Char('\\') ? 2 : 1;
            if (j >= text.size())
                return false;
            i = j + 1;
            sawQuoting = true;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size())
                return false;
            i += 2;
            sawQuoting = true;
        } else if (needsNoQuoting(c)) {
            ++i;
        } else {
            return false;
        }
    }
    return sawQuoting;
}

// The length of a leading "~" or "~name" and the "/" after it: the part the shell expands.
qsizetype tildePrefixLength(const QString &text)
{
    if (!text.startsWith(QLatin1Char('~')))
        return 0;
    qsizetype i = 1;
    while (i < text.size() && text.at(i) != QLatin1Char('/')) {
        const QChar c = text.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_') && c != QLatin1Char('-')
            && c != QLatin1Char('.'))
            return 0;  // not a user name: an ordinary "~" in a name
        ++i;
    }
    return i < text.size() ? i + 1 : i;
}

// The path trimmed, or nothing for no path, a blank one or one holding a line break.
std::optional<QString> usablePath(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty() || LineBreaks::contains(trimmed))
        return std::nullopt;
    return trimmed;
}

// The text quoted but for its first `home` characters (a "~" or "~user/" the shell expands,
// which quoting would make a literal folder name), with "./" before a leading "-".
QString quotedAfterHome(const QString &text, qsizetype home)
{
    if (home > 0) {
        const QString rest = text.mid(home);
        return text.first(home) + (rest.isEmpty() ? QString() : singleQuotedShellWord(rest));
    }
    const QString quoted = singleQuotedShellWord(text);
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + quoted : quoted;
}

// For a shell not identified: a plain name as it is, with "./" before a leading "-" as
// above; none for any other, which that shell might read its own way.
std::optional<QString> plainPath(const QString &text)
{
    if (!isPlainShellName(text))
        return std::nullopt;
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + text : text;
}

}  // namespace

namespace TerminalShellArgumentEscaper {

QString quote(const QString &text) { return singleQuotedShellWord(text); }

std::optional<QString> escapedPath(const std::optional<QString> &path, ShellSyntax syntax)
{
    const std::optional<QString> trimmed = usablePath(path);
    if (!trimmed)
        return std::nullopt;
    if (syntax == ShellSyntax::unknown)
        return plainPath(*trimmed);
    QString text = *trimmed;
    if (isWrittenInShellSyntax(text, syntax == ShellSyntax::posixAnsiC)) {
        if (syntax == ShellSyntax::posix || syntax == ShellSyntax::posixAnsiC)
            return text;
        // Fish and tcsh read quotes and backslashes otherwise: the word is written anew for
        // the text it stands for.
        text = shellWordValue(text).value_or(text);
    }
    // Only a tilde written plainly is one the shell expands.
    return quotedAfterHome(text, tildePrefixLength(*trimmed));
}

std::optional<QString> quotedPath(const std::optional<QString> &path, ShellSyntax syntax)
{
    const std::optional<QString> trimmed = usablePath(path);
    if (!trimmed)
        return std::nullopt;
    if (syntax == ShellSyntax::unknown)
        return plainPath(*trimmed);
    return quotedAfterHome(*trimmed, tildePrefixLength(*trimmed));
}

}  // namespace TerminalShellArgumentEscaper

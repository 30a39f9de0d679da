#include "session/TerminalShellArgumentEscaper.h"

#include "platform/LineBreaks.h"
#include "ssh/ShellQuoting.h"

namespace {

bool needsNoQuoting(QChar c) { return !requiresShellQuoting(QString(c)); }

// Whether the text reads as one shell word made of plain characters, quoted segments and
// backslash escapes, with at least one segment or escape.
bool isWrittenInShellSyntax(const QString &text)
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
        } else if (c == QLatin1Char('$') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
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

}  // namespace

namespace TerminalShellArgumentEscaper {

QString quote(const QString &text) { return singleQuotedShellWord(text); }

std::optional<QString> escapedPath(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty() || LineBreaks::contains(trimmed))
        return std::nullopt;
    if (isWrittenInShellSyntax(trimmed))
        return trimmed;
    // Quoting the tilde would make it a literal folder name; the rest of the path is quoted.
    const qsizetype home = tildePrefixLength(trimmed);
    if (home > 0) {
        const QString rest = trimmed.mid(home);
        return trimmed.first(home) + (rest.isEmpty() ? QString() : quote(rest));
    }
    const QString quoted = quote(trimmed);
    return trimmed.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + quoted : quoted;
}

std::optional<QString> spacePrefixedPath(const std::optional<QString> &path)
{
    const std::optional<QString> escaped = escapedPath(path);
    if (!escaped)
        return std::nullopt;
    return QLatin1Char(' ') + *escaped;
}

}  // namespace TerminalShellArgumentEscaper

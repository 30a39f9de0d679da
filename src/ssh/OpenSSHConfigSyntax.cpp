#include "ssh/OpenSSHConfigImporter.h"

#include <QSet>

#include <limits>

namespace {

bool isBlank(QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); }

// The value of a line as written: after the keyword and its separator (blanks with at most
// one "="), up to `end` (where a comment starts), without trailing blanks.
QString rawValue(QStringView line, qsizetype end)
{
    qsizetype at = 0;
    while (at < end && isBlank(line.at(at)))
        ++at;
    while (at < end && !isBlank(line.at(at)) && line.at(at) != QLatin1Char('='))
        ++at;
    while (at < end && isBlank(line.at(at)))
        ++at;
    if (at < end && line.at(at) == QLatin1Char('='))
        ++at;
    return line.mid(at, end - at).trimmed().toString();
}

}  // namespace

namespace OpenSSHConfigImporter {

// The words of a line as ssh splits them: blanks and tabs separate words; double or single
// quotes group, and quoted text joins the unquoted text beside it; a backslash escapes a
// quote, a backslash or (outside quotes) a blank, and is kept before anything else; "#"
// starts a comment only where a word would start, so "key#1" is one word.
std::optional<ParsedLine> parseLine(QStringView line)
{
    QStringList tokens;
    QString token;
    bool tokenStarted = false;
    QChar quote;
    qsizetype end = line.size();
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar character = line.at(at);
        if (character == QLatin1Char('\\')) {
            const QChar next = at + 1 < line.size() ? line.at(at + 1) : QChar();
            const bool escapes = next == QLatin1Char('\'') || next == QLatin1Char('"') || next == QLatin1Char('\\')
                || (quote.isNull() && next == QLatin1Char(' '));
            token += escapes ? next : character;
            at += escapes ? 1 : 0;
            tokenStarted = true;
        } else if (!quote.isNull()) {
            if (character == quote)
                quote = QChar();
            else
                token += character;
        } else if (character == QLatin1Char('"') || character == QLatin1Char('\'')) {
            quote = character;
            tokenStarted = true;
        } else if (character == QLatin1Char('#') && !tokenStarted) {
            end = at;
            break;
        } else if (isBlank(character)) {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
            tokenStarted = false;
        } else {
            token += character;
            tokenStarted = true;
        }
    }
    if (!token.isEmpty())
        tokens.append(token);
    if (tokens.isEmpty())
        return std::nullopt;

    QString key = tokens.takeFirst();
    const qsizetype equals = key.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        const QString value = key.mid(equals + 1);
        key.truncate(equals);
        if (!value.isEmpty())
            tokens.prepend(value);
    } else if (!tokens.isEmpty() && tokens.first().startsWith(QLatin1Char('='))) {
        tokens.first().remove(0, 1);
        if (tokens.first().isEmpty())
            tokens.removeFirst();
    }
    key = key.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    const QString value = rawValue(line, end);
    return ParsedLine{key, tokens, value.isEmpty() ? key : key + QLatin1Char(' ') + value};
}

bool isConcreteAlias(const QString &argument)
{
    const QString trimmed = argument.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('*')) && !trimmed.contains(QLatin1Char('?'))
        && !trimmed.startsWith(QLatin1Char('!'));
}

QStringList concreteAliases(const QStringList &arguments)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &argument : arguments) {
        const QString trimmed = argument.trimmed();
        if (isConcreteAlias(trimmed) && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            result.append(trimmed);
        }
    }
    return result;
}

bool wildcardMatches(QStringView pattern, QStringView text, qint64 &steps, qint64 stepLimit)
{
    // "*" stands for any run, "?" for one character; the whole text must be covered. A mismatch
    // after a "*" resumes one character further on, so a pattern and a text can cost the
    // product of their lengths: every turn of the loop is counted.
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    ++steps;
    while (t < text.size()) {
        if (++steps > stepLimit)
            return false;
        if (p < pattern.size() && (pattern.at(p) == QLatin1Char('?') || pattern.at(p) == text.at(t))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starAt = p++;
            resumeAt = t;
        } else if (starAt >= 0) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool hostPatternMatches(const QString &pattern, const QString &alias)
{
    const QString trimmedPattern = pattern.trimmed();
    const QString trimmedAlias = alias.trimmed();
    if (trimmedPattern.isEmpty() || trimmedAlias.isEmpty())
        return false;
    qint64 steps = 0;
    return wildcardMatches(trimmedPattern, trimmedAlias, steps, std::numeric_limits<qint64>::max());
}

bool hostLineMatches(const QStringList &patterns, const QString &alias)
{
    bool matched = false;
    for (const QString &pattern : patterns) {
        const QString trimmed = pattern.trimmed();
        if (trimmed.startsWith(QLatin1Char('!'))) {
            if (hostPatternMatches(trimmed.mid(1), alias))
                return false;
        } else if (hostPatternMatches(trimmed, alias)) {
            matched = true;
        }
    }
    return matched;
}

bool HostBlock::appliesTo(const QString &alias) const
{
    for (const QStringList &patterns : conditions) {
        if (!hostLineMatches(patterns, alias))
            return false;
    }
    return true;
}

}  // namespace OpenSSHConfigImporter

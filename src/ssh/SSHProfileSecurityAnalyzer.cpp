/*
 * Reads OpenSSH option lines and reports which risky settings they turn on. warnings() passes each
 * line through readOptionLine(), which lower-cases key and tokens, then compares them with
 * lower-case literals and gathers the outcome in three flags. The result is built from the flags,
 * so its order is fixed and a repeated setting is reported once.
 */
#include "ssh/SSHProfileSecurityAnalyzer.h"

#include <QRegularExpression>

namespace {

bool isBlank(QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); }

QString withoutOuterQuotes(const QString &word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    const auto isQuote = [](QChar character) { return character == QLatin1Char('"') || character == QLatin1Char('\''); };
    while (start < end && isQuote(word.at(start)))
        ++start;
    while (end > start && isQuote(word.at(end - 1)))
        --end;
    return word.mid(start, end - start);
}

}  // namespace

namespace SSHProfileSecurityAnalyzer {

std::optional<OptionLine> readOptionLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    qsizetype at = 0;
    while (at < trimmed.size() && !isBlank(trimmed.at(at)) && trimmed.at(at) != QLatin1Char('='))
        ++at;
    const QString key = trimmed.left(at).toLower();
    if (key.isEmpty())
        return std::nullopt;
    bool equalsSeen = false;
    // Skips blanks and at most one equals sign, so "Key value", "Key=value" and "Key = value" read
    // alike, while in "Key==x" the second sign stays in the value.
    while (at < trimmed.size()
           && (isBlank(trimmed.at(at)) || (!equalsSeen && trimmed.at(at) == QLatin1Char('=')))) {
        equalsSeen = equalsSeen || trimmed.at(at) == QLatin1Char('=');
        ++at;
    }
    OptionLine option{key, {}, {}};
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    // Words are split before quotes are removed, so "a b" in quotes becomes the tokens a and b; a
    // word made only of quotes leaves nothing and is dropped.
    for (const QString &word : trimmed.mid(at).split(blanks, Qt::SkipEmptyParts)) {
        const QString token = withoutOuterQuotes(word).toLower();
        if (!token.isEmpty())
            option.tokens.append(token);
    }
    // warnings() calls tokens.first() unchecked and relies on this.
    if (option.tokens.isEmpty())
        return std::nullopt;
    option.value = option.tokens.join(QLatin1Char(' '));
    return option;
}

QList<SSHProfileSecurityWarningKind> warnings(const QStringList &optionLines)
{
    // Flags are only ever set: a later "ForwardAgent no" does not clear an earlier "yes".
    bool agentForwarding = false;
    bool hostKeyCheckingDisabled = false;
    bool knownHostsDisabled = false;
    for (const QString &line : optionLines) {
        const std::optional<OptionLine> option = readOptionLine(line);
        if (!option)
            continue;
        // Agent forwarding and host-key checking are judged by their first token; the known-hosts
        // options take a list of files, so a match anywhere in it is enough.
        const QString &first = option->tokens.first();
        if (option->key == QLatin1String("forwardagent"))
            agentForwarding |= QStringList{"yes", "true", "1"}.contains(first);
        else if (option->key == QLatin1String("stricthostkeychecking"))
            hostKeyCheckingDisabled |= QStringList{"no", "off", "false", "0"}.contains(first);
        else if (option->key == QLatin1String("userknownhostsfile")
                 || option->key == QLatin1String("globalknownhostsfile"))
            knownHostsDisabled |=
                option->tokens.contains(QLatin1String("/dev/null")) || option->tokens.contains(QLatin1String("none"));
    }
    QList<SSHProfileSecurityWarningKind> result;
    if (agentForwarding)
        result << SSHProfileSecurityWarningKind::agentForwarding;
    if (hostKeyCheckingDisabled)
        result << SSHProfileSecurityWarningKind::hostKeyCheckingDisabled;
    if (knownHostsDisabled)
        result << SSHProfileSecurityWarningKind::knownHostsDisabled;
    return result;
}

}  // namespace SSHProfileSecurityAnalyzer

#include "intelligence/ConnectionFailureText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace ConnectionFailureText {
namespace {

// ssh's own messages, the resolver's texts that come with them, and the refused logins ssh
// prints with the methods it tried ("Permission denied (publickey,password).").
const QStringList &phrases()
{
    static const QStringList list{
        QStringLiteral("could not resolve host"),
        QStringLiteral("name or service not known"),
        QStringLiteral("temporary failure in name resolution"),
        QStringLiteral("connection refused"),
        QStringLiteral("connection timed out"),
        QStringLiteral("operation timed out"),
        QStringLiteral("no route to host"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("connection reset by peer"),
        QStringLiteral("connection closed by"),
        QStringLiteral("kex_exchange_identification"),
        QStringLiteral("host key verification failed"),
        QStringLiteral("remote host identification has changed"),
        QStringLiteral("has changed and you have requested strict checking"),
        QStringLiteral("host key is known for"),
        QStringLiteral("too many authentication failures"),
        QStringLiteral("permission denied (publickey"),
        QStringLiteral("permission denied (password"),
        QStringLiteral("permission denied (keyboard-interactive"),
        QStringLiteral("permission denied (gssapi"),
        QStringLiteral("permission denied (hostbased"),
    };
    return list;
}

// note: host-key-line. ssh ends a host-key failure with "Host key verification failed.",
// which names no host; the line before it says which host and why ("Host key for
// [db1]:2222 has changed and you have requested strict checking.", "No ED25519 host key is
// known for db1 and ...").
const QStringList &hostNamingPhrases()
{
    static const QStringList list{QStringLiteral("has changed and you have requested strict checking"),
                                  QStringLiteral("host key is known for")};
    return list;
}

bool isLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= 0x0a && unit <= 0x0d) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// A host name, an IPv4 address or an IPv6 literal, and nothing a shell would read.
bool isPlainHost(const QString &host)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[A-Za-z0-9._:%\[\]-]+$)"));
    return shape.match(host).hasMatch();
}

QString quoted(const QString &word) { return QLatin1Char('\'') + word + QLatin1Char('\''); }

// For a host key that changed or is not known: the fingerprints recorded for the host (in the
// file ssh read them from) and the one the server offers now, to compare before anything is
// removed or accepted.
std::optional<QString> hostKeyCheckCommand(const QString &failureLine, const std::optional<QString> &knownHostsFile)
{
    static const QRegularExpression named(QStringLiteral(R"(host key (?:for|is known for) (\S+) )"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bracketed(QStringLiteral(R"(^\[([^\]]+)\]:([0-9]{1,5})$)"));
    const QRegularExpressionMatch match = named.match(failureLine);
    const QString lowered = failureLine.toLower();
    if (!match.hasMatch() && !lowered.contains(QLatin1String("host key verification failed"))
        && !lowered.contains(QLatin1String("remote host identification has changed")))
        return std::nullopt;
    const QString target = match.captured(1);
    const QRegularExpressionMatch withPort = bracketed.match(target);
    const QString host = withPort.hasMatch() ? withPort.captured(1) : target;
    const QString file = knownHostsFile ? quoted(*knownHostsFile) : QStringLiteral("~/.ssh/known_hosts");
    if (host.isEmpty() || !isPlainHost(host))
        return QStringLiteral("ssh-keygen -l -f ") + file;
    const QString port = withPort.hasMatch() ? withPort.captured(2) : QStringLiteral("22");
    const QString recorded = knownHostsFile ? QStringLiteral(" -f ") + file : QString();
    return QStringLiteral("ssh-keygen -l -F ") + quoted(target) + recorded + QStringLiteral("; ssh-keyscan -p ") + port
           + QLatin1Char(' ') + quoted(host) + QStringLiteral(" | ssh-keygen -l -f -");
}

}  // namespace

bool mentionsConnectionFailure(const QString &lowered)
{
    const QStringList &list = phrases();
    return std::any_of(list.cbegin(), list.cend(),
                       [&lowered](const QString &phrase) { return lowered.contains(phrase); });
}

std::optional<QString> lastFailureLine(const QString &output)
{
    const QString lowered = output.toLower();
    qsizetype found = -1;
    for (const QString &phrase : phrases())
        found = std::max(found, lowered.lastIndexOf(phrase));
    if (found < 0)
        return std::nullopt;
    const auto lineAround = [&output](qsizetype at) {
        qsizetype start = at;
        while (start > 0 && !isLineBreak(output.at(start - 1)))
            --start;
        qsizetype end = at;
        while (end < output.size() && !isLineBreak(output.at(end)))
            ++end;
        return std::pair{start, end};
    };
    auto [start, end] = lineAround(found);
    if (QStringView(lowered).sliced(start, end - start).contains(QLatin1String("host key verification failed"))) {
        qsizetype before = start;
        while (before > 0 && (isLineBreak(output.at(before - 1)) || output.at(before - 1).isSpace()))
            --before;
        if (before > 0) {
            const auto [previousStart, previousEnd] = lineAround(before - 1);
            const QStringView previous = QStringView(lowered).sliced(previousStart, previousEnd - previousStart);
            if (std::any_of(hostNamingPhrases().cbegin(), hostNamingPhrases().cend(),
                            [previous](const QString &phrase) { return previous.contains(phrase); })) {
                start = previousStart;
                end = previousEnd;
            }
        }
    }
    return output.mid(start, end - start).trimmed();
}

std::optional<QString> knownHostsFile(const QString &output)
{
    static const QRegularExpression named(
        QStringLiteral(R"((?:^|\n)\s*(?:Offending \S+ key in (.+):[0-9]+|Add correct host key in (.+) to get rid of this message\.)\s*(?=\r?\n|$))"));
    static const QRegularExpression plainPath(QStringLiteral(R"(^[A-Za-z0-9/._+,:@%=~-]+$)"));
    std::optional<QString> file;
    for (QRegularExpressionMatchIterator matches = named.globalMatch(output); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QString path = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        if (plainPath.match(path).hasMatch())
            file = path;
    }
    return file;
}

QString checkCommand(const QString &failureLine, const std::optional<QString> &knownHostsFile)
{
    // "ssh: connect to host db1 port 22: ..." and curl's "Failed to connect to db1 port 80".
    static const QRegularExpression endpoint(QStringLiteral(R"(connect to (?:host )?(\S+) port ([0-9]{1,5})\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unresolved(QStringLiteral(R"(could not resolve host(?:name)?:?\s+([^\s:]+))"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = endpoint.match(failureLine);
        match.hasMatch() && isPlainHost(match.captured(1)))
        return QStringLiteral("nc -vz -w 5 ") + quoted(match.captured(1)) + QLatin1Char(' ') + match.captured(2);
    if (const QRegularExpressionMatch match = unresolved.match(failureLine);
        match.hasMatch() && isPlainHost(match.captured(1))) {
        const QString host = quoted(match.captured(1));
        return QStringLiteral("getent ahosts ") + host + QStringLiteral(" || nslookup ") + host;
    }
    if (const std::optional<QString> command = hostKeyCheckCommand(failureLine, knownHostsFile))
        return *command;
    return QStringLiteral("ls -la ~/.ssh; ssh-add -l");
}

}  // namespace ConnectionFailureText

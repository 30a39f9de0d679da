/*
 * Turns the text of single option values into hops, forward endpoints, minutes and expanded
 * strings. The functions keep no state between calls and report no errors: a value that does not
 * read comes back as an empty host or as nothing, and the caller decides what that means. A
 * ProxyJump value is cut at its commas and each piece goes through the hop reader, whose empty
 * host marks a piece to drop. Ports go through one shared integer parser.
 */
#include "ssh/OpenSSHConfigImporter.h"

#include "platform/AppPaths.h"
#include "platform/DecimalInteger.h"

#include <QRegularExpression>

#include <limits>

namespace OpenSSHConfigImporter {

// The user is cut off before the host is looked at, so an entry can come back with a user and no
// host; callers test the host, not the user.
JumpEntry parseJumpEntry(const QString &piece)
{
    QString rest = piece.trimmed();
    if (rest.startsWith(QLatin1String("ssh://"), Qt::CaseInsensitive)) {
        rest = rest.mid(6);
        if (rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
    }
    JumpEntry entry;
    // ssh takes the user up to the last "@", so a user name may itself hold one.
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        entry.user = rest.left(at);
        rest = rest.mid(at + 1);
    }
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype closing = rest.indexOf(QLatin1Char(']'));
        // Covers both a missing "]" (-1) and empty brackets (1).
        if (closing <= 1)
            return entry;
        const QString after = rest.mid(closing + 1);
        if (after.isEmpty()) {
            entry.host = rest.mid(1, closing - 1);
        } else if (after.startsWith(QLatin1Char(':'))) {
            if (const std::optional<qint64> port = DecimalInteger::parse(QStringView(after).mid(1))) {
                entry.host = rest.mid(1, closing - 1);
                entry.port = port;
            }
        }
        return entry;
    }
    // Only a single colon can introduce a port here. A bare IPv6 address such as "fe80::1" has
    // more, so it stays whole as the host.
    if (rest.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (const std::optional<qint64> port = DecimalInteger::parse(QStringView(rest).mid(colon + 1))) {
            entry.host = rest.left(colon);
            entry.port = port;
            return entry;
        }
    }
    entry.host = rest;
    return entry;
}

QList<JumpEntry> parseProxyJump(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {};
    QList<JumpEntry> entries;
    for (const QString &piece : trimmed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const JumpEntry entry = parseJumpEntry(piece);
        // Splitting already skips empty pieces, but a blank one, as in "a, ,b", only turns out
        // empty once it is trimmed.
        if (!entry.host.isEmpty())
            entries.append(entry);
    }
    return entries;
}

std::optional<SSHForwardEndpoint> parseEndpoint(const QString &argument, bool bareportAccepted)
{
    const QString text = argument.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype closing = text.indexOf(QLatin1Char(']'));
        // The port is required after brackets: for "[::1]" the text past the "]" is empty, not
        // ":", so it is refused.
        if (closing <= 1 || text.mid(closing + 1, 1) != QLatin1String(":"))
            return std::nullopt;
        const std::optional<qint64> port = DecimalInteger::parse(QStringView(text).mid(closing + 2));
        if (!port)
            return std::nullopt;
        return SSHForwardEndpoint{text.mid(1, closing - 1), *port};
    }
    // The last piece is the port and the others are joined again, so "::1:8080" gives host "::1"
    // and port 8080.
    QStringList pieces = text.split(QLatin1Char(':'));
    const QString portText = pieces.takeLast();
    const std::optional<qint64> port = portText.isEmpty() ? std::nullopt : DecimalInteger::parse(portText);
    if (!port)
        return std::nullopt;
    if (pieces.isEmpty())
        return bareportAccepted ? std::optional(SSHForwardEndpoint{QString(), *port}) : std::nullopt;
    const QString host = pieces.join(QLatin1Char(':'));
    if (host.isEmpty() && !bareportAccepted)
        return std::nullopt;
    return SSHForwardEndpoint{host, *port};
}

// OpenSSH's time format: one or more numbers, each with an optional unit (s, m, h, d, w;
// none means seconds), added up.
std::optional<qint64> persistMinutes(const QString &value)
{
    // "no" also ends in nothing, through the pattern below, so a caller that must tell it from
    // "yes" has to look at the value itself.
    if (value == QLatin1String("yes") || value == QLatin1String("true"))
        return std::nullopt;
    // The whole value is checked first because the search for parts would step over stray
    // characters and read "10x5" as 10 and 5.
    static const QRegularExpression whole(QStringLiteral("^(?:[0-9]+[smhdw]?)+$"));
    static const QRegularExpression part(QStringLiteral("([0-9]+)([smhdw]?)"));
    if (!whole.match(value).hasMatch())
        return std::nullopt;
    // ssh itself refuses a total beyond the largest int; so does the import.
    constexpr qint64 limit = std::numeric_limits<qint32>::max();
    qint64 seconds = 0;
    for (const QRegularExpressionMatch &match : part.globalMatch(value)) {
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok);
        const QString unit = match.captured(2);
        const qint64 scale = unit == QLatin1String("m") ? 60
            : unit == QLatin1String("h")                ? 3600
            : unit == QLatin1String("d")                ? 86400
            : unit == QLatin1String("w")                ? 604800
                                                        : 1;
        // Dividing the remaining room avoids overflow in the product: "3550w" fits, "3551w" is
        // refused.
        if (!ok || number > (limit - seconds) / scale)
            return std::nullopt;
        seconds += number * scale;
    }
    // 0 keeps the master open as "yes" does.
    if (seconds == 0)
        return std::nullopt;
    // "90" gives 149 / 60 = 2 minutes.
    return (seconds + 59) / 60;
}

QString expandTokens(const QString &text, const QString &alias, const QString &hostName, const QString &user)
{
    // Built in one pass, so a "%" inside an inserted name is not expanded again.
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text.at(at);
        // A "%" at the very end has no token after it and is kept; this also keeps the read below
        // within the text.
        if (character != QLatin1Char('%') || at + 1 == text.size()) {
            result += character;
            continue;
        }
        const QChar token = text.at(++at);
        switch (token.unicode()) {
        case u'%': result += QLatin1Char('%'); break;
        case u'h': result += hostName.trimmed(); break;
        case u'n': result += alias.trimmed(); break;
        case u'r': result += user.trimmed(); break;
        case u'd': result += AppPaths::home(); break;
        default:
            result += character;
            result += token;
        }
    }
    return result;
}

}  // namespace OpenSSHConfigImporter

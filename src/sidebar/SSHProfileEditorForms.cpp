/*
 * Converts between a profile's lists and numbers and the text a person edits. List text is first
 * cut into trimmed, non-empty lines and each line is then parsed on its own, so a bad line costs
 * only itself. parseJumpHostLine cuts at the bars and leaves the target to parseDestination, which
 * leaves the port to untrimmedPort. Writers and readers share one format per list, so a change to
 * one side needs the same change on the other.
 */
#include "sidebar/SSHProfileEditorForms.h"

#include <QRegularExpression>

namespace SSHProfileEditorForms {
namespace {

bool isLineBreak(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x000A && code <= 0x000D) || code == 0x0085 || code == 0x2028 || code == 0x2029;
}

// Splits once at the first `separator`, dropping empty pieces: what is left is one or two pieces.
QStringList splitOnce(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    // Only the first separator cuts: "a@b@c" gives "a" and "b@c". Dropping empty pieces turns
    // "@db" into the single piece "db", which is how a hop written without a user reads back.
    QStringList pieces = at < 0 ? QStringList{text} : QStringList{text.left(at), text.mid(at + 1)};
    pieces.removeAll(QString());
    return pieces;
}

// A port as typed after the colon, read as it stands: a blank beside the colon makes it unreadable.
qint64 untrimmedPort(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    // The shape is tested first because integer trims: "db: 2200" arrives here as " 2200", fails
    // the shape and gives 22.
    return shape.match(text).hasMatch() ? integer(text, 22) : 22;
}

}  // namespace

QStringList lines(const QString &text)
{
    QStringList result;
    QString current;
    const auto finish = [&] {
        const QString trimmed = current.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
        current.clear();
    };
    for (const QChar c : text) {
        if (isLineBreak(c))
            finish();
        else
            current.append(c);
    }
    // The last line may have no break after it. CR LF needs no special case, as the empty piece
    // between the two is dropped.
    finish();
    return result;
}

std::optional<qint64> parseInteger(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // toLongLong reads a leading "-" but not a leading "+".
    const qint64 value = (trimmed.startsWith(QLatin1Char('+')) ? trimmed.mid(1) : trimmed).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 integer(const QString &text, qint64 fallback) { return parseInteger(text).value_or(fallback); }

QStringList parseTags(const QString &text)
{
    // Each separator cuts by itself, so "db, prod" also gives an empty piece between the tags,
    // which is passed on to normalizedTags.
    static const QRegularExpression separators(QStringLiteral("[,\\x{FF0C} \\n\\t]"));
    return SSHConnectionProfile::normalizedTags(text.split(separators));
}

QString tagsText(const QStringList &tags) { return tags.join(QStringLiteral(", ")); }

SSHProfileEditorDestination parseDestination(const QString &text)
{
    SSHProfileEditorDestination destination;
    const QStringList userAndRest = splitOnce(text.trimmed(), QLatin1Char('@'));
    QString rest;
    if (userAndRest.size() == 2) {
        destination.user = userAndRest.at(0);
        rest = userAndRest.at(1);
    } else if (userAndRest.size() == 1) {
        rest = userAndRest.at(0);
    }
    // A bracketed host (an IPv6 address) keeps its colons; a port may follow the bracket.
    if (rest.startsWith(QLatin1Char('[')) && rest.contains(QLatin1Char(']'))) {
        // For "[fe80::1]:2200" close is 8, so the seven characters from index 1 are the host and
        // after is ":2200". Text behind the bracket that does not start with a colon is ignored
        // and the port stays 22.
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        destination.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (after.startsWith(QLatin1Char(':')))
            destination.port = untrimmedPort(after.mid(1));
        return destination;
    }
    // Without brackets the first colon ends the host: "db:2200" gives db and 2200. value(0) yields
    // an empty host when no piece is left.
    const QStringList hostAndPort = splitOnce(rest, QLatin1Char(':'));
    destination.host = hostAndPort.value(0);
    if (hostAndPort.size() == 2)
        destination.port = untrimmedPort(hostAndPort.at(1));
    return destination;
}

std::optional<SSHJumpHost> parseJumpHostLine(const QString &line)
{
    const QStringList pieces = line.split(QLatin1Char('|'));
    QString name;
    QString target;
    QString identityText;
    if (pieces.size() >= 3) {
        name = pieces.at(0);
        target = pieces.at(1);
        // Rejoined, so that a key path in a line with a name may itself hold a bar.
        identityText = pieces.mid(2).join(QLatin1Char('|'));
    } else if (pieces.size() == 2) {
        target = pieces.at(0);
        identityText = pieces.at(1);
    } else {
        target = line;
    }
    const SSHProfileEditorDestination destination = parseDestination(target);
    if (destination.host.isEmpty())
        return std::nullopt;
    SSHJumpHost hop;
    hop.name = name;
    hop.host = destination.host;
    hop.user = destination.user;
    hop.port = destination.port;
    // Empty parts are skipped so that a hop written without keys reads back with no identity file
    // instead of one empty path.
    hop.identityFiles = identityText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return hop;
}

QList<SSHJumpHost> parseJumpHosts(const QString &text)
{
    QList<SSHJumpHost> hops;
    for (const QString &line : lines(text)) {
        if (const std::optional<SSHJumpHost> hop = parseJumpHostLine(line))
            hops.append(*hop);
    }
    return hops;
}

QString jumpHostLine(const SSHJumpHost &hop)
{
    const QString host = hop.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + hop.host + QLatin1Char(']') : hop.host;
    QString line = hop.name.isEmpty() ? QString() : hop.name + QLatin1Char('|');
    line += hop.user + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(hop.port);
    // The bar before the keys is written even when there are none. Without it a named hop would
    // have two pieces, and parseJumpHostLine would take the name for the target.
    return line + QLatin1Char('|') + hop.identityFiles.join(QLatin1Char(','));
}

QString jumpHostText(const QList<SSHJumpHost> &hops)
{
    QStringList result;
    for (const SSHJumpHost &hop : hops)
        result.append(jumpHostLine(hop));
    return result.join(QLatin1Char('\n'));
}

QString portForwardText(const QList<SSHPortForward> &forwards)
{
    QStringList result;
    for (const SSHPortForward &forward : forwards)
        result.append(forward.editorLine());
    return result.join(QLatin1Char('\n'));
}

QList<SSHPortForward> parsePortForwards(const QString &text)
{
    QList<SSHPortForward> forwards;
    for (const QString &line : lines(text)) {
        if (const std::optional<SSHPortForward> forward = SSHPortForward::parseEditorLine(line))
            forwards.append(*forward);
    }
    return forwards;
}

QMap<QString, QList<SSHConnectionProfile>> groupByGroupName(const QList<SSHConnectionProfile> &profiles)
{
    // QMap orders the groups by plain string comparison, not by the user's collation.
    QMap<QString, QList<SSHConnectionProfile>> groups;
    for (const SSHConnectionProfile &profile : profiles)
        groups[profile.groupDisplayName()].append(profile);
    return groups;
}

}  // namespace SSHProfileEditorForms

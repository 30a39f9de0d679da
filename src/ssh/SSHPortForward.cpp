/*
 * Turns one port forward into the texts a user sees or edits and into JSON, and reads both forms
 * back. Display texts are built from a normalized() copy, so they show trimmed hosts and clamped
 * ports even when the record holds neither; toJson() and fromJson() pass the fields as they stand.
 * editorLine() and parseEditorLine() share one "kind|listener|destination" layout, and
 * parseForwardEndpoint() splits each endpoint in it. Dynamic forwards have no destination and are
 * handled apart.
 */
#include "ssh/SSHPortForward.h"

#include "platform/JsonRecordReader.h"
#include "platform/L10n.h"
#include "platform/PlainCoder.h"
#include "ssh/SSHConfigMaterializer.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Clamps rather than rejects: 0, the default of a new forward, becomes 1, and 70000 becomes 65535.
qint64 clampedPort(qint64 port) { return std::clamp<qint64>(port, 1, 65535); }

// An optional sign and decimal digits within the signed 64-bit range; anything else is 0.
qint64 decimalPort(const QString &text)
{
    // The pattern turns away blanks that toLongLong() would skip, so "host: 80" ends with port 0.
    // Twenty nines pass the pattern but overflow, which the ok flag below turns into 0 as well.
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    if (!shape.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// IPv6 text such as "::1" needs brackets before a port can follow; "[::1]" already has them and is
// left alone.
bool needsBrackets(const QString &host)
{
    return host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
           && !host.endsWith(QLatin1Char(']'));
}

}  // namespace

SSHForwardEndpoint parseForwardEndpoint(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
        // For "[::1]:22" close is 4, so the host is the three characters "::1" and rest is ":22".
        // "[::1]" alone has an empty rest and yields no host and port 0.
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        const QString rest = trimmed.mid(close + 1);
        if (!rest.startsWith(QLatin1Char(':')))
            return {};
        return {trimmed.mid(1, close - 1), decimalPort(rest.mid(1))};
    }
    // The last colon divides, so an unbracketed "::1:22" still gives host "::1" and port 22.
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), decimalPort(trimmed)};
    return {trimmed.left(colon), decimalPort(trimmed.mid(colon + 1))};
}

SSHPortForward SSHPortForward::normalized() const
{
    SSHPortForward copy = *this;
    copy.bindHost = bindHost.trimmed();
    copy.bindPort = clampedPort(bindPort);
    copy.destinationHost = destinationHost.trimmed();
    copy.destinationPort = clampedPort(destinationPort);
    return copy;
}

bool SSHPortForward::isUsable() const
{
    // A dynamic forward is a SOCKS listener whose clients name the destination for each
    // connection, so it needs none here.
    return kind == SSHPortForwardKind::dynamic || !destinationHost.trimmed().isEmpty();
}

QString SSHPortForward::listenerDisplay() const
{
    const SSHPortForward clean = normalized();
    const QString host =
        clean.bindHost.isEmpty() ? L10n::string(QStringLiteral("ssh.port_forward.localhost")) : clean.bindHost;
    return SSHConfigMaterializer::forwardEndpoint(host, clean.bindPort);
}

std::optional<QString> SSHPortForward::destinationEndpoint() const
{
    if (kind == SSHPortForwardKind::dynamic)
        return std::nullopt;
    const SSHPortForward clean = normalized();
    return SSHConfigMaterializer::forwardEndpoint(clean.destinationHost, clean.destinationPort);
}

QString SSHPortForward::destinationDisplay() const
{
    if (kind == SSHPortForwardKind::dynamic)
        return L10n::string(QStringLiteral("ssh.port_forward.preview.socks"));
    return destinationEndpoint().value_or(QString());
}

std::optional<QString> SSHPortForward::accessURLString() const
{
    const SSHPortForward clean = normalized();
    if (clean.kind == SSHPortForwardKind::remote)
        return std::nullopt;
    QString host = clean.bindHost;
    // A listener can bind to a wildcard address, but a URL needs a host to connect to, so
    // localhost stands in for wildcards and for an empty host.
    if (host.isEmpty() || host == QLatin1String("*") || host == QLatin1String("0.0.0.0") || host == QLatin1String("::"))
        host = QStringLiteral("localhost");
    else if (needsBrackets(host))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QString port = QString::number(clean.bindPort);
    if (clean.kind == SSHPortForwardKind::dynamic)
        return QStringLiteral("socks5://") + host + QLatin1Char(':') + port;
    // The scheme is inferred from port 443 on either side: bind port 8443 with destination port
    // 443 gives https, 8080 with 80 gives http.
    const bool secure = clean.destinationPort == 443 || clean.bindPort == 443;
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':') + port;
}

QString SSHPortForward::accessEntryText() const
{
    return accessURLString().value_or(L10n::string(QStringLiteral("ssh.port_forward.preview.no_local_entry")));
}

QString SSHPortForward::summaryLine() const
{
    const SSHPortForward clean = normalized();
    switch (clean.kind) {
    case SSHPortForwardKind::local:
        // The dereference holds because destinationEndpoint() gives nothing only for dynamic
        // forwards, which have their own case.
        return L10n::format(QStringLiteral("ssh.port_forward.summary.local"), clean.listenerDisplay(),
                            *clean.destinationEndpoint());
    case SSHPortForwardKind::remote:
        return L10n::format(QStringLiteral("ssh.port_forward.summary.remote"), clean.listenerDisplay(),
                            *clean.destinationEndpoint());
    case SSHPortForwardKind::dynamic:
        return L10n::format(QStringLiteral("ssh.port_forward.summary.dynamic"), clean.listenerDisplay());
    }
    return {};
}

QString SSHPortForward::editorLine() const
{
    const SSHPortForward clean = normalized();
    // A bare port stands for an empty bind host, and parseForwardEndpoint() reads it back that
    // way. The id is not in the line, so parsing it again makes a new one.
    const QString listen = clean.bindHost.isEmpty()
                               ? QString::number(clean.bindPort)
                               : SSHConfigMaterializer::forwardEndpoint(clean.bindHost, clean.bindPort);
    if (clean.kind == SSHPortForwardKind::dynamic)
        return QStringLiteral("dynamic|") + listen;
    return rawValue(clean.kind) + QLatin1Char('|') + listen + QLatin1Char('|')
           + SSHConfigMaterializer::forwardEndpoint(clean.destinationHost, clean.destinationPort);
}

std::optional<SSHPortForward> SSHPortForward::parseEditorLine(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    // split() yields at least one field even for an empty line, so first() is valid before the
    // size is checked.
    const std::optional<SSHPortForwardKind> kind = fromRawValue<SSHPortForwardKind>(fields.first().trimmed().toLower());
    if (!kind || fields.size() < 2)
        return std::nullopt;
    const SSHForwardEndpoint listener = parseForwardEndpoint(fields.at(1));
    // Port 0 also marks unreadable text, so it is refused. There is no upper check: 70000 stays in
    // the forward until normalized() clamps it.
    if (listener.port < 1)
        return std::nullopt;
    SSHPortForward forward;
    forward.kind = *kind;
    forward.bindHost = listener.host;
    forward.bindPort = listener.port;
    // Returns before the third field is looked at, so "dynamic|1080" is enough and further fields
    // are ignored.
    if (*kind == SSHPortForwardKind::dynamic)
        return forward;
    if (fields.size() < 3)
        return std::nullopt;
    const SSHForwardEndpoint destination = parseForwardEndpoint(fields.at(2));
    if (destination.host.isEmpty() || destination.port < 1)
        return std::nullopt;
    forward.destinationHost = destination.host;
    forward.destinationPort = destination.port;
    return forward;
}

QJsonObject SSHPortForward::toJson() const
{
    return {
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("bindHost"), bindHost},
        {QStringLiteral("bindPort"), bindPort},
        {QStringLiteral("destinationHost"), destinationHost},
        {QStringLiteral("destinationPort"), destinationPort},
    };
}

std::optional<SSHPortForward> SSHPortForward::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonRecordReader read(value.toObject());
    SSHPortForward forward;
    if (!read.uuid(QStringLiteral("id"), forward.id) || !read.choice(QStringLiteral("kind"), forward.kind)
        || !read.text(QStringLiteral("bindHost"), forward.bindHost)
        || !read.integer(QStringLiteral("bindPort"), forward.bindPort)
        || !read.text(QStringLiteral("destinationHost"), forward.destinationHost)
        || !read.integer(QStringLiteral("destinationPort"), forward.destinationPort))
        return std::nullopt;
    return forward;
}

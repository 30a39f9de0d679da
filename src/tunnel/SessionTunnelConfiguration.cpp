/*
 * Checks and normalises what a tunnel forwards, and writes its two ends as text. Validation works
 * on a trimmed copy and stops at the first bad field, so the original is never changed. The host
 * check and the bracket removal share one IPv6 parser, so they agree on what counts as a literal.
 * The endpoint texts validate nothing and can be asked of any stored values.
 */
#include "tunnel/SessionTunnelConfiguration.h"

#include "platform/L10n.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// Ports stay 64-bit up to this test, so 65536 is refused as itself instead of wrapping to 0.
bool isPort(qint64 port) { return port >= 1 && port <= 65535; }

// An IPv6 literal with or without its brackets, and the bare address inside.
std::optional<QString> ipv6Literal(const QString &host)
{
    QString bare = host;
    // Brackets are removed only as a pair: "[::1]" becomes "::1", while "[::1" keeps its bracket
    // and fails to parse.
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    QHostAddress address;
    if (!bare.contains(u':') || !address.setAddress(bare) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    return bare;
}

}  // namespace

bool SessionTunnelConfiguration::isHostNameOrAddress(const QString &host)
{
    if (ipv6Literal(host))
        return true;
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (ipv4.match(host).hasMatch()) {
        QHostAddress address;
        return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    // RFC 1123 names, with "_" too (common in private zones); an optional final dot.
    static const QRegularExpression name(QStringLiteral(
        "^(?=.{1,253}\\.?$)[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?"
        "(?:\\.[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?)*\\.?$"));
    return name.match(host).hasMatch();
}

std::optional<SessionTunnelConfiguration> SessionTunnelConfiguration::validated(SessionTunnelConfigurationError *error) const
{
    const auto fail = [error](SessionTunnelConfigurationError reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    SessionTunnelConfiguration result = *this;
    result.name = name.trimmed();
    result.targetHost = targetHost.trimmed();
    if (result.targetHost.isEmpty())
        return fail(SessionTunnelConfigurationError::missingTargetHost);
    if (!isHostNameOrAddress(result.targetHost))
        return fail(SessionTunnelConfigurationError::invalidTargetHost);
    if (const std::optional<QString> bare = ipv6Literal(result.targetHost))
        result.targetHost = *bare;
    if (!isPort(targetPort))
        return fail(SessionTunnelConfigurationError::invalidTargetPort);
    if (!isPort(localPort))
        return fail(SessionTunnelConfigurationError::invalidLocalPort);
    return result;
}

QString SessionTunnelConfiguration::displayName() const
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? L10n::string(QStringLiteral("session_tunnel.default_name")) : trimmed;
}

QString SessionTunnelConfiguration::localEndpoint() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(localPort);
}

QString SessionTunnelConfiguration::remoteEndpoint() const
{
    const QString host = targetHost.trimmed();
    const QString port = QString::number(targetPort);
    // "::1" with port 3306 gives "[::1]:3306"; a host still stored with brackets does not get a
    // second pair.
    if (host.contains(u':') && !host.startsWith(u'['))
        return u'[' + host + QStringLiteral("]:") + port;
    return host + u':' + port;
}

/*
 * Writes a session tunnel's status as one JSON object, with its connected clients as an array
 * inside. The helpers build the display name and the two endpoint texts from the configuration
 * alone, and toJson() puts their results beside the raw configuration values.
 */
#include "session/TerminalToolSessionTunnelSnapshot.h"

#include "platform/JsonObjectWriter.h"
#include "platform/L10n.h"

QString TerminalToolSessionTunnelSnapshot::displayName(const SessionTunnelConfiguration &configuration)
{
    const QString name = configuration.name.trimmed();
    // A name of blanks only counts as none and gets the localized default.
    return name.isEmpty() ? L10n::string(QStringLiteral("session_tunnel.default_name")) : name;
}

QString TerminalToolSessionTunnelSnapshot::localEndpoint(const SessionTunnelConfiguration &configuration)
{
    return QStringLiteral("127.0.0.1:") + QString::number(configuration.localPort);
}

QString TerminalToolSessionTunnelSnapshot::remoteEndpoint(const SessionTunnelConfiguration &configuration)
{
    QString host = configuration.targetHost.trimmed();
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" with port
    // 5432 gives "[::1]:5432". One already in brackets is left alone.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return host + QLatin1Char(':') + QString::number(configuration.targetPort);
}

QJsonObject TerminalToolSessionTunnelSnapshot::toJson() const
{
    const SessionTunnelConfiguration &configuration = status.configuration;
    QJsonArray clients;
    for (const SessionTunnelClientSnapshot &client : status.clients) {
        JsonObjectWriter json;
        json.add("id", qint64(client.id));
        json.add("endpoint", client.endpoint);
        json.add("connectedAt", client.connectedAt);
        json.add("uploadedBytes", client.uploadedBytes);
        json.add("downloadedBytes", client.downloadedBytes);
        clients.append(json.object);
    }
    JsonObjectWriter json;
    json.add("phase", status.phase);
    json.add("name", displayName(configuration));
    json.add("localEndpoint", localEndpoint(configuration));
    json.add("remoteEndpoint", remoteEndpoint(configuration));
    // The host as configured, neither trimmed nor bracketed, unlike in remoteEndpoint.
    json.add("targetHost", configuration.targetHost);
    json.add("targetPort", configuration.targetPort);
    json.add("localPort", configuration.localPort);
    json.add("startedAt", status.startedAt);
    // The totals are the status's own figures, not sums over the clients listed above.
    json.add("uploadedBytes", status.uploadedBytes);
    json.add("downloadedBytes", status.downloadedBytes);
    json.add("totalTransferredBytes", status.totalTransferredBytes());
    // Counted from the same list as the array, so the two agree.
    json.add("clientCount", qint64(status.clients.size()));
    json.add("clients", clients);
    json.add("errorMessage", status.errorMessage);
    json.add("occupiesTerminal", status.occupiesTerminal());
    return json.object;
}

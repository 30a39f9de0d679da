/*
 * Builds the JSON object of an answer and its indented text. The members without an optional type
 * are written each time, the optional ones only when set, so a client tells "no value" by the
 * missing key.
 */
#include "automation/TerminalToolResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject TerminalToolResponse::toJson() const
{
    QJsonObject object{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("app"), app},
        {QStringLiteral("version"), version},
        {QStringLiteral("id"), id},
        {QStringLiteral("ok"), ok},
        {QStringLiteral("snapshotSequence"), snapshotSequence},
    };
    // Tests for presence, not content: a set but empty string is still written.
    const auto insert = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    insert("action", action);
    insert("tabID", tabID);
    // An empty list is written as an empty array, which differs from leaving the key out when no
    // list was set.
    if (shortcuts) {
        QJsonArray list;
        for (const TerminalToolShortcutSummary &summary : *shortcuts)
            list.append(summary.toJson());
        object.insert(QStringLiteral("shortcuts"), list);
    }
    if (sessionTunnel)
        object.insert(QStringLiteral("sessionTunnel"), sessionTunnel->toJson());
    if (sessionTunnels) {
        QJsonArray list;
        for (const TerminalToolSessionTunnelSnapshot &snapshot : *sessionTunnels)
            list.append(snapshot.toJson());
        object.insert(QStringLiteral("sessionTunnels"), list);
    }
    insert("message", message);
    insert("error", error);
    return object;
}

QByteArray TerminalToolResponse::encoded() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Indented); }

#pragma once

#include "tunnel/SessionTunnelConfiguration.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A tunnel configuration the user started, remembered for the create sheet: when it was last
// used and how often.
struct SessionTunnelPreset {
    QUuid id;
    QString name;
    QString targetHost;
    qint64 targetPort = 0;
    qint64 localPort = 0;
    QDateTime lastUsedAt;
    qint64 useCount = 0;

    bool operator==(const SessionTunnelPreset &) const = default;

    SessionTunnelConfiguration configuration() const { return {name, targetHost, targetPort, localPort}; }

    // The stored form: the seven fields under their names, the id as upper-case UUID text and
    // the date as whole-second UTC ISO-8601 text ("2025-03-14T09:26:53Z").
    QJsonObject jsonObject() const;
    // Nothing when a key is missing or holds a value of the wrong kind.
    static std::optional<SessionTunnelPreset> fromJson(const QJsonObject &object);
};

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One hop on the way to a profile's target, written into the generated configuration as a
// Host block of its own that the next hop reaches through ProxyJump.
struct SSHJumpHost {
    QUuid id = QUuid::createUuid();
    QString name;
    QString host;
    QString user;  // empty: none
    qint64 port = 22;
    QStringList identityFiles;

    bool operator==(const SSHJumpHost &) const = default;

    // Texts trimmed, port clamped to 1...65535, identity files cleaned.
    SSHJumpHost normalized() const;
    // The hop as the route shows it: its name, else user@host, else the host.
    QString routeLabel() const;

    QJsonObject toJson() const;
    // All six keys are required; anything missing or malformed gives nothing.
    static std::optional<SSHJumpHost> fromJson(const QJsonValue &value);
};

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
    // The hop's own OpenSSH option lines (host-key checking, known-hosts file, proxy...), as
    // the user's configuration gives them for the hop's alias.
    QStringList extraOptions;

    bool operator==(const SSHJumpHost &) const = default;

    // Texts trimmed, port clamped to 1...65535, identity files and option lines cleaned.
    SSHJumpHost normalized() const;
    // The hop as the route shows it: its name, else user@host, else the host.
    QString routeLabel() const;

    // The six keys of a hop, and its option lines when it has any.
    QJsonObject toJson() const;
    // The six keys of a hop are required and its option lines optional (hops stored before
    // they were kept have none); anything missing or malformed gives nothing.
    static std::optional<SSHJumpHost> fromJson(const QJsonValue &value);
};

#pragma once

#include "ssh/SSHPortForwardKind.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A host and a port read from one endpoint text ("8080", "10.0.0.5:5432", "[::1]:22").
struct SSHForwardEndpoint {
    QString host;
    qint64 port = 0;
    bool operator==(const SSHForwardEndpoint &) const = default;
};

// Reads an endpoint text back into a host and a port. A bare number is a port with an empty
// host; a bracketed IPv6 address must be followed by ":" and the port; otherwise the text
// splits at its last colon. An unreadable port gives 0. Never fails.
SSHForwardEndpoint parseForwardEndpoint(const QString &text);

// One port forward opened with a profile's connection.
struct SSHPortForward {
    QUuid id = QUuid::createUuid();
    SSHPortForwardKind kind = SSHPortForwardKind::local;
    QString bindHost;  // empty: ssh's default listener address
    qint64 bindPort = 0;
    QString destinationHost;  // not used by dynamic forwards
    qint64 destinationPort = 0;

    bool operator==(const SSHPortForward &) const = default;

    // Hosts trimmed, both ports clamped to 1...65535.
    SSHPortForward normalized() const;
    // Dynamic forwards always; local and remote ones need a destination host.
    bool isUsable() const;

    // The texts below work on the cleaned forward.
    QString listenerDisplay() const;
    std::optional<QString> destinationEndpoint() const;
    QString destinationDisplay() const;
    // The address through which the user reaches the forward from this machine; none for
    // remote forwards.
    std::optional<QString> accessURLString() const;
    QString accessEntryText() const;
    QString summaryLine() const;
    // The one-line form the profile editor edits ("local|8080|localhost:80").
    QString editorLine() const;
    // Reads one editor line into a new forward with a fresh id, or nothing.
    static std::optional<SSHPortForward> parseEditorLine(const QString &line);

    QJsonObject toJson() const;
    // All six keys are required; anything missing or malformed gives nothing.
    static std::optional<SSHPortForward> fromJson(const QJsonValue &value);
};

// An address through which the user reaches a local or dynamic forward.
struct SSHPortForwardAccessEntry {
    SSHPortForwardKind kind = SSHPortForwardKind::local;
    QString urlString;

    bool operator==(const SSHPortForwardAccessEntry &) const = default;
    // The kind's raw value, "|" and the URL.
    QString id() const { return rawValue(kind) + QLatin1Char('|') + urlString; }
    // Local forwards open in the browser; dynamic ones are SOCKS addresses and are copied.
    bool opensInBrowser() const { return kind == SSHPortForwardKind::local; }
};

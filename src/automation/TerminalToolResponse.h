#pragma once

#include "automation/TerminalToolShortcutSummary.h"
#include "session/TerminalToolSessionTunnelSnapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The answer to one request, written as "<id>.json" into the responses folder. Optional
// members are left out when they have no value, never written as null.
struct TerminalToolResponse {
    qint64 schemaVersion = 1;
    QString app = QStringLiteral("Orvex");
    QString version;
    QString id;
    bool ok = false;
    qint64 snapshotSequence = 0;
    std::optional<QString> action;
    std::optional<QString> tabID;
    std::optional<QList<TerminalToolShortcutSummary>> shortcuts;
    // The tunnel an action started or stopped, and the tunnel listing.
    std::optional<TerminalToolSessionTunnelSnapshot> sessionTunnel;
    std::optional<QList<TerminalToolSessionTunnelSnapshot>> sessionTunnels;
    std::optional<QString> message;
    std::optional<QString> error;

    QJsonObject toJson() const;
    // Pretty-printed, keys sorted.
    QByteArray encoded() const;

    bool operator==(const TerminalToolResponse &) const = default;
};

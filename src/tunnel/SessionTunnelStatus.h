#pragma once

#include "tunnel/SessionTunnelConfiguration.h"
#include "tunnel/SessionTunnelPhase.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One accepted local connection of a tunnel, identified by its channel number.
struct SessionTunnelClientSnapshot {
    quint32 id = 0;
    QString endpoint;
    QDateTime connectedAt;
    qint64 uploadedBytes = 0;
    qint64 downloadedBytes = 0;

    bool operator==(const SessionTunnelClientSnapshot &) const = default;
};

// The published state of one tunnel, as its tab, its views and the automation snapshot see
// it. Counts are decoded payload bytes: uploaded as read from the local connections,
// downloaded as the local connections took them (not while they wait to be taken).
struct SessionTunnelStatus {
    SessionTunnelPhase phase = SessionTunnelPhase::starting;
    SessionTunnelConfiguration configuration;
    std::optional<QDateTime> startedAt;
    qint64 uploadedBytes = 0;
    qint64 downloadedBytes = 0;
    QList<SessionTunnelClientSnapshot> clients;  // oldest first
    std::optional<QString> errorMessage;
    // Something the user should know that did not end the tunnel (connections closed because
    // output of the remote end could not be read).
    std::optional<QString> notice;
    // What the tab says about the typing it keeps for the shell meanwhile (some was not kept).
    std::optional<QString> inputNotice;

    bool operator==(const SessionTunnelStatus &) const = default;

    // A fresh status for a tunnel that is starting.
    static SessionTunnelStatus starting(const SessionTunnelConfiguration &configuration)
    {
        SessionTunnelStatus status;
        status.configuration = configuration;
        return status;
    }
    // The tunnel holds its tab's terminal: it must not take user input.
    bool occupiesTerminal() const { return phase != SessionTunnelPhase::failed; }
    qint64 totalTransferredBytes() const { return uploadedBytes + downloadedBytes; }
};

#pragma once

#include "tunnel/SessionTunnelStatus.h"

#include <QJsonObject>

// A tab's session tunnel as the published tool state shows it: its phase, its name (the
// localized default when blank), where it listens and forwards to, its byte counters and its
// open local connections.
struct TerminalToolSessionTunnelSnapshot {
    SessionTunnelStatus status;

    // The trimmed name, or the localized default name.
    static QString displayName(const SessionTunnelConfiguration &configuration);
    // "127.0.0.1:<local port>".
    static QString localEndpoint(const SessionTunnelConfiguration &configuration);
    // The trimmed target host and port; a host with a colon in brackets (unless already).
    static QString remoteEndpoint(const SessionTunnelConfiguration &configuration);

    QJsonObject toJson() const;

    bool operator==(const TerminalToolSessionTunnelSnapshot &) const = default;
};

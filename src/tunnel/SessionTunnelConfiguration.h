#pragma once

#include "tunnel/SessionTunnelConfigurationError.h"

#include <QString>

#include <optional>

// What one session tunnel forwards: a loopback port of this machine to a host and port as
// seen from the remote shell's machine. Compared exactly as stored.
struct SessionTunnelConfiguration {
    QString name;
    QString targetHost;
    qint64 targetPort = 0;
    qint64 localPort = 0;

    bool operator==(const SessionTunnelConfiguration &) const = default;

    // The configuration with its name and target host trimmed, or nothing (and why): a target
    // host that is missing or is neither a host name nor an IP literal, then a target port,
    // then a local port outside 1...65535, checked in that order. An IPv6 literal written in
    // brackets loses them: the remote end is given the bare address.
    std::optional<SessionTunnelConfiguration> validated(SessionTunnelConfigurationError *error = nullptr) const;
    // The trimmed name, or the default name when that is empty.
    QString displayName() const;
    // "127.0.0.1:" and the local port.
    QString localEndpoint() const;
    // The target as host and port, an IPv6 literal in brackets ("[::1]:3306").
    QString remoteEndpoint() const;

    // Whether the text is a host name (letters, digits, "-" and "_" in dot-separated labels of
    // at most 63 characters, 253 in all) or an IPv4 or IPv6 literal (bracketed or not).
    static bool isHostNameOrAddress(const QString &host);
};

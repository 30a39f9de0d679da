#pragma once

#include <QString>

// What one session tunnel forwards: a loopback port of this machine to a host and port as
// seen from the remote shell's machine. Compared exactly as stored.
struct SessionTunnelConfiguration {
    QString name;
    QString targetHost;
    qint64 targetPort = 0;
    qint64 localPort = 0;

    bool operator==(const SessionTunnelConfiguration &) const = default;
};

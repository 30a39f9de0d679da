#pragma once

#include <QString>

#include <optional>

// One frame of the session tunnel: one JSON object on one line between the application and the
// remote end. The token ties it to one tunnel; "channel" names a local connection; "data" is
// base64 payload (or a loader frame's text); "message" an error text.
struct SessionTunnelProtocolMessage {
    static constexpr int protocolVersion = 1;

    qint64 version = protocolVersion;
    QString token;
    QString type;
    std::optional<quint32> channel;
    std::optional<QString> data;
    std::optional<QString> message;

    bool operator==(const SessionTunnelProtocolMessage &) const = default;
};

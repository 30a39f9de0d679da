#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One request file of an outside tool: one JSON object naming the request (`id`, which also
// names the answer file) and its `action`, with the members the action reads. Every member
// but `id` and `action` may be missing or null; unknown members are ignored.
struct TerminalToolRequest {
    // How long a client waits for its answer unless the request says otherwise: a request
    // older than its time-out is answered as expired and never carried out, since its
    // client has given up on it.
    static constexpr double defaultTimeoutSeconds = 3.0;

    QString id;
    QString action;
    std::optional<QString> tab;
    std::optional<QString> text;
    std::optional<QString> key;
    std::optional<QByteArray> bytes;
    std::optional<QString> directory;
    std::optional<QString> profile;
    std::optional<QString> shortcut;
    std::optional<QString> tunnelName;
    std::optional<QString> targetHost;
    std::optional<qint64> targetPort;
    std::optional<qint64> localPort;
    std::optional<QString> clientID;
    std::optional<QString> authToken;
    // Seconds the client waits for the answer (a positive number).
    std::optional<double> timeout;

    double timeoutSeconds() const { return timeout.value_or(defaultTimeoutSeconds); }

    // Decodes a request file's bytes; nothing, and why in `error` (localized), when the data
    // is not one JSON object, `id` or `action` is not a string, a member has another JSON
    // type than its own (a port or byte must be a whole number, a byte 0 to 255, the time-out
    // positive).
    static std::optional<TerminalToolRequest> decode(const QByteArray &data, QString *error = nullptr);

    bool operator==(const TerminalToolRequest &) const = default;
};

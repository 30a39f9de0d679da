#pragma once

#include <QDateTime>
#include <QString>

struct TerminalExecutionContext;

// The texts the tunnel's views show that are worked out from numbers and the tab.
namespace SessionTunnelTexts {

// "<tab title> · <user>@<host>": the user when known (else the unknown-user text), the
// context's host when it has one, else the context's target name.
QString sessionDescription(const QString &tabTitle, const TerminalExecutionContext &context);
// Bytes in binary units from KB to GB ("0 KB", "1 KB", "1.5 MB", "3,072 GB" stays GB).
QString byteCount(qint64 bytes);
// Whole seconds from `startedAt` to `now` (never below zero) as "MM:SS", or "HH:MM:SS" from an
// hour on (hours grow past two digits); an em dash without a start.
QString uptime(const std::optional<QDateTime> &startedAt, const QDateTime &now);

}  // namespace SessionTunnelTexts

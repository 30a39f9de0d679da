#pragma once

#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHRouteDiagnosticStepKind.h"

#include <QString>

#include <optional>

// Which hop of a profile's route a failed connection points at, with the output line that
// shows it and the whole route.
struct SSHRouteDiagnosticContext {
    SSHRouteDiagnosticStepKind kind;
    QString displayName;  // empty for an unknown hop
    std::optional<QString> host;
    std::optional<qint64> port;
    std::optional<QString> evidence;
    QString routeSummary;

    bool operator==(const SSHRouteDiagnosticContext &) const = default;

    // The hop and what happened there (when the issue is known), the route and (when there is
    // one) the evidence, one line each.
    QString message(std::optional<SSHConnectionIssueKind> issue = std::nullopt) const;
};

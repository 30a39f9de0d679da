#pragma once

#include "records/TerminalExecutionTargetKind.h"
#include "ssh/TerminalEnvironmentKind.h"

#include <QString>
#include <QUuid>

#include <optional>

class TerminalSession;

// The AI command assistant's snapshot of the tab a request is made for: where its commands
// run and in which environment. Taken once when the assistant opens; two snapshots are equal
// only when every field is.
struct AICommandContext {
    QUuid tabID;
    TerminalExecutionTargetKind targetKind = TerminalExecutionTargetKind::local;
    QString targetName;
    std::optional<QString> workingDirectory;
    std::optional<QString> user;
    // Trimmed; present and empty when the context has an empty host.
    std::optional<QString> host;
    std::optional<QString> shell;
    TerminalEnvironmentKind environment = TerminalEnvironmentKind::local;

    static AICommandContext fromSession(const TerminalSession &session);

    // The block sent to the provider: seven "key=value" lines ("unknown" for what is not known).
    QString promptText() const;
    // The one-line summary for the assistant's panel: kind, user@host or target, directory,
    // shell, and the environment unless it is local, joined with " · ".
    QString displaySummary() const;

    bool operator==(const AICommandContext &) const = default;
};

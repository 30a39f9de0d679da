#pragma once

#include "intelligence/CommandBlockDiagnostics.h"

#include <QJsonObject>

// The diagnosis of a tab's recent commands as the published tool state carries it
// (`commandDiagnostics` of a tab): every field of the diagnosis under its own name, with
// identifiers as upper-case UUID text, enumerations as raw values, absent values left out
// and lists always written. A pure projection: it computes nothing and masks nothing itself
// (the diagnosis is made with masking on).
struct TerminalToolCommandDiagnosticsSnapshot {
    qint64 schemaVersion = 1;
    CommandBlockDiagnostics diagnostics;

    QJsonObject toJson() const;

    bool operator==(const TerminalToolCommandDiagnosticsSnapshot &) const = default;
};

// The repeated failure of a diagnosis, projected the same way (37 keys).
struct TerminalToolRepeatedFailureSnapshot {
    RepeatedFailureDiagnostic diagnostic;

    QJsonObject toJson() const;

    bool operator==(const TerminalToolRepeatedFailureSnapshot &) const = default;
};

// The suggested next action of a diagnosis (40 keys, all always present).
struct TerminalToolDiagnosticActionSnapshot {
    CommandDiagnosticAction action;

    QJsonObject toJson() const { return action.toJson(); }

    bool operator==(const TerminalToolDiagnosticActionSnapshot &) const = default;
};

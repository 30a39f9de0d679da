#pragma once

#include "ssh/SSHRouteDiagnosticResultStatus.h"

#include <QMap>
#include <QMetaType>
#include <QString>

#include <optional>

// What the output of one probe showed: its status, a one-line summary for people and the
// output line that shows it.
struct SSHRouteDiagnosticStepResult {
    SSHRouteDiagnosticResultStatus status = SSHRouteDiagnosticResultStatus::unknown;
    QString summary;
    std::optional<QString> evidence;

    bool operator==(const SSHRouteDiagnosticStepResult &) const = default;
};

// The results of a plan's probes by the 0-based position of their step.
using SSHRouteDiagnosticResults = QMap<int, SSHRouteDiagnosticStepResult>;

Q_DECLARE_METATYPE(SSHRouteDiagnosticStepResult)

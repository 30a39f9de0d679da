#pragma once

#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteProbeGuide.h"

#include <QList>
#include <QString>

// The probes of one profile's route, in the order to run them: name lookup and port test of
// the first hop, the configuration check, then a verbose connection through each hop.
struct SSHRouteDiagnosticPlan {
    QString routeSummary;
    QList<SSHRouteDiagnosticPlanStep> steps;
    // What the plan leaves out and why, one sentence each.
    QStringList notes;

    bool operator==(const SSHRouteDiagnosticPlan &) const = default;

    // The steps offered in a failure guide, as commands.
    QList<SSHRouteProbeCommand> failureGuideCommands() const;
};

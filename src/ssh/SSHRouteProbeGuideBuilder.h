#pragma once

#include "ssh/SSHConfigPreview.h"
#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteDiagnosticPlan.h"
#include "ssh/SSHRouteProbeGuide.h"

#include <QList>
#include <QString>

#include <optional>

// Builds the shell commands that probe a profile's route hop by hop, addressing each hop
// through the profile's generated configuration. Every host, path and alias in a command is
// one single-quoted shell word; ports are plain numbers.
namespace SSHRouteProbeGuideBuilder {

// One hop of the route: a jump host by its position, or the target, with the name the
// route shows for it and its alias in the generated configuration.
struct RouteStep {
    SSHRouteDiagnosticStepKind kind;
    QString displayName;
    QString host;
    qint64 port = 22;
    QString alias;

    bool operator==(const RouteStep &) const = default;
};

// The hops of the profile as given (callers pass it normalized), jump hosts first.
QList<RouteStep> routeSteps(const SSHConnectionProfile &profile);

// The probe plan of the normalized profile; nothing when it has no host. The first hop is
// looked up and its port tested from this computer, then the configuration is checked, then
// each hop is logged in to in route order, every hop after the first looked up and its port
// tested from the hop before it first. A host-key failure leaves out everything that logs in
// (it would only fail the same way again).
std::optional<SSHRouteDiagnosticPlan> plan(const SSHConnectionProfile &profile,
                                           std::optional<SSHConnectionIssueKind> issue = std::nullopt);
// "ssh -G -F <file> <target alias>": what ssh makes of the generated configuration.
QString generatedConfigCommand(const SSHConnectionProfile &profile);
// The verbose connection to the alias with none of the configuration's port forwards: the
// check of a route whose forward ports an open connection of the profile holds.
QString verboseCommandWithoutForwards(const QString &configPath, const QString &alias);
QList<SSHRouteProbeCommand> failureGuideCommands(const QList<SSHRouteDiagnosticPlanStep> &steps);
// The failure-guide commands of the plan; nothing exactly when there is no plan.
std::optional<SSHRouteProbeGuide> guide(const SSHConnectionProfile &profile,
                                        std::optional<SSHConnectionIssueKind> issue = std::nullopt);

// The hop a connection reaches first: the first jump host, else the target.
struct FirstHop {
    SSHRouteDiagnosticStepKind kind;
    QString host;
    qint64 port = 22;
    QString alias;
};

// Nothing for a profile without a destination host, even with jump hosts: such a profile
// cannot connect, and its generated configuration names no target to probe.
std::optional<FirstHop> firstHop(const SSHConnectionProfile &profile);

// The four probes the configuration preview shows: name lookup and port test of the first
// hop, the configuration check and a verbose connection to the target. Empty without a hop.
// A first hop reached through a proxy command of its own gets no lookup or port test.
QList<SSHConfigPreviewCommand> previewCommands(const SSHConnectionProfile &profile, const QString &targetAlias,
                                               const QString &configPath);

// Whether ssh reaches the first hop through a proxy command (or a jump) of the hop's own
// option lines: only the proxy knows how to reach it, and its address may mean nothing here
// (or something else), so nothing about it is looked up or opened from this computer.
bool isFirstHopProxied(const SSHConnectionProfile &profile);
// What the probes of the normalized profile leave out and why.
QStringList routeNotes(const SSHConnectionProfile &profile);

}  // namespace SSHRouteProbeGuideBuilder

/*
 * Passes the steps on; the guide builder turns them into commands.
 */
#include "ssh/SSHRouteDiagnosticPlan.h"

#include "ssh/SSHRouteProbeGuideBuilder.h"

QList<SSHRouteProbeCommand> SSHRouteDiagnosticPlan::failureGuideCommands() const
{
    return SSHRouteProbeGuideBuilder::failureGuideCommands(steps);
}

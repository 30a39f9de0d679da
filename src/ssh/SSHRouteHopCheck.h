#pragma once

#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteDiagnosticContext.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"
#include "ssh/SSHRouteProbeRunner.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// Finds the hop where a profile's route fails, from ssh's own messages: logs in to each hop
// in route order through the profile's generated configuration (each one reached through the
// hops before it, sharing no connection and asking for no forwards) and runs a command that
// does nothing. The first hop at which ssh itself fails is the finding. A route through jump
// hosts needs this: the failure of a jump host's ssh reaches the tab as the next hop's closed
// connection, or not at all when that ssh runs under a shared connection.
class SSHRouteHopCheck : public QObject
{
    Q_OBJECT

public:
    struct Finding {
        SSHConnectionIssueKind issue = SSHConnectionIssueKind::connectionRefused;
        SSHRouteDiagnosticContext context;
    };

    explicit SSHRouteHopCheck(QObject *parent = nullptr);

    // Checks the hops of the profile's route, whose configuration file is written already.
    void start(const SSHConnectionProfile &profile);
    // Stops without reporting.
    void cancel();
    bool isRunning() const { return m_runner.isRunning(); }

    // What ssh printed at a hop that failed, read: nothing when ssh did not fail there.
    static std::optional<Finding> read(const SSHRouteProbeGuideBuilder::RouteStep &hop, const QString &routeSummary,
                                       const SSHRouteProbeRun &run);

signals:
    // The first hop that failed; nothing when every hop answered.
    void finished(const std::optional<SSHRouteHopCheck::Finding> &finding);

private:
    void checkNext();
    void take(const SSHRouteProbeRun &run);

    SSHRouteProbeRunner m_runner;
    QList<SSHRouteProbeGuideBuilder::RouteStep> m_hops;
    qsizetype m_next = 0;
    QString m_configPath;
    QString m_routeSummary;
};

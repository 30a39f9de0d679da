#pragma once

#include "ssh/SSHConfigPreview.h"
#include "ssh/SSHConnectionProfile.h"

#include <QList>
#include <QString>

#include <optional>

// Builds the shell commands that probe a profile's route hop by hop, addressing each hop
// through the profile's generated configuration.
namespace SSHRouteProbeGuideBuilder {

// The hop a connection reaches first: the first jump host, else the target.
struct FirstHop {
    SSHRouteDiagnosticStepKind kind;
    QString host;
    qint64 port = 22;
    QString alias;
};

std::optional<FirstHop> firstHop(const SSHConnectionProfile &profile);

// The four probes the configuration preview shows: name lookup and port test of the first
// hop, the configuration check and a verbose connection to the target. Empty without a hop.
QList<SSHConfigPreviewCommand> previewCommands(const SSHConnectionProfile &profile, const QString &targetAlias,
                                               const QString &configPath);

}  // namespace SSHRouteProbeGuideBuilder

#pragma once

#include <QList>
#include <QString>

#include <optional>

// One probe command offered after an ssh failure: what it checks and the line to run.
struct SSHRouteProbeCommand {
    QString title;
    QString command;

    bool operator==(const SSHRouteProbeCommand &) const = default;
};

// The probe commands a terminal prints under a failed connection's diagnosis.
struct SSHRouteProbeGuide {
    QList<SSHRouteProbeCommand> commands;

    bool operator==(const SSHRouteProbeGuide &) const = default;

    // A heading and one numbered line per command, joined by line feeds; nothing without
    // commands.
    std::optional<QString> message() const;
};

#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// How one probe command ended when the application ran it: its exit status (absent when it
// was killed, timed out or never started) and everything it printed on both channels.
struct SSHRouteProbeRun {
    std::optional<qint32> exitStatus;
    QString output;
    bool timedOut = false;
    bool failedToStart = false;

    bool operator==(const SSHRouteProbeRun &) const = default;
};

Q_DECLARE_METATYPE(SSHRouteProbeRun)

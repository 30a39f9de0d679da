#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QString>

#include <optional>

// The probe output captured from real runs by fixtures/capture.sh, with the ports and the
// profile id it used, and profiles that match the configurations it ran against.
namespace RouteFixtures {

struct Capture {
    QString output;
    QString command;
    qint32 exitStatus = 0;
};

// Aborts the test (with a message) when the capture is missing.
Capture capture(const QString &name);
int targetPort();
int jumpPort();
int closedPort();
// A profile with the capture's id, host and port, and optionally one jump host.
SSHConnectionProfile profile(const QString &host, int port, const std::optional<std::pair<QString, int>> &jump = {});

}  // namespace RouteFixtures

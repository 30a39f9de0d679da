#pragma once

#include <QString>

// The texts of one desktop notification, and the kind of event it reports, which keys the
// coordinator's suppression of repeats ("command-failed", "process-exited", "bell").
struct TerminalNotificationPayload {
    QString title;
    QString body;
    QString cooldownKey;

    bool operator==(const TerminalNotificationPayload &) const = default;
};

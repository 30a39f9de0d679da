#pragma once

#include <QString>

// A jump host's target as the profile editor reads it from "user@host:port".
struct SSHProfileEditorDestination {
    QString user;
    QString host;
    qint64 port = 22;

    bool operator==(const SSHProfileEditorDestination &) const = default;
};

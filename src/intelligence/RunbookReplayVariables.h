#pragma once

#include <QString>

#include <optional>

// The resolved values behind the replay script's RUNBOOK_HOME and RUNBOOK_WORKDIR.
struct RunbookReplayVariables {
    QString homePath;
    std::optional<QString> workingDirectory;
    // True when no home was given: the script then takes the replaying user's own home.
    bool homeUsesShellDefault = true;

    // What the sheet and the runbook show for the home: "$HOME" or the given path.
    QString shownHome() const { return homeUsesShellDefault ? QStringLiteral("$HOME") : homePath; }

    bool operator==(const RunbookReplayVariables &other) const = default;
};
